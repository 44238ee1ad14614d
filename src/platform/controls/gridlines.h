#pragma once

#include <optional>

#include "platform/base/table_shape.h"

// Where the rows and columns of a string grid lie in its view. Each cell is followed by a grid line
// one pixel wide, which belongs to the cell before it. The fixed rows stand at the top, below them the
// rows from the top row on, up to the row count. The top row is not clamped: at or beyond the row
// count no scrolling row is shown. Columns scroll by pixels.
struct GridLines {
    static constexpr int lineWidth = 1;

    int rowCount = tables::rows;
    int fixedRows = 1;
    int topRow = 1;
    int rowHeight = 24;
    int colCount = tables::columns;
    int colWidth = 40;

    // The shown row at a height of the view, or -1 above it and in the blank area below the last row.
    int rowAt(int y) const;
    // The top of a shown row; none for a row scrolled out above or one at or beyond the row count.
    std::optional<int> rowTop(int row) const;
    // The scrolling rows a view of that height shows whole.
    int visibleRows(int viewHeight) const;
    // What a page moves: the visible rows, at least one.
    int pageRows(int viewHeight) const;
    // The top row that shows the last row at the bottom, never above the fixed rows: the scroll range's end.
    int lastTopRow(int viewHeight) const;
    // One past the last scrolling row the view shows, whole or cut by its bottom.
    int shownEnd(int viewHeight) const;
    // The top row that brings a scrolling row into view, scrolling as little as possible.
    int topRowShowing(int row, int viewHeight) const;

    // The column at a point of the view when the columns are scrolled by that many pixels, or -1.
    int colAt(int x, int scrolled) const;
    int colLeft(int col, int scrolled) const;
    // How far the columns scroll: the part of their width a view that wide does not show.
    int scrollWidth(int viewWidth) const;

private:
    int rowPitch() const { return rowHeight + lineWidth; }
    int colPitch() const { return colWidth + lineWidth; }
};
