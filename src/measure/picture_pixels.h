#pragma once

#include <optional>

#include <QImage>

#include "platform/pictures/image_pixels.h"

class TImage;

namespace measure {

// Pixel values of the displayed picture as the measurements read them. The canvas is asked for
// at the first read, so a box that reads nothing cannot fail; the picture's image is then read
// by the same reader as the canvas, a run of a row at a time for the sums.
class PicturePixels {
public:
    explicit PicturePixels(TImage& picture) : picture_(picture) {}
    // The reader looks into its own copy of the image.
    PicturePixels(const PicturePixels&) = delete;
    PicturePixels& operator=(const PicturePixels&) = delete;

    int operator()(int x, int y) { return pixels()(x, y); }

    template <class T, class F> T foldRuns(int y, int x0, int x1, T state, F&& f)
    {
        return pixels().foldRuns(y, x0, x1, state, f);
    }

    void prefetchRow(int y, int x0, int x1) { pixels().prefetchRow(y, x0, x1); }

private:
    const ImagePixels& pixels()
    {
        if (!pixels_)
            open();
        return *pixels_;
    }
    void open();

    TImage& picture_;
    QImage image_;
    std::optional<ImagePixels> pixels_;
};

} // namespace measure
