#pragma once

#include <QColor>
#include <QWidget>

// A rectangle outline with a clear inside. Left, top, width and height are signed: a negative
// size is kept as set. It takes the mouse only while visible with a positive width and height.
class TShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)

public:
    explicit TShape(QWidget* parent = nullptr);

    int left() const { return left_; }
    int top() const { return top_; }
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

    // The rectangle the shape covers in its parent: from the corner (left, top) over the signed size.
    QRect coveredRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyGeometry();

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    QColor penColor_ = Qt::black;
};
