#include "platform/pictures/large_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include <sys/mman.h>

#include "platform/pictures/image_pixels.h"

namespace {

constexpr qsizetype largePage = qsizetype(2) << 20;

int refusals = 0;

struct Mapping {
    void* start;
    std::size_t length;
};

void unmap(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

} // namespace

RefuseLargeImages::RefuseLargeImages()
{
    ++refusals;
}

RefuseLargeImages::~RefuseLargeImages()
{
    --refusals;
}

QImage largeImage(int width, int height, QImage::Format format)
{
    if (refusals > 0)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0)
        return QImage(width, height, format);
    // Scan lines 32-bit aligned, as QImage lays them out itself.
    const qint64 bytesPerLine = (qint64(width) * depth + 31) / 32 * 4;
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / height)
        return QImage();
    const qsizetype bytes = qsizetype(bytesPerLine) * height;
    if (bytes < 2 * largePage)
        return QImage(width, height, format);

    // Mapped with a large page to spare, then cut to start on a large-page boundary.
    const std::size_t length = std::size_t((bytes + largePage - 1) / largePage * largePage);
    const std::size_t spare = std::size_t(largePage);
    void* mapped = mmap(nullptr, length + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return QImage();
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (first + spare - 1) / spare * spare;
    if (aligned > first)
        munmap(mapped, aligned - first);
    if (first + spare > aligned)
        munmap(reinterpret_cast<void*>(aligned + length), first + spare - aligned);
    void* start = reinterpret_cast<void*>(aligned);
    madvise(start, length, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(start), width, height, qsizetype(bytesPerLine), format, unmap,
                  new Mapping{start, length});
}

namespace {

// Scan lines copied as they are, each with the bytes of its pixels.
void copyRows(const QImage& from, QImage& to)
{
    const std::size_t bytes = std::size_t(std::min(from.bytesPerLine(), to.bytesPerLine()));
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.scanLine(y), from.constScanLine(y), bytes);
}

// Each byte turned into the 32-bit colour it reads as.
void expandBytes(const QImage& from, QImage& to)
{
    const std::array<int, 256> values = byteValues(from);
    std::array<QRgb, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(values[i] & 255, (values[i] >> 8) & 255, values[i] >> 16);
    const int width = from.width();
    for (int y = 0; y < from.height(); ++y) {
        const uchar* in = from.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = colours[in[x]];
    }
}

// The largest of `count` bytes.
uchar largestIn(const uchar* bytes, int count)
{
    uchar largest = 0;
    int x = 0;
    // Blocks of a fixed length, which the compiler turns into vector maxima.
    for (; x + 64 <= count; x += 64)
        for (int k = 0; k < 64; ++k)
            largest = std::max(largest, bytes[x + k]);
    for (; x < count; ++x)
        largest = std::max(largest, bytes[x]);
    return largest;
}

} // namespace

QImage largeDrawableCopy(const QImage& image)
{
    const QImage::Format format = image.format();
    const bool asIs =
        format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_RGB888;
    const bool bytes = format == QImage::Format_Indexed8 || format == QImage::Format_Grayscale8;
    if (refusals > 0)
        return QImage();
    if (!asIs && !bytes)
        return image.convertToFormat(QImage::Format_RGB32);
    QImage copy = largeImage(image.width(), image.height(), asIs ? format : QImage::Format_RGB32);
    if (copy.isNull())
        return copy;
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    copy.setOffset(image.offset());
    if (asIs)
        copyRows(image, copy);
    else
        expandBytes(image, copy);
    return copy;
}

QImage largeByteCopy(const QImage& image)
{
    if (refusals > 0)
        return QImage();
    QImage copy = largeImage(image.width(), image.height(), QImage::Format_Indexed8);
    if (copy.isNull())
        return copy;
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    copy.setOffset(image.offset());
    // A byte past the table reads as black: the copy's table covers every byte with black entries,
    // so that entries can be added without changing a pixel's colour.
    const std::size_t bytes = std::size_t(std::min(image.bytesPerLine(), copy.bytesPerLine()));
    uchar largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = copy.scanLine(y);
        std::memcpy(line, image.constScanLine(y), bytes);
        largest = std::max(largest, largestIn(line, image.width()));
    }
    QList<QRgb> table = image.colorTable();
    while (table.size() <= largest)
        table.append(qRgb(0, 0, 0));
    copy.setColorTable(table);
    return copy;
}

int largestByte(const QImage& image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return -1;
    uchar largest = 0;
    for (int y = 0; y < image.height(); ++y)
        largest = std::max(largest, largestIn(image.constScanLine(y), image.width()));
    return largest;
}
