#include "platform/bmp.h"

#include <cstdint>

#include "platform/exceptions.h"
#include "platform/picture_files.h"

namespace {

enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

std::uint32_t u16(const QByteArray& d, qsizetype at)
{
    return std::uint32_t(std::uint8_t(d[at])) | std::uint32_t(std::uint8_t(d[at + 1])) << 8;
}

std::uint32_t u32(const QByteArray& d, qsizetype at)
{
    return u16(d, at) | u16(d, at + 2) << 16;
}

void put32(QByteArray& d, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = char(v >> (8 * i));
}

[[noreturn]] void notBitmap()
{
    throw EInvalidGraphic(QStringLiteral("Image bitmap incorrecte"));
}
[[noreturn]] void cutShort()
{
    throw EReadError(readErrorText());
}

// What the headers say, checked before Qt's reader sees the file: Qt stops quietly at a short file
// and leaves the missing rows unset, where we must report it.
void checkHeaders(const QByteArray& d)
{
    const qint64 size = d.size();
    if (size < 2 || d[0] != 'B' || d[1] != 'M')
        notBitmap();
    if (size < 18)
        cutShort();
    const std::uint32_t offBits = u32(d, 10);
    const std::uint32_t infoSize = u32(d, 14);
    const bool core = infoSize == 12;
    if (!core && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 && infoSize != 108 &&
        infoSize != 124)
        notBitmap();
    if (size < 14 + qint64(infoSize))
        cutShort();

    qint64 width, height;
    std::uint32_t bits, compression = Rgb, colorsUsed = 0, sizeImage = 0;
    if (core) {
        width = u16(d, 18);
        height = u16(d, 20);
        bits = u16(d, 24);
    } else {
        width = std::int32_t(u32(d, 18));
        height = std::int32_t(u32(d, 22));
        bits = u16(d, 28);
        compression = u32(d, 30);
        sizeImage = u32(d, 34);
        colorsUsed = u32(d, 46);
    }
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0)
        notBitmap();
    const bool bitsOk = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compressionOk = compression == Rgb || (compression == Rle8 && bits == 8) ||
                               (compression == Rle4 && bits == 4) ||
                               (compression == BitFields && (bits == 16 || bits == 32));
    if (!bitsOk || !compressionOk)
        notBitmap();

    // The colour table, or the three masks that follow a 40-byte header.
    qint64 tableEnd = 14 + infoSize;
    if (bits <= 8) {
        const qint64 entries = colorsUsed && colorsUsed < (1u << bits) ? colorsUsed : (1u << bits);
        tableEnd += entries * (core ? 3 : 4);
    } else if (compression == BitFields && infoSize == 40) {
        tableEnd += 12;
    }
    if (size < tableEnd)
        cutShort();

    if (offBits > size)
        cutShort();
    if (compression == Rle8 || compression == Rle4) {
        if (qint64(offBits) + sizeImage > size)
            cutShort();
    } else {
        const qint64 stride = (width * bits + 31) / 32 * 4;
        if (qint64(offBits) + stride * height > size)
            cutShort();
    }
    // Run-length data may claim any size in a few bytes.
    refuseOversizedPicture(width, height);
}

} // namespace

QImage decodeBmp(const QByteArray& data)
{
    if (data.isEmpty())
        return QImage();
    checkHeaders(data);
    const QImage image = readWithQt(data, "bmp");
    if (image.isNull())
        notBitmap();
    return image;
}

namespace {

// Headers and colour table of a preview's file; a file whose pixels start further on is read whole.
constexpr qint64 maxPreviewHeader = 64 * 1024;

// The source position nearest the centre of preview cell i of n over a line of length.
qint64 sampled(qint64 i, qint64 n, qint64 length)
{
    return (2 * i + 1) * length / (2 * n);
}

bool validDepth(std::uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

QImage bmpPreview(QIODevice& file, const QSize& box)
{
    const QByteArray start = file.read(maxPreviewHeader);
    if (start.size() < 54 || start[0] != 'B' || start[1] != 'M')
        return QImage();
    const std::uint32_t offBits = u32(start, 10), infoSize = u32(start, 14);
    const qint64 width = std::int32_t(u32(start, 18)), storedHeight = std::int32_t(u32(start, 22));
    const qint64 height = storedHeight < 0 ? -storedHeight : storedHeight;
    const std::uint32_t bits = u16(start, 28), compression = u32(start, 30);
    if (infoSize < 40 || offBits < 14 + infoSize || width <= 0 || height <= 0)
        return QImage();
    refuseOversizedPicture(width, height);
    const QSize target = QSize(int(width), int(height)).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if ((compression != Rgb && compression != BitFields) || offBits > qint64(start.size())) {
        if (width * height > maxWholePreviewPixels)
            return QImage();
        // Qt's own scaled reading smooths the whole image; the nearest pixels are enough here.
        file.seek(0);
        return readWithQt(file, "bmp").scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    // The sampled rows, top first, after the file's own headers and colour table: a top-down bitmap
    // of the preview's height that Qt decodes in one go.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    // Rows are read only from a file that holds them all: a header may claim rows far longer than
    // the file, and a read of such a row would take that much memory first.
    if (!validDepth(bits) || offBits + height * stride > file.size())
        return QImage();
    const int rows = target.height();
    QByteArray sample = start.left(offBits);
    put32(sample, 2, std::uint32_t(offBits + rows * stride));
    put32(sample, 22, std::uint32_t(-rows));
    put32(sample, 34, std::uint32_t(rows * stride));
    for (int y = 0; y < rows; ++y) {
        const qint64 row = sampled(y, rows, height);
        if (!file.seek(offBits + (storedHeight > 0 ? height - 1 - row : row) * stride))
            return QImage();
        const QByteArray pixels = file.read(stride);
        if (pixels.size() != stride)
            return QImage();
        sample += pixels;
    }
    const QImage decoded = readWithQt(sample, "bmp").convertToFormat(QImage::Format_RGB32);
    if (decoded.size() != QSize(int(width), rows))
        return QImage();
    QImage preview(target, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(preview.scanLine(y));
        for (int x = 0; x < target.width(); ++x)
            out[x] = in[sampled(x, target.width(), width)];
    }
    return preview;
}
