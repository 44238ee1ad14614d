/*
 * Puts big images in memory mappings of their own, aligned to large pages, and fills them with
 * copies of other images. Except where QImage converts the format itself, the copying functions
 * take their target from largeImage, carry over resolution and offset, then move pixels row by
 * row: unchanged, through a 256-colour table, or while measuring the range of the bytes. The last
 * functions measure or remap the bytes of 8-bit images. A counter shared by the allocating
 * functions makes them return null while a guard object lives.
 */
#include "platform/pictures/large_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pictures/image_pixels.h"

namespace {

constexpr qsizetype largePage = qsizetype(2) << 20;

// A count and not a flag, so guards may nest: refusal ends when the last one goes.
int refusals = 0;

struct Mapping {
    void* start;
    std::size_t length;
};

// QImage calls this once, when the last image sharing the pixels lets go. The start and length
// must be those left after trimming, since the spare parts are already unmapped.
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
    // Dividing the limit keeps the test itself from overflowing; height is above zero here.
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / height)
        return QImage();
    const qsizetype bytes = qsizetype(bytesPerLine) * height;
    // Below 4 MiB QImage allocates for itself: 1000 x 1000 pixels of 32 bits take 4,000,000 bytes
    // and stay there, while 1024 x 1024 take exactly 4,194,304 and are mapped.
    if (bytes < 2 * largePage)
        return QImage(width, height, format);

    // Mapped with a large page to spare, then cut to start on a large-page boundary.
    const std::size_t length = std::size_t((bytes + largePage - 1) / largePage * largePage);
    const std::size_t spare = std::size_t(largePage);
    void* mapped = mmap(nullptr, length + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return QImage();
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    // For a mapping that starts at 5 MiB this gives 6 MiB: 1 MiB is cut in front and the other 1
    // MiB of the spare after the image. With an aligned start the whole spare goes from the end.
    const std::uintptr_t aligned = (first + spare - 1) / spare * spare;
    if (aligned > first)
        munmap(mapped, aligned - first);
    if (first + spare > aligned)
        munmap(reinterpret_cast<void*>(aligned + length), first + spare - aligned);
    void* start = reinterpret_cast<void*>(aligned);
    // Only a hint, so its result is ignored: ordinary pages serve as well. It comes before the
    // first write because the pages are chosen as they are first touched.
    madvise(start, length, MADV_HUGEPAGE);
    // The pointer is to non-const bytes, so scanLine writes into the mapping; QImage would treat
    // const bytes as read-only and detach into memory of its own.
    return QImage(static_cast<uchar*>(start), width, height, qsizetype(bytesPerLine), format, unmap,
                  new Mapping{start, length});
}

namespace {

// Scan lines copied as they are, each with the bytes of its pixels.
void copyRows(const QImage& from, QImage& to)
{
    // Either image may have the longer rows, so the shorter length keeps the copy inside both.
    const std::size_t bytes = std::size_t(std::min(from.bytesPerLine(), to.bytesPerLine()));
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.scanLine(y), from.constScanLine(y), bytes);
}

// Each byte turned into the 32-bit colour it reads as.
void expandBytes(const QImage& from, QImage& to)
{
    const std::array<QRgb, 256> colours = byteColourTable(from);
    const int width = from.width();
    for (int y = 0; y < from.height(); ++y) {
        const uchar* in = from.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = colours[in[x]];
    }
}

