// Opening a 24-megapixel colour JPEG through the window, against libjpeg-turbo's own djpeg with the
// same settings (float IDCT, fancy upsampling, block smoothing) on the same file, side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <jpeglib.h>

#include "app/application.h"
#include "app/tform1.h"
#include "platform/prompter.h"
#include "ratio_reporter.h"

namespace {

// Kilobytes resident now, from /proc.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

const QString& starField()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("field.jpg");
        const int w = 6000, h = 4000;
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        FILE* out = std::fopen(QFile::encodeName(p).constData(), "wb");
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = w, cinfo.image_height = h, cinfo.input_components = 3, cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<unsigned char> row(std::size_t(w) * 3);
        unsigned seed = 1;
        for (int y = 0; y < h; ++y) {
            // A dark sky with noise and scattered bright stars.
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int sky = 20 + int(seed >> 28);
                const bool star = (seed >> 8) % 4000 == 0;
                row[3 * x] = star ? 250 : sky, row[3 * x + 1] = star ? 240 : sky + 2, row[3 * x + 2] = star ? 255 : sky + 5;
            }
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(out);
        return p;
    }();
    return path;
}

void BM_OuvrirJpeg24Mpx(benchmark::State& state)
{
    ScriptedPrompter prompter;
    setPrompter(&prompter);
    TForm1 form;
    const QString path = starField();
    long growth = 0;
    for (auto _ : state) {
        prompter.files.push_back(path);
        // Each opening starts from empty images, so the growth is that of one opening.
        if (form.imgbrute)
            form.imgbrute->clear();
        form.imglegende->clear();
        form.pic->clear();
        const long before = residentKb();
        form.Ouvrir1->trigger();
        growth = residentKb() - before;
        benchmark::DoNotOptimize(form.imgbrute->image().constBits());
    }
    if (!prompter.boxes.empty())
        state.SkipWithError(prompter.boxes.back().text.toUtf8().constData());
    state.counters["resident_growth_MB"] = double(growth) / 1024;
    state.counters["decoded_image_MB"] = double(form.imgbrute->image().sizeInBytes()) / (1 << 20);
    setPrompter(nullptr);
}
BENCHMARK(BM_OuvrirJpeg24Mpx)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DjpegSameSettings(benchmark::State& state)
{
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (djpeg.isEmpty()) {
        state.SkipWithError("djpeg is not installed");
        return;
    }
    const QString path = starField();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(djpeg, {"-dct", "float", "-pnm", path});
        p.waitForFinished(-1);
    }
}
BENCHMARK(BM_DjpegSameSettings)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreen(argc, argv, [](RatioReporter& reporter) {
        reporter.printRatio("JPEG open / djpeg", "BM_OuvrirJpeg24Mpx", "BM_DjpegSameSettings");
    });
}
