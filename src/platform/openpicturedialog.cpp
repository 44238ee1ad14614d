/*
 * Shows a picture-open dialog with a preview pane and remembers the last file and file type
 * between runs. execute goes through the prompter and stores the path it returns, while
 * runRealDialog builds the Qt dialog, starts it from the remembered values and saves only the
 * chosen type. Both keep the old values when nothing is picked, so the next run starts from them.
 */
#include "platform/openpicturedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

#include "platform/handler.h"
#include "platform/picture_files.h"
#include "platform/prompter.h"

namespace {

// The patterns in an entry's parentheses, made case-blind: the list shows a file whatever the case
// of its name, so "*.jpg" also shows "X.JPG".
QStringList listPatterns(const QString& filter)
{
    // The entry must end with its closing parenthesis, since chopped(1) drops the last character
    // unseen: "Bitmaps (*.bmp)" gives "*.bmp".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QString inside = filter.mid(open + 1).chopped(1);
    QStringList patterns;
    for (const QString& pattern : inside.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString blind;
        // Each letter becomes a two-character class, so "*.jpg" turns into "*.[jJ][pP][gG]".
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

} // namespace

TOpenPictureDialog::TOpenPictureDialog()
{
    // filterIndex_ counts into this list, so its order matters.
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
    const std::optional<QString> picked = prompter().openPicture(*this);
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
    // AnyFile also accepts a typed name that does not exist, so a returned path is no proof of a
    // file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters_);
    const QString entry = filters_.value(filterIndex_ - 1, filters_.first());
    dialog.selectNameFilter(entry);
    // Must follow selectNameFilter, which sets Qt's own patterns; filterSelected reports only the
    // user's later choices.
    applyPatterns(dialog, entry);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { applyPatterns(dialog, filter); });
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);

    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // The pane takes a new column on the right, spanning every existing row.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        QImage image;
        quietly([&] {
            if (QFileInfo(path).isFile())
                image = previewPicture(path, preview->size());
        });
        // A folder leaves the image null, which clears the previous picture.
        if (image.isNull()) {
            preview->clear();
            return;
        }
        preview->setPixmap(QPixmap::fromImage(image));
    });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Back to counting from 1: position 4 is stored as 5, and an entry not found (-1) becomes 1.
    filterIndex_ = std::max<int>(1, int(filters_.indexOf(dialog.selectedNameFilter())) + 1);
    return dialog.selectedFiles().first();
}
