/*
 * Starts the built program on a real X display and proves that its window appears under the right
 * caption, has the expected width and can be captured in a screenshot.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "support/xsession.h"

namespace {

TEST(RealWindow, StartsCaptionedOrvalineAtTheLayoutSize)
{
    if (!xsession::haveDisplay())
        GTEST_SKIP() << "needs an X display (scripts/test runs it under xvfb-run)";
    QProcess program;
    ASSERT_TRUE(xsession::startProgram(program)) << xsession::programPath().toStdString();

    const QString window = xsession::waitForWindow(QStringLiteral("Orvaline"), 90000);
    ASSERT_FALSE(window.isEmpty()) << "no window captioned Orvaline; the program said:\n"
                                   << program.readAllStandardError().right(3000).toStdString();
    const QString geometry = xsession::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
    // The client area is 836 x 563 below the menu bar.
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: 836x"))) << geometry.toStdString();
    EXPECT_TRUE(QFileInfo(xsession::screenshot(QStringLiteral("main_window"))).size() > 0);

    // terminate() asks the program to close; if it has not ended after 5000 ms it is killed, and
    // the last wait collects it.
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished();
    }
}

} // namespace
