// What a user waits for on a 24-megapixel picture opened through "&Ouvrir", in each pixel format
// the openings give (32-bit from a 24-bit BMP, 24-bit from a colour JPEG, 8-bit palette from an
// 8-bit BMP, grey levels from a grey JPEG): the sky level, the profiles, the total integration and
// the FWHM of boxes from 64 to 4000 pixels square, each next to a raw loop over the same buffer
// (bench/raw_loops.cpp) and a memcpy of the box's rows; the total integration and the FWHM also
// next to that loop with a plain program's drawing of the star. The box moves across the picture between
// iterations, so no side reads from a warm cache. Then the first star after an opening, whose
// drawing needs a copy of the picture, next to one memcpy of the picture into a buffer in use.
// Every time is a median of five repetitions, run in a random order among the others'; the
// ratios and the nanoseconds per pixel come last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "app/application.h"
#include "app/tform1.h"
#include "platform/controls/tstringgrid.h"
#include "ratio_reporter.h"
#include "raw_loops.h"
#include "support/scripted_prompter.h"
#include "support/star_fields.h"

namespace {

const struct Kind {
    const char* name;
    const char* file;
} kinds[] = {{"Rgb32", "field24.bmp"}, {"Rgb888", "field.jpg"}, {"Palette", "field8.bmp"}, {"Grey", "grey.jpg"}};

const int sides[] = {64, 256, 1024, 4000};

// About the level of the fields' sky, so a star's total sums a few columns.
constexpr float sky = 1600;

// The n-th box of a side: its start corner walks the picture in strides that share no factor with its size.
QPoint corner(int n, int side)
{
    return {int((n * 1709LL) % (starfield::width - side + 1)), int((n * 1021LL) % (starfield::height - side + 1))};
}

// The windows that opened each picture file through their menu, kept until the ratios are out.
std::map<std::string, std::unique_ptr<TForm1>> forms;

TForm1& opened(const Kind& kind)
{
    static QTemporaryDir dir;
    std::unique_ptr<TForm1>& form = forms[kind.name];
    if (!form) {
        const QString name = QString::fromLatin1(kind.file);
        const QString path = dir.filePath(name);
        if (name == QLatin1String("field.jpg"))
            starfield::writeJpeg(path, 3, false);
        else if (name == QLatin1String("grey.jpg"))
            starfield::writeJpeg(path, 1, false);
        else
            starfield::writeBmp(path, name == QLatin1String("field8.bmp") ? 8 : 24);
        ScriptedPrompter prompter;
        const ScopedPrompter installed(prompter);
        prompter.files.push_back(path);
        form = std::make_unique<TForm1>();
        form->Ouvrir1->trigger();
        if (!prompter.boxes.empty())
            std::fprintf(stderr, "%s: %s\n", kind.file, qPrintable(prompter.boxes.front().text));
    }
    return *form;
}

void placeBox(TForm1& form, QPoint at, int side)
{
    form.xdeb = at.x();
    form.ydeb = at.y();
    form.xfin = at.x() + side - 1;
    form.yfin = at.y() + side - 1;
}

enum class Step { Sky, Profiles, TotalIntegration, Fwhm };

// One measurement of the window, as the release of the box runs it.
void measureStep(TForm1& form, int n, int side, Step step)
{
    placeBox(form, corner(n, side), side);
    // The table of stars stays at its first rows, as a user's does.
    form.nbmes = 0;
    switch (step) {
    case Step::Sky:
        form.fondciel();
        form.valfond = sky;
        break;
    case Step::Profiles:
        form.Series1->clear();
        form.integration();
        break;
    case Step::TotalIntegration:
        form.Series1->clear();
        form.integration();
        form.integtot();
        break;
    case Step::Fwhm:
        form.Series1->clear();
        form.integration();
        form.FWHM();
        break;
    }
    benchmark::DoNotOptimize(form.profcol.data());
}

// The window of the picture as just opened, after one step before the timing: the first
// drawing's copy of the picture is the first star's cost, timed on its own. A FWHM leaves the
// displayed picture drawn on, in the format a drawing keeps.
TForm1& prepared(const Kind& kind, int side, Step step)
{
    TForm1& form = opened(kind);
    form.imglegende->assign(*form.imgbrute);
    form.pic->setBitmap(form.imgbrute);
    form.valfond = sky;
    measureStep(form, 0, side, step);
    return form;
}

// One measurement per iteration.
void ours(benchmark::State& state, const Kind& kind, int side, Step step)
{
    TForm1& form = prepared(kind, side, step);
    int n = 1;
    for (auto _ : state)
        measureStep(form, n++, side, step);
}

// The raw loop of the same step over the buffer of the picture it reads.
void rawLoop(benchmark::State& state, const Kind& kind, int side, Step step)
{
    const QImage image = prepared(kind, side, step).pic->bitmap()->image();
    int table[256];
    const raw::Buffer buffer = raw::bufferOf(image, table);
    std::vector<float> col(starfield::width), row(starfield::height);
    int n = 0;
    for (auto _ : state) {
        const QPoint at = corner(n++, side);
        const int x1 = at.x() + side - 1, y1 = at.y() + side - 1;
        if (step == Step::Sky)
            benchmark::DoNotOptimize(raw::boxSum(buffer, at.x(), at.y(), x1, y1));
        else if (step == Step::Profiles)
            raw::profiles(buffer, at.x(), at.y(), x1, y1, col.data(), row.data());
        else
            benchmark::DoNotOptimize(raw::star(buffer, at.x(), at.y(), x1, y1, sky, col.data(), row.data()));
        benchmark::DoNotOptimize(col.data());
    }
}

// The raw loop of a star and the drawing a plain program makes of it, on a copy of the picture
// (8-bit ones as grey bytes): the total integration's text on a clear brush, the FWHM's on a box.
void plainDrawing(benchmark::State& state, const Kind& kind, int side, Step step)
{
    const QImage image = prepared(kind, side, step).pic->bitmap()->image();
    int table[256];
    const raw::Buffer buffer = raw::bufferOf(image, table);
    QImage canvas = image.depth() == 8 ? image.convertToFormat(QImage::Format_Grayscale8) : image.copy();
    std::vector<float> col(starfield::width), row(starfield::height);
    const bool fwhm = step == Step::Fwhm;
    int n = 0;
    for (auto _ : state) {
        const QPoint at = corner(n++, side);
        benchmark::DoNotOptimize(raw::drawnStar(buffer, at.x(), at.y(), at.x() + side - 1, at.y() + side - 1, sky,
                                                col.data(), row.data(), canvas, fwhm ? 1 : 2, fwhm));
    }
}

// A memcpy of the box's rows into a buffer in use.
void memcpyBox(benchmark::State& state, const Kind& kind, int side)
{
    const QImage image = opened(kind).imgbrute->image();
    const std::size_t rowBytes = std::size_t(side) * std::size_t(image.depth() / 8);
    std::vector<uchar> to(rowBytes * std::size_t(side));
    int n = 0;
    for (auto _ : state) {
        const QPoint at = corner(n++, side);
        for (int y = 0; y < side; ++y)
            raw::copy(to.data() + y * rowBytes, image.constScanLine(at.y() + y) + at.x() * (image.depth() / 8),
                      rowBytes);
        benchmark::DoNotOptimize(to.data());
    }
}

// The first total integration or FWHM after an opening: the bitmap it draws on still shares the
// opened pixels.
void firstStar(benchmark::State& state, const Kind& kind, Step step)
{
    TForm1& form = opened(kind);
    form.valfond = sky;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.imglegende->assign(*form.imgbrute);
        form.pic->setBitmap(form.imgbrute);
        placeBox(form, corner(n++, 64), 64);
        form.nbmes = 0;
        form.Series1->clear();
        form.integration();
        state.ResumeTiming();
        if (step == Step::TotalIntegration)
            form.integtot();
        else
            form.FWHM();
    }
}

