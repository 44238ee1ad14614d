/*
 * Builds the main window and the help window and compares what Qt reports of them, and in places
 * what they paint, with fixed numbers, texts and colours. The window cases share a fixture that
 * shows the form before the test body runs, because sizes and positions are settled by layout.
 * Where a case changes a tab, a size or a series, it lets the event loop run before it reads the
 * result. The axis arithmetic and the help window are tested without that fixture, on values or
 * objects of their own. Fatal assertions guard pointers and indexes that later lines use, while
 * the other checks carry on and report each difference.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QChart>
#include <QFontInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QValueAxis>

#include "platform/base/font.h"
#include "support/fixtures.h"

// GoogleTest finds this printer by argument-dependent lookup, and QRect is a global type, so the
// function has to stay outside the unnamed namespace below. A failed comparison then reads "35,
// 237, 104 x 24" instead of a dump of bytes.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

namespace {

// The window as the user sees it: shown, so every page of its tabs is laid out.
class Layout : public WindowTest {
protected:
    // The base class comes first because the form is used right after it. A window that is never
    // exposed fails fatally here, and GoogleTest then skips the test body.
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
};

// One expected widget. The name is the object name it is looked up by, the geometry is relative to
// its direct parent, and the text is UTF-8 because some captions carry accents.
struct Component {
    const char* name;
    const char* className;
    QRect geometry;
    const char* text;
};

// Push, tool and radio buttons all answer through QAbstractButton, so one cast serves the three. A
// widget of none of these kinds has no caption to compare and gives a null string.
QString textOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* c = qobject_cast<TChart*>(w))
        return c->title();
    return QString();
}

TEST_F(Layout, PlacesEveryComponentOfTheMainWindow)
{
    // Positions count from the direct parent, which is why pages and the pictures inside them
    // stand at 0, 0 although they lie well inside the window. A tab page's parent is the tab
    // widget's inner stack, not the tab widget itself.
    const Component components[] = {
        {"comlegende", "QToolButton", {35, 237, 104, 24}, "Afficher légendes"},
        {"bar", "TStatusBar", {0, 544, 836, 19}, ""},
        {"GroupBox1", "QGroupBox", {0, 2, 175, 78}, "Fonctions"},
        {"Image2", "TImage", {9, 21, 45, 45}, ""},
        {"optprof", "QRadioButton", {104, 33, 70, 15}, "Profil diag"},
        {"optinteg", "QRadioButton", {97, 12, 77, 18}, "Scan boîte"},
        {"optfond", "QRadioButton", {66, 21, 70, 20}, "Fond ciel"},
        {"optfwhm", "QRadioButton", {86, 57, 69, 19}, "FWHM"},
        {"optinttot", "QRadioButton", {66, 45, 107, 15}, "Intégration totale"},
        {"Chart1", "TChart", {0, 84, 175, 150}, "Profil"},
        {"Button1", "QPushButton", {35, 517, 104, 24}, "Passage à XL"},
        {"PageControl1", "QTabWidget", {177, 2, 658, 541}, ""},
        {"TabSheet1", "QWidget", {0, 0, 650, 513}, ""},
        {"sbox", "TScrollBox", {0, 0, 650, 513}, ""},
        {"pic", "TImage", {0, 0, 646, 509}, ""},
        {"ligne", "TShape", {287, 13, 44, 7}, ""},
        {"cercle", "TShape", {356, 31, 6, 6}, ""},
        {"TabSheet2", "QWidget", {0, 0, 650, 513}, ""},
        {"ScrollBox1", "TScrollBox", {0, 0, 650, 513}, ""},
        {"picv", "TImage", {0, 0, 646, 509}, ""},
        {"TabSheet3", "QWidget", {0, 0, 650, 513}, ""},
        {"ScrollBox2", "TScrollBox", {0, 0, 650, 513}, ""},
        {"picB", "TImage", {0, 0, 646, 509}, ""},
        {"PageControl2", "QTabWidget", {13, 289, 152, 225}, ""},
        {"gril", "TStringGrid", {0, 0, 144, 190}, ""},
        {"grillv", "TStringGrid", {0, 0, 144, 190}, ""},
        {"grillb", "TStringGrid", {0, 0, 144, 190}, ""},
        {"comfinv", "QPushButton", {8, 263, 77, 24}, "Travail->V"},
        {"comfinb", "QPushButton", {94, 263, 77, 24}, "Travail->B"},
    };
    for (const Component& c : components) {
        // The search goes down through all descendants by object name, so each name has to be
        // unique in the form. A missing one ends the test, since the pointer is dereferenced
        // below.
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        // A page is laid out when its tab is brought to the front, as the user does.
        for (QTabWidget* tabs : {form->PageControl1, form->PageControl2})
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(w) || tabs->widget(i) == w)
                    tabs->setCurrentIndex(i);
        // Switching a tab may leave layout work in the event queue; without this the geometry
        // could be read before the page has its size.
        QApplication::processEvents();
        // inherits() accepts the named class or one derived from it, so a subclass of QPushButton
        // would still pass.
        EXPECT_TRUE(w->inherits(c.className)) << c.name << " is " << w->metaObject()->className();
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        EXPECT_EQ(textOf(w), QString::fromUtf8(c.text)) << c.name;
    }
    // The shape is read again through its own accessors, which must agree with the widget geometry
    // in the table: 287, 13, 44 and 7.
    EXPECT_EQ(form->ligne->left(), 287);
    EXPECT_EQ(form->ligne->top(), 13);
    EXPECT_EQ(form->ligne->width(), 44);
    EXPECT_EQ(form->ligne->height(), 7);
    EXPECT_EQ(form->cercle->width(), 6);
    EXPECT_EQ(form->ligne->penColor(), QColor(Qt::yellow));
    EXPECT_EQ(form->cercle->penColor(), QColor(Qt::red));
}

// Both page controls keep the same insets around their pages; a table, aligned to the top of its
// page, is exactly as wide as the page and keeps its own height.
TEST_F(Layout, BothPageControlsInsetTheirPagesAlikeAndTheTablesSpanTheirPages)
{
    // The page rectangles are in the tab control's coordinates. With 4 pixels at the left, right
    // and bottom and 24 at the top, a control of 658 x 541 leaves 650 x 513, and one of 152 x 225
    // leaves 144 x 197. The list of tables is indexed by page number, so its order must be that of
    // the tabs.
    const struct {
        QTabWidget* control;
        QRect page;
        QList<QWidget*> top; // what each page holds at its top, if anything is aligned there
    } controls[] = {
        {form->PageControl1, {4, 24, 650, 513}, {}},
        {form->PageControl2, {4, 24, 144, 197}, {form->gril, form->grillv, form->grillb}},
    };
    for (const auto& c : controls)
        for (int i = 0; i < c.control->count(); ++i) {
            // Names the control and the page in the failures of this pass, which would otherwise
            // look alike for all pages.
            SCOPED_TRACE(c.control->objectName().toStdString() + " page " + std::to_string(i));
            c.control->setCurrentIndex(i);
            QApplication::processEvents();
            QWidget* page = c.control->widget(i);
            // The origin is mapped up to the tab control because the page's own geometry is
            // relative to the inner stack and would not show the insets.
            EXPECT_EQ(QRect(page->mapTo(c.control, QPoint(0, 0)), page->size()), c.page);
            if (!c.top.isEmpty()) {
                // The table fills the page's width of 144 but is 190 high on a page of 197, so 7
                // pixels stay free below it.
                EXPECT_EQ(c.top[i]->geometry(), QRect(0, 0, c.page.width(), 190));
            }
        }
    form->PageControl2->setCurrentIndex(0);
}

// The mode group as the platform draws a group box: its frame's top line runs through the middle
// of the caption, which stands a few pixels in from the left edge and breaks the line.
TEST_F(Layout, TheModeGroupsCaptionSitsOnItsFrameLineAFewPixelsIn)
{
    // RGB32 has no varying alpha, so the pixel comparisons below depend on colour alone.
    const QImage drawn = form->GroupBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor face = form->GroupBox1->palette().color(QPalette::Window);
    // The frame's top line: the first row whose right half is all frame, none of it face colour.
    int line = -1;
    // Looks at the right half only, clear of the caption, and stops 8 pixels before the right edge
    // to leave out the corner. For a group 175 pixels wide that is columns 87 to 166. The search
    // ends at the first row that qualifies.
    for (int y = 0; y < drawn.height() && line < 0; ++y) {
        bool frame = true;
        for (int x = drawn.width() / 2; x < drawn.width() - 8 && frame; ++x)
            frame = QColor(drawn.pixel(x, y)) != face;
        if (frame)
            line = y;
    }
    ASSERT_GE(line, 0) << "no frame line";
    // The caption's ink: the dark pixels above the first child.
    QRect ink;
    // Stays above Image2, whose top is expected at 21, so its pixels cannot count as ink. Each
    // dark pixel widens the bounding rectangle; united with the initial null rectangle, the first
    // one simply becomes it.
    for (int y = 0; y < form->Image2->y(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qGray(drawn.pixel(x, y)) < 64)
                ink |= QRect(x, y, 1, 1);
    // The edges of an empty rectangle mean nothing, so the position checks below need some ink to
    // have been found.
    ASSERT_FALSE(ink.isEmpty()) << "no caption drawn";
    EXPECT_GE(ink.left(), 4) << "the caption stands in from the edge";
    EXPECT_LE(ink.left(), 14);
    EXPECT_LT(ink.top(), line) << "the line runs through the caption";
    EXPECT_GT(ink.bottom(), line);
    // The reference colour comes from column width - 10, which lies within the stretch already
    // found to be all frame.
    const QRgb lineColour = drawn.pixel(drawn.width() - 10, line);
    // The columns just outside the ink must not show the line's colour. QRect::right() is the last
    // column inside the rectangle, so right() + 1 is the first one past it.
    EXPECT_NE(drawn.pixel(ink.left() - 1, line), lineColour) << "the caption breaks the line";
    EXPECT_NE(drawn.pixel(ink.right() + 1, line), lineColour);
    EXPECT_EQ(drawn.pixel(1, line), lineColour) << "the line starts at the left edge";
}

// The canvas is requested before the bitmap is read, and the conditional keeps that order. The
// bitmap must then have the control's 646 x 509 pixels.
TEST_F(Layout, AnEmptyPictureGetsAWhiteCanvasOfTheControlsSize)
{
    TBitmap* blank = form->pic->canvas() ? form->pic->bitmap() : nullptr;
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->width(), 646);
    EXPECT_EQ(blank->height(), 509);
    // Column 645 and row 508 are the last ones, so the white reaches the far corner. 16777215 is
    // 0xFFFFFF, all three colour bytes full.
    EXPECT_EQ(blank->pixel(645, 508), 16777215);
}

TEST_F(Layout, GivesTheWindowItsCaptionSizeAndFrame)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Orvaline"));
    EXPECT_EQ(form->windowIconText(), QStringLiteral("Orvaline B-V")) << "the task bar's text";
    // The client area is measured on the central widget, which leaves out the window's frame and
    // caption.
    EXPECT_EQ(form->centralWidget()->geometry().size(), QSize(836, 563));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    // family() gives the name that was asked for, whether or not such a font is installed; the
    // face really used is what QFontInfo reports in other cases.
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
}

TEST_F(Layout, OnlyTheStatusBarFollowsAResizeOfTheFrame)
{
    // These are copies. geometry() returns a reference to the widget's live rectangle, and holding
    // on to that would compare it with itself after the resize.
    const QRect chart = form->Chart1->geometry(), pages = form->PageControl1->geometry();
    // The second change applies to the already enlarged window, so the form ends 100 narrower and
    // 90 lower in height than it began. Both growing and shrinking are covered.
    for (QSize grow : {QSize(100, 60), QSize(-200, -150)}) {
        form->resize(form->size() + grow);
        QApplication::processEvents();
        const QWidget* client = form->centralWidget();
        // The bar keeps its height of 19, sticks to the bottom of the client area and takes its
        // full width.
        EXPECT_EQ(form->bar->geometry(), QRect(0, client->height() - 19, client->width(), 19));
        EXPECT_EQ(form->Chart1->geometry(), chart);
        EXPECT_EQ(form->PageControl1->geometry(), pages);
    }
}

TEST_F(Layout, OffersOnlyTheSkyAndTotalIntegrationModes)
{
    EXPECT_TRUE(form->optfond->isChecked());
    // isHidden() tells whether the widget itself was hidden, independent of its parents, so it is
    // the right question for single buttons in a group.
    for (QRadioButton* hidden : {form->optprof, form->optinteg, form->optfwhm})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_FALSE(form->optfond->isHidden());
    EXPECT_FALSE(form->optinttot->isHidden());
    // The two modes exclude each other by either route: a click on one and setChecked() on the
    // other must each clear its counterpart.
    form->optinttot->click();
    EXPECT_FALSE(form->optfond->isChecked());
    form->optfond->setChecked(true);
    EXPECT_FALSE(form->optinttot->isChecked());
}

TEST_F(Layout, BuildsTheTablesTabsAndStatusPanels)
{
    for (TStringGrid* grid : {form->gril, form->grillv, form->grillb}) {
        EXPECT_EQ(grid->colCount(), 3);
        EXPECT_EQ(grid->rowCount(), 100);
        EXPECT_EQ(grid->fixedRows(), 1);
        EXPECT_EQ(grid->defaultColWidth(), 40);
        // Row 0 is included: at start the first column has no heading either. The headings "x",
        // "y" and "Integ" are written by videgrill() when an image is opened.
        for (int row = 0; row < 100; ++row)
            EXPECT_EQ(grid->cell(0, row), QString());
    }
    EXPECT_EQ(form->grillv->fixedColor(), QColor(0, 255, 0));
    EXPECT_EQ(form->grillb->fixedColor(), QColor(0, 255, 255));
    // The working table keeps the window's text colour, while the V and B tables have colours of
    // their own, the same as the captions of the buttons that fill them.
    EXPECT_EQ(form->gril->palette().color(QPalette::Text), form->palette().color(QPalette::Text));
    EXPECT_EQ(form->grillv->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_EQ(form->grillb->palette().color(QPalette::Text), QColor(0, 0, 255));
    for (QWidget* grid : {static_cast<QWidget*>(form->grillv), static_cast<QWidget*>(form->grillb)}) {
        EXPECT_EQ(QFontInfo(grid->font()).family(), QFontInfo(form->font()).family()) << "the window's font";
        // pixelSize() gives -1 for a font sized in points, so this also establishes that the size
        // was set in pixels.
        EXPECT_EQ(grid->font().pixelSize(), 11);
    }
    EXPECT_TRUE(form->comfinv->font().bold());
    EXPECT_TRUE(form->comfinb->font().bold());
    EXPECT_EQ(QFontInfo(form->comfinv->font()).family(), QFontInfo(form->font()).family());
    EXPECT_EQ(form->comfinv->palette().color(QPalette::ButtonText), QColor(0, 128, 0));
    EXPECT_EQ(form->comfinb->palette().color(QPalette::ButtonText), QColor(0, 0, 255));

    const QStringList imageTabs = {QStringLiteral("Image Travail"), QStringLiteral("Image V"),
                                   QStringLiteral("Image B")};
    const QStringList tableTabs = {QStringLiteral("Travail"), QStringLiteral("Val V"), QStringLiteral("Val B")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form->PageControl1->tabText(i), imageTabs[i]);
        EXPECT_EQ(form->PageControl2->tabText(i), tableTabs[i]);
    }
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_EQ(form->PageControl2->currentWidget(), form->TabSheet4);

    // The first five widths add up to 650, which is where the last panel must begin. That panel is
    // listed as 50 wide but is drawn to the right edge of the bar, as the two rectangle checks
    // after the loop show.
    const struct {
        const char* text;
        int width;
    } panels[] = {{"px", 150}, {"larg", 150}, {"fond", 150}, {"fwhm", 100}, {"integtot", 100}, {"nom", 50}};
    ASSERT_EQ(form->bar->panelCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(form->bar->panelText(i), QString::fromLatin1(panels[i].text));
        EXPECT_EQ(form->bar->panelWidth(i), panels[i].width);
    }
    EXPECT_EQ(form->bar->panelRect(5).left(), 650);
    // QRect::right() is inclusive, hence the - 1. The qualified call takes the width QWidget
    // reports, whatever the bar's class declares under the same name.
    EXPECT_EQ(form->bar->panelRect(5).right(), form->bar->QWidget::width() - 1);

    EXPECT_FALSE(form->comlegende->isChecked());
    EXPECT_TRUE(form->comlegende->isCheckable());
}

TEST_F(Layout, BuildsTheMenusWithoutShortcuts)
{
    const QList<QAction*> bar = form->menup->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("&Fichier"));
    // This entry sits on the menu bar as a plain action with no submenu, so choosing it triggers
    // it directly.
    EXPECT_EQ(bar[1], form->N1);
    EXPECT_EQ(form->N1->text(), QStringLiteral("Ordre &logique"));
    EXPECT_EQ(form->N1->menu(), nullptr);
    const QList<QAction*> file = form->Fichier1->actions();
    ASSERT_EQ(file.size(), 2);
    EXPECT_EQ(file[0], form->Ouvrir1);
    EXPECT_EQ(file[1], form->Quitter1);
    EXPECT_EQ(form->Ouvrir1->text(), QStringLiteral("&Ouvrir"));
    EXPECT_EQ(form->Quitter1->text(), QStringLiteral("&Quitter"));
    // The "&" in the captions makes a mnemonic for Alt and the letter, which is separate from
    // shortcut(); the captions can have one while this stays empty.
    for (QAction* a : {form->Ouvrir1, form->Quitter1, form->N1, form->Supprimerlaligne1})
        EXPECT_TRUE(a->shortcut().isEmpty());
    EXPECT_EQ(form->Supprimerlaligne1->text(), QStringLiteral("Supprimer la ligne"));
    EXPECT_EQ(form->Pop->actions().size(), 1);
}

TEST_F(Layout, TheToggleTheChartAndTheScrollBoxesTakeNoFocus)
{
    // The element type is spelled out because the pointers have different classes, from which a
    // braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{form->comlegende, form->Chart1, form->sbox, form->ScrollBox1,
                                                      form->ScrollBox2})
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
    EXPECT_NE(QApplication::focusWidget(), form->comlegende) << "at start";
    QTest::mouseClick(form->comlegende, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), form->comlegende) << "after a click";
    // The click has to have checked the button, otherwise the last expectation could not tell an
    // ignored space bar from one that toggled it.
    ASSERT_TRUE(form->comlegende->isChecked());
    // Sent to the window, the key goes to whichever widget has the focus. Sent to the button
    // itself, it would reach it regardless of focus and prove nothing.
    QTest::keyClick(form->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(form->comlegende->isChecked()) << "the space bar is not the toggle's";
}

TEST_F(Layout, KeepsTheTabOrder)
{
    const QList<QWidget*> order = {form->bar,     form->GroupBox1,    form->optprof,      form->optinteg,
                                   form->optfond, form->optfwhm,      form->optinttot,    form->Chart1,
                                   form->Button1, form->PageControl1, form->PageControl2, form->comfinv,
                                   form->comfinb};
    for (int i = 0; i + 1 < order.size(); ++i) {
        // Between two entries the chain may pass children of a compound widget, or widgets that take
        // no focus, which tabbing skips.
        QWidget* next = order[i]->nextInFocusChain();
        // The walk stops at the expected widget, at another listed one, or at a foreign widget
        // that takes focus, and the check below then reports the stop. The focus chain is a ring
        // and the starting widget is in the list, so the loop ends there at the latest.
        while (next && next != order[i + 1] && !order.contains(next) &&
               (order[i]->isAncestorOf(next) || next->focusPolicy() == Qt::NoFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString() << " then "
                                      << (next ? next->objectName().toStdString() : "none") << " in "
                                      << (next && next->parentWidget()
                                              ? next->parentWidget()->objectName().toStdString()
                                              : "");
    }
}

// The expected steps are 1, 2 or 5 times a power of ten, the smallest that is not below span /
// most: 0.9 in 5 is 0.18 and gives 0.2, 0.12 in 3 is 0.04 and gives 0.05. A span of 0 gives a step
// of 1.
TEST(ChartAxis, StepsAreRoundAndLabelsWholeWhereTheStepIs)
{
    const struct {
        double span;
        int most;
        double step;
        int decimals;
    } cases[] = {
        {31, 4, 10, 0},                                                              // 7.75 a step: the next round one
        {5160.74, 6, 1000, 0},                                                       // 860.1
        {5160.74, 5, 2000, 0},                                                       // 1032.1
        {1, 4, 0.5, 1},        {0.9, 5, 0.2, 1}, {0.12, 3, 0.05, 2}, {40, 4, 10, 0}, // exactly a round step
        {3, 6, 0.5, 1},        {250, 5, 50, 0},  {0, 4, 1, 0},                       // nothing to mark
    };
    for (const auto& c : cases) {
        const double step = axis::roundStep(c.span, c.most);
        EXPECT_DOUBLE_EQ(step, c.step) << c.span << " in " << c.most;
        // The decimals are derived from the computed step, not from the table's, so they must also
        // hold for whatever rounding that step carries.
        EXPECT_EQ(axis::decimalsFor(step), c.decimals) << c.step;
    }
}

TEST_F(Layout, TheProfileChartLabelsItsAxesAtRoundStepsInTheUsersNumbers)
{
    // A profile of 32 columns up to 5160.74, as a box over a bright star gives.
    for (int x = 0; x <= 31; ++x)
        form->Series1->addXY(x, 5160.74 * (x % 8) / 7);
    QApplication::processEvents(); // the chart follows its series once the caller returns
    QValueAxis* bottom = form->Chart1->bottomAxis();
    QValueAxis* left = form->Chart1->leftAxis();
    EXPECT_EQ(left->min(), 0);
    // x % 8 reaches 7 at columns 7, 15, 23 and 31, which puts the peak at the full 5160.74.
    // Multiplying and dividing by 7 may disturb the last bit, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(left->max(), 5160.74);
    EXPECT_EQ(bottom->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(bottom->tickAnchor(), 0);
    EXPECT_EQ(bottom->tickInterval(), 10);
    EXPECT_EQ(bottom->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_EQ(left->tickType(), QValueAxis::TicksDynamic);
    // The intervals agree with the step table above: a span of 31 in 4 gives 10, and 5160.74 in 5
    // gives 2000.
    EXPECT_EQ(left->tickInterval(), 2000);
    EXPECT_EQ(left->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_TRUE(form->Chart1->chart()->localizeNumbers());
    EXPECT_EQ(form->Chart1->chart()->locale().decimalPoint(), QLocale().decimalPoint());
    // The decimal sign follows the user's locale but thousands are not grouped, so 2000 is
    // labelled without a separator.
    EXPECT_TRUE(form->Chart1->chart()->locale().numberOptions() & QLocale::OmitGroupSeparator);
}

TEST(HelpWindow, HoldsTheTwelveLinesOfTheSteps)
{
    TForm2 help;
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Les étapes du traitement"));
    EXPECT_TRUE(help.Memo1->isReadOnly());
    EXPECT_EQ(help.Memo1->geometry(), QRect(2, 1, 476, 196));
    // The outer 490 x 230 less the layouts' frame: 4-pixel borders and a 19-pixel caption, the frame
    // that also makes the main window's outer 844 x 609 a client area of 836 x 563.
    EXPECT_EQ(help.size(), QSize(482, 203));
    EXPECT_EQ(help.pos(), QPoint(328, 152));
    // Steps 4, 5 and 7 are broken by hand over two lines each. The space at the end of their first
    // lines belongs to the text and is compared too.
    const QStringList expected = {
        QStringLiteral("Ordre logique des opérations:"),
        QString(),
        QStringLiteral("1/ Ouvrez une première image (la verte par exemple)"),
        QStringLiteral(
            "2/ Vérifiez que la case \"fond de ciel\" est cochée. Sélectionnez une zone sans étoiles (fond de ciel)"),
        QStringLiteral("3/ Cochez la case \"Intégration totale\""),
        QStringLiteral(
            "4/ Sélectionnez alors les étoiles mesurées, les unes après les autres: coordonnées et mesures "),
        QStringLiteral("s'affichent dans la grille \"Travail\"."),
        QStringLiteral("5/ Une fois la 1ère image terminée, cliquez sur le bouton \"Travail-V\": l'onglet \"Image V\" "
                       "et la grille "),
        QStringLiteral("\"Val V\" se remplissent."),
        QStringLiteral("6/ Reproduisez ces étapes pour la seconde image: la bleue."),
        QStringLiteral(
            "7/ Une fois les deux images terminées, cliquez sur le bouton \"Passage à XL\" pour emplir une feuille "),
        QStringLiteral("Excel de vos mesures."),
    };
    // toPlainText() separates the memo's paragraphs with a newline, so the split gives one entry
    // per line, the blank second line included.
    EXPECT_EQ(help.Memo1->toPlainText().split(QLatin1Char('\n')), expected);
}

TEST(WindowFont, TheCanvasWritesInTheFaceOfTheWindows)
{
    TBitmap bitmap;
    // On an all-black bitmap any pixel other than 0 was put there by the text or its background.
    // The 300 columns leave room for the whole text; a narrower bitmap would cut the measured
    // width.
    bitmap.setImage(uniformImage(300, 20, qRgb(0, 0, 0)).convertToFormat(QImage::Format_RGB32));
    const QString text = QStringLiteral("Excel de vos mesures.");
    bitmap.canvas()->textOut(0, 0, text); // on the solid white brush of a new canvas
    // Ends as the last column the text's white background touched in the top row, so the width is
    // right + 1. If nothing is drawn it stays -1 and the width comes out as 0.
    int right = -1;
    for (int x = 0; x < bitmap.width(); ++x)
        if (bitmap.pixel(x, 0) != 0)
            right = x;
    EXPECT_EQ(right + 1, QFontMetrics(layoutFont()).horizontalAdvance(text));
    // QFontInfo names the face the system resolved, so this fails where that font is not
    // installed, even if the request was correct.
    EXPECT_EQ(QFontInfo(layoutFont()).family(), QStringLiteral("Liberation Sans Narrow"));
}

TEST(HelpWindow, ShowsEveryLineOfTheStepsInTheMemo)
{
    TForm2 help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_EQ(QFontInfo(help.Memo1->font()).family(), QFontInfo(layoutFont()).family());
    // Each line of the text on one line of the memo, the last one above the memo's bottom.
    const QTextDocument* text = help.Memo1->document();
    // Each paragraph is a text block, and a line count above 1 means it was wrapped. The window
    // has to be shown first, because wrapping depends on the memo's laid-out width.
    for (QTextBlock line = text->begin(); line.isValid(); line = line.next())
        EXPECT_EQ(line.layout()->lineCount(), 1) << line.text().toStdString();
    // A scroll bar whose maximum is 0 has nowhere to go, which means the text fits the memo in
    // that direction.
    EXPECT_EQ(help.Memo1->verticalScrollBar()->maximum(), 0) << "nothing below the memo's bottom";
    EXPECT_EQ(help.Memo1->horizontalScrollBar()->maximum(), 0);
}

} // namespace
