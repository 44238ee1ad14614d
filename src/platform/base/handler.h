#pragma once

#include <exception>
#include <new>
#include <optional>
#include <utility>

#include <QString>

#include "platform/base/exceptions.h"

// The application title captions the default handler's box.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Shows a failure the way the default exception handler does: the application title as caption,
// the error icon, OK, and a full stop added after a last character that sorts after ".".
void showException(const QString& message);
QString withFullStop(const QString& message);

// The text shown for a failure that carries no text the program can read.
QString unknownFailureText();

// Runs f and catches whatever it throws: the text of the failure, or none when f ended normally.
// A library's own exception shows its what(); anything else, the program's text for an unknown failure.
template <class F> std::optional<QString> failureOf(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return outOfMemoryText();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknownFailureText();
    }
    return std::nullopt;
}

// Every event handler runs through this: whatever it throws ends the handler and shows the default
// handler's box, and the program goes on.
template <class F> void guarded(F&& f)
{
    if (const std::optional<QString> failure = failureOf(std::forward<F>(f)))
        showException(*failure);
}

// For a step that nothing may leave and whose failure shows nothing (a paint, a preview).
template <class F> void quietly(F&& f)
{
    failureOf(std::forward<F>(f));
}
