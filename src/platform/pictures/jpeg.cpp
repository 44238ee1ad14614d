#include "platform/pictures/jpeg.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/base/exceptions.h"
#include "platform/pictures/large_image.h"
#include "platform/pictures/picture_files.h"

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

// The bytes of a JPEG stream, from memory or from an open file through a buffer of its own.
class StreamBytes {
public:
    explicit StreamBytes(const QByteArray& data)
        : at_(reinterpret_cast<const unsigned char*>(data.constData())), end_(at_ + data.size())
    {
    }
    explicit StreamBytes(int fd) : fd_(fd), buffer_(std::make_unique<unsigned char[]>(bufferSize)) {}

    int get()
    {
        if (at_ == end_ && !refill())
            return -1;
        return *at_++;
    }
    void skip(qint64 count)
    {
        while (count > 0 && (at_ < end_ || refill())) {
            const qint64 step = std::min<qint64>(count, end_ - at_);
            at_ += step;
            count -= step;
        }
    }
    // Moves past the next 0xFF; false at the end.
    bool passNextFF()
    {
        for (;;) {
            if (const void* found = std::memchr(at_, 0xFF, std::size_t(end_ - at_))) {
                at_ = static_cast<const unsigned char*>(found) + 1;
                return true;
            }
            at_ = end_;
            if (!refill())
                return false;
        }
    }

private:
    static constexpr int bufferSize = 1 << 16;
    bool refill()
    {
        if (fd_ < 0)
            return false;
        ssize_t n;
        do
            n = ::read(fd_, buffer_.get(), bufferSize);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        at_ = buffer_.get();
        end_ = at_ + n;
        return true;
    }
    int fd_ = -1;
    std::unique_ptr<unsigned char[]> buffer_;
    const unsigned char* at_ = nullptr;
    const unsigned char* end_ = nullptr;
};

// What a walk over a stream's markers found: the bytes libjpeg would read one at a time (markers,
// tables, fill and stray bytes, but neither the image data nor the application and comment segments
// it skips whole), and the frame's header.
struct MarkerWalk {
    qint64 structureBytes = 0;
    bool frame = false;
    int width = 0;
    int height = 0;
    int components = 0;
};

bool startsFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers from the start of image to its end, or only to the frame's header, and stops as
// soon as the structure passes TJPEGImage::maxStructureBytes. What is malformed is left to libjpeg.
MarkerWalk walkMarkers(StreamBytes& in, bool toTheFrame)
{
    MarkerWalk walk;
    if (in.get() != 0xFF || in.get() != 0xD8)
        return walk;
    walk.structureBytes = 2;
    bool inScan = false;
    while (walk.structureBytes <= TJPEGImage::maxStructureBytes) {
        if (inScan) {
            // The image data runs to the next marker other than a stuffed byte or a restart.
            if (!in.passNextFF())
                return walk;
        } else {
            const int c = in.get();
            if (c < 0)
                return walk;
            ++walk.structureBytes;
            if (c != 0xFF)
                continue;
        }
        int marker = in.get();
        while (marker == 0xFF && ++walk.structureBytes <= TJPEGImage::maxStructureBytes)
            marker = in.get();
        if (marker < 0 || marker == 0xFF)
            return walk;
        if (inScan && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)))
            continue;
        inScan = false;
        walk.structureBytes += 2;
        if (marker == 0xD9)
            return walk;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const int high = in.get();
        const int low = in.get();
        if (low < 0)
            return walk;
        const int length = high << 8 | low;
        if (length < 2)
            return walk;
        if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE))
            walk.structureBytes += length;
        int read = 2;
        if (startsFrame(marker) && length >= 8) {
            in.get(); // precision
            walk.height = in.get() << 8;
            walk.height |= in.get();
            walk.width = in.get() << 8;
            walk.width |= in.get();
            walk.components = in.get();
            walk.frame = walk.components >= 0;
            read = 8;
            if (toTheFrame)
                return walk;
        }
        in.skip(length - read);
        inScan = marker == 0xDA;
    }
    return walk;
}

// Why a decoding was stopped by the program rather than by libjpeg.
enum class Refusal { None, Scans, Memory, Time };

