#include "platform/openpicturedialog.h"

#include <QFileDialog>

#include "platform/prompter.h"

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
    const std::optional<QString> picked = prompter().openPicture(*this);
    if (!picked)
        return false;
    fileName_ = *picked;
    return true;
}

std::optional<QString> TOpenPictureDialog::runRealDialog()
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters_);
    dialog.selectNameFilter(filters_.value(filterIndex_ - 1));
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    filterIndex_ = filters_.indexOf(dialog.selectedNameFilter()) + 1;
    return dialog.selectedFiles().first();
}
