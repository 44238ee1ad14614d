// Opening a 24-megapixel colour JPEG through the window, against libjpeg-turbo's own djpeg with the
// same settings (float IDCT, fancy upsampling, block smoothing) on the same file, side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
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

// A left-button drag over the picture, as the mouse gives it: the release measures the box.
void measureOneBox(TForm1& form, QPoint from, QPoint to)
{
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
    setPrompter(&prompter);
    const QString path = starField();
    long growth = 0;
    double decoded = 0;
    for (auto _ : state) {
        TForm1 form;
        const long before = residentKb();
        prompter.files.push_back(path);
        form.Ouvrir1->trigger();
        measureOneBox(form, QPoint(100, 100), QPoint(140, 130));
        growth = residentKb() - before;
        decoded = double(form.imgbrute->image().sizeInBytes());
    }
    if (!prompter.boxes.empty())
        state.SkipWithError(prompter.boxes.back().text.toUtf8().constData());
    state.counters["resident_growth_MB"] = double(growth) / 1024;
    state.counters["decoded_copies"] = decoded > 0 ? double(growth) * 1024 / decoded : 0;
    setPrompter(nullptr);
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
        const qsizetype sof = bytes.indexOf(QByteArray::fromHex("ffc0"));
        bytes.replace(sof + 5, 4, QByteArray::fromHex("32c832c8"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    ScriptedPrompter prompter;
    setPrompter(&prompter);
    TForm1 form;
    long growth = 0;
    for (auto _ : state) {
        const long before = residentKb();
        prompter.files.push_back(path);
        form.Ouvrir1->trigger();
        growth = std::max(growth, residentKb() - before);
    }
    if (benchmark::IterationCount(prompter.boxes.size()) != state.iterations() ||
        !prompter.boxes.back().text.startsWith(QStringLiteral("Image trop grande")))
        state.SkipWithError("the claimed giant was not refused");
    state.counters["resident_growth_MB"] = double(growth) / 1024;
    setPrompter(nullptr);
}
BENCHMARK(BM_MemoryRefuseClaimedGiant)->Unit(benchmark::kMillisecond)->Iterations(20);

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
