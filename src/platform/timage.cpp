#include "platform/timage.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/exceptions.h"

TMouseButton toMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

TShiftState toShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void TImage::takeBitmap(std::unique_ptr<TBitmap> bitmap)
{
    bitmap_ = std::move(bitmap);
    bitmap_->setOnChange([this] { update(); });
    graphic_ = QImage();
    kind_ = Kind::Bitmap;
    update();
}

void TImage::setBitmap(const TBitmap* source)
{
    if (!source) {
        clear();
        return;
    }
    auto own = std::make_unique<TBitmap>();
    own->assign(*source);
    takeBitmap(std::move(own));
}

void TImage::setGraphic(const QImage& shown)
{
    bitmap_.reset();
    graphic_ = shown;
    kind_ = Kind::Other;
    update();
}

void TImage::clear()
{
    bitmap_.reset();
    graphic_ = QImage();
    kind_ = Kind::None;
    update();
}

TCanvas* TImage::canvas()
{
    if (kind_ == Kind::Other)
        throw EInvalidOperation(QStringLiteral("Une image ne peut être modifiée que si elle contient un bitmap"));
    if (kind_ == Kind::None) {
        QImage white(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        white.fill(Qt::white);
        auto own = std::make_unique<TBitmap>();
        own->setImage(white);
        takeBitmap(std::move(own));
    }
    return bitmap_->canvas();
}

QImage TImage::shownImage() const
{
    if (kind_ == Kind::Bitmap)
        return bitmap_->image();
    return graphic_;
}

void TImage::paintEvent(QPaintEvent*)
{
    const QImage& shown = kind_ == Kind::Bitmap ? bitmap_->image() : graphic_;
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), shown);
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        leftCapture_ = true;
    emit mouseDown(toMouseButton(event->button()), toShiftState(event->buttons(), event->modifiers()), p.x(), p.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseMove(toShiftState(event->buttons(), event->modifiers()), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool captured = leftCapture_;
    if (event->button() == Qt::LeftButton)
        leftCapture_ = false;
    // Only a left press holds the mouse; any other release counts only over the picture itself.
    if (!captured && !rect().contains(p))
        return;
    emit mouseUp(toMouseButton(event->button()), toShiftState(event->buttons(), event->modifiers()), p.x(), p.y());
    if (event->button() == Qt::LeftButton && rect().contains(p))
        emit clicked();
}
