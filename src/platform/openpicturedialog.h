#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The open-picture dialog: its file types, the entry last used and the file picked last.
class TOpenPictureDialog {
public:
    TOpenPictureDialog();

    // Runs the dialog through the prompter; true with fileName() set when a file was picked.
    bool execute();
    QString fileName() const { return fileName_; }
    // The file-type entries, "Tous (*.jpg;...)" first.
    QStringList filters() const { return filters_; }

    // The real dialog (used by the program's own prompter).
    std::optional<QString> runRealDialog();

private:
    QStringList filters_;
    // The entry last chosen, counted from 1.
    int filterIndex_ = 1;
    QString fileName_;
};
