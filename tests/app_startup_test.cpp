/*
 * Checks the state of a freshly built main window before anything is opened or clicked. The
 * fixture tests read the window that WindowTest supplies as form, while the last test builds both
 * windows itself to see which of them becomes visible.
 */
#include <gtest/gtest.h>

#include <QTest>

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
    // Either profile shorter than 641 entries ends the test here; indices 0 to 640 have to exist.
    ASSERT_GE(form->profcol.size(), 641u);
    ASSERT_GE(form->proflig.size(), 641u);
    // Fatal, because the next two lines dereference the pointer.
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
    EXPECT_EQ(logoMismatch(form->Image2->bitmap()), "");
}

// The two windows as the program's start makes them: only the main window comes up.
TEST(StartUpWindows, ShowsTheMainWindowAndLeavesTheHelpWindowHidden)
{
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    TForm1 main;
    TForm2 help;
    main.Form2 = &help;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QList<QWidget*> shown;
    // topLevelWidgets also returns hidden windows, such as help, so the list is filtered by
    // visibility.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.append(w);
    EXPECT_EQ(shown, QList<QWidget*>{&main});
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Les étapes du traitement"));
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
}

} // namespace