std::int64_t nowNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// libjpeg calls it between rows of blocks, in every scan and in the output pass.
struct Watch {
    jpeg_progress_mgr pub;
    std::int64_t deadline; // 0: none
    Refusal* refusal;      // the job's, outside the frame libjpeg jumps out of
};

// A progressive file may repeat scans without end, each walking the whole image; a preview has a deadline.
void watchProgress(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* watch = reinterpret_cast<Watch*>(cinfo->progress);
    if (cinfo->input_scan_number > TJPEGImage::maxScans)
        *watch->refusal = Refusal::Scans;
    else if (watch->deadline != 0 && nowNanoseconds() > watch->deadline)
        *watch->refusal = Refusal::Time;
    if (*watch->refusal != Refusal::None)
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
    QSize box = {};            // for a preview, which reads its header and decodes in one pass
    std::int64_t deadline = 0; // for a preview
    int width = 0;
    int height = 0;
    int components = 0;
    Refusal refusal = Refusal::None;
};

// The bytes of the picture a full decoding gives: 8 bits a pixel for grey or a palette, 24 for colour.
qint64 decodedBytes(int width, int height, int components, bool paletted)
{
    return qint64(width) * height * (components == 1 || paletted ? 1 : 3);
}

// What libjpeg may allocate beside the picture and the file's bytes; 0 or less: nothing is left.
qint64 workingAllowance(int width, int height, int components, bool paletted, qint64 fileBytes)
{
    return decodedBytes(width, height, components, paletted) + TJPEGImage::spareMemory - fileBytes;
}

// The fewest eighths of the full size that still cover the box, so the last scaling only shrinks.
int coveringEighths(int width, int height, const QSize& box)
{
    for (int eighths = 1; eighths < 8; ++eighths)
        if (qint64(width) * eighths >= qint64(box.width()) * 8 && qint64(height) * eighths >= qint64(box.height()) * 8)
            return eighths;
    return 8;
}

