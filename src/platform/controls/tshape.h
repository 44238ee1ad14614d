#pragma once

#include <QColor>
#include <QWidget>

// What a shape asks of the scroll box that holds it, which it finds among its parents.
class ShapeHolder {
public:
    // How far the contents are scrolled.
    virtual QPoint scrollOffset() const = 0;
    // Recomputes the range after a shape moved, resized, showed or hid.
    virtual void updateRange() = 0;

protected:
    ~ShapeHolder() = default;
};

// A rectangle outline with a clear inside. Left, top, width and height are signed: a negative
// size is kept as set. It only paints; the scroll box that holds it routes the mouse.
class TShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int left READ left WRITE setLeft)
    Q_PROPERTY(int top READ top WRITE setTop)
    Q_PROPERTY(int width READ width WRITE setWidth)
    Q_PROPERTY(int height READ height WRITE setHeight)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)

public:
    explicit TShape(QWidget* parent = nullptr);

    // Left and top are positions in the visible area of the scroll box that holds the shape, so
    // once it is scrolled a shape placed at the pointer's picture coordinates lies off by the scroll.
    int left() const { return left_ - scrollOffset().x(); }
    int top() const { return top_ - scrollOffset().y(); }
    int width() const { return width_; }
    int height() const { return height_; }
    bool isVisible() const { return visible_; }

    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);
    void setVisible(bool visible) override;

    QColor penColor() const { return penColor_; }
    void setPenColor(const QColor& c);

    // The rectangle the shape covers in its parent (the scrolled contents): from its corner over the
    // signed size.
    QRect coveredRect() const;
    // A shape takes the mouse over its area only while visible with a positive width and height.
    bool takesMouse() const { return visible_ && width_ > 0 && height_ > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyGeometry();
    QPoint scrollOffset() const;
    ShapeHolder* holder() const;

    // The corner in the contents' coordinates, which scrolling does not change.
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    QColor penColor_ = Qt::black;
};
