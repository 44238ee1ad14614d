#include "platform/timage.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/metafile.h"
#include "platform/picture_files.h"
#include "platform/tshape.h"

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
    // The new bitmap must not be null, as it is used at once. The previous one is destroyed here,
    // so a pointer taken earlier from bitmap() dangles afterwards.
    bitmap_ = std::move(bitmap);
    bitmap_->setOnChange([this] { update(); });
    jpeg_.reset();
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
    // The copy is finished before takeBitmap destroys the old bitmap, so the picture's own
    // bitmap() may be passed as the source.
    auto own = std::make_unique<TBitmap>();
    own->assign(*source);
    takeBitmap(std::move(own));
}

void TImage::setGraphic(const QImage& shown)
{
    bitmap_.reset();
    jpeg_.reset();
    graphic_ = shown;
    kind_ = Kind::Other;
    update();
}

void TImage::setGraphic(std::unique_ptr<TJPEGImage> jpeg)
{
    // Has to come first, because it resets jpeg_ and would otherwise drop the new JPEG. The
    // repaint it schedules runs later from the event loop, when jpeg_ is in place.
    setGraphic(QImage());
    jpeg_ = std::move(jpeg);
}

const QImage& TImage::graphic() const
{
    if (jpeg_) {
        // Reached from a paint event too, which nothing may leave: a decoding that fails shows nothing.
        try {
            graphic_ = jpeg_->bitmap();
        } catch (const Exception&) {
        } catch (const std::bad_alloc&) {
        }
        // Dropped after a failure too, so a bad JPEG is tried once and graphic_ stays the null
        // image set by setGraphic.
        jpeg_.reset();
    }
    return graphic_;
}

void TImage::clear()
{
    bitmap_.reset();
    jpeg_.reset();
    graphic_ = QImage();
    kind_ = Kind::None;
    update();
}

void TImage::loadFromFile(const QString& path)
{
    // The new graphic is complete before the previous one is dropped.
    const PictureFormat format = pictureFormat(path);
    switch (format) {
    case PictureFormat::Bitmap: {
        TBitmap loaded;
        loaded.loadFromFile(path);
        setBitmap(&loaded);
        return;
    }
    case PictureFormat::Jpeg: {
        auto jpeg = std::make_unique<TJPEGImage>();
        jpeg->loadFromFile(path);
        setGraphic(std::move(jpeg));
        return;
    }
    case PictureFormat::Icon:
        setGraphic(decodeIcon(readPictureFile(path)));
        return;
    case PictureFormat::EnhancedMetafile:
    case PictureFormat::Metafile:
        setGraphic(renderMetafile(readPictureFile(path), format == PictureFormat::EnhancedMetafile));
        return;
    }
}

TCanvas* TImage::canvas()
{
    if (kind_ == Kind::Other)
        throw EInvalidOperation(QStringLiteral("Une image ne peut être modifiée que si elle contient un bitmap"));
    if (kind_ == Kind::None) {
        // A QImage with a zero side is null, so a control of 0 by 20 still gets a bitmap of 1 by
        // 20.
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
    return graphic();
}

void TImage::paintEvent(QPaintEvent*)
{
    const QImage& shown = kind_ == Kind::Bitmap ? bitmap_->image() : graphic();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), shown);
}

bool TImage::ownsPoint(QPoint p) const
{
    // Only a picture on screen has an area of its own: a window never shown has not laid out
    // its parts, and events handed straight to it are taken as they come.
    if (QWidget::isVisible()) {
        if (!rect().contains(p))
            return false;
        // Cut by every enclosing widget up to the window, the scroll box's visible area included.
        for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget())
            if (!w->parentWidget()->rect().contains(mapTo(w->parentWidget(), p)))
                return false;
    }
    // The shapes laid above the picture take the mouse over their own area.
    const QWidget* parent = parentWidget();
    if (!parent)
        return true;
    const QPoint inParent = mapToParent(p);
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(const_cast<TImage*>(this)) + 1; i < siblings.size(); ++i) {
        const auto* shape = qobject_cast<const TShape*>(siblings.at(i));
        if (shape && shape->isVisible() && shape->width() > 0 && shape->height() > 0 &&
            shape->coveredRect().contains(inParent))
            return false;
    }
    return true;
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Qt grabs the mouse for any press; only a left press holds it here.
    if (!leftCapture_ && !ownsPoint(p))
        return;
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
    if (!leftCapture_ && !ownsPoint(p))
        return;
    emit mouseMove(toShiftState(event->buttons(), event->modifiers()), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool captured = leftCapture_;
    if (event->button() == Qt::LeftButton)
        leftCapture_ = false;
    // Only a left press holds the mouse; any other release counts only over the picture itself.
    if (!captured && !ownsPoint(p))
        return;
    emit mouseUp(toMouseButton(event->button()), toShiftState(event->buttons(), event->modifiers()), p.x(), p.y());
    if (event->button() == Qt::LeftButton && rect().contains(p))
        emit clicked();
}
