/*
 * Builds small picture files in memory, some byte by byte and others through libjpeg or Qt, and
 * hands them back as byte arrays. The BMP builders share one path: pixel rows and colour table are
 * made first, because the file header needs their sizes, and then all is joined in file order.
 * BMP, icon and metafile numbers go through little-endian helpers, while JPEG and PNG sizes are
 * laid out big-endian by hand. The claiming builders state sizes that their data does not fill.
 */
#include "support/picture_fixtures.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>

#include <jpeglib.h>

namespace {

// Appends the low 16 bits of v, low byte first, and drops the rest: 0x0102 becomes 02 01.
void put16(QByteArray& b, std::uint32_t v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Packs one row as BMP stores it. Below 8 bits the leftmost pixel takes the highest bits of a
// byte. The byte is flushed when exactly 8 bits are filled, so such depths must divide 8 (1, 2 or
// 4).
QByteArray rowBits(int bits, int width, int y, const std::function<std::uint32_t(int, int)>& value)
{
    QByteArray row;
    if (bits < 8) {
        std::uint32_t acc = 0;
        int filled = 0;
        for (int x = 0; x < width; ++x) {
            acc = (acc << bits) | (value(x, y) & ((1u << bits) - 1));
            filled += bits;
            if (filled == 8) {
                row.append(char(acc));
                acc = 0, filled = 0;
            }
        }
        // A partly filled last byte is shifted up so its pixels still start at the top bit. With 1
        // bit and width 10, two pixels remain and move up by 6.
        if (filled)
            row.append(char(acc << (8 - filled)));
    } else {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            if (bits == 8)
                row.append(char(v));
            else if (bits == 16)
                put16(row, v);
            else if (bits == 24)
                row.append(char(v & 0xFF)), row.append(char((v >> 8) & 0xFF)), row.append(char((v >> 16) & 0xFF));
            else
                put32(row, v);
        }
    }
    // BMP rows take a multiple of 4 bytes: three 24-bit pixels give 9 bytes, padded to 12.
    while (row.size() % 4)
        row.append('\0');
    return row;
}

// Encodes the rows bottom first, 8-bit pixels as runs of one and 4-bit pixels as runs of up to
// two. Nothing is merged into longer runs, so the result is valid but not compact.
QByteArray rleRows(int bits, int width, int height, const std::function<std::uint32_t(int, int)>& value)
{
    QByteArray data;
    for (int y = height - 1; y >= 0; --y) {
        int x = 0;
        // Only the first stored row, the bottom one, begins with an absolute run, so an RLE8 file
        // at least 3 pixels wide exercises both kinds of run. Three is the shortest absolute run,
        // since after a zero byte the values 0, 1 and 2 are escape codes.
        if (bits == 8 && y == height - 1 && width >= 3) {
            // One absolute run of three pixels, padded to a word.
            data.append('\0'), data.append(char(3));
            for (int i = 0; i < 3; ++i)
                data.append(char(value(i, y)));
            data.append('\0');
            x = 3;
        }
        for (; x < width;) {
            if (bits == 8) {
                data.append(char(1)), data.append(char(value(x, y)));
                ++x;
            } else {
                // An RLE4 run alternates between the high and low nibble of its second byte, so
                // one run of two can hold two different pixels. Width 5 gives runs of 2, 2 and 1,
                // the last with a low nibble of 0.
                const int count = x + 1 < width ? 2 : 1;
                const std::uint32_t hi = value(x, y) & 15, lo = count == 2 ? value(x + 1, y) & 15 : 0;
                data.append(char(count)), data.append(char(hi << 4 | lo));
                x += count;
            }
        }
        // 0, 0 ends the row; the 0, 1 after the loop ends the bitmap.
        data.append('\0'), data.append('\0');
    }
    data.append('\0'), data.append(char(1));
    return data;
}

// Blue, green, red and, in entries of 4 bytes, a zero.
QByteArray colourTable(const QList<QRgb>& palette, int entryBytes)
{
    QByteArray table;
    for (QRgb c : palette) {
        table.append(char(qBlue(c))), table.append(char(qGreen(c))), table.append(char(qRed(c)));
        if (entryBytes == 4)
            table.append('\0');
    }
    return table;
}

// Every row of the picture, bottom row first, as a file stores them.
QByteArray bottomUpRows(int bits, int width, int height, const std::function<std::uint32_t(int, int)>& value)
{
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y)
        pixels += rowBits(bits, width, y, value);
    return pixels;
}

