/*
 * Checks number formatting and parsing, division, rounding, the default exception handler, the
 * string grid and the line series on their own, mostly by running tables of inputs against exact
 * expected results. The default locale and the installed prompter are shared by the whole process,
 * so tests replace them only through scoped objects that put the old ones back. The expected
 * messages are the French texts shown to the user, compared character for character. The handler
 * and chart tests also need a running event loop, because part of what they check happens only
 * when events are processed.
 */
#include <functional>
#include <new>
#include <stdexcept>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/base/divide_round.h"
#include "platform/base/exceptions.h"
#include "platform/base/handler.h"
#include "platform/base/numtext.h"
#include "platform/controls/tchart.h"
#include "platform/controls/tstringgrid.h"
#include "support/scoped.h"
#include "support/scripted_prompter.h"

namespace {

// One formatting example; `why` is printed when it fails, so a broken row can be told from its
// neighbours. Float literals such as 1592.2f widen to long double with their single-precision
// error, which the rounding has to absorb.
struct FormatCase {
    const char* pattern;
    long double value;
    const char* expected;
    const char* why;
};

TEST(FormatFloat, RoundsFromEighteenDigitsHalfAwayFromZero)
{
    // Values such as 0.015 and 0.05 have no exact binary form. Taken to eighteen digits first,
    // 0.05 reads as an exact half, so one decimal gives 0.1 and its negative gives -0.1.
    const FormatCase cases[] = {
        {"0.00", 150.0L / 10000, "0.02", "total integration example: 0.015 shows 0.02"},
        {"0.0", 150.0L / 10000, "0.0", "the same result in the status panel"},
        {"0.0", 1592.2f, "1592.2", "sky level example"},
        {"0.0", 25165.822265625L, "25165.8", "profile value"},
        {"0.0", 0.05L, "0.1", "half goes away from zero"},
        {"0.0", -0.05L, "-0.1", "and away from zero below it"},
        {"0.0", -0.04L, "0.0", "a value rounding to zero has no minus"},
        {"0.00", -0.0L, "0.00", "negative zero"},
        {"0.0", 3.0f, "3.0", "whole width"},
        {"0.0", -1.0f, "-1.0", "width -1"},
        {"0.0", 9.96L, "10.0", "carry into a new digit"},
        {"0.00", 0.999L, "1.00", "carry through the decimals"},
        {"0.0", 123456789.0L, "123456789.0", "large value"},
        {"0.00", 1e20L, "100000000000000000000.00", "more whole digits than the eighteen written"},
        {"0.0", 0.06L, "0.1", "the first digit lies past the kept ones and rounds up"},
        {"0.0", 0.004L, "0.0", "every digit lies past the kept ones"},
        {"0", 2.5L, "3", "no decimals"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(QString::fromLatin1(c.pattern), c.value), QString::fromLatin1(c.expected)) << c.why;
}

TEST(FormatFloat, UsesTheUsersDecimalSeparator)
{
    const ScopedLocale french(ScopedLocale::french());
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), 150.0L / 10000), QStringLiteral("0,02"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.0"), 3.0L), QStringLiteral("3,0"));
}

// A test that stops at a failed assertion with the French locale and a scripted prompter in place.
void frenchTestThatStopsEarly()
{
    // Destruction runs in reverse order: the previous prompter returns before `scripted` dies, and
    // the locale comes back last.
    const ScopedLocale french(ScopedLocale::french());
    ScriptedPrompter scripted;
    const ScopedPrompter installed(scripted);
    ASSERT_EQ(formatFloat(QStringLiteral("0.0"), 3.0L), QStringLiteral("3,0"));
    // FAIL returns from the function, which must therefore be void, and that return runs the
    // destructors under test.
    FAIL() << "stopped early";
}

TEST(FormatFloat, ATestThatStopsEarlyLeavesTheDefaultsToTheNextOne)
{
    const Prompter* before = &prompter();
    // The macro accepts exactly one fatal failure containing this text, so a failure of the
    // earlier ASSERT_EQ would not pass for it. Its statement cannot use local variables, hence the
    // separate function.
    EXPECT_FATAL_FAILURE(frenchTestThatStopsEarly(), "stopped early");
    EXPECT_EQ(formatFloat(QStringLiteral("0.0"), 3.0L), QStringLiteral("3.0"));
    EXPECT_EQ(&prompter(), before);
}

TEST(StrToInt, ReadsDecimalAndHexadecimalTextsWithinRange)
{
    // Leading spaces are skipped, but trailing ones and a leading tab are refused. Hexadecimal
    // accepts any 32-bit pattern, so $FFFFFFFF wraps to -1, while the decimal 2147483648 is out of
    // range.
    const struct {
        const char* text;
        int value;
    } good[] = {{"0", 0},
                {"42", 42},
                {"  42", 42},
                {"-7", -7},
                {"+7", 7},
                {"$1F", 31},
                {"x10", 16},
                {"X10", 16},
                {"0x10", 16},
                {"0XfF", 255},
                {"-$10", -16},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1},
                {"$FFFFFFFF", -1},
                {"007", 7}};
    for (const auto& c : good)
        EXPECT_EQ(strToInt(QString::fromLatin1(c.text)), c.value) << c.text;

