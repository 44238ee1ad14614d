/*
 * Shows one picture at the control's top left corner and turns Qt mouse events into press, move,
 * release and click signals. kind_ says which holder counts: bitmap_ for Bitmap, graphic_ or a
 * still undecoded jpeg_ for Other. A change of picture empties the holders it does not use and
 * schedules a repaint, and loadFromFile goes through the same setters. Painting and shownImage
 * read the bitmap directly or call graphic(), which decodes a waiting JPEG into graphic_ first.
 */
#include "platform/controls/timage.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/base/exceptions.h"
#include "platform/base/handler.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/picture_files.h"
#include "platform/pictures/picture_formats.h"

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    // Without tracking Qt sends moves only while a button is held, and mouseMove would miss plain
    // hovering.
    setMouseTracking(true);
}

void TImage::takeBitmap(std::unique_ptr<TBitmap> bitmap)
{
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
    // The copy is finished before takeBitmap drops the old bitmap, so the control's own bitmap()
    // may be passed as the source.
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
    // The image overload sets the kind and schedules the repaint but also resets jpeg_, so the
    // JPEG must be stored after it. The repaint only runs later and finds jpeg_ in place.
    setGraphic(QImage());
    jpeg_ = std::move(jpeg);
}

const QImage& TImage::graphic() const
{
    if (jpeg_) {
        // Reached from a paint event too, which nothing may leave: a decoding that fails shows nothing.
        quietly([this] { graphic_ = jpeg_->bitmap(); });
        // Dropped whether or not the decoding worked, so a JPEG that fails is tried once and not
        // again at each paint.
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
        // A control of zero width or height still gets a valid image: 120 by 0 gives 120 by 1.
        // takeBitmap then sets kind_ to Bitmap, so later calls reuse this bitmap.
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

namespace {

TShiftState shiftOf(const QMouseEvent* event)
{
    return toShiftState(event->buttons(), event->modifiers());
}

} // namespace

void TImage::mousePressEvent(QMouseEvent* event)
{
    press(*event, false);
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(*event, true);
}

void TImage::press(const QMouseEvent& event, bool secondOfDouble)
{
    // The second press of a double click is a press flagged double; its release is no click.
    const auto button = toMouseButton(event.button());
    if (!button)
        return;
    // A double click arrives as press, release, double press, release; clearing the flag on the
    // double press leaves one clicked() for the four events.
    if (*button == mbLeft)
        clickPressed_ = !secondOfDouble;
    const QPoint p = event.position().toPoint();
    emit mouseDown(*button, shiftOf(&event) | (secondOfDouble ? ssDouble : 0), p.x(), p.y());
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseMove(shiftOf(event), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const auto button = toMouseButton(event->button());
    if (!button)
        return;
    const QPoint p = event->position().toPoint();
    // Decided before mouseUp goes out, so a handler that moves or resizes the control cannot
    // change the outcome; clicked() follows mouseUp.
    const bool click = *button == mbLeft && clickPressed_ && rect().contains(p);
    if (*button == mbLeft)
        clickPressed_ = false;
    emit mouseUp(*button, shiftOf(event), p.x(), p.y());
    if (click)
        emit clicked();
}
