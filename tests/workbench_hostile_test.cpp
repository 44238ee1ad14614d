#include <gtest/gtest.h>

#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include "platform/base/exceptions.h"
#include "platform/controls/timage.h"
#include "platform/pictures/picture_formats.h"
#include "support/fixtures.h"
#include "support/picture_fixtures.h"

// Hostile picture files, each small and made here: every one is refused with its French message
// (or opens as the picture it really is), the previous picture and the tables stay, and the dialog's
// preview shows nothing for it.
namespace {

class Hostile : public WindowTest {
protected:
    void open(const QString& path)
    {
        prompter.files.push_back(path);
        form->Ouvrir1->trigger();
    }
    QTemporaryDir dir;
};

QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral(
               "Image trop grande (%1 × %2 pixels) : ce programme ouvre des images de 120 mégapixels au plus.")
        .arg(width)
        .arg(height);
}

struct HostileFile {
    const char* name;
    QByteArray bytes;
    QString message;              // %1 is the full path
    bool previewShows = false;    // drawn small, the preview stays within its own limits
    const char* linkTo = nullptr; // when set, the file is a symbolic link to this name instead
};

// An enhanced metafile of emfBytes()'s header with the given records, drawn side x side, its sizes told right.
QByteArray emfOf(const QByteArray& records, int side = 59)
{
    QByteArray bytes = emfBytes().left(88) + records + emfBytes().right(20);
    const auto put = [&](qsizetype at, quint32 value) { qToLittleEndian(value, bytes.data() + at); };
    put(16, quint32(side)), put(20, quint32(side));
    put(48, quint32(bytes.size())), put(52, quint32(records.size() / 8 + 2));
    return bytes;
}

QByteArray repeated(const QByteArray& hex, int times)
{
    return QByteArray::fromHex(hex).repeated(times);
}

// A Windows metafile of wmfBytes() with the given records before its end, its sizes told right.
QByteArray wmfOf(const QByteArray& records)
{
    QByteArray bytes = wmfBytes();
    bytes.insert(bytes.size() - 6, records);
    qToLittleEndian(quint32((bytes.size() - 22) / 2), bytes.data() + 22 + 6);
    return bytes;
}

QString tooComplex(const QString& limit)
{
    return QStringLiteral("Métafichier trop complexe : %1.").arg(limit);
}

void make(const HostileFile& file, const QString& path)
{
    if (file.linkTo)
        ASSERT_EQ(::symlink(file.linkTo, QFile::encodeName(path).constData()), 0);
    else
        writeFile(path, file.bytes);
}

