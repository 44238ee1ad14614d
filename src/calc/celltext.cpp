/*
 * Decides whether a text can go into a cell as a number. A text counts as one only if it is plain
 * decimal to its last character, and it is then rewritten with a point so that the C locale can
 * parse it.
 */
#include "calc/celltext.h"

#include <QLocale>

namespace celltext {

namespace {

qsizetype digitsFrom(const QString& text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9'))
        ++end;
    return end - at;
}

} // namespace

std::optional<double> plainDecimal(const QString& text, const QString& decimalSeparator)
{
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype whole = digitsFrom(text, sign);
    if (whole == 0)
        return std::nullopt;
    qsizetype end = sign + whole;
    QString cText = text.left(end);
    if (end < text.size()) {
        if (decimalSeparator.isEmpty() || text.mid(end, decimalSeparator.size()) != decimalSeparator)
            return std::nullopt;
        const qsizetype fraction = digitsFrom(text, end + decimalSeparator.size());
        // The fraction has to reach the end of the text. With a comma as separator, "-12,5" has
        // end 3 and fraction 1, so "-12" becomes "-12.5"; "1,5,2" is refused.
        if (fraction == 0 || end + decimalSeparator.size() + fraction != text.size())
            return std::nullopt;
        cText += QLatin1Char('.') + text.right(fraction);
    }
    return QLocale::c().toDouble(cText);
}

QString textFormula(const QString& text)
{
    return text.isEmpty() ? text : QLatin1Char('\'') + text;
}

} // namespace celltext
