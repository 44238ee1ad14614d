#pragma once

#include <QImage>

#include "platform/tbitmap.h"

class TImage;

namespace measure {

// Pixel values of the displayed picture as the measurements read them. The canvas is asked for
// at the first read, so a box that reads nothing cannot fail; 32-bit images are then read
// straight from their pixel buffer.
class PicturePixels {
public:
    explicit PicturePixels(TImage& picture) : picture_(picture) {}

    int operator()(int x, int y)
    {
        if (!canvas_)
            open();
        if (!bits_)
            return canvas_->pixel(x, y);
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return -1;
        return colorValue(reinterpret_cast<const QRgb*>(bits_ + static_cast<qsizetype>(y) * stride_)[x]);
    }

private:
    void open();

    TImage& picture_;
    TCanvas* canvas_ = nullptr;
    QImage image_;
    const uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace measure
