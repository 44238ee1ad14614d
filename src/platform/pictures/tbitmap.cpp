#include "platform/pictures/tbitmap.h"

#include <array>
#include <vector>

#include <QPainter>

#include "platform/base/exceptions.h"
#include "platform/base/font.h"
#include "platform/pictures/bmp.h"
#include "platform/pictures/large_image.h"

namespace {

QFont canvasFont()
{
    // Drawn without smoothing, so the pixels of a text are those of the font colour.
    QFont font = layoutFont();
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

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
    tableCovers_ = false;
}

void TBitmap::loadFromFile(const QString& path)
{
    // Decoded in full before anything is replaced, so a failure keeps the previous content.
    setImage(readBmpFile(path));
}

QImage& TBitmap::ownImage(bool keepBytes)
{
    const QImage::Format format = image_.format();
    const bool bytes = keepBytes && format == QImage::Format_Indexed8;
    const bool drawable =
        bytes || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_RGB888;
    if (!drawable || !image_.isDetached()) {
        QImage copy = bytes ? largeByteCopy(image_) : largeDrawableCopy(image_);
        if (copy.isNull())
            throw EOutOfResources(QStringLiteral("Mémoire insuffisante"));
        image_ = std::move(copy);
        tableCovers_ = bytes;
    }
    return image_;
}

int TBitmap::colourIndex(QList<QRgb>& table, QRgb colour, bool& covers) const
{
    const qsizetype found = table.indexOf(colour);
    if (found >= 0)
        return int(found);
    if (table.size() >= 256)
        return -1;
    // A byte past the table reads as black: the table first grows to cover every byte the pixels
    // hold, with black, so a new entry changes no pixel's colour.
    if (!covers) {
        const int largest = largestByte(image_);
        while (table.size() <= largest)
            table.append(qRgb(0, 0, 0));
        covers = true;
        if (table.size() >= 256)
            return -1;
    }
    table.append(colour);
    return int(table.size() - 1);
}

void TBitmap::storeBytes(const QList<QRgb>& table, const std::vector<std::pair<QPoint, uchar>>& stores)
{
    const qsizetype shared = image_.colorCount();
    ownImage(true);
    // The copy's table may have grown to cover its bytes as `table` did; entries added beyond both
    // come from `table`.
    if (table.size() > shared)
        image_.setColorTable(table);
    tableCovers_ = tableCovers_ || table.size() > shared;
    for (const auto& [at, index] : stores)
        image_.scanLine(at.y())[at.x()] = index;
}

bool TBitmap::paintBytes(const QRect& area, const std::function<void(QPainter&)>& paint)
{
    // The area as a 32-bit copy of the whole image would show it, painted the same way.
    const std::array<int, 256> values = byteValues(image_);
    std::array<QRgb, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(values[i] & 255, (values[i] >> 8) & 255, values[i] >> 16);
    QImage part(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const uchar* in = image_.constScanLine(area.top() + y) + area.left();
        QRgb* out = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            out[x] = colours[in[x]];
    }
    {
        QPainter painter(&part);
        painter.translate(-area.topLeft());
        paint(painter);
    }
    // Every changed pixel's index is found before the image is copied or a byte stored, so a full
    // table leaves the image as it was.
    QList<QRgb> table = image_.colorTable();
    bool covers = tableCovers_;
    std::vector<std::pair<QPoint, uchar>> stores;
    // A drawing paints runs of few colours: the last one's index is kept at hand.
    QRgb last = 0;
    int index = -1;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* in = image_.constScanLine(area.top() + y) + area.left();
        const QRgb* painted = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            if (painted[x] == colours[in[x]])
                continue;
            if (index < 0 || painted[x] != last) {
                last = painted[x];
                index = colourIndex(table, last, covers);
                if (index < 0)
                    return false;
            }
            stores.emplace_back(QPoint(area.left() + x, area.top() + y), uchar(index));
        }
    }
    storeBytes(table, stores);
    return true;
}

void TBitmap::paint(const QRect& area, const std::function<void(QPainter&)>& paint)
{
    if (image_.format() == QImage::Format_Indexed8) {
        const QRect inside = area & image_.rect();
        if (inside.isEmpty())
            return;
        if (paintBytes(inside, paint))
            return;
    }
    QPainter painter(&ownImage(false));
    paint(painter);
}

void TBitmap::setPixels(const std::vector<QPoint>& points, QRgb colour)
{
    if (points.empty())
        return;
    if (image_.format() == QImage::Format_Indexed8) {
        QList<QRgb> table = image_.colorTable();
        bool covers = tableCovers_;
        const int index = colourIndex(table, qRgb(qRed(colour), qGreen(colour), qBlue(colour)), covers);
        if (index >= 0) {
            std::vector<std::pair<QPoint, uchar>> stores;
            for (const QPoint& p : points)
                stores.emplace_back(p, uchar(index));
            storeBytes(table, stores);
            return;
        }
    }
    QImage& image = ownImage(false);
    for (const QPoint& p : points)
        storePixel(image, p.x(), p.y(), colour);
}

void TCanvas::textOut(int x, int y, const QString& text)
{
    if (owner_.empty())
        return;
    if (!font_)
        font_ = canvasFont();
    const QFont& font = *font_;
    const QFontMetrics metrics(font);
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    // Glyphs may reach past their advance: the painted area takes a line's height to spare all round.
    const int spare = metrics.height();
    owner_.paint(box.adjusted(-spare, -spare, spare, spare), [&](QPainter& painter) {
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setFont(font);
        if (brushStyle_ == BrushStyle::Solid)
            painter.fillRect(box, brushColor_);
        painter.setPen(fontColor_);
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
    });
    owner_.changed();
}

void TCanvas::lineTo(int x, int y)
{
    const QPoint from = penPos_;
    penPos_ = QPoint(x, y);
    if (owner_.empty())
        return;
    // Bresenham from the pen position, stopping before the end pixel: a line leaves its end point
    // to the line that starts there.
    const int dx = std::abs(x - from.x()), sx = from.x() < x ? 1 : -1;
    const int dy = -std::abs(y - from.y()), sy = from.y() < y ? 1 : -1;
    int err = dx + dy;
    int cx = from.x(), cy = from.y();
    std::vector<QPoint> points;
    while (cx != x || cy != y) {
        if (cx >= 0 && cy >= 0 && cx < owner_.width() && cy < owner_.height())
            points.emplace_back(cx, cy);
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
    owner_.setPixels(points, penColor_.rgb());
    owner_.changed();
}

void TCanvas::draw(int x, int y, const TBitmap& source)
{
    if (owner_.empty() || source.empty())
        return;
    const QImage& image = source.image();
    owner_.paint(QRect(QPoint(x, y), image.size()), [&](QPainter& painter) { painter.drawImage(QPoint(x, y), image); });
    owner_.changed();
}
