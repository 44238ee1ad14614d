// Opening 24-megapixel JPEG files through the window (colour baseline, colour progressive, grey),
// each against djpeg with the same settings and against libjpeg decoding the file into one
// whole-image buffer, the least any opening can do. Time and peak resident memory, side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <jpeglib.h>
#include <malloc.h>

#include "app/application.h"
#include "app/tform1.h"
#include "peak_memory.h"
#include "ratio_reporter.h"
#include "support/scripted_prompter.h"
#include "support/star_fields.h"

namespace {

// Compares three ways of decoding the same JPEG: the window's menu action, a direct libjpeg decode
// and a djpeg child process. Each picture is written on first use into a temporary directory and
// shared by the ways that read it. registerAll names every run by joining a way's prefix to a
// field's kind, and the lambda in main rebuilds those names to find times and counters, so the two
// must change together. Two memory checks and three pictures near the size cap have no reference
// run and report their figures alone.
struct Field {
    const char* kind;
    int components;
    bool progressive;
    std::vector<const char*> djpegOptions;
};
// The Grey options mirror the quantizing that decodeIntoOneBuffer sets up for one component: 236
// colours, Floyd-Steinberg dithering, one pass. Change both together, or the references no longer
// do the same work. BM_MemoryOpenAndOneBox takes the first entry as its picture.
const Field fields[] = {
    {"Baseline", 3, false, {}},
    {"Progressive", 3, true, {}},
    {"Grey", 1, false, {"-colors", "236", "-dither", "fs", "-onepass"}},
};

QString fieldPath(const Field& field)
{
    // Static, so the directory and its pictures last until the program exits and later benchmarks
    // reuse them. Callers ask for the path before their timed loop, which keeps the writing out of
    // the figures.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(field.kind) + QStringLiteral(".jpg"));
    if (!QFile::exists(path))
        starfield::writeJpeg(path, field.components, field.progressive);
    return path;
}

void openThroughWindow(benchmark::State& state, const Field& field)
{
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    const QString path = fieldPath(field);
    auto form = std::make_unique<TForm1>();
    double peak = 0;
    for (auto _ : state) {
        // Each opening starts from empty images, so the growth is that of one opening.
        state.PauseTiming();
        // The raw picture may not exist before a first opening, hence the test.
        if (form->imgbrute)
            form->imgbrute->setImage(QImage());
        form->imglegende->setImage(QImage());
        form->pic->clear();
        prompter.files.push_back(path);
        const PeakGrowth growth;
        state.ResumeTiming();
        form->Ouvrir1->trigger();
        peak = growth.megabytes();
        benchmark::DoNotOptimize(form->imgbrute->image().constBits());
    }
    // An opening that goes well shows no message box, so one left here marks the run as failed,
    // with the last box's text as the error.
    if (!prompter.boxes.empty())
        state.SkipWithError(prompter.boxes.back().text.toUtf8().constData());
    state.counters["peak_MB"] = peak;
    form.reset();
}

// The in-memory limit: the file read whole, decoded with the window's settings into one buffer.
void decodeIntoOneBuffer(benchmark::State& state, const Field& field)
{
    const QString path = fieldPath(field);
    double peak = 0;
    for (auto _ : state) {
        // Taken before the file is read, so the growth covers the compressed bytes as well as the
        // decoded pixels.
        const PeakGrowth growth;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray data = file.readAll();
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        // libjpeg reads straight from this memory without copying it, so data has to outlive the
        // decoding.
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        jpeg_read_header(&cinfo, TRUE);
        // jpeg_read_header fills in default settings and jpeg_start_decompress acts on them, so
        // changes to them belong between the two calls.
        cinfo.dct_method = JDCT_FLOAT;
        if (field.components == 1) {
            cinfo.quantize_colors = TRUE;
            cinfo.desired_number_of_colors = 236;
            cinfo.two_pass_quantize = FALSE;
            cinfo.dither_mode = JDITHER_FS;
        }
        jpeg_start_decompress(&cinfo);
        // The output sizes are final only once decompression has started. Rows are packed without
        // padding: 5 colour pixels take 15 bytes, while 5 quantized grey ones take 5, one palette
        // index each.
        const std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * cinfo.output_height]);
        // jpeg_read_scanlines advances output_scanline itself, which both moves the row pointer on
        // and ends the loop.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.get() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        peak = growth.megabytes();
        benchmark::DoNotOptimize(pixels.get());
    }
    state.counters["peak_MB"] = peak;
}

