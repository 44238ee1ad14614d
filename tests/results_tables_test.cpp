/*
 * Drives a string grid with simulated mouse, key and wheel events, first alone and then as gril,
 * the work table of the main window. GridEvents settles when the current cell moves and when
 * clicked is emitted. Tables builds on that: a click converts x and y of the current row and
 * places the marker cercle, Supprimerlaligne1 deletes the current row after a question, and
 * comfinv and comfinb copy rows, count and picture to the V or B side. Stars occupy rows 1 to
 * nbmes, a count separate from rowCount, so some may lie below the last shown row. The prompter
 * records each message box, and its answers must be queued before a question comes up.
 */
#include <gtest/gtest.h>

#include <set>

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "platform/controls/tscrollbox.h"
#include "platform/controls/tstringgrid.h"
#include "support/fixtures.h"

namespace {

// The failed text goes in for %1, so an empty cell is reported as a pair of quotes with nothing
// between them.
const QString badInteger = QStringLiteral("'%1' n'est pas une valeur entière correcte.");

// Clicks the centre of a cell that is in view. ASSERT_FALSE returns from this helper only: for a
// cell out of view the failure is recorded, but the calling test goes on without the click.
void leftClick(TStringGrid* grid, int col, int row)
{
    const QRect r = grid->cellRect(col, row);
    ASSERT_FALSE(r.isEmpty()) << "cell " << col << "," << row << " is not shown";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// The grid on its own: where the current cell goes and when the click event comes.
class GridEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(144, 190);
        grid.setRowCount(100);
        grid.show();
        // Showing the grid also creates the window handle that the double-click test sends its
        // events to.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    TStringGrid grid;
    // Declared after grid because its initialiser connects to it.
    QSignalSpy clicks{&grid, &TStringGrid::clicked};
};

TEST_F(GridEvents, LeftPressMovesTheCurrentCellAndReleaseRaisesTheClick)
{
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.col(), 0);

    const QPoint p = grid.cellRect(2, 3).center();
    // Press and release are sent apart so that the checks between them can tell which one moves
    // the cell and which one raises the click.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.col(), 2);
    EXPECT_EQ(clicks.count(), 0) << "the click comes with the release";
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(clicks.count(), 1);

    leftClick(&grid, 2, 3);
    EXPECT_EQ(clicks.count(), 2) << "a click on the current cell is a click too";

    // Sent to the grid itself rather than its viewport, a click lands on the same cell.
    const QPoint onGrid = grid.viewport()->mapTo(&grid, grid.cellRect(1, 4).center());
    QTest::mouseClick(&grid, Qt::LeftButton, {}, onGrid);
    EXPECT_EQ(grid.row(), 4);
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(clicks.count(), 3);
}

// A double click is one click, whether Qt makes it from two real presses on the window or the
// events go to the grid itself, past its viewport.
TEST_F(GridEvents, ADoubleClickOnACellGivesExactlyOneClick)
{
    const QPoint onViewport = grid.cellRect(1, 3).center();
    QTest::mouseDClick(grid.windowHandle(), Qt::LeftButton, {}, grid.viewport()->mapTo(&grid, onViewport));
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(clicks.count(), 1);

    const QPoint onGrid = grid.viewport()->mapTo(&grid, grid.cellRect(2, 5).center());
    QTest::mouseClick(&grid, Qt::LeftButton, {}, onGrid);
    // The click, the double-click event and the release together stand for one double click, so
    // the count goes from 1 to 2 and not to 3.
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, onGrid);
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, onGrid);
    EXPECT_EQ(grid.row(), 5);
    EXPECT_EQ(grid.col(), 2);
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(GridEvents, HeaderRightButtonAndBlankAreaNeitherMoveNorClick)
{
    leftClick(&grid, 1, 2);
    // The first click was only there to put the current cell at column 1, row 2. From here on a
    // count of 0 means that none of the later clicks raised the signal.
    clicks.clear();

    leftClick(&grid, 0, 0);
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, grid.cellRect(0, 4).center());
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(grid.col(), 1);

    // Four rows: the area below the last one is blank.
    grid.setRowCount(4);
    // The last row is now 3, so a point 20 pixels under its bottom edge belongs to no cell.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(10, grid.cellRect(0, 3).bottom() + 20));
    // A top row beyond the count shows no row at all below the header.
    grid.setTopRow(250);
    EXPECT_EQ(grid.topRow(), 250);
    EXPECT_EQ(grid.rowAt(grid.cellRect(0, 0).bottom() + 5), -1);
    // Five pixels below the header is where the top row would be drawn if it existed.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(10, grid.cellRect(0, 0).bottom() + 5));

    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(GridEvents, KeysMoveWithinTheNonFixedRowsAndClickOnEachMove)
{
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(clicks.count(), 2);
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Up); // stops at row 1: the header is never current
    EXPECT_EQ(grid.row(), 1);
    // Only the first Up moved the cell, from row 2 to row 1. The second had nowhere to go and
    // raised nothing, so the count is 3 and not 4.
    EXPECT_EQ(clicks.count(), 3);
}

