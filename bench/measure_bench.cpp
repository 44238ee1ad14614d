// The sky level and the profiles of a 641 x 641 box on a 24-megapixel picture opened through
// "&Ouvrir", from a colour JPEG (24-bit pixels) and from a BMP (32-bit pixels), each next to a plain
// loop over the same pixels with the same single-precision running sums. The box moves across the
// picture between iterations, so neither side reads from a warm cache. Then the first total
// integration on the JPEG picture, next to the 32-bit conversion its annotation needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "app/application.h"
#include "app/tform1.h"
#include "ratio_reporter.h"
#include "support/scripted_prompter.h"
#include "support/star_fields.h"

namespace {

constexpr int side = 641;

// The n-th box: its start corner walks the picture in strides that share no factor with its size.
QPoint corner(int n)
{
    return {int((n * 1709LL) % (starfield::width - side)), int((n * 1021LL) % (starfield::height - side))};
}

// The windows that opened each picture file through their menu, kept until the ratios are out.
std::map<QString, std::unique_ptr<TForm1>> forms;

TForm1& opened(const QString& name)
{
    static QTemporaryDir dir;
    std::unique_ptr<TForm1>& form = forms[name];
    if (!form) {
        const QString path = dir.filePath(name);
        if (name.endsWith(QStringLiteral(".jpg")))
            starfield::writeJpeg(path, 3, false);
        else
            starfield::writeBmp(path);
        ScriptedPrompter prompter;
        const ScopedPrompter installed(prompter);
        prompter.files.push_back(path);
        form = std::make_unique<TForm1>();
        form->Ouvrir1->trigger();
    }
    return *form;
}

void placeBox(TForm1& form, int n)
{
    const QPoint at = corner(n);
    form.xdeb = at.x();
    form.ydeb = at.y();
    form.xfin = at.x() + side - 1;
    form.yfin = at.y() + side - 1;
}

// f(x, value) over one row of the box, straight from the buffer in the picture's own format.
template <class F> void plainRow(const QImage& image, int y, int x0, F&& f)
{
    const uchar* line = image.constScanLine(y);
    if (image.format() == QImage::Format_RGB888) {
        for (int x = x0; x < x0 + side; ++x) {
            const uchar* p = line + 3 * x;
            f(x, p[0] + 256 * p[1] + 65536 * p[2]);
        }
    } else {
        const QRgb* p = reinterpret_cast<const QRgb*>(line);
        for (int x = x0; x < x0 + side; ++x)
            f(x, qRed(p[x]) + 256 * qGreen(p[x]) + 65536 * qBlue(p[x]));
    }
}

void skyLevel(benchmark::State& state, const QString& name)
{
    TForm1& form = opened(name);
    int n = 0;
    for (auto _ : state) {
        placeBox(form, n++);
        form.fondciel();
        benchmark::DoNotOptimize(form.valfond);
    }
}

void plainSky(benchmark::State& state, const QString& name)
{
    const QImage image = opened(name).pic->bitmap()->image();
    int n = 0;
    for (auto _ : state) {
        const QPoint at = corner(n++);
        float sum = 0;
        for (int y = at.y(); y < at.y() + side; ++y)
            plainRow(image, y, at.x(), [&](int, int v) { sum += static_cast<float>(v); });
        benchmark::DoNotOptimize(sum);
    }
}

void integration(benchmark::State& state, const QString& name)
{
    TForm1& form = opened(name);
    int n = 0;
    for (auto _ : state) {
        placeBox(form, n++);
        form.Series1->clear();
        form.integration();
        benchmark::DoNotOptimize(form.profcol.data());
    }
}

// Both profiles in one pass, divided as the window divides them.
void plainProfiles(benchmark::State& state, const QString& name)
{
    const QImage image = opened(name).pic->bitmap()->image();
    std::vector<float> col(starfield::width), row(starfield::height);
    int n = 0;
    for (auto _ : state) {
        const QPoint at = corner(n++);
        std::fill(col.begin(), col.end(), 0.0f);
        std::fill(row.begin(), row.end(), 0.0f);
        for (int y = at.y(); y < at.y() + side; ++y) {
            float sum = 0;
            plainRow(image, y, at.x(), [&](int x, int v) {
                col[x] += static_cast<float>(v);
                sum += static_cast<float>(v);
            });
            row[y] = sum;
        }
        for (int x = at.x(); x < at.x() + side; ++x)
            col[x] = static_cast<float>(col[x] / static_cast<long double>((side - 1) * 1000));
        for (int y = at.y(); y < at.y() + side; ++y)
            row[y] = static_cast<float>(row[y] / static_cast<long double>((side - 1) * 1000));
        benchmark::DoNotOptimize(col.data());
        benchmark::DoNotOptimize(row.data());
    }
}

// The first total integration on a picture just opened from a JPEG: its annotation turns the
// annotated copy's 24-bit pixels into 32 bits before it draws.
void firstTotalIntegration(benchmark::State& state)
{
    TForm1& form = opened(QStringLiteral("field.jpg"));
    form.valfond = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.imglegende->assign(*form.imgbrute);
        placeBox(form, n++);
        form.integration();
        state.ResumeTiming();
        form.integtot();
    }
}
BENCHMARK(firstTotalIntegration)->Name("BM_FirstTotalIntegrationJpeg")->Unit(benchmark::kMillisecond)->UseRealTime();

// What that annotation cannot do without: Qt's own conversion of the picture to 32 bits.
void qtConversion(benchmark::State& state)
{
    const QImage image = opened(QStringLiteral("field.jpg")).imgbrute->image();
    QImage converted;
    for (auto _ : state) {
        state.PauseTiming();
        converted = QImage();
        state.ResumeTiming();
        converted = image.convertToFormat(QImage::Format_RGB32);
        benchmark::DoNotOptimize(converted.constBits());
    }
}
BENCHMARK(qtConversion)->Name("BM_QtConversionJpeg")->Unit(benchmark::kMillisecond)->UseRealTime();

const struct {
    const char* kind;
    const char* file;
} pictures[] = {{"Jpeg", "field.jpg"}, {"Bmp", "field.bmp"}};

void registerAll()
{
    using Measure = void (*)(benchmark::State&, const QString&);
    const struct {
        const char* name;
        Measure run;
    } measures[] = {{"BM_SkyLevel", skyLevel},
                    {"BM_PlainSky", plainSky},
                    {"BM_Integration", integration},
                    {"BM_PlainProfiles", plainProfiles}};
    for (const auto& p : pictures)
        for (const auto& m : measures)
            benchmark::RegisterBenchmark((std::string(m.name) + p.kind).c_str(), m.run, QString::fromLatin1(p.file))
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return runOffscreen(argc, argv, [](RatioReporter& reporter) {
        forms.clear();
        for (const auto& p : pictures) {
            const std::string kind = p.kind;
            reporter.printRatio(("sky level (fondciel), " + kind + " picture / plain loop").c_str(),
                                "BM_SkyLevel" + kind, "BM_PlainSky" + kind);
            reporter.printRatio(("profiles (integration), " + kind + " picture / plain loop").c_str(),
                                "BM_Integration" + kind, "BM_PlainProfiles" + kind);
        }
        reporter.printRatio("first total integration, Jpeg picture / Qt's 32-bit conversion",
                            "BM_FirstTotalIntegrationJpeg", "BM_QtConversionJpeg");
    });
}
