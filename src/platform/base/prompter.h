#pragma once

#include <optional>

#include <QString>

class TOpenPictureDialog;

// Message box flags and answers. The flags are one button set (the low four bits) and one icon.
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// The window a picture dialog runs when the question gets its real answer.
class PictureWindow {
public:
    virtual std::optional<QString> runRealDialog() = 0;

protected:
    ~PictureWindow() = default;
};

// Everything a person answers goes through here: message boxes, the picture dialog, the web link.
// The program uses the real dialogs; a test installs a scripted one.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual int messageBox(const QString& text, const QString& caption, int flags);
    // The real answer runs the window the asking dialog handed to askPicture.
    virtual std::optional<QString> openPicture(TOpenPictureDialog& dialog);
    virtual bool openUrl(const QString& url);
};

// nullptr restores the real dialogs.
void setPrompter(Prompter* prompter);
Prompter& prompter();

// Asks the prompter for a picture for dialog, whose own window is window: the one the real answer runs.
std::optional<QString> askPicture(TOpenPictureDialog& dialog, PictureWindow& window);
