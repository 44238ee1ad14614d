#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include "calc/calcserver.h"
#include "calc/unostring.h"
#include "platform/base/exceptions.h"
#include "support/fixtures.h"
#include "support/office_processes.h"
#include "support/office_profile.h"
#include "support/scoped.h"
#include "support/xsession.h"

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

using namespace std::chrono_literals;

// The one text the user reads for every kind of failed start.
const QString serverFailure = QStringLiteral("Échec de l'exécution du serveur.");

// Checks every 50 ms, about 200 times with the default limit, and returns false if the process is
// still there at the end.
bool waitUntilGone(pid_t pid, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50, QThread::msleep(50))
        if (processGone(pid))
            return true;
    return false;
}

// The test's own connection to an office the server started, to read what the export wrote.
struct OfficeView {
    Reference<css::frame::XDesktop2> desktop;

    // Gives nothing, and does not throw, while no office listens on the pipe, so callers can
    // simply try again.
    static std::optional<OfficeView> connect(const QString& pipe)
    {
        // Created once, on the first connection, and shared by all later ones. The UNO environment
        // must have been prepared by then.
        static const Reference<css::uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
        const auto resolver = css::bridge::UnoUrlResolver::create(local);
        try {
            Reference<css::uno::XComponentContext> context(
                resolver->resolve("uno:pipe,name=" + toOUString(pipe) + ";urp;StarOffice.ComponentContext"),
                UNO_QUERY_THROW);
            return OfficeView{css::frame::Desktop::create(context)};
        } catch (const css::uno::Exception&) {
            return std::nullopt;
        }
    }

    // What the user does to quit: every document closed without saving, then the office.
    void quit() const
    {
        try {
            Reference<css::container::XEnumeration> e = desktop->getComponents()->createEnumeration();
            // Passing true hands over the duty to close: whoever objects now must close the
            // document later. Workbooks left open with unsaved data could otherwise hold up the
            // end of the office.
            while (e->hasMoreElements())
                Reference<css::util::XCloseable>(e->nextElement(), UNO_QUERY_THROW)->close(true);
            desktop->terminate();
        } catch (const css::uno::Exception&) {
            // the office may go before it answers
        }
    }

    // Column 1 to 6 of the given rows of every open spreadsheet, as texts.
    std::vector<std::vector<QString>> sheets(int rows) const
    {
        std::vector<std::vector<QString>> found;
        Reference<css::container::XEnumeration> e = desktop->getComponents()->createEnumeration();
        while (e->hasMoreElements()) {
            Reference<css::sheet::XSpreadsheetDocument> document(e->nextElement(), UNO_QUERY);
            if (!document.is())
                continue;
            Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
            Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
            // One flat list per workbook, row after row: cell (r, c) stands at r * 6 + c, so three
            // rows give 18 texts.
            std::vector<QString> cells;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < 6; ++c)
                    cells.push_back(fromOUString(Reference<css::text::XTextRange>(
                                                     view->getActiveSheet()->getCellByPosition(c, r), UNO_QUERY_THROW)
                                                     ->getString()));
            found.push_back(cells);
        }
        return found;
    }
};

// The first two sheet rows in the flat order of OfficeView::sheets, six texts each; an export
// without stars must equal exactly this.
const std::vector<QString> headers = {"V", "", "", "B", "", "", "x", "y", "Intégration V", "x", "y", "Intégration B"};

class OfficeStart : public WindowTest {
protected:
    void SetUp() override
    {
        realProgramDir = officeProgramDir();
        if (realProgramDir.isEmpty())
            GTEST_SKIP() << "LibreOffice is not installed";
        prepareUnoEnvironment(realProgramDir);
        unoPath.emplace("UNO_PATH"); // as prepared, whatever stand-in a test puts there
        home.emplace("HOME", QFile::encodeName(profile.homePath()));
        installation.emplace("UserInstallation", profile.installation());
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        server = OleRegistration();
        killOfficesStartedFor(QCoreApplication::applicationPid());
    }