// The time includes starting the process, reading the file and writing the PNM output. The
// decoding happens in another process, so no peak memory is recorded here and main prints only a
// time ratio for it.
void djpeg(benchmark::State& state, const Field& field)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (program.isEmpty()) {
        state.SkipWithError("djpeg is not installed");
        return;
    }
    QStringList arguments = {QStringLiteral("-dct"), QStringLiteral("float")};
    for (const char* option : field.djpegOptions)
        arguments << QString::fromLatin1(option);
    // djpeg expects its switches ahead of the file name, so the path goes last.
    arguments << QStringLiteral("-pnm") << fieldPath(field);
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, arguments);
        // No time limit: the default of 30 seconds could cut a slow run short and pass it off as a
        // finished one.
        p.waitForFinished(-1);
    }
}

// A left-button drag over the picture, as the mouse gives it: the release measures the box.
void measureOneBox(TForm1& form, QPoint from, QPoint to)
{
    // Qt tells the button that caused an event from those held after it: a move has no causing
    // button, and a release no longer lists the left one as held. sendEvent delivers at once, so
    // the handlers have run by the time measureOneBox returns.
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(type, QPointF(at), form.pic->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(form.pic, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
}

// Memory of one opening and one sky box on the 24-megapixel file: at most three decoded copies.
void BM_MemoryOpenAndOneBox(benchmark::State& state)
{
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    const QString path = fieldPath(fields[0]);
    long growth = 0;
    double decoded = 0;
    for (auto _ : state) {
        TForm1 form;
        // Read after the window is built, so its own memory stays out of the growth. This is
        // resident memory before and after, not a peak.
        const long before = statusKb("VmRSS:");
        prompter.files.push_back(path);
        form.Ouvrir1->trigger();
        measureOneBox(form, QPoint(100, 100), QPoint(140, 130));
        growth = statusKb("VmRSS:") - before;
        decoded = double(form.imgbrute->image().sizeInBytes());
    }
    if (!prompter.boxes.empty())
        state.SkipWithError(prompter.boxes.back().text.toUtf8().constData());
    state.counters["resident_growth_MB"] = double(growth) / 1024;
    // Growth is in kB and the decoded size in bytes: 140625 kB over a picture of 96000000 bytes
    // gives 1.5 copies. Without a decoded picture the counter is 0 rather than a division by zero.
    state.counters["decoded_copies"] = decoded > 0 ? double(growth) * 1024 / decoded : 0;
}
BENCHMARK(BM_MemoryOpenAndOneBox)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 13000 x 13000 JPEG of a few hundred bytes: refused from its header, quickly and without memory.
void BM_MemoryRefuseClaimedGiant(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("giant.jpg");
    {
        // An 8 x 8 frame whose header is rewritten to claim 13000 x 13000.
        QImage tiny(8, 8, QImage::Format_RGB888);
        tiny.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        tiny.save(&buffer, "JPEG");
        // After the two marker bytes come a two-byte length and one byte of precision, so height
        // and width start 5 bytes in, two big-endian bytes each. 0x32C8 is 13000, which claims 169
        // megapixels.
        const qsizetype sof = bytes.indexOf(QByteArray::fromHex("ffc0"));
        bytes.replace(sof + 5, 4, QByteArray::fromHex("32c832c8"));
        // Closed by its destructor at the end of this block, so the bytes are on disk before the
        // window opens the path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    TForm1 form;
    long growth = 0;
    for (auto _ : state) {
        const long before = statusKb("VmRSS:");
        prompter.files.push_back(path);
        form.Ouvrir1->trigger();
        // Keeps the largest growth of all the iterations; one that shrinks memory leaves it
        // unchanged.
        growth = std::max(growth, statusKb("VmRSS:") - before);
    }
    // Exactly one box per iteration is expected. The count is compared first, so back() is not
    // reached when no box was shown.
    if (benchmark::IterationCount(prompter.boxes.size()) != state.iterations() ||
        !prompter.boxes.back().text.startsWith(QStringLiteral("Image trop grande")))
        state.SkipWithError("the claimed giant was not refused");
    state.counters["resident_growth_MB"] = double(growth) / 1024;
}
BENCHMARK(BM_MemoryRefuseClaimedGiant)->Unit(benchmark::kMillisecond)->Iterations(20);

// Valid pictures just under the 120-megapixel cap, the slowest a file may open: noise at quality 90,
// which is all the decoding can be held to. Opened through the window like the others.
const Field nearCap[] = {
    {"NearCapBaseline", 3, false, {}},
    {"NearCapProgressive", 3, true, {}},
    {"NearCapGrey", 1, false, {}},
};
// The largest square under the cap: 10954 squared is 119990116, while 10955 squared is 120012025.
constexpr int nearCapSide = 10954;

QString nearCapPath(const Field& field)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(field.kind) + QStringLiteral(".jpg"));
    if (!QFile::exists(path)) {
        // A fixed seed gives the same picture on every run. The lambda holds it by reference, so
        // the sequence carries on from row to row instead of repeating.
        unsigned seed = 7;
        starfield::writeJpegRows(path, nearCapSide, nearCapSide, field.components, field.progressive,
                                 [&](int, unsigned char* rgb) {
                                     for (int x = 0; x < nearCapSide * 3; ++x) {
                                         seed = seed * 1103515245u + 12345u;
                                         // The shift keeps the top five bits, 0 to 31, so samples
                                         // range from 40 to 71. The low bits of such a generator
                                         // repeat after short periods and would make poorer noise.
                                         rgb[x] = static_cast<unsigned char>(40 + (seed >> 27));
                                     }
                                 });
    }
    return path;
}

void openNearTheCap(benchmark::State& state, const Field& field)
{
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    const QString path = nearCapPath(field);
    double peak = 0, decoded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new window for each opening, built and destroyed while the clock is stopped, so only
        // the menu action is timed.
        auto form = std::make_unique<TForm1>();
        prompter.files.push_back(path);
        const PeakGrowth growth;
        state.ResumeTiming();
        form->Ouvrir1->trigger();
        state.PauseTiming();
        peak = growth.megabytes();
        decoded = form->imgbrute ? double(form->imgbrute->image().sizeInBytes()) / (1 << 20) : 0;
        form.reset();
        state.ResumeTiming();
    }
    if (!prompter.boxes.empty())
        state.SkipWithError(prompter.boxes.back().text.toUtf8().constData());
    state.counters["peak_MB"] = peak;
    state.counters["decoded_MB"] = decoded;
}

