// Decoding run-length bitmaps at the extremes: a 120-megapixel RLE8 file of one-pixel runs (the
// longest valid picture data per pixel), 400 MB of codes that make no progress over a 4 x 4
// picture, and the preview of the latter. Real time; the opening allows 2 s, the preview 0.5 s.
#include <benchmark/benchmark.h>

#include <cstdint>

#include <QBuffer>
#include <QGuiApplication>

#include "platform/pictures/bmp.h"
#include "platform/pictures/picture_files.h"

namespace {

// An RLE8 file of two colours, black and white, with the given runs.
QByteArray rle8File(int width, int height, const QByteArray& runs)
{
    QByteArray file("BM");
    const auto put32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.append(char(v >> (8 * i)));
    };
    put32(0), put32(0), put32(14 + 40 + 8);
    put32(40), put32(std::uint32_t(width)), put32(std::uint32_t(height));
    put32(1 | 8 << 16), put32(1), put32(0), put32(0), put32(0), put32(2), put32(0);
    put32(0), put32(0xFFFFFF);
    return file + runs;
}

QByteArray oneRunPerPixel(int width, int height)
{
    QByteArray runs;
    runs.reserve(qsizetype(width) * height * 2 + 2 * height + 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            runs.append(char(1)).append(char(x & 1));
        runs.append(2, '\0');
    }
    return runs.append('\0').append(char(1));
}

QByteArray deltasGoingNowhere(qsizetype megabytes)
{
    QByteArray runs;
    runs.reserve(megabytes << 20);
    while (runs.size() < (megabytes << 20))
        runs.append("\0\2\0\0", 4);
    return runs;
}

void BM_DecodeRle8At120Megapixels(benchmark::State& state)
{
    const QByteArray file = rle8File(10954, 10954, oneRunPerPixel(10954, 10954));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeBmp(file));
}
BENCHMARK(BM_DecodeRle8At120Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DecodeNoProgressCodes(benchmark::State& state)
{
    const QByteArray file = rle8File(4, 4, deltasGoingNowhere(400));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeBmp(file));
}
BENCHMARK(BM_DecodeNoProgressCodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PreviewNoProgressCodes(benchmark::State& state)
{
    QByteArray file = rle8File(4, 4, deltasGoingNowhere(400));
    for (auto _ : state) {
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(bmpPreview(buffer, QSize(160, 160)));
    }
}
BENCHMARK(BM_PreviewNoProgressCodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setUpPictureReaders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
