/*
 * Checks how pictures are read: bitmaps, JPEG files, icons and metafiles, from bytes and from
 * files, plus the small previews. Most tests build a picture in memory with a fixture, decode it,
 * and compare pixels with a formula, with Qt's reader or with djpeg. Tests of failures run the
 * load inside messageOf and compare the exact French text a user would see, then some check that
 * the object still holds what it held before. Files go to a temporary folder made by the test
 * itself, so the tests share no files. Several cases use headers that claim huge sizes or sparse
 * files, so that limits are reached without the memory or disk they name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/base/exceptions.h"
#include "platform/controls/timage.h"
#include "platform/pictures/bmp.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/image_pixels.h"
#include "platform/pictures/jpeg.h"
#include "platform/pictures/large_image.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/picture_files.h"
#include "platform/pictures/picture_formats.h"
#include "platform/pictures/tbitmap.h"
#include "support/colour_fixtures.h"
#include "support/picture_fixtures.h"
#include "support/scoped.h"

namespace {

// Runs f and turns its outcome into text, so one table can hold failures and successes alike: a
// case expected to load lists "no exception". Only Exception and its subclasses are caught;
// another kind of exception passes through and fails the test.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

// Writes the same small picture in each pixel layout, decodes it and reads it back through
// TBitmap. The expected numbers hold red in the low byte, then green, then blue, so pure blue of
// 248 reads as 248 * 65536.
TEST(BmpReader, ReadsEveryDepthThroughItsPalette)
{
    // An odd width makes the rows end off a four-byte boundary at most depths: 5 pixels of 24 bits
    // take 15 bytes, padded to 16. A decoder that ignored the padding would shift the second row.
    const int w = 5, h = 3;
    // Index (x + 2y) mod 16 (mod 2 for one bit); direct pixels carry their own colour.
    const auto index = [](int x, int y) { return std::uint32_t((x + 2 * y) % 16); };
    const struct {
        const char* name;
        int bits;
        BmpCompression compression;
        QList<QRgb> palette;
        // The raw number stored for a pixel: a palette index, or the colour bits themselves where
        // the palette is empty.
        std::function<std::uint32_t(int, int)> value;
        std::function<int(int, int)> expected;
    } cases[] = {
        {"1 bit",
         1,
         BmpCompression::None,
         {qRgb(9, 8, 7), qRgb(250, 240, 230)},
         [](int x, int y) { return std::uint32_t((x + y) % 2); },
         [](int x, int y) { return (x + y) % 2 ? colorValue(qRgb(250, 240, 230)) : colorValue(qRgb(9, 8, 7)); }},
        {"4 bits", 4, BmpCompression::None, palette16, index,
         [&](int x, int y) { return colorValue(palette16[index(x, y)]); }},
        {"8 bits", 8, BmpCompression::None, palette16, index,
         [&](int x, int y) { return colorValue(palette16[index(x, y)]); }},
        {"RLE4", 4, BmpCompression::Rle4, palette16, index,
         [&](int x, int y) { return colorValue(palette16[index(x, y)]); }},
        {"RLE8", 8, BmpCompression::Rle8, palette16, index,
         [&](int x, int y) { return colorValue(palette16[index(x, y)]); }},
        {"24 bits",
         24,
         BmpCompression::None,
         {},
         [](int x, int y) { return std::uint32_t(0x102030 * (x + 1) + y); },
         [](int x, int y) {
             // The channels stay apart because nothing carries: the largest pixel, x = 4 and y =
             // 2, is 0x50A0F0 + 2 = 0x50A0F2, read as red 0x50, green 0xA0 and blue 0xF2.
             const std::uint32_t v = 0x102030 * (x + 1) + y;
             return colorValue(qRgb((v >> 16) & 255, (v >> 8) & 255, v & 255));
         }},
        {"32 bits",
         32,
         BmpCompression::None,
         {},
         [](int x, int y) { return std::uint32_t(0x00A0B0C0 + x * 0x010101 + y); },
         [](int x, int y) {
             const std::uint32_t v = 0x00A0B0C0 + x * 0x010101 + y;
             return colorValue(qRgb((v >> 16) & 255, (v >> 8) & 255, v & 255));
         }},
        {"32-bit fields",
         32,
         BmpCompression::BitFields,
         {},
         [](int x, int y) { return std::uint32_t(0x00123456 + x + 256 * y); },
         [](int x, int y) {
             // Here x moves the blue byte and y the green one, so exchanged channels or exchanged
             // axes give a wrong colour.
             const std::uint32_t v = 0x00123456 + x + 256 * y;
             return colorValue(qRgb((v >> 16) & 255, (v >> 8) & 255, v & 255));
         }},
        // 5-5-5 and 5-6-5: each channel shifted up with its low bits zero (31 reads as 248).
        {"16 bits",
         16,
         BmpCompression::None,
         {},
         [](int x, int) {
             // Columns cycle through full red, full green and black. Five set bits are 31, and 31
             // * 8 = 248, which lands in the low byte for red and is multiplied by 256 for green.
             return std::uint32_t(x % 3 == 0 ? 0x7C00 : x % 3 == 1 ? 0x03E0 : 0x0000);
         },
         [](int x, int) { return x % 3 == 0   ? 248
                                 : x % 3 == 1 ? 248 * 256
                                              : 0; }},
        {"16-bit fields",
         16,
         BmpCompression::BitFields,
         {},
         [](int x, int) { return std::uint32_t(x % 2 ? 0xF800 : 0x001F); },
         [](int x, int) { return x % 2 ? 248 : 248 * 65536; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = decodeBmp(bmpFile(c.bits, c.compression, w, h, c.palette, c.value));
        TBitmap bitmap;
        // The decoded image passes through TBitmap, so its pixel() is checked together with the
        // decoder.
        bitmap.setImage(image);
        ASSERT_EQ(bitmap.width(), w);
        ASSERT_EQ(bitmap.height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(bitmap.pixel(x, y), c.expected(x, y)) << x << "," << y;
    }
}

// A BMP file of an uncompressed layout whose every byte past the headers (colour entries, padding,
// the unused top byte of a 32-bit pixel, the gap before the pixels) comes from a generator, so that
// any byte a decoder drops or moves shows.
struct Layout {
    const char* name;
    // The sign of the height goes into the header as it is, while the number of rows written is
    // its absolute value.
    int bits, width, height; // a negative height for a top-down file
    // Size of the info header: 40 for the plain one, 108 for version 4 and 124 for version 5.
    // layoutFile writes the extra fields only from 108 up.
    std::uint32_t infoSize = 40;
    // The count stated in the header, kept apart from the entries really written: 0 stated with
    // 256 written is the usual full table of an 8-bit file.
    std::uint32_t coloursUsed = 0;
    int tableEntries = 0;
    // Bytes between the colour table and the pixels. They are counted in the header's pixel
    // offset, so a decoder must follow that offset and not assume the pixels come straight after
    // the table.
    int gap = 0;
    std::uint32_t alphaMask = 0; // written in a header of 108 bytes or more
};

// Assembles the file in its order on disk: file header, info header, colour table, gap, pixels.
// The pixels are generated first because the headers state their size.
QByteArray layoutFile(const Layout& l)
{
    // Seeding from the layout gives the same bytes on each run, so a failure can be repeated, and
    // different bytes for layouts that differ in depth or size.
    std::uint32_t seed = std::uint32_t(l.bits * 7919 + l.width * 31 + l.height);
    const auto randomBytes = [&seed](qsizetype n) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 23 to 30 of the seed, since the low bits of such a generator repeat after
            // a short cycle.
            b = char(seed >> 23);
        }
        return bytes;
    };
    // Appends the lowest byte first, as BMP fields are stored: 40 in four bytes becomes 28 00 00
    // 00 in hex.
    const auto put = [](QByteArray& d, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            d.append(char(v >> (8 * i)));
    };
    // Rows are rounded up to 32 bits: 7 pixels of 24 bits are 168 bits, (168 + 31) / 32 * 4 = 24
    // bytes for 21 of colour. The product is taken in 64 bits so that a long row cannot overflow.
    const qint64 stride = (qint64(l.width) * l.bits + 31) / 32 * 4;
    const QByteArray pixels = randomBytes(qsizetype(stride * std::abs(l.height)));
    // 14 is the size of the file header. A 24-bit file with a gap of 13 has its pixels at 14 + 40
    // + 0 + 13 = 67.
    const std::uint32_t offBits = 14 + l.infoSize + 4 * std::uint32_t(l.tableEntries) + std::uint32_t(l.gap);
    QByteArray file("BM");
    // The file header after "BM": the whole file's size, a reserved zero, and the offset of the
    // pixels.
    put(file, offBits + std::uint32_t(pixels.size()), 4), put(file, 0, 4), put(file, offBits, 4);
    put(file, l.infoSize, 4), put(file, std::uint32_t(l.width), 4), put(file, std::uint32_t(l.height), 4);
    put(file, 1, 2), put(file, std::uint32_t(l.bits), 2), put(file, 0, 4), put(file, std::uint32_t(pixels.size()), 4);
    // The horizontal and vertical resolutions differ, so a decoder that exchanged them would fail
    // in expectSameImage.
    put(file, 3780, 4), put(file, 2835, 4), put(file, l.coloursUsed, 4), put(file, 0, 4);
    // Four masks, the colour space and 48 zero bytes add 16 + 4 + 48 = 68 to the first 40, which
    // makes 108; version 5 adds 16 more to reach 124.
    if (l.infoSize >= 108) {
        put(file, 0xFF0000, 4), put(file, 0xFF00, 4), put(file, 0xFF, 4), put(file, l.alphaMask, 4);
        put(file, 0x73524742, 4); // sRGB
        file += QByteArray(48, '\0');
    }
    if (l.infoSize == 124)
        file += QByteArray(16, '\0');
    return file + randomBytes(4 * l.tableEntries) + randomBytes(l.gap) + pixels;
}

// Every byte of two images: format, size, colour table, dots per metre, and each scan line whole,
// its padding included.
void expectSameImage(const QImage& got, const QImage& expected)
{
    // The checks that the later ones rest on are fatal. A fatal failure leaves only this helper,
    // so the calling test goes on with its next comparison.
    ASSERT_EQ(got.format(), expected.format());
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got.colorTable(), expected.colorTable());
    EXPECT_EQ(got.dotsPerMeterX(), expected.dotsPerMeterX());
    EXPECT_EQ(got.dotsPerMeterY(), expected.dotsPerMeterY());
    EXPECT_EQ(got.offset(), expected.offset());
    // memcmp reads this many bytes from both images, so rows of unequal length must stop the check
    // before the loop.
    ASSERT_EQ(got.bytesPerLine(), expected.bytesPerLine());
    for (int y = 0; y < got.height(); ++y)
        ASSERT_EQ(std::memcmp(got.constScanLine(y), expected.constScanLine(y), std::size_t(got.bytesPerLine())), 0)
            << "row " << y;
}

// Run-length codes that set every pixel of a picture whose rows hold no padding: literal and
// repeated runs of every length, from a generator, ended row by row; or only literal runs of 255
// pixels, as far as a row allows.
QByteArray everyPixelRuns(int bits, int width, int height, bool longLiterals = false)
{
    // A fixed seed makes two calls with the same arguments return the same codes.
    std::uint32_t seed = 7;
    const auto random = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % std::uint32_t(below));
    };
    QByteArray runs;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            // A run is cut to what is left of its row, so none crosses into the next, and at most
            // 255, the largest count one byte holds.
            const int left = width - x;
            const int count = std::min(left, longLiterals ? 255 : 1 + random(255));
            // A literal run needs at least 3 pixels: after a zero byte, 0, 1 and 2 mean end of
            // row, end of picture and a jump. Shorter counts go out as repeated runs.
            if (count >= 3 && (longLiterals || random(2))) {
                runs.append('\0').append(char(count));
                // At 4 bits two pixels share a byte, and an odd count leaves half of the last one
                // unused: 5 pixels take 3 bytes.
                const int bytes = bits == 8 ? count : (count + 1) / 2;
                for (int i = 0; i < bytes; ++i)
                    runs.append(char(random(256)));
                // Literal data is padded to an even number of bytes. Without the extra zero a
                // decoder would take the next code from the wrong place.
                if (bytes % 2)
                    runs.append('\0');
            } else {
                // A count, then one byte to repeat; at 4 bits that byte holds two pixels, which
                // alternate along the run.
                runs.append(char(count)).append(char(random(256)));
            }
            x += count;
        }
        // Two zeros end the row, the last one too; the 0, 1 after the loop then ends the picture.
        runs.append('\0').append('\0');
    }
    return runs.append('\0').append('\1');
}

// Holds both entry points to the result of Qt's reader, byte for byte. Where Qt gives no image,
// both must raise the same message, so a layout in the table may be one that Qt accepts or one
// that it refuses.
TEST(BmpReader, DecodesAsQtsReaderDoesFromTheBytesAndFromTheFile)
{
    // Qt's reader over the whole file is what bitmaps have always opened as.
    const Layout layouts[] = {
        {"24 bits", 24, 7, 5},
        {"24 bits, rows of 4 pixels", 24, 4, 3},
        {"24 bits, top-down", 24, 9, -4},
        {"32 bits, top bytes set", 32, 5, 3},
        {"32 bits, top-down", 32, 6, -7},
        {"32 bits, version 5 header", 32, 5, 4, 124},
        {"32 bits, version 4 header with an alpha mask", 32, 3, 3, 108, 0, 0, 0, 0xFF000000},
        {"24 bits, a gap before the pixels", 24, 5, 2, 40, 0, 0, 13},
        {"24 bits, a colour count Qt ignores", 24, 3, 2, 40, 5, 5},
        {"8 bits, full table, indices and padding any byte", 8, 5, 3, 40, 0, 256},
        {"8 bits, 10 colours, indices beyond them", 8, 6, 4, 40, 10, 10},
        {"8 bits, top-down", 8, 13, -6, 40, 0, 256},
        {"8 bits, version 4 header", 8, 7, 3, 108, 16, 16},
        {"8 bits, version 5 header, a gap", 8, 7, 3, 124, 2, 2, 6},
        {"8 bits, more colours than 256", 8, 4, 4, 40, 300, 300},
        // Many rows to a chunk, and chunks that end inside the picture.
        {"24 bits, several chunks", 24, 700, 600},
        {"8 bits, several chunks, top-down", 8, 1001, -1500, 40, 0, 256},
        // A row longer than a chunk, read in pieces.
        {"8 bits, a row over a chunk", 8, 1'500'001, 2, 40, 0, 256},
        {"24 bits, a row over a chunk", 24, 400'001, 2},
        {"32 bits, a row over a chunk", 32, 300'001, -2},
    };
    std::vector<std::pair<const char*, QByteArray>> files;
    for (const Layout& l : layouts)
        files.emplace_back(l.name, layoutFile(l));
    // Codes over more than a chunk, so that runs cross from one chunk to the next.
    files.emplace_back("RLE8 over several chunks", rleBmpFile(8, 4000, 300, palette16, everyPixelRuns(8, 4000, 300)));
    // At 4 bits 8000 pixels fill 4000 bytes, a multiple of 4, so the rows have no padding, which
    // the runs would leave unset and the comparison would still read.
    files.emplace_back("RLE4 over several chunks", rleBmpFile(4, 8000, 300, palette16, everyPixelRuns(4, 8000, 300)));
    // Runs of 258 bytes from the start of the codes: the end of the first chunk falls inside one.
    files.emplace_back("RLE8, a literal run across chunks",
                       rleBmpFile(8, 1'100'000, 1, palette16, everyPixelRuns(8, 1'100'000, 1, true)));
    QTemporaryDir dir;
    const QString path = dir.filePath("layout.bmp");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QImage expected = readWithQt(bytes, "bmp");
        writeFile(path, bytes);
        // No picture is expected here: the decoder has to raise, both from the bytes and from the
        // file, and must not return a null image.
        if (expected.isNull()) {
            EXPECT_EQ(messageOf([&] { decodeBmp(bytes); }), QStringLiteral("Image bitmap incorrecte"));
            EXPECT_EQ(messageOf([&] { readBmpFile(path); }), QStringLiteral("Image bitmap incorrecte"));
            continue;
        }
        expectSameImage(decodeBmp(bytes), expected);
        expectSameImage(readBmpFile(path), expected);
    }
}

// Loads a small bitmap, then a large one while large images are refused, and expects the message
// for lack of memory with the first picture intact.
TEST(BmpReader, WithoutMemoryForTheImageALoadRaisesAndKeepsTheBitmap)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.bmp"), large = dir.filePath("large.bmp");
    writeFile(small, bmpFile(24, BmpCompression::None, 3, 2, {}, [](int, int) { return 0x0000FFu; }));
    writeFile(large, layoutFile({"large", 24, 1500, 1000}));
    TBitmap bitmap;
    bitmap.loadFromFile(small);
    // Declared after the first load, which must succeed, and in force until the test ends. The
    // large file needs 1500 * 1000 * 3 bytes, about 4.5 MB of pixels.
    const RefuseLargeImages refused;
    EXPECT_EQ(messageOf([&] { bitmap.loadFromFile(large); }), QStringLiteral("Mémoire insuffisante"));
    EXPECT_EQ(bitmap.width(), 3);
    // The small file is pure blue, 0x0000FF as stored, which pixel() reports in its third byte:
    // 255 * 65536.
    EXPECT_EQ(bitmap.pixel(0, 0), 65536 * 255);
}

// Damages one valid file in different ways. The two messages separate data that is no usable
// bitmap from a bitmap whose bytes run out too early.
TEST(BmpReader, RefusesWhatIsNotACompleteBitmap)
{
    const QByteArray good = bmpFile(24, BmpCompression::None, 4, 4, {}, [](int, int) { return 0x808080u; });
    QByteArray giantUncompressed = good;
    // Width and height are the eight bytes from offset 18, low byte first, so 40 9c 00 00 reads as
    // 0x9C40 = 40000. Those pixels would take 4.8 GB and the file has 48 bytes of them, so the
    // expected refusal is a short read, not the message about pixel counts.
    giantUncompressed.replace(18, 8, QByteArray::fromHex("409c0000409c0000")); // 40000 x 40000
    QByteArray badCompression = good;
    // Offset 30 is the low byte of the compression field, after 14 bytes of file header and 16 of
    // the info header.
    badCompression[30] = 4; // embedded JPEG
    const QString notBitmap = QStringLiteral("Image bitmap incorrecte");
    const QString cutShort = QStringLiteral("Erreur de lecture du flux");
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"JPEG bytes", jpegFile(8, 8, 3, 90, [](int, int) { return 0u; }), notBitmap},
        {"one byte", QByteArray("B"), notBitmap},
        {"ends inside the file header", good.left(10), cutShort},
        {"ends inside the info header", good.left(30), cutShort},
        {"ends inside the pixels", good.left(good.size() - 5), cutShort},
        {"header claims 40000 x 40000", giantUncompressed, cutShort},
        {"unknown compression", badCompression, notBitmap},
        {"unknown header size", QByteArray(good).replace(14, 4, QByteArray::fromHex("21000000")), notBitmap},
        {"zero width", QByteArray(good).replace(18, 4, QByteArray(4, '\0')), notBitmap},
    };
    // The same from the bytes and from the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.bmp");
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { decodeBmp(c.bytes); }), c.message) << c.name;
        writeFile(path, c.bytes);
        EXPECT_EQ(messageOf([&] { readBmpFile(path); }), c.message) << c.name << ", from the file";
    }
    // Empty input is no error: it gives a null image without raising, unlike a single byte, which
    // is refused in the table above.
    EXPECT_TRUE(decodeBmp(QByteArray()).isNull()) << "a 0-byte file is an empty bitmap";
    writeFile(path, QByteArray());
    EXPECT_TRUE(readBmpFile(path).isNull()) << "a 0-byte file is an empty bitmap, from the file";
}

TEST(BmpReader, FailedLoadKeepsTheBitmap)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("a.bmp"), bad = dir.filePath("b.bmp");
    writeFile(good, bmpFile(24, BmpCompression::None, 3, 2, {}, [](int, int) { return 0x0000FFu; }));
    writeFile(bad, QByteArray("BMxx"));
    TBitmap bitmap;
    bitmap.loadFromFile(good);
    // Four bytes carry the right signature and end inside the file header. This checks the
    // exception's class, where the table of refusals checks only messages.
    EXPECT_THROW(bitmap.loadFromFile(bad), EReadError);
    // Size and colour are still those of the first file, so the failed load did not touch the
    // bitmap.
    EXPECT_EQ(bitmap.width(), 3);
    EXPECT_EQ(bitmap.pixel(0, 0), 65536 * 255);
}

// Compares the decoder with the djpeg program pixel by pixel, exactly. The test is skipped where
// djpeg gives no image, so a machine without the tool reports a skip and not a pass.
TEST(JpegDecoder, ColourPixelsAreWhatDjpegGivesWithTheSameSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.jpg");
    // Neither side is a multiple of 8, so the blocks at the right and bottom edges are only partly
    // used and their cropping is checked as well.
    writeFile(path, jpegFile(61, 37, 3, 75, gradient));
    const QImage expected = djpegDecode(path);
    if (expected.isNull())
        GTEST_SKIP() << "djpeg is not installed";

    TJPEGImage jpeg;
    jpeg.loadFromFile(path);
    EXPECT_EQ(jpeg.width(), 61);
    TBitmap bitmap;
    bitmap.setImage(jpeg.bitmap());
    EXPECT_EQ(bitmap.image().depth(), 24);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(bitmap.pixel(x, y), colorValue(expected.pixel(x, y))) << x << "," << y;
}

// A grey JPEG becomes an indexed image with a fixed ramp of 236 greys, and not one with all 256
// levels.
TEST(JpegDecoder, GreyFilesGive236EvenLevels)
{
    TJPEGImage jpeg;
    jpeg.loadFromData(jpegFile(64, 64, 1, 90, [](int x, int y) { return std::uint32_t((x * 4 + y) & 255); }));
    TBitmap bitmap;
    bitmap.setImage(jpeg.bitmap());
    EXPECT_EQ(bitmap.image().format(), QImage::Format_Indexed8);
    // The count is fatal because the loop indexes the table. Adding 117, half of 235, before
    // dividing rounds to the nearest level: entry 118 is (30090 + 117) / 235 = 128.
    ASSERT_EQ(bitmap.image().colorCount(), 236);
    // Level j of 236 is j * 255 / 235, rounded.
    for (int j = 0; j < 236; ++j)
        EXPECT_EQ(qRed(bitmap.image().color(j)), (j * 255 + 117) / 235) << j;
    // Counts the distinct levels that really occur in the picture, as a right table would not show
    // that the pixels use it.
    std::set<int> levels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The low byte is the red level; a grey pixel must repeat it in the other two bytes.
            const int v = bitmap.pixel(x, y), g = v & 255;
            ASSERT_EQ(v, g + 256 * g + 65536 * g) << x << "," << y;
            levels.insert(g);
        }
    EXPECT_LE(levels.size(), 236u);
    EXPECT_GT(levels.size(), 100u) << "the ramp should use many levels";
}

TEST(JpegDecoder, PalettedScreenReducesColourTo236)
{
    // The setting is given without an object, so it belongs to the class and not to one picture.
    // The scoped holder confines the change to this test, and it is made before the picture is
    // loaded and decoded.
    const ScopedSetting<bool> paletted(&TJPEGImage::palettedScreen, &TJPEGImage::setPalettedScreen, true);
    TJPEGImage jpeg;
    jpeg.loadFromData(jpegFile(80, 80, 3, 90, gradient));
    const QImage image = jpeg.bitmap();
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_LE(image.colorCount(), 236);
    // The lower bound catches a reduction to a handful of colours, which the limit of 236 alone
    // would accept.
    EXPECT_GT(image.colorCount(), 16);
}

TEST(JpegDecoder, DecodesOnceAndReusesTheImage)
{
    TJPEGImage jpeg;
    jpeg.loadFromData(jpegFile(16, 16, 3, 90, gradient));
    // Compares addresses and not pixels, since a second decoding would give equal pixels.
    // constBits() is needed because bits() would make a QImage detach from shared data and copy
    // it.
    const uchar* first = jpeg.bitmap().constBits();
    EXPECT_EQ(jpeg.bitmap().constBits(), first);
}

TEST(JpegDecoder, ReportsLibjpegsMessageNumbers)
{
    const QByteArray good = jpegFile(32, 32, 3, 90, gradient);
    // The expected text carries the message number, as in "Erreur JPEG #53".
    const auto jpegError = [](int code) { return QStringLiteral("Erreur JPEG #%1").arg(code); };
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
        const char* why;
    } cases[] = {
        {"BMP bytes", bmpFile(24, BmpCompression::None, 2, 2, {}, [](int, int) { return 0u; }), jpegError(53),
         "no start-of-image marker"},
        {"empty", QByteArray(), jpegError(42), "empty input, found when decoding"},
        {"CMYK", jpegFile(8, 8, 4, 90, [](int, int) { return 0x10203040u; }),
         QStringLiteral("Ce programme ne lit pas les images JPEG à quatre composantes (CMYK, YCCK)."),
         "four components are named, not numbered"},
        {"header only", good.left(20), jpegError(51), "the data ends before any frame: no image"},
    };
    for (const auto& c : cases) {
        // Loading and asking for the bitmap are run together, because some errors come up at the
        // header and others, such as empty input, only when decoding.
        const QString message = messageOf([&] {
            TJPEGImage jpeg;
            jpeg.loadFromData(c.bytes);
            jpeg.bitmap();
        });
        // The texts are compared as standard strings so that a failure prints them readably.
        EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.name << ": " << c.why;
    }
}

// Builds the message expected for a picture over the limit. The sides are 64-bit because one case
// claims 4294967295, more than an int holds.
QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral(
               "Image trop grande (%1 × %2 pixels) : ce programme ouvre des images de 120 mégapixels au plus.")
        .arg(width)
        .arg(height);
}

// Feeds each kind of picture a header that claims too many pixels and expects a refusal that
// quotes the claimed size. The limit is on the product of the sides: 10954 squared is 119,990,116
// and passes, 10955 squared is 120,012,025 and does not.
TEST(PixelCap, RefusesFromTheHeaderOnEveryRoad)
{
    // Returns a load to be run later, holding its own copy of the bytes. It does not ask for the
    // bitmap, so the refusal has to come from loadFromData alone, and the picture just under the
    // limit is accepted without being decoded.
    const auto jpegHeader = [](const QByteArray& bytes) {
        return [bytes] {
            TJPEGImage jpeg;
            jpeg.loadFromData(bytes);
        };
    };
    // 10954 x 10954 is just under 120 megapixels, 10955 x 10955 just over.
    const struct {
        const char* name;
        // Kept as a function so that the exception is raised inside messageOf and not while the
        // table is built.
        std::function<void()> load;
        QString message;
    } cases[] = {
        {"colour JPEG of 691 bytes' kind", jpegHeader(jpegClaiming(13000, 13000)), tooLarge(13000, 13000)},
        {"grey JPEG", jpegHeader(jpegClaiming(22000, 22000, 1)), tooLarge(22000, 22000)},
        {"JPEG at libjpeg's own limit", jpegHeader(jpegClaiming(65000, 65000)), tooLarge(65000, 65000)},
        {"JPEG just over", jpegHeader(jpegClaiming(10955, 10955)), tooLarge(10955, 10955)},
        {"JPEG just under", jpegHeader(jpegClaiming(10954, 10954)), QStringLiteral("no exception")},
        {"RLE BMP", [] { decodeBmp(rleBmpClaiming(16000, 16000)); }, tooLarge(16000, 16000)},
        {"RLE BMP at 60000", [] { decodeBmp(rleBmpClaiming(60000, 60000)); }, tooLarge(60000, 60000)},
        {"icon holding a PNG", [] { decodeIcon(icoClaiming(20000, 20000, true)); }, tooLarge(20000, 20000)},
        {"icon holding a bitmap", [] { decodeIcon(icoClaiming(20000, 11000, false)); }, tooLarge(20000, 11000)},
        {"icon just under", [] { decodeIcon(icoClaiming(10954, 10954, true)); }, QStringLiteral("Icône incorrecte")},
        // Sides of 2^32 - 1 multiply past 64 bits.
        {"icon whose PNG claims the largest sides", [] { decodeIcon(icoClaiming(-1, -1, true)); },
         tooLarge(4294967295, 4294967295)},
        // 32000 inches at the 72 dots an inch the metafile is drawn at.
        {"metafile", [] { renderMetafile(wmfBytes(32000, 1), false); }, tooLarge(2304000, 2304000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.load).toStdString(), c.message.toStdString()) << c.name;
}

// Checks three limits, each with its own message: the number of scans, the memory and file size
// together, and the bytes of markers and tables outside the image data. Cases just within a limit,
// or of bytes that do not count towards it, must open.
TEST(JpegDecoder, RefusesFilesOverItsScanAndMemoryLimits)
{
    QTemporaryDir dir;
    // A small picture followed by 300 MB that no decoding needs; sparse, so it costs no disk.
    const QString padded = dir.filePath("padded.jpg");
    writeFile(padded, jpegFile(16, 16, 3, 90, gradient));
    {
        // The inner block closes the file before the test loads it. 300 << 20 is 314,572,800
        // bytes, over the 200 MB allowed beyond the decoded picture.
        QFile file(padded);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(qint64(300) << 20));
    }
    const QString scans = QStringLiteral(
        "Image JPEG progressive de plus de 32 passes : ce programme ouvre des images de 32 passes au plus.");
    const QString heavy = QStringLiteral("Image JPEG trop lourde : son fichier et son décodage demandent plus de "
                                         "200 Mo au-delà de la taille de l’image décodée.");
    const QString structure =
        QStringLiteral("Image JPEG incorrecte : plus de 1 Mo de marqueurs et de tables hors des données de l’image.");
    // Wraps the bytes as a load, so that cases from memory fit the same column as the one read
    // from a file.
    const auto bytes = [](const QByteArray& data) { return [data](TJPEGImage& jpeg) { jpeg.loadFromData(data); }; };
    // A small picture with a segment repeated right after its start-of-image marker.
    const auto repeated = [](const QByteArray& segment, int count) {
        // The first two bytes are the start-of-image marker, which has to stay first; the copies
        // go between it and the rest.
        const QByteArray picture = jpegFile(16, 16, 3, 90, gradient);
        return picture.left(2) + segment.repeated(count) + picture.mid(2);
    };
    // The length 0x0043 is 67: its own two bytes, one for the table's number and 64 entries. With
    // the marker a copy takes 69 bytes, so 16,000 of them are 1,104,000 bytes, over the limit, and
    // 1,000 are only 69,000.
    const QByteArray table = QByteArray::fromHex("ffdb004300") + QByteArray(64, '\1');
    // A comment whose length of 2 covers nothing but itself. At 4 bytes each, 400,000 of them make
    // 1,600,000 bytes of markers.
    const QByteArray comment = QByteArray::fromHex("fffe0002");
    // The length 0xFFFF, the largest possible, counts its own two bytes, which leaves 0xFFFD for
    // the body. The 32 copies come to about 2 MB, yet the picture must open, as skipped bodies do
    // not count.
    const QByteArray application = QByteArray::fromHex("ffe1ffff") + QByteArray(0xFFFD, 'x');
    const struct {
        const char* name;
        std::function<void(TJPEGImage&)> load;
        QString message; // empty: opens
    } cases[] = {
        {"grey, as many scans as allowed", bytes(jpegEmptyScans(64, 48, 1, 32)), {}},
        {"grey, one scan more", bytes(jpegEmptyScans(64, 48, 1, 33)), scans},
        {"colour, a thousand scans", bytes(jpegEmptyScans(64, 48, 3, 1000)), scans},
        // Its coefficients alone take 720 MB for a picture of 360 MB.
        {"colour at the pixel cap, full chroma", bytes(jpegEmptyScans(10954, 10954, 3, 1)), heavy},
        {"small picture in a large file", [&](TJPEGImage& jpeg) { jpeg.loadFromFile(padded); }, heavy},
        // libjpeg reads each of these a byte at a time; the bodies of application segments it skips.
        {"400000 empty comments", bytes(repeated(comment, 400'000)), structure},
        {"a quantisation table 16000 times", bytes(repeated(table, 16'000)), structure},
        {"a run of fill bytes", bytes(repeated(QByteArray(1, '\xFF'), 1'100'000)), structure},
        {"2 MB of application segments", bytes(repeated(application, 32)), {}},
        {"a table a thousand times", bytes(repeated(table, 1'000)), {}},
    };
    for (const auto& c : cases) {
        TJPEGImage jpeg;
        const QString message = messageOf([&] {
            // Each case gets a new TJPEGImage, and the bitmap is asked for as well, since a limit
            // may be reached only while decoding.
            c.load(jpeg);
            jpeg.bitmap();
        });
        EXPECT_EQ(message.toStdString(),
                  (c.message.isEmpty() ? QStringLiteral("no exception") : c.message).toStdString())
            << c.name;
    }
}

// A file that stops early is still a picture: the decoder must give an image of the full size, for
// baseline and progressive files alike. Only the size is checked, not what fills the lost part.
TEST(JpegDecoder, CutShortFileOpensAsLibjpegCompletesIt)
{
    for (bool progressive : {false, true}) {
        const QByteArray good = jpegFile(256, 192, 3, 90, gradient, progressive);
        // Cut halfway through the first scan's data, well past the tables.
        const qsizetype scan = good.indexOf(QByteArray::fromHex("ffda"));
        // indexOf gives -1 when the marker is absent, and the cut would then fall at a meaningless
        // place.
        ASSERT_GT(scan, 0);
        TJPEGImage jpeg;
        // Keeps the part before the scan and half of what follows: with the marker at 600 in a
        // file of 10,600 bytes, 5,600 are kept.
        jpeg.loadFromData(good.left(scan + (good.size() - scan) / 2));
        EXPECT_EQ(jpeg.bitmap().size(), QSize(256, 192)) << progressive;
    }
}

// Loads each kind of file through TImage by its name, in upper and lower case. Bitmaps have a kind
// of their own; JPEG files, icons and metafiles share Kind::Other.
TEST(PictureLoader, ChoosesTheGraphicByExtension)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
        TImage::Kind kind;
        // A default QSize is invalid and means that any picture will do, as for the metafiles. {0,
        // 0} is valid, so the empty bitmap is held to exactly that size.
        QSize size;
    } cases[] = {
        {"p.bmp", bmpFile(24, BmpCompression::None, 3, 2, {}, gradient), TImage::Kind::Bitmap, {3, 2}},
        {"p.BMP",
         bmpFile(8, BmpCompression::None, 3, 2, palette16, [](int, int) { return 1u; }),
         TImage::Kind::Bitmap,
         {3, 2}},
        {"p.jpeg", jpegFile(9, 7, 3, 90, gradient), TImage::Kind::Other, {9, 7}},
        {"p.JPG", jpegFile(9, 7, 1, 90, gradient), TImage::Kind::Other, {9, 7}},
        {"p.ico", icoFile(), TImage::Kind::Other, {16, 16}},
        {"p.wmf", wmfBytes(), TImage::Kind::Other, {}},
        {"p.emf", emfBytes(), TImage::Kind::Other, {}},
        {"empty.bmp", QByteArray(), TImage::Kind::Bitmap, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        TImage image;
        ASSERT_NO_THROW(image.loadFromFile(path));
        EXPECT_EQ(image.kind(), c.kind);
        if (c.size.isValid())
            EXPECT_EQ(image.shownImage().size(), c.size);
        else
            EXPECT_FALSE(image.shownImage().isNull());
    }
}

TEST(PictureLoader, MetafilesShowTheirDrawing)
{
    for (bool enhanced : {false, true}) {
        const QImage shown = renderMetafile(enhanced ? emfBytes() : wmfBytes(), enhanced);
        ASSERT_FALSE(shown.isNull());
        // A white page with the rectangle's outline somewhere on it.
        bool dark = false;
        // Both loops stop at the first dark pixel: a blank page fails, and the place and shape of
        // the outline are left open here.
        for (int y = 0; y < shown.height() && !dark; ++y)
            for (int x = 0; x < shown.width() && !dark; ++x)
                dark = qGray(shown.pixel(x, y)) < 128;
        EXPECT_TRUE(dark) << enhanced;
    }
}

TEST(PictureLoader, AnEnhancedMetafileDrawsWithABlackPenAndAWhiteBrushUntilItSelectsOthers)
{
    // emfBytes() draws its rectangle (10, 10)-(50, 40) without selecting a pen or a brush.
    const QImage shown = renderMetafile(emfBytes(), true);
    // Fatal, because the pixels read below must lie inside the image.
    ASSERT_EQ(shown.size(), QSize(59, 49));
    const struct {
        QPoint at;
        QRgb colour;
        const char* where;
    } pixels[] = {
        {{30, 25}, qRgb(255, 255, 255), "inside, the white brush"},
        {{12, 12}, qRgb(255, 255, 255), "inside, by the corner"},
        {{5, 25}, qRgb(255, 255, 255), "outside, the page"},
        // The one-pixel pen lies on the pixels' edge, half over each of two rows or columns.
        {{30, 10}, qRgb(127, 127, 127), "the top edge, the black pen"},
        {{30, 9}, qRgb(128, 128, 128), "the top edge, its outer half"},
        {{10, 25}, qRgb(127, 127, 127), "the left edge"},
    };
    // The mask drops the alpha byte, so only red, green and blue are compared.
    for (const auto& p : pixels)
        EXPECT_EQ(shown.pixel(p.at) & 0xFFFFFF, p.colour & 0xFFFFFF) << p.where;
}

// Fills one folder with files that cannot be loaded and checks the message for each. Some are bad
// in their content, some are not regular files, and some do not exist; a load that waited on the
// pipe or read the endless device to its end would hang the test.
TEST(PictureLoader, ReportsTheLoadersMessages)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("absent.bmp");
    // A missing folder has a message of its own, different from that of a missing file in a folder
    // that exists.
    const QString noFolder = dir.filePath("nofolder/absent.jpg");
    writeFile(dir.filePath("junk.ico"), QByteArray("not an icon"));
    writeFile(dir.filePath("junk.emf"), QByteArray(100, 'x'));
    writeFile(dir.filePath("junk.wmf"), QByteArray(100, 'x'));
    // A metafile header claiming a record of gigabytes (found by fuzzing): refused, not allocated.
    writeFile(dir.filePath("huge.wmf"),
              QByteArray::fromHex("d7cdc69a00ffffffffffffff2d00a00500000000b1520100090000031d00000000000264006400070000"
                                  "001b045000500015001400030000000000"));
    // An enhanced metafile whose description lies outside its header (found by fuzzing).
    writeFile(
        dir.filePath("outside.emf"),
        QByteArray::fromHex("010000005800000000000000004a000000000000000000000000000000000000180600001005000020454d4600"
                            "0001008400000003000000010000000000000081000000000000000000040000000300000e010000cb0000002b"
                            "000000180000000a0000000a00000032000000280000000e00000014000000000000001000000014000000"));
    writeFile(dir.filePath("p.tif"), QByteArray("II*"));
    // The content starts like a bitmap but the name says JPEG. The name decides, so the complaint
    // is libjpeg's about a missing start marker.
    writeFile(dir.filePath("p.jpeg"), QByteArray("BMnotjpeg"));
    QDir(dir.path()).mkdir("folder.bmp");
    // Files that never end or never open: a named pipe without a writer, the endless zero device.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.jpg")).constData(), 0600), 0);
    // A link is judged by what it leads to: here a device, which must be refused as not being a
    // regular file.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.jpeg")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.bmp")));
    // A local socket, which no open() reads, and a link to itself.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so that the copied name is followed by a null byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(dir.filePath("socket.bmp"));
    // Strictly less, which leaves room for that null byte; a long temporary path stops the test
    // here before the copy could run over the array.
    ASSERT_LT(socketName.size(), qsizetype(sizeof address.sun_path));
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The target is relative and names the link itself, so resolving it never ends and the system
    // reports too many links.
    ASSERT_EQ(::symlink("loop.jpeg", QFile::encodeName(dir.filePath("loop.jpeg")).constData()), 0);
    // Sparse: a byte over the cap costs no disk.
    QFile huge(dir.filePath("huge.bmp"));
    // The size is one byte over the shared constant, so the case follows the limit if it changes.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(maxPictureFileBytes + 1));
    huge.close();
    // The common frame of the opening errors: the quoted path, then the reason as a sentence.
    const auto cannotOpen = [&](const char* name, const QString& reason) {
        return QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2").arg(dir.filePath(name), reason);
    };
    const QString notRegular = QStringLiteral("Ce n’est pas un fichier ordinaire.");
    // The files "none" and "p.TIF" are not created, yet their message is about the extension, so
    // the extension is looked at before the file is opened. It is quoted as typed, with its
    // capitals.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {missing,
         QStringLiteral("Impossible d'ouvrir le fichier \"%1\". Le fichier spécifié est introuvable.").arg(missing)},
        {noFolder, QStringLiteral("Impossible d'ouvrir le fichier \"%1\". Le chemin d’accès spécifié est introuvable.")
                       .arg(noFolder)},
        {dir.filePath("folder.bmp"),
         QStringLiteral("Impossible d'ouvrir le fichier \"%1\". Accès refusé.").arg(dir.filePath("folder.bmp"))},
        {dir.filePath("junk.ico"), QStringLiteral("Icône incorrecte")},
        {dir.filePath("junk.emf"), QStringLiteral("Métafichier incorrect")},
        {dir.filePath("junk.wmf"), QStringLiteral("Métafichier incorrect")},
        {dir.filePath("huge.wmf"), QStringLiteral("Métafichier incorrect")},
        {dir.filePath("outside.emf"), QStringLiteral("Métafichier incorrect")},
        {dir.filePath("p.tif"), QStringLiteral("Extension de fichier image inconnue (.tif)")},
        {dir.filePath("p.TIF"), QStringLiteral("Extension de fichier image inconnue (.TIF)")},
        {dir.filePath("none"), QStringLiteral("Extension de fichier image inconnue (.)")},
        {dir.filePath("p.jpeg"), QStringLiteral("Erreur JPEG #53")},
        {dir.filePath("fifo.jpg"), cannotOpen("fifo.jpg", notRegular)},
        {dir.filePath("zero.jpeg"), cannotOpen("zero.jpeg", notRegular)},
        {dir.filePath("zero.bmp"), cannotOpen("zero.bmp", notRegular)},
        {dir.filePath("socket.bmp"), cannotOpen("socket.bmp", notRegular)},
        {dir.filePath("loop.jpeg"),
         cannotOpen("loop.jpeg", QStringLiteral("Le nom de fichier ne peut pas être résolu par le système."))},
        {dir.filePath("huge.bmp"),
         cannotOpen("huge.bmp",
                    QStringLiteral("Le fichier dépasse 512 Mo, la taille la plus grande qu’une image peut avoir."))},
    };
    for (const auto& c : cases) {
        // A new TImage for each case starts with Kind::None, so a kind left behind by a failed
        // load would show.
        TImage image;
        EXPECT_EQ(messageOf([&] { image.loadFromFile(c.path); }).toStdString(), c.message.toStdString());
        EXPECT_EQ(image.kind(), TImage::Kind::None) << "the picture changes only on success";
    }
    ::close(socket);
}

// Calls the translation directly with error numbers, since many of them cannot be provoked from a
// test.
TEST(PictureLoader, GivesEveryReasonForAFileThatWillNotOpenInFrench)
{
    // What open() and fstat() can report for a file opened for reading, and one nothing foresees.
    for (const int error :
         {ENOENT, ENOTDIR, EACCES, EPERM,  EISDIR,    ENAMETOOLONG, EMFILE, ENFILE, ETXTBSY, EBUSY, EIO,
          ELOOP,  ENXIO,   ENODEV, ENOMEM, EOVERFLOW, EFBIG,        EAGAIN, EINTR,  EINVAL,  ESTALE}) {
        const QString reason = openFailureReason(error, QStringLiteral("/tmp/p.bmp"));
        // A reason equal to the system's own text would mean that the number fell through
        // untranslated.
        EXPECT_NE(reason.toStdString(), std::string(std::strerror(error))) << error;
        EXPECT_FALSE(reason.isEmpty()) << error;
    }
}

// Previews keep the picture's proportions and fill the box in one direction, enlarging if need be:
// 1280 x 640 becomes 160 x 80, and a 16 x 16 icon grows to 160 x 160. Pictures that are damaged,
// or too costly for a preview, give none.
TEST(PicturePreview, FitsTheBoxOrShowsNothing)
{
    QTemporaryDir dir;
    const QSize box(160, 160);
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size; // invalid: no preview
    } cases[] = {
        {"wide.jpg", jpegFile(1280, 640, 3, 80, gradient), {160, 80}},
        {"grey.JPEG", jpegFile(300, 600, 1, 80, gradient), {80, 160}},
        {"wide.bmp", bmpFile(24, BmpCompression::None, 400, 200, {}, gradient), {160, 80}},
        {"small.ico", icoFile(), {160, 160}},
        {"page.wmf", wmfBytes(), {160, 160}},
        {"giant.jpg", jpegClaiming(13000, 13000), {}},
        {"giant.bmp", rleBmpClaiming(16000, 16000), {}},
        {"small-rle.bmp", rleBmpClaiming(400, 200), {160, 80}},
        // Under the opening's cap, but only decodable whole: 100 MB for a preview is too much.
        {"large-rle.bmp", rleBmpClaiming(5000, 5000), {}},
        // Its one sampled row alone would decode to more than a whole preview.
        {"wide-line.bmp",
         bmpFile(1, BmpCompression::None, 8'000'000, 1, palette16.mid(0, 2), [](int, int) { return 0u; }),
         {}},
        {"small-png.ico", icoHoldingPng(400, 200), {160, 80}},
        {"large-png.ico", icoHoldingPng(2500, 2000), {}},
        {"cmyk.jpg", jpegFile(8, 8, 4, 90, [](int, int) { return 0x10203040u; }), {}},
        {"empty.jpg", QByteArray(""), {}},
        {"junk.bmp", QByteArray("junk"), {}},
        {"progressive.jpg", jpegEmptyScans(800, 400, 1, 1), {160, 80}},
        // A progressive file holds all its coefficients while it is read: 72 MB here, over the preview's share.
        {"large-progressive.jpg", jpegEmptyScans(6000, 6000, 1, 1), {}},
        {"many-scans.jpg", jpegEmptyScans(800, 400, 1, 33), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        QImage preview;
        // Raising and returning a null image count alike as no preview, so the exception is
        // swallowed and the image stays null.
        try {
            preview = previewPicture(path, box);
        } catch (const Exception&) {
        }
        if (c.size.isValid())
            EXPECT_EQ(preview.size(), c.size);
        else
            EXPECT_TRUE(preview.isNull());
    }
    // The reduced decoding shows the picture's colours where they are: red on the left, blue on the right.
    const QString halves = dir.filePath("halves.jpg");
    // Two flat halves meet at x = 640, which falls at x = 80 in a preview an eighth as wide.
    writeFile(halves, jpegFile(1280, 640, 3, 90, [](int x, int) { return x < 640 ? 0xC02010u : 0x1030C0u; }));
    const QImage reduced = previewPicture(halves, box);
    ASSERT_EQ(reduced.size(), QSize(160, 80));
    // The samples are taken at the middle of each half, well away from the border where the
    // colours mix.
    for (const auto& [x, colour] : {std::pair{40, qRgb(0xC0, 0x20, 0x10)}, std::pair{120, qRgb(0x10, 0x30, 0xC0)}}) {
        const QRgb got = reduced.pixel(x, 40);
        // JPEG rounding moves a flat colour by a few levels.
        EXPECT_NEAR(qRed(got), qRed(colour), 6) << x;
        EXPECT_NEAR(qGreen(got), qGreen(colour), 6) << x;
        EXPECT_NEAR(qBlue(got), qBlue(colour), 6) << x;
    }
}

// Checks which pixels a bitmap's preview picks, by comparing it with the fully decoded picture at
// each depth.
TEST(PicturePreview, SamplesABitmapRowByRowAtEveryDepth)
{
    // 201 rows at the scale of 160 / 400 give 80.4, so the preview has 80 rows and each stands for
    // slightly more than 2.5 of the file's.
    const int w = 400, h = 201;
    // The index changes every 7 columns and every 5 rows, so a sample that is off by some pixels
    // can land on another colour.
    const auto index = [](int x, int y) { return std::uint32_t((x / 7 + y / 5) % 16); };
    const auto colour = [](int x, int y) { return std::uint32_t(x * 0x010203 + y * 0x030201); };
    const struct {
        const char* name;
        int bits;
        BmpCompression compression;
        QList<QRgb> palette;
        std::function<std::uint32_t(int, int)> value;
    } cases[] = {
        {"1 bit", 1, BmpCompression::None, palette16.mid(0, 2),
         [](int x, int y) { return std::uint32_t((x + y) % 2); }},
        {"4 bits", 4, BmpCompression::None, palette16, index},
        {"8 bits", 8, BmpCompression::None, palette16, index},
        {"16-bit fields", 16, BmpCompression::BitFields, {}, colour},
        {"24 bits", 24, BmpCompression::None, {}, colour},
        {"32 bits", 32, BmpCompression::None, {}, colour},
        {"RLE8, read whole", 8, BmpCompression::Rle8, palette16, index},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = bmpFile(c.bits, c.compression, w, h, c.palette, c.value);
        const QString path = dir.filePath("p.bmp");
        writeFile(path, bytes);
        const QImage preview = previewPicture(path, QSize(160, 160));
        ASSERT_EQ(preview.size(), QSize(160, 80));
        // Run-length files are only held to the preview's size, as they are decoded whole and not
        // sampled row by row.
        if (c.compression == BmpCompression::Rle8)
            continue;
        // Each preview pixel is the file's pixel nearest the centre of its cell.
        const QImage full = decodeBmp(bytes);
        // The centre of cell x is (x + 0.5) * 400 / 160, written in integers as (2x + 1) * 400 /
        // 320: cell 0 takes column 1 and cell 159 column 398. The last row taken is 159 * 201 /
        // 160 = 199, so the indices stay inside the picture.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(preview.pixel(x, y), full.pixel((2 * x + 1) * w / 320, (2 * y + 1) * h / 160))
                    << x << "," << y;
    }
}

// The extension is the part from the last dot of the file name, dot included and capitals kept. A
// dot in a folder's name does not count.
TEST(PictureLoader, ExtensionFollowsTheLastFolder)
{
    EXPECT_EQ(pictureExtension("/a/b.c/photo"), QString());
    EXPECT_EQ(pictureExtension("/a/b.c/photo.JPG"), QStringLiteral(".JPG"));
    // A backslash separates folders too, and so does the colon of a drive, so paths in the Windows
    // style give the same answers.
    EXPECT_EQ(pictureExtension("C:\\x.y\\z"), QString());
    EXPECT_EQ(pictureExtension("c:z.jpg"), QStringLiteral(".jpg"));
    EXPECT_EQ(pictureExtension("/a/archive.tar.jpeg"), QStringLiteral(".jpeg"));
}

} // namespace