    // Puts a stand-in for the office's program in place of the real one; it notes every start.
    void standIn(const QByteArray& script, std::chrono::milliseconds deadline)
    {
        // The server runs the file of this name in the directory UNO_PATH names. An ASSERT in here
        // only leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        QFile soffice(folder.filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(soffice.open(QIODevice::WriteOnly));
        // $$ is the shell's own process id, so each start adds one line, and a script that
        // continues with exec keeps that id.
        soffice.write("#!/bin/sh\necho $$ >> '" + QFile::encodeName(startsPath()) + "'\n" + script);
        // The text may still sit in the buffer until the file is closed, and the script must be
        // complete before it can run.
        soffice.close();
        soffice.setPermissions(soffice.permissions() | QFile::ExeOwner);
        qputenv("UNO_PATH", QFile::encodeName(folder.path()));
        server = registerCalcServer(deadline);
        ASSERT_TRUE(server.isActive());
    }
    QString startsPath() const { return folder.filePath(QStringLiteral("starts")); }
    std::vector<pid_t> starts() const
    {
        QFile file(startsPath());
        std::vector<pid_t> pids;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    pids.push_back(pid_t(line.toInt()));
        return pids;
    }

    // The real office, started by the server on the private profile.
    void realOffice()
    {
        qputenv("UNO_PATH", QFile::encodeName(realProgramDir));
        server = registerCalcServer();
        ASSERT_TRUE(server.isActive());
    }
    std::optional<OfficeView> startedOffice(LaunchedOffice* which = nullptr)
    {
        const auto offices = officesStartedFor(QCoreApplication::applicationPid());
        if (offices.empty())
            return std::nullopt;
        if (which)
            *which = offices.front();
        return OfficeView::connect(offices.front().pipe);
    }

    // Row 1 becomes 10, 11, 12 for V and 20, 21, 22 for B, so every cell differs and a swapped
    // column or table shows.
    void fillOneStarEach()
    {
        for (int c = 0; c < 3; ++c) {
            form->grillv->setCell(c, 1, QString::number(10 + c));
            form->grillb->setCell(c, 1, QString::number(20 + c));
        }
        form->nbmesv = 1;
        form->nbmesb = 1;
    }

    QString realProgramDir;
    PrivateProfile profile;
    QTemporaryDir folder;
    OleRegistration server;
    std::optional<ScopedEnv> unoPath, home, installation;
};

// However the launched office fails, the user reads the server failure, keeps the tables, and the
// next click tries again; nothing the program started is left running.
TEST_F(OfficeStart, AStartThatFailsIsReportedAndLeavesNothingRunning)
{
    // The short deadlines belong to the cases that must use them up; the case that fails at once
    // keeps the server's normal one, so that waiting it out would show in the measured time.
    const struct {
        const char* why;
        QByteArray script;
        std::chrono::milliseconds deadline;
        bool waitsForTheDeadline;
    } cases[] = {
        {"it exits with a failure at once: no waiting for the deadline", "echo 'no office here' >&2\nexit 1\n",
         officeStartDeadline, false},
        {"it never opens its pipe: the deadline ends the wait", "sleep 600 &\necho $! > \"$0.child\"\nwait\n", 1500ms,
         true},
        // An office already running takes the request over and the launched one ends without failure.
        {"it hands over to an office that never answers", "exit 0\n", 1500ms, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // All cases share one folder, so the records of the case before would be counted again.
        QFile::remove(startsPath());
        QFile::remove(folder.filePath(QStringLiteral("soffice.child")));
        ASSERT_NO_FATAL_FAILURE(standIn(c.script, c.deadline));
        fillOneStarEach();
        prompter.boxes.clear();
        QElapsedTimer clock;
        clock.start();
        form->Button1->click();
        const qint64 took = clock.elapsed();

        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, serverFailure);
        EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Orvaline B-V"));
        EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR);
        if (c.waitsForTheDeadline) {
            EXPECT_GE(took, c.deadline.count());
        } else {
            EXPECT_LT(took, 20000) << "waited for the deadline";
        }
        // A failed start must leave no half-made application behind in the window.
        EXPECT_TRUE(form->xlappli.isEmpty());
        EXPECT_TRUE(form->xlclasseur.isEmpty());
        EXPECT_EQ(form->grillv->cell(2, 1), QStringLiteral("12"));
        EXPECT_EQ(form->grillb->cell(2, 1), QStringLiteral("22"));
        // Whatever cursor the export shows while it waits must be taken back on the failure path
        // too.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        const auto launched = starts();
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_TRUE(waitUntilGone(launched[0])) << "the launched program runs on";
        QFile child(folder.filePath(QStringLiteral("soffice.child")));
        // Only the second case writes this file. There the script waits for a background sleep, so
        // ending the script alone would leave the sleep running for ten minutes.
        if (child.open(QIODevice::ReadOnly)) {
            EXPECT_TRUE(waitUntilGone(pid_t(child.readAll().trimmed().toInt()))) << "what it started runs on";
        }

        // The failure must not be remembered: a second box and a second start show that this click
        // went the whole way again.
        form->Button1->click();
        EXPECT_EQ(prompter.boxes.size(), 2u);
        EXPECT_EQ(starts().size(), 2u) << "a later click starts again";
    }
}

