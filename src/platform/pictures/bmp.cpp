#include "platform/pictures/bmp.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/base/exceptions.h"
#include "platform/pictures/large_image.h"
#include "platform/pictures/picture_files.h"

namespace {

enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

constexpr qint64 fileHeaderSize = 14;
// The OS/2 1.x header: 16-bit sizes, no compression, colour entries of 3 bytes.
constexpr std::uint32_t coreHeaderSize = 12;
// The largest header and a table of 256 entries: what the preview reads before the pixels.
constexpr qint64 maxHeaderBytes = fileHeaderSize + 124 + 256 * 4;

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

// The bytes of a file as the decoder reads them: held in memory, or read from the open file as
// they are needed, so that a file is never held whole.
class Source {
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // Up to n bytes from `at` into out, fewer only where the file ends; -1 when it cannot be read.
    virtual qint64 read(qint64 at, char* out, qint64 n) const = 0;
    // Up to n bytes from `at`, raising EReadError when they cannot be read.
    virtual QByteArray bytes(qint64 at, qint64 n) const
    {
        QByteArray out(qsizetype(std::clamp<qint64>(size() - at, 0, n)), Qt::Uninitialized);
        const qint64 got = read(at, out.data(), out.size());
        if (got < 0)
            throw EReadError(readErrorText());
        out.truncate(qsizetype(got));
        return out;
    }
};

class ByteSource : public Source {
public:
    explicit ByteSource(const QByteArray& data) : data_(data) {}
    qint64 size() const override { return data_.size(); }
    qint64 read(qint64 at, char* out, qint64 n) const override
    {
        const qint64 count = std::clamp<qint64>(data_.size() - at, 0, n);
        if (count > 0)
            std::memcpy(out, data_.constData() + at, std::size_t(count));
        return count;
    }
    // The bytes themselves, not copied.
    QByteArray bytes(qint64 at, qint64 n) const override
    {
        const qint64 from = std::min<qint64>(at, data_.size());
        return QByteArray::fromRawData(data_.constData() + from, qsizetype(std::min(n, data_.size() - from)));
    }

private:
    const QByteArray& data_;
};

// An open picture file, closed with this; its size is the one it had when it was opened.
class FileSource : public Source {
public:
    explicit FileSource(int fd) : fd_(fd)
    {
        struct stat info;
        if (::fstat(fd_, &info) != 0) {
            ::close(fd_);
            throw EReadError(readErrorText());
        }
        size_ = info.st_size;
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    qint64 size() const override { return size_; }
    qint64 read(qint64 at, char* out, qint64 n) const override
    {
        qint64 done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd_, out + done, std::size_t(n - done), off_t(at + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

private:
    int fd_;
    qint64 size_ = 0;
};

enum class Fault { None, NotBitmap, CutShort };

// What the headers of a BMP file say, or why they cannot be read.
struct Header {
    Fault fault = Fault::None;
    std::uint32_t offBits = 0, infoSize = 0, bits = 0, compression = Rgb, colorsUsed = 0;
    qint64 width = 0, height = 0;
    bool topDown = false;
    // Where the colour table, or the masks that follow a header, end.
    qint64 tableEnd = 0;
    // The bytes of one uncompressed row.
    qint64 stride = 0;
    // Where Qt's reader finds the red, green and blue masks (and the alpha mask after them in a
    // header of 108 bytes or more), or -1.
    qint64 masksAt = -1;
    // The entries of an OS/2 1.x colour table that stops at the pixels before its 2^bits entries.
    qint64 shortTable = 0;

    bool core() const { return infoSize == coreHeaderSize; }
    bool runLength() const { return compression == Rle8 || compression == Rle4; }
};

Header refused(Fault fault)
{
    Header h;
    h.fault = fault;
    return h;
}

[[noreturn]] void notBitmap()
{
    throw EInvalidGraphic(QStringLiteral("Image bitmap incorrecte"));
}

void raise(Fault fault)
{
    if (fault == Fault::NotBitmap)
        notBitmap();
    if (fault == Fault::CutShort)
        throw EReadError(readErrorText());
}

bool knownHeaderSize(std::uint32_t size)
{
    return size == coreHeaderSize || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

bool knownLayout(std::uint32_t bits, std::uint32_t compression)
{
    const bool bitsOk = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return bitsOk && (compression == Rgb || (compression == Rle8 && bits == 8) || (compression == Rle4 && bits == 4) ||
                      (compression == BitFields && (bits == 16 || bits == 32)));
}

// The headers at the start d of a file of fileSize bytes, checked before any pixel is read: Qt's
// reader stops quietly at a short file and leaves the missing rows unset, where we must report it.
// d holds the whole file, or at least its headers and colour table.
Header readHeader(const QByteArray& d, qint64 fileSize)
{
    const qint64 size = d.size();
    if (size < 2 || d[0] != 'B' || d[1] != 'M')
        return refused(Fault::NotBitmap);
    if (size < 18)
        return refused(Fault::CutShort);
    Header h;
    h.offBits = u32(d, 10);
    h.infoSize = u32(d, 14);
    if (!knownHeaderSize(h.infoSize))
        return refused(Fault::NotBitmap);
    const qint64 headerEnd = fileHeaderSize + h.infoSize;
    if (size < headerEnd)
        return refused(Fault::CutShort);

    std::uint32_t sizeImage = 0;
    if (h.core()) {
        h.width = u16(d, 18);
        h.height = u16(d, 20);
        h.bits = u16(d, 24);
    } else {
        h.width = std::int32_t(u32(d, 18));
        h.height = std::int32_t(u32(d, 22));
        h.bits = u16(d, 28);
        h.compression = u32(d, 30);
        sizeImage = u32(d, 34);
        h.colorsUsed = u32(d, 46);
    }
    if (h.height < 0) {
        h.height = -h.height;
        h.topDown = true;
    }
    if (h.width <= 0 || h.height <= 0 || !knownLayout(h.bits, h.compression))
        return refused(Fault::NotBitmap);

    h.tableEnd = headerEnd;
    if (h.bits <= 8) {
        const qint64 full = qint64(1) << h.bits;
        qint64 entries = h.colorsUsed && h.colorsUsed < full ? h.colorsUsed : full;
        // An OS/2 1.x table holds what fits before the pixels.
        if (h.core() && h.offBits >= headerEnd + 3 && h.offBits < headerEnd + 3 * full) {
            entries = (h.offBits - headerEnd) / 3;
            h.shortTable = entries;
        }
        h.tableEnd += entries * (h.core() ? 3 : 4);
    } else if (h.compression == BitFields) {
        h.masksAt = h.infoSize >= 108 ? 54 : headerEnd;
        if (h.infoSize == 40)
            h.tableEnd += 12;
    }
    if (size < h.tableEnd)
        return refused(Fault::CutShort);

    if (h.offBits > fileSize)
        return refused(Fault::CutShort);
    // Compared by division: a header may claim rows whose product overflows.
    const qint64 pixelBytes = fileSize - h.offBits;
    h.stride = (h.width * h.bits + 31) / 32 * 4;
    if (h.runLength() ? sizeImage > pixelBytes : h.stride > pixelBytes / h.height)
        return refused(Fault::CutShort);
    return h;
}

// Qt scales a channel of n bits by 256 / 2^n, which is 0 past eight bits; such a channel is given
// to Qt as its top eight bits. A mask of all 32 bits is left for Qt to refuse.
std::uint32_t topEightBits(std::uint32_t mask)
{
    if (mask == 0 || mask == 0xFFFFFFFFu)
        return mask;
    const int high = 31 - std::countl_zero(mask);
    if (high - std::countr_zero(mask) < 8)
        return mask;
    return mask & (0xFFu << (high - 7));
}

// Narrows the masks that start holds.
void narrowMasks(QByteArray& start, const Header& h)
{
    if (h.masksAt < 0)
        return;
    const int count = h.infoSize >= 108 ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        const qint64 at = h.masksAt + 4 * i;
        if (at + 4 <= start.size())
            put32(start, at, topEightBits(u32(start, at)));
    }
}

// The bytes Qt's reader is given: a mended start of the file, then the file from an offset on, read
// as Qt asks for them.
class SplicedFile : public QIODevice {
public:
    SplicedFile(QByteArray head, const Source& file, qint64 tailFrom)
        : head_(std::move(head)), file_(file), tailFrom_(tailFrom)
    {
        // Unbuffered, so that pos() is where readData reads.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return head_.size() + file_.size() - tailFrom_; }
    // Whether a read of the file failed, which Qt's reader takes for its end.
    bool failed() const { return failed_; }

protected:
    qint64 readData(char* out, qint64 most) override
    {
        const qint64 at = pos();
        const qint64 fromHead = std::clamp<qint64>(head_.size() - at, 0, most);
        if (fromHead > 0)
            std::memcpy(out, head_.constData() + at, std::size_t(fromHead));
        if (fromHead == most)
            return most;
        const qint64 got = file_.read(tailFrom_ + at + fromHead - head_.size(), out + fromHead, most - fromHead);
        if (got < 0) {
            failed_ = true;
            return -1;
        }
        return fromHead + got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    const Source& file_;
    qint64 tailFrom_;
    bool failed_ = false;
};

// A file through Qt's reader, from a mended head on.
QImage readSpliced(QByteArray head, const Source& file, qint64 tailFrom)
{
    SplicedFile spliced(std::move(head), file, tailFrom);
    QImage image = readWithQt(spliced, "bmp");
    if (spliced.failed())
        throw EReadError(readErrorText());
    return image;
}

// An uncompressed file through Qt's reader, mended where Qt would misread it: wide masks narrowed,
// and a short OS/2 1.x colour table filled up with black to the 2^bits entries that Qt reads.
// start holds the file's headers and colour table.
QImage decodeUncompressed(const Source& file, const QByteArray& start, const Header& h)
{
    QImage image;
    if (h.shortTable) {
        QByteArray head = start.left(h.tableEnd);
        head += QByteArray(3 * ((qint64(1) << h.bits) - h.shortTable), '\0');
        put32(head, 10, std::uint32_t(head.size()));
        image = readSpliced(head, file, h.offBits);
    } else if (h.masksAt >= 0) {
        QByteArray head = start.left(h.masksAt + 16);
        narrowMasks(head, h);
        const qint64 tailFrom = head.size();
        image = readSpliced(head, file, tailFrom);
    } else {
        image = readSpliced(QByteArray(), file, 0);
    }
    if (image.isNull())
        notBitmap();
    return image;
}

// Where Qt's reader ends the colour table of a run-length file, and so where its pixels start
// when the header's offset lies before: Qt reads as many entries as the header's count says, or
// 2^bits when it says none.
qint64 runLengthTableEnd(const Header& h)
{
    const qint64 entries = h.colorsUsed ? qint64(h.colorsUsed) : qint64(1) << h.bits;
    return fileHeaderSize + h.infoSize + 4 * entries;
}

// How many bytes of the file are read at a time.
constexpr qint64 chunkBytes = qint64(1) << 20;

// Run-length codes from an offset to the end of a file, read a chunk at a time.
class Codes {
public:
    Codes(const Source& file, qint64 from) : file_(file), next_(std::min(from, file.size())) {}
    bool next(uchar& b)
    {
        if (at_ == end_ && !fill())
            return false;
        b = chunk_[std::size_t(at_++)];
        return true;
    }
    qint64 left() const { return end_ - at_ + file_.size() - next_; }
    // n bytes, no more than left().
    void copy(uchar* out, qint64 n)
    {
        while (n > 0) {
            if (at_ == end_)
                fill();
            const qint64 count = std::min(n, end_ - at_);
            std::memcpy(out, chunk_.data() + at_, std::size_t(count));
            at_ += count;
            out += count;
            n -= count;
        }
    }
    void skip(qint64 n)
    {
        for (uchar b; n > 0 && next(b); --n) {
        }
    }

private:
    bool fill()
    {
        const qint64 n = std::min(chunkBytes, file_.size() - next_);
        if (n <= 0)
            return false;
        chunk_.resize(std::size_t(n));
        // A file that ends before the size it had when it was opened cannot be read.
        if (file_.read(next_, reinterpret_cast<char*>(chunk_.data()), n) != n)
            throw EReadError(readErrorText());
        next_ += n;
        at_ = 0;
        end_ = n;
        return true;
    }

    const Source& file_;
    qint64 next_;
    std::vector<uchar> chunk_;
    qint64 at_ = 0, end_ = 0;
};

enum class RunEnd { Finished, DataEnded, Refused };

// Decodes run-length pixels into image, which holds 0 everywhere: a pixel the codes skip (a delta,
// an early end of line or of the bitmap, data that stops) keeps colour 0 of the table. Otherwise
// the rules are those of Qt's reader, which the program has always shown: rows bottom up, a run
// clipped only at the end of the bottom row (so an overlong run goes on into the rows below it),
// a delta held inside the picture, and an 8-bit literal run cut short refused.
RunEnd decodeRuns(Codes& codes, bool fourBits, QImage& image)
{
    const qint64 w = image.width(), h = image.height(), bpl = image.bytesPerLine();
    uchar* const data = image.bits();
    const qint64 endp = (h - 1) * bpl + w;
    qint64 x = 0, y = 0, p = (h - 1) * bpl;
    while (y < h) {
        uchar b;
        if (!codes.next(b))
            return RunEnd::DataEnded;
        if (b != 0) {
            const qint64 count = std::min<qint64>(b, endp - p);
            uchar v;
            if (!codes.next(v))
                return RunEnd::DataEnded;
            if (fourBits) {
                for (qint64 i = 0; i < count; ++i)
                    data[p + i] = i % 2 ? v & 0x0F : v >> 4;
            } else {
                std::memset(data + p, v, std::size_t(count));
            }
            p += count;
            x += count;
            continue;
        }
        if (!codes.next(b) || b == 1)
            return RunEnd::Finished;
        if (b == 0) {
            x = 0;
            ++y;
            p = (h - y - 1) * bpl;
        } else if (b == 2) {
            uchar dx, dy;
            if (!codes.next(dx) || !codes.next(dy))
                return RunEnd::DataEnded;
            x = std::min(x + dx, w - 1);
            y = std::min(y + dy, h - 1);
            p = (h - y - 1) * bpl + x;
        } else {
            const qint64 count = std::min<qint64>(b, endp - p);
            if (fourBits) {
                uchar pair = 0;
                for (qint64 i = 0; i < count; ++i) {
                    if (i % 2 == 0 && !codes.next(pair))
                        return RunEnd::DataEnded;
                    data[p + i] = i % 2 ? pair & 0x0F : pair >> 4;
                }
                // Literal bytes come in whole words.
                if ((count + 1) / 2 % 2)
                    codes.skip(1);
            } else {
                if (codes.left() < count)
                    return RunEnd::Refused;
                codes.copy(data + p, count);
                codes.skip(count % 2);
            }
            p += count;
            x += count;
        }
    }
    return RunEnd::Finished;
}

// A run-length file: the headers and the colour table through Qt's reader, which are given
// pixels that end at once, then the runs, of the bytes of `runs` from `from` on, where Qt would
// read them. Null when runs is cut short by the caller and does not hold the whole picture.
QImage decodeRunLength(const QByteArray& start, qint64 fileSize, const Header& h, const Source& runs, qint64 from,
                       bool runsComplete)
{
    const qint64 tableEnd = runLengthTableEnd(h);
    QByteArray head = start.left(tableEnd);
    // Qt refuses a file that ends with its colour table; so do we.
    if (fileSize > tableEnd && head.size() == tableEnd) {
        put32(head, 10, std::uint32_t(tableEnd));
        head += QByteArray::fromHex("0001");
    }
    QImage image = readWithQt(head, "bmp");
    if (image.isNull())
        notBitmap();
    image.fill(0);
    Codes codes(runs, from);
    const RunEnd end = decodeRuns(codes, h.compression == Rle4, image);
    if (end == RunEnd::Refused && runsComplete)
        notBitmap();
    if (end != RunEnd::Finished && !runsComplete)
        return QImage();
    if (h.topDown)
        image.mirror(false, true);
    return image;
}

qint64 runsStart(const Header& h)
{
    return std::max<qint64>(h.offBits, runLengthTableEnd(h));
}

// The headers of the file, its masks narrowed, made those of a top-down file of `rows` rows, whose
// bytes the caller appends: Qt's reader decodes such rows as it would decode them in the file.
// Only for a file with a Windows header whose pixels start after its colour table.
QByteArray sampledHead(const QByteArray& start, const Header& h, qint64 rows)
{
    QByteArray sample = start.left(h.offBits);
    narrowMasks(sample, h);
    const qint64 sampleOffset = sample.size();
    put32(sample, 2, std::uint32_t(sampleOffset + rows * h.stride));
    put32(sample, 10, std::uint32_t(sampleOffset));
    put32(sample, 22, std::uint32_t(-rows));
    put32(sample, 34, std::uint32_t(rows * h.stride));
    return sample;
}

// The layouts whose rows are stored here rather than by Qt's reader, the ones pictures are saved
// in: 8-bit palette, 24-bit and 32-bit pixels without masks, after a Windows header and the colour
// table. Qt's reader stores the same values: a palette index row as it is, padding included, a
// colour as an opaque 32-bit pixel.
bool storedHere(const Header& h)
{
    return h.compression == Rgb && (h.bits == 8 || h.bits == 24 || h.bits == 32) &&
           (h.infoSize == 40 || h.infoSize == 108 || h.infoSize == 124) && h.offBits >= h.tableEnd;
}

// The four bytes at `in` as one word, its top byte the opaque alpha.
std::uint32_t opaqueWord(const uchar* in)
{
    std::uint32_t word;
    std::memcpy(&word, in, 4);
    return 0xFF000000u | word;
}

// `count` units of a row as the image holds them: bytes of an 8-bit row, pixels of the others,
// four at a time in vector registers whatever the build's optimisation (SSE2 is part of every
// x86-64 processor). A pixel's word is read whole and its fourth byte replaced by the opaque
// alpha, so a 24-bit pixel reads a byte of the next one: the last pixel of a row is taken byte by
// byte.
void storeUnits(const uchar* in, uchar* out, qint64 count, std::uint32_t bits)
{
    if (bits == 8) {
        std::memcpy(out, in, std::size_t(count));
        return;
    }
    auto* pixels = reinterpret_cast<QRgb*>(out);
    qint64 x = 0;
    if (bits == 24) {
#ifdef __SSE2__
        for (; x + 5 <= count; x += 4) {
            const uchar* p = in + 3 * x;
            const __m128i words = _mm_setr_epi32(int(opaqueWord(p)), int(opaqueWord(p + 3)), int(opaqueWord(p + 6)),
                                                 int(opaqueWord(p + 9)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), words);
        }
#endif
        for (; x + 1 < count; ++x)
            pixels[x] = opaqueWord(in + 3 * x);
        for (; x < count; ++x)
            pixels[x] =
                0xFF000000u | std::uint32_t(in[3 * x + 2]) << 16 | std::uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
        return;
    }
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= count; x += 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), _mm_or_si128(words, opaque));
    }
#endif
    for (; x < count; ++x)
        pixels[x] = opaqueWord(in + 4 * x);
}

// A file of a layout stored here: Qt's reader decodes the headers over one row, so the image has
// Qt's format, colour table and dots per metre, then the rows are read from the file a chunk at a
// time straight into their places in a large image. Null when Qt's reader would give another
// format than the one these rows are stored in.
QImage readStoredHere(const Source& file, const QByteArray& start, const Header& h)
{
    const QImage shape = readWithQt(sampledHead(start, h, 1) + QByteArray(qsizetype(h.stride), '\0'), "bmp");
    if (shape.isNull())
        notBitmap();
    if (shape.format() != (h.bits == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32))
        return QImage();
    QImage image = largeImage(int(h.width), int(h.height), shape.format());
    if (image.isNull())
        throw EOutOfResources(outOfMemoryText());
    image.setColorTable(shape.colorTable());
    image.setDotsPerMeterX(shape.dotsPerMeterX());
    image.setDotsPerMeterY(shape.dotsPerMeterY());

    // An 8-bit row is copied with its padding, as Qt's reader copies it.
    const qint64 units = h.bits == 8 ? h.stride : h.width, unitBytes = h.bits / 8;
    const qint64 outBytes = h.bits == 8 ? 1 : 4;
    // Whole rows at a time, or a row longer than a chunk in pieces.
    const qint64 rowsPerRead = std::max<qint64>(1, chunkBytes / h.stride);
    const qint64 unitsPerRead = rowsPerRead > 1 ? units : std::clamp<qint64>(chunkBytes / unitBytes, 1, units);
    std::vector<uchar> chunk(std::size_t((rowsPerRead - 1) * h.stride + unitsPerRead * unitBytes));
    uchar* const bits = image.bits();
    const qint64 bytesPerLine = image.bytesPerLine();
    for (qint64 row = 0; row < h.height; row += rowsPerRead) {
        const qint64 rows = std::min(rowsPerRead, h.height - row);
        for (qint64 unit = 0; unit < units; unit += unitsPerRead) {
            const qint64 count = std::min(unitsPerRead, units - unit);
            const qint64 bytes = (rows - 1) * h.stride + count * unitBytes;
            const qint64 got =
                file.read(h.offBits + row * h.stride + unit * unitBytes, reinterpret_cast<char*>(chunk.data()), bytes);
            // The header check saw the whole file; one that shrinks while it is read ends early.
            if (got != bytes)
                throw EReadError(readErrorText());
            for (qint64 i = 0; i < rows; ++i) {
                // Bottom-up rows fill the image from its last row.
                const qint64 y = h.topDown ? row + i : h.height - 1 - row - i;
                storeUnits(chunk.data() + i * h.stride, bits + y * bytesPerLine + unit * outBytes, count, h.bits);
            }
        }
    }
    return image;
}

// Decodes the BMP file that `file` reads.
QImage decode(const Source& file)
{
    if (file.size() == 0)
        return QImage();
    const QByteArray start = file.bytes(0, maxHeaderBytes);
    const Header h = readHeader(start, file.size());
    raise(h.fault);
    // Run-length data may claim any size in a few bytes.
    refuseOversizedPicture(h.width, h.height);
    if (!h.runLength()) {
        if (storedHere(h))
            if (QImage image = readStoredHere(file, start, h); !image.isNull())
                return image;
        return decodeUncompressed(file, start, h);
    }
    return decodeRunLength(start, file.size(), h, file, runsStart(h), true);
}

} // namespace

QImage decodeBmp(const QByteArray& data)
{
    return decode(ByteSource(data));
}

QImage readBmpFile(const QString& path)
{
    return decode(FileSource(openPictureFile(path)));
}

namespace {

// The source position nearest the centre of preview cell i of n over a line of length.
qint64 sampled(qint64 i, qint64 n, qint64 length)
{
    return (2 * i + 1) * length / (2 * n);
}

// The most bytes of runs a preview reads: four bytes a pixel (a delta of one) and an end of line a
// row; a file that needs more shows nothing.
qint64 previewRunBytes(const Header& h)
{
    return 4 * h.width * h.height + 2 * h.height + 2;
}

} // namespace

QImage bmpPreview(QIODevice& file, const QSize& box)
{
    const QByteArray start = file.read(maxHeaderBytes);
    const Header h = readHeader(start, file.size());
    // The sampled file below is written with the fields of a Windows header.
    if (h.fault != Fault::None || h.core() || h.offBits < h.tableEnd)
        return QImage();
    refuseOversizedPicture(h.width, h.height);
    const QSize target = QSize(int(h.width), int(h.height)).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (h.runLength()) {
        if (h.width * h.height > maxWholePreviewPixels || !file.seek(runsStart(h)))
            return QImage();
        const qint64 most = previewRunBytes(h);
        const QByteArray runs = file.read(most);
        const QImage image =
            decodeRunLength(start, file.size(), h, ByteSource(runs), 0, file.atEnd() || runs.size() < most);
        // Qt's own scaled reading smooths the whole image; the nearest pixels are enough here.
        return image.isNull() ? image : image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    // The sampled rows, top first, after the file's own headers and colour table: a top-down bitmap
    // of the preview's height that Qt decodes in one go. Rows are read only from a file that holds
    // them all (the header check), so a header claiming rows far longer than the file takes no memory;
    // a picture so wide that its sampled rows alone are larger than a whole preview shows nothing.
    const int rows = target.height();
    if (h.width * rows > maxWholePreviewPixels)
        return QImage();
    QByteArray sample = sampledHead(start, h, rows);
    for (int y = 0; y < rows; ++y) {
        const qint64 row = sampled(y, rows, h.height);
        if (!file.seek(h.offBits + (h.topDown ? row : h.height - 1 - row) * h.stride))
            return QImage();
        const QByteArray pixels = file.read(h.stride);
        if (pixels.size() != h.stride)
            return QImage();
        sample += pixels;
    }
    const QImage decoded = readWithQt(sample, "bmp").convertToFormat(QImage::Format_RGB32);
    if (decoded.size() != QSize(int(h.width), rows))
        return QImage();
    QImage preview(target, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(preview.scanLine(y));
        for (int x = 0; x < target.width(); ++x)
            out[x] = in[sampled(x, target.width(), h.width)];
    }
    return preview;
}