// The 14-byte file header of a file whose info header of infoSize bytes is followed by table and pixels.
QByteArray bmpFileHeader(std::uint32_t infoSize, const QByteArray& table, const QByteArray& pixels)
{
    // Pixels start right after the table: a 40-byte info header and two 4-byte colours give 14 +
    // 40 + 8 = 62. Anything placed between header and pixels must therefore be part of table.
    const std::uint32_t offset = 14 + infoSize + std::uint32_t(table.size());
    QByteArray file("BM");
    put32(file, offset + std::uint32_t(pixels.size()));
    put32(file, 0);
    put32(file, offset);
    return file;
}

// The file header and a 40-byte info header before table and pixels.
QByteArray windowsBmp(int bits, std::uint32_t compression, int width, int height, int colours, const QByteArray& table,
                      const QByteArray& pixels)
{
    QByteArray file = bmpFileHeader(40, table, pixels);
    put32(file, 40);
    put32(file, std::uint32_t(width));
    // A positive height marks the rows as stored bottom first, matching the order in which the row
    // builders emit them.
    put32(file, std::uint32_t(height));
    put16(file, 1);
    put16(file, std::uint32_t(bits));
    put32(file, compression);
    // A reader cannot work out the length of run-length data from width and height, so the real
    // byte count is stored.
    put32(file, std::uint32_t(pixels.size()));
    put32(file, 2835), put32(file, 2835);
    put32(file, std::uint32_t(colours));
    put32(file, 0);
    return file + table + pixels;
}

} // namespace

QByteArray bmpFile(int bits, BmpCompression compression, int width, int height, const QList<QRgb>& palette,
                   const std::function<std::uint32_t(int, int)>& value)
{
    // The compression alone chooses the encoder and bits alone the pixel packing, so the caller
    // has to pair them: Rle8 with 8 bits, Rle4 with 4.
    const QByteArray pixels = compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4
                                  ? rleRows(bits, width, height, value)
                                  : bottomUpRows(bits, width, height, value);

    QByteArray table = colourTable(palette, 4);
    // The masks travel in the table so that the pixel offset counts them. With an empty palette
    // they directly follow the 40-byte header, and the pixels start at 14 + 40 + 12 = 66.
    if (compression == BmpCompression::BitFields) {
        if (bits == 16)
            put32(table, 0xF800), put32(table, 0x07E0), put32(table, 0x001F);
        else
            put32(table, 0xFF0000), put32(table, 0x00FF00), put32(table, 0x0000FF);
    }
    // The enum's numbers are written to the file as the compression field, so they must keep the
    // values of the BMP format.
    return windowsBmp(bits, std::uint32_t(compression), width, height, int(palette.size()), table, pixels);
}

QByteArray rleBmpFile(int bits, int width, int height, const QList<QRgb>& palette, const QByteArray& runs)
{
    QByteArray table = colourTable(palette, 4);
    return windowsBmp(bits, bits == 8 ? 1 : 2, width, height, int(palette.size()), table, runs);
}

QByteArray bitFieldsBmpFile(int bits, int width, int height, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                            const std::function<std::uint32_t(int, int)>& value)
{
    QByteArray masks;
    put32(masks, red), put32(masks, green), put32(masks, blue);
    // 3 is the bit-field compression. The colour count is 0 because the table holds masks, not
    // palette entries.
    return windowsBmp(bits, 3, width, height, 0, masks, bottomUpRows(bits, width, height, value));
}

QByteArray os2BmpFile(int bits, int width, int height, const QList<QRgb>& palette,
                      const std::function<std::uint32_t(int, int)>& value)
{
    const QByteArray table = colourTable(palette, 3), pixels = bottomUpRows(bits, width, height, value);
    // This older header stores width and height in 16 bits and has no colour count. With two
    // colours of 3 bytes each the pixels start at 14 + 12 + 6 = 32.
    QByteArray file = bmpFileHeader(12, table, pixels);
    put32(file, 12);
    put16(file, std::uint32_t(width));
    put16(file, std::uint32_t(height));
    put16(file, 1);
    put16(file, std::uint32_t(bits));
    return file + table + pixels;
}

