#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/base/prompter.h"

// The open-picture dialog: its file types, the entry last used and the file picked last.
class TOpenPictureDialog : private PictureWindow {
public:
    TOpenPictureDialog();

    // Runs the dialog through the prompter; true with fileName() set when a file was picked.
    bool execute();
    QString fileName() const { return fileName_; }
    // The file-type entries, "Tous (*.jpg;...)" first.
    QStringList filters() const { return filters_; }

private:
    // The real dialog, which the program's own prompter runs.
    std::optional<QString> runRealDialog() override;

    QStringList filters_;
    // The entry last chosen, counted from 1.
    int filterIndex_ = 1;
    QString fileName_;
};