// The top row is not clamped; the scroll bar shows it as far as its range reaches, and the user's
// scrolling sets it from the bar.
TEST_F(GridEvents, TheScrollBarShowsTheTopRowWithinItsRangeAndScrollsIt)
{
    const QScrollBar* bar = grid.verticalScrollBar();
    ASSERT_EQ(grid.viewport()->height(), 188) << "six whole rows below the header";
    EXPECT_EQ(bar->minimum(), 1);
    // Rows are numbered 0 to 99 and six fit below the header, so a top row of 94 brings 94 to 99
    // into view.
    EXPECT_EQ(bar->maximum(), 94);

    grid.setTopRow(250);
    EXPECT_EQ(bar->value(), 94);
    grid.resize(144, 300); // ten whole rows: the range shrinks, the top row stays
    EXPECT_EQ(bar->maximum(), 90);
    EXPECT_EQ(bar->value(), 90);
    EXPECT_EQ(grid.topRow(), 250);

    // One notch of the wheel up scrolls three rows from where the bar stands.
    const QPoint at = grid.cellRect(0, 0).center();
    QWheelEvent wheel(at, grid.viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &wheel);
    // The bar stood at 90, and 90 - 3 = 87. Counting from the stored top row would give 247, still
    // past the last row.
    EXPECT_EQ(grid.topRow(), 87);
    EXPECT_EQ(grid.rowAt(grid.cellRect(0, 0).bottom() + 2), 87);
}

TEST_F(GridEvents, ShrinkingToOneRowMakesTheHeaderAnOrdinaryRowWithoutAClick)
{
    leftClick(&grid, 2, 3);
    clicks.clear();
    // Rows 0 to 2 remain, so current row 3 is pulled back to 2 while the column stays.
    grid.setRowCount(3);
    EXPECT_EQ(grid.row(), 2) << "a current row beyond the count becomes the last row";
    EXPECT_EQ(grid.col(), 2);
    // A single row cannot be a fixed header with a current row below it, so fixedRows drops to 0
    // and the current cell and the top row go to row 0. From then on a click on row 0 counts like
    // any other.
    grid.setRowCount(1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.row(), 0);
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.topRow(), 0) << "row 0 is shown";
    EXPECT_EQ(clicks.count(), 0);

    leftClick(&grid, 1, 0);
    EXPECT_EQ(grid.row(), 0);
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(clicks.count(), 1);
}

// The main window with its work table in view and a filled table, as an opening and measurements leave it.
class Tables : public WindowTest {
protected:
    void SetUp() override
    {
        // The base class creates the window, so this has to come before the first use of form.
        WindowTest::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The mouse tests need gril in view, since leftClick refuses a cell with an empty
        // rectangle.
        form->PageControl2->setCurrentWidget(form->TabSheet4);
    }