// Widens `range` to hold each of `count` bytes, and copies them to `to` in the same pass when
// `copy`: the copy's range costs no second read.
template <bool copy> void widenRange(const uchar* bytes, int count, ByteRange& range, uchar* to)
{
    int x = 0;
    // Starting from the range passed in lets calls for successive rows add up. From the empty
    // range 255 to 0, the bytes 12 and 200 give 12 to 200.
    uchar smallest = uchar(range.smallest), largest = uchar(range.largest);
#if defined(__SSE2__)
    // Sixteen bytes at a time whatever the compiler vectorises by itself.
    if (count >= 64) {
        __m128i low = _mm_set1_epi8(char(smallest)), high = _mm_set1_epi8(char(largest));
        // A row of 150 bytes has 128 handled here; x stays at 128 and the plain loop below takes
        // the last 22.
        for (; x + 64 <= count; x += 64) {
            const auto* block = reinterpret_cast<const __m128i*>(bytes + x);
            const __m128i a = _mm_loadu_si128(block), b = _mm_loadu_si128(block + 1);
            const __m128i c = _mm_loadu_si128(block + 2), d = _mm_loadu_si128(block + 3);
            if constexpr (copy) {
                auto* out = reinterpret_cast<__m128i*>(to + x);
                _mm_storeu_si128(out, a);
                _mm_storeu_si128(out + 1, b);
                _mm_storeu_si128(out + 2, c);
                _mm_storeu_si128(out + 3, d);
            }
            low = _mm_min_epu8(low, _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d)));
            high = _mm_max_epu8(high, _mm_max_epu8(_mm_max_epu8(a, b), _mm_max_epu8(c, d)));
        }
        // Each of the 16 lanes has its own extremes, folded into one pair below. The aligned
        // stores need the 16-byte alignment.
        alignas(16) uchar lows[16], highs[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
        for (int k = 0; k < 16; ++k) {
            smallest = std::min(smallest, lows[k]);
            largest = std::max(largest, highs[k]);
        }
    }
#endif
    for (; x < count; ++x) {
        if constexpr (copy)
            to[x] = bytes[x];
        smallest = std::min(smallest, bytes[x]);
        largest = std::max(largest, bytes[x]);
    }
    range = {smallest, largest};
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

QImage largeByteCopy(const QImage& image, ByteRange& range)
{
    // Reset before any return, so a null result leaves the empty range and not the caller's old
    // values.
    range = ByteRange();
    if (refusals > 0)
        return QImage();
    QImage copy = largeImage(image.width(), image.height(), QImage::Format_Indexed8);
    if (copy.isNull())
        return copy;
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    copy.setOffset(image.offset());
    // The padding of each row after its pixels is copied as it is and left out of the range.
    const int width = image.width();
    // With a width of 150 and rows of 152 bytes in both images this is 2; a source packed to 150
    // gives 0.
    const std::size_t padding = std::size_t(std::min(image.bytesPerLine(), copy.bytesPerLine()) - width);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = copy.scanLine(y);
        const uchar* from = image.constScanLine(y);
        widenRange<true>(from, width, range, line);
        std::memcpy(line + width, from + width, padding);
    }
    QList<QRgb> table;
    if (image.format() == QImage::Format_Grayscale8) {
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
    } else {
        table = image.colorTable();
    }
    // Needs the finished range. A table of 16 colours with a largest byte of 20 gains five blacks,
    // for 16 to 20; the grey table already covers every byte.
    while (table.size() <= range.largest)
        table.append(qRgb(0, 0, 0));
    copy.setColorTable(table);
    return copy;
}

ByteRange byteRange(const QImage& image)
{
    ByteRange range;
    for (int y = 0; y < image.height(); ++y)
        widenRange<false>(image.constScanLine(y), image.width(), range, nullptr);
    return range;
}

std::bitset<256> bytesHeld(const QImage& image)
{
    // Flags stored without a test, so no branch depends on the bytes.
    std::array<bool, 256> seen{};
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            seen[line[x]] = true;
    }
    std::bitset<256> held;
    for (int i = 0; i < 256; ++i)
        held[std::size_t(i)] = seen[i];
    return held;
}

// The colour table is left alone, so a caller that renumbers entries must reorder it too. On
// shared pixels scanLine detaches first, and the other images keep their bytes.
void mapBytes(QImage& image, const std::array<uchar, 256>& map)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = map[line[x]];
    }
}
