#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QTest>
#include <QWidget>

// The end of a start-up timed from outside: once the window is exposed and its first frame
// painted, prints the monotonic clock in nanoseconds and leaves without tearing anything down.
[[noreturn]] inline void reportFirstFrame(QWidget& window)
{
    window.show();
    const bool exposed = QTest::qWaitForWindowExposed(&window, 10000);
    QApplication::processEvents();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", exposed ? now.tv_sec * 1000000000LL + now.tv_nsec : -1LL);
    std::fflush(stdout);
    std::_Exit(exposed ? 0 : 1);
}
