#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <xcb/xcb.h>

#include "support/xsession.h"

inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

// The built program under a stacking window manager that offers a maximise button and gesture to
// every window, whatever the window asks for.
namespace {

QString xprop(const QStringList& args)
{
    return xsession::run(QStringLiteral("xprop"), args);
}

QList<int> numbers(const QString& text)
{
    QList<int> found;
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    for (auto m = number.globalMatch(text); m.hasNext();)
        found << m.next().captured().toInt();
    return found;
}

// The window's outer frame on the screen, the manager's border and caption included.
QRect frameOf(const QString& window)
{
    const QString info = xsession::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto field = [&](const char* name) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return line.match(info).captured(1).toInt();
    };
    const QList<int> extents = numbers(xprop({"-id", window, "_NET_FRAME_EXTENTS"}).section(QLatin1Char('='), 1));
    if (extents.size() != 4)
        return QRect();
    // left, right, top, bottom
    return QRect(field("Absolute upper-left X") - extents[0], field("Absolute upper-left Y") - extents[2],
                 field("Width") + extents[0] + extents[1], field("Height") + extents[2] + extents[3]);
}

QString stateOf(const QString& window)
{
    return xprop({"-id", window, "_NET_WM_STATE"});
}

QSize screenSize()
{
    const QString info = xsession::run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const auto field = [&](const char* name) {
        return QRegularExpression(QStringLiteral("%1:\\s*(\\d+)").arg(QLatin1String(name)))
            .match(info)
            .captured(1)
            .toInt();
    };
    return QSize(field("Width"), field("Height"));
}

// What a pager or a task bar sends the manager to change a window's state (add = 1).
void askState(const QString& window, bool vertical, bool horizontal)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const auto atom = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : 0;
    };
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window.toULong());
    request.type = atom("_NET_WM_STATE");
    request.data.data32[0] = 1;
    request.data.data32[1] = vertical ? atom("_NET_WM_STATE_MAXIMIZED_VERT") : atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    request.data.data32[2] = vertical && horizontal ? atom("_NET_WM_STATE_MAXIMIZED_HORZ") : 0;
    request.data.data32[3] = 2; // a pager asks
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Checked, so the request has reached the server before the connection goes.
    free(xcb_request_check(
        connection, xcb_send_event_checked(connection, false, root,
                                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                           reinterpret_cast<const char*>(&request))));
    xcb_disconnect(connection);
}

class WindowManager : public ::testing::Test {
protected:
    // One manager for the suite, started unless one already runs on the display.
    static void SetUpTestSuite()
    {
        if (!xsession::haveDisplay() || managed())
            return;
        manager = new QProcess;
        manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!manager->waitForStarted(10000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!managed() && clock.elapsed() < 20000)
            QThread::msleep(100);
    }
    static void TearDownTestSuite()
    {
        if (!manager)
            return;
        manager->terminate();
        if (!manager->waitForFinished(5000)) {
            manager->kill();
            manager->waitForFinished();
        }
        delete manager;
        manager = nullptr;
    }

