// Opening and previewing metafiles at and over their limits: the time and the peak resident memory
// of each, every case in a process of its own so that one peak does not hide the next.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include "platform/base/exceptions.h"
#include "platform/pictures/metafile.h"

namespace {

// Writes the low byte first whatever the byte order of the host, so 108 becomes 6C 00 00 00.
void put32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Takes 32 bits but keeps the low 16, low byte first: 0x020B is written as 0B 02.
void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF)), out.append(char((value >> 8) & 0xFF));
}

// An enhanced metafile of the given records drawn on a picture of side pixels.
QByteArray emf(const QByteArray& records, int side)
{
    // The body is finished before the header is begun, because the header states the total size,
    // 108 + body.size(). The closing record of 20 bytes goes after the caller's records.
    QByteArray body = records;
    put32(body, 14), put32(body, 20), put32(body, 0), put32(body, 16), put32(body, 20);
    QByteArray header;
    put32(header, 1), put32(header, 108);
    // The far edges are inclusive, hence side - 1: a side of 1000 runs from 0 to 999.
    put32(header, 0), put32(header, 0), put32(header, quint32(side - 1)), put32(header, quint32(side - 1));
    // The division drops the fraction: a side of 1000 gives 26460. The product is taken first and
    // has to fit an int, as it does for a side of 10000.
    put32(header, 0), put32(header, 0), put32(header, quint32(side * 2646 / 100)),
        put32(header, quint32(side * 2646 / 100));
    put32(header, 0x464D4520), put32(header, 0x10000), put32(header, quint32(108 + body.size())), put32(header, 0);
    put16(header, 4), put16(header, 0);
    put32(header, 0), put32(header, 0), put32(header, 0);
    put32(header, 1024), put32(header, 768), put32(header, 270), put32(header, 203);
    put32(header, 0), put32(header, 0), put32(header, 0), put32(header, 270000), put32(header, 203000);
    // The fields above add up to exactly the 108 bytes the header claims for itself. A field added
    // or dropped must change that number in both places, or the records no longer start where the
    // header says.
    return header + body;
}

// One record is four 32-bit words, the 16 bytes that its second word states, so 1,000,000 lines
// make 16,000,000 bytes. The side is a divisor and must not be 0.
QByteArray lines(int count, int side)
{
    QByteArray records;
    records.reserve(qsizetype(count) * 16);
    for (int i = 0; i < count; ++i)
        put32(records, 54), put32(records, 16), put32(records, quint32(i * 37 % side)),
            put32(records, quint32(i * 91 % side));
    return records;
}

// Each turn adds 24 + 12 + 24 + 12 = 72 bytes, yet covers the whole picture. With 1000 turns and a
// side of 1000, 72,000 bytes of records ask for a thousand million painted pixels: the work grows
// with the area, not with the file.
QByteArray rectangles(int count, int side)
{
    QByteArray records;
    // A brush of its own in every colour, so no two rectangles are painted alike.
    for (int i = 0; i < count; ++i) {
        put32(records, 39), put32(records, 24), put32(records, 1), put32(records, 0), put32(records, quint32(i * 7919)),
            put32(records, 0);
        put32(records, 37), put32(records, 12), put32(records, 1);
        put32(records, 43), put32(records, 24), put32(records, 0), put32(records, 0), put32(records, quint32(side)),
            put32(records, quint32(side));
        // Gives number 1 back, so that the next turn can create its brush under the same number.
        put32(records, 40), put32(records, 12), put32(records, 1);
    }
    return records;
}

// A single record, with 28 bytes ahead of the points and 8 for each point: two points make 44
// bytes.
QByteArray polyline(int points, int side)
{
    QByteArray records;
    put32(records, 4), put32(records, quint32(28 + 8 * points));
    put32(records, 0), put32(records, 0), put32(records, quint32(side)), put32(records, quint32(side));
    put32(records, quint32(points));
    // The coordinates wrap at the side, so the points stay within the picture while jumping about
    // it: (0, 0), (37, 91), (74, 182) and so on for a side of 1000.
    for (int i = 0; i < points; ++i)
        put32(records, quint32(i * 37 % side)), put32(records, quint32(i * 91 % side));
    return records;
}

// A geometric pen of the given width, solid, with round ends and joins, selected.
void selectPen(QByteArray& records, int width)
{
    // Thirteen words in all, which is the stated 52 bytes.
    put32(records, 95), put32(records, 52), put32(records, 1);
    for (int i = 0; i < 4; ++i)
        put32(records, 0); // no bitmap
    put32(records, 0x10000), put32(records, quint32(width)), put32(records, 0), put32(records, 0), put32(records, 0),
        put32(records, 0);
    // The pen is selected by the number it was created under and is not deleted here, so it holds
    // for whatever the caller appends next.
    put32(records, 37), put32(records, 12), put32(records, 1);
}