// Runs libjpeg over the bytes or the file. Returns 0, or libjpeg's message code when it gave up. libjpeg
// gives up by jumping back to the setjmp below, out of its own frames and our callbacks, running no
// destructor: no object that has one is alive at a libjpeg call (the colour table lives between two).
int runDecoder(Job& job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Watch watch{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = dropMessage;
    err.pub.output_message = dropOutput;
    if (setjmp(err.jump)) {
        const int code = err.pub.msg_code;
        jpeg_destroy_decompress(&cinfo);
        // libjpeg has no store beyond memory: a file asking for more than it was allowed stops here.
        if (code == JERR_NO_BACKING_STORE)
            job.refusal = Refusal::Memory;
        return code == 0 ? JERR_UNKNOWN_MARKER : code;
    }
    jpeg_create_decompress(&cinfo);
    watch.pub.progress_monitor = watchProgress;
    watch.deadline = job.deadline;
    watch.refusal = &job.refusal;
    cinfo.progress = &watch.pub;
    if (job.data)
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(job.data->constData()),
                     static_cast<unsigned long>(job.data->size()));
    else
        jpeg_stdio_src(&cinfo, job.file);
    jpeg_read_header(&cinfo, TRUE);
    job.width = static_cast<int>(cinfo.image_width);
    job.height = static_cast<int>(cinfo.image_height);
    job.components = cinfo.num_components;
    // A preview's caller names what its header refuses.
    const bool refused =
        !(job.components == 1 || job.components == 3) || morePixelsThan(job.width, job.height, maxPicturePixels);
    if (job.pass == Pass::Header || (job.pass == Pass::Preview && refused)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }

    // Every component count but one and three was refused at load, or just above for a preview.
    const bool grey = cinfo.num_components == 1;

    const bool preview = job.pass == Pass::Preview;
    if (preview) {
        // Reading past a file's leading segments may already have taken the time.
        watchProgress(reinterpret_cast<j_common_ptr>(&cinfo));
        cinfo.mem->max_memory_to_use = maxPreviewMemory;
        cinfo.scale_num = static_cast<unsigned int>(coveringEighths(job.width, job.height, job.box));
        cinfo.scale_denom = 8;
    } else {
        const qint64 allowance =
            workingAllowance(job.width, job.height, cinfo.num_components, job.paletted, job.data->size());
        if (allowance <= 0)
            ERREXIT(&cinfo, JERR_NO_BACKING_STORE);
        cinfo.mem->max_memory_to_use = long(allowance);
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

[[noreturn]] void raiseTooHeavy()
{
    throw EJPEG(QStringLiteral("Image JPEG trop lourde : son fichier et son décodage demandent plus de %1 Mo "
                               "au-delà de la taille de l’image décodée.")
                    .arg(TJPEGImage::spareMemory >> 20));
}

// The program's own limits are named; anything else is libjpeg's number.
[[noreturn]] void raiseFailure(const Job& job, int code)
{
    if (job.refusal == Refusal::Scans)
        throw EJPEG(QStringLiteral("Image JPEG progressive de plus de %1 passes : ce programme ouvre des images "
                                   "de %1 passes au plus.")
                        .arg(TJPEGImage::maxScans));
    if (job.refusal == Refusal::Memory)
        raiseTooHeavy();
    raiseJpeg(code);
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

// Checked at load: what the header says of the picture, and a file larger than the picture's decoding
// could ever be let take.
void refuseReadHeader(int width, int height, int components, qint64 fileBytes)
{
    refuseComponents(components);
    refuseOversizedPicture(width, height);
    if (workingAllowance(width, height, components, TJPEGImage::palettedScreen(), fileBytes) < 0)
        raiseTooHeavy();
}

// libjpeg reads markers and tables a byte at a time: a file made of them alone could take seconds.
void refuseStructure(StreamBytes& bytes, bool toTheFrame, MarkerWalk* walk = nullptr)
{
    const MarkerWalk found = walkMarkers(bytes, toTheFrame);
    if (found.structureBytes > TJPEGImage::maxStructureBytes)
        throw EJPEG(QStringLiteral("Image JPEG incorrecte : plus de %1 Mo de marqueurs et de tables hors des "
                                   "données de l’image.")
                        .arg(TJPEGImage::maxStructureBytes >> 20));
    if (walk)
        *walk = found;
}

int screenSetting = -1;

} // namespace

void TJPEGImage::loadFromFile(const QString& path)
{
    // A file that could be too large for its picture is judged from its header before it is read whole.
    {
        const struct Descriptor {
            int fd;
            ~Descriptor() { ::close(fd); }
        } file{openPictureFile(path)};
        struct stat info;
        if (::fstat(file.fd, &info) == 0 && info.st_size > spareMemory) {
            StreamBytes bytes(file.fd);
            MarkerWalk walk;
            refuseStructure(bytes, true, &walk);
            if (walk.frame)
                refuseReadHeader(walk.width, walk.height, walk.components, info.st_size);
        }
    }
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
    StreamBytes bytes(data_);
    refuseStructure(bytes, false);
    Job job{&data_, Pass::Header, false, nullptr};
    if (const int code = runDecoder(job))
        raiseJpeg(code);
    refuseReadHeader(job.width, job.height, job.components, data_.size());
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
        raiseFailure(job, code);
    decoded_ = image;
    haveImage_ = true;
    return decoded_;
}

QImage jpegPreview(const QString& path, const QSize& box)
{
    const std::int64_t deadline = nowNanoseconds() + std::int64_t(maxPreviewMilliseconds) * 1'000'000;
    const int fd = openPictureFile(path);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    if (!file) {
        ::close(fd);
        return QImage();
    }
    {
        StreamBytes bytes(fd);
        refuseStructure(bytes, false);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0 || nowNanoseconds() > deadline)
        return QImage();
    QImage image;
    Job job{nullptr, Pass::Preview, false, &image, file.get(), box, deadline};
    if (const int code = runDecoder(job)) {
        // Past the preview's own bounds the dialog shows nothing; the file may still open.
        if (job.refusal == Refusal::Memory || job.refusal == Refusal::Time)
            return QImage();
        raiseFailure(job, code);
    }
    refuseComponents(job.components);
    refuseOversizedPicture(job.width, job.height);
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
