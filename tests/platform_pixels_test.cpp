/*
 * Checks with GoogleTest that pixels read, drawn on and decoded through TBitmap, ImagePixels,
 * TJPEGImage and the large-image functions agree with what QImage, QPainter or djpeg gives for the
 * same data. Small synthetic pictures come from the helpers at the top and from openedPictures(),
 * which feeds three of the drawing tests; two of those cross it with the drawings table. The
 * expected side takes a route of its own, such as a 32-bit conversion, a fresh canvas or a
 * QPainter, and is then compared pixel by pixel or row by row. Much rests on which images share a
 * pixel buffer, because a drawing has to leave the other holders of that buffer untouched. The
 * out-of-memory tests keep a RefuseLargeImages object alive for as long as a copy is to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/base/exceptions.h"
#include "platform/base/font.h"
#include "platform/pictures/bmp.h"
#include "platform/pictures/image_pixels.h"
#include "platform/pictures/jpeg.h"
#include "platform/pictures/large_image.h"
#include "platform/pictures/tbitmap.h"
#include "support/colour_fixtures.h"
#include "support/picture_fixtures.h"

namespace {

QImage decodedJpeg(int components)
{
    TJPEGImage jpeg;
    jpeg.loadFromData(jpegFile(23, 9, components, 85, gradient));
    return jpeg.bitmap();
}

// Indices 14 and 15 lie past a colour table of 14 entries.
QImage shortPalette()
{
    QImage image(19, 6, QImage::Format_Indexed8);
    image.setColorTable(palette16.mid(0, 14));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x + 3 * y) % 16));
    return image;
}

// The words are written through scanLine, so they are stored exactly as given. Alpha is 40 * x: at
// x = 3, y = 1 it is 120 with a stored red of 90, which a read that divided by alpha would turn
// into 191. The expected value is the 90.
QImage premultiplied()
{
    QImage image(7, 5, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgba(x * 30, y * 40, x * y, 40 * x);
    return image;
}

// Row y from x0 to x1 as the sums read it, run by run: each run starts where the one before ended.
std::vector<int> runValues(const ImagePixels& pixels, int y, int x0, int x1)
{
    std::vector<int> row;
    // The fold carries the column at which the next run has to start, beginning with x0. For
    // columns 2 to 5 of a row 4 wide, a run 2..3 hands on 4 and a run 4..5 hands on 6.
    const int next = pixels.foldRuns(y, x0, x1, x0, [&](auto values, int from, int to, int expected) {
        EXPECT_EQ(from, expected) << "runs in order, without a gap";
        for (int x = from; x <= to; ++x)
            row.push_back(values[x]);
        // The larger value keeps the carried column from moving backwards if a run is empty, with
        // its end before its start.
        return std::max(expected, to + 1);
    });
    // An empty range such as 3..2 expects the starting 3 back, since x1 + 1 is 3 as well. EXPECT
    // is used here because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(next, std::max(x0, x1 + 1)) << "the runs reach the row's end";
    return row;
}

// What a pixel reads as, through QImage's own colour lookup: -1 outside.
int referenceValue(const QImage& image, int x, int y)
{
    // QImage::pixel answers an outside position with a warning and an arbitrary number, so the
    // position is tested first. A null image has no valid position and reads as -1 everywhere.
    if (!image.valid(x, y))
        return -1;
    return colorValue(image.pixel(x, y));
}

TEST(PixelReads, EveryFormatReadsTheSameOneByOneAndRowByRow)
{
    // Over 13 x 4 pixels the sum goes up to 12 + 2 * 3 = 18, which wraps to 2, so indices stay
    // within 0 to 15, the range that 4 bits can hold.
    const auto index = [](int x, int y) { return std::uint32_t((x + 2 * y) % 16); };
    const struct {
        const char* name;
        QImage image;
        QImage::Format format;
    } cases[] = {
        {"colour JPEG, 24 bits", decodedJpeg(3), QImage::Format_RGB888},
        {"grey JPEG, 236 levels", decodedJpeg(1), QImage::Format_Indexed8},
        {"8-bit BMP", decodeBmp(bmpFile(8, BmpCompression::None, 13, 4, palette16, index)), QImage::Format_Indexed8},
        {"RLE8 BMP", decodeBmp(bmpFile(8, BmpCompression::Rle8, 13, 4, palette16, index)), QImage::Format_Indexed8},
        {"RLE4 BMP", decodeBmp(bmpFile(4, BmpCompression::Rle4, 13, 4, palette16, index)), QImage::Format_Indexed8},
        {"1-bit BMP",
         decodeBmp(bmpFile(1, BmpCompression::None, 13, 4, {qRgb(9, 8, 7), qRgb(250, 240, 230)},
                           [](int x, int y) { return std::uint32_t((x + y) % 2); })),
         QImage::Format_Mono},
        {"24-bit BMP", decodeBmp(bmpFile(24, BmpCompression::None, 13, 4, {}, gradient)), QImage::Format_RGB32},
        {"32-bit BMP", decodeBmp(bmpFile(32, BmpCompression::None, 13, 4, {}, gradient)), QImage::Format_RGB32},
        {"indices past the colour table", shortPalette(), QImage::Format_Indexed8},
        {"premultiplied, read as stored", premultiplied(), QImage::Format_ARGB32_Premultiplied},
        {"no image", QImage(), QImage::Format_Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this check a fixture that came out in another format would leave its own format
        // untested while the comparisons below still passed.
        ASSERT_EQ(c.image.format(), c.format) << "the fixture holds the format it stands for";
        TBitmap bitmap;
        bitmap.setImage(c.image);
        const ImagePixels pixels(c.image);
        const int w = c.image.width(), h = c.image.height();
        // Two rows above and below and three columns on either side are read as well, to cover the
        // outside answer. For the null image w and h are 0, so the loops still make four rows of
        // six reads, each expecting -1.
        for (int y = -2; y < h + 2; ++y) {
            const std::vector<int> row = runValues(pixels, y, -3, w + 2);
            // Columns -3 to w + 2 inclusive make w + 6 values. The size has to hold before row[x +
            // 3] is used below, where the added 3 turns column -3 into element 0.
            ASSERT_EQ(row.size(), static_cast<std::size_t>(w + 6));
            for (int x = -3; x <= w + 2; ++x) {
                const int expected = referenceValue(c.image, x, y);
                ASSERT_EQ(pixels(x, y), expected) << x << "," << y;
                ASSERT_EQ(row[x + 3], expected) << x << "," << y;
                ASSERT_EQ(bitmap.pixel(x, y), expected) << x << "," << y;
                ASSERT_EQ(bitmap.canvas()->pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

// Spells out the expected numbers by hand, so this test does not lean on QImage's colour lookup as
// the one above does.
TEST(PixelReads, RowsCutAtEitherEdgeOrWhollyOutside)
{
    // Row 0 counts 1 to 4 in red and row 1 counts 1 to 4 in blue. Red is the lowest byte of a
    // colour value and blue the third, so column 2 reads as 3 in row 0 and as 3 * 65536 in row 1;
    // a wrong row or column shows in the number.
    QImage image(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, qRgb(x + 1, 0, 0));
        image.setPixel(x, 1, qRgb(0, 0, x + 1));
    }
    const ImagePixels pixels(image);
    const struct {
        // Both ends are inclusive: row 1 from 2 to 5 gives columns 2 and 3, then -1 for columns 4
        // and 5. Rows 2 and -1 lie outside the two rows, and 3..2 is an empty range that yields no
        // values.
        int y, x0, x1;
        std::vector<int> expected;
    } cases[] = {
        {0, 0, 3, {1, 2, 3, 4}},   {1, 2, 5, {3 * 65536, 4 * 65536, -1, -1}},
        {0, -2, 0, {-1, -1, 1}},   {0, 5, 7, {-1, -1, -1}},
        {0, -4, -2, {-1, -1, -1}}, {2, 0, 1, {-1, -1}},
        {-1, 0, 1, {-1, -1}},      {0, 3, 2, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runValues(pixels, c.y, c.x0, c.x1), c.expected) << c.y << ": " << c.x0 << ".." << c.x1;
    }
}

TEST(LargeImages, LaidOutAsQImageLaysThemOutAndDetachedOnDrawing)
{
    const struct {
        int width, height;
        QImage::Format format;
    } cases[] = {
        {1501, 1003, QImage::Format_RGB888},   // 4.5 MB, odd width: padded scan lines
        {2999, 1401, QImage::Format_Indexed8}, // 4.2 MB
        {1201, 1001, QImage::Format_RGB32},    // 4.8 MB
        {40, 30, QImage::Format_RGB888},       // small: an ordinary image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        QImage image = largeImage(c.width, c.height, c.format);
        // Only the layout of this image is used; its pixels are never set or read.
        const QImage plain(c.width, c.height, c.format);
        ASSERT_EQ(image.size(), plain.size());
        ASSERT_EQ(image.format(), c.format);
        // Scan lines are padded to a multiple of four bytes: 1501 pixels of three bytes take 4503
        // and are stored in 4504.
        ASSERT_EQ(image.bytesPerLine(), plain.bytesPerLine());
        if (c.format == QImage::Format_Indexed8)
            image.setColorTable(palette16);
        // Each row is filled with its own number modulo 16, padding included, so row 501 holds 5
        // throughout. For the indexed image these bytes are also valid entries of the 16-colour
        // table.
        for (int y = 0; y < c.height; ++y)
            std::fill_n(image.scanLine(y), image.bytesPerLine(), uchar(y % 16));
        // Assigning a QImage shares its buffer until one side is written to. The setPixel below
        // therefore has to give image a buffer of its own first, while constScanLine reads the
        // shared side without detaching it.
        const QImage shared = image;
        // On an indexed image setPixel takes a table index instead of a colour, so the new value
        // must stay below 16. The last row was filled with 1400 % 16 = 8, which makes 3 a real
        // change.
        image.setPixel(c.width - 1, c.height - 1, c.format == QImage::Format_Indexed8 ? 3u : 0xFFFFFFFFu);
        EXPECT_EQ(shared.constScanLine(c.height - 1)[image.bytesPerLine() - 1], uchar((c.height - 1) % 16))
            << "a copy keeps the pixels it had";
        EXPECT_EQ(shared.constScanLine(c.height / 2)[0], uchar((c.height / 2) % 16));
    }
}

TEST(LargeImages, DrawableCopiesKeepTheirPixelsOrHoldWhatQImagesConversionGives)
{
    const auto filled = [](int w, int h, QImage::Format format) {
        QImage image(w, h, format);
        // Entries 14 and 15 lie past the table; entry 13 is half transparent.
        QList<QRgb> table = palette16.mid(0, 14);
        // Entry 13 is the last of the 14. The expected image comes from QImage's own conversion,
        // so that conversion decides how both the transparency and the bytes past the table turn
        // out.
        table[13] = qRgba(13, 14, 15, 128);
        if (format == QImage::Format_Indexed8)
            image.setColorTable(table);
        // Padding bytes are filled too. Outside the indexed format the value wraps at 256: byte 40
        // of row 0 is 280, stored as 24.
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < image.bytesPerLine(); ++i)
                image.scanLine(y)[i] = uchar(format == QImage::Format_Indexed8 ? (i + y) % 16 : i * 7 + y);
        // The two resolutions differ, so a copy that exchanged them would fail.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(1234);
        return image;
    };
    // 32-bit and 24-bit pixels are drawn on as they are; any other format as 32 bits.
    const struct {
        int width, height;
        QImage::Format format, drawn;
    } cases[] = {
        {1501, 1003, QImage::Format_RGB888, QImage::Format_RGB888},
        {23, 9, QImage::Format_RGB888, QImage::Format_RGB888},
        {1201, 1001, QImage::Format_RGB32, QImage::Format_RGB32},
        {23, 9, QImage::Format_ARGB32, QImage::Format_ARGB32},
        {2999, 1401, QImage::Format_Indexed8, QImage::Format_RGB32},
        {23, 9, QImage::Format_Indexed8, QImage::Format_RGB32},
        {2999, 1401, QImage::Format_Grayscale8, QImage::Format_RGB32},
        {21, 5, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.format);
        const QImage source = filled(c.width, c.height, c.format);
        const QImage copy = largeDrawableCopy(source);
        // Where the drawn format is the source's own, this conversion hands back the source pixels
        // themselves, and the copy is then compared with the source byte for byte.
        const QImage expected = source.convertToFormat(c.drawn);
        ASSERT_EQ(copy.format(), c.drawn);
        ASSERT_EQ(copy.size(), expected.size());
        // Equal content is not enough: a copy that still shared the buffer would let a later
        // drawing reach the source. Both sides are read with constBits, which does not detach.
        EXPECT_NE(copy.constBits(), source.constBits()) << "pixels of its own";
        EXPECT_EQ(copy.dotsPerMeterX(), 2835);
        EXPECT_EQ(copy.dotsPerMeterY(), 1234);
        // Only the bytes that belong to pixels are compared, since the padding has no defined
        // content: 23 pixels of three bytes are 69 out of a 72-byte line. With four bytes per
        // pixel the fourth one counts too, even in RGB32.
        const std::size_t rowBytes = std::size_t(c.width) * (c.drawn == QImage::Format_RGB888 ? 3 : 4);
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(std::memcmp(copy.constScanLine(y), expected.constScanLine(y), rowBytes), 0) << "row " << y;
    }
}

// The drawings of an annotation, each on a canvas of its own settings.
const struct {
    const char* name;
    // A lambda without captures converts to this plain function pointer. Each drawing is given the
    // canvas of a freshly made bitmap, so the colours and brush it sets do not reach the next one.
    // It has to alter at least one pixel of a 23 x 9 picture, which the first drawing test checks.
    void (*draw)(TCanvas&);
} drawings[] = {
    {"text on the opaque brush", [](TCanvas& c) { c.textOut(2, 1, QStringLiteral("12,5")); }},
    {"white text on a clear brush",
     [](TCanvas& c) {
         c.setFontColor(Qt::white);
         c.setBrushStyle(TCanvas::BrushStyle::Clear);
         // Starting three columns left of the picture has the text cut by the left edge.
         c.textOut(-3, 4, QStringLiteral("0.02"));
     }},
    // Ī reaches a pixel left of its advance, g and j a row below the line, the 2 a pixel right of it.
    {"glyphs past their box on a clear brush",
     [](TCanvas& c) {
         c.setBrushStyle(TCanvas::BrushStyle::Clear);
         c.textOut(1, -6, QStringLiteral("Īgj2"));
     }},
    {"glyphs past their box on the opaque brush", [](TCanvas& c) { c.textOut(1, -6, QStringLiteral("Īgj2")); }},
    {"a yellow line across the edge",
     [](TCanvas& c) {
         // The line ends at column 30 while the pictures end at column 22, so its last part has to
         // be clipped.
         c.moveTo(1, 7);
         c.setPenColor(Qt::yellow);
         c.lineTo(30, 2);
     }},
    {"a bitmap drawn over the corner",
     [](TCanvas& c) {
         TBitmap logo;
         // The 9 x 5 bitmap placed at 17, 6 overlaps a 23 x 9 picture only in columns 17 to 22 and
         // rows 6 to 8, so 18 of its 45 pixels land.
         logo.setImage(decodeBmp(bmpFile(24, BmpCompression::None, 9, 5, {}, gradient)));
         c.draw(17, 6, logo);
     }},
};

// 23 x 9 pictures in the formats a bitmap holds, and the format a drawing leaves: 8-bit palette
// and grey pixels stay 8-bit while the drawn colours find an entry that holds them or that no pixel
// holds.
struct Picture {
    const char* name;
    QImage image;
    // The format expected after a drawing, which may differ from that of image: the Grayscale8
    // picture ends as Indexed8 and the 1-bit one as RGB32.
    QImage::Format drawn;
};

std::vector<Picture> openedPictures()
{
    const auto index = [](int x, int y) { return std::uint32_t((x * 3 + y) % 16); };
    // 256 entries, none of them a colour the drawings use (their green is never 128); the pixels
    // hold 207 of them, up to 250.
    QImage full(23, 9, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 128, 255 - i));
    full.setColorTable(table);
    // 14 entries: bytes 14 and 15 read as black, and go on doing so.
    QImage pastTable(23, 9, QImage::Format_Indexed8);
    QImage grey(23, 9, QImage::Format_Grayscale8);
    pastTable.setColorTable(palette16.mid(0, 14));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 23; ++x) {
            // Neighbouring columns are 11 apart and there are only 9 rows, so no two pixels share
            // a value, and the largest is 22 * 11 + 8 = 250. This leaves 256 - 207 = 49 entries
            // that no pixel holds, such as 9, 10 and 251, more than the 18 pixels the overlapping
            // bitmap can bring.
            full.scanLine(y)[x] = uchar(x * 11 + y);
            pastTable.scanLine(y)[x] = uchar(index(x, y));
            grey.scanLine(y)[x] = uchar(x * 11 + y);
        }
    return {
        {"colour JPEG, 24 bits", decodedJpeg(3), QImage::Format_RGB888},
        {"grey JPEG, 236 levels", decodedJpeg(1), QImage::Format_Indexed8},
        {"8-bit BMP", decodeBmp(bmpFile(8, BmpCompression::None, 23, 9, palette16, index)), QImage::Format_Indexed8},
        {"bytes past the colour table", pastTable, QImage::Format_Indexed8},
        {"a full colour table", full, QImage::Format_Indexed8},
        {"grey levels", grey, QImage::Format_Indexed8},
        {"24-bit BMP", decodeBmp(bmpFile(24, BmpCompression::None, 23, 9, {}, gradient)), QImage::Format_RGB32},
        {"1-bit BMP",
         decodeBmp(bmpFile(1, BmpCompression::None, 23, 9, {qRgb(9, 8, 7), qRgb(250, 240, 230)},
                           [](int x, int y) { return std::uint32_t((x + y) % 2); })),
         QImage::Format_RGB32},
    };
}

TEST(Drawing, EveryFormatTakesTheDrawnPixelsOfItsThirtyTwoBitCopyAndLeavesItsSharersAlone)
{
    for (const auto& [name, picture, drawn] : openedPictures())
        for (const auto& d : drawings)
            for (const bool shared : {true, false}) {
                SCOPED_TRACE(name);
                SCOPED_TRACE(d.name);
                SCOPED_TRACE(shared ? "pixels shared" : "pixels of its own");
                // A deep copy is needed: a plain assignment would share the buffer with picture,
                // and a drawing that wrongly wrote into it would change both sides of the
                // comparison below.
                const QImage kept = picture.copy();
                TBitmap bitmap, expected;
                // In the first case the bitmap holds the same buffer as picture and has to part
                // from it before drawing. In the second the temporary copy is gone after this
                // statement, so the bitmap is the only holder of its pixels.
                bitmap.setImage(shared ? picture : picture.copy());
                expected.setImage(picture.convertToFormat(QImage::Format_RGB32));
                d.draw(*bitmap.canvas());
                d.draw(*expected.canvas());
                int changed = 0;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x) {
                        ASSERT_EQ(bitmap.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
                        // Counted against the untouched copy. If a drawing left no trace, the
                        // comparison above would pass without having tested anything.
                        changed += bitmap.pixel(x, y) != ImagePixels(kept)(x, y);
                    }
                EXPECT_GT(changed, 0) << "the drawing shows";
                EXPECT_EQ(bitmap.image().format(), drawn);
                EXPECT_EQ(picture, kept) << "the image it shared keeps its pixels";
            }
}

// Looks for state that a canvas carries from one text to the next. One bitmap takes the whole
// sequence on a single canvas, while for each text a new bitmap starts from the previous result
// with a new canvas. A repeated text comes back at another position, and some come back on the
// other brush, so anything kept from its first drawing must still fit.
TEST(Drawing, TextsOneAfterAnotherOnOneCanvasDrawAsEachOnACanvasOfItsOwn)
{
    // Texts of other widths and reaches in turn, some coming back, on either brush.
    const struct {
        QString text;
        QPoint at;
        TCanvas::BrushStyle brush;
    } texts[] = {
        {QStringLiteral("3,0"), {1, 0}, TCanvas::BrushStyle::Solid},
        {QStringLiteral("12345,67"), {2, -4}, TCanvas::BrushStyle::Solid},
        {QStringLiteral("3,0"), {9, 1}, TCanvas::BrushStyle::Solid},
        {QStringLiteral("Īgj2"), {0, -6}, TCanvas::BrushStyle::Clear},
        {QStringLiteral("-1"), {12, -3}, TCanvas::BrushStyle::Clear},
        {QStringLiteral("Īgj2"), {5, -5}, TCanvas::BrushStyle::Solid},
        {QStringLiteral("12345,67"), {-4, 2}, TCanvas::BrushStyle::Clear},
        {QStringLiteral("-1"), {3, 0}, TCanvas::BrushStyle::Solid},
    };
    for (const auto& [name, picture, drawn] : openedPictures()) {
        SCOPED_TRACE(name);
        TBitmap one;
        one.setImage(picture);
        QImage expected = picture;
        for (const auto& t : texts) {
            SCOPED_TRACE(t.text.toStdString());
            // The canvas keeps its brush between texts, so it is set anew for each one, and in the
            // same order as on the fresh canvas.
            one.canvas()->setBrushStyle(t.brush);
            one.canvas()->textOut(t.at.x(), t.at.y(), t.text);
            TBitmap own;
            own.setImage(expected);
            own.canvas()->setBrushStyle(t.brush);
            own.canvas()->textOut(t.at.x(), t.at.y(), t.text);
            // Hands this round's picture to the next, where a new bitmap takes it up. The expected
            // side thus gathers the texts drawn so far without ever reusing a canvas.
            expected = own.image();
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    ASSERT_EQ(one.pixel(x, y), own.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(Drawing, NumberTextsDrawPixelForPixelAsAPainterLaysThemOut)
{
    // Every ordered pair of the characters of number texts (kerning moves a glyph by its
    // neighbour), then texts the measurements write, each on the picture as it was.
    const QString characters = QStringLiteral("0123456789,.-");
    std::vector<QString> texts;
    // 13 characters give 169 ordered pairs; with the nine longer texts below, 178 texts are drawn
    // on each of four pictures with each of two brushes.
    for (const QChar a : characters)
        for (const QChar b : characters)
            texts.push_back(QString(a) + b);
    for (const char* t : {"0,02", "-1,0", "12345,67", "3.0", "-0.15", "1", "98765432,10", "7-7..,,", "11,1"})
        texts.push_back(QString::fromLatin1(t));
    QFont font = layoutFont();
    // Has to be set before the metrics are made, because QFontMetrics keeps the font as it was at
    // construction.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);

    const int width = 72, height = 18;
    QImage rgb32(width, height, QImage::Format_RGB32), palette(width, height, QImage::Format_Indexed8),
        grey(width, height, QImage::Format_Grayscale8);
    palette.setColorTable(palette16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb32.setPixel(x, y, gradient(x, y) | 0xFF000000u);
            palette.scanLine(y)[x] = uchar((x + 3 * y) % 16);
            // The largest value is 71 * 3 + 17 = 230, so the grey levels do not wrap.
            grey.scanLine(y)[x] = uchar(x * 3 + y);
        }
    const QImage pictures[] = {rgb32, rgb32.convertToFormat(QImage::Format_RGB888), palette, grey};
    const QPoint at(3, 2);
    for (const QImage& picture : pictures)
        for (const bool solid : {true, false}) {
            SCOPED_TRACE(picture.format());
            SCOPED_TRACE(solid ? "opaque brush" : "clear brush");
            // One canvas for every text, as a picture keeps its canvas from star to star.
            TBitmap bitmap;
            if (!solid) {
                // Set once, before the first picture arrives. The comparisons for the clear brush
                // therefore also require the font colour and the brush to outlast every setImage
                // in the loop below.
                bitmap.canvas()->setFontColor(Qt::white);
                bitmap.canvas()->setBrushStyle(TCanvas::BrushStyle::Clear);
            }
            for (const QString& text : texts) {
                SCOPED_TRACE(text.toStdString());
                // Puts the original picture back, so each text is drawn alone instead of on top of
                // the previous ones.
                bitmap.setImage(picture);
                bitmap.canvas()->textOut(at.x(), at.y(), text);
                QImage expected = picture.convertToFormat(QImage::Format_RGB32);
                {
                    // The inner block ends the painter before the image is read, so nothing is
                    // still being painted on expected when its pixels are compared.
                    QPainter painter(&expected);
                    painter.setRenderHint(QPainter::TextAntialiasing, false);
                    painter.setFont(font);
                    // The opaque brush is reproduced as a white box, as wide as the text's advance
                    // and as high as the font, filled before the glyphs so that they lie on top.
                    // Parts of glyphs that reach outside the box are still drawn.
                    if (solid)
                        painter.fillRect(QRect(at, QSize(metrics.horizontalAdvance(text), metrics.height())),
                                         Qt::white);
                    painter.setPen(solid ? Qt::black : Qt::white);
                    // textOut takes the top left corner of the text, whereas drawText with a point
                    // takes the baseline, hence the added ascent.
                    painter.drawText(QPoint(at.x(), at.y() + metrics.ascent()), text);
                }
                int ink = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        ASSERT_EQ(bitmap.pixel(x, y), colorValue(expected.pixel(x, y))) << x << "," << y;
                        ink += expected.pixel(x, y) == (solid ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
                    }
                EXPECT_GT(ink, 0) << "the glyphs show";
            }
        }
}

// The bitmap shares its pixels with picture, so drawing on it calls for a copy first. When that
// copy is refused, the exception must come before the bitmap has changed in any way.
TEST(Drawing, WithoutMemoryForItsCopyABitmapRaisesAndStaysAsItWas)
{
    for (const auto& [name, picture, drawn] : openedPictures())
        for (const auto& d : drawings) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(d.name);
            TBitmap bitmap;
            bitmap.setImage(picture);
            // Made after the pictures are decoded and handed over, and destroyed at the end of
            // each round, so the next bitmap is set up without the refusal.
            const RefuseLargeImages refused;
            // Caught by hand instead of with EXPECT_THROW, because the message is checked as well.
            // An exception of another type passes this handler and fails the test.
            try {
                d.draw(*bitmap.canvas());
                ADD_FAILURE() << "no exception";
            } catch (const EOutOfResources& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Mémoire insuffisante"));
            }
            // The same address shows that the bitmap still holds the shared buffer, which equal
            // pixels alone would not prove.
            EXPECT_EQ(bitmap.image().constBits(), picture.constBits()) << "still the shared pixels";
            EXPECT_EQ(bitmap.image(), picture);
        }
}

TEST(Drawing, ATextWhoseSecondColourFindsNoEntryLeavesTheBoxUndrawnWhenMemoryRunsOut)
{
    // Pixels of its own holding 255 of 256 entries, none white or black: the box's white would
    // take the last one, the glyphs' black finds none, and the 32-bit copy is refused.
    QImage picture(16, 16, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 128, 255 - i));
    picture.setColorTable(table);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, uint((x + 16 * y) % 255));
    TBitmap bitmap;
    // The deep copy makes the bitmap sole holder of its pixels, so it could be drawn on in place,
    // and it keeps picture untouched as the reference.
    bitmap.setImage(picture.copy());
    const RefuseLargeImages refused;
    EXPECT_THROW(bitmap.canvas()->textOut(2, 1, QStringLiteral("12,5")), EOutOfResources);
    // The table is compared separately because comparing indexed images looks only at the colours
    // their pixels show. If entry 255 had been turned from 255, 128, 0 into white, no pixel would
    // reveal it.
    EXPECT_EQ(bitmap.image().colorTable(), picture.colorTable());
    EXPECT_EQ(bitmap.image(), picture);
}

TEST(LargeImages, ALargeColourJpegDecodesAsDjpegDecodesIt)
{
    // The directory and the file in it are deleted when this object is destroyed, so it has to
    // outlive both decoders' reading of the path.
    QTemporaryDir dir;
    const QString path = dir.filePath("large.jpg");
    writeFile(path, jpegFile(1501, 1003, 3, 80, gradient));
    // A null result stays null through the conversion, and the test is then skipped, since there
    // is nothing to compare with.
    const QImage expected = djpegDecode(path).convertToFormat(QImage::Format_RGB888);
    if (expected.isNull())
        GTEST_SKIP() << "djpeg is not installed";
    ASSERT_EQ(expected.size(), QSize(1501, 1003));

    TJPEGImage jpeg;
    jpeg.loadFromFile(path);
    const QImage decoded = jpeg.bitmap();
    ASSERT_EQ(decoded.format(), QImage::Format_RGB888);
    // The match must be exact, with no tolerance for rounding. 3 * 1501 = 4503 bytes are compared,
    // which leaves out the one padding byte at the end of each line.
    for (int y = 0; y < decoded.height(); ++y)
        ASSERT_EQ(std::memcmp(decoded.constScanLine(y), expected.constScanLine(y), 3 * 1501), 0) << "row " << y;
}

} // namespace
