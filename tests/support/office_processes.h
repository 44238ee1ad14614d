#pragma once

#include <vector>

#include <sys/types.h>

#include <QString>

// The offices the program starts, found by their command lines: each one's pipe carries the
// process id of the program that asked for it, so offices of other runs are never taken for them.

struct LaunchedOffice {
    pid_t pid;
    QString pipe;
};

// True once the process has ended, collected or not.
bool processGone(pid_t pid);
// The running offices started on behalf of the process `asker`.
std::vector<LaunchedOffice> officesStartedFor(qint64 asker);
// Ends them with everything they started.
void killOfficesStartedFor(qint64 asker);
