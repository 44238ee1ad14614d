#include <algorithm>

#include <QApplication>

#include "app/tform1.h"
#include "platform/base/table_shape.h"

namespace {

// Every call of the export waits for the office on the window thread; the pointer says so until the
// click ends, also when it ends in an error.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void TForm1::Button1Click()
{
    tri();
    const WaitCursor waiting;

    // A new application object and a new workbook at every click; earlier ones stay open in it.
    xlappli = createOleObject(QStringLiteral("Excel.Application"));
    xlappli.put(QStringLiteral("visible"), true);
    xlclasseur = xlappli.get(QStringLiteral("Workbooks")).get(QStringLiteral("Add"));

    const QString cells = QStringLiteral("cells");
    const struct {
        int row;
        int column;
        const char* text;
    } headers[] = {{1, 1, "V"},
                   {1, 4, "B"},
                   {2, 1, "x"},
                   {2, 2, "y"},
                   {2, 3, "Intégration V"},
                   {2, 4, "x"},
                   {2, 5, "y"},
                   {2, 6, "Intégration B"}};
    for (const auto& h : headers)
        xlappli.put(cells, {h.row, h.column}, QString::fromUtf8(h.text));

    // Each side's own count bounds its rows: the work table's count would drop stars of a side
    // whenever the current image holds fewer of them. The shorter side goes on with empty texts.
    const int rows = std::max(nbmesv, nbmesb);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < tables::columns; ++c)
            xlappli.put(cells, {r + 2, c + 1}, r <= nbmesv ? grillv->cell(c, r) : QString());
        for (int c = 0; c < tables::columns; ++c)
            xlappli.put(cells, {r + 2, c + 4}, r <= nbmesb ? grillb->cell(c, r) : QString());
    }
}