    void headers()
    {
        form->gril->setCell(0, 0, QStringLiteral("x"));
        form->gril->setCell(1, 0, QStringLiteral("y"));
        form->gril->setCell(2, 0, QStringLiteral("Integ"));
    }

    // Records stars 1 to n the way the measurements do: x = 10 i, y = 100 + i.
    void stars(int n)
    {
        headers();
        // n may go past the last shown row, 99 at the start: the grid stores those cells all the
        // same.
        for (int i = 1; i <= n; ++i) {
            form->gril->setCell(0, i, QString::number(10 * i));
            form->gril->setCell(1, i, QString::number(100 + i));
            form->gril->setCell(2, i, QStringLiteral("%1.00").arg(i));
        }
        // Writing cells does not count them, so nbmes has to be set along with the rows.
        form->nbmes = n;
    }

    // Deletes the last shown row n times while it is empty.
    void shrink(int n)
    {
        // The last row is looked up anew on each pass because every deletion takes one away:
        // shrink(5) turns 100 rows into 95. The boxes raised on the way are dropped at the end, so
        // a test sees only its own.
        for (int i = 0; i < n; ++i) {
            form->gril->selectCell(0, form->gril->rowCount() - 1);
            deleteCurrent();
        }
        prompter.boxes.clear();
    }

    QString x(int row) const { return form->gril->cell(0, row); }

    void deleteCurrent(int answer = IDOK)
    {
        // The answer goes in first because trigger() runs the whole deletion, question included,
        // before it returns.
        prompter.answers.push_back(answer);
        form->Supprimerlaligne1->trigger();
    }

    // Both ends are included, so starting from 0 brings the header along.
    std::vector<QString> column0(TStringGrid* grid, int from, int to) const
    {
        std::vector<QString> texts;
        for (int row = from; row <= to; ++row)
            texts.push_back(grid->cell(0, row));
        return texts;
    }
};

TEST_F(Tables, TheMarkerTakesXAndYOfTheClickedRowWhateverTheColumn)
{
    stars(3);
    form->gril->setCell(0, 4, QStringLiteral("0"));
    form->gril->setCell(1, 4, QStringLiteral("0"));
    form->nbmes = 4;

    leftClick(form->gril, 2, 2);
    EXPECT_TRUE(form->cercle->isVisible());
    // Row 2 holds x = 20 and y = 102. The marker's corner lies 2 pixels to the left of and above
    // that point, at 18 and 100.
    EXPECT_EQ(form->cercle->left(), 18);
    EXPECT_EQ(form->cercle->top(), 100);
    EXPECT_EQ(form->cercle->width(), 6);
    EXPECT_EQ(form->cercle->height(), 6);

    leftClick(form->gril, 1, 4);
    EXPECT_EQ(form->cercle->left(), -2) << "a star at x = 0 puts the edge outside the picture";
    EXPECT_EQ(form->cercle->top(), -2);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
}

TEST_F(Tables, AMarkerPastTheVisibleAreaWidensTheScrollRange)
{
    form->gril->setCell(0, 1, QStringLiteral("800"));
    form->gril->setCell(1, 1, QStringLiteral("20"));
    form->nbmes = 1;
    ASSERT_EQ(form->sbox->horizontalScrollBar()->maximum(), 0);
    leftClick(form->gril, 0, 1);
    const QScrollBar* bar = form->sbox->horizontalScrollBar();
    // x = 800 puts the left edge at 798, and the width of 6 makes the right edge 804. The bar's
    // maximum plus the visible width is the full width that can be reached.
    EXPECT_EQ(bar->maximum() + form->sbox->viewport()->width(), 804) << "reaches the marker's right edge";
    EXPECT_EQ(bar->value(), 0) << "the picture is not scrolled";
}

