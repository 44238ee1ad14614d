#pragma once

#include <optional>

#include <QString>

// How a text the program hands over becomes a cell.
namespace celltext {

// The number a plain decimal reads as: an optional minus sign, digits, and optionally the decimal
// separator with more digits. Anything else (blanks, exponents, dates, an empty text) is no number.
std::optional<double> plainDecimal(const QString& text, const QString& decimalSeparator);

// What a cell's formula is set to so that it holds exactly this text: the leading apostrophe keeps
// the office from reading it as a number, date, Boolean or formula; an empty text leaves the cell empty.
QString textFormula(const QString& text);

} // namespace celltext
