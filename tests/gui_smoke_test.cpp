#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/tform1.h"
#include "platform/pictures/image_pixels.h"
#include "support/scripted_prompter.h"
#include "support/xsession.h"

namespace {

// Pixel for pixel in red, green and blue: a screenshot carries no alpha of its own.
bool sameColours(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (colorValue(a.pixel(x, y)) != colorValue(b.pixel(x, y)))
                return false;
    return true;
}

TEST(RealWindow, StartsCaptionedOrvalineAtTheLayoutSizeAndDrawsItsLogo)
{
    if (!xsession::haveDisplay())
        GTEST_SKIP() << "needs an X display (scripts/test runs it under xvfb-run)";
    // Where the logo lies in the window, and its pixels: the same layout built here off screen.
    QRect logoRect;
    QImage logo;
    {
        ScriptedPrompter prompter;
        const ScopedPrompter installed(prompter);
        TForm1 layout;
        ASSERT_NE(layout.Image2->bitmap(), nullptr);
        logo = layout.Image2->bitmap()->image();
        logoRect = QRect(layout.Image2->mapTo(&layout, QPoint(0, 0)), logo.size());
    }
    ASSERT_EQ(logo.size(), QSize(45, 45));

    QProcess program;
    ASSERT_TRUE(xsession::startProgram(program)) << xsession::programPath().toStdString();
    struct Stop {
        QProcess& program;
        ~Stop()
        {
            program.terminate();
            if (!program.waitForFinished(5000)) {
                program.kill();
                program.waitForFinished();
            }
        }
    } stop{program};

    const QString window = xsession::waitForWindow(QStringLiteral("Orvaline"), 90000);
    ASSERT_FALSE(window.isEmpty()) << "no window captioned Orvaline; the program said:\n"
                                   << program.readAllStandardError().right(3000).toStdString();
    const QString geometry = xsession::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
    // The client area is 836 x 563 below the menu bar.
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: 836x"))) << geometry.toStdString();
    const auto at = QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(geometry);
    ASSERT_TRUE(at.hasMatch()) << geometry.toStdString();
    const QRect onScreen = logoRect.translated(at.captured(1).toInt(), at.captured(2).toInt());

    // The screenshot shows the window as drawn: its logo, pixel for pixel, once the first paint is done.
    QImage shot;
    const bool drawn = QTest::qWaitFor(
        [&] {
            shot = QImage(xsession::screenshot(QStringLiteral("main_window")));
            return !shot.isNull() && sameColours(shot.copy(onScreen), logo);
        },
        20000);
    EXPECT_TRUE(drawn) << "the screenshot " << (shot.isNull() ? "could not be read" : "does not show the logo")
                       << " at " << onScreen.x() << "," << onScreen.y();
}

} // namespace
