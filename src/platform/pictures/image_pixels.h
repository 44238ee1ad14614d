#pragma once

#include <algorithm>
#include <array>

#include <QImage>

// The value a colour reads as: red + 256 green + 65536 blue.
inline int colorValue(QRgb rgb)
{
    return qRed(rgb) + 256 * qGreen(rgb) + 65536 * qBlue(rgb);
}

// The values of one run of a row: values[x] for the columns of the run. Each kind is a row
// pointer and what a byte or a word of the row reads as, so a loop over a run compiles to a loop
// over the buffer whatever else the compiler inlines.
namespace pixel_runs {

// Points outside the picture.
struct Outside {
    int operator[](int) const { return -1; }
};

// 32-bit pixels as 0xAARRGGBB words.
struct Rgb32 {
    const QRgb* line;
    int operator[](int x) const { return colorValue(line[x]); }
};

// 24-bit pixels as red, green and blue bytes.
struct Rgb888 {
    const uchar* line;
    int operator[](int x) const
    {
        const uchar* p = line + 3 * static_cast<qsizetype>(x);
        return p[0] + 256 * p[1] + 65536 * p[2];
    }
};

// 8-bit pixels through the value of each of the 256 bytes.
struct Table {
    const uchar* line;
    const int* values;
    int operator[](int x) const { return values[line[x]]; }
};

// Any other format, through QImage's own colour lookup.
struct Other {
    const QImage* image;
    int y;
    int operator[](int x) const { return colorValue(image->pixel(x, y)); }
};

} // namespace pixel_runs

// Asks memory for the cache line at p. GCC 12 deletes a loop of __builtin_prefetch in some
// inlined contexts, as if it did nothing; an instruction it must keep cannot be dropped.
inline void prefetchLine(const uchar* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*p));
#else
    __builtin_prefetch(p);
#endif
}

// Asks memory for the bytes first to last of a row, or for its first kilobyte when they reach
// further: past that the reads are sequential, and the cache's own prefetching keeps up.
inline void prefetchSpan(const uchar* line, qsizetype first, qsizetype last)
{
    const uchar* start = line + (first & ~qsizetype(63));
    const qsizetype lines = std::min(qsizetype((line + last - start) / 64 + 1), qsizetype(16));
    for (qsizetype i = 0; i < lines; ++i)
        prefetchLine(start + 64 * i);
}

// The pixel values of one image as its canvas reads them: red + 256 green + 65536 blue, a
// palette image through its colour table, -1 outside. Formats the pictures hold are read straight
// from the buffer; any other goes through QImage. A view: the image must outlive it unchanged.
class ImagePixels {
public:
    explicit ImagePixels(const QImage& image);

    int operator()(int x, int y) const
    {
        return foldRuns(y, x, x, -1, [](auto values, int from, int, int) { return values[from]; });
    }

    // Row y from x0 up to x1 as consecutive runs, in order: state = f(values, from, to, state) for
    // each, values one of the kinds of pixel_runs, Outside for the points off the picture; gives the
    // last state. A sum over a row thus reads its buffer once, without a test per pixel, and its
    // running sum passes by value, so nothing it stores or reads can alias it whatever is inlined.
    template <class T, class F> T foldRuns(int y, int x0, int x1, T state, F&& f) const
    {
        const int firstInside = std::max(x0, 0);
        const int lastInside = std::min(x1, width_ - 1);
        if (y < 0 || y >= height_ || firstInside > lastInside)
            return f(pixel_runs::Outside{}, x0, x1, state);
        if (x0 < firstInside)
            state = f(pixel_runs::Outside{}, x0, firstInside - 1, state);
        const uchar* line = bits_ + static_cast<qsizetype>(y) * stride_;
        switch (layout_) {
        case Layout::Rgb32:
            state = f(pixel_runs::Rgb32{reinterpret_cast<const QRgb*>(line)}, firstInside, lastInside, state);
            break;
        case Layout::Rgb888:
            state = f(pixel_runs::Rgb888{line}, firstInside, lastInside, state);
            break;
        case Layout::Table:
            state = f(pixel_runs::Table{line, values_.data()}, firstInside, lastInside, state);
            break;
        case Layout::Other:
            state = f(pixel_runs::Other{image_, y}, firstInside, lastInside, state);
            break;
        }
        if (lastInside < x1)
            state = f(pixel_runs::Outside{}, lastInside + 1, x1, state);
        return state;
    }

    // Asks memory for row y from x0 up to x1 ahead of its reads. A box's rows lie a stride apart,
    // where the cache's own prefetching does not follow, so a sum that asks for the rows a few
    // ahead of the one it adds has their misses overlap with its additions.
    void prefetchRow(int y, int x0, int x1) const
    {
        const int from = std::max(x0, 0);
        const int to = std::min(x1, width_ - 1);
        if (y < 0 || y >= height_ || from > to || layout_ == Layout::Other)
            return;
        const int bytes = layout_ == Layout::Rgb32 ? 4 : layout_ == Layout::Rgb888 ? 3 : 1;
        prefetchSpan(bits_ + static_cast<qsizetype>(y) * stride_, qsizetype(from) * bytes,
                     qsizetype(to) * bytes + bytes - 1);
    }

private:
    enum class Layout { Rgb32, Rgb888, Table, Other };

    const QImage* image_;
    const uchar* bits_;
    qsizetype stride_;
    int width_;
    int height_;
    Layout layout_;
    // What each byte of an 8-bit image reads as.
    std::array<int, 256> values_;
};

// What each byte of an 8-bit palette or grey image reads as; an index past the colour table reads
// as black. Empty for any other format.
std::array<int, 256> byteValues(const QImage& image);
// The same values as the opaque 32-bit colours each byte reads as.
std::array<QRgb, 256> byteColourTable(const QImage& image);
