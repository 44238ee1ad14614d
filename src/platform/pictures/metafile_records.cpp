#include "platform/pictures/metafile_records.h"

#include <cstring>
#include <utility>

namespace {

quint64 le(const QByteArray& data, quint64 at, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[qsizetype(at) + i]);
    return value;
}

void putLe32(QByteArray& data, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xFF);
}

// What a walk has met so far, against the limits it was given.
class Tally {
public:
    explicit Tally(const MetafileLimits& limits) : limits_(limits) {}

    void record() { note(++records_ > limits_.records, QStringLiteral("plus de %1 enregistrements"), limits_.records); }
    void bytes(quint64 end)
    {
        note(end > limits_.bytes, QStringLiteral("plus de %1 Mo d’enregistrements"), limits_.bytes >> 20);
    }
    void save()
    {
        note(++depth_ > limits_.savedStates, QStringLiteral("plus de %1 états sauvegardés"), limits_.savedStates);
    }
    void restore(qint64 levels)
    {
        // A relative restore goes back that many levels, an absolute one to that level.
        depth_ = levels < 0 ? std::max<qint64>(0, depth_ + levels) : std::min<qint64>(depth_, levels);
    }
    void points(quint64 count)
    {
        points_ += count;
        note(points_ > limits_.points, QStringLiteral("plus de %1 points"), limits_.points);
    }
    void bitmap(quint64 pixels)
    {
        bitmapPixels_ += pixels;
        note(bitmapPixels_ > limits_.bitmapPixels, QStringLiteral("plus de %1 pixels d’images"), limits_.bitmapPixels);
    }
    const QString& refusal() const { return refusal_; }

private:
    void note(bool over, const QString& what, quint64 limit)
    {
        if (over && refusal_.isEmpty())
            refusal_ = tooComplexMetafile(what.arg(limit));
    }
    MetafileLimits limits_;
    quint64 records_ = 0, points_ = 0, bitmapPixels_ = 0;
    qint64 depth_ = 0;
    QString refusal_;
};

// A device-independent bitmap held at [at, at + headerBytes) with its pixels at [bitsAt, bitsAt + bitsBytes),
// both inside the record [0, size) that starts at base. Sound when its header is one the converters read
// and, stored without compression, its pixels hold every row it claims.
bool soundBitmap(const QByteArray& data, quint64 base, quint64 size, quint64 at, quint64 headerBytes, quint64 bitsAt,
                 quint64 bitsBytes, Tally& tally)
{
    if (headerBytes == 0 && bitsBytes == 0)
        return true; // no bitmap: a plain raster operation
    if (at + headerBytes > size || bitsAt + bitsBytes > size || headerBytes < 40)
        return false;
    const quint64 header = base + at;
    const quint64 infoSize = le(data, header, 4);
    if (infoSize < 40 || infoSize > headerBytes)
        return false;
    const qint64 width = qint32(le(data, header + 4, 4));
    const qint64 height = qint32(le(data, header + 8, 4));
    const quint64 bitCount = le(data, header + 14, 2), compression = le(data, header + 16, 4);
    const quint64 usedColours = le(data, header + 32, 4);
    if (width <= 0 || height == 0 || height == qint64(INT32_MIN))
        return false;
    const quint64 rows = quint64(height < 0 ? -height : height);
    tally.bitmap(quint64(width) * rows);
    if (!tally.refusal().isEmpty())
        return true;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    // The colour table follows the header: the colours it says it uses, or all of them below 16 bits.
    const quint64 colours = usedColours != 0 ? usedColours : (bitCount <= 8 ? quint64(1) << bitCount : 0);
    const quint64 masks = compression == 3 ? 12 : 0; // three masks after a 40-byte header
    if (colours > 256 || infoSize + masks + 4 * colours > headerBytes)
        return false;
    if (compression == 0 || compression == 3) {
        const quint64 stride = ((quint64(width) * bitCount + 31) / 32) * 4;
        if (stride * rows > bitsBytes)
            return false;
    }
    return true;
}

// A region: its 32-byte header, then the rectangles it counts, all inside the bytes it is given.
bool soundRegion(const QByteArray& data, quint64 at, quint64 bytes)
{
    if (bytes == 0)
        return true;
    if (bytes < 32)
        return false;
    const quint64 rectangles = le(data, at + 8, 4);
    return le(data, at, 4) == 32 && 32 + 16 * rectangles <= bytes;
}

