#pragma once

#include <QString>

// Number texts as the interface shows them.
// pattern is "0.0" or "0.00" (any count of decimals after "0."); the value is first written with
// 18 significant digits, then rounded half away from zero; the user's decimal separator.
QString formatFloat(const QString& pattern, long double value);
// The user's decimal separator, the one formatFloat writes.
QString decimalSeparator();
QString intToStr(long long value);
// Blanks, sign, decimal or "$"/"x"/"0x" hexadecimal; raises EConvertError on anything else.
int strToInt(const QString& text);
