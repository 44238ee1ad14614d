#pragma once

// The shape of the program's tables (the work table, V and B): x, y and the measured value in three
// columns, 100 rows as laid out, the header first. Clearing and transfers reach one row further, to
// row 100, which no table shows.
namespace tables {
constexpr int columns = 3;
constexpr int rows = 100;
constexpr int lastRow = rows;
} // namespace tables