void registerAll()
{
    // One iteration each, as these openings are long. They share the BM_Ouvrir prefix with the
    // ordinary fields, so kinds must differ between the two tables.
    for (const Field& field : nearCap)
        benchmark::RegisterBenchmark((std::string("BM_Ouvrir") + field.kind).c_str(), openNearTheCap, field)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    using Open = void (*)(benchmark::State&, const Field&);
    const struct {
        const char* name;
        Open run;
    } ways[] = {{"BM_Ouvrir", openThroughWindow}, {"BM_OneBuffer", decodeIntoOneBuffer}, {"BM_Djpeg", djpeg}};
    for (const Field& field : fields)
        for (const auto& way : ways)
            benchmark::RegisterBenchmark((std::string(way.name) + field.kind).c_str(), way.run, field)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0)
                ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    // A fixed threshold: every image buffer is mapped on its own and handed back when freed, so the
    // peak of one opening does not hide in memory a previous one left to the heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    registerAll();
    return runOffscreen(argc, argv, [](RatioReporter& reporter) {
        auto& open = reporter.counters["BM_MemoryOpenAndOneBox"];
        std::printf("JPEG open and one box: resident growth %.1f MB, %.2f decoded copies\n",
                    open["resident_growth_MB"].value, open["decoded_copies"].value);
        std::printf("JPEG claiming 13000 x 13000 refused: resident growth %.2f MB\n",
                    reporter.counters["BM_MemoryRefuseClaimedGiant"]["resident_growth_MB"].value);
        for (const Field& field : fields) {
            const std::string kind = field.kind;
            reporter.printRatio(("JPEG open, " + kind + " / djpeg").c_str(), "BM_Ouvrir" + kind, "BM_Djpeg" + kind);
            reporter.printRatio(("JPEG open, " + kind + " / one-buffer decode").c_str(), "BM_Ouvrir" + kind,
                                "BM_OneBuffer" + kind);
        }
        for (const Field& field : nearCap) {
            const std::string name = std::string("BM_Ouvrir") + field.kind;
            auto& counters = reporter.counters[name];
            // Skips a picture with no recorded time. The bound is printed for comparison and not
            // enforced: a decoded picture of 300 MB gives 2 x 300 + 200 = 800 MB.
            if (reporter.seconds[name] > 0)
                std::printf("JPEG open, %s (%d x %d): %.0f ms, peak %.1f MB for a decoded picture of %.1f MB "
                            "(bound: twice that plus 200 MB, %.1f MB)\n",
                            field.kind, nearCapSide, nearCapSide, reporter.seconds[name] * 1e3,
                            counters["peak_MB"].value, counters["decoded_MB"].value,
                            2 * counters["decoded_MB"].value + 200);
        }
        for (const Field& field : fields) {
            const std::string kind = field.kind;
            const double ours = reporter.counters["BM_Ouvrir" + kind]["peak_MB"].value;
            const double limit = reporter.counters["BM_OneBuffer" + kind]["peak_MB"].value;
            // Both peaks must be present, which also keeps the division from a zero limit. An
            // opening at 150 MB against 120 MB prints 1.250.
            if (ours > 0 && limit > 0)
                std::printf("JPEG open, %s peak memory ratio: %.3f (opening %.1f MB, one buffer %.1f MB)\n",
                            kind.c_str(), ours / limit, ours, limit);
        }
    });
}
