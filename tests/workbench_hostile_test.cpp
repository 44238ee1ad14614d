#include <gtest/gtest.h>

#include <QFile>

#include "platform/exceptions.h"
#include "platform/picture_files.h"
#include "platform/timage.h"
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

QString tooLarge(int width, int height)
{
    return QStringLiteral(
               "Image trop grande (%1 × %2 pixels) : ce programme ouvre des images de 120 mégapixels au plus.")
        .arg(width)
        .arg(height);
}

struct HostileFile {
    const char* name;
    QByteArray bytes;
    QString message; // %1 is the full path
};

// One row per hostile shape; the bytes are written as they were found where a fuzzer or an
// attacker handed them to us.
std::vector<HostileFile> hostileFiles()
{
    return {
        {"giant-rle.bmp", rleBmpClaiming(16000, 16000), tooLarge(16000, 16000)},
        {"giant.jpg", jpegClaiming(13000, 13000), tooLarge(13000, 13000)},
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
        writeFile(path, file.bytes);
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
        writeFile(path, file.bytes);
        QImage shown;
        try {
            shown = previewPicture(path, QSize(160, 160));
        } catch (const Exception&) {
        }
        EXPECT_TRUE(shown.isNull());
    }
}

} // namespace
