#pragma once

#include <algorithm>

#include <QImage>
#include <QList>

// The value a colour reads as: red + 256 green + 65536 blue.
inline int colorValue(QRgb rgb)
{
    return qRed(rgb) + 256 * qGreen(rgb) + 65536 * qBlue(rgb);
}

// The pixel values of one image as its canvas reads them: red + 256 green + 65536 blue, a
// palette image through its colour table, -1 outside. Formats the pictures hold are read straight
// from the buffer; any other goes through QImage. A view: the image must outlive it unchanged.
class ImagePixels {
public:
    explicit ImagePixels(const QImage& image);

    int operator()(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return -1;
        int value = 0;
        auto keep = [&](int, int v) { value = v; };
        readInside(y, x, x, keep);
        return value;
    }

    // f(x, value) for each x from x0 up to x1 on row y, -1 for the points outside, so a sum over
    // a row reads its buffer once, without a test per pixel.
    template <class F> void readRow(int y, int x0, int x1, F&& f) const
    {
        if (y < 0 || y >= height_) {
            outside(x0, x1, f);
            return;
        }
        const int firstInside = std::max(x0, 0);
        const int lastInside = std::min(x1, width_ - 1);
        if (firstInside > lastInside) {
            outside(x0, x1, f);
            return;
        }
        outside(x0, firstInside - 1, f);
        readInside(y, firstInside, lastInside, f);
        outside(lastInside + 1, x1, f);
    }

private:
    enum class Layout { Rgb32, Rgb888, Indexed8, Other };

    template <class F> static void outside(int x0, int x1, F& f)
    {
        for (int x = x0; x <= x1; ++x)
            f(x, -1);
    }

    template <class F> void readInside(int y, int x0, int x1, F& f) const
    {
        const uchar* line = bits_ + static_cast<qsizetype>(y) * stride_;
        switch (layout_) {
        case Layout::Rgb32: {
            const QRgb* p = reinterpret_cast<const QRgb*>(line);
            for (int x = x0; x <= x1; ++x)
                f(x, colorValue(p[x]));
            break;
        }
        case Layout::Rgb888:
            for (int x = x0; x <= x1; ++x) {
                const uchar* p = line + 3 * static_cast<qsizetype>(x);
                f(x, p[0] + 256 * p[1] + 65536 * p[2]);
            }
            break;
        case Layout::Indexed8:
            // An index past the colour table reads as black.
            for (int x = x0; x <= x1; ++x)
                f(x, line[x] < table_.size() ? colorValue(table_[line[x]]) : 0);
            break;
        case Layout::Other:
            for (int x = x0; x <= x1; ++x)
                f(x, colorValue(image_->pixel(x, y)));
            break;
        }
    }

    const QImage* image_;
    const uchar* bits_;
    qsizetype stride_;
    int width_;
    int height_;
    Layout layout_;
    QList<QRgb> table_;
};
