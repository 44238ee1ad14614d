#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QString>

// Picture files written by the tests themselves.

enum class BmpCompression { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// A bottom-up BMP file. value(x, y) is the palette index for 1, 4 and 8 bits, the packed pixel for
// 16 and 32 bits (masks apply with BitFields: 5-6-5 for 16 bits, 8-8-8 at 16/8/0 for 32), and 0xRRGGBB
// for 24 bits.
QByteArray bmpFile(int bits, BmpCompression compression, int width, int height, const QList<QRgb>& palette,
                   const std::function<std::uint32_t(int, int)>& value);

// A run-length BMP file (bits 8: RLE8, bits 4: RLE4) whose pixel data is runs as given, after a
// 40-byte header and the palette.
QByteArray rleBmpFile(int bits, int width, int height, const QList<QRgb>& palette, const QByteArray& runs);

// A bottom-up bit-field BMP of 16 or 32 bits with a 40-byte header and the masks red, green, blue;
// value(x, y) is the packed pixel.
QByteArray bitFieldsBmpFile(int bits, int width, int height, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                            const std::function<std::uint32_t(int, int)>& value);

// A bottom-up OS/2 1.x BMP (12-byte header, colour entries of 3 bytes) of 1, 4 or 8 bits whose
// table holds palette only, the pixels right after it.
QByteArray os2BmpFile(int bits, int width, int height, const QList<QRgb>& palette,
                      const std::function<std::uint32_t(int, int)>& value);

// A JPEG file through libjpeg's encoder: 1 (grey), 3 (colour) or 4 (CMYK) components.
// pixel(x, y) gives 0xRRGGBB (grey uses the low byte; CMYK takes four bytes).
QByteArray jpegFile(int width, int height, int components, int quality,
                    const std::function<std::uint32_t(int, int)>& pixel, bool progressive = false);

// Small files whose header claims width x height: a JPEG (its frame header changed) and an RLE8 BMP.
QByteArray jpegClaiming(int width, int height, int components = 3);
QByteArray rleBmpClaiming(int width, int height);
// An icon file whose one image, a PNG or a bitmap, claims width x height behind a 256 x 256 entry.
QByteArray icoClaiming(int width, int height, bool png);

// A progressive JPEG of width x height (1 or 3 components) that holds only its tables and `scans`
// scans without data, all of the DC coefficients of every component: each scan still walks every block.
QByteArray jpegEmptyScans(int width, int height, int components, int scans);

// A tiny placeable Windows metafile and an enhanced metafile, each one filled rectangle. The
// placeable header's bounds run from 0 to extent in both directions, at unitsPerInch.
QByteArray wmfBytes(int extent = 100, int unitsPerInch = 1440);
QByteArray emfBytes();

// A 16 x 16 icon written by Qt's icon writer.
QByteArray icoFile();
// An icon file whose one image is a PNG of the given size, as large icons are stored.
QByteArray icoHoldingPng(int width, int height);

void writeFile(const QString& path, const QByteArray& bytes);

// djpeg's decoding of a JPEG file with the float IDCT, in 32 bits; a null image when djpeg is not
// installed.
QImage djpegDecode(const QString& path);
