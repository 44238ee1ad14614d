#include <gtest/gtest.h>

#include <unistd.h>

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
    const char* linkTo = nullptr; // when set, the file is a symbolic link to this name instead
};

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
         "loop.bmp"},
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
        EXPECT_TRUE(shown.isNull());
    }
}

} // namespace
