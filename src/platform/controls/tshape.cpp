/*
 * Keeps a signed rectangle in contents coordinates and derives the Qt geometry from it. Changes of
 * place, size or visibility end in applyGeometry, which places the widget and has the scroll box
 * recompute its range.
 */
#include "platform/controls/tshape.h"

#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent) {}

ShapeHolder* TShape::holder() const
{
    // The nearest holder wins. ShapeHolder is no QObject, so qobject_cast cannot find it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* box = dynamic_cast<ShapeHolder*>(w))
            return box;
    return nullptr;
}

QPoint TShape::scrollOffset() const
{
    const ShapeHolder* box = holder();
    return box ? box->scrollOffset() : QPoint();
}

void TShape::setLeft(int v)
{
    // With the box scrolled by 200, setLeft(10) stores 210, and left() gives 10 until the box
    // scrolls again.
    left_ = v + scrollOffset().x();
    applyGeometry();
}

void TShape::setTop(int v)
{
    top_ = v + scrollOffset().y();
    applyGeometry();
}

void TShape::setWidth(int v)
{
    width_ = v;
    applyGeometry();
}

void TShape::setHeight(int v)
{
    height_ = v;
    applyGeometry();
}

void TShape::setVisible(bool visible)
{
    // Set before applyGeometry, because updateRange skips shapes whose flag is off.
    visible_ = visible;
    QWidget::setVisible(visible);
    applyGeometry();
}

void TShape::setPenColor(const QColor& c)
{
    penColor_ = c;
    update();
}

QRect TShape::coveredRect() const
{
    // left_ 100 with width_ -30 gives x 70 and width 30.
    const int x = width_ < 0 ? left_ + width_ : left_;
    const int y = height_ < 0 ? top_ + height_ : top_;
    return QRect(x, y, std::abs(width_), std::abs(height_));
}

void TShape::applyGeometry()
{
    // Qt widgets cannot have a negative size: the widget covers the rectangle between the corner
    // and the pointer.
    QWidget::setGeometry(coveredRect());
    update();
    if (ShapeHolder* box = holder())
        box->updateRange();
}

void TShape::paintEvent(QPaintEvent*)
{
    if (QWidget::width() <= 0 || QWidget::height() <= 0)
        return;
    QPainter painter(this);
    painter.setPen(QPen(penColor_, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, QWidget::width() - 1, QWidget::height() - 1));
}
