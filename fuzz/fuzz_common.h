#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>

#include "platform/base/exceptions.h"
#include "platform/pictures/picture_files.h"

// Fonts and image plug-ins need an application object; the offscreen platform needs no display.
inline void startApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    setUpPictureReaders();
}

// A refusal is the expected outcome for most inputs; only crashes, leaks and hangs are findings.
template <class F> void refusedOrDecoded(F&& f)
{
    try {
        f();
    } catch (const Exception&) {
    }
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
