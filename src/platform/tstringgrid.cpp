/*
 * Paints a grid of text cells on a scroll area, with fixed rows that stay on top and one current
 * cell. The vertical scroll bar counts rows and the horizontal one pixels; topRow_ and the
 * vertical bar follow each other, with a flag that keeps the grid's own bar updates from writing
 * back. Mouse presses and keys both reach moveCurrent, which scrolls the current row into view.
 * The clicked signal follows the left release after a press on a cell, or a selection that changes
 * the current cell.
 */
#include "platform/tstringgrid.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateScrollBar();
}

namespace {

// Null for anything but a press, release or double click, so moves and the wheel keep the scroll
// area's own handling.
const QMouseEvent* buttonEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(event);
    default:
        return nullptr;
    }
}

}  // namespace

bool TStringGrid::event(QEvent* event)
{
    // A scroll area leaves the buttons on its frame unhandled; the grid's cells are all its area.
    if (const QMouseEvent* mouse = buttonEvent(event)) {
        mouseButton(*mouse, viewport()->mapFrom(this, mouse->position().toPoint()));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TStringGrid::viewportEvent(QEvent* event)
{
    if (const QMouseEvent* mouse = buttonEvent(event)) {
        mouseButton(*mouse, mouse->position().toPoint());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QString TStringGrid::cell(int col, int row) const
{
    const auto it = cells_.find({col, row});
    return it == cells_.end() ? QString() : it->second;
}

void TStringGrid::setCell(int col, int row, const QString& text)
{
    // An empty text and a missing entry read the same through cell, so the map holds only filled
    // cells.
    if (text.isEmpty())
        cells_.erase({col, row});
    else
        cells_[{col, row}] = text;
    viewport()->update();
}

void TStringGrid::setColCount(int n)
{
    colCount_ = std::max(n, 1);
    viewport()->update();
}

void TStringGrid::setRowCount(int n)
{
    n = std::max(n, 1);
    rowCount_ = n;
    // At least one row stays unfixed: setRowCount(1) on a grid with one fixed row leaves none
    // fixed and shows the grid from row 0.
    if (n <= fixedRows_) {
        // Losing the fixed row starts the grid over: the first row is shown and current.
        fixedRows_ = n - 1;
        topRow_ = fixedRows_;
        row_ = 0;
        col_ = 0;
    }
    if (row_ >= n)
        row_ = n - 1;
    if (topRow_ < fixedRows_)
        topRow_ = fixedRows_;
    updateScrollBar();
    viewport()->update();
}

void TStringGrid::setTopRow(int row)
{
    topRow_ = row;
    updateScrollBar();
    viewport()->update();
}

void TStringGrid::selectCell(int col, int row)
{
    if (row < fixedRows_ || row >= rowCount_ || col < 0 || col >= colCount_)
        return;
    // Compared before moveCurrent overwrites row_ and col_. Selecting the current cell again still
    // scrolls it into view but emits nothing.
    const bool changed = row != row_ || col != col_;
    moveCurrent(col, row);
    if (changed)
        emit clicked();
}

void TStringGrid::moveCurrent(int col, int row)
{
    col_ = col;
    row_ = row;
    // Keep the current row in view, as the grid scrolls to it.
    const int shown = std::max(visibleScrollingRows(), 1);
    // With 5 rows shown from topRow_ 1, rows 1 to 5 are in view; moving to row 8 sets topRow_ to 8
    // - 5 + 1 = 4, so row 8 comes last. A current row among the fixed ones needs no scrolling.
    if (row_ >= fixedRows_) {
        if (row_ < topRow_)
            setTopRow(row_);
        else if (row_ >= topRow_ + shown)
            setTopRow(row_ - shown + 1);
    }
    viewport()->update();
}

void TStringGrid::setFixedColor(const QColor& c)
{
    fixedColor_ = c;
    viewport()->update();
}

void TStringGrid::setDefaultColWidth(int w)
{
    colWidth_ = w;
    viewport()->update();
}

void TStringGrid::setDefaultRowHeight(int h)
{
    rowHeight_ = std::max(h, 1);
    updateScrollBar();
    viewport()->update();
}

int TStringGrid::visibleScrollingRows() const
{
    // Every row takes one extra pixel for the line below it. A viewport 100 high with one fixed
    // row and rowHeight_ 24 holds (100 - 25) / 25 = 3 whole scrolling rows.
    const int lineHeight = rowHeight_ + 1;
    return std::max((viewport()->height() - fixedRows_ * lineHeight) / lineHeight, 0);
}

void TStringGrid::updateScrollBar()
{
    // setRange may clamp the bar's value and so call scrollContentsBy; without the flag that would
    // overwrite topRow_ before setValue below has used it.
    syncingScroll_ = true;
    QScrollBar* bar = verticalScrollBar();
    // The first row at which the last one is fully in view: 20 rows with 6 shown give 14. When all
    // rows fit, the range shrinks to fixedRows_ alone and the bar has nothing to scroll.
    const int last = std::max(rowCount_ - visibleScrollingRows(), fixedRows_);
    bar->setRange(fixedRows_, std::max(last, fixedRows_));
    bar->setPageStep(std::max(visibleScrollingRows(), 1));
    bar->setValue(std::clamp(topRow_, bar->minimum(), bar->maximum()));
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setRange(0, std::max(colCount_ * (colWidth_ + 1) - viewport()->width(), 0));
    syncingScroll_ = false;
}

void TStringGrid::scrollContentsBy(int, int)
{
    if (!syncingScroll_)
        topRow_ = verticalScrollBar()->value();
    viewport()->update();
}

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

// Viewport coordinates of a cell without its right and bottom line pixels. With one fixed row,
// topRow_ 4 and 25-pixel lines, row 6 starts at (1 + 6 - 4) * 25 = 75. A row scrolled off above
// gives an empty rectangle; one below the viewport still gets its place.
QRect TStringGrid::cellRect(int col, int row) const
{
    const int lineHeight = rowHeight_ + 1;
    const int x = col * (colWidth_ + 1) - horizontalScrollBar()->value();
    int y;
    if (row < fixedRows_)
        y = row * lineHeight;
    else if (row >= topRow_ && row < rowCount_)
        y = (fixedRows_ + row - topRow_) * lineHeight;
    else
        return QRect();
    return QRect(x, y, colWidth_, rowHeight_);
}

int TStringGrid::rowAt(int y) const
{
    const int lineHeight = rowHeight_ + 1;
    const int line = y / lineHeight;
    if (y < 0)
        return -1;
    if (line < fixedRows_)
        return line;
    const int row = topRow_ + line - fixedRows_;
    return row < rowCount_ ? row : -1;
}

int TStringGrid::colAt(int x) const
{
    const int col = (x + horizontalScrollBar()->value()) / (colWidth_ + 1);
    return x >= 0 && col < colCount_ ? col : -1;
}

void TStringGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    const QColor line(0xC0, 0xC0, 0xC0);
    auto drawRow = [&](int row) {
        for (int col = 0; col < colCount_; ++col) {
            const QRect r = cellRect(col, row);
            if (r.isEmpty())
                continue;
            const bool fixed = row < fixedRows_;
            const bool current = !fixed && row == row_ && col == col_;
            painter.fillRect(r, fixed ? fixedColor_ : current ? palette().highlight().color() : palette().base().color());
            painter.setPen(line);
            // Both lines run just outside r, in the extra pixel that colWidth_ + 1 and rowHeight_
            // + 1 leave between cells.
            painter.drawLine(r.topRight() + QPoint(1, 0), r.bottomRight() + QPoint(1, 1));
            painter.drawLine(r.bottomLeft() + QPoint(0, 1), r.bottomRight() + QPoint(1, 1));
            painter.setPen(current ? palette().highlightedText().color() : palette().text().color());
            painter.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, cell(col, row));
        }
    };
    for (int row = 0; row < fixedRows_; ++row)
        drawRow(row);
    // One more than the whole rows, so that a row cut by the bottom edge is painted too.
    const int shown = visibleScrollingRows() + 1;
    for (int row = topRow_; row < rowCount_ && row < topRow_ + shown; ++row)
        drawRow(row);
}

void TStringGrid::mouseButton(const QMouseEvent& event, QPoint at)
{
    const bool left = event.button() == Qt::LeftButton;
    if (event.type() == QEvent::MouseButtonRelease) {
        // The release counts wherever the pointer is by then; only the press had to hit a cell.
        if (left && pressedOnCell_) {
            pressedOnCell_ = false;
            emit clicked();
        }
        return;
    }
    // Any press ends a pending click; the second press of a double click starts none.
    pressedOnCell_ = false;
    if (left && event.type() == QEvent::MouseButtonPress)
        pressOn(at);
}

void TStringGrid::pressOn(QPoint at)
{
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(at.y()), col = colAt(at.x());
    // The -1 that rowAt gives outside the rows is below fixedRows_ too, so one test covers both
    // cases. The grid has taken the focus even when no cell was hit.
    if (row < fixedRows_ || col < 0)
        return;
    // Not selectCell, which would emit clicked at the press and once more at the release.
    moveCurrent(col, row);
    pressedOnCell_ = true;
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    int row = row_, col = col_;
    const int page = std::max(visibleScrollingRows(), 1);
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        col = 0;
        break;
    case Qt::Key_End:
        col = colCount_ - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Moves past an edge stop there: a page of 5 down from row 18 of 20 lands on 19. The bounds
    // are in order because setRowCount keeps fixedRows_ below rowCount_.
    row = std::clamp(row, fixedRows_, rowCount_ - 1);
    col = std::clamp(col, 0, colCount_ - 1);
    if (row != row_ || col != col_)
        selectCell(col, row);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (popup_)
        popup_->exec(event->globalPos());
}
