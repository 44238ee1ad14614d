#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QRadioButton>

#include "measure/arithmetic.h"
#include "platform/base/divide_round.h"
#include "platform/base/numtext.h"
#include "platform/controls/tstringgrid.h"
#include "platform/pictures/image_pixels.h"
#include "support/fixtures.h"
#include "support/picture_fixtures.h"

namespace {

const QList<QRgb> palette = {qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(250, 10, 200), qRgb(3, 250, 7),
                             qRgb(128, 129, 130), qRgb(201, 202, 255), qRgb(90, 1, 254),   qRgb(255, 254, 253)};

std::uint32_t bright(int x, int y)
{
    // Packs red, green and blue from high byte to low. Every channel stays within 200 to 255: at x
    // = 14, y = 6 red is 255 - 42 % 40 = 253, green 250 - 30 % 30 = 250 and blue 220.
    return std::uint32_t(255 - (x * 3) % 40) << 16 | std::uint32_t(250 - (y * 5) % 30) << 8 |
           std::uint32_t(200 + (x + y) % 55);
}

class OpenedPictures : public WindowTest {
protected:
    void open(const QString& name, const QByteArray& bytes)
    {
        const QString path = tempPath(dir, name);
        writeFile(path, bytes);
        // The path must be queued before the trigger, which asks the prompter for a file.
        prompter.files.push_back(path);
        form->Ouvrir1->trigger();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text.toStdString();
    }
    // The pixel as the read-out sees it, one canvas request per pixel.
    int canvasPixel(int x, int y) { return form->pic->canvas()->pixel(x, y); }

    QTemporaryDir dir;
};

// The profiles and the sky level of a box over the right and bottom edges of each kind of opened
// picture. The expected values are summed here one canvas read per pixel: the column profile row by
// row, the row profile column by column, each in single precision and divided by 1000 x the box's
// corner difference across it, and the sky level 0.001 x the sum over the product of the corner
// differences.
TEST_F(OpenedPictures, MeasurementsReadEveryFormatAsTheCanvasDoes)
{
    const int w = 37, h = 29;
    const auto index = [](int x, int y) { return std::uint32_t((x + 3 * y) % 8); };
    const struct {
        const char* name;
        QByteArray bytes;
        QImage::Format format;
    } cases[] = {
        {"colour.jpg", jpegFile(w, h, 3, 90, bright), QImage::Format_RGB888},
        {"grey.jpg", jpegFile(w, h, 1, 90, bright), QImage::Format_Indexed8},
        {"indexed.bmp", bmpFile(8, BmpCompression::None, w, h, palette, index), QImage::Format_Indexed8},
        {"rle.bmp", bmpFile(8, BmpCompression::Rle8, w, h, palette, index), QImage::Format_Indexed8},
        {"colour.bmp", bmpFile(24, BmpCompression::None, w, h, {}, bright), QImage::Format_RGB32},
        {"deep.bmp", bmpFile(32, BmpCompression::None, w, h, {}, bright), QImage::Format_RGB32},
    };
    // Valid coordinates end at 36 and 28, so columns 37 to 40 and rows 29 to 31 lie outside the
    // picture.
    const int x0 = 20, y0 = 11, x1 = w + 3, y1 = h + 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.name, c.bytes);
        ASSERT_EQ(form->pic->bitmap()->image().format(), c.format);

        std::vector<float> col(641), row(641);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                col[x] += static_cast<float>(canvasPixel(x, y));
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                row[y] += static_cast<float>(canvasPixel(x, y));
        measure::divideProfile(col.data(), x0, x1, measure::profileDivisor(y0, y1));
        measure::divideProfile(row.data(), y0, y1, measure::profileDivisor(x0, x1));
        // The float total soon passes 2^24 and rounds, so the order of additions matters to the
        // exact comparison below.
        float sum = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                sum += static_cast<float>(canvasPixel(x, y));
        // The divisor multiplies coordinate differences, here 20 * 20 = 400.
        const float level = static_cast<float>(checkedDivide(0.001L * sum, (y1 - y0) * (x1 - x0)));