TEST_F(Tables, ArrowKeysMoveTheMarkerAndAnEmptyRowReportsTheConversion)
{
    stars(2);
    leftClick(form->gril, 0, 1);
    QTest::keyClick(form->gril, Qt::Key_Down);
    EXPECT_EQ(form->cercle->left(), 18);
    EXPECT_EQ(form->cercle->top(), 100);

    QTest::keyClick(form->gril, Qt::Key_Down);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, badInteger.arg(QString()));
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Orvaline B-V"));
    EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR);
    // The grid moves to row 3 before the click handler tries to convert its empty x, so the
    // failure leaves the current row and the marker on different rows.
    EXPECT_EQ(form->gril->row(), 3);
    EXPECT_EQ(form->cercle->left(), 18) << "the marker stays where it was";
    EXPECT_EQ(form->cercle->top(), 100);
}

TEST_F(Tables, BothConversionsComeBeforeTheMarkerChanges)
{
    form->gril->setCell(0, 1, QStringLiteral("40")); // a good x, no y
    form->nbmes = 1;
    leftClick(form->gril, 0, 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, badInteger.arg(QString()));
    EXPECT_FALSE(form->cercle->isVisible());
    // If x were applied before y had been converted, the left edge would be 38 here.
    EXPECT_EQ(form->cercle->left(), 356) << "its layout place";
}

TEST_F(Tables, ADoubleClickOnAnEmptyRowMarksOnceAndSoReportsOnce)
{
    const QPoint onRow2 = form->gril->viewport()->mapTo(form.get(), form->gril->cellRect(0, 2).center());
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, onRow2);
    // No star is recorded, so each click on the row raises one box, and the number of boxes counts
    // the clicks.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, badInteger.arg(QString()));
}

TEST_F(Tables, AClickOnTheHeaderDoesNothing)
{
    stars(2);
    leftClick(form->gril, 0, 2);
    leftClick(form->gril, 1, 0);
    EXPECT_EQ(form->gril->row(), 2);
    EXPECT_TRUE(prompter.boxes.empty()) << "the header's x would fail the conversion";
    EXPECT_EQ(form->cercle->left(), 18);
}

TEST_F(Tables, DeletingRowThreeOfFiveStarsMovesTheRestUp)
{
    stars(5);
    leftClick(form->gril, 1, 3);
    deleteCurrent();

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text,
              QStringLiteral("Etes-vous sûr de vouloir supprimer la ligne commençant par 30 ?"));
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Suppression d'une ligne"));
    EXPECT_EQ(prompter.boxes[0].flags, 33);
    // Reading on to row 6 shows that row 5, left free by the move, was emptied and holds no second
    // copy of 50.
    EXPECT_EQ(column0(form->gril, 0, 6), (std::vector<QString>{"x", "10", "20", "40", "50", "", ""}));
    EXPECT_EQ(form->gril->cell(1, 3), QStringLiteral("104"));
    EXPECT_EQ(form->gril->cell(2, 4), QStringLiteral("5.00"));
    EXPECT_EQ(form->gril->cell(2, 5), QString());
    EXPECT_EQ(form->nbmes, 4);
    EXPECT_EQ(form->gril->rowCount(), 99);
    // The row number stays, so the current row is now the star that came next, x = 40.
    EXPECT_EQ(form->gril->row(), 3);
}

TEST_F(Tables, CancelChangesNothingAndTheFirstDeletionActsOnRowOne)
{
    stars(3);
    // Nothing has been clicked yet, so the current row is still 1, where the grid starts.
    deleteCurrent(IDCANCEL);
    EXPECT_EQ(prompter.boxes.back().text,
              QStringLiteral("Etes-vous sûr de vouloir supprimer la ligne commençant par 10 ?"));
    EXPECT_EQ(column0(form->gril, 1, 3), (std::vector<QString>{"10", "20", "30"}));
    EXPECT_EQ(form->nbmes, 3);
    EXPECT_EQ(form->gril->rowCount(), 100);

    deleteCurrent();
    EXPECT_EQ(column0(form->gril, 1, 3), (std::vector<QString>{"20", "30", ""}));
    EXPECT_EQ(form->nbmes, 2);
}

