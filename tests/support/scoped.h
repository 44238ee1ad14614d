#pragma once

#include <optional>

#include <QByteArray>
#include <QLocale>

// Settings a test changes for a while, put back as they were when the guard goes, however the
// test ends: a failed ASSERT leaves nothing set for the later tests of the same binary.

// The default locale, which the program's number texts follow.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // The French of the program's users: a decimal comma.
    static QLocale french() { return QLocale(QLocale::French, QLocale::France); }

private:
    QLocale saved_;
};

// One environment variable, set to a value or removed; restored, or removed again if it was not set.
class ScopedEnv {
public:
    // Only keeps the value: the test may change the variable freely.
    explicit ScopedEnv(const char* name) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
    }
    ScopedEnv(const char* name, const std::optional<QByteArray>& value) : ScopedEnv(name) { set(value); }
    ~ScopedEnv() { set(saved_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char* name_;
    std::optional<QByteArray> saved_;
};

// A setting read and written through a pair of functions, such as the decoder's screen depth.
template <class T> class ScopedSetting {
public:
    ScopedSetting(T (*get)(), void (*set)(T), T value) : set_(set), saved_(get()) { set_(value); }
    ~ScopedSetting() { set_(saved_); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    void (*set_)(T);
    T saved_;
};
