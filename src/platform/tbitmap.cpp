/*
 * Loads images into a bitmap and draws text, lines and other bitmaps on it. Each canvas drawing
 * leaves early on an empty bitmap, gets writable pixels from imageForDrawing, paints, then calls
 * changed() once the pixels are final. The font is made at the first text and reused.
 */
#include "platform/tbitmap.h"

#include <QPainter>

#include "platform/bmp.h"
#include "platform/exceptions.h"
#include "platform/font.h"
#include "platform/large_image.h"
#include "platform/picture_files.h"

namespace {

QFont canvasFont()
{
    // Drawn without smoothing, so the pixels of a text are those of the font colour.
    QFont font = layoutFont();
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Does no bounds check, so the caller must clip x and y. Every format but RGB888 is written as
// 32-bit pixels.
void storePixel(QImage& image, int x, int y, QRgb colour)
{
    uchar* line = image.scanLine(y);
    if (image.format() == QImage::Format_RGB888) {
        uchar* p = line + 3 * static_cast<qsizetype>(x);
        p[0] = uchar(qRed(colour));
        p[1] = uchar(qGreen(colour));
        p[2] = uchar(qBlue(colour));
    } else {
        reinterpret_cast<QRgb*>(line)[x] = colour;
    }
}

} // namespace

void TBitmap::setImage(const QImage& image)
{
    image_ = image;
}

void TBitmap::loadFromFile(const QString& path)
{
    // Decoded in full before anything is replaced, so a failure keeps the previous content.
    setImage(decodeBmp(readPictureFile(path)));
}

QImage& TBitmap::imageForDrawing()
{
    // A painter draws on 32-bit and 24-bit pixels as they are; only a shared image needs a copy.
    const QImage::Format format = image_.format();
    const bool drawable =
        format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_RGB888;
    if (!drawable || !image_.isDetached()) {
        QImage copy = largeDrawableCopy(image_);
        // Thrown before image_ is replaced, so the bitmap keeps its content when memory runs out.
        if (copy.isNull())
            throw EOutOfResources(QStringLiteral("Mémoire insuffisante"));
        image_ = std::move(copy);
    }
    return image_;
}

void TCanvas::textOut(int x, int y, const QString& text)
{
    if (owner_.empty())
        return;
    QImage& image = owner_.imageForDrawing();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!font_)
        font_ = canvasFont();
    const QFont& font = *font_;
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    if (brushStyle_ == BrushStyle::Solid)
        painter.fillRect(box, brushColor_);
    painter.setPen(fontColor_);
    // drawText takes the baseline, not the top: with y = 10 and an ascent of 12 it is given 22.
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    painter.end();
    owner_.changed();
}

void TCanvas::lineTo(int x, int y)
{
    const QPoint from = penPos_;
    // Moved before the empty check, so the next line starts here even when nothing is drawn.
    penPos_ = QPoint(x, y);
    if (owner_.empty())
        return;
    QImage& image = owner_.imageForDrawing();
    // Bresenham from the pen position, stopping before the end pixel as the platform's lines do.
    const int dx = std::abs(x - from.x()), sx = from.x() < x ? 1 : -1;
    const int dy = -std::abs(y - from.y()), sy = from.y() < y ? 1 : -1;
    int err = dx + dy;
    int cx = from.x(), cy = from.y();
    const QRgb colour = penColor_.rgb();
    // From (0,0) to (3,1), err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0) and (2,1).
    // Points outside the image are skipped but still stepped through, so a line may enter from
    // beyond an edge.
    while (cx != x || cy != y) {
        if (cx >= 0 && cy >= 0 && cx < image.width() && cy < image.height())
            storePixel(image, cx, cy, colour);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
    owner_.changed();
}

void TCanvas::draw(int x, int y, const TBitmap& source)
{
    if (owner_.empty() || source.empty())
        return;
    QImage& image = owner_.imageForDrawing();
    QPainter painter(&image);
    painter.drawImage(QPoint(x, y), source.image());
    // Ends painting before the change callback can read the image.
    painter.end();
    owner_.changed();
}