TEST_F(Tables, ARightClickOpensThePopupWithoutMovingTheCurrentRow)
{
    stars(4);
    leftClick(form->gril, 0, 2);
    const QPoint onRow4 = form->gril->cellRect(0, 4).center();
    QTest::mouseClick(form->gril->viewport(), Qt::RightButton, {}, onRow4);
    EXPECT_EQ(form->gril->row(), 2);

    // The menu a right click opens; its entry is picked as a person would.
    prompter.answers.push_back(IDOK);
    // The checks follow sendEvent directly, so the entry must be picked while that call is still
    // running. The pick is therefore scheduled beforehand and runs in the event loop of the open
    // menu.
    QTimer::singleShot(0, [this] {
        QTest::mouseClick(form->Pop, Qt::LeftButton, {}, form->Pop->actionGeometry(form->Supprimerlaligne1).center());
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onRow4, form->gril->viewport()->mapToGlobal(onRow4));
    QApplication::sendEvent(form->gril->viewport(), &menu);

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text,
              QStringLiteral("Etes-vous sûr de vouloir supprimer la ligne commençant par 20 ?"));
    // The menu was opened over row 4, yet row 2 with x = 20 is gone: deletion goes by the current
    // row and not by the mouse position.
    EXPECT_EQ(column0(form->gril, 1, 4), (std::vector<QString>{"10", "30", "40", ""}));
    EXPECT_EQ(form->nbmes, 3);
}

TEST_F(Tables, DeletingTheEmptyLastShownRowMovesNothingAndRaisesNoClick)
{
    stars(2);
    form->gril->selectCell(1, 99); // as the keyboard would get there
    // Whatever the selection raised is dropped here and the spy is created afterwards, so the
    // checks below count only what the deletion causes.
    prompter.boxes.clear();
    form->cercle->setVisible(false);
    QSignalSpy clicks(form->gril, &TStringGrid::clicked);

    deleteCurrent();
    EXPECT_EQ(form->gril->rowCount(), 99);
    // Row 99 no longer exists and the current cell falls back to 98, which is empty too. A click
    // raised by that move would add a conversion error to the boxes.
    EXPECT_EQ(form->gril->row(), 98);
    EXPECT_EQ(form->gril->col(), 1);
    EXPECT_EQ(form->nbmes, 2);
    EXPECT_EQ(column0(form->gril, 0, 3), (std::vector<QString>{"x", "10", "20", ""}));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(form->cercle->isVisible());
    EXPECT_EQ(prompter.boxes.size(), 1u) << "only the question";
}

TEST_F(Tables, DeletingAnEmptyRowBelowTheStarsKeepsTheCount)
{
    stars(3);
    leftClick(form->gril, 0, 5);
    // The click on empty row 5 has just reported a failed conversion, which is not what this test
    // is about.
    prompter.boxes.clear();
    deleteCurrent();
    EXPECT_EQ(form->gril->rowCount(), 99);
    // Row 5 lies beyond nbmes = 3, so a shown row goes but no star does.
    EXPECT_EQ(form->nbmes, 3);
    EXPECT_EQ(column0(form->gril, 0, 4), (std::vector<QString>{"x", "10", "20", "30", ""}));
}

TEST_F(Tables, DeletingDownToOneRowLeavesTheHeaderAsAnOrdinaryRow)
{
    stars(2);
    // 100 rows less 99 leaves one. The current row stays at 1 until no such row is left, so the
    // first two passes remove the stars and the rest remove empty rows.
    for (int i = 0; i < 99; ++i)
        deleteCurrent();
    EXPECT_EQ(form->gril->rowCount(), 1);
    EXPECT_EQ(form->gril->fixedRows(), 0);
    EXPECT_EQ(form->gril->row(), 0);
    EXPECT_EQ(form->nbmes, 0);
    EXPECT_EQ(column0(form->gril, 0, 2), (std::vector<QString>{"x", "", ""}));

    prompter.boxes.clear();
    leftClick(form->gril, 2, 0);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    // Row 0 now answers to clicks, and its header text is converted like the x of a star.
    EXPECT_EQ(prompter.boxes[0].text, badInteger.arg(QStringLiteral("x")));

    // Stars recorded now lie below the one shown row; deleting row 0 changes nothing.
    stars(2);
    deleteCurrent();
    EXPECT_EQ(prompter.boxes.back().text,
              QStringLiteral("Etes-vous sûr de vouloir supprimer la ligne commençant par x ?"));
    EXPECT_EQ(form->gril->rowCount(), 1);
    EXPECT_EQ(form->nbmes, 2);
    EXPECT_EQ(column0(form->gril, 0, 3), (std::vector<QString>{"x", "10", "20", ""}));

    form->comfinv->click();
    // The transfer reads stored cells and not shown rows, so both stars arrive although gril shows
    // only row 0.
    EXPECT_EQ(column0(form->grillv, 0, 3), (std::vector<QString>{"x", "10", "20", ""}));
    EXPECT_EQ(form->nbmesv, 2);
}

