#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Drives the built program in a real X window with xdotool, the way a user does.
namespace xsession {

bool haveDisplay();
QString programPath();
QString artefactDir();
// Starts the built program on the real display (the tests themselves render off screen), with the
// variables of `extra` added to the test's own environment.
bool startProgram(QProcess& program, const QStringList& args = {},
                  const QProcessEnvironment& extra = QProcessEnvironment());
// Runs a command, returning its standard output (trimmed); empty on failure.
QString run(const QString& program, const QStringList& args, int timeoutMs = 20000);
// The visible windows of the process `pid`: its main window, and its menus and dialogs while open.
QStringList windowsOf(qint64 pid);
// Waits for a visible top-level window with this exact name; returns its id or an empty text.
QString waitForWindow(const QString& name, int timeoutMs = 20000);
// Saves a screenshot of the root window as artefactDir()/name.png.
QString screenshot(const QString& name);

} // namespace xsession
