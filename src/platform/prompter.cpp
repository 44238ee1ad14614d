/*
 * Hands out one replaceable object that asks the user things: prompter() returns the installed
 * one, or the instance backed by real Qt dialogs when none is set.
 */
#include "platform/prompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "platform/openpicturedialog.h"

namespace {
Prompter realPrompter;
Prompter* current = nullptr;
} // namespace

// Only the pointer is kept, so the object must outlive its installation.
void setPrompter(Prompter* p)
{
    current = p;
}

Prompter& prompter()
{
    return current ? *current : realPrompter;
}

int Prompter::messageBox(const QString& text, const QString& caption, int flags)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    if (flags & MB_ICONERROR)
        box.setIcon(QMessageBox::Critical);
    else if (flags & MB_ICONQUESTION)
        box.setIcon(QMessageBox::Question);
    // The low four bits pick the buttons: 0x21 gives 0x01, so OK and Cancel, under the question
    // icon.
    if ((flags & 0x0F) == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

std::optional<QString> Prompter::openPicture(TOpenPictureDialog& dialog)
{
    return dialog.runRealDialog();
}

bool Prompter::openUrl(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}
