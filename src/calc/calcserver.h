#pragma once

#include <QString>

#include "platform/automation.h"

// Registers the automation server "Excel.Application", a bridge to LibreOffice Calc, for the
// lifetime of the returned registration. Without an installed office nothing is registered.
OleRegistration registerCalcServer();

// The program folder of the installed office (the one holding soffice), or empty without one.
QString officeProgramDir();

// Makes sure the UNO runtime of this process and the office it starts find the installation.
void prepareUnoEnvironment(const QString& programDir);