QByteArray jpegFile(int width, int height, int components, int quality,
                    const std::function<std::uint32_t(int, int)>& pixel, bool progressive)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets out and size when compression finishes. The
    // buffer is not released with cinfo, so it is copied and freed separately at the end.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on the input colour space and overwrite quality and scan settings, so
    // this call comes after the image fields and before the quality and progression calls.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(std::size_t(width) * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixel(x, y);
            unsigned char* d = &row[std::size_t(x) * components];
            if (components == 1) {
                d[0] = p & 0xFF;
            } else if (components == 3) {
                d[0] = (p >> 16) & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = p & 0xFF;
            } else {
                // The top byte is the first channel, cyan: 0x11223344 gives 11, 22, 33, 44.
                d[0] = (p >> 24) & 0xFF, d[1] = (p >> 16) & 0xFF, d[2] = (p >> 8) & 0xFF, d[3] = p & 0xFF;
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

QByteArray wmfBytes(int extent, int unitsPerInch)
{
    QByteArray records;
    auto record = [&](std::uint32_t function, std::initializer_list<std::uint32_t> params) {
        // A record's size counts 16-bit words: two for the size itself, one for the function, then
        // the parameters. The rectangle with four parameters is 3 + 4 = 7 words.
        put32(records, 3 + std::uint32_t(params.size()));
        put16(records, function);
        for (std::uint32_t p : params)
            put16(records, p);
    };
    record(0x020B, {0, 0});           // window origin
    record(0x020C, {100, 100});       // window extent (height, width)
    record(0x041B, {80, 80, 20, 20}); // rectangle: bottom, right, top, left
    record(0x0000, {});               // end of file

    QByteArray placeable;
    put32(placeable, 0x9AC6CDD7);
    put16(placeable, 0);
    put16(placeable, 0), put16(placeable, 0), put16(placeable, std::uint32_t(extent)),
        put16(placeable, std::uint32_t(extent));
    put16(placeable, std::uint32_t(unitsPerInch));
    put32(placeable, 0);
    // The checksum is the XOR of the ten 16-bit words before it, so every other field of this
    // header must already be in place. The casts to an unsigned byte keep a negative char from
    // spreading its sign into the high bits.
    std::uint32_t checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= std::uint8_t(placeable[2 * i]) | std::uint32_t(std::uint8_t(placeable[2 * i + 1])) << 8;
    put16(placeable, checksum);

    QByteArray header;
    put16(header, 1);
    put16(header, 9);
    put16(header, 0x0300);
    // The file size is in words without the placeable header: 9 for this header and 5 + 5 + 7 + 3
    // for the records make 29.
    put32(header, std::uint32_t(9 + records.size() / 2));
    put16(header, 0);
    // The largest record in words, here the rectangle's 7; a longer record would have to raise it.
    put32(header, 7);
    put16(header, 0);
    return placeable + header + records;
}

QByteArray emfBytes()
{
    QByteArray body;
    // EMR_RECTANGLE, then EMR_EOF.
    put32(body, 43), put32(body, 24), put32(body, 10), put32(body, 10), put32(body, 50), put32(body, 40);
    put32(body, 14), put32(body, 20), put32(body, 0), put32(body, 16), put32(body, 20);
    QByteArray header;
    const std::uint32_t headerSize = 88;
    put32(header, 1), put32(header, headerSize);
    put32(header, 0), put32(header, 0), put32(header, 59), put32(header, 49);     // bounds, device units
    // The frame agrees with the bounds through the reference device below: 59 pixels x 270 / 1024
    // mm is about 15.6 mm, or 1560 units.
    put32(header, 0), put32(header, 0), put32(header, 1560), put32(header, 1296); // frame, 0.01 mm
    put32(header, 0x464D4520);
    put32(header, 0x10000);
    put32(header, headerSize + std::uint32_t(body.size()));
    // The number of records, this header included. Unlike the byte size it is not derived from
    // body, so adding a record means changing it by hand.
    put32(header, 3);
    put16(header, 1), put16(header, 0);
    put32(header, 0), put32(header, 0), put32(header, 0);
    put32(header, 1024), put32(header, 768); // reference device, pixels
    put32(header, 270), put32(header, 203);  // and millimetres
    return header + body;
}

// Encodes a real 8 x 8 picture and overwrites only the size in its frame header, so the scan data
// still covers 8 x 8. The fields have 16 bits each, which limits both sides to 65535.
QByteArray jpegClaiming(int width, int height, int components)
{
    QByteArray bytes = jpegFile(8, 8, components, 90, [](int, int) { return 0x808080u; });
    // Baseline frame header: marker, length, precision, then height and width, big-endian.
    const qsizetype sof = bytes.indexOf(QByteArray::fromHex("ffc0"));
    // Height comes first in a JPEG frame. A width of 40000, 0x9C40, is stored as 9C 40.
    const char size[4] = {char(height >> 8), char(height & 255), char(width >> 8), char(width & 255)};
    bytes.replace(sof + 5, 4, QByteArray(size, 4));
    return bytes;
}

QByteArray rleBmpClaiming(int width, int height)
{
    QByteArray bytes =
        bmpFile(8, BmpCompression::Rle8, 4, 4, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, [](int, int) { return 1u; });
    QByteArray size;
    put32(size, std::uint32_t(width)), put32(size, std::uint32_t(height));
    // Width and height sit at 18 and 22, behind the 14-byte file header and the info header's own
    // 4-byte size. The runs still describe 4 x 4 pixels.
    bytes.replace(18, 8, size);
    return bytes;
}

QByteArray icoClaiming(int width, int height, bool png)
{
    QByteArray image;
    if (png) {
        // The PNG signature followed by the length and name of the IHDR chunk. Its 13 bytes are
        // the two sizes below and five bytes for 8-bit RGBA; the four zeros after them fill the
        // place of the chunk's CRC.
        image = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        const char size[8] = {char(width >> 24),  char(width >> 16),  char(width >> 8),  char(width),
                              char(height >> 24), char(height >> 16), char(height >> 8), char(height)};
        image += QByteArray(size, 8) + QByteArray::fromHex("0806000000") + QByteArray(4, '\0');
    } else {
        // A 40-byte bitmap header; its height counts the image and the mask below it.
        put32(image, 40), put32(image, std::uint32_t(width)), put32(image, std::uint32_t(2 * height));
        put16(image, 1), put16(image, 32);
        image += QByteArray(24, '\0');
    }
    image += QByteArray(64, '\0');
    QByteArray bytes;
    put16(bytes, 0), put16(bytes, 1), put16(bytes, 1);
    bytes += QByteArray(4, '\0'); // width, height, colours, reserved: 0 stands for 256
    // The image starts at 22, after the 6-byte directory and its single 16-byte entry.
    put16(bytes, 1), put16(bytes, 32), put32(bytes, std::uint32_t(image.size())), put32(bytes, 22);
    return bytes + image;
}

QByteArray jpegEmptyScans(int width, int height, int components, int scans)
{
    // Wraps a body as a JPEG segment. The length counts its own two bytes but not the marker: a
    // frame body of 15 bytes for three components is stored as 17.
    const auto segment = [](int marker, const QByteArray& body) {
        const int length = int(body.size()) + 2;
        return QByteArray(1, '\xFF') + char(marker) + char(length >> 8) + char(length & 255) + body;
    };
    QByteArray frame = QByteArray::fromHex("08");
    frame += char(height >> 8), frame += char(height & 255), frame += char(width >> 8), frame += char(width & 255);
    frame += char(components);
    QByteArray scan(1, char(components));
    for (int c = 1; c <= components; ++c) {
        // Each component gets its number, sampling 1 x 1 and quantisation table 0, so no component
        // is subsampled.
        frame += char(c), frame += '\x11', frame += '\0';
        scan += char(c), scan += '\0';
    }
    scan += QByteArray::fromHex("000000"); // DC only, first scan
    // One quantisation table of ones; one DC code, "0" for a difference of zero.
    QByteArray bytes = QByteArray::fromHex("ffd8") + segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1')) +
                       segment(0xC2, frame) + segment(0xC4, QByteArray::fromHex("0001") + QByteArray(15, '\0') + '\0');
    // Each repeat costs few bytes however large the claimed picture is: with three components, 2
    // for the marker, 2 for the length and 10 for the body.
    for (int i = 0; i < scans; ++i)
        bytes += segment(0xDA, scan);
    return bytes + QByteArray::fromHex("ffd9");
}

QByteArray icoFile()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    // The icon format comes from a Qt image plugin; without it the write fails and the fixture
    // throws instead of returning an empty file.
    if (!writer.write(image))
        throw std::runtime_error("no icon writer");
    return bytes;
}

