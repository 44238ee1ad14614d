#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "platform/base/prompter.h"

// Answers every question from a script and records what the program asked.
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        QString text;
        QString caption;
        int flags = 0;
    };

    std::deque<int> answers;
    std::deque<std::optional<QString>> files;
    std::vector<Box> boxes;
    std::vector<QString> urls;
    bool urlResult = true;

    int messageBox(const QString& text, const QString& caption, int flags) override;
    std::optional<QString> openPicture(TOpenPictureDialog& dialog) override;
    bool openUrl(const QString& url) override;

    // The texts of the boxes shown, one a line, for the message of a failing expectation.
    std::string shownTexts() const;
};

// Installs a prompter for its own lifetime and puts back the one it found, however the test ends.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter& installed) : previous_(&prompter()) { setPrompter(&installed); }
    ~ScopedPrompter() { setPrompter(previous_); }
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* previous_;
};
