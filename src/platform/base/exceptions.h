#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// The exceptions that handlers let fall through to the default exception handler.
// Each carries the French text shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

#define ORVALINE_EXCEPTION(Name)                                                                                       \
    class Name : public Exception {                                                                                    \
    public:                                                                                                            \
        using Exception::Exception;                                                                                    \
    };

ORVALINE_EXCEPTION(EConvertError)
ORVALINE_EXCEPTION(EZeroDivide)
ORVALINE_EXCEPTION(EInvalidOp)
ORVALINE_EXCEPTION(EInvalidOperation)
ORVALINE_EXCEPTION(EInvalidGraphic)
ORVALINE_EXCEPTION(EReadError)
ORVALINE_EXCEPTION(EFOpenError)
ORVALINE_EXCEPTION(EJPEG)
ORVALINE_EXCEPTION(EOutOfResources)

#undef ORVALINE_EXCEPTION

// Texts raised from more than one place.
inline QString readErrorText()
{
    return QStringLiteral("Erreur de lecture du flux");
}
inline QString outOfMemoryText()
{
    return QStringLiteral("Mémoire insuffisante");
}

// An automation failure keeps the status code it came with.
class EOleError : public Exception {
public:
    EOleError(QString message, long status) : Exception(std::move(message)), status_(status) {}
    long status() const { return status_; }

private:
    long status_;
};
