#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/application.h"
#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "measure/picture_pixels.h"
#include "ratio_reporter.h"

// The profile computation and the sky level over a 641 x 641 box, each next to a plain loop that
// sums the same pixels straight from the image buffer.
namespace {

constexpr int side = 641;

QImage starField()
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x + 3 * y) & 255));
    return image;
}

TForm1& window()
{
    static TForm1* form = [] {
        auto* f = new TForm1;
        TBitmap bitmap;
        bitmap.setImage(starField());
        f->pic->setBitmap(&bitmap);
        f->xdeb = 0;
        f->ydeb = 0;
        f->xfin = side - 1;
        f->yfin = side - 1;
        return f;
    }();
    return *form;
}

float plainSum(const QImage& image)
{
    float sum = 0;
    for (int y = 0; y < side; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x)
            sum += static_cast<float>(colorValue(row[x]));
    }
    return sum;
}

void BM_PlainLoop(benchmark::State& state)
{
    const QImage image = window().pic->bitmap()->image();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSum(image));
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

void BM_Integration(benchmark::State& state)
{
    TForm1& form = window();
    for (auto _ : state) {
        form.Series1->clear();
        form.integration();
        benchmark::DoNotOptimize(form.profcol.data());
    }
}
BENCHMARK(BM_Integration)->Unit(benchmark::kMicrosecond);

// The two passes of the profiles alone, without the chart, to show where the time goes.
void BM_ProfileSums(benchmark::State& state)
{
    TForm1& form = window();
    for (auto _ : state) {
        measure::PicturePixels pixel(*form.pic);
        std::fill(form.profcol.begin(), form.profcol.end(), 0.0f);
        std::fill(form.proflig.begin(), form.proflig.end(), 0.0f);
        measure::addProfileSums(pixel, 0, 0, side - 1, side - 1, form.profcol.data(), form.proflig.data());
        benchmark::DoNotOptimize(form.profcol.data());
    }
}
BENCHMARK(BM_ProfileSums)->Unit(benchmark::kMicrosecond);

void BM_SkyLevel(benchmark::State& state)
{
    TForm1& form = window();
    for (auto _ : state) {
        form.fondciel();
        benchmark::DoNotOptimize(form.valfond);
    }
}
BENCHMARK(BM_SkyLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreen(argc, argv, [](RatioReporter& reporter) {
        reporter.printRatio("profiles (integration) / plain loop", "BM_Integration", "BM_PlainLoop");
        reporter.printRatio("sky level (fondciel) / plain loop", "BM_SkyLevel", "BM_PlainLoop");
    });
}