    const char* bad[] = {"",    " ",   "x",          "$",           "0x",         "12a", "12 ",
                         "1.5", "\t3", "2147483648", "-2147483649", "$100000000", "--1", "abc"};
    for (const char* text : bad) {
        try {
            strToInt(QString::fromLatin1(text));
            // ADD_FAILURE does not leave the test, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted " << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(QString::fromLatin1(text)));
        }
    }
}

TEST(CheckedDivide, NamesZeroDivideAndInvalidOperation)
{
    // Integer arguments must not be divided as integers, which would give 1.
    EXPECT_EQ(checkedDivide(3, 2), 1.5L);
    try {
        checkedDivide(5, 0);
        ADD_FAILURE();
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Division par zéro en virgule flottante"));
    }
    try {
        // Zero over zero is an invalid operation, not a division by zero, and has its own
        // exception and message.
        checkedDivide(0, 0);
        ADD_FAILURE();
    } catch (const EInvalidOp& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Opération en virgule flottante incorrecte"));
    }
}

TEST(RoundHalfEven, GoesToTheEvenNeighbour)
{
    // Halves are exact in binary, so these are true ties: 10.5 goes down to 10 and 11.5 up to 12.
    // Only 13.4 is an ordinary rounding to the nearest.
    EXPECT_EQ(roundHalfEven(10.5L), 10);
    EXPECT_EQ(roundHalfEven(11.5L), 12);
    EXPECT_EQ(roundHalfEven(12.5L), 12);
    EXPECT_EQ(roundHalfEven(-0.5L), 0);
    EXPECT_EQ(roundHalfEven(13.4L), 13);
}

TEST(DefaultHandler, AddsAFullStopAfterCharactersSortingAfterIt)
{
    // The last character decides: '3' sorts after '.' and gets a full stop, whereas ')' sorts
    // before it and gets none. An empty text stays empty.
    EXPECT_EQ(withFullStop(QStringLiteral("Erreur JPEG #53")), QStringLiteral("Erreur JPEG #53."));
    EXPECT_EQ(withFullStop(QStringLiteral("fini.")), QStringLiteral("fini."));
    EXPECT_EQ(withFullStop(QStringLiteral("Extension de fichier image inconnue (.)")),
              QStringLiteral("Extension de fichier image inconnue (.)"));
    EXPECT_EQ(withFullStop(QStringLiteral("'' n'est pas une valeur entière correcte")),
              QStringLiteral("'' n'est pas une valeur entière correcte."));
    EXPECT_EQ(withFullStop(QString()), QString());
}

