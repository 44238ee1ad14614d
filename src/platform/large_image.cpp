#include "platform/large_image.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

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

}  // namespace

QImage largeImage(int width, int height, QImage::Format format)
{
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
