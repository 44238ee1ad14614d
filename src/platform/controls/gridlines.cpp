/*
 * Converts between view pixels and grid cells by the pitch, a cell plus its line. Fixed rows keep
 * their place, so a scrolling row stands at line fixedRows + row - topRow, which rowAt solves for
 * the row and rowTop for the pixel. Columns are only shifted by the scrolled pixels.
 */
#include "platform/controls/gridlines.h"

#include <algorithm>

int GridLines::rowAt(int y) const
{
    if (y < 0)
        return -1;
    const int line = y / rowPitch();
    if (line < fixedRows)
        return line;
    const int row = topRow + line - fixedRows;
    return row < rowCount ? row : -1;
}

std::optional<int> GridLines::rowTop(int row) const
{
    if (row < fixedRows)
        return row * rowPitch();
    if (row >= topRow && row < rowCount)
        return (fixedRows + row - topRow) * rowPitch();
    return std::nullopt;
}

int GridLines::visibleRows(int viewHeight) const
{
    return std::max((viewHeight - fixedRows * rowPitch()) / rowPitch(), 0);
}

int GridLines::pageRows(int viewHeight) const
{
    return std::max(visibleRows(viewHeight), 1);
}

int GridLines::lastTopRow(int viewHeight) const
{
    return std::max(rowCount - visibleRows(viewHeight), fixedRows);
}

int GridLines::shownEnd(int viewHeight) const
{
    return std::min(rowCount, topRow + visibleRows(viewHeight) + 1);
}

int GridLines::topRowShowing(int row, int viewHeight) const
{
    const int shown = pageRows(viewHeight);
    if (row < topRow)
        return row;
    // With 9 rows shown from row 1, asking for row 12 gives 12 - 9 + 1 = 4, so rows 4 to 12 show.
    if (row >= topRow + shown)
        return row - shown + 1;
    return topRow;
}

int GridLines::colAt(int x, int scrolled) const
{
    const int col = (x + scrolled) / colPitch();
    return x >= 0 && col < colCount ? col : -1;
}

int GridLines::colLeft(int col, int scrolled) const
{
    return col * colPitch() - scrolled;
}

int GridLines::scrollWidth(int viewWidth) const
{
    return std::max(colCount * colPitch() - viewWidth, 0);
}