// The smallest size of each enhanced metafile record the converter reads fields of, by type.
quint64 smallestEmfRecord(quint64 type)
{
    switch (type) {
    case 1:
        return 88; // header
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 56: // polylines, polygons, curves, poly-draw
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
    case 92:
        return 28;
    case 7:
    case 8:
    case 90:
    case 91:
        return 32; // poly-polylines and polygons
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 26:
    case 27:
    case 51:
    case 54:
        return 16;
    case 14:
        return 20; // end of file
    case 15:
        return 20; // set pixel
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
    case 34:
    case 37:
    case 40:
    case 48:
    case 57:
    case 58:
    case 67:
    case 98:
    case 100:
    case 101:
    case 115:
        return 12;
    case 23:
        return 32; // colour adjustment
    case 29:
    case 30:
    case 31:
    case 32:
    case 42:
    case 43:
    case 53:
    case 62:
    case 63:
    case 64:
        return 24;
    case 35:
        return 32; // world transform
    case 36:
        return 36; // modify world transform
    case 38:
        return 28; // pen
    case 39:
        return 24; // brush
    case 41:
        return 28; // angle arc
    case 44:
        return 32; // rounded rectangle
    case 45:
    case 46:
    case 47:
    case 55:
        return 40; // arcs, chords, pies
    case 49:
        return 16; // palette
    case 50:
        return 20; // palette entries
    case 70:
        return 12; // comment
    case 71:
        return 32; // fill region
    case 72:
        return 40; // frame region
    case 73:
    case 74:
        return 28; // invert, paint region
    case 75:
        return 16; // select clip region
    case 76:
        return 100; // bit block transfer
    case 77:
        return 108; // stretched block transfer
    case 78:
        return 128; // masked block transfer
    case 79:
        return 140; // parallelogram block transfer
    case 80:
        return 76; // bits to device
    case 81:
        return 80; // stretched bits
    case 82:
        return 104; // font
    case 83:
    case 84:
        return 76; // text
    case 93:
    case 94:
        return 32; // bitmap brushes
    case 95:
        return 52; // extended pen
    case 104:
        return 48; // pixel format
    case 108:
        return 36; // small text
    case 114:
    case 116:
        return 108; // alpha blend, transparent blit
    case 118:
        return 36; // gradient fill
    default:
        return 8;
    }
}

