/*
 * Sorts a QImage by format into the layout that foldRuns and prefetchRow switch on, and builds the
 * 256-entry tables through which 8-bit pixels are read.
 */
#include "platform/pictures/image_pixels.h"

namespace {

// Premultiplied pixels are read as stored, as the canvas of a bitmap reads them.
bool holdsQRgb(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

std::array<int, 256> byteValues(const QImage& image)
{
    std::array<int, 256> values{};
    if (image.format() == QImage::Format_Indexed8) {
        const QList<QRgb> table = image.colorTable();
        // Bytes past a short table keep the zero of values{}; a longer table stops at the array's
        // 256 entries.
        for (int i = 0; i < std::min<int>(256, table.size()); ++i)
            values[i] = colorValue(table[i]);
    } else if (image.format() == QImage::Format_Grayscale8) {
        for (int i = 0; i < 256; ++i)
            values[i] = colorValue(qRgb(i, i, i));
    }
    return values;
}

std::array<QRgb, 256> byteColourTable(const QImage& image)
{
    const std::array<int, 256> values = byteValues(image);
    std::array<QRgb, 256> colours;
    // Undoes colorValue: 66051 = 3 + 256 * 2 + 65536 * 1 gives red 3, green 2, blue 1. Blue needs
    // no mask, since values stay within 24 bits.
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(values[i] & 255, (values[i] >> 8) & 255, values[i] >> 16);
    return colours;
}

ImagePixels::ImagePixels(const QImage& image)
    : image_(&image), bits_(image.constBits()), stride_(image.bytesPerLine()), width_(image.width()),
      height_(image.height()), layout_(Layout::Other), values_(byteValues(image))
{
    // A format that matches no test keeps Layout::Other, which foldRuns reads through image_.
    if (holdsQRgb(image.format()))
        layout_ = Layout::Rgb32;
    else if (image.format() == QImage::Format_RGB888)
        layout_ = Layout::Rgb888;
    else if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Grayscale8)
        layout_ = Layout::Table;
}
