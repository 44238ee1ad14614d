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

// Everything a person answers goes through here: message boxes, the picture dialog, the web link.
// The program uses the real dialogs; a test installs a scripted one.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual int messageBox(const QString& text, const QString& caption, int flags);
    virtual std::optional<QString> openPicture(TOpenPictureDialog& dialog);
    virtual bool openUrl(const QString& url);
};

// nullptr restores the real dialogs.
void setPrompter(Prompter* prompter);
Prompter& prompter();
