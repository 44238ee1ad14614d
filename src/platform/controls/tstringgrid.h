#pragma once

#include <map>
#include <utility>

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include "platform/controls/gridlines.h"

class QMenu;

// A string grid: a cell store by (column, row) apart from the rows it shows. Any row can be written
// and read; the empty text is the same as never written. Only rows 0 to rowCount() - 1 are shown,
// the fixed rows at the top, then the rows from topRow() on. Where rows and columns lie is GridLines';
// the grid keeps the cells and the current cell.
class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QColor fixedColor READ fixedColor WRITE setFixedColor)
    Q_PROPERTY(int colCount READ colCount WRITE setColCount)
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount)
    Q_PROPERTY(int defaultColWidth READ defaultColWidth WRITE setDefaultColWidth)
    Q_PROPERTY(int defaultRowHeight READ defaultRowHeight WRITE setDefaultRowHeight)

public:
    explicit TStringGrid(QWidget* parent = nullptr);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    int colCount() const { return lines_.colCount; }
    void setColCount(int n);
    int rowCount() const { return lines_.rowCount; }
    // The grid's rules: never below 1; at or below the fixed rows the fixed rows become count - 1
    // and the current cell goes to (0, 0); a current row beyond the new count becomes the last row.
    // The current cell moves without a click event.
    void setRowCount(int n);
    int fixedRows() const { return lines_.fixedRows; }
    int topRow() const { return lines_.topRow; }
    void setTopRow(int row); // not clamped
    int row() const { return row_; }
    int col() const { return col_; }
    // Moves the current cell as the user would, raising the click event when it changes.
    void selectCell(int col, int row);

    QColor fixedColor() const { return fixedColor_; }
    void setFixedColor(const QColor& c);
    int defaultColWidth() const { return lines_.colWidth; }
    void setDefaultColWidth(int w);
    int defaultRowHeight() const { return lines_.rowHeight; }
    void setDefaultRowHeight(int h);

    // The menu a right click opens; it acts on the current row, which the right click does not move.
    void setPopupMenu(QMenu* menu) { popup_ = menu; }

    // The shown row at a point of the viewport, or -1 for the blank area below the last row.
    int rowAt(int y) const;
    int colAt(int x) const;
    // The rectangle of a shown cell in viewport coordinates (empty when not shown).
    QRect cellRect(int col, int row) const;

signals:
    void clicked();

protected:
    // Mouse buttons sent to the grid itself, not to its viewport, are taken as the viewport's.
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScrollBar();
    int viewHeight() const;
    int scrolledBy() const;
    // The top row as the vertical scroll bar can show it: within the bar's range.
    int topRowOnBar() const;
    void moveCurrent(int col, int row);
    // A button pressed, double-clicked or released at a point of the viewport.
    void mouseButton(const QMouseEvent& event, QPoint at);
    void pressOn(QPoint at);

    std::map<std::pair<int, int>, QString> cells_;
    GridLines lines_;
    int row_ = 1;
    int col_ = 0;
    QColor fixedColor_ = QColor(0xF0, 0xF0, 0xF0);
    QMenu* popup_ = nullptr;
    bool pressedOnCell_ = false;
};
