/*
 * Converts numbers to display text and integer text back to numbers. formatFloat takes only the
 * count of decimals from its pattern, has scaledDigits round the magnitude to a plain digit
 * string, then puts in the sign and the locale's separator. strToInt accepts decimal and
 * hexadecimal forms and throws EConvertError on anything else.
 */
#include "platform/base/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <QLocale>

#include "platform/base/exceptions.h"

namespace {

// Counts the characters after the first dot: "0.00" gives 2, "0" gives 0.
int decimalsOf(const QString& pattern)
{
    const int dot = pattern.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : pattern.size() - dot - 1;
}

// The value's digits as an integer text scaled by 10^decimals, rounded half away from zero from the
// 18 significant digits the value is first written with. Built as bytes: a star's step formats
// its numbers every time.
std::string scaledDigits(long double magnitude, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
    // buffer: d.ddddddddddddddddde[+-]xx
    char digits[sizeof buffer];
    int count = 0;
    const char* p = buffer;
    // Skipping non-digits drops the decimal point, whichever character the C locale writes.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    const int exponent = std::atoi(p + 1);
    // Digit k of `digits` has weight 10^(exponent - k); keep those with weight >= 10^-decimals.
    const int keep = exponent + decimals + 1;
    // The value is under a tenth of the last decimal kept, too small to round up.
    if (keep < 0)
        return "0";
    // The leading digit is the first one dropped and decides alone: 0.06 at one decimal gives "1",
    // shown as 0.1.
    if (keep == 0)
        return digits[0] >= '5' ? "1" : "0";
    std::string kept(digits, std::size_t(std::min(keep, count)));
    // Zeros fill the places beyond the 18 digits written.
    kept.resize(std::size_t(keep), '0');
    const bool roundUp = keep < count && digits[keep] >= '5';
    // The carry runs leftwards through nines: 9.96 at one decimal keeps "99", becomes "00", then
    // gains a leading 1 for "100", shown as 10.0.
    if (roundUp) {
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[std::size_t(i)] == '9') {
                kept[std::size_t(i)] = '0';
            } else {
                ++kept[std::size_t(i)];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    return kept;
}

} // namespace

QString formatFloat(const QString& pattern, long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const int decimals = decimalsOf(pattern);
    std::string digits = value == 0 ? std::string("0") : scaledDigits(std::fabs(value), decimals);
    // Leaves at least one digit before the separator: 0.25 at two decimals arrives as "25" and
    // becomes "025".
    if (digits.size() < std::size_t(decimals) + 1)
        digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    // A negative value rounded to nothing loses its sign: -0.04 at one decimal shows a plain zero.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    const qsizetype whole = qsizetype(digits.size()) - decimals;
    QString text;
    text.reserve(qsizetype(digits.size()) + 2);
    if (value < 0 && !zero)
        text += QLatin1Char('-');
    text += QLatin1String(digits.data(), whole);
    if (decimals > 0)
        text += decimalSeparator() + QLatin1String(digits.data() + whole, decimals);
    return text;
}

QString decimalSeparator()
{
    return QLocale().decimalPoint();
}

QString intToStr(long long value)
{
    return QString::number(value);
}

int strToInt(const QString& text)
{
    auto fail = [&]() -> int {
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(text));
    };
    int i = 0;
    const int n = text.size();
    // Only leading blanks are skipped; a trailing one fails as a non-digit.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // "$1F", "x1F" and "0x1F" all read as 31, and a sign may precede the prefix.
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return fail();
    unsigned long long magnitude = 0;
    for (; i < n; ++i) {
        const int d = text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0'
                      : base == 16 && text[i].toLower() >= QLatin1Char('a') && text[i].toLower() <= QLatin1Char('f')
                          ? text[i].toLower().unicode() - 'a' + 10
                          : -1;
        if (d < 0)
            return fail();
        magnitude = magnitude * base + d;
        // Checked at every digit, so magnitude cannot overflow its 64 bits however long the text
        // is.
        if (magnitude > 0xFFFFFFFFull)
            return fail();
    }
    if (base == 10) {
        const unsigned long long limit = negative ? 2147483648ull : 2147483647ull;
        if (magnitude > limit)
            return fail();
        // Negated in 64 bits because 2147483648 does not fit an int before the sign is applied.
        return negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    }
    // A hexadecimal text is a 32-bit pattern.
    const auto bits = static_cast<int>(static_cast<unsigned int>(magnitude));
    // "$FFFFFFFF" gives -1. Unsigned negation wraps, so "-$80000000" does not overflow.
    return negative ? static_cast<int>(0u - static_cast<unsigned int>(bits)) : bits;
}