// One row per hostile shape; the bytes are written as they were found where a fuzzer or an
// attacker handed them to us.
std::vector<HostileFile> hostileFiles()
{
    return {
        {"giant-rle.bmp", rleBmpClaiming(16000, 16000), tooLarge(16000, 16000)},
        {"giant.jpg", jpegClaiming(13000, 13000), tooLarge(13000, 13000)},
        // Metafiles: a record chain that leaves the file or never ends, and drawings over the limits.
        {"endless-scale.emf",
         QByteArray::fromHex(
             "010000006c0000000000004000000000632b0000000000000000000000000000550a0000550a000020454d460000010030010000"
             "0a00000000050000000000000000000000000000000400000003000043010000f000000000000000000000000000000000e20400"
             "80a90300090000001000000064000000640000000a000000100000005a0000002a00000018000000140000001400000050000000"
             "50000000570000002800000000000000000000006300000063000000030000000000290032006300630000003600000010000000"
             "32000000320006000e00000014000000000000000000000014000000"),
         "Métafichier incorrect."},
        {"endless-scale-sized.emf",
         [] {
             QByteArray bytes = QByteArray::fromHex("010000006c0000000000004000000000632b000000000000000000000000000055"
                                                    "0a0000550a000020454d460000010030010000"
                                                    "0a00000000050000000000000000000000000000000400000003000043010000f0"
                                                    "00000000000000000000000000000000e20400"
                                                    "80a90300090000001000000064000000640000000a000000100000005a0000002a"
                                                    "00000018000000140000001400000050000000"
                                                    "500000005700000028000000000000000000000063000000630000000300000000"
                                                    "00290032006300630000003600000010000000"
                                                    "32000000320006000e00000014000000000000000000000014000000");
             bytes[48] = char(bytes.size()), bytes[49] = 0; // the file's true size
             return bytes;
         }(),
         tooComplex("son dessin s’étend au-delà de 16777216 unités")},
        {"size-beyond-file.emf",
         [] {
             QByteArray bytes = emfBytes();
             bytes[48] = char(bytes.size() + 20);
             return bytes;
         }(),
         "Métafichier incorrect."},
        {"no-end.emf",
         [] {
             QByteArray bytes = emfBytes().chopped(20);
             bytes[48] = char(bytes.size());
             return bytes;
         }(),
         "Métafichier incorrect."},
        {"record-past-end.emf", emfOf(QByteArray::fromHex("2b000000001000000a0000000a0000003200000028000000")),
         "Métafichier incorrect."},
        {"polyline-past-record.emf",
         emfOf(QByteArray::fromHex(
             "040000002400000000000000000000000a0000000a000000ff00000001000000020000000300000004000000")),
         "Métafichier incorrect."},
        {"brush-outside-table.emf", emfOf(QByteArray::fromHex("250000000c00000007000000")), "Métafichier incorrect."},
        {"many-lines.emf", emfOf(repeated("36000000100000000a0000000a000000", 30'000)),
         tooComplex("plus de 30000 enregistrements")},
        {"painted-over.emf", emfOf(repeated("2b000000180000000000000000000000d0070000d0070000", 1001), 2000),
         tooComplex("son dessin peint plus de 4000 mégapixels"), true},
        // Placeable, 36 x 12900 units at 10 an inch: 92880 pixels tall, a wide pen's line down it and a
        // rectangle, as a fuzzer found it; then a slanting polygon filled down the same height, without a pen.
        // Drawn small, both are cheap and the preview shows them.
        {"tall-line.wmf",
         QByteArray::fromHex("d7cdc69a000000000000240064320a000000000000000100090000031d00000000000b0200000000050000"
                             "0013020000000005000000130264006400070000001b045000500014001400030000000000"),
         tooComplex("son tracé demande plus de 60 millions de pas"), true},
        {"tall-polygon.wmf",
         QByteArray::fromHex("d7cdc69a000000000000240064320a00000000000000010009000003000000000200000000000000"
                             "07000000fc020000000000000000040000002d01000008000000fa0205000000000000000000040000002d"
                             "0101000a00000024030300000000002400643200006432030000000000"),
         tooComplex("son tracé demande plus de 60 millions de pas"), true},
        {"deep.wmf", wmfOf(repeated("030000001e00", 101)), tooComplex("plus de 100 états sauvegardés")},
        {"no-end.wmf", wmfBytes().chopped(6), "Métafichier incorrect."},
        {"polygon-past-record.wmf", wmfOf(QByteArray::fromHex("0500000024030a001400")), "Métafichier incorrect."},
        // Bitmaps: an info-header size that wraps the preview's offset check; rows whose bytes overflow 32 bits.
        {"header-size-wraps.bmp",
         QByteArray::fromHex("424d6c0000000000000006000000f3ffffff2c00000001000000fe0008000000000046000000280000003a000"
                             "000010000000100000000080000d2000000130b000042130100080001000000b6ff460000130b000000050400"
                             "01010000000000000001ffffffffffffffffffffff5dffffff"),
         QStringLiteral("Image bitmap incorrecte.")},
        {"rows-overflow.bmp",
         QByteArray::fromHex("424d00000000000000003600000028000000409c0000409c00000100200000000000000000000000000000000"
                             "00000000000000000"),
         QStringLiteral("Erreur de lecture du flux.")},
        // Claimed sizes that overflow, scans without end, memory beyond the picture, markers without
        // end, a link to itself.
        {"png-size-overflows.ico",
         QByteArray::fromHex("0affffff00022820000189504e470d0a1a0a0a00000001018950ffffffffffffffff0d821a0affffff00"
                             "02282000012600000000a082"),
         tooLarge(4294967295, 4294967295)},
        {"scan-bomb.jpg", jpegEmptyScans(10954, 10954, 1, 1000),
         QStringLiteral("Image JPEG progressive de plus de 32 passes : ce programme ouvre des images de 32 passes "
                        "au plus.")},
        {"full-chroma-giant.jpg", jpegEmptyScans(10954, 10954, 3, 1),
         QStringLiteral("Image JPEG trop lourde : son fichier et son décodage demandent plus de 200 Mo au-delà de "
                        "la taille de l’image décodée.")},
        {"comments.jpg",
         jpegFile(16, 16, 3, 90, [](int, int) { return 0x808080u; })
             .insert(2, QByteArray::fromHex("fffe0002").repeated(400'000)),
         QStringLiteral("Image JPEG incorrecte : plus de 1 Mo de marqueurs et de tables hors des données de "
                        "l’image.")},
        {"loop.bmp",
         {},
         QStringLiteral("Impossible d'ouvrir le fichier \"%1\". Le nom de fichier ne peut pas être résolu par le "
                        "système."),
         false,
         "loop.bmp"},
        // Other formats behind an icon's extension (found by fuzzing): only the icon reader reads them.
        {"gif-inside.ico", QByteArray::fromBase64("R0lGODlhQQEAAAAsLCzULOkAfywALCws1Cw="), "Icône incorrecte."},
        // A whole GIF of one white pixel, which the GIF reader would open.
        {"whole-gif-inside.ico",
         QByteArray::fromHex("47494638396101000100800000ffffff0000002c00000000010001000002024401003b"),
         "Icône incorrecte."},
        {"png-inside.ico",
         [] {
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             uniformImage(4, 4, qRgb(9, 9, 9)).save(&buffer, "PNG");
             return png;
         }(),
         "Icône incorrecte."},
    };
}

TEST_F(Hostile, EveryFileIsRefusedAndTheWorkStays)
{
    for (const auto& file : hostileFiles()) {
        SCOPED_TRACE(file.name);
        form = std::make_unique<TForm1>();
        prompter.boxes.clear();
        const QString red = dir.filePath("red.bmp");
        writeFile(red, bmpFile(24, BmpCompression::None, 6, 4, {}, [](int, int) { return 0xFF0000u; }));
        open(red);
        ASSERT_TRUE(prompter.boxes.empty());
        form->grillv->setCell(1, 2, QStringLiteral("34"));

        const QString path = dir.filePath(QString::fromUtf8(file.name));
        make(file, path);
        open(path);

        ASSERT_EQ(prompter.boxes.size(), 1u);
        const QString expected = file.message.contains("%1") ? file.message.arg(path) : file.message;
        EXPECT_EQ(prompter.boxes.back().text.toStdString(), expected.toStdString());
        ASSERT_EQ(form->pic->kind(), TImage::Kind::Bitmap);
        EXPECT_EQ(form->pic->bitmap()->pixel(5, 3), 255) << "still the previous red picture";
        EXPECT_EQ(form->grillv->cell(1, 2), QStringLiteral("34")) << "the V table is kept";
    }
}

TEST_F(Hostile, ThePreviewShowsNothing)
{
    for (const auto& file : hostileFiles()) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QString::fromUtf8(file.name));
        make(file, path);
        QImage shown;
        try {
            shown = previewPicture(path, QSize(160, 160));
        } catch (const Exception&) {
        }
        EXPECT_EQ(shown.isNull(), !file.previewShows);
    }
}

} // namespace