// The office outlives the program and must not hold or read what the program has open (its
// connections to other offices among them).
TEST_F(OfficeStart, TheLaunchedOfficeGetsNoneOfTheProgramsDescriptors)
{
    const QString marker = folder.filePath(QStringLiteral("held-by-the-program"));
    // Without close-on-exec a child inherits this descriptor by default, so it stays out of the
    // office only if the start deals with it.
    const int held = ::open(QFile::encodeName(marker).constData(), O_CREAT | O_RDWR, 0600); // no close-on-exec
    ASSERT_GE(held, 0);
    // ls replaces the shell and lists the descriptors it inherited. It ends with success and opens
    // no pipe, so the click lasts until the 500 ms deadline, and the list is there afterwards.
    ASSERT_NO_FATAL_FAILURE(standIn("exec ls -l /proc/self/fd > \"$0.fds\"\n", 500ms));
    form->Button1->click();
    ::close(held);
    QFile fds(folder.filePath(QStringLiteral("soffice.fds")));
    ASSERT_TRUE(fds.open(QIODevice::ReadOnly));
    EXPECT_FALSE(fds.readAll().contains(QFile::encodeName(marker)));
}

TEST_F(OfficeStart, WithoutADisplayNoOfficeIsStartedAndTheExportFails)
{
    ASSERT_NO_FATAL_FAILURE(standIn("exit 1\n", officeStartDeadline));
    {
        const ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
        form->Button1->click();
    }
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, serverFailure);
    EXPECT_TRUE(starts().empty());
}

// More stars than the tables hold: the sort fails on the empty row 101 after putting rows 1 to 100
// in order; the B table is not sorted and no office is started.
TEST_F(OfficeStart, MoreThanAHundredStarsStopTheExportAtTheSort)
{
    ASSERT_NO_FATAL_FAILURE(standIn("exit 1\n", officeStartDeadline));
    // x falls from 100 to 1 while y rises from 1 to 100. After the sort, row r must hold x = r and
    // y = 101 - r, which also shows that whole rows move.
    for (int r = 1; r <= 100; ++r) {
        form->grillv->setCell(0, r, QString::number(101 - r));
        form->grillv->setCell(1, r, QString::number(r));
    }
    const int bx[] = {30, 10, 20};
    for (int r = 1; r <= 3; ++r)
        form->grillb->setCell(0, r, QString::number(bx[r - 1]));
    // One more than the rows filled above: row 101 has no x, and turning the empty text into an
    // integer raises the error.
    form->nbmesv = 101;
    form->nbmesb = 3;
    form->nbmes = 101;
    form->Button1->click();

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("'' n'est pas une valeur entière correcte."));
    for (int r = 1; r <= 100; ++r) {
        EXPECT_EQ(form->grillv->cell(0, r), QString::number(r)) << "row " << r;
        EXPECT_EQ(form->grillv->cell(1, r), QString::number(101 - r)) << "row " << r;
    }
    // Still 30, 10, 20: the error in the V table ends the export before the B table's turn.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(form->grillb->cell(0, r), QString::number(bx[r - 1])) << "row " << r;
    EXPECT_TRUE(starts().empty());
    EXPECT_TRUE(form->xlappli.isEmpty());
}