QByteArray icoHoldingPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgb(200, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The entry's size bytes stay 0, which reads as 256 x 256 whatever the arguments are; the real
    // size is only in the PNG's own header. The PNG length and its offset, 22, complete the entry.
    QByteArray bytes = QByteArray::fromHex("000001000100") + QByteArray(4, '\0') + QByteArray::fromHex("01002000");
    for (const quint32 value : {quint32(png.size()), quint32(22)})
        bytes += QByteArray(reinterpret_cast<const char*>(&value), 4);
    return bytes + png;
}

// Replaces an existing file. A failed open or a short write throws, so a test does not go on with
// an incomplete fixture.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture");
}

// A missing djpeg gives a null image, which callers must check for, while a djpeg that is found
// but fails throws.
QImage djpegDecode(const QString& path)
{
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (djpeg.isEmpty())
        return QImage();
    QProcess p;
    p.start(djpeg, {QStringLiteral("-dct"), QStringLiteral("float"), QStringLiteral("-pnm"), path});
    if (!p.waitForFinished())
        throw std::runtime_error("djpeg did not finish");
    // Converting to one format lets grey and colour files be compared alike. A failed decode stays
    // null through the conversion, so the check below still catches it.
    const QImage image = QImage::fromData(p.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("djpeg gave no image");
    return image;
}
