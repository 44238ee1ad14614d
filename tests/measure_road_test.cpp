#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "platform/base/numtext.h"
#include "support/fixtures.h"
#include "support/star_fields.h"

// The measurements on an image opened through the menu and the dialog, with the legend toggle and
// the transfers: what each of the three images, and the V tab, shows after each kind of annotation.
namespace {

constexpr int yellow = 255 + 256 * 255;

// Two round stars on a sky of 20, green, with red at half and blue at a third of it.
QImage starField()
{
    return roundStarField(
        300, 200, {{60, 50, 180}, {150, 120, 180}}, 18.0, [](int, int) { return 20.0; },
        [](int g) { return qRgb(g / 2, g, g / 3); });
}

class Road : public WindowTest {
protected:
    void drag(QPoint from, QPoint to)
    {
        // The frame of the last box takes presses inside it; a new box starts off it, as a user's does.
        form->ligne->setVisible(false);
        WindowTest::drag(from, to);
    }
    void open(const QString& path)
    {
        prompter.files.push_back(path);
        form->Ouvrir1->trigger();
    }
    QTemporaryDir dir;
};

TEST_F(Road, TotalIntegrationAnnotatesOnlyTheCopyTheToggleShows)
{
    const QString path = dir.filePath(QStringLiteral("vert.bmp"));
    ASSERT_TRUE(starField().save(path, "BMP"));
    open(path);
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->bar->panelText(5), QStringLiteral("vert.bmp"));
    EXPECT_EQ(form->gril->cell(2, 0), QStringLiteral("Integ"));

    drag({200, 20}, {240, 50});
    form->optinttot->click();
    drag({50, 40}, {70, 60});
    drag({140, 110}, {160, 130});
    ASSERT_TRUE(prompter.boxes.empty());
    ASSERT_EQ(form->nbmes, 2);
    EXPECT_EQ(form->gril->cell(0, 1), QStringLiteral("60"));
    EXPECT_EQ(form->gril->cell(1, 2), QStringLiteral("120"));

    // The texts sit at (xfin - 1, yfin - 1); the leader lines run from the peak columns.
    const QRect firstText(69, 59, 30, 14);
    const QImage clean = form->imgbrute->image();
    EXPECT_NE(form->imglegende->image().copy(firstText), clean.copy(firstText));
    EXPECT_EQ(form->pic->bitmap()->image(), clean) << "the displayed picture stays clean";
    form->comlegende->click();
    ASSERT_TRUE(form->comlegende->isChecked());
    EXPECT_EQ(form->pic->bitmap()->image(), form->imglegende->image());
    EXPECT_EQ(form->pic->canvas()->pixel(60, 50), yellow);
    form->comlegende->click();
    EXPECT_NE(form->pic->canvas()->pixel(60, 50), yellow);
    EXPECT_EQ(form->imgbrute->image(), form->pic->bitmap()->image());
    EXPECT_EQ(form->imgbrute->image(), clean);

    // The V tab gets the annotated copy as it is now, and later stars do not reach it.
    form->comfinv->click();
    const QImage transferred = form->imglegende->image();
    EXPECT_EQ(form->picv->bitmap()->image(), transferred);
    drag({200, 140}, {230, 170});
    EXPECT_EQ(form->nbmes, 3);
    EXPECT_NE(form->imglegende->image(), transferred);
    EXPECT_EQ(form->picv->bitmap()->image(), transferred);

    // A new image keeps the sky level: its first star needs no new sky box.
    open(path);
    EXPECT_TRUE(form->optfond->isChecked());
    EXPECT_EQ(form->nbmes, 0);
    form->optinttot->click();
    drag({50, 40}, {70, 60});
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->nbmes, 1);
}

TEST_F(Road, WidthAnnotationLivesOnTheDisplayedPictureOnly)
{
    const QString path = dir.filePath(QStringLiteral("bleu.bmp"));
    ASSERT_TRUE(starField().save(path, "BMP"));
    open(path);
    drag({200, 20}, {240, 50});
    form->optfwhm->setChecked(true);
    drag({50, 40}, {70, 60});
    ASSERT_TRUE(prompter.boxes.empty());
    ASSERT_EQ(form->nbmes, 1);
    EXPECT_EQ(form->bar->panelText(2), QStringLiteral("fwhm: ") + form->gril->cell(2, 1));
    EXPECT_EQ(form->pic->canvas()->pixel(60, 50), yellow);

    // Neither the transfer nor the toggle carries it.
    form->comfinv->click();
    EXPECT_NE(form->picv->canvas()->pixel(60, 50), yellow);
    form->comlegende->click();
    EXPECT_NE(form->pic->canvas()->pixel(60, 50), yellow);
    form->comlegende->click();
    EXPECT_NE(form->pic->canvas()->pixel(60, 50), yellow);
}

} // namespace
