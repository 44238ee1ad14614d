/*
 * Checks the main window as the fixture leaves it before any user action: zeroed state, empty
 * automation handles, ligne and cercle hidden, the logo drawn, and a help window that is built but
 * not shown. ASSERTs guard pointers and sizes that later lines of the same test rely on.
 */
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

using StartUp = WindowTest;

TEST_F(StartUp, GivesTheStateItsStartValues)
{
    EXPECT_EQ(form->xdeb, 0);
    EXPECT_EQ(form->ydeb, 0);
    EXPECT_EQ(form->xfin, 0);
    EXPECT_EQ(form->yfin, 0);
    EXPECT_EQ(form->valfond, -10.0f);
    EXPECT_EQ(form->demimax, 0.0f);
    EXPECT_EQ(form->valfwhm, 0.0f);
    EXPECT_EQ(form->pente, 0.0f);
    EXPECT_EQ(form->ordonnee, 0.0f);
    EXPECT_EQ(form->nbmes, 0);
    EXPECT_EQ(form->nbmesv, 0);
    EXPECT_EQ(form->nbmesb, 0);
    ASSERT_GE(form->profcol.size(), 641u);
    ASSERT_GE(form->proflig.size(), 641u);
    ASSERT_NE(form->imglegende, nullptr);
    EXPECT_TRUE(form->imglegende->empty());
    EXPECT_EQ(form->imglegende->canvas()->fontColor(), QColor(Qt::white));
    EXPECT_EQ(form->imgbrute, nullptr);
    EXPECT_TRUE(form->xlappli.isEmpty());
    EXPECT_TRUE(form->xlclasseur.isEmpty());
    EXPECT_FALSE(form->ligne->isVisible());
    EXPECT_FALSE(form->cercle->isVisible());
}

TEST_F(StartUp, DrawsTheFirst45ColumnsOfTheLogo)
{
    TBitmap* logo = form->Image2->bitmap();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->width(), 45);
    EXPECT_EQ(logo->height(), 45);
    const QImage source(QStringLiteral(":/zorvik"), "BMP");
    // The source is one column wider than the logo: the loop compares columns 0 to 44, and source
    // column 45 has no counterpart in the logo.
    ASSERT_EQ(source.width(), 46);
    ASSERT_EQ(source.height(), 45);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 45; ++x)
            ASSERT_EQ(logo->pixel(x, y), colorValue(source.pixel(x, y))) << x << "," << y;
}

TEST_F(StartUp, KeepsTheHelpWindowHidden)
{
    TForm2 help;
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Les étapes du traitement"));
}

} // namespace
