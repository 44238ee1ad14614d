#pragma once

#include <chrono>

#include <QString>

#include "platform/automation/automation.h"

// How long an export waits for an office it started to answer before it gives up.
constexpr std::chrono::milliseconds officeStartDeadline{60000};

// Registers the automation server "Excel.Application", a bridge to LibreOffice Calc, for the
// lifetime of the returned registration. Without an installed office nothing is registered. An
// office the server has to start is waited for until startDeadline.
OleRegistration registerCalcServer(std::chrono::milliseconds startDeadline = officeStartDeadline);

// The program folder of the installed office (the one holding soffice), or empty without one.
QString officeProgramDir();

// Makes sure the UNO runtime of this process and the office it starts find the installation.
void prepareUnoEnvironment(const QString& programDir);
