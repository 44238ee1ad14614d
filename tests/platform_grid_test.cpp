/*
 * Checks the geometry of a grid from tables of expected values: which row or column lies at a
 * pixel, where one starts, and how far a view can scroll. The sample grids are constants the tests
 * only read, so the tests can run in any order. Rows scroll by whole rows from topRow and columns
 * by pixels, which is why colAt also takes the scrolled distance and rowAt does not. A miss is -1
 * from rowAt and colAt, and an empty optional from rowTop.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/controls/gridlines.h"

namespace {

// The laid-out tables: 100 rows of 24 pixels with their lines (25 apart), one fixed, three columns of
// 40 (41 apart), the top row at 1. A view 188 high shows six whole rows below the header.
const GridLines laidOut{};
// Row 40 takes the place under the header: y = 99 lies (99 - 25) / 25 = 2 rows further down, on
// row 42.
const GridLines scrolled{.topRow = 40};
const GridLines fourRows{.rowCount = 4};
const GridLines beyondTheCount{.topRow = 250};
// With no fixed row, row 0 itself is the top of the scrolling part and starts at y = 0.
const GridLines oneOrdinaryRow{.rowCount = 1, .fixedRows = 0, .topRow = 0};

TEST(GridLines, RowAtAPointOfTheView)
{
    const struct {
        const GridLines& lines;
        int y;
        int row;
        const char* why;
    } cases[] = {
        {laidOut, 0, 0, "the header"},
        {laidOut, 24, 0, "the line below a row belongs to it"},
        {laidOut, 25, 1, "the top row heads the scrolling part"},
        {laidOut, 174, 6, "the last whole row"},
        {laidOut, -1, -1, "above the view"},
        {scrolled, 10, 0, "the header stays while the rows scroll"},
        {scrolled, 25, 40, ""},
        {scrolled, 99, 42, ""},
        {fourRows, 99, 3, "the last row"},
        {fourRows, 100, -1, "the blank area below the last row"},
        {beyondTheCount, 10, 0, "a top row beyond the count still shows the header"},
        {beyondTheCount, 30, -1, "and no row below it"},
        {oneOrdinaryRow, 10, 0, "without a fixed row, row 0 scrolls"},
        {oneOrdinaryRow, 25, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lines.rowAt(c.y), c.row) << "y = " << c.y << ": " << c.why;
}

TEST(GridLines, TopOfAShownRow)
{
    // A scrolling row starts 25 pixels after the one before: under top row 40, row 45 starts at 25
    // + 5 * 25 = 150.
    const struct {
        const GridLines& lines;
        int row;
        std::optional<int> top;
        const char* why;
    } cases[] = {
        {laidOut, 0, 0, "the header"},
        {laidOut, 1, 25, "the top row below it"},
        {laidOut, 99, 2475, "the last row, far below the view"},
        {laidOut, 100, std::nullopt, "at the row count"},
        {scrolled, 0, 0, "the header stays"},
        {scrolled, 39, std::nullopt, "scrolled out above"},
        {scrolled, 45, 150, ""},
        {beyondTheCount, 250, std::nullopt, "a top row beyond the count is not shown"},
        {oneOrdinaryRow, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lines.rowTop(c.row), c.top) << "row " << c.row << ": " << c.why;
}

// Every pixel of a shown row's height and its line finds that row again.
TEST(GridLines, RowAtFindsEachShownRowFromItsTop)
{
    for (const GridLines& lines : {laidOut, scrolled, fourRows, oneOrdinaryRow}) {
        for (int row = 0; row < lines.rowCount; ++row) {
            const std::optional<int> top = lines.rowTop(row);
            if (!top)
                continue;
            // The bound is inclusive because the line adds a pixel to the height: 24 + 1 values of
            // y belong to one row.
            for (int y = *top; y <= *top + lines.rowHeight; ++y)
                ASSERT_EQ(lines.rowAt(y), row) << "top row " << lines.topRow << ", y = " << y;
        }
    }
}

TEST(GridLines, WhatAViewOfSomeHeightShowsAndScrolls)
{
    const struct {
        const GridLines& lines;
        int height;
        // Height 188 leaves 163 below the header, so 163 / 25 = 6 rows show whole. The last top
        // row is then 100 - 6 = 94, and the shown range ends at 1 + 6 + 1 = 8, exclusive, one row
        // past the whole ones.
        int visible, page, lastTop, shownEnd;
        const char* why;
    } cases[] = {
        {laidOut, 188, 6, 6, 94, 8, "the tables: row 7 is cut by the bottom"},
        {laidOut, 175, 6, 6, 94, 8, "six rows fill the view exactly"},
        {laidOut, 174, 5, 5, 95, 7, "one pixel less"},
        {laidOut, 10, 0, 1, 100, 2, "a view lower than the header still pages by one"},
        {fourRows, 188, 6, 6, 1, 4, "more room than rows: no scrolling"},
        {beyondTheCount, 188, 6, 6, 94, 100, "the shown rows end before the top row: none"},
        {oneOrdinaryRow, 50, 2, 2, 0, 1, "the range starts at row 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.lines.visibleRows(c.height), c.visible);
        EXPECT_EQ(c.lines.pageRows(c.height), c.page);
        EXPECT_EQ(c.lines.lastTopRow(c.height), c.lastTop);
        EXPECT_EQ(c.lines.shownEnd(c.height), c.shownEnd);
    }
}

TEST(GridLines, TheTopRowThatBringsARowIntoView)
{
    // At height 188 rows 40 to 45 show whole, so bringing in row 46 takes top row 46 - 6 + 1 = 41.
    const struct {
        int row;
        int top;
        const char* why;
    } cases[] = {
        {39, 39, "above the view: it becomes the top row"},   {40, 40, "the top row itself"},
        {45, 40, "the last whole row: no scrolling"},         {46, 41, "just below: one row"},
        {80, 75, "far below: it becomes the last whole row"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrolled.topRowShowing(c.row, 188), c.top) << "row " << c.row << ": " << c.why;
}

TEST(GridLines, ColumnsScrollByPixels)
{
    const struct {
        int x;
        // A column is found at x + scrolled, 41 pixels to a column: 100 + 23 = 123 = 3 * 41 lies
        // just past the last one.
        int scrolled;
        int col;
        const char* why;
    } cases[] = {
        {0, 0, 0, ""},
        {40, 0, 0, "the line right of a column belongs to it"},
        {41, 0, 1, ""},
        {122, 0, 2, "the last column's line"},
        {123, 0, -1, "right of the last column"},
        {-1, 0, -1, "left of the view"},
        {0, 41, 1, "scrolled by one column"},
        {100, 23, -1, "scrolled to the end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(laidOut.colAt(c.x, c.scrolled), c.col) << "x = " << c.x << ": " << c.why;

    EXPECT_EQ(laidOut.colLeft(2, 0), 82);
    EXPECT_EQ(laidOut.colLeft(2, 23), 59);
    EXPECT_EQ(laidOut.scrollWidth(140), 0) << "the tables' three columns fit";
    // The three columns take 123 pixels, 23 more than the view; a wider view gives 0 and not a
    // negative distance.
    EXPECT_EQ(laidOut.scrollWidth(100), 23);
}

} // namespace
