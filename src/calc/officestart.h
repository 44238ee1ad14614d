#pragma once

#include <chrono>
#include <vector>

#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include <com/sun/star/uno/XComponentContext.hpp>

// An office this process started and connected to.
struct StartedOffice {
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> context;
    pid_t process = 0; // the launched process while it runs on, to be collected when it ends
};

// Starts the office of programDir (visible, on the user's own profile) with a connection pipe of its
// own and connects to it through the local UNO context. An office already running on the same profile
// takes the request over and opens the pipe itself, so a launched process that ends at once without
// failure is waited for like a starting one. Empty when the launched office failed or did not answer
// before the deadline; nothing it started is left running then.
StartedOffice startOffice(const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& local,
                          const QString& programDir, std::chrono::milliseconds deadline);

// The X display the office is to open on: the program's own one, also when it was given on the
// command line rather than in the environment. Empty when the program has none.
QByteArray programDisplay();

// Collects the launched processes that have ended since, without waiting for the others.
void collectEnded(std::vector<pid_t>& processes);

// Collects a launched process as soon as it ends, from the event loop of the calling thread, so it
// does not stay behind as a zombie until the next start. False when it cannot be watched so: the
// caller collects it later.
bool collectWhenEnded(pid_t process);
