/*
 * Plays back queued replies from the front, so a test has to queue them in the order the questions
 * will come.
 */
#include "support/scripted_prompter.h"

int ScriptedPrompter::messageBox(const QString& text, const QString& caption, int flags)
{
    boxes.push_back({text, caption, flags});
    // Once the script runs out, every further box is answered with IDOK.
    if (answers.empty())
        return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::openPicture(TOpenPictureDialog&)
{
    // An empty queue gives the same result as a queued nullopt: no file chosen.
    if (files.empty())
        return std::nullopt;
    const std::optional<QString> file = files.front();
    files.pop_front();
    return file;
}

bool ScriptedPrompter::openUrl(const QString& url)
{
    urls.push_back(url);
    return urlResult;
}

std::string ScriptedPrompter::shownTexts() const
{
    std::string texts;
    for (const Box& box : boxes)
        texts += box.text.toStdString() + "\n";
    return texts;
}