// The parts of one enhanced metafile record the converter reads beyond its fixed fields.
bool soundEmfRecord(const QByteArray& data, quint64 at, quint64 type, quint64 size, quint64 handles, Tally& tally)
{
    const auto field = [&](quint64 offset) { return le(data, at + offset, 4); };
    // An object's slot in the handle table the header sizes; stock objects have the high bit.
    const auto slot = [&](quint64 offset) { return field(offset) >= 1 && field(offset) < handles; };
    const auto slotOrStock = [&](quint64 offset) { return (field(offset) & 0x80000000u) != 0 || slot(offset); };
    const auto bitmapAt = [&](quint64 offset) {
        return soundBitmap(data, at, size, field(offset), field(offset + 4), field(offset + 8), field(offset + 12),
                           tally);
    };
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: {
        const quint64 count = field(24), pointBytes = type < 85 ? 8 : 4;
        tally.points(count);
        return 28 + pointBytes * count <= size;
    }
    case 56:
    case 92: { // points, then a type byte for each
        const quint64 count = field(24), pointBytes = type == 56 ? 8 : 4;
        tally.points(count);
        return 28 + (pointBytes + 1) * count <= size;
    }
    case 7:
    case 8:
    case 90:
    case 91: {
        const quint64 polygons = field(24), count = field(28), pointBytes = type < 90 ? 8 : 4;
        tally.points(count);
        if (32 + 4 * polygons + pointBytes * count > size)
            return false;
        quint64 sum = 0;
        for (quint64 i = 0; i < polygons; ++i)
            sum += field(32 + 4 * i);
        return sum == count;
    }
    case 33:
        tally.save();
        return true;
    case 34:
        tally.restore(qint32(field(8)));
        return true;
    case 37:
    case 40:
        return slotOrStock(8);
    case 38:
    case 39:
    case 49:
    case 82:
    case 93:
    case 94:
    case 95:
        if (!slot(8))
            return false;
        if (type == 49)
            return 16 + 4 * le(data, at + 14, 2) <= size;
        if (type == 93 || type == 94)
            return bitmapAt(16);
        if (type == 95)
            return 52 + 4 * field(48) <= size && bitmapAt(12);
        return true;
    case 48:
        return slotOrStock(8);
    case 50:
        return 20 + 4 * field(16) <= size;
    case 70: {
        const quint64 bytes = field(8);
        if (12 + bytes > size)
            return false;
        // Records of the extended format ride in comments, each with a size of its own.
        if (bytes < 4 || field(12) != 0x2B464D45u)
            return true;
        for (quint64 inner = 16; inner + 12 <= 12 + bytes;) {
            const quint64 innerSize = field(inner + 4), innerData = field(inner + 8);
            if (innerSize < 12 || innerSize % 4 != 0 || innerSize > 12 + bytes - inner || innerData > innerSize - 12)
                return false;
            tally.record();
            inner += innerSize;
        }
        return true;
    }
    case 71:
        return slot(28) && 32 + field(24) <= size && soundRegion(data, at + 32, field(24));
    case 72:
        return slot(28) && 40 + field(24) <= size && soundRegion(data, at + 40, field(24));
    case 73:
    case 74:
        return 28 + field(24) <= size && soundRegion(data, at + 28, field(24));
    case 75:
        return 16 + field(8) <= size && soundRegion(data, at + 16, field(8));
    case 76:
    case 77:
    case 114:
    case 116:
        return bitmapAt(84);
    case 78:
        return bitmapAt(84) && bitmapAt(112);
    case 79:
        return bitmapAt(96) && bitmapAt(124);
    case 80:
    case 81:
        return bitmapAt(48);
    case 83:
    case 84: {
        const quint64 chars = field(44), options = field(52);
        const quint64 charBytes = type == 83 ? 1 : 2;
        // Without its clipping rectangle the text's record moves the spacing's offset up.
        const quint64 spacingAt = field((options & 0x100) != 0 ? 56 : 72);
        const quint64 spacingBytes = (options & 0x2000) != 0 ? 8 : 4;
        return field(48) + charBytes * chars <= size && (spacingAt == 0 || spacingAt + spacingBytes * chars <= size);
    }
    case 108: {
        const quint64 chars = field(16), options = field(20);
        const quint64 textAt = (options & 0x100) != 0 ? 36 : 52;
        return textAt + ((options & 0x200) != 0 ? 1 : 2) * chars <= size;
    }
    case 118: {
        const quint64 vertices = field(24), shapes = field(28), mode = field(32);
        return 36 + 16 * vertices + (mode == 2 ? 12 : 8) * shapes <= size;
    }
    default:
        return true;
    }
}

} // namespace

QString tooComplexMetafile(const QString& limit)
{
    return QStringLiteral("Métafichier trop complexe : %1").arg(limit);
}

MetafileCheck checkEnhancedMetafile(const QByteArray& data, const MetafileLimits& limits)
{
    MetafileCheck check;
    const quint64 fileBytes = quint64(data.size());
    // The smallest enhanced metafile is its header record with the " EMF" signature at offset 40.
    if (fileBytes < 88 || le(data, 0, 4) != 1 || std::memcmp(data.constData() + 40, " EMF", 4) != 0)
        return check;
    const quint64 headerSize = le(data, 4, 4), declaredBytes = le(data, 48, 4), handles = le(data, 56, 2);
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > fileBytes)
        return check;
    // The header's own size, and the whole file the header says it is: the platform reads no further.
    if (declaredBytes < headerSize + 20 || declaredBytes > fileBytes)
        return check;
    const quint64 descriptionChars = le(data, 64, 4), descriptionAt = le(data, 68, 4);
    if (descriptionChars > 0 && (descriptionAt < 88 || descriptionAt + 2 * descriptionChars > headerSize))
        return check;
    Tally tally(limits);
    quint64 records = 0;
    for (quint64 at = 0; at + 8 <= declaredBytes;) {
        const quint64 type = le(data, at, 4), size = le(data, at + 4, 4);
        if (size < 8 || size % 4 != 0 || size > declaredBytes - at || size < smallestEmfRecord(type))
            return check;
        if ((type == 1) != (at == 0))
            return check; // one header, first
        tally.record();
        tally.bytes(at + size);
        ++records;
        if (!soundEmfRecord(data, at, type, size, handles, tally))
            return check;
        if (!tally.refusal().isEmpty()) {
            check.tooComplex = tally.refusal();
            return check;
        }
        at += size;
        if (type == 14) {
            check.records = data.left(qsizetype(at));
            // The header speaks for the records it is handed with.
            putLe32(check.records, 48, quint32(at));
            putLe32(check.records, 52, quint32(records));
            return check;
        }
    }
    return check; // no end-of-file record
}

