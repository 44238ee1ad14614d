/*
 * Finds processes by scanning the command lines under /proc, so it depends on Linux's proc file
 * system. The search leaves out processes that have ended but still have an entry, and the kill
 * routine signals the whole process group of each one found.
 */
#include "support/office_processes.h"

#include <csignal>

#include <unistd.h>

#include <QDir>
#include <QFile>

bool processGone(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = status.readAll();
    // The command name in parentheses may itself hold spaces or a ')', so the state letter is read
    // two characters after the last ')'.
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z"; // ended, waiting to be collected
}

std::vector<LaunchedOffice> officesStartedFor(qint64 asker)
{
    std::vector<LaunchedOffice> found;
    const QString option = QStringLiteral("--accept=pipe,name=");
    const QString prefix = option + QStringLiteral("orvaline%1_").arg(asker);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& arg : cmdline.readAll().split('\0')) {
            const QString text = QString::fromUtf8(arg);
            if (text.startsWith(prefix) && !processGone(entry.toInt()))
                found.push_back({pid_t(entry.toInt()), text.mid(option.size()).section(QLatin1Char(';'), 0, 0)});
        }
    }
    return found;
}

void killOfficesStartedFor(qint64 asker)
{
    for (const LaunchedOffice& office : officesStartedFor(asker))
        kill(-getpgid(office.pid), SIGKILL);
}
