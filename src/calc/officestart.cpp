#include "calc/officestart.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>

#include "calc/unostring.h"

extern char** environ;

namespace css = com::sun::star;
using css::uno::Reference;

namespace {

// Short enough that joining a running office is not held up, long enough not to keep a core busy.
constexpr std::chrono::milliseconds connectRetryPause{5};

// Unique among the program's runs, and naming the process that asked, so its offices can be told.
QByteArray uniquePipeName()
{
    return "orvaline" + QByteArray::number(qint64(getpid())) + '_' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The program's environment, with the display the office must open on: without one it would go on
// without a window, and the export would fill a workbook nobody sees.
std::vector<std::string> officeEnvironment(const QByteArray& display)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    if (!display.isEmpty())
        env.push_back("DISPLAY=" + display.toStdString());
    return env;
}

// The launched office runs in a process group of its own, so that everything it starts can be ended
// together when it cannot be used, and so that it outlives the program when it can.
class LaunchedOffice {
public:
    LaunchedOffice(const QString& soffice, const QByteArray& pipe, std::vector<std::string> env)
    {
        const std::string path = QFile::encodeName(soffice).toStdString();
        std::vector<std::string> args = {
            path,          "--nologo",      "--nodefault",
            "--norestore", "--nolockcheck", "--accept=pipe,name=" + pipe.toStdString() + ";urp;"};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        // Only the standard streams go along: an office holding the program's other descriptors (its
        // connections to offices, to the display) would read from them or keep them open after it.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addclosefrom_np(&files, 3);
        pid_t pid = 0;
        if (posix_spawn(&pid, path.c_str(), &files, &attributes, pointers(args).data(), pointers(env).data()) == 0)
            pid_ = pid;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    ~LaunchedOffice()
    {
        if (pid_ == 0)
            return;
        kill(-pid_, SIGKILL);
        if (running_)
            waitpid(pid_, nullptr, 0);
    }
    LaunchedOffice(const LaunchedOffice&) = delete;
    LaunchedOffice& operator=(const LaunchedOffice&) = delete;

    bool started() const { return pid_ != 0; }

    // False once the launched process has ended with a failure; an end without one is the hand-over
    // to an office already running.
    bool mayStillAnswer()
    {
        if (!running_)
            return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        running_ = false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The office answered: it stays, and the process is handed on while it runs.
    pid_t keep()
    {
        const pid_t process = running_ ? pid_ : 0;
        pid_ = 0;
        return process;
    }

private:
    static std::vector<char*> pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> p;
        for (std::string& s : strings)
            p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    }

    pid_t pid_ = 0;
    bool running_ = true;
};

Reference<css::uno::XComponentContext> tryConnect(const Reference<css::bridge::XUnoUrlResolver>& resolver,
                                                  const rtl::OUString& url)
{
    try {
        return Reference<css::uno::XComponentContext>(resolver->resolve(url), css::uno::UNO_QUERY_THROW);
    } catch (const css::connection::NoConnectException&) {
        return {};
    }
}

} // namespace

StartedOffice startOffice(const Reference<css::uno::XComponentContext>& local, const QString& programDir,
                          std::chrono::milliseconds deadline)
{
    const QByteArray display = programDisplay();
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    const auto end = std::chrono::steady_clock::now() + deadline;
    const QByteArray pipe = uniquePipeName();
    LaunchedOffice office(QDir(programDir).filePath(QStringLiteral("soffice")), pipe, officeEnvironment(display));
    if (!office.started())
        return {};
    const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
    const rtl::OUString url =
        "uno:pipe,name=" + toOUString(QString::fromLatin1(pipe)) + ";urp;StarOffice.ComponentContext";
    while (office.mayStillAnswer() && std::chrono::steady_clock::now() < end) {
        if (Reference<css::uno::XComponentContext> context = tryConnect(resolver, url); context.is())
            return {context, office.keep()};
        std::this_thread::sleep_for(connectRetryPause);
    }
    return {};
}

void collectEnded(std::vector<pid_t>& processes)
{
    std::erase_if(processes, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) == p; });
}

bool collectWhenEnded(pid_t process)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    const int ended = int(syscall(SYS_pidfd_open, process, 0));
    if (ended < 0)
        return false;
    auto* watch = new QSocketNotifier(ended, QSocketNotifier::Read, app);
    QObject::connect(watch, &QSocketNotifier::activated, watch, [watch, process, ended] {
        if (waitpid(process, nullptr, WNOHANG) == 0)
            return;
        watch->setEnabled(false);
        ::close(ended);
        watch->deleteLater();
    });
    return true;
}