MetafileCheck checkWindowsMetafile(const QByteArray& data, const MetafileLimits& limits)
{
    MetafileCheck check;
    const quint64 fileBytes = quint64(data.size());
    const quint64 header = fileBytes >= 4 && le(data, 0, 4) == 0x9AC6CDD7u ? 22 : 0;
    if (fileBytes < header + 18)
        return check;
    const quint64 type = le(data, header, 2), headerWords = le(data, header + 2, 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return check;
    Tally tally(limits);
    quint64 largest = 3;
    for (quint64 at = header + 18; at + 6 <= fileBytes;) {
        const quint64 words = le(data, at, 4), function = le(data, at + 4, 2);
        if (words < 3 || words > (fileBytes - at) / 2)
            return check;
        const quint64 size = 2 * words;
        const auto word = [&](quint64 index) { return le(data, at + 6 + 2 * index, 2); };
        const auto bitmapAt = [&](quint64 offset) {
            return offset >= size || soundBitmap(data, at, size, offset, size - offset, offset, size - offset, tally);
        };
        tally.record();
        tally.bytes(at + size);
        largest = std::max(largest, words);
        bool sound = true;
        switch (function) {
        case 0x001E: // save
            tally.save();
            break;
        case 0x0127: // restore
            sound = size >= 8;
            if (sound)
                tally.restore(qint16(word(0)));
            break;
        case 0x0324: // polygon
        case 0x0325: // polyline
            sound = size >= 8 && 8 + 4 * word(0) <= size;
            if (sound)
                tally.points(word(0));
            break;
        case 0x0538: { // poly-polygon
            sound = size >= 8 && 8 + 2 * word(0) <= size;
            quint64 count = 0;
            for (quint64 i = 0; sound && i < word(0); ++i)
                count += word(1 + i);
            sound = sound && 8 + 2 * word(0) + 4 * count <= size;
            tally.points(count);
            break;
        }
        case 0x0940: // bit block transfer of a device-independent bitmap
            sound = size < 22 + 40 || bitmapAt(22);
            break;
        case 0x0B41: // the same, stretched
            sound = size < 26 + 40 || bitmapAt(26);
            break;
        case 0x0F43: // stretched bits
            sound = size >= 28 + 40 && bitmapAt(28);
            break;
        case 0x0D33: // bits to device
            sound = size >= 24 + 40 && bitmapAt(24);
            break;
        case 0x0142: // pattern brush: an old-style bitmap for the pattern style, else a device-independent one
            if (size >= 8 && word(0) == 3) {
                sound = size >= 20 && 20 + word(5) * word(4) <= size;
                tally.bitmap(word(3) * word(4));
            } else {
                sound = size >= 10 + 40 && bitmapAt(10);
            }
            break;
        case 0x0521: // text: its length, the characters padded to a word, then the place
            sound = size >= 8 && 8 + ((word(0) + 1) & ~quint64(1)) + 4 <= size;
            break;
        case 0x0A32: // extended text: place, length, options, a rectangle when it clips or fills, characters
            sound = size >= 14 && 14 + ((word(3) & 6) != 0 ? 8 : 0) + word(2) <= size;
            break;
        default:
            break;
        }
        if (!sound)
            return check;
        if (!tally.refusal().isEmpty()) {
            check.tooComplex = tally.refusal();
            return check;
        }
        at += size;
        if (function == 0) {
            check.records = data.left(qsizetype(at));
            // The converter sizes its record buffer from the header's largest record and its file size.
            putLe32(check.records, qsizetype(header + 6), quint32((at - header) / 2));
            putLe32(check.records, qsizetype(header + 12), quint32(largest));
            return check;
        }
    }
    return check; // no end-of-file record
}