// That pen selected, then lines from the top of the picture to its bottom, each
// slanting a little: their stroke is an outline of long edges.
QByteArray wideLines(int count, int width, int side)
{
    QByteArray records;
    selectPen(records, width);
    for (int i = 0; i < count; ++i) {
        // Every line is preceded by a move, or it would start where the last one ended. For a side
        // of 2000 the first runs from (0, 0) to (3, 2000), the second from (1, 0) to (10, 2000).
        put32(records, 27), put32(records, 16), put32(records, quint32(i % side)), put32(records, 0);
        put32(records, 54), put32(records, 16), put32(records, quint32((i * 7 + 3) % side)),
            put32(records, quint32(side));
    }
    return records;
}

// The same pen, then one polyline zigzagging over the picture.
QByteArray widePolyline(int points, int width, int side)
{
    QByteArray records;
    // The pen has to come before the polyline, since records take effect in file order.
    selectPen(records, width);
    return records + polyline(points, side);
}

QByteArray stretchedBitmap(int width, int height)
{
    QByteArray records;
    // Four bytes a pixel, so rows need no padding: 2000 x 2000 gives 16,000,000. The product is
    // computed as an int, which bounds the sizes that can be asked for.
    const quint32 bits = quint32(width * height * 4);
    put32(records, 81), put32(records, 80 + 40 + bits);
    put32(records, 0), put32(records, 0), put32(records, quint32(width)), put32(records, quint32(height));
    put32(records, 0), put32(records, 0), put32(records, 0), put32(records, 0);
    put32(records, quint32(width)), put32(records, quint32(height));
    // Offsets and lengths within the record: the 40-byte bitmap header starts after 80 bytes of
    // fields, and the pixels after both, at 120.
    put32(records, 80), put32(records, 40), put32(records, 120), put32(records, bits);
    put32(records, 0), put32(records, 0x00CC0020), put32(records, quint32(width)), put32(records, quint32(height));
    put32(records, 40), put32(records, quint32(width)), put32(records, quint32(height));
    put16(records, 1), put16(records, 32);
    for (int i = 0; i < 6; ++i)
        put32(records, 0);
    // The multiplication wraps at 32 bits, and because the factor is odd no two pixels get the
    // same value.
    for (quint32 i = 0; i < bits / 4; ++i)
        put32(records, i * 2654435761u);
    return records;
}

// A Windows metafile of the given records, without a placeable header.
QByteArray wmf(int records, quint32 function)
{
    QByteArray body;
    put32(body, 5), put16(body, 0x020B), put16(body, 0), put16(body, 0);
    put32(body, 5), put16(body, 0x020C), put16(body, 1000), put16(body, 1000);
    for (int i = 0; i < records; ++i)
        put32(body, 3), put16(body, function);
    put32(body, 3), put16(body, 0);
    QByteArray header;
    put16(header, 1), put16(header, 9), put16(header, 0x0300);
    put32(header, quint32(9 + body.size() / 2)), put16(header, 0), put32(header, 5), put16(header, 0);
    return header + body;
}

// Kept as literal bytes because emf() could not build it: that function computes the size field
// from the body, while here the stated size differs from the real one.
QByteArray slowStroke()
{
    return QByteArray::fromHex("010000006c0000000000004000000000632b0000000000000000000000000000550a0000550a000020454d4"
                               "600000100300100000a000000"
                               "00050000000000000000000000000000000400000003000043010000f000000000000000000000000000000"
                               "000e2040080a9030009000000"
                               "1000000064000000640000000a000000100000005a0000002a0000001800000014000000140000005000000"
                               "0500000005700000028000000"
                               "000000000000000063000000630000000300000000002900320063006300000036000000100000003200000"
                               "0320006000e00000014000000"
                               "000000000000000014000000");
}

// One file to measure. The bytes come from a function, so listing the cases builds no file; the
// process that measures a case builds that one alone.
struct Case {
    const char* name;
    std::function<QByteArray()> bytes;
    bool enhanced;
};

