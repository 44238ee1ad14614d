#include "platform/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/exceptions.h"
#include "platform/large_image.h"
#include "platform/picture_files.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg stops through here; the message code travels back in cinfo->err->msg_code.
[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (a file cut short in its image data, for one) are dropped: the image opens as libjpeg completes it.
void dropMessage(j_common_ptr, int) {}
void dropOutput(j_common_ptr) {}

// A progressive file may repeat scans without end; each one walks the whole image.
void limitScans(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > TJPEGImage::maxScans)
        ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

// A preview decodes at a reduced size with libjpeg's default settings.
enum class Pass { Header, Decode, Preview };

struct Job {
    const QByteArray* data; // or, when null, the open file
    Pass pass;
    bool paletted;
    QImage* out;
    std::FILE* file = nullptr;
    int scaleEighths = 8; // of the full size, for a preview
    int width = 0;
    int height = 0;
    int components = 0;
};

// Runs libjpeg over the bytes or the file. Returns 0, or libjpeg's message code when it gave up. libjpeg
// gives up by jumping back to the setjmp below, out of its own frames and our callbacks, running no
// destructor: no object that has one is alive at a libjpeg call (the colour table lives between two).
int runDecoder(Job& job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = dropMessage;
    err.pub.output_message = dropOutput;
    if (setjmp(err.jump)) {
        const int code = err.pub.msg_code;
        jpeg_destroy_decompress(&cinfo);
        return code == 0 ? JERR_UNKNOWN_MARKER : code;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = TJPEGImage::maxWorkingMemory;
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
    if (job.data)
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(job.data->constData()),
                     static_cast<unsigned long>(job.data->size()));
    else
        jpeg_stdio_src(&cinfo, job.file);
    jpeg_read_header(&cinfo, TRUE);
    job.width = static_cast<int>(cinfo.image_width);
    job.height = static_cast<int>(cinfo.image_height);
    job.components = cinfo.num_components;
    if (job.pass == Pass::Header) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }

    // The header was read at load, which refuses every component count but one and three.
    const bool grey = cinfo.num_components == 1;

    const bool preview = job.pass == Pass::Preview;
    if (preview) {
        cinfo.scale_num = static_cast<unsigned int>(job.scaleEighths);
        cinfo.scale_denom = 8;
    } else {
        cinfo.dct_method = JDCT_FLOAT;
        cinfo.do_fancy_upsampling = TRUE;
        cinfo.do_block_smoothing = TRUE;
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
    }
    const bool quantise = !preview && (grey || job.paletted);
    if (grey)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = JCS_RGB;
    if (quantise) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 236;
        cinfo.two_pass_quantize = grey ? FALSE : TRUE;
        cinfo.dither_mode = JDITHER_FS;
    }
    jpeg_start_decompress(&cinfo);

    const QImage::Format format = quantise ? QImage::Format_Indexed8
                                  : grey   ? QImage::Format_Grayscale8
                                           : QImage::Format_RGB888;
    *job.out = largeImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), format);
    if (job.out->isNull())
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 4);
    if (quantise) {
        QList<QRgb> table(cinfo.actual_number_of_colors);
        for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
            if (grey) {
                const int g = cinfo.colormap[0][i];
                table[i] = qRgb(g, g, g);
            } else {
                table[i] = qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]);
            }
        }
        job.out->setColorTable(table);
    }
    // Rows go straight into the image's own scan lines: no copy after the decoding.
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int count = std::min<int>(16, static_cast<int>(cinfo.output_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = job.out->scanLine(first + i);
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

[[noreturn]] void raiseJpeg(int code)
{
    throw EJPEG(QStringLiteral("Erreur JPEG #%1").arg(code));
}

// One component is grey, three are colour; four (CMYK, YCCK) are named, any other count is libjpeg's
// unsupported conversion.
void refuseComponents(int components)
{
    if (components == 4)
        throw EJPEG(QString::fromUtf8(TJPEGImage::fourComponentsRefused));
    if (components != 1 && components != 3)
        raiseJpeg(JERR_CONVERSION_NOTIMPL);
}

void refuseReadHeader(const Job& job)
{
    refuseComponents(job.components);
    refuseOversizedPicture(job.width, job.height);
}

// The fewest eighths of the full size that still cover the box, so the last scaling only shrinks.
int coveringEighths(const Job& header, const QSize& box)
{
    for (int eighths = 1; eighths < 8; ++eighths)
        if (qint64(header.width) * eighths >= qint64(box.width()) * 8 &&
            qint64(header.height) * eighths >= qint64(box.height()) * 8)
            return eighths;
    return 8;
}

int screenSetting = -1;

} // namespace

void TJPEGImage::loadFromFile(const QString& path)
{
    loadFromData(readPictureFile(path));
}

void TJPEGImage::loadFromData(const QByteArray& data)
{
    data_ = data;
    decoded_ = QImage();
    haveImage_ = false;
    width_ = height_ = 0;
    // An empty stream has no header to read; the decoding reports it.
    if (data_.isEmpty())
        return;
    Job job{&data_, Pass::Header, false, nullptr};
    if (const int code = runDecoder(job))
        raiseJpeg(code);
    refuseReadHeader(job);
    width_ = job.width;
    height_ = job.height;
}

const QImage& TJPEGImage::bitmap()
{
    if (haveImage_)
        return decoded_;
    QImage image;
    Job job{&data_, Pass::Decode, palettedScreen(), &image};
    if (const int code = runDecoder(job))
        raiseJpeg(code);
    decoded_ = image;
    haveImage_ = true;
    return decoded_;
}

QImage jpegPreview(const QString& path, const QSize& box)
{
    const int fd = openPictureFile(path);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    if (!file) {
        ::close(fd);
        return QImage();
    }
    Job header{nullptr, Pass::Header, false, nullptr, file.get()};
    if (const int code = runDecoder(header))
        raiseJpeg(code);
    refuseReadHeader(header);
    std::rewind(file.get());
    QImage image;
    Job job{nullptr, Pass::Preview, false, &image, file.get(), coveringEighths(header, box)};
    if (const int code = runDecoder(job))
        raiseJpeg(code);
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TJPEGImage::setPalettedScreen(bool paletted)
{
    screenSetting = paletted ? 1 : 0;
}

bool TJPEGImage::palettedScreen()
{
    if (screenSetting < 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        screenSetting = screen && screen->depth() <= 8 ? 1 : 0;
    }
    return screenSetting == 1;
}
