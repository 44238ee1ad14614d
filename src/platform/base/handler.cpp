/*
 * Keeps the application title in Qt's application name and shows failure texts under it in an
 * error box.
 */
#include "platform/base/handler.h"

#include <QCoreApplication>
#include <QVariant>

#include "platform/base/prompter.h"

void setApplicationTitle(const QString& title)
{
    QCoreApplication::setApplicationName(title);
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

QString withFullStop(const QString& message)
{
    // "?" sorts after "." and gets a stop; "!" and ")" sort before it and do not.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString unknownFailureText()
{
    return QStringLiteral("Erreur inattendue");
}

void showException(const QString& message)
{
    prompter().messageBox(withFullStop(message), applicationTitle(), MB_OK | MB_ICONERROR);
}
