// Opening 24-megapixel BMP files through the window (24-bit, 32-bit and 8-bit pixels), each next
// to two plain references (bench/raw_loops.cpp): the file's pixel bytes read a megabyte at a time,
// each piece copied on into a new mapping given large pages, the least an opening that reads the rows
// from the file into its image does; and the file read whole and its pixel bytes copied into a new
// buffer, the least one that holds the file whole does. A 24-bit picture holds four bytes a pixel
// where its file holds three, so its opening writes a third more than either reference copies.
// Time, peak resident memory, and what stays resident after it, side by side; the peak also counts
// in decoded pictures (the opened image's own bytes).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include "app/application.h"
#include "app/tform1.h"
#include "peak_memory.h"
#include "ratio_reporter.h"
#include "raw_loops.h"
#include "support/scripted_prompter.h"
#include "support/star_fields.h"

namespace {

const struct Field {
    const char* kind;
    int bits;
} fields[] = {{"Bmp24", 24}, {"Bmp32", 32}, {"Bmp8", 8}};

QString fieldPath(const Field& field)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(field.kind) + QStringLiteral(".bmp"));
    if (!QFile::exists(path))
        starfield::writeBmp(path, field.bits);
    return path;
}

std::size_t pixelBytes(const Field& field)
{
    return (std::size_t(starfield::width) * (field.bits / 8) + 3) / 4 * 4 * starfield::height;
}

void openThroughWindow(benchmark::State& state, const Field& field)
{
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    const QString path = fieldPath(field);
    auto form = std::make_unique<TForm1>();
    double peak = 0, resident = 0, decoded = 0;
    for (auto _ : state) {
        // Each opening starts from empty images, so the growth is that of one opening.
        state.PauseTiming();
        if (form->imgbrute)
            form->imgbrute->setImage(QImage());
        form->imglegende->setImage(QImage());
        form->pic->clear();
        prompter.files.push_back(path);
        const long before = statusKb("VmRSS:");
        const PeakGrowth growth;
        state.ResumeTiming();
        form->Ouvrir1->trigger();
        state.PauseTiming();
        peak = growth.megabytes();
        resident = double(statusKb("VmRSS:") - before) / 1024;
        decoded = double(form->imgbrute->image().sizeInBytes()) / (1 << 20);
        state.ResumeTiming();
    }
    if (!prompter.boxes.empty())
        state.SkipWithError(prompter.boxes.back().text.toUtf8().constData());
    state.counters["peak_MB"] = peak;
    state.counters["resident_MB"] = resident;
    state.counters["decoded_MB"] = decoded;
    form.reset();
}

// A plain reference over the field's file.
void plainRead(benchmark::State& state, const Field& field, int (*read)(const char*, std::size_t))
{
    const QByteArray path = QFile::encodeName(fieldPath(field));
    double peak = 0;
    for (auto _ : state) {
        const PeakGrowth growth;
        benchmark::DoNotOptimize(read(path.constData(), pixelBytes(field)));
        peak = growth.megabytes();
    }
    state.counters["peak_MB"] = peak;
}

void readInPieces(benchmark::State& state, const Field& field)
{
    plainRead(state, field, raw::readInPieces);
}

void readAndCopy(benchmark::State& state, const Field& field)
{
    plainRead(state, field, raw::readAndCopy);
}

void registerAll()
{
    using Open = void (*)(benchmark::State&, const Field&);
    const struct {
        const char* name;
        Open run;
    } ways[] = {{"BM_Ouvrir", openThroughWindow}, {"BM_ReadInPieces", readInPieces}, {"BM_ReadAndCopy", readAndCopy}};
    for (const Field& field : fields)
        for (const auto& way : ways)
            benchmark::RegisterBenchmark((std::string(way.name) + field.kind).c_str(), way.run, field)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true)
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
        for (const Field& field : fields) {
            auto& ours = reporter.counters["BM_Ouvrir" + std::string(field.kind)];
            auto& limit = reporter.counters["BM_ReadInPieces" + std::string(field.kind)];
            const double decoded = ours["decoded_MB"].value;
            if (decoded > 0)
                std::printf("BMP open, %s: peak %.1f MB (%.2f decoded pictures), read in pieces %.1f MB; %.1f MB "
                            "resident after\n",
                            field.kind, ours["peak_MB"].value, ours["peak_MB"].value / decoded, limit["peak_MB"].value,
                            ours["resident_MB"].value);
        }
        for (const Field& field : fields) {
            const std::string ours = "BM_Ouvrir" + std::string(field.kind);
            reporter.printRatio(("BMP open, " + std::string(field.kind) + " / read in pieces").c_str(), ours,
                                "BM_ReadInPieces" + std::string(field.kind));
            reporter.printRatio(("BMP open, " + std::string(field.kind) + " / read whole and copy").c_str(), ours,
                                "BM_ReadAndCopy" + std::string(field.kind));
        }
        for (const Field& field : fields) {
            auto& ours = reporter.counters["BM_Ouvrir" + std::string(field.kind)];
            auto& limit = reporter.counters["BM_ReadInPieces" + std::string(field.kind)];
            if (ours["peak_MB"].value > 0 && limit["peak_MB"].value > 0)
                std::printf("BMP open, %s peak memory / read in pieces ratio: %.3f\n", field.kind,
                            ours["peak_MB"].value / limit["peak_MB"].value);
        }
    });
}
