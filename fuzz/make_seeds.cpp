// Writes a small seed corpus for each fuzz target into <folder>/<target>/.
#include <QDir>
#include <QGuiApplication>

#include "support/picture_fixtures.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir root(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("corpus"));
    // mkpath also succeeds on a folder that already exists, so each call can make its target's
    // folder without checking.
    const auto put = [&](const char* target, const char* name, const QByteArray& bytes) {
        root.mkpath(QString::fromLatin1(target));
        writeFile(root.filePath(QString::fromLatin1(target) + '/' + QString::fromLatin1(name)), bytes);
    };
    const QList<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const auto index = [](int x, int y) { return std::uint32_t((x + y) % 4); };
    // Packs 0xRRGGBB with a fixed blue of 0x80: the last pixel of a 4 by 3 picture, (3, 2), gives
    // red 120 and green 60, so 0x783C80.
    const auto colour = [](int x, int y) { return std::uint32_t(x * 40) << 16 | std::uint32_t(y * 30) << 8 | 0x80; };
    // The odd widths leave rows that BMP pads to 4 bytes: 9 pixels at 1 bit fill 2 bytes, 5 at 4
    // bits fill 3, and 5 at 8 bits fill 5, padded to 8.
    put("bmp", "1.bmp", bmpFile(1, BmpCompression::None, 9, 3, palette.mid(0, 2), index));
    put("bmp", "4.bmp", bmpFile(4, BmpCompression::None, 5, 3, palette, index));
    put("bmp", "8.bmp", bmpFile(8, BmpCompression::None, 5, 3, palette, index));
    put("bmp", "rle4.bmp", bmpFile(4, BmpCompression::Rle4, 5, 3, palette, index));
    put("bmp", "rle8.bmp", bmpFile(8, BmpCompression::Rle8, 5, 3, palette, index));
    // From 16 bits up the pixels carry their colours themselves, so the palette is empty and the
    // callback gives a colour instead of an index.
    put("bmp", "16.bmp", bmpFile(16, BmpCompression::None, 4, 3, {}, colour));
    put("bmp", "16f.bmp", bmpFile(16, BmpCompression::BitFields, 4, 3, {}, colour));
    put("bmp", "24.bmp", bmpFile(24, BmpCompression::None, 4, 3, {}, colour));
    put("bmp", "32.bmp", bmpFile(32, BmpCompression::None, 4, 3, {}, colour));
    put("bmp", "32f.bmp", bmpFile(32, BmpCompression::BitFields, 4, 3, {}, colour));
    put("jpeg", "colour.jpg", jpegFile(24, 16, 3, 80, colour));
    put("jpeg", "grey.jpg", jpegFile(24, 16, 1, 80, colour));
    put("jpeg", "progressive.jpg", jpegFile(24, 16, 3, 80, colour, true));
    put("jpeg", "cmyk.jpg", jpegFile(8, 8, 4, 80, colour));
    put("jpeg", "progressive-grey.jpg", jpegFile(24, 16, 1, 80, colour, true));
    put("jpeg", "empty-scans.jpg", jpegEmptyScans(40, 24, 3, 4));
    put("icon", "blue.ico", icoFile());
    put("icon", "png.ico", icoHoldingPng(24, 16));
    // One of each kind, since the metafile target sets its enhanced flag from the " EMF" signature
    // at byte 40.
    put("metafile", "rect.wmf", wmfBytes());
    put("metafile", "rect.emf", emfBytes());
    return 0;
}
