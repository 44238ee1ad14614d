#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <jpeglib.h>

// Round stars on a sky, for the measurements: each pixel's level is sky(x, y) plus, for each star,
// peak x exp(-r^2 / spread) at distance r from its centre; colour(level) makes the pixel of the level
// cut to 0..255.
struct RoundStar {
    int x, y;
    double peak;
};
inline QImage roundStarField(int width, int height, const std::vector<RoundStar>& stars, double spread,
                             const std::function<double(int, int)>& sky, const std::function<QRgb(int)>& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double level = sky(x, y);
            for (const RoundStar& s : stars)
                level += s.peak * std::exp(-((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / spread);
            image.setPixel(x, y, colour(std::min(255, static_cast<int>(level))));
        }
    return image;
}

// The pictures a user measures for speed: 6000 x 4000 star fields (a dark sky with noise and scattered
// bright stars), written once per run into the benchmark's own folder.
namespace starfield {

constexpr int width = 6000;
constexpr int height = 4000;

// One row of the field as red, green, blue; the same generator for every file kind.
class Rows {
public:
    void next(unsigned char* rgb)
    {
        for (int x = 0; x < width; ++x) {
            seed_ = seed_ * 1103515245u + 12345u;
            const int sky = 20 + int(seed_ >> 28);
            const bool star = (seed_ >> 8) % 4000 == 0;
            rgb[3 * x] = star ? 250 : sky;
            rgb[3 * x + 1] = star ? 240 : sky + 2;
            rgb[3 * x + 2] = star ? 255 : sky + 5;
        }
    }

private:
    unsigned seed_ = 1;
};

// A JPEG file at quality 90, colour (3 components) or grey (1, the red channel), baseline or
// progressive, whose rows `fill(y, rgb)` gives as red, green, blue.
template <class Fill>
void writeJpegRows(const QString& path, int w, int h, int components, bool progressive, Fill&& fill)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> rgb(std::size_t(w) * 3), line(std::size_t(w) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(int(cinfo.next_scanline), rgb.data());
        for (int x = 0; x < w * components; ++x)
            line[x] = rgb[x * 3 / components];
        JSAMPROW r = line.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

inline void writeJpeg(const QString& path, int components, bool progressive)
{
    Rows rows;
    writeJpegRows(path, width, height, components, progressive, [&](int, unsigned char* rgb) { rows.next(rgb); });
}

// A BMP file of the same field, bottom row first: 32 bits (blue, green, red, 0), 24 bits (blue,
// green, red) or 8 bits over a palette whose entry i is the sky level i.
inline void writeBmp(const QString& path, int bits)
{
    const int bytes = bits / 8;
    const std::uint32_t stride = (std::uint32_t(width) * bytes + 3) / 4 * 4;
    const std::uint32_t paletteBytes = bits == 8 ? 1024 : 0;
    const std::uint32_t offset = 54 + paletteBytes;
    QByteArray file(qsizetype(offset + stride * height), '\0');
    const auto put = [&](int at, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            file[at + i] = char(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, std::uint32_t(file.size()), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, std::uint32_t(bits), 2);
    put(34, stride * height, 4);
    for (std::uint32_t i = 0; i < paletteBytes / 4; ++i) {
        const std::uint32_t red = i, green = std::min(i + 2, 255u), blue = std::min(i + 5, 255u);
        put(int(54 + 4 * i), red << 16 | green << 8 | blue, 4);
    }
    Rows rows;
    std::vector<unsigned char> rgb(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        rows.next(rgb.data());
        char* line = file.data() + offset + std::size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[3 * std::size_t(x)];
            if (bits == 8) {
                line[x] = char(p[0]);
            } else {
                line[bytes * x] = char(p[2]);
                line[bytes * x + 1] = char(p[1]);
                line[bytes * x + 2] = char(p[0]);
            }
        }
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(file);
}

} // namespace starfield
