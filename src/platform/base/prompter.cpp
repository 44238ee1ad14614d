/*
 * Sends each question for the user through one replaceable object, `current`, and falls back on
 * `realPrompter` while none is installed. A picture question takes a longer path: askPicture notes
 * the window in `asked`, then the real openPicture runs that window, so openPicture called outside
 * askPicture answers nothing.
 */
#include "platform/base/prompter.h"

#include <utility>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {
Prompter realPrompter;
Prompter* current = nullptr;
// The window of the picture question being asked, only while it is asked.
PictureWindow* asked = nullptr;
} // namespace

void setPrompter(Prompter* p)
{
    // Kept as a bare pointer and not owned: p must stay alive until another call replaces it.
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
    // The mask drops the icon bits: MB_OKCANCEL | MB_ICONQUESTION is 0x21, which leaves 0x01.
    if ((flags & 0x0F) == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

std::optional<QString> askPicture(TOpenPictureDialog& dialog, PictureWindow& window)
{
    struct Asking {
        PictureWindow* outer;
        // Done in a destructor so that an exception from openPicture also puts the outer
        // question's window back.
        ~Asking() { asked = outer; }
    } const asking{std::exchange(asked, &window)};
    return prompter().openPicture(dialog);
}

std::optional<QString> Prompter::openPicture(TOpenPictureDialog&)
{
    return asked ? asked->runRealDialog() : std::nullopt;
}

bool Prompter::openUrl(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}
