#include "platform/controls/openpicturedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>

#include "platform/base/handler.h"
#include "platform/base/prompter.h"
#include "platform/pictures/picture_formats.h"

namespace {

// The patterns in an entry's parentheses.
QStringList entryPatterns(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    return filter.mid(open + 1).chopped(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The patterns made case-blind: the list shows a file whatever the case of its name, so "*.jpg"
// also shows "X.JPG".
QStringList listPatterns(const QString& filter)
{
    QStringList patterns;
    for (const QString& pattern : entryPatterns(filter)) {
        QString blind;
        for (const QChar c : pattern)
            blind += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
        patterns << blind;
    }
    return patterns;
}

// Qt's own dialog splits patterns at blanks only; the entries join theirs with semicolons.
void applyPatterns(QFileDialog& dialog, const QString& filter)
{
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters(listPatterns(filter));
}

// The size column takes the widest size texts the list writes, up to the gigabytes.
void widenSizeColumn(QFileDialog& dialog)
{
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree)
        return;
    const QLocale locale = QLocale::system();
    int widest = 0;
    for (const qint64 size : {qint64(1023), (qint64(1) << 20) - 1, (qint64(1) << 30) - 1, (qint64(1) << 40) - 1})
        widest = std::max(widest, tree->fontMetrics().horizontalAdvance(locale.formattedDataSize(size)));
    // The item's text margins on either side.
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    tree->header()->resizeSection(1, std::max(tree->header()->sectionSize(1), widest + margins));
}

// What the dialog's own size leaves out: the type list's longest entry and the list's columns.
int missingWidth(QFileDialog& dialog)
{
    int missing = 0;
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        missing = std::max(missing, types->sizeHint().width() - types->width());
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView")); tree && tree->isVisible())
        missing = std::max(missing, tree->header()->length() - tree->viewport()->width());
    return missing;
}

// Once the dialog is laid out at the size it opens with, it grows until nothing is cut.
class WideEnough : public QObject {
public:
    explicit WideEnough(QFileDialog& dialog) : QObject(&dialog) { dialog.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* dialog = static_cast<QFileDialog*>(watched);
        dialog->removeEventFilter(this);
        // A few rounds: the list's share of each widening goes partly to its neighbours.
        for (int round = 0; round < 4; ++round) {
            dialog->layout()->activate();
            const int missing = missingWidth(*dialog);
            if (missing <= 0)
                break;
            dialog->resize(dialog->width() + missing, dialog->height());
        }
        return false;
    }
};

} // namespace

TOpenPictureDialog::TOpenPictureDialog()
{
    filters_ = {QStringLiteral("Tous (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)"),
                QStringLiteral("Fichier image JPEG (*.jpg)"),
                QStringLiteral("Fichier image JPEG (*.jpeg)"),
                QStringLiteral("Bitmaps (*.bmp)"),
                QStringLiteral("Icônes (*.ico)"),
                QStringLiteral("Métafichiers évolués (*.emf)"),
                QStringLiteral("Métafichiers (*.wmf)")};
}

bool TOpenPictureDialog::execute()
{
    const std::optional<QString> picked = askPicture(*this, *this);
    if (!picked)
        return false;
    fileName_ = *picked;
    return true;
}

std::optional<QString> TOpenPictureDialog::runRealDialog()
{
    QFileDialog dialog;
    dialog.setObjectName(QStringLiteral("openpic"));
    // The dialog of our own, so the preview pane can stand beside the list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters_);
    const QString entry = filters_.value(filterIndex_ - 1, filters_.first());
    dialog.selectNameFilter(entry);
    applyPatterns(dialog, entry);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { applyPatterns(dialog, filter); });

    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    const auto showPreview = [preview](const QString& path) {
        QImage image;
        quietly([&] {
            if (QFileInfo(path).isFile())
                image = previewPicture(path, preview->size());
        });
        if (image.isNull()) {
            preview->clear();
            return;
        }
        preview->setPixmap(QPixmap::fromImage(image));
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, showPreview);

    // The file picked last: in the name box and the preview at once, and selected in the list where
    // the entry's patterns show it. Elsewhere the list shows its folder without it.
    if (!fileName_.isEmpty()) {
        const QFileInfo proposed(fileName_);
        if (QDir::match(entryPatterns(entry), proposed.fileName())) {
            dialog.selectFile(fileName_);
        } else {
            dialog.setDirectory(proposed.absolutePath());
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                // Quietly: the dialog would complete the name in the list, and list the file for it.
                const QSignalBlocker quiet(name);
                name->setText(proposed.fileName());
            }
            if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
                if (QPushButton* open = buttons->button(QDialogButtonBox::Open))
                    open->setEnabled(true);
        }
        showPreview(fileName_);
    }
    widenSizeColumn(dialog);
    new WideEnough(dialog);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    filterIndex_ = std::max<int>(1, int(filters_.indexOf(dialog.selectedNameFilter())) + 1);
    return dialog.selectedFiles().first();
}
