/*
 * Allocates big images straight from mmap and widens pictures to 32 bits in them. largeImage
 * leaves sizes below two large pages to QImage's own allocator; from there on it hands QImage an
 * aligned mapping, with a callback that frees the mapping and its record. largeRgb32Copy fills
 * such an image row by row through ImagePixels.
 */
#include "platform/large_image.h"

#include <cstdint>
#include <limits>

#include <sys/mman.h>

#include "platform/image_pixels.h"

namespace {

constexpr qsizetype largePage = qsizetype(2) << 20;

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

QImage largeImage(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0)
        return QImage(width, height, format);
    // Scan lines 32-bit aligned, as QImage lays them out itself.
    const qint64 bytesPerLine = (qint64(width) * depth + 31) / 32 * 4;
    // Dividing the limit by the height tests the product before it is computed, so the
    // multiplication below cannot overflow.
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
    // Rounds up to a 2 MiB boundary. A mapping at 3 MiB starts at 4 MiB: 1 MiB is cut in front and
    // 5 - 4 = 1 MiB behind. One already aligned loses the whole spare behind.
    const std::uintptr_t aligned = (first + spare - 1) / spare * spare;
    if (aligned > first)
        munmap(mapped, aligned - first);
    if (first + spare > aligned)
        munmap(reinterpret_cast<void*>(aligned + length), first + spare - aligned);
    void* start = reinterpret_cast<void*>(aligned);
    // Only a hint, so its result is not checked: the image works on ordinary pages too.
    madvise(start, length, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(start), width, height, qsizetype(bytesPerLine), format, unmap,
                  new Mapping{start, length});
}

QImage largeRgb32Copy(const QImage& image)
{
    if (image.format() != QImage::Format_RGB888 && image.format() != QImage::Format_Indexed8)
        return image.convertToFormat(QImage::Format_RGB32);
    QImage copy = largeImage(image.width(), image.height(), QImage::Format_RGB32);
    if (copy.isNull())
        return copy;
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    const ImagePixels pixels(image);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
        // The value holds red in its low byte and blue in its high one, the reverse of QRgb.
        pixels.readRow(y, 0, image.width() - 1,
                       [&](int x, int value) { row[x] = qRgb(value & 255, (value >> 8) & 255, value >> 16); });
    }
    return copy;
}
