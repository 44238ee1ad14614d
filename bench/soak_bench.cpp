// Soak run: 50 image openings (BMP and JPEG files in turn) and 10,000 measurements of every kind, with transfers,
// deletions and sorts between them. Prints the resident memory after warming up and at the end, and checks that the
// tables and counts still agree with each other.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/application.h"
#include "app/tform1.h"
#include "support/scripted_prompter.h"
#include "support/star_fields.h"

namespace {

// The second field of statm is the resident set in pages, so it is scaled by the page size: with
// 4096-byte pages, 25,000 pages give 100,000 KiB. An unreadable file gives 0.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QImage starField(int seed)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(qRgb(20, 20 + seed % 7, 20));
    for (int s = 0; s < 12; ++s) {
        // Centres fall in 40..599 by 40..439, so the 9 by 9 patch around each one stays inside the
        // 640 by 480 picture and setPixel needs no bounds check.
        const int cx = 40 + (s * 97 + seed * 13) % 560, cy = 40 + (s * 61 + seed * 7) % 400;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                // Brightness falls with the squared distance: 220 at the centre, 20 at (2, 2) and
                // 0 from a squared distance of 9 on. The peak, 20 + 220 = 240, still fits a byte.
                const int v = std::max(0, 220 - 25 * (dx * dx + dy * dy));
                image.setPixel(cx + dx, cy + dy, qRgb(20 + v, 20 + v, 20 + v));
            }
    }
    return image;
}

// Counts the rows with text in their first column, both ends included; an empty range such as 101
// to 100 gives 0.
int storedStars(const TStringGrid* grid, int from, int to)
{
    int n = 0;
    for (int row = from; row <= to; ++row)
        n += !grid->cell(0, row).isEmpty();
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plug-in while the application object is built, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initApplication();
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    QTemporaryDir dir;
    const QString files[4] = {dir.filePath(QStringLiteral("v.bmp")), dir.filePath(QStringLiteral("b.bmp")),
                              dir.filePath(QStringLiteral("v.jpg")), dir.filePath(QStringLiteral("b.jpg"))};
    for (int i = 0; i < 2; ++i) {
        const QImage field = starField(i + 1);
        field.save(files[i], "BMP");
        const QImage rgb = field.convertToFormat(QImage::Format_RGB888);
        starfield::writeJpegRows(files[i + 2], rgb.width(), rgb.height(), 3, false, [&](int y, unsigned char* row) {
            std::copy_n(rgb.constScanLine(y), 3 * rgb.width(), row);
        });
    }

    TForm1 form;
    long warm = 0;
    int measurements = 0;
    QRadioButton* modes[] = {form.optinttot, form.optfwhm, form.optprof, form.optinteg, form.optfond};
    for (int opening = 0; opening < 50; ++opening) {
        // v.bmp, b.bmp, v.jpg, b.jpg: the V side and the B side alternate as before.
        prompter.files.push_back(files[opening % 4]);
        form.Ouvrir1->trigger();
        for (int m = 0; m < 200; ++m, ++measurements) {
            // The rotation alone would start on optinttot; the sky mode takes its place so that a
            // level is asked for before the modes that need one.
            QRadioButton* mode = m == 0 ? form.optfond : modes[m % 5];
            mode->setChecked(true);
            // Presses fall in 10..609 by 10..449 and releases at most 13 columns and 9 rows
            // further, so the boxes stay inside the picture: m = 1 goes from (47, 33) to (57, 41).
            const int x = 10 + (m * 37) % 600, y = 10 + (m * 23) % 440;
            form.onpicmousedown(mbLeft, ssLeft, x, y);
            form.picMouseUp(mbLeft, 0, x + 9 + m % 5, y + 7 + m % 3);
            if (m % 40 == 39) {
                form.gril->selectCell(0, 1);
                prompter.answers.push_back(IDOK);
                form.Supprimerlaligne1->trigger();
            }
            if (m % 50 == 49)
                (opening % 2 ? form.comfinb : form.comfinv)->click();
            if (m % 100 == 99)
                try {
                    form.tri();
                } catch (const std::exception&) {
                    // More than 100 stars on a side stops the sort; the soak only needs it to run.
                }
        }
        // By now the four files have each been opened and v.bmp a second time, so first-use
        // allocations are not counted as growth.
        if (opening == 4)
            warm = residentKiB();
    }
    const long end = residentKiB();

    // The work table must be filled in rows 1 to nbmes and empty from there to row 100. The side
    // counts are capped for the check: a count of 130 asks for 100 filled rows.
    bool consistent = storedStars(form.gril, 1, form.nbmes) == form.nbmes &&
                      storedStars(form.gril, form.nbmes + 1, 100) == 0 &&
                      storedStars(form.grillv, 1, std::min(form.nbmesv, 100)) == std::min(form.nbmesv, 100) &&
                      storedStars(form.grillb, 1, std::min(form.nbmesb, 100)) == std::min(form.nbmesb, 100);
    std::printf("soak: %d openings, %d measurements, %zu message boxes\n", 50, measurements, prompter.boxes.size());
    std::printf("soak: resident memory after 5 openings %ld KiB, at the end %ld KiB, growth %ld KiB (bound 16384)\n",
                warm, end, end - warm);
    std::printf("soak: tables and counts %s (nbmes %d, nbmesv %d, nbmesb %d)\n",
                consistent ? "consistent" : "INCONSISTENT", form.nbmes, form.nbmesv, form.nbmesb);
    std::printf("soak ratio end/warm: %.3f\n", warm ? double(end) / double(warm) : 0.0);
    return consistent && end - warm <= 16384 ? 0 : 1;
}
