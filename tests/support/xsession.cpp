/*
 * Drives X clients through child processes: the built program is started from the build directory,
 * while window searches and screenshots go through one helper that runs an outside command and
 * hands back its output. Both the program's path and the artefact folder hang on
 * ORVALINE_BUILD_DIR, so it has to be set before either is asked for.
 */
#include "support/xsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace xsession {

bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

QString programPath()
{
    return qEnvironmentVariable("ORVALINE_BUILD_DIR") + QStringLiteral("/src/orvaline");
}

QString artefactDir()
{
    const QString dir = qEnvironmentVariable("ORVALINE_BUILD_DIR") + QStringLiteral("/artefacts");
    QDir().mkpath(dir);
    return dir;
}

bool startProgram(QProcess& program, const QStringList& args, const QProcessEnvironment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed before `extra` is merged, so the child does not inherit the tests' off-screen
    // platform, yet a caller can still set the variable again through `extra`.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(extra);
    program.setProcessEnvironment(env);
    program.start(programPath(), args);
    return program.waitForStarted(10000);
}

QString run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        // Reached on a timeout and also when the command never started; the second wait collects
        // the killed process before `p` is destroyed.
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList windowsOf(qint64 pid)
{
    const QString ids = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(pid), QStringLiteral("--name"), QString()});
    // Splitting an empty text would give a list with one empty entry, so no window is answered as
    // an empty list.
    return ids.isEmpty() ? QStringList() : ids.split(QLatin1Char('\n'));
}

QString waitForWindow(const QString& name, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QString ids = run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("^%1$").arg(QRegularExpression::escape(name))});
        if (!ids.isEmpty())
            return ids.split(QLatin1Char('\n')).last();
        QThread::msleep(200);
    }
    return QString();
}

QString screenshot(const QString& name)
{
    const QString path = artefactDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return path;
}

} // namespace xsession
