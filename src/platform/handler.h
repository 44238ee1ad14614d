#pragma once

#include <new>
#include <utility>

#include <QString>

#include "platform/exceptions.h"

// The application title captions the default handler's box.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Shows a failure the way the default exception handler does: the application title as caption,
// the error icon, OK, and a full stop added after a last character that sorts after ".".
void showException(const QString& message);
QString withFullStop(const QString& message);

// Every event handler runs through this, so no exception ever reaches Qt.
template <class F> void guarded(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const Exception& e) {
        showException(e.message());
    } catch (const std::bad_alloc&) {
        showException(QStringLiteral("Mémoire insuffisante"));
    }
}
