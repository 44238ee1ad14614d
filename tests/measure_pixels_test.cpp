#include <gtest/gtest.h>

#include <vector>

#include "measure/arithmetic.h"
#include "platform/base/divide_round.h"
#include "support/fixtures.h"
#include "support/picture_fixtures.h"

namespace {

const QList<QRgb> palette = {qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(250, 10, 200), qRgb(3, 250, 7),
                             qRgb(128, 129, 130), qRgb(201, 202, 255), qRgb(90, 1, 254),   qRgb(255, 254, 253)};

std::uint32_t bright(int x, int y)
{
    return std::uint32_t(255 - (x * 3) % 40) << 16 | std::uint32_t(250 - (y * 5) % 30) << 8 |
           std::uint32_t(200 + (x + y) % 55);
}

class OpenedPictures : public WindowTest {
protected:
    void open(const QString& name, const QByteArray& bytes)
    {
        const QString path = tempPath(dir, name);
        writeFile(path, bytes);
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
        float sum = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                sum += static_cast<float>(canvasPixel(x, y));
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

} // namespace