    void SetUp() override
    {
        if (!xsession::haveDisplay())
            GTEST_SKIP() << "needs an X display (scripts/test runs it under xvfb-run)";
        ASSERT_TRUE(managed()) << "no window manager on the display (scripts/setup installs openbox)";
        ASSERT_TRUE(xsession::startProgram(program));
        mainWindow = xsession::waitForWindow(QStringLiteral("Orvaline"), 90000);
        ASSERT_FALSE(mainWindow.isEmpty()) << program.readAllStandardError().right(3000).toStdString();
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000)) {
                program.kill();
                program.waitForFinished();
            }
        }
    }

    // A manager runs: the root names its check window, and that window exists and names itself.
    static bool managed()
    {
        static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
        const QString check = id.match(xprop({"-root", "_NET_SUPPORTING_WM_CHECK"})).captured(1);
        return !check.isEmpty() && id.match(xprop({"-id", check, "_NET_SUPPORTING_WM_CHECK"})).captured(1) == check;
    }

    // The help window, through its menu entry "Ordre &logique".
    QString showHelp()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A click on the status bar's last panel gives the window the focus, whatever else is up.
            xsession::run(QStringLiteral("xdotool"), {"windowraise", mainWindow});
            xsession::run(QStringLiteral("xdotool"), {"mousemove", "--window", mainWindow, "760", "570", "click", "1"});
            xsession::run(QStringLiteral("xdotool"), {"windowfocus", "--sync", mainWindow});
            xsession::run(QStringLiteral("xdotool"), {"key", "alt+l"});
            const QString help = xsession::waitForWindow(QStringLiteral("Les étapes du traitement"), 3000);
            if (!help.isEmpty())
                return help;
        }
        return QString();
    }

    // Waits until the frame stays where it is for a moment.
    static QRect settledFrame(const QString& window)
    {
        QRect last = frameOf(window);
        for (int still = 0, waited = 0; still < 3 && waited < 10000; waited += 150) {
            QThread::msleep(150);
            const QRect now = frameOf(window);
            still = now == last ? still + 1 : 0;
            last = now;
        }
        return last;
    }

    static inline QProcess* manager = nullptr;
    QProcess program;
    QString mainWindow;
};

TEST_F(WindowManager, TheMainWindowIsCentredWithItsFrame)
{
    const QRect frame = settledFrame(mainWindow);
    ASSERT_TRUE(frame.isValid()) << "the manager gave no frame";
    ASSERT_GT(frame.height(), 563) << "the frame holds the caption and the menu bar";
    const QSize screen = screenSize();
    const int above = frame.top(), below = screen.height() - frame.bottom() - 1;
    const int left = frame.left(), right = screen.width() - frame.right() - 1;
    EXPECT_LE(std::abs(above - below), 1) << above << " above, " << below << " below";
    EXPECT_LE(std::abs(left - right), 1) << left << " left, " << right << " right";
}

// However the manager is asked, the window comes back to its normal place and size. The state is
// watched while it is asked, so a gesture the manager never took cannot pass.
TEST_F(WindowManager, NeitherWindowStaysMaximised)
{
    const QString help = showHelp();
    ASSERT_FALSE(help.isEmpty()) << "the help window did not open";
    const struct {
        const char* how;
        bool vertical, horizontal, doubleClick;
    } gestures[] = {
        {"a double click on the caption", true, true, true},
        {"a pager asks for both directions", true, true, false},
        {"a pager asks for the height only", true, false, false},
        {"a pager asks for the width only", false, true, false},
    };
    for (const QString& window : {mainWindow, help})
        for (const auto& g : gestures) {
            SCOPED_TRACE(std::string(window == help ? "help window: " : "main window: ") + g.how);
            const QRect before = settledFrame(window);
            QProcess spy;
            // Line by line, so what it saw is there when it is stopped.
            spy.start(QStringLiteral("stdbuf"), {"-oL", "xprop", "-spy", "-id", window, "_NET_WM_STATE"});
            ASSERT_TRUE(spy.waitForStarted(5000));
            QThread::msleep(300);
            if (g.doubleClick) {
                // Near the left of the caption: clear of its icon, and of the help window over the
                // main window's middle.
                xsession::run(QStringLiteral("xdotool"),
                              {"mousemove", QString::number(before.left() + 60), QString::number(before.top() + 8),
                               "click", "--repeat", "2", "--delay", "80", "1"});
            } else {
                askState(window, g.vertical, g.horizontal);
            }
            QThread::msleep(1000);
            const QRect after = settledFrame(window);
            spy.terminate();
            spy.waitForFinished(3000);
            // The state as it was, then at least one change: the manager took the request. The
            // window may have asked the state off again before the spy read the first change.
            const QString seen = QString::fromUtf8(spy.readAllStandardOutput());
            EXPECT_GE(seen.count(QStringLiteral("_NET_WM_STATE")), 2) << "the manager never changed the state:\n"
                                                                      << seen.toStdString();
            EXPECT_FALSE(stateOf(window).contains(QStringLiteral("MAXIMIZED"))) << stateOf(window).toStdString();
            EXPECT_EQ(after, before);
        }
}

} // namespace
