/*
 * Checks what opening a picture does to the main window and to the open dialog. Most cases write a
 * small generated file into a temporary folder, queue its path in the scripted prompter, trigger
 * the menu entry, then compare the working picture, the raw image, the annotated image, the table
 * and the status bar with what is expected. Failures are checked against a previous annotated
 * picture, which shows what is reset and what is kept. The last cases run the real dialog, driven
 * by timers that fire inside its modal loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "platform/controls/timage.h"
#include "platform/controls/tstatusbar.h"
#include "platform/controls/tstringgrid.h"
#include "platform/pictures/jpeg.h"
#include "support/fixtures.h"
#include "support/picture_fixtures.h"

namespace {

// The text expected when a pixel is asked of a picture that holds something other than a bitmap.
constexpr const char* nonBitmap = "Une image ne peut être modifiée que si elle contient un bitmap.";

// Gives 0xRRGGBB with red 3x and green 3y, both wrapped at 256, and a constant blue of 0x40. Pixel
// (5, 5) is 0x0F0F40, and at x = 86 red starts again at 258 - 256 = 2. Neighbouring pixels differ,
// so a shifted row or column shows.
std::uint32_t rampPixel(int x, int y)
{
    return std::uint32_t(x * 3 & 255) << 16 | std::uint32_t(y * 3 & 255) << 8 | 0x40;
}

class Opening : public WindowTest {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    QString redBmp(const QString& name = QStringLiteral("red.bmp"))
    {
        // The generator gives 0xRRGGBB, while pixel() reads red in the lowest byte, so this
        // 0xFF0000 reads back as 255 in the tests. Its last pixel is (5, 3).
        return write(name, bmpFile(24, BmpCompression::None, 6, 4, {}, [](int, int) { return 0xFF0000u; }));
    }
    void open(const QString& path)
    {
        // The path must be queued first: the prompter hands it over while trigger() is running.
        prompter.files.push_back(path);
        form->Ouvrir1->trigger();
    }
    // A previous image, annotated, and a window state that an opening must reset.
    void openAnnotatedPrevious()
    {
        open(redBmp());
        ASSERT_TRUE(prompter.boxes.empty());
        // Drawn on the annotated image alone, which makes it differ from the raw one, so a test
        // can tell whether the annotations survived.
        form->imglegende->canvas()->moveTo(0, 0);
        form->imglegende->canvas()->lineTo(3, 0);
        form->nbmes = 4;
        form->gril->setCell(0, 1, QStringLiteral("12"));
        form->optinttot->setChecked(true);
        form->PageControl2->setCurrentIndex(1);
        form->PageControl1->setCurrentIndex(2);
    }
    // Holds after a refused file as well as after a good one: the table, the counter, the option,
    // the tabs and the name panel change before the file's content is judged. `name` is the bare
    // file name, without its folder. The values checked are the opposite of those
    // openAnnotatedPrevious() sets.
    void expectResetBeforeReading(const QString& name)
    {
        EXPECT_EQ(form->gril->cell(0, 0), QStringLiteral("x"));
        EXPECT_EQ(form->gril->cell(2, 0), QStringLiteral("Integ"));
        EXPECT_EQ(form->gril->cell(0, 1), QString());
        EXPECT_EQ(form->nbmes, 0);
        EXPECT_TRUE(form->optfond->isChecked());
        EXPECT_EQ(form->PageControl2->currentWidget(), form->TabSheet4);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
        EXPECT_EQ(form->bar->panelText(5), name);
    }
    // A move without a button over the picture: the read-out's canvas request.
    void expectPixelReadsFail()
    {
        // Drops the boxes gathered so far, so a test has to check the opening's own message before
        // it calls this.
        prompter.boxes.clear();
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), form->pic->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent() delivers at once, so the box is already recorded when the next line counts
        // it.
        QApplication::sendEvent(form->pic, &move);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(lastBox(), QString::fromUtf8(nonBitmap));
    }
    // Gives an empty text when there is no box, so it can be used in a failure message without a
    // check.
    QString lastBox() const { return prompter.boxes.empty() ? QString() : prompter.boxes.back().text; }

    QTemporaryDir dir;
};

TEST_F(Opening, FailuresLeaveTheStateTheirRowSays)
{
    // What the working picture holds after the failure: the previous red bitmap, or the new
    // graphic that could be shown but not turned into a bitmap.
    enum class After { Unchanged, ShowsNonBitmap };
    const QByteArray jpeg = jpegFile(8, 8, 3, 90, rampPixel);
    // Blue where the previous picture is red, so a file wrongly taken in would not pass for the
    // old picture.
    const QByteArray bmp = bmpFile(24, BmpCompression::None, 6, 4, {}, [](int, int) { return 0xFFu; });
    const QByteArray cmyk = jpegFile(8, 8, 4, 90, [](int, int) { return 0x10203040u; });
    const QString fourComponents =
        QStringLiteral("Ce programme ne lit pas les images JPEG à quatre composantes (CMYK, YCCK).");
    // Both %1 markers are replaced by the one arg() call. A side of 13000 makes 169 million pixels
    // and one of 16000 makes 256 million, both over the limit of 120 million.
    const auto tooLarge = [](int side) {
        return QStringLiteral(
                   "Image trop grande (%1 × %1 pixels) : ce programme ouvre des images de 120 mégapixels au plus.")
            .arg(side);
    };
    // The extension decides as much as the content. The same JPEG bytes are refused as a bitmap
    // under good.JPG and good.jpeg, after the picture has already taken them, while a lower-case
    // ramp.jpg opens fully in a later test. In the same way an empty .jpg is an error here, and an
    // empty .jpeg opens in the next test.
    const struct {
        const char* name;
        QByteArray bytes; // null: no file is written
        QString message;  // %1 is the full path
        After after;
    } cases[] = {
        {"missing.jpg", QByteArray(), "Impossible d'ouvrir le fichier \"%1\". Le fichier spécifié est introuvable.",
         After::Unchanged},
        {"bmp.jpg", bmp, "Erreur JPEG #53.", After::Unchanged},
        {"empty.jpg", QByteArray(""), "Erreur JPEG #42.", After::Unchanged},
        {"tables.jpg", jpeg.left(30), "Erreur JPEG #51.", After::Unchanged}, // no frame before the data ends
        {"cmyk.jpg", cmyk, fourComponents, After::Unchanged},
        {"cmyk.jpeg", cmyk, fourComponents, After::Unchanged},
        {"giant.jpg", jpegClaiming(13000, 13000), tooLarge(13000), After::Unchanged},
        {"giant.JPG", jpegClaiming(13000, 13000), tooLarge(13000), After::Unchanged},
        {"giant.bmp", rleBmpClaiming(16000, 16000), tooLarge(16000), After::Unchanged},
        {"noext", QByteArray("x"), "Extension de fichier image inconnue (.)", After::Unchanged},
        {"pic.png", QByteArray("x"), "Extension de fichier image inconnue (.png)", After::Unchanged},
        {"STARS.PNG", QByteArray("x"), "Extension de fichier image inconnue (.PNG)", After::Unchanged},
        {"missing.bmp", QByteArray(), "Impossible d'ouvrir le fichier \"%1\". Le fichier spécifié est introuvable.",
         After::Unchanged},
        {"jpeg.bmp", jpeg, "Image bitmap incorrecte.", After::Unchanged},
        {"short.bmp", bmp.left(bmp.size() - 3), "Erreur de lecture du flux.", After::Unchanged},
        {"bmp.jpeg", bmp, "Erreur JPEG #53.", After::Unchanged},
        {"bmp.JPG", bmp, "Erreur JPEG #53.", After::Unchanged},
        {"junk.ico", QByteArray("junk"), "Icône incorrecte.", After::Unchanged},
        {"junk.wmf", QByteArray("junk"), "Métafichier incorrect.", After::Unchanged},
        {"good.JPG", jpeg, "Image bitmap incorrecte.", After::ShowsNonBitmap},
        {"good.jpeg", jpeg, "Image bitmap incorrecte.", After::ShowsNonBitmap},
        {"good.ico", icoFile(), "Image bitmap incorrecte.", After::ShowsNonBitmap},
        {"good.emf", emfBytes(), "Image bitmap incorrecte.", After::ShowsNonBitmap},
        {"good.wmf", wmfBytes(), "Image bitmap incorrecte.", After::ShowsNonBitmap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each row, so a row that leaves a non-bitmap in the picture does not
        // affect the next one.
        form = std::make_unique<TForm1>();
        prompter.boxes.clear();
        openAnnotatedPrevious();
        // Taken after the previous picture was drawn on, so the comparison below covers the
        // annotation as well as the pixels.
        const QImage annotated = form->imglegende->image();
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile::remove(path);
        // QByteArray() is null and leaves the file missing, while QByteArray("") is empty but not
        // null and makes a file of 0 bytes.
        if (!c.bytes.isNull())
            writeFile(path, c.bytes);
        open(path);

        ASSERT_EQ(prompter.boxes.size(), 1u);
        // Only some messages name the file, and arg() on a text without a marker would print a
        // warning.
        const QString expected = c.message.contains("%1") ? c.message.arg(path) : c.message;
        EXPECT_EQ(lastBox().toStdString(), expected.toStdString());
        EXPECT_EQ(prompter.boxes.back().caption, QStringLiteral("Orvaline B-V"));
        expectResetBeforeReading(QString::fromUtf8(c.name));
        ASSERT_NE(form->imgbrute, nullptr);
        // The raw image is emptied even when the file is refused, unlike the annotated image and,
        // in the Unchanged rows, the picture.
        EXPECT_TRUE(form->imgbrute->empty());
        EXPECT_EQ(form->imglegende->image(), annotated) << "the annotated image stays, annotations included";
        if (c.after == After::Unchanged) {
            ASSERT_EQ(form->pic->kind(), TImage::Kind::Bitmap);
            EXPECT_EQ(form->pic->bitmap()->pixel(5, 3), 255) << "still the previous red image";
        } else {
            EXPECT_EQ(form->pic->kind(), TImage::Kind::Other);
            EXPECT_FALSE(form->pic->shownImage().isNull()) << "the new image is shown";
            // Every pixel read fails until the picture is replaced.
            expectPixelReadsFail();
            // Pressing the toggle assigns the kept annotated bitmap to the picture, which ends the
            // non-bitmap state.
            form->comlegende->click(); // down: the previous annotated image
            EXPECT_EQ(form->pic->bitmap()->image(), annotated);
        }
    }
}

// The counterpart of the empty.jpg row above: under .jpeg the empty data is accepted unread, and
// the error comes up at the first drawing, where it is swallowed. A change that decodes earlier
// would turn this silent opening into a message.
TEST_F(Opening, EmptyFileNamedJpegOpensAsAGraphicThatIsNotABitmap)
{
    openAnnotatedPrevious();
    open(write("empty.jpeg", QByteArray("")));
    EXPECT_TRUE(prompter.boxes.empty()) << lastBox().toStdString();
    expectResetBeforeReading("empty.jpeg");
    EXPECT_EQ(form->pic->kind(), TImage::Kind::Other) << "the header waits for the decoding, which waits for a drawing";
    EXPECT_TRUE(form->imglegende->empty()) << "the 0-byte file loads as an empty BMP";
    EXPECT_TRUE(form->imgbrute->empty());
    // Drawing it decodes it, which fails: the picture shows nothing and the paint raises nothing.
    ASSERT_NO_THROW(form->pic->grab());
    EXPECT_TRUE(form->pic->shownImage().isNull());
    EXPECT_TRUE(prompter.boxes.empty());
    // Once the decoding has failed the picture still counts as a non-bitmap, so a pixel read gives
    // the usual message.
    expectPixelReadsFail();
}

// One path for each road, .jpg and .bmp. Opening a pipe without a writer would block, and reading
// /dev/zero would never reach an end, so the kind of file has to be found out before its content
// is read. A regression here shows as a hanging test rather than a failed check.
TEST_F(Opening, FilesThatNeverEndAreRefusedOnBothRoads)
{
    const QString fifo = dir.filePath("fifo.jpg"), zero = dir.filePath("z.bmp");
    // mkfifo() needs the name in the file system's own encoding, and returns 0 when the pipe was
    // made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString& path : {fifo, zero}) {
        SCOPED_TRACE(path.toStdString());
        prompter.boxes.clear();
        openAnnotatedPrevious();
        const QImage annotated = form->imglegende->image();
        open(path);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(
            lastBox(),
            QStringLiteral("Impossible d'ouvrir le fichier \"%1\". Ce n’est pas un fichier ordinaire.").arg(path));
        expectResetBeforeReading(QFileInfo(path).fileName());
        EXPECT_EQ(form->imglegende->image(), annotated);
        ASSERT_EQ(form->pic->kind(), TImage::Kind::Bitmap);
        EXPECT_EQ(form->pic->bitmap()->pixel(5, 3), 255) << "still the previous red image";
    }
}

TEST_F(Opening, CancelChangesNothing)
{
    openAnnotatedPrevious();
    const QImage shown = form->pic->shownImage();
    // The pointer is kept, not the pixels, so a new bitmap with the same content would fail the
    // check below too.
    TBitmap* brute = form->imgbrute;
    // An empty optional stands for the dialog being cancelled.
    prompter.files.push_back(std::nullopt);
    form->Ouvrir1->trigger();
    EXPECT_EQ(form->nbmes, 4);
    EXPECT_EQ(form->gril->cell(0, 1), QStringLiteral("12"));
    EXPECT_TRUE(form->optinttot->isChecked());
    EXPECT_EQ(form->PageControl2->currentIndex(), 1);
    EXPECT_EQ(form->PageControl1->currentIndex(), 2);
    EXPECT_EQ(form->bar->panelText(5), QStringLiteral("red.bmp"));
    EXPECT_EQ(form->imgbrute, brute);
    EXPECT_EQ(form->pic->shownImage(), shown);
    EXPECT_TRUE(prompter.boxes.empty());
}

// Covers colour and grey JPEGs and bitmaps of 24, 32 and 8 bits. Each opening must leave three
// images that point to the same pixel memory, and a drawing on one must first give that one a
// buffer of its own.
TEST_F(Opening, EachRoadDecodesOnceIntoThreeImagesSharingOnePixelBuffer)
{
    // Palette entries 0 to 3 run in diagonals, so pixel (5, 5) takes entry 10 % 4 = 2.
    const auto index = [](int x, int y) { return std::uint32_t((x + y) % 4); };
    const QList<QRgb> palette = {qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(0, 255, 0), qRgb(90, 90, 90)};
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"ramp.jpg", jpegFile(40, 30, 3, 95, rampPixel)},
        {"grey.jpg", jpegFile(40, 30, 1, 95, rampPixel)},
        {"ramp.bmp", bmpFile(24, BmpCompression::None, 40, 30, {}, rampPixel)},
        {"deep.bmp", bmpFile(32, BmpCompression::None, 40, 30, {}, rampPixel)},
        {"indexed.bmp", bmpFile(8, BmpCompression::None, 40, 30, palette, index)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        // `sky` takes the value as stored in single precision, so the later comparison can be
        // exact although 1592.2 has no exact binary form.
        const float sky = form->valfond = 1592.2f;
        prompter.boxes.clear();
        open(path);
        ASSERT_TRUE(prompter.boxes.empty()) << lastBox().toStdString();
        expectResetBeforeReading(QString::fromLatin1(c.name));
        ASSERT_EQ(form->pic->kind(), TImage::Kind::Bitmap);
        // constBits() does not detach a shared image as bits() would, so equal addresses prove
        // that the buffer is shared.
        const uchar* bits = form->imgbrute->image().constBits();
        EXPECT_EQ(form->imglegende->image().constBits(), bits);
        EXPECT_EQ(form->pic->bitmap()->image().constBits(), bits);
        EXPECT_EQ(form->imgbrute->width(), 40);
        EXPECT_EQ(form->valfond, sky) << "the sky level survives an opening";

        // Drawing on one never shows in another.
        const int before = form->imgbrute->pixel(5, 5);
        // The yellow line goes along row 5 of the annotated image and the green one below along
        // row 6 of the picture. Each is looked for in the image drawn on and must be absent from
        // the others. Yellow reads as 255 + 256 * 255 = 65535 and green as 255 * 256 = 65280.
        form->imglegende->canvas()->setPenColor(Qt::yellow);
        form->imglegende->canvas()->moveTo(0, 5);
        form->imglegende->canvas()->lineTo(20, 5);
        EXPECT_EQ(form->imglegende->pixel(5, 5), 255 + 256 * 255);
        EXPECT_EQ(form->imgbrute->pixel(5, 5), before);
        EXPECT_EQ(form->pic->canvas()->pixel(5, 5), before);
        form->pic->canvas()->setPenColor(Qt::green);
        form->pic->canvas()->moveTo(0, 6);
        form->pic->canvas()->lineTo(20, 6);
        EXPECT_EQ(form->pic->canvas()->pixel(5, 6), 255 * 256);
        EXPECT_EQ(form->imgbrute->pixel(5, 5), before);
        // Row 6 was drawn on the picture after the annotated image had separated, so the raw and
        // annotated images must still agree there.
        EXPECT_EQ(form->imglegende->pixel(5, 6), form->imgbrute->pixel(5, 6));
    }
}

TEST_F(Opening, GreyJpegReadsTheSameLevelInEveryChannel)
{
    // The level runs from 0 to 49 * 5 + 39 = 284 and wraps at 256, so the generator yields every
    // value from 0 to 255.
    open(write("grey.jpg", jpegFile(50, 40, 1, 90, [](int x, int y) { return std::uint32_t(x * 5 + y) & 255; })));
    ASSERT_TRUE(prompter.boxes.empty());
    std::set<int> levels;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const int v = form->pic->canvas()->pixel(x, y), g = v & 255;
            // 65793 is 1 + 256 + 65536, so the product puts the level g in all three channels: g =
            // 100 must read as 6579300, which is 0x646464.
            ASSERT_EQ(v, g * 65793) << x << "," << y;
            levels.insert(g);
        }
    // The generator offers 256 levels, so this bound holds only if some of them are merged or lost
    // on the way.
    EXPECT_LE(levels.size(), 236u);
}

TEST_F(Opening, BitmapRoadTakesAnyCaseAndAnEmptyFile)
{
    open(redBmp("RED.BMP"));
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->pic->kind(), TImage::Kind::Bitmap);
    EXPECT_EQ(form->pic->canvas()->pixel(0, 0), 255);
    EXPECT_EQ(form->imgbrute->pixel(5, 3), 255);
    EXPECT_EQ(form->imgbrute->image().constBits(), form->imglegende->image().constBits());

    // Opened over the red picture on purpose: all three images must end up empty, not keep the old
    // pixels.
    open(write("empty.bmp", QByteArray("")));
    EXPECT_TRUE(prompter.boxes.empty()) << "an empty bmp file opens without a message";
    EXPECT_TRUE(form->imgbrute->empty());
    EXPECT_TRUE(form->imglegende->empty());
    // Either form of an empty image is accepted, a null one or one of zero width.
    EXPECT_TRUE(form->pic->shownImage().isNull() || form->pic->shownImage().width() == 0);
}

TEST_F(Opening, FolderWithAPeriodAndANameWithout)
{
    // The period is in the folder's name. Searching the whole path for the last period would give
    // ".2024/m45" as the extension, where the message must show that there is none.
    QDir(dir.path()).mkdir("night.2024");
    const QString path = dir.filePath("night.2024/m45");
    writeFile(path, bmpFile(24, BmpCompression::None, 2, 2, {}, [](int, int) { return 0u; }));
    open(path);
    EXPECT_EQ(lastBox(), QStringLiteral("Extension de fichier image inconnue (.)"));
    EXPECT_EQ(form->bar->panelText(5), QStringLiteral("m45"));
}

TEST_F(Opening, VidegrillEmptiesRowsUpToAHundredOnly)
{
    form->gril->setRowCount(97); // shortened by deletions
    // Rows 100 and 101 lie beyond the 97 rows of the grid, yet their cells keep text, so the
    // emptying must go by its fixed limit and not by rowCount(). Row 100 is the last one emptied.
    form->gril->setCell(2, 100, QStringLiteral("a"));
    form->gril->setCell(2, 101, QStringLiteral("b"));
    form->videgrill();
    EXPECT_EQ(form->gril->cell(2, 100), QString());
    EXPECT_EQ(form->gril->cell(2, 101), QStringLiteral("b"));
    // The emptying rewrites the headings but does not bring the deleted rows back.
    EXPECT_EQ(form->gril->rowCount(), 97);
    EXPECT_EQ(form->gril->cell(1, 0), QStringLiteral("y"));
}

TEST_F(Opening, LegendToggleShowsTheCopyOfItsState)
{
    // Before any opening: down shows the empty annotated bitmap, up empties the picture.
    form->comlegende->click();
    EXPECT_TRUE(form->comlegende->isChecked());
    EXPECT_EQ(form->pic->kind(), TImage::Kind::Bitmap);
    EXPECT_TRUE(form->pic->bitmap()->empty());
    form->comlegende->click();
    EXPECT_EQ(form->pic->kind(), TImage::Kind::None);

    // Opening while down: the clean image shows and the toggle stays down.
    open(redBmp());
    form->imglegende->canvas()->setPenColor(Qt::yellow);
    form->imglegende->canvas()->moveTo(0, 0);
    form->imglegende->canvas()->lineTo(3, 0);
    form->comlegende->click();
    EXPECT_EQ(form->pic->canvas()->pixel(0, 0), 255 + 256 * 255) << "down: annotated";
    // The opening shows the clean picture but leaves the toggle down, so the next click takes it
    // up and the one after that shows the annotated image. Blue, 0x0000FF in the file, reads as
    // 255 * 65536.
    open(write("blue.bmp", bmpFile(24, BmpCompression::None, 6, 4, {}, [](int, int) { return 0x0000FFu; })));
    EXPECT_TRUE(form->comlegende->isChecked());
    EXPECT_EQ(form->pic->canvas()->pixel(0, 0), 255 * 65536);
    form->comlegende->click();
    EXPECT_FALSE(form->comlegende->isChecked());
    EXPECT_EQ(form->pic->canvas()->pixel(0, 0), 255 * 65536) << "up: clean";
    form->comlegende->click();
    EXPECT_EQ(form->pic->canvas()->pixel(0, 0), 255 * 65536) << "down: the new image, without annotations";
    // What is drawn on the picture itself leaves with the next press.
    form->pic->canvas()->setPenColor(Qt::green);
    // Drawn on the picture and not on either kept image, so the next click replaces it with a copy
    // that does not have the line.
    form->pic->canvas()->moveTo(0, 1);
    form->pic->canvas()->lineTo(3, 1);
    form->comlegende->click();
    EXPECT_EQ(form->pic->canvas()->pixel(0, 1), 255 * 65536);
}

TEST_F(Opening, StarFieldSizesOpen)
{
    // 48 million pixels, under the limit of 120 million; as 24-bit rows they take 144 million
    // bytes.
    const int w = 8000, h = 6000;
    open(write("big.jpg", jpegFile(w, h, 3, 85, rampPixel)));
    ASSERT_TRUE(prompter.boxes.empty()) << lastBox().toStdString();
    EXPECT_EQ(form->imgbrute->width(), w);
    EXPECT_EQ(form->imglegende->height(), h);
    open(write("big.bmp", bmpFile(24, BmpCompression::None, w, h, {}, rampPixel)));
    ASSERT_TRUE(prompter.boxes.empty()) << lastBox().toStdString();
    // The last corner is compared because a reading that stopped early would show there.
    EXPECT_EQ(form->imgbrute->pixel(w - 1, h - 1), form->pic->canvas()->pixel(w - 1, h - 1));
    EXPECT_EQ(form->imgbrute->width(), w);
}

// The real dialog, not the scripted one: the program's own prompter runs it.
class RealDialogPrompter : public ScriptedPrompter {
public:
    // Goes past the scripted answer to the base class, while message boxes stay scripted and are
    // still recorded in `boxes`.
    std::optional<QString> openPicture(TOpenPictureDialog& dialog) override { return Prompter::openPicture(dialog); }
};

// Opens the dialog twice on one form. The first pass reads the type entries, the previews and the
// listed files, then picks star.bmp under another type entry; the second pass reads what the
// dialog then proposes.
TEST(OpenPictureDialog, PicksAFileThroughTheRealWidget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("star.bmp");
    writeFile(path, bmpFile(24, BmpCompression::None, 4, 4, {}, [](int, int) { return 0x00FF00u; }));
    writeFile(dir.filePath("notes.txt"), QByteArray("x"));
    const QString giant = dir.filePath("giant.jpg");
    writeFile(giant, jpegClaiming(13000, 13000));
    RealDialogPrompter prompter;
    const ScopedPrompter installed(prompter);
    auto form = std::make_unique<TForm1>();

    QStringList filters, visible;
    // Both start at the value that fails, so a driver that never reaches the previews cannot pass
    // the checks at the end.
    bool previewShown = false, giantPreviewShown = true;
    QString proposed;
    int pass = 0;
    // Returns false while the dialog or its inner widgets are not there yet, and the caller then
    // tries again. True means that Return was sent and the dialog should close.
    const auto drive = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!combo || !edit)
            return false;
        if (pass == 0) {
            for (int i = 0; i < combo->count(); ++i)
                filters << combo->itemText(i);
            auto* model = dialog->findChild<QFileSystemModel*>();
            if (!model)
                return false;
            // The spy is connected before the folder changes, so that the signal cannot come and
            // go unseen.
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            dialog->setDirectory(dir.path());
            // The model reads the folder on a thread of its own; the list holds its files once it says so.
            const bool listed = QTest::qWaitFor([&] {
                for (const QList<QVariant>& signal : loaded)
                    if (QDir(signal.value(0).toString()) == QDir(dir.path()))
                        return model->index(path).isValid() && model->index(giant).isValid();
                return false;
            });
            EXPECT_TRUE(listed) << "the folder was never listed";
            auto* preview = dialog->findChild<QLabel*>(QStringLiteral("preview"));
            // As a click on the file in the list would; true when the preview then shows a picture.
            const auto pick = [&](const QString& file) {
                dialog->selectFile(file);
                // The list may show a proxy over the file model. An index belongs to one model, so
                // it has to be mapped before it can become the list's current one.
                if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")))
                    list->setCurrentIndex(
                        qobject_cast<QAbstractProxyModel*>(list->model())
                            ? qobject_cast<QAbstractProxyModel*>(list->model())->mapFromSource(model->index(file))
                            : model->index(file));
                // The preview follows the current file at once.
                return preview && !preview->pixmap().isNull();
            };
            previewShown = pick(path);
            // The giant claims 13000 x 13000 pixels. It follows a file that does have a preview,
            // so it also shows that the old preview is cleared.
            giantPreviewShown = pick(giant);
            pick(path);
            const QModelIndex root = model->index(dir.path());
            for (int i = 0; i < model->rowCount(root); ++i) {
                const QModelIndex child = model->index(i, 0, root);
                // The file model can keep a filtered-out file as a disabled row, so the flag is
                // tested and not just the presence of the row.
                if (model->flags(child) & Qt::ItemIsEnabled)
                    visible << model->fileName(child);
            }
            combo->setCurrentIndex(3); // "Bitmaps": remembered for the next opening
            // A change made by code does not send the signals of a user's choice, so both are sent
            // by hand for the dialog to apply and remember the entry.
            emit combo->textActivated(combo->currentText());
            emit combo->activated(3);
        } else {
            // Read before the name is typed below, as that would overwrite what the dialog
            // proposed.
            proposed = edit->text() + "|" + combo->currentText();
        }
        edit->setText(QStringLiteral("star.bmp"));
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    };
    // Calls itself through the reference it captures, so `poll` and the variables that `drive`
    // uses must outlive both dialogs.
    std::function<void()> poll = [&] {
        if (!drive())
            QTimer::singleShot(20, poll);
    };
    // Queued before the trigger, which does not return until the dialog closes; the timer fires in
    // the dialog's own event loop.
    QTimer::singleShot(0, poll);
    form->Ouvrir1->trigger();
    // Raised between the two openings, so the second run of `drive` takes the other branch.
    ++pass;
    QTimer::singleShot(0, poll);
    form->Ouvrir1->trigger();

    EXPECT_EQ(filters, form->openpic.filters());
    EXPECT_EQ(filters.value(0), QStringLiteral("Tous (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)"));
    EXPECT_TRUE(previewShown) << "the preview pane shows the selected picture";
    EXPECT_FALSE(giantPreviewShown) << "a picture over the cap shows no preview";
    EXPECT_TRUE(visible.contains("star.bmp"));
    EXPECT_FALSE(visible.contains("notes.txt")) << "entry 1's patterns decide what the list shows";
    EXPECT_EQ(proposed, QStringLiteral("star.bmp|Bitmaps (*.bmp)")) << "last file and entry proposed";
    EXPECT_EQ(form->openpic.fileName(), path);
    EXPECT_EQ(form->bar->panelText(5), QStringLiteral("star.bmp"));
    EXPECT_EQ(form->imgbrute->pixel(0, 0), 255 * 256);
    EXPECT_TRUE(prompter.boxes.empty());
}

} // namespace

// The open-picture dialog itself, run for real: what it proposes at the next opening, its preview
// and its default size.
namespace picture_dialog {

class RealDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPrompter(nullptr);
        writeFile(dir.filePath("c24.bmp"),
                  bmpFile(24, BmpCompression::None, 4, 4, {}, [](int, int) { return 0xFF0000u; }));
        writeFile(dir.filePath("other.ico"), icoFile());
    }

    // Runs the dialog once: `look` sees it once its folder is listed; then the name box gets
    // `typed` (an empty text leaves it as it is) and Return; with no `typed` the dialog is cancelled.
    // True when a file was picked.
    bool run(const std::function<void(QFileDialog&)>& look, const std::optional<QString>& typed)
    {
        // Stays false if the dialog closes or never opens without `look` having run, which would
        // otherwise pass unnoticed since the checks are inside `look`.
        bool seen = false;
        std::function<void()> poll = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!edit) {
                QTimer::singleShot(20, poll);
                return;
            }
            // Waiting this way keeps events running, so the dialog can finish listing its folder
            // before `look` examines it.
            QTest::qWait(300);
            look(*dialog);
            seen = true;
            if (!typed) {
                dialog->reject();
                return;
            }
            if (!typed->isEmpty())
                edit->setText(*typed);
            QTest::keyClick(edit, Qt::Key_Return);
        };
        QTimer::singleShot(0, poll);
        // Blocks until the timer's callback has accepted or rejected the dialog, so the locals
        // captured by reference are still alive when it runs.
        const bool picked = openpic.execute();
        EXPECT_TRUE(seen) << "the dialog never came";
        return picked;
    }

    static QComboBox* types(QFileDialog& dialog)
    {
        return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    }
    static QLabel* preview(QFileDialog& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("preview")); }

    // Chooses a type entry as the user does in the list.
    static void chooseType(QFileDialog& dialog, int index)
    {
        QComboBox* combo = types(dialog);
        // Moves the selection silently; the two signals that follow are those a user's choice
        // would send.
        combo->setCurrentIndex(index);
        emit combo->textActivated(combo->currentText());
        emit combo->activated(index);
    }

    QTemporaryDir dir;
    TOpenPictureDialog openpic;
};

// The user picks c24.bmp under one type entry; the next opening selects that entry and proposes
// the file in the name box, but the list shows and selects it only where the entry's patterns take
// it. The preview shows the proposed file at once, without a click.
TEST_F(RealDialog, TheNextOpeningProposesTheLastFileWithinItsEntrysPatterns)
{
    const struct {
        int entry; // the combo's row
        // Whether the entry's patterns take c24.bmp. Row 4 does not and rows 3 and 0 do, so the
        // first case shows a proposed name that the list leaves out.
        bool listed;
    } cases[] = {{4, false}, {3, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(openpic.filters().value(c.entry).toStdString());
        // A fresh dialog object, so that the file and entry remembered from the previous case do
        // not carry over.
        openpic = TOpenPictureDialog();
        ASSERT_TRUE(run(
            [&](QFileDialog& dialog) {
                dialog.setDirectory(dir.path());
                // Lets the new folder load before the type changes, so the filter is applied to a
                // filled list.
                QTest::qWait(200);
                chooseType(dialog, c.entry);
            },
            QStringLiteral("c24.bmp")));
        ASSERT_EQ(openpic.fileName(), dir.filePath("c24.bmp"));

        QString entry, name;
        bool listed = false, selected = false, previewed = false, openable = false;
        // The second opening sets no folder, type or name: everything read here comes from what
        // the dialog remembered. The empty text makes run() press Return on the proposed name as
        // it stands.
        const bool picked = run(
            [&](QFileDialog& dialog) {
                entry = types(dialog)->currentText();
                name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                previewed = preview(dialog) && !preview(dialog)->pixmap().isNull();
                auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                openable = buttons && buttons->button(QDialogButtonBox::Open) &&
                           buttons->button(QDialogButtonBox::Open)->isEnabled();
                auto* model = dialog.findChild<QFileSystemModel*>();
                const QModelIndex root = model->index(dir.path());
                for (int i = 0; i < model->rowCount(root); ++i) {
                    const QModelIndex child = model->index(i, 0, root);
                    if (model->fileName(child) == QStringLiteral("c24.bmp"))
                        listed = model->flags(child) & Qt::ItemIsEnabled;
                }
                // selectedFiles() can also report the name in the box, so the list's own selection
                // has to hold something too. That is what separates row 4, proposed but not
                // selected, from the others.
                selected = dialog.selectedFiles().contains(dir.filePath("c24.bmp")) &&
                           !dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"))
                                ->selectionModel()
                                ->selectedIndexes()
                                .isEmpty();
            },
            QString());
        EXPECT_TRUE(openable) << "the Open button takes the proposed name";
        EXPECT_TRUE(picked) << "the proposed name is taken as it stands";
        EXPECT_EQ(openpic.fileName(), dir.filePath("c24.bmp"));
        EXPECT_EQ(entry, openpic.filters().value(c.entry));
        EXPECT_EQ(name, QStringLiteral("c24.bmp")) << "the proposed name stays in the name box";
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(selected, c.listed);
        EXPECT_TRUE(previewed) << "the proposed file is previewed at once";
    }
}

// At the size the dialog opens with, the size column shows a file's whole size and the type list
// its whole first entry, beside the preview.
TEST_F(RealDialog, ItsDefaultSizeCutsNeitherTheSizeColumnNorTheTypeList)
{
    // The content is of no matter, as this file is never opened; its 654 bytes give the size
    // column a known number to show.
    writeFile(dir.filePath("sized.bmp"), QByteArray(654, 'x'));
    run(
        [&](QFileDialog& dialog) {
            dialog.setDirectory(dir.path());
            QTest::qWait(300);
            auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            // A failed ASSERT leaves just this lambda, so run() still goes on to cancel the
            // dialog.
            ASSERT_NE(tree, nullptr);
            ASSERT_TRUE(tree->isVisible()) << "the dialog opens with its details";
            auto* model = dialog.findChild<QFileSystemModel*>();
            // Column 1 of the file system model holds the size.
            const QModelIndex size = model->index(dir.filePath("sized.bmp"), 1);
            const QString text = model->data(size).toString();
            // Only the number is compared, because the unit after it can depend on the language.
            ASSERT_TRUE(text.startsWith(QStringLiteral("654"))) << text.toStdString();
            // The cast is needed because sizeHintForColumn() is public in QAbstractItemView but
            // protected in QTreeView.
            EXPECT_GE(tree->header()->sectionSize(1), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(1))
                << text.toStdString();
            // length() adds up the widths of the visible columns, so this fails once they need a
            // horizontal scroll.
            EXPECT_LE(tree->header()->length(), tree->viewport()->width()) << "a column lies beyond the view";
            EXPECT_GE(types(dialog)->width(), types(dialog)->sizeHint().width());
            EXPECT_EQ(preview(dialog)->width(), 160);
        },
        std::nullopt);
}

} // namespace picture_dialog