// Whatever a handler throws ends at the default handler's box, and the message loop goes on.
TEST(DefaultHandler, ShowsEveryFailureOfAHandlerAndTheLoopGoesOn)
{
    const struct {
        std::function<void()> raise;
        const char* shown;
        const char* what;
    } cases[] = {
        {[] { throw EConvertError(QStringLiteral("'x' n'est pas une valeur entière correcte")); },
         "'x' n'est pas une valeur entière correcte.", "the program's own exception"},
        {[] { throw std::bad_alloc(); }, "Mémoire insuffisante.", "memory running out"},
        {[] { throw std::runtime_error("lecture impossible"); }, "lecture impossible.", "a library's failure"},
        {[] { throw std::out_of_range("panneau 7"); }, "panneau 7.", "an index out of range"},
        {[] { throw 42; }, "Erreur inattendue.", "something that is no exception class"},
    };
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    for (const auto& c : cases) {
        // The prompter serves all the cases, so the boxes of the previous one must go before
        // counting.
        prompter.boxes.clear();
        QPushButton button;
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            // The exception has to be caught inside the slot, since Qt does not support exceptions
            // passing through its event dispatch.
            guarded(c.raise);
        });
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
        // Two clicks from inside the running loop: the second one still reaches its handler.
        QTimer::singleShot(0, &button, [&] {
            QTest::mouseClick(&button, Qt::LeftButton);
            QTest::mouseClick(&button, Qt::LeftButton);
            QCoreApplication::exit(7);
        });
        // The zero timer fires only once this loop runs. Getting 7 back shows that the lambda
        // reached its end after both clicks; the locals it captures by reference outlive the call.
        EXPECT_EQ(QApplication::exec(), 7) << c.what;
        EXPECT_EQ(clicks, 2) << c.what;
        ASSERT_EQ(prompter.boxes.size(), 2u) << c.what;
        for (const auto& box : prompter.boxes) {
            EXPECT_EQ(box.text, QString::fromUtf8(c.shown)) << c.what;
            EXPECT_EQ(box.caption, QStringLiteral("Orvaline B-V")) << c.what;
            EXPECT_EQ(box.flags, MB_OK | MB_ICONERROR) << c.what;
        }
    }
}

TEST(StringGrid, StoresCellsApartFromTheShownRows)
{
    TStringGrid grid;
    grid.setRowCount(100);
    // Column comes first, then row. Writing to row 150 of a grid of 100 keeps the text without
    // adding rows.
    grid.setCell(2, 150, QStringLiteral("far"));
    EXPECT_EQ(grid.cell(2, 150), QStringLiteral("far"));
    EXPECT_EQ(grid.rowCount(), 100);
    grid.setCell(2, 150, QString());
    EXPECT_EQ(grid.cell(2, 150), QString());
    EXPECT_EQ(grid.cell(0, 5), QString());
    grid.setTopRow(250);
    EXPECT_EQ(grid.topRow(), 250);
}

TEST(StringGrid, ShrinkingFollowsTheGridRules)
{
    TStringGrid grid;
    grid.setRowCount(3);
    EXPECT_EQ(grid.row(), 1);
    grid.selectCell(1, 2);
    // Row 2 no longer exists, so the selection moves up to row 1 and keeps its column.
    grid.setRowCount(2);
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.col(), 1);
    // A single row leaves no room for a fixed one, so the fixed row is dropped and the selection
    // returns to the first cell.
    grid.setRowCount(1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.row(), 0);
    EXPECT_EQ(grid.col(), 0);
    // The row count never falls below one.
    grid.setRowCount(0);
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST(LineSeries, KeepsPointsInAscendingX)
{
    TChart chart;
    TLineSeries* s = chart.addSeries(Qt::red);
    s->addXY(2, 20);
    s->addXY(0, 0);
    s->addXY(1, 10);
    // A point with an equal x goes after those already there, giving (0,0), (1,10), (1,11),
    // (2,20).
    s->addXY(1, 11);
    ASSERT_EQ(s->count(), 4);
    EXPECT_EQ(s->xValue(0), 0);
    EXPECT_EQ(s->yValue(1), 10);
    EXPECT_EQ(s->yValue(2), 11);
    EXPECT_EQ(s->xValue(3), 2);
    QCoreApplication::processEvents(); // the drawn chart follows once the caller returns
    EXPECT_EQ(s->series()->count(), 4);
    EXPECT_EQ(chart.leftAxisMin(), 0);
    EXPECT_EQ(chart.leftAxisMax(), 20);
    s->clear();
    EXPECT_EQ(s->count(), 0);
}

} // namespace
