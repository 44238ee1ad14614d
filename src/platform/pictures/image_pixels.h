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