// The user quits the office between two exports: the next click starts a new one and fills it.
TEST_F(OfficeStart, ASecondExportAfterTheUserQuitTheOfficeStartsANewOne)
{
    ASSERT_NO_FATAL_FAILURE(realOffice());
    fillOneStarEach();
    form->Button1->click();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
    LaunchedOffice first{};
    auto office = startedOffice(&first);
    ASSERT_TRUE(office);
    std::vector<QString> expected = headers;
    for (const char* cell : {"10", "11", "12", "20", "21", "22"})
        expected.push_back(QString::fromUtf8(cell));
    EXPECT_EQ(office->sheets(3), std::vector<std::vector<QString>>{expected});

    office->quit();
    office.reset();
    ASSERT_TRUE(waitUntilGone(first.pid, 30000));

    form->Button1->click();
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
    LaunchedOffice second{};
    office = startedOffice(&second);
    ASSERT_TRUE(office);
    EXPECT_NE(second.pipe, first.pipe);
    EXPECT_EQ(office->sheets(3), std::vector<std::vector<QString>>{expected});
}

// The user quits the office the export started: the program collects the process it launched as
// soon as it ends, with no further export, so none stays behind as a zombie.
TEST_F(OfficeStart, TheLaunchedOfficeIsCollectedWhenTheUserQuitsIt)
{
    ASSERT_NO_FATAL_FAILURE(realOffice());
    fillOneStarEach();
    form->Button1->click();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
    auto office = startedOffice();
    ASSERT_TRUE(office);
    // The process the program itself launched: its child.
    pid_t launched = 0;
    for (const LaunchedOffice& l : officesStartedFor(QCoreApplication::applicationPid()))
        if (getpgid(l.pid) == l.pid)
            launched = l.pid;
    ASSERT_NE(launched, 0) << "no office runs as the program's child";

    office->quit();
    office.reset();
    // The program's event loop runs meanwhile, as it does between the user's actions.
    const bool collected =
        QTest::qWaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(launched)); }, 30000);
    EXPECT_TRUE(collected) << "the launched office " << launched
                           << (processGone(launched) ? " is a zombie" : " runs on");
}

// The office ends in the middle of an export: one French sentence says so, and the next click
// starts a new office.
TEST_F(OfficeStart, AConnectionLostDuringTheExportSaysSoAndTheNextClickStartsAnew)
{
    ASSERT_NO_FATAL_FAILURE(realOffice());
    const OleVariant application = createOleObject(QStringLiteral("Excel.Application"));
    application.put(QStringLiteral("visible"), true);
    application.get(QStringLiteral("Workbooks")).get(QStringLiteral("Add"));
    application.put(QStringLiteral("cells"), {1, 1}, QStringLiteral("V"));
    LaunchedOffice first{};
    ASSERT_TRUE(startedOffice(&first));
    kill(-getpgid(first.pid), SIGKILL);
    ASSERT_TRUE(waitUntilGone(first.pid));

    QString message;
    try {
        application.put(QStringLiteral("cells"), {1, 4}, QStringLiteral("B"));
    } catch (const EOleError& e) {
        message = e.message();
    }
    EXPECT_EQ(message, QStringLiteral("La connexion à LibreOffice Calc a été perdue"));

    form->Button1->click();
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
    const auto office = startedOffice();
    ASSERT_TRUE(office);
    EXPECT_EQ(office->sheets(2), std::vector<std::vector<QString>>{headers});
}

