// Opening 24-megapixel JPEG files through the window (colour baseline, colour progressive, grey),
// each against djpeg with the same settings and against libjpeg decoding the file into one
// whole-image buffer, the least any opening can do. Time and peak resident memory, side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <jpeglib.h>
#include <malloc.h>

#include "app/application.h"
#include "app/tform1.h"
#include "platform/prompter.h"
#include "ratio_reporter.h"
#include "star_fields.h"

namespace {

struct Field {
    const char* kind;
    int components;
    bool progressive;
    std::vector<const char*> djpegOptions;
};
const Field fields[] = {
    {"Baseline", 3, false, {}},
    {"Progressive", 3, true, {}},
    {"Grey", 1, false, {"-colors", "236", "-dither", "fs", "-onepass"}},
};

QString fieldPath(const Field& field)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(field.kind) + QStringLiteral(".jpg"));
    if (!QFile::exists(path))
        starfield::writeJpeg(path, field.components, field.progressive);
    return path;
}

long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// The peak resident memory that one piece of work adds: the high-water mark is reset to the
// current size first (Linux clear_refs 5).
class PeakGrowth {
public:
    PeakGrowth()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = statusKb("VmRSS:");
    }
    double megabytes() const { return double(statusKb("VmHWM:") - before_) / 1024; }

private:
    long before_;
};

void openThroughWindow(benchmark::State& state, const Field& field)
{
    ScriptedPrompter prompter;
    setPrompter(&prompter);
    const QString path = fieldPath(field);
    auto form = std::make_unique<TForm1>();
    double peak = 0;
    for (auto _ : state) {
        // Each opening starts from empty images, so the growth is that of one opening.
        state.PauseTiming();
        if (form->imgbrute)
            form->imgbrute->clear();
        form->imglegende->clear();
        form->pic->clear();
        prompter.files.push_back(path);
        const PeakGrowth growth;
        state.ResumeTiming();
        form->Ouvrir1->trigger();
        peak = growth.megabytes();
        benchmark::DoNotOptimize(form->imgbrute->image().constBits());
    }
    if (!prompter.boxes.empty())
        state.SkipWithError(prompter.boxes.back().text.toUtf8().constData());
    state.counters["peak_MB"] = peak;
    form.reset();
    setPrompter(nullptr);
}

// The in-memory limit: the file read whole, decoded with the window's settings into one buffer.
void decodeIntoOneBuffer(benchmark::State& state, const Field& field)
{
    const QString path = fieldPath(field);
    double peak = 0;
    for (auto _ : state) {
        const PeakGrowth growth;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray data = file.readAll();
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
        if (field.components == 1) {
            cinfo.quantize_colors = TRUE;
            cinfo.desired_number_of_colors = 236;
            cinfo.two_pass_quantize = FALSE;
            cinfo.dither_mode = JDITHER_FS;
        }
        jpeg_start_decompress(&cinfo);
        const std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * cinfo.output_height]);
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
    arguments << QStringLiteral("-pnm") << fieldPath(field);
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, arguments);
        p.waitForFinished(-1);
    }
}

void registerAll()
{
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

}  // namespace

int main(int argc, char** argv)
{
    // A fixed threshold: every image buffer is mapped on its own and handed back when freed, so the
    // peak of one opening does not hide in memory a previous one left to the heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    registerAll();
    return runOffscreen(argc, argv, [](RatioReporter& reporter) {
        for (const Field& field : fields) {
            const std::string kind = field.kind;
            reporter.printRatio(("JPEG open, " + kind + " / djpeg").c_str(), "BM_Ouvrir" + kind, "BM_Djpeg" + kind);
            reporter.printRatio(("JPEG open, " + kind + " / one-buffer decode").c_str(), "BM_Ouvrir" + kind,
                                "BM_OneBuffer" + kind);
        }
        for (const Field& field : fields) {
            const std::string kind = field.kind;
            const double ours = reporter.counters["BM_Ouvrir" + kind]["peak_MB"].value;
            const double limit = reporter.counters["BM_OneBuffer" + kind]["peak_MB"].value;
            if (ours > 0 && limit > 0)
                std::printf("JPEG open, %s peak memory ratio: %.3f (opening %.1f MB, one buffer %.1f MB)\n",
                            kind.c_str(), ours / limit, ours, limit);
        }
    });
}
