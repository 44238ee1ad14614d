#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/fixtures.h"
#include "support/picture_fixtures.h"

// Valid bitmaps that only our own decoding reads right, opened through the window: the working
// picture, the raw image and the annotated image hold the same exact colours.
namespace {

int value(QRgb c)
{
    return qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
}

class BitmapColours : public WindowTest {
protected:
    // Opens the bytes through the menu and checks every pixel of the three images, row by row
    // from the top, as expected gives them.
    void expectOpens(const char* name, const QByteArray& bytes, const std::vector<std::vector<int>>& expected)
    {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, bytes);
        prompter.boxes.clear();
        prompter.files.push_back(path);
        form->Ouvrir1->trigger();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text.toStdString();
        const int h = int(expected.size()), w = int(expected[0].size());
        ASSERT_EQ(form->imgbrute->width(), w);
        ASSERT_EQ(form->imgbrute->height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(form->pic->bitmap()->pixel(x, y), expected[y][x]) << "pic " << x << "," << y;
                EXPECT_EQ(form->imgbrute->pixel(x, y), expected[y][x]) << "imgbrute " << x << "," << y;
                EXPECT_EQ(form->imglegende->pixel(x, y), expected[y][x]) << "imglegende " << x << "," << y;
            }
    }
    QTemporaryDir dir;
};

// Colour 0 is neither black nor white, so a pixel left at 0 bytes or at stale memory is told apart.
const QList<QRgb> palette = {qRgb(20, 120, 220), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
const int c0 = value(palette[0]), c1 = value(palette[1]), c2 = value(palette[2]), c3 = value(palette[3]);

// Fills and frees blocks of the size a small picture's pixels take, so that memory the decoder
// does not write reads as something other than colour 0.
void dirtyFreeMemory(std::size_t bytes)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) {
        void* block = std::malloc(bytes);
        std::memset(block, 0xA5, bytes);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
}

TEST_F(BitmapColours, PixelsThatRunsSkipReadAsColourZero)
{
    const struct {
        const char* name;
        int bits, width, height;
        QByteArray runs;
        std::vector<std::vector<int>> expected;
    } cases[] = {
        // Bottom row: a literal run of three and an early end of line; a delta of (2, 1) over the
        // second row to the third, a run of two, an early end of the bitmap.
        {"rle8.bmp",
         8,
         6,
         4,
         QByteArray::fromHex("0003010203000000000202010202"
                             "0001"),
         {{c0, c0, c0, c0, c0, c0}, {c0, c0, c2, c2, c0, c0}, {c0, c0, c0, c0, c0, c0}, {c1, c2, c3, c0, c0, c0}}},
        // Bottom row: a run of five alternating nibbles, an end of line; a literal run of three
        // nibbles, a delta of (1, 1), a run of two, then the data stops without an end code.
        {"rle4.bmp",
         4,
         7,
         3,
         QByteArray::fromHex("0512"
                             "0000"
                             "00033120"
                             "00020101"
                             "0233"),
         {{c0, c0, c0, c0, c3, c3, c0}, {c3, c1, c2, c0, c0, c0, c0}, {c1, c2, c1, c2, c1, c0, c0}}},
        {"end-at-once.bmp", 8, 5, 3, QByteArray::fromHex("0001"),
         std::vector<std::vector<int>>(3, std::vector<int>(5, c0))},
        // A run of two, then a run whose colour byte is missing: it sets nothing.
        {"cut-in-a-run.bmp", 8, 4, 2, QByteArray::fromHex("020104"), {{c0, c0, c0, c0}, {c1, c1, c0, c0}}},
    };
    for (const auto& c : cases) {
        for (int opening = 0; opening < 2; ++opening) {
            dirtyFreeMemory(std::size_t((c.width + 3) / 4 * 4 * c.height));
            expectOpens(c.name, rleBmpFile(c.bits, c.width, c.height, palette, c.runs), c.expected);
        }
    }
}

TEST_F(BitmapColours, WideBitFieldChannelsKeepTheirTopEightBits)
{
    // Each case: one pixel built from its channel values, and the colour it reads as. A channel of
    // eight bits or fewer is shifted up with its low bits zero; a wider one keeps its top eight.
    const struct {
        const char* name;
        int bits;
        std::uint32_t red, green, blue;
        std::uint32_t pixel;
        QRgb colour;
    } cases[] = {
        {"10-11-10.bmp", 32, 0x7FE00000, 0x001FFC00, 0x000003FF, 0x3FFu << 21 | 0x400u << 10 | 0x155u,
         qRgb(255, 128, 85)},
        {"11-11-10.bmp", 32, 0xFFE00000, 0x001FFC00, 0x000003FF, 0x7FFu << 21 | 0x155u << 10 | 0x200u,
         qRgb(255, 42, 128)},
        // The top two bits, an alpha that a 40-byte header does not name, are ignored.
        {"10-10-10-2.bmp", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000u | 0x200u << 20 | 0x3FFu << 10 | 0x001u,
         qRgb(128, 255, 0)},
        {"7-18-7.bmp", 32, 0xFE000000, 0x01FFFF80, 0x0000007F, 0x7Fu << 25 | 0x2AAAAu << 7 | 0x01u, qRgb(254, 170, 2)},
        {"6-17-5.bmp", 32, 0x0FC00000, 0x003FFFE0, 0x0000001F, 0x3Fu << 22 | 0x1FFFFu << 5 | 0x10u,
         qRgb(252, 255, 128)},
        {"8-12-8.bmp", 32, 0x0FF00000, 0x000FFF00, 0x000000FF, 0x12u << 20 | 0xABCu << 8 | 0x34u, qRgb(18, 171, 52)},
        {"3-10-3.bmp", 16, 0xE000, 0x1FF8, 0x0007, 5u << 13 | 0x2AAu << 3 | 7u, qRgb(160, 170, 224)},
        {"1-9-2.bmp", 16, 0x0800, 0x07FC, 0x0003, 1u << 11 | 0x100u << 2 | 3u, qRgb(128, 128, 192)},
    };
    for (const auto& c : cases) {
        const std::uint32_t pixel = c.pixel;
        // The second pixel is black, so a mask read from the wrong place shows.
        const QByteArray bytes =
            bitFieldsBmpFile(c.bits, 2, 1, c.red, c.green, c.blue, [pixel](int x, int) { return x == 0 ? pixel : 0u; });
        expectOpens(c.name, bytes, {{value(c.colour), 0}});
    }
}

TEST_F(BitmapColours, OldOs2TableEndsWhereThePixelsStart)
{
    const QList<QRgb> three = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200)};
    const int r = value(three[0]), g = value(three[1]), b = value(three[2]);
    const struct {
        const char* name;
        int bits;
        QList<QRgb> palette;
        std::vector<std::vector<int>> expected;
    } cases[] = {
        {"os2-8-bit-three.bmp", 8, three, {{r, g, b, r}, {g, b, r, g}}},
        {"os2-4-bit-three.bmp", 4, three, {{r, g, b, r}, {g, b, r, g}}},
        // A table of all 2^n entries reads as before.
        {"os2-1-bit-full.bmp", 1, three.mid(0, 2), {{r, g, r, g}, {g, r, g, r}}},
    };
    for (const auto& c : cases) {
        const int entries = int(c.palette.size());
        expectOpens(
            c.name,
            os2BmpFile(c.bits, 4, 2, c.palette, [entries](int x, int y) { return std::uint32_t((x + y) % entries); }),
            c.expected);
    }
}

} // namespace