// One memcpy of the whole picture into a buffer in use: the least a copy of it costs.
void memcpyPicture(benchmark::State& state, const Kind& kind)
{
    const QImage image = opened(kind).imgbrute->image();
    std::vector<uchar> to(std::size_t(image.sizeInBytes()), 1);
    for (auto _ : state) {
        raw::copy(to.data(), image.constBits(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
}

const struct {
    const char* name;
    Step step;
    const char* limit;
    // The raw loop with a plain program's drawing, for the steps that draw.
    const char* plain;
} steps[] = {{"Sky", Step::Sky, "RawSky", nullptr},
             {"Profiles", Step::Profiles, "RawProfiles", nullptr},
             {"TotalIntegration", Step::TotalIntegration, "RawTotalIntegration", "PlainTotalIntegration"},
             {"Fwhm", Step::Fwhm, "RawFwhm", "PlainFwhm"}};

std::string name(const std::string& what, const Kind& kind, int side = 0)
{
    return "BM_" + what + "_" + kind.name + (side ? "_" + std::to_string(side) : std::string());
}

void configure(benchmark::internal::Benchmark* b, double minTime)
{
    b->Unit(benchmark::kMillisecond)->MinTime(minTime)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
}

void registerAll()
{
    for (const Kind& kind : kinds)
        for (int side : sides) {
            // A 4000-pixel box takes about 20 ms: a repetition of a few iterations would be one sample.
            const double minTime = side >= 4000 ? 0.4 : 0.1;
            for (const auto& s : steps)
                configure(benchmark::RegisterBenchmark(name(s.name, kind, side).c_str(), ours, kind, side, s.step),
                          minTime);
            for (const auto& s : steps)
                configure(benchmark::RegisterBenchmark(name(s.limit, kind, side).c_str(), rawLoop, kind, side, s.step),
                          minTime);
            for (const auto& s : steps)
                if (s.plain)
                    configure(benchmark::RegisterBenchmark(name(s.plain, kind, side).c_str(), plainDrawing, kind, side,
                                                           s.step),
                              minTime);
            configure(benchmark::RegisterBenchmark(name("Memcpy", kind, side).c_str(), memcpyBox, kind, side), minTime);
        }
    for (const Kind& kind : kinds) {
        configure(benchmark::RegisterBenchmark(name("FirstTotalIntegration", kind).c_str(), firstStar, kind,
                                               Step::TotalIntegration),
                  0.3);
        configure(benchmark::RegisterBenchmark(name("FirstFwhm", kind).c_str(), firstStar, kind, Step::Fwhm), 0.3);
        configure(benchmark::RegisterBenchmark(name("MemcpyPicture", kind).c_str(), memcpyPicture, kind), 0.3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    // The repetitions of every benchmark run in a random order among all the others', so a change
    // in the machine's state during the run (its clock, what else it runs) falls on one repetition
    // of many benchmarks, which the medians leave out, rather than on every repetition of a few.
    std::vector<char*> args(argv, argv + argc);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    });
    if (!given)
        args.push_back(interleaving.data());
    int count = int(args.size());
    args.push_back(nullptr);
    return runOffscreen(count, args.data(), [](RatioReporter& reporter) {
        forms.clear();
        const double megapixels = double(starfield::width) * starfield::height;
        std::printf("\nns per pixel: ours, raw loop, memcpy of the box's rows\n");
        for (const Kind& kind : kinds)
            for (int side : sides)
                for (const auto& s : steps) {
                    const double px = double(side) * side;
                    const double a = reporter.seconds[name(s.name, kind, side)];
                    const double b = reporter.seconds[name(s.limit, kind, side)];
                    const double c = reporter.seconds[name("Memcpy", kind, side)];
                    if (a > 0 && b > 0)
                        std::printf("%-16s %-7s %4d^2: %7.3f %7.3f %7.3f\n", s.name, kind.name, side, a / px * 1e9,
                                    b / px * 1e9, c / px * 1e9);
                }
        for (const Kind& kind : kinds) {
            const double m = reporter.seconds[name("MemcpyPicture", kind)];
            if (m > 0)
                std::printf("first star, %-7s: total integration %.3f ms, FWHM %.3f ms, memcpy of the picture %.3f ms "
                            "(%.3f ns per pixel)\n",
                            kind.name, reporter.seconds[name("FirstTotalIntegration", kind)] * 1e3,
                            reporter.seconds[name("FirstFwhm", kind)] * 1e3, m * 1e3, m / megapixels * 1e9);
        }
        std::printf("\n");
        for (const Kind& kind : kinds)
            for (int side : sides)
                for (const auto& s : steps)
                    reporter.printRatio(
                        (std::string(s.name) + ", " + kind.name + " " + std::to_string(side) + "^2 / raw loop").c_str(),
                        name(s.name, kind, side), name(s.limit, kind, side));
        for (const Kind& kind : kinds)
            for (int side : sides)
                for (const auto& s : steps)
                    if (s.plain)
                        reporter.printRatio((std::string(s.name) + ", " + kind.name + " " + std::to_string(side) +
                                             "^2 / raw loop and a plain drawing")
                                                .c_str(),
                                            name(s.name, kind, side), name(s.plain, kind, side));
        for (const Kind& kind : kinds) {
            reporter.printRatio(
                ("first total integration, " + std::string(kind.name) + " / memcpy of the picture").c_str(),
                name("FirstTotalIntegration", kind), name("MemcpyPicture", kind));
            reporter.printRatio(("first FWHM, " + std::string(kind.name) + " / memcpy of the picture").c_str(),
                                name("FirstFwhm", kind), name("MemcpyPicture", kind));
        }
    });
}