// A case is known by its position. The parent passes that index to a child running the same
// executable, so both see the same order.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"EMF of 236 bytes drawn at an endless scale", slowStroke, true},
        {"The same, its size told right",
         [] {
             QByteArray bytes = slowStroke();
             // The size field is at offset 48, where emf() puts it too. 236 fits in the low byte,
             // so the next one is cleared.
             bytes[48] = char(236);
             bytes[49] = 0;
             return bytes;
         },
         true},
        {"EMF of 1M lines (16 MB)", [] { return emf(lines(1'000'000, 1000), 1000); }, true},
        {"EMF of 30000 lines, 1000 x 1000", [] { return emf(lines(29'990, 1000), 1000); }, true},
        {"EMF of 1000 rectangles over 1000 x 1000", [] { return emf(rectangles(1000, 1000), 1000); }, true},
        {"EMF of 3900 rectangles over 1000 x 1000", [] { return emf(rectangles(3900, 1000), 1000); }, true},
        {"EMF of 7000 rectangles over 1000 x 1000", [] { return emf(rectangles(7000, 1000), 1000); }, true},
        {"EMF of 40 rectangles over 10000 x 10000", [] { return emf(rectangles(40, 10000), 10000); }, true},
        {"EMF of 100 rectangles over 10000 x 10000", [] { return emf(rectangles(100, 10000), 10000); }, true},
        {"EMF, a polyline of 500000 points", [] { return emf(polyline(499'000, 1000), 1000); }, true},
        {"EMF, a 2000 x 2000 bitmap", [] { return emf(stretchedBitmap(2000, 2000), 2000); }, true},
        {"EMF, a 4000 x 4000 bitmap", [] { return emf(stretchedBitmap(4000, 4000), 4000); }, true},
        {"EMF of 512 MB of lines", [] { return emf(lines(33'000'000, 1000), 1000); }, true},
        {"WMF of 100000 saved states", [] { return wmf(100'000, 0x001E); }, false},
        // Placeable, 36 x 12900 units at 10 an inch: a picture 92880 pixels tall, a wide line down it.
        {"WMF of 80 bytes, one line 92880 pixels tall",
         [] {
             return QByteArray::fromHex("d7cdc69a000000000000240064320a00000000000000010009000003"
                                        "1d00000000000b020000000005000000130200000000050000001302"
                                        "64006400070000001b045000500014001400030000000000");
         },
         false},
        {"EMF, 150 lines 2000 tall, a 3-pixel pen", [] { return emf(wideLines(150, 3, 2000), 2000); }, true},
        {"EMF, 290 lines 2000 tall, a 3-pixel pen (at the limit)", [] { return emf(wideLines(290, 3, 2000), 2000); },
         true},
        {"EMF, 1000 lines 2000 tall, a 3-pixel pen", [] { return emf(wideLines(1000, 3, 2000), 2000); }, true},
        {"EMF, a polyline of 2000 points, a 3-pixel pen", [] { return emf(widePolyline(2000, 3, 1000), 1000); }, true},
        {"EMF, a polyline of 50000 points, a 3-pixel pen", [] { return emf(widePolyline(50'000, 3, 1000), 1000); },
         true},
    };
    return all;
}

// The number is in kB; std::stol skips the blanks before it and stops at the unit. The result is 0
// when the file or the field is absent.
long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The index is not checked and must lie within cases().
int runOne(int index, bool preview)
{
    const Case& c = cases()[size_t(index)];
    const QByteArray bytes = c.bytes();
    // Taken once the file is built, so its bytes are not charged to the rendering. A high-water
    // mark does not fall, so the later difference counts what rises above the highest point
    // reached so far.
    const long before = peakKb();
    const auto start = std::chrono::steady_clock::now();
    QString outcome;
    try {
        const QImage image = renderMetafile(bytes, c.enhanced, preview ? QSize(160, 160) : QSize());
        outcome = image.isNull() ? QStringLiteral("nothing shown")
                                 : QStringLiteral("%1 x %2").arg(image.width()).arg(image.height());
    } catch (const Exception& e) {
        // A refused file still gets its line, with the time the refusal took and the message in
        // place of the size.
        outcome = e.message();
    }
    // The image went out of scope with the try block, so the time includes releasing it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-56s %-8s %7.3f s %6ld MB over the file  %s\n", c.name, preview ? "preview" : "open", seconds,
                (peakKb() - before) / 1024, qPrintable(outcome));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Two arguments mark a child, which measures one case; otherwise this is the parent, which
    // runs them all.
    if (argc == 3) {
        QGuiApplication app(argc, argv);
        // The first letter decides: 'p' is a preview, anything else a full open.
        return runOne(std::atoi(argv[1]), argv[2][0] == 'p');
    }
    QCoreApplication app(argc, argv);
    for (int i = 0; i < int(cases().size()); ++i)
        for (const char* mode : {"open", "preview"}) {
            QProcess one;
            // The child's line goes straight to the parent's output. A child that dies while
            // rendering prints none, and the loop moves on.
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(QCoreApplication::applicationFilePath(), {QString::number(i), QString::fromLatin1(mode)});
            // No time limit, since some cases are slow. Without the wait the QProcess destructor
            // would kill the child at the end of the turn.
            one.waitForFinished(-1);
        }
    return 0;
}
