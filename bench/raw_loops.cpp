/*
 * Sums pixel values over a box of an image with plain loops, and reads the pixel block at the end
 * of a file in two ways. bufferOf() turns a QImage into a bare view, and a switch on its bytes per
 * pixel picks the loop for that layout once per call, not per pixel. star() builds on profiles(),
 * and drawnStar() on star(), reusing the column profile it leaves behind. Box corners are
 * inclusive and are not checked against the picture.
 */
#include "raw_loops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFontMetrics>
#include <QPainter>

namespace raw {

namespace {

// The value of pixel x of a row, read the way the buffer holds it.
struct Words {
    // Gives red + 256 * green + 65536 * blue with the top byte ignored: 0xFF102030 becomes 16 +
    // 8192 + 3145728 = 3153936. The other two readers yield the same number for the same colour.
    int operator()(const uchar* line, int x, const int*) const
    {
        const quint32 w = reinterpret_cast<const quint32*>(line)[x];
        return int((w >> 16) & 255) + int(w & 0xff00) + int((w & 255) << 16);
    }
};
struct Triples {
    int operator()(const uchar* line, int x, const int*) const
    {
        const uchar* p = line + 3 * static_cast<qsizetype>(x);
        return p[0] + 256 * p[1] + 65536 * p[2];
    }
};
// The colour was worked out beforehand by bufferOf(), so a pixel costs one lookup.
struct Indices {
    int operator()(const uchar* line, int x, const int* table) const { return table[line[x]]; }
};

template <class Read> float sumOf(const Buffer& b, int x0, int y0, int x1, int y1)
{
    const Read read;
    // One pixel value, at most 16777215, is exact in a float, but a larger sum is rounded at each
    // step. The result thus depends on the order of adding, row by row from the left.
    float sum = 0;
    for (int y = y0; y <= y1; ++y) {
        const uchar* line = b.bits + y * b.stride;
        for (int x = x0; x <= x1; ++x)
            sum += static_cast<float>(read(line, x, b.table));
    }
    return sum;
}

// Fills both profiles in one pass. Columns are added to, so the caller must clear them first; rows
// are assigned. Both arrays are indexed by picture coordinates, so they must reach x1 and y1.
template <class Read> void sumsOf(const Buffer& b, int x0, int y0, int x1, int y1, float* col, float* row)
{
    const Read read;
    for (int y = y0; y <= y1; ++y) {
        const uchar* line = b.bits + y * b.stride;
        float sum = 0;
        for (int x = x0; x <= x1; ++x) {
            const float v = static_cast<float>(read(line, x, b.table));
            col[x] += v;
            sum += v;
        }
        row[y] = sum;
    }
}

} // namespace

// The result owns nothing: the image and the table must outlive it, and the image must not be
// changed meanwhile.
Buffer bufferOf(const QImage& image, int (&table)[256])
{
    const int bytes = image.depth() / 8;
    if (bytes == 1) {
        const QList<QRgb> colours = image.colorTable();
        for (int i = 0; i < 256; ++i) {
            // Indices beyond the colour table count as black, so any byte value can be looked up.
            const QRgb c = i < colours.size() ? colours[i] : 0;
            table[i] = qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
        }
    }
    return {image.constBits(), image.bytesPerLine(), bytes, table};
}

float boxSum(const Buffer& picture, int x0, int y0, int x1, int y1)
{
    switch (picture.bytesPerPixel) {
    case 4:
        return sumOf<Words>(picture, x0, y0, x1, y1);
    case 3:
        return sumOf<Triples>(picture, x0, y0, x1, y1);
    default:
        return sumOf<Indices>(picture, x0, y0, x1, y1);
    }
}

void profiles(const Buffer& picture, int x0, int y0, int x1, int y1, float* col, float* row)
{
    std::fill(col + x0, col + x1 + 1, 0.0f);
    std::fill(row + y0, row + y1 + 1, 0.0f);
    switch (picture.bytesPerPixel) {
    case 4:
        sumsOf<Words>(picture, x0, y0, x1, y1, col, row);
        break;
    case 3:
        sumsOf<Triples>(picture, x0, y0, x1, y1, col, row);
        break;
    default:
        sumsOf<Indices>(picture, x0, y0, x1, y1, col, row);
        break;
    }
    // The divisors come from the differences of the corners, so the box must span at least two
    // columns and two rows. For rows 0 to 10, eleven pixels of 1000 in a column give 11000 / 10000
    // = 1.1.
    const long double colDivisor = (y1 - y0) * 1000, rowDivisor = (x1 - x0) * 1000;
    for (int x = x0; x <= x1; ++x)
        col[x] = static_cast<float>(col[x] / colDivisor);
    for (int y = y0; y <= y1; ++y)
        row[y] = static_cast<float>(row[y] / rowDivisor);
}

float star(const Buffer& picture, int x0, int y0, int x1, int y1, float sky, float* col, float* row)
{
    profiles(picture, x0, y0, x1, y1, col, row);
    float peak = 0;
    for (int x = x0; x <= x1; ++x)
        if (col[x] > peak)
            peak = col[x];
    // Halfway between sky and peak. With a sky of 2 and a peak of 10 the level is 6, and columns
    // of 5, 6, 7 and 10 total 17: a column equal to the level is left out, and the sky is not
    // subtracted.
    const float level = static_cast<float>((static_cast<long double>(peak) - sky) / 2 + sky);
    float total = 0;
    for (int x = x0; x <= x1; ++x)
        if (col[x] > level)
            total += col[x];
    return total;
}

float drawnStar(const Buffer& picture, int x0, int y0, int x1, int y1, float sky, float* col, float* row,
                QImage& canvas, int decimals, bool opaque)
{
    const float total = star(picture, x0, y0, x1, y1, sky, col, row);
    int peak = x0;
    // Of equally high columns the leftmost wins.
    for (int x = x0; x <= x1; ++x)
        if (col[x] > col[peak])
            peak = x;
    // A total of 12345 with two decimals reads 1.23.
    const QString text = QString::number(total / 10000.0, 'f', decimals);
    // Built on the first call and shared by later ones.
    static const QFont font = [] {
        QFont f(QStringLiteral("Liberation Sans Narrow"));
        f.setPixelSize(11);
        f.setStyleStrategy(QFont::NoAntialias);
        return f;
    }();
    QPainter painter(&canvas);
    painter.setFont(font);
    const QPoint corner(x1 - 1, y1 - 1);
    const QFontMetrics metrics = painter.fontMetrics();
    if (opaque)
        painter.fillRect(QRect(corner, QSize(metrics.horizontalAdvance(text), metrics.height())), Qt::white);
    painter.setPen(Qt::black);
    // drawText() takes the baseline, so the ascent is added to put the top of the text at the
    // corner, over the white box.
    painter.drawText(QPoint(corner.x(), corner.y() + metrics.ascent()), text);
    painter.setPen(Qt::yellow);
    painter.drawLine(QPoint(peak, y0 + (y1 - y0) / 2), corner);
    return total;
}

void copy(void* to, const void* from, std::size_t bytes)
{
    std::memcpy(to, from, bytes);
}

// Returns the first byte of the last pixelBytes bytes, 0 to 255, or -1 on failure.
int readInPieces(const char* path, std::size_t pixelBytes)
{
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    struct stat status;
    const off_t size = fstat(file, &status) == 0 ? status.st_size : -1;
    // MAP_FAILED also stands for a file that is too short or a size that could not be read, so one
    // test below covers them all.
    void* mapped = size >= off_t(pixelBytes) && pixelBytes > 0
                       ? mmap(nullptr, pixelBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                       : MAP_FAILED;
    int first = -1;
    if (mapped != MAP_FAILED) {
        // Merely a hint; the result is ignored because the copy works with ordinary pages too.
        madvise(mapped, pixelBytes, MADV_HUGEPAGE);
        auto* to = static_cast<uchar*>(mapped);
        constexpr std::size_t piece = std::size_t(1) << 20;
        const std::unique_ptr<uchar[]> buffer(new uchar[piece]);
        const off_t from = size - off_t(pixelBytes);
        std::size_t done = 0;
        while (done < pixelBytes) {
            // A short read is fine, as the next one continues from done. For 1000 bytes of file
            // and 800 of pixels, reading starts at 200.
            const ssize_t n = pread(file, buffer.get(), std::min(piece, pixelBytes - done), from + off_t(done));
            if (n <= 0)
                break;
            std::memcpy(to + done, buffer.get(), std::size_t(n));
            done += std::size_t(n);
        }
        // The byte is fetched before the mapping goes away, and only if everything arrived.
        if (done == pixelBytes)
            first = to[0];
        munmap(mapped, pixelBytes);
    }
    ::close(file);
    return first;
}

// Holds the whole file and a copy of its tail at the same time. It needs a pixelBytes of at least
// 1, since the first byte is returned.
int readAndCopy(const char* path, std::size_t pixelBytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return -1;
    std::fseek(file, 0, SEEK_END);
    const std::size_t size = std::size_t(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    const std::unique_ptr<uchar[]> data(new uchar[size]);
    const std::size_t read = std::fread(data.get(), 1, size, file);
    std::fclose(file);
    // The second test also keeps size - pixelBytes from wrapping below zero.
    if (read != size || pixelBytes > size)
        return -1;
    const std::unique_ptr<uchar[]> pixels(new uchar[pixelBytes]);
    std::memcpy(pixels.get(), data.get() + (size - pixelBytes), pixelBytes);
    return pixels[0];
}

} // namespace raw