// The whole program, given its display on the command line only: the office opens on that display,
// and when the user quits the program the office stays up with the filled workbook.
TEST(ProgramEnd, QuittingLeavesTheOfficeUpWithItsWorkbookFilled)
{
    if (officeProgramDir().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    if (!xsession::haveDisplay())
        GTEST_SKIP() << "needs an X display (scripts/test runs it under xvfb-run)";
    prepareUnoEnvironment(officeProgramDir()); // for the test's own connection
    PrivateProfile profile;
    QPoint button;
    {
        TForm1 layout;
        layout.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
        button = layout.Button1->mapTo(&layout, layout.Button1->rect().center());
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("HOME"), profile.homePath());
    env.insert(QStringLiteral("UserInstallation"), QString::fromUtf8(profile.installation()));
    program.setProcessEnvironment(env);
    program.start(xsession::programPath(), {QStringLiteral("-display"), display});
    ASSERT_TRUE(program.waitForStarted(10000));
    struct Cleanup {
        QProcess& program;
        ~Cleanup()
        {
            killOfficesStartedFor(program.processId());
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        }
    } cleanup{program};
    const qint64 programPid = program.processId();

    const QString window = xsession::waitForWindow(QStringLiteral("Orvaline"), 60000);
    ASSERT_FALSE(window.isEmpty()) << program.readAllStandardError().right(2000).toStdString();
    auto xdo = [](const QStringList& args) { xsession::run(QStringLiteral("xdotool"), args); };
    xdo({"mousemove", "--window", window, QString::number(button.x()), QString::number(button.y())});
    xdo({"click", "1"});

    std::optional<OfficeView> office;
    for (int waited = 0; !office && waited < 60000; waited += 500, QThread::msleep(500))
        if (const auto offices = officesStartedFor(programPid); !offices.empty())
            office = OfficeView::connect(offices.front().pipe);
    ASSERT_TRUE(office) << "no office was started";
    std::vector<std::vector<QString>> sheets;
    for (int waited = 0; waited < 30000; waited += 500, QThread::msleep(500))
        if (sheets = office->sheets(2); !sheets.empty() && sheets[0] == headers)
            break;
    EXPECT_EQ(sheets, std::vector<std::vector<QString>>{headers});
    EXPECT_FALSE(
        xsession::run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "LibreOffice Calc"}).isEmpty())
        << "no Calc window on the program's display";

    // "&Fichier", "&Quitter", then OK in "Fin de session". A key typed before the menu is up is
    // lost, so each step waits for what it opens and is tried again.
    QString question;
    for (int attempt = 0; attempt < 5 && question.isEmpty(); ++attempt) {
        xdo({"windowraise", window});
        xdo({"mousemove", "--sync", "--window", window, "5", "5"});
        xdo({"click", "1"});
        // Keys go to the focused window; with no window manager nothing else gives it the focus.
        xdo({"windowfocus", "--sync", window});
        const QStringList before = xsession::windowsOf(programPid);
        xdo({"key", "alt+f"});
        const bool menuOpen = QTest::qWaitFor(
            [&] {
                const QStringList now = xsession::windowsOf(programPid);
                return std::any_of(now.begin(), now.end(), [&](const QString& id) { return !before.contains(id); });
            },
            5000);
        if (!menuOpen)
            continue;
        xdo({"key", "q"});
        question = xsession::waitForWindow(QStringLiteral("Fin de session"), 5000);
    }
    ASSERT_FALSE(question.isEmpty()) << "the quit question did not come";
    for (int attempt = 0; attempt < 5 && program.state() != QProcess::NotRunning; ++attempt) {
        xdo({"windowfocus", "--sync", question});
        xdo({"key", "Return"});
        program.waitForFinished(4000);
    }
    ASSERT_EQ(program.state(), QProcess::NotRunning) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    EXPECT_EQ(office->sheets(2), std::vector<std::vector<QString>>{headers}) << "the workbook stays open";
}

} // namespace
