/*
 * Draws a grid of text cells, fixed rows on top and scrolled rows below, and handles its mouse,
 * keys and scrolling. lines_ holds the counts, sizes and top row, and its arithmetic serves
 * painting, hit testing and the scroll bars alike. Keys go through selectCell and presses through
 * pressOn; both reach moveCurrent, which scrolls the current row into view. updateScrollBar
 * carries the top row to the bar, and scrollContentsBy carries the user's scrolling back.
 */
#include "platform/controls/tstringgrid.h"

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

// Null for anything but a press, release or double press, which tells both callers to leave the
// event to the base class.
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

} // namespace

bool TStringGrid::event(QEvent* event)
{
    // A scroll area leaves the buttons on its frame unhandled; the grid's cells are all its area.
    if (const QMouseEvent* mouse = buttonEvent(event)) {
        // Positions on the frame are relative to the whole widget, while cells are reckoned from
        // the viewport's corner.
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
    // The map holds only cells with text; cell() reads a missing entry as an empty string.
    if (text.isEmpty())
        cells_.erase({col, row});
    else
        cells_[{col, row}] = text;
    viewport()->update();
}

void TStringGrid::setColCount(int n)
{
    lines_.colCount = std::max(n, 1);
    viewport()->update();
}

void TStringGrid::setRowCount(int n)
{
    // The texts of rows cut off stay in cells_ and show again if the count grows back.
    n = std::max(n, 1);
    lines_.rowCount = n;
    if (n <= lines_.fixedRows) {
        // Losing the fixed row starts the grid over: the first row is shown and current.
        lines_.fixedRows = n - 1;
        lines_.topRow = lines_.fixedRows;
        row_ = 0;
        col_ = 0;
    }
    if (row_ >= n)
        row_ = n - 1;
    lines_.topRow = std::max(lines_.topRow, lines_.fixedRows);
    updateScrollBar();
    viewport()->update();
}

void TStringGrid::setTopRow(int row)
{
    // Stored as given: only the bar's value is clamped to its range, not the top row.
    lines_.topRow = row;
    updateScrollBar();
    viewport()->update();
}

void TStringGrid::selectCell(int col, int row)
{
    if (row < lines_.fixedRows || row >= lines_.rowCount || col < 0 || col >= lines_.colCount)
        return;
    // Compared before moveCurrent overwrites the position. Selecting the current cell again still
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
    if (row_ >= lines_.fixedRows) {
        const int top = lines_.topRowShowing(row_, viewHeight());
        if (top != lines_.topRow)
            setTopRow(top);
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
    lines_.colWidth = w;
    viewport()->update();
}

void TStringGrid::setDefaultRowHeight(int h)
{
    lines_.rowHeight = std::max(h, 1);
    updateScrollBar();
    viewport()->update();
}

int TStringGrid::viewHeight() const
{
    return viewport()->height();
}

int TStringGrid::scrolledBy() const
{
    return horizontalScrollBar()->value();
}

void TStringGrid::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    // The range comes first, since topRowOnBar clamps to the limits the bar has at that moment.
    bar->setRange(lines_.fixedRows, lines_.lastTopRow(viewHeight()));
    bar->setPageStep(lines_.pageRows(viewHeight()));
    bar->setValue(topRowOnBar());
    horizontalScrollBar()->setRange(0, lines_.scrollWidth(viewport()->width()));
}

int TStringGrid::topRowOnBar() const
{
    const QScrollBar* bar = verticalScrollBar();
    return std::clamp(lines_.topRow, bar->minimum(), bar->maximum());
}

void TStringGrid::scrollContentsBy(int, int)
{
    // However its range changes, the bar holds the top row as far as the range lets it; any other
    // value is the user's scrolling. The top row itself may lie beyond the range.
    const int value = verticalScrollBar()->value();
    // With the top row at 40 and a range ending at 30 the bar holds 30, which matches, so 40
    // stays. If the user then drags to 12, that differs from 30 and becomes the top row.
    if (value != topRowOnBar())
        lines_.topRow = value;
    viewport()->update();
}

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

QRect TStringGrid::cellRect(int col, int row) const
{
    const std::optional<int> top = lines_.rowTop(row);
    // A row without a place gives a null rectangle, which paintEvent skips as empty.
    if (!top)
        return QRect();
    return QRect(lines_.colLeft(col, scrolledBy()), *top, lines_.colWidth, lines_.rowHeight);
}

int TStringGrid::rowAt(int y) const
{
    return lines_.rowAt(y);
}

int TStringGrid::colAt(int x) const
{
    return lines_.colAt(x, scrolledBy());
}

void TStringGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    const QColor line(0xC0, 0xC0, 0xC0);
    auto drawRow = [&](int row) {
        for (int col = 0; col < lines_.colCount; ++col) {
            const QRect r = cellRect(col, row);
            if (r.isEmpty())
                continue;
            const bool fixed = row < lines_.fixedRows;
            const bool current = !fixed && row == row_ && col == col_;
            painter.fillRect(r, fixed     ? fixedColor_
                                : current ? palette().highlight().color()
                                          : palette().base().color());
            painter.setPen(line);
            // topRight and bottomRight are the last pixels inside the cell, so the lines run just
            // outside its fill: a cell 64 wide at 0 has its right line at x 64.
            painter.drawLine(r.topRight() + QPoint(1, 0), r.bottomRight() + QPoint(1, 1));
            painter.drawLine(r.bottomLeft() + QPoint(0, 1), r.bottomRight() + QPoint(1, 1));
            painter.setPen(current ? palette().highlightedText().color() : palette().text().color());
            painter.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, cell(col, row));
        }
    };
    // Rows between the fixed ones and the top row are scrolled away: with one fixed row and top
    // row 8, row 0 is drawn and then row 8 onwards.
    for (int row = 0; row < lines_.fixedRows; ++row)
        drawRow(row);
    for (int row = lines_.topRow; row < lines_.shownEnd(viewHeight()); ++row)
        drawRow(row);
}

void TStringGrid::mouseButton(const QMouseEvent& event, QPoint at)
{
    const bool left = event.button() == Qt::LeftButton;
    if (event.type() == QEvent::MouseButtonRelease) {
        // The place of the release does not matter: a press that landed on a cell makes the click.
        // The flag is cleared before the signal, so a handler running its own event loop finds no
        // click pending.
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
    // A press on a fixed row or beside the columns takes the focus but neither moves the current
    // cell nor leads to a click.
    if (row < lines_.fixedRows || col < 0)
        return;
    moveCurrent(col, row);
    pressedOnCell_ = true;
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    int row = row_, col = col_;
    const int page = lines_.pageRows(viewHeight());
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
        col = lines_.colCount - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Page up from row 3 by a page of 10 stops at row 1 when one row is fixed. setRowCount keeps
    // fixedRows below rowCount, so the lower limit stays within the upper one, as std::clamp
    // requires.
    row = std::clamp(row, lines_.fixedRows, lines_.rowCount - 1);
    col = std::clamp(col, 0, lines_.colCount - 1);
    // A key that leads nowhere, such as Up in the first scrolled row, leaves the view alone even
    // when the current row is scrolled out of sight.
    if (row != row_ || col != col_)
        selectCell(col, row);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a menu the request is ignored; exec returns only once the menu has closed.
    if (popup_)
        popup_->exec(event->globalPos());
}