// Rows below the last shown one move up with the rest, so each star stays once in rows 1 to nbmes.
TEST_F(Tables, DeletingWithStarsBelowTheLastShownRowKeepsEachStarOnce)
{
    const struct {
        int stars;
        int shrinkBy; // empty last rows deleted before the stars are recorded
        int deleted;
        const char* why;
    } cases[] = {
        {105, 0, 50, "stars stored beyond the shown rows move up"},
        {99, 0, 99, "the last shown row holds the deleted star"},
        {99, 0, 40, "the last shown row holds a star"},
        {60, 45, 20, "the table shrank before the stars were recorded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // This window is not shown. The cases get by with selectCell and the menu action, which
        // need no mouse position.
        form = std::make_unique<TForm1>();
        // Shrinking comes before recording, while the rows it removes are empty. After shrink(45)
        // the last shown row is 54, so of 60 stars those in rows 55 to 60 lie below it.
        shrink(c.shrinkBy);
        stars(c.stars);
        form->gril->selectCell(0, c.deleted);
        deleteCurrent();

        EXPECT_EQ(form->nbmes, c.stars - 1);
        std::set<QString> seen;
        for (int row = 1; row <= form->nbmes; ++row) {
            // Rows above the deleted one keep their star and the others hold the next one: with
            // row 50 deleted, row 49 has x = 490 and row 50 has x = 510.
            const int expected = row < c.deleted ? row : row + 1;
            EXPECT_EQ(x(row), QString::number(10 * expected)) << "row " << row;
            EXPECT_EQ(form->gril->cell(1, row), QString::number(100 + expected)) << "row " << row;
            seen.insert(x(row));
        }
        // A star left in two rows would make the set smaller than the count.
        EXPECT_EQ(seen.size(), size_t(form->nbmes));
        // The row of the former last star must be blank after the move, as must the two below it:
        // rows 105 to 107 for 105 stars.
        for (int row = c.stars; row <= c.stars + 2; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(form->gril->cell(col, row), QString()) << "row " << row << " col " << col;
    }
}

TEST_F(Tables, TransferCarriesRowsZeroToOneHundredAndTheWholeCount)
{
    stars(120);
    // Star 101 is in the same row of gril, so this text would become 1010 if the copy went past
    // row 100.
    form->grillv->setCell(0, 101, QStringLiteral("kept"));
    form->grillv->setCell(2, 50, QStringLiteral("old"));
    form->comfinv->click();

    for (int row = 0; row <= 100; ++row)
        for (int col = 0; col < 3; ++col)
            ASSERT_EQ(form->grillv->cell(col, row), form->gril->cell(col, row)) << row << "," << col;
    EXPECT_EQ(form->grillv->cell(0, 101), QStringLiteral("kept"));
    EXPECT_EQ(form->grillv->cell(1, 101), QString());
    EXPECT_EQ(form->grillv->cell(0, 100), QStringLiteral("1000")) << "stored though not shown";
    EXPECT_EQ(form->grillv->rowCount(), 100);
    // The count is not cut to the rows carried: it says 120 although the stars end at row 100 in
    // grillv.
    EXPECT_EQ(form->nbmesv, 120);
    EXPECT_EQ(form->nbmesb, 0);
    EXPECT_EQ(x(120), QStringLiteral("1200")) << "the work table keeps its stars";
    EXPECT_EQ(form->nbmes, 120);
    EXPECT_TRUE(form->grillb->cell(0, 0).isEmpty());
}

TEST_F(Tables, TransferAfterDeletionsCarriesRowsBelowTheLastShownOne)
{
    shrink(5);
    stars(99);
    deleteCurrent(); // row 1
    // 100 - 5 - 1 = 94 rows remain, the last being 93, so stars in rows 94 to 98 are stored but
    // not shown.
    ASSERT_EQ(form->gril->rowCount(), 94);
    ASSERT_EQ(form->nbmes, 98);
    form->comfinb->click();
    // Star 99, with x = 990 and y = 199, has moved up one row and is still carried over.
    EXPECT_EQ(form->grillb->cell(0, 98), QStringLiteral("990"));
    EXPECT_EQ(form->grillb->cell(1, 98), QStringLiteral("199"));
    EXPECT_EQ(form->grillb->cell(0, 99), QString());
    EXPECT_EQ(form->grillb->rowCount(), 100) << "the B table shows them";
    EXPECT_EQ(form->nbmesb, 98);
}

TEST_F(Tables, TransferAtStartUpEmptiesTheTableAndGivesAnEmptyPicture)
{
    // Old content and a count of 7 are planted so that the transfer has something to clear.
    form->grillb->setCell(1, 7, QStringLiteral("old"));
    form->nbmesb = 7;
    form->comfinb->click();
    ASSERT_EQ(form->picB->kind(), TImage::Kind::Bitmap);
    EXPECT_TRUE(form->picB->bitmap()->empty());
    EXPECT_EQ(form->grillb->cell(1, 7), QString());
    // The header is copied like the other rows, and nothing has written one to gril in this test.
    EXPECT_EQ(form->grillb->cell(0, 0), QString());
    EXPECT_EQ(form->nbmesb, 0);
}

TEST_F(Tables, ThePictureIsACopyThatLaterAnnotationsDoNotReach)
{
    form->imglegende->setImage(uniformImage(40, 30, qRgb(0, 0, 0)));
    stars(1);
    form->PageControl1->setCurrentIndex(0);
    form->comfinv->click();
    const QImage black = uniformImage(40, 30, qRgb(0, 0, 0));
    ASSERT_NE(form->picv->bitmap(), nullptr);
    EXPECT_EQ(form->picv->bitmap()->image(), black);
    EXPECT_EQ(form->PageControl1->currentIndex(), 0) << "no tab comes to the front";

    form->imglegende->canvas()->setPenColor(Qt::yellow);
    form->imglegende->canvas()->moveTo(0, 5);
    form->imglegende->canvas()->lineTo(20, 5);
    form->imglegende->canvas()->textOut(2, 10, QStringLiteral("12.5"));
    // pixel() has red in the low byte, so yellow reads 0x00FFFF. Without this proof that the line
    // reached imglegende, an unchanged picv would show nothing.
    ASSERT_EQ(form->imglegende->pixel(3, 5), 0x00FFFF);
    EXPECT_EQ(form->picv->bitmap()->image(), black);
    EXPECT_EQ(form->picv->shownImage(), black);

    // The picture's own drawing does not reach the annotated bitmap either.
    const QImage annotated = form->imglegende->image();
    form->picv->canvas()->textOut(0, 20, QStringLiteral("V"));
    ASSERT_NE(form->picv->bitmap()->image(), black) << "the text was drawn on the picture";
    EXPECT_EQ(form->imglegende->image(), annotated);

    // The second transfer replaces the bitmap of picv as a whole, so the V drawn on it disappears
    // as well.
    form->comfinv->click();
    EXPECT_EQ(form->picv->bitmap()->image(), annotated) << "the next transfer shows them";
}

} // namespace