        form->optinteg->setChecked(true);
        drag({x0, y0}, {x1, y1});
        for (int x = x0; x <= x1; ++x)
            ASSERT_EQ(form->profcol[x], col[x]) << "column " << x;
        for (int y = y0; y <= y1; ++y)
            ASSERT_EQ(form->proflig[y], row[y]) << "row " << y;
        form->optfond->setChecked(true);
        drag({x0, y0}, {x1, y1});
        EXPECT_EQ(form->valfond, level);
    }
}

// Stars measured on opened 8-bit pictures whose colour table is full or nearly so. The marks and
// the text take entries that hold their colours or that no pixel holds: below the smallest byte,
// above the largest, between them, or freed where entries repeat a colour; a table whose every
// entry is held and distinct leaves the drawn bitmap 32-bit. Every pixel reads as the annotation
// drawn on a 32-bit copy, and the clean bitmap keeps the opened pixels.
TEST_F(OpenedPictures, MarksOnAFullColourTableLeaveEveryPixelExact)
{
    const int w = 64, h = 40;
    // None of the entries is a colour of the marks: their green is never 128.
    QList<QRgb> distinct;
    for (int i = 0; i < 256; ++i)
        distinct.append(qRgb(i, 128, 255 - i));
    QList<QRgb> repeats = distinct;
    for (int i : {7, 90, 160})
        repeats[i + 1] = repeats[i];
    // The pixels hold each byte of `bytes` at least once (w x h > 256).
    const auto file = [&](const QList<QRgb>& table, int from, int to, std::vector<int> skipped) {
        std::vector<std::uint32_t> bytes;
        for (int b = from; b <= to; ++b)
            if (std::find(skipped.begin(), skipped.end(), b) == skipped.end())
                bytes.push_back(std::uint32_t(b));
        return bmpFile(8, BmpCompression::None, w, h, table,
                       [=](int x, int y) { return bytes[std::size_t(x + y * w) % bytes.size()]; });
    };
    const struct {
        const char* name;
        QByteArray bytes;
        QImage::Format drawn;
    } cases[] = {
        {"below.bmp", file(distinct, 3, 255, {}), QImage::Format_Indexed8},
        {"above.bmp", file(distinct, 0, 252, {}), QImage::Format_Indexed8},
        {"between.bmp", file(distinct, 0, 255, {100, 101, 102}), QImage::Format_Indexed8},
        // One entry below; the rest found among the bytes within one drawing.
        {"below-and-between.bmp", file(distinct, 1, 255, {100, 101}), QImage::Format_Indexed8},
        {"repeats.bmp", file(repeats, 0, 255, {}), QImage::Format_Indexed8},
        {"none.bmp", file(distinct, 0, 255, {}), QImage::Format_RGB32},
        // 236 grey levels, the entries above them free.
        {"grey.jpg", jpegFile(w, h, 1, 90, bright), QImage::Format_Indexed8},
    };
    // The box's middle row is 13; the text's corner (39, 20).
    const QPoint from(5, 5), to(40, 21), corner(39, 20);
    const auto expectDrawn = [&](const TBitmap& drawn, const QImage& expected, const QImage& opened) {
        bool shows = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(drawn.pixel(x, y), ImagePixels(expected)(x, y)) << x << "," << y;
                shows = shows || drawn.pixel(x, y) != ImagePixels(opened)(x, y);
            }
        EXPECT_TRUE(shows) << "the marks show";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.name, c.bytes);
        const QImage opened = form->imgbrute->image().copy();
        ASSERT_EQ(opened.format(), QImage::Format_Indexed8);
        form->valfond = 0;
        struct Mode {
            QRadioButton* button;
            AnnotationCanvas style;
            const TBitmap* drawn;
        };
        for (const Mode& m : {Mode{form->optinttot, AnnotationCanvas::Legend, form->imglegende},
                              Mode{form->optfwhm, AnnotationCanvas::Picture, form->pic->bitmap()}}) {
            SCOPED_TRACE(m.button->objectName().toStdString());
            m.button->setChecked(true);
            drag(from, to);
            const QPoint start(strToInt(form->gril->cell(0, form->nbmes)), 13);
            const QImage expected = annotatedImage(opened, m.style, form->gril->cell(2, form->nbmes), corner, start);
            expectDrawn(*m.drawn, expected, opened);
            EXPECT_EQ(m.drawn->image().format(), c.drawn);
        }
        EXPECT_EQ(form->imgbrute->image(), opened);
    }
}

} // namespace
