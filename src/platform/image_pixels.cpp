#include "platform/image_pixels.h"

namespace {

// Premultiplied pixels are read as stored, as the canvas of a bitmap reads them.
bool holdsQRgb(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

ImagePixels::ImagePixels(const QImage& image)
    : image_(&image), bits_(image.constBits()), stride_(image.bytesPerLine()), width_(image.width()),
      height_(image.height()), layout_(Layout::Other)
{
    if (holdsQRgb(image.format())) {
        layout_ = Layout::Rgb32;
    } else if (image.format() == QImage::Format_RGB888) {
        layout_ = Layout::Rgb888;
    } else if (image.format() == QImage::Format_Indexed8) {
        layout_ = Layout::Indexed8;
        table_ = image.colorTable();
    }
}
