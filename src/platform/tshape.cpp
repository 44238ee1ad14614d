/*
 * Draws a rectangle outline whose signed position and size are kept apart from the widget's own
 * geometry, and shares the mouse with the pictures beside it. The position, size and visibility
 * setters end in applyGeometry, which turns the signed numbers into a real rectangle and has the
 * enclosing scroll box recompute its range. The mouse handlers ask takes whether an event is the
 * shape's and otherwise re-send it to the sibling pictures.
 */
#include "platform/tshape.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/timage.h"
#include "platform/tscrollbox.h"

TShape::TShape(QWidget* parent) : QWidget(parent) {}

QPoint TShape::scrollOffset() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* box = qobject_cast<TScrollBox*>(w))
            return box->scrollOffset();
    return QPoint();
}

void TShape::setLeft(int v)
{
    // The caller's value counts from the visible area, the stored one from the parent's origin: 10
    // set while scrolled by 200 is stored as 210.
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
    // A negative size reaches back from the corner: left 100 with width -30 covers x from 70 to
    // 99.
    const int x = width_ < 0 ? left_ + width_ : left_;
    const int y = height_ < 0 ? top_ + height_ : top_;
    return QRect(x, y, std::abs(width_), std::abs(height_));
}

void TShape::applyGeometry()
{
    // Qt widgets cannot have a negative size: the widget covers the rectangle between the corner
    // and the pointer, and lets the mouse through unless the size is positive both ways.
    setAttribute(Qt::WA_TransparentForMouseEvents, !(width_ > 0 && height_ > 0));
    QWidget::setGeometry(coveredRect());
    update();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* box = qobject_cast<TScrollBox*>(w)) {
            box->updateRange();
            break;
        }
}

void TShape::paintEvent(QPaintEvent*)
{
    if (QWidget::width() <= 0 || QWidget::height() <= 0)
        return;
    QPainter painter(this);
    painter.setPen(QPen(penColor_, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the given size, so a shape 10 wide passes 9 to keep
    // its right edge inside the widget.
    painter.drawRect(QRect(0, 0, QWidget::width() - 1, QWidget::height() - 1));
}

bool TShape::takes(QMouseEvent* event)
{
    // A left press the shape has kept makes later events its own, even outside its area, until the
    // left release.
    if (leftHeld_)
        return true;
    for (QObject* sibling : parentWidget()->children())
        if (auto* picture = qobject_cast<TImage*>(sibling); picture && picture->holdsMouse())
            return false;
    return width_ > 0 && height_ > 0 && rect().contains(event->position().toPoint());
}

void TShape::passOn(QMouseEvent* event)
{
    for (QObject* sibling : parentWidget()->children())
        if (auto* picture = qobject_cast<TImage*>(sibling)) {
            // The picture expects its own coordinates, reached through the common parent: x 5 in a
            // shape at 50 is 55 in a picture at 0.
            const QPointF at = picture->mapFromParent(mapToParent(event->position()));
            QMouseEvent passed(event->type(), at, event->globalPosition(), event->button(), event->buttons(),
                               event->modifiers());
            QApplication::sendEvent(picture, &passed);
        }
}

void TShape::mousePressEvent(QMouseEvent* event)
{
    if (!takes(event)) {
        passOn(event);
        return;
    }
    if (event->button() == Qt::LeftButton)
        leftHeld_ = true;
}

void TShape::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TShape::mouseMoveEvent(QMouseEvent* event)
{
    if (!takes(event))
        passOn(event);
}

void TShape::mouseReleaseEvent(QMouseEvent* event)
{
    // Asked before leftHeld_ is dropped, so a left release outside the shape still ends the
    // shape's own press instead of reaching the picture.
    const bool taken = takes(event);
    if (event->button() == Qt::LeftButton)
        leftHeld_ = false;
    if (!taken)
        passOn(event);
}
