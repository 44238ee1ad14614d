/*
 * Fills the tables grillv and grillb of a TForm1, calls tri() and compares the rows read back with
 * the expected order. tri() takes its sizes from the form, nbmesv for grillv and nbmesb for
 * grillb, so a test sets the counts itself besides filling the cells. Row 0 stays the header, and
 * the x text in column 0 is the key. A key that is no integer ends the sort midway; those tests
 * call tri() through guarded() and look for the message in prompter.boxes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/handler.h"
#include "support/fixtures.h"

namespace {

using Sort = WindowTest;

struct Row {
    QString x, y, value;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup to print a Row in a failed comparison, so it
// must stay in the namespace of Row.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << '(' << r.x.toStdString() << ' ' << r.y.toStdString() << ' ' << r.value.toStdString() << ')';
}

// Writes rows from row 1 on; the header row is there as a transfer leaves it.
void fill(TStringGrid* grid, const std::vector<Row>& rows)
{
    grid->setCell(0, 0, QStringLiteral("x"));
    grid->setCell(1, 0, QStringLiteral("y"));
    grid->setCell(2, 0, QStringLiteral("Integ"));
    for (size_t i = 0; i < rows.size(); ++i) {
        grid->setCell(0, int(i) + 1, rows[i].x);
        grid->setCell(1, int(i) + 1, rows[i].y);
        grid->setCell(2, int(i) + 1, rows[i].value);
    }
}

// Both ends are included: a count of 2 gives rows 1 and 2. A row that was never written comes back
// equal to a default Row, three empty texts.
std::vector<Row> read(const TStringGrid* grid, int rows)
{
    std::vector<Row> out;
    for (int row = 1; row <= rows; ++row)
        out.push_back({grid->cell(0, row), grid->cell(1, row), grid->cell(2, row)});
    return out;
}

// x only, the y and value derived from it so a row that moves shows its whole content moved.
std::vector<Row> byX(std::initializer_list<const char*> xs)
{
    std::vector<Row> rows;
    for (const char* x : xs) {
        // An x of 7 becomes the row 7, y7, 7.00. An empty x gives a wholly empty row, equal to one
        // never filled.
        const QString t = QString::fromLatin1(x);
        rows.push_back(
            {t, t.isEmpty() ? QString() : QLatin1Char('y') + t, t.isEmpty() ? QString() : t + QStringLiteral(".00")});
    }
    return rows;
}

TEST_F(Sort, OrdersEachTableByTheIntegerInColumnZero)
{
    const struct {
        int n;
        std::vector<Row> before, after;
        const char* why;
    } cases[] = {
        {0, byX({"7", "3"}), byX({"7", "3"}), "no transfer yet"},
        {1, byX({"7", "3"}), byX({"7", "3"}), "one row"},
        {2, byX({"7", "3"}), byX({"3", "7"}), "7 and 3 exchange, all three columns"},
        {2, byX({"3", "7"}), byX({"3", "7"}), "already in order"},
        {3,
         {{"5", "10", "a"}, {"5", "20", "b"}, {"2", "30", "c"}},
         {{"2", "30", "c"}, {"5", "10", "a"}, {"5", "20", "b"}},
         "equal keys keep their order"},
        {2, byX({"10", "9"}), byX({"9", "10"}), "integer order, not text"},
        {3, byX({"4", "-12", "$A"}), byX({"-12", "4", "$A"}), "a negative x first; keys read as integers, $A is 10"},
        {2, byX({"9", "3", "1", "0"}), byX({"3", "9", "1", "0"}), "rows after n keep their place"},
        {5, byX({"", "", "8", "6", "7"}), byX({"", "", "6", "7", "8"}),
         "empty rows at the top stay, the rest is sorted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new window for each case, or cells of a longer case would remain below the rows of a
        // shorter one.
        form = std::make_unique<TForm1>();
        fill(form->grillv, c.before);
        fill(form->grillb, c.before);
        form->nbmesv = c.n;
        form->nbmesb = c.n;
        form->tri();
        // Reads one row more than was filled and expects it empty, so a sort that wrote past its
        // rows would show.
        EXPECT_EQ(read(form->grillv, int(c.before.size()) + 1), [&] {
            auto r = c.after;
            r.push_back({});
            return r;
        }());
        EXPECT_EQ(read(form->grillb, int(c.before.size())), c.after);
        EXPECT_EQ(form->grillv->cell(0, 0), QStringLiteral("x"));
        EXPECT_EQ(form->nbmesv, c.n);
    }
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Sort, SortsEachTableOverItsOwnCount)
{
    fill(form->grillv, byX({"3", "2", "1"}));
    fill(form->grillb, byX({"3", "2", "1"}));
    // With a count of 2 the third row of grillv stays outside the sort, so 3 2 1 becomes 2 3 1.
    form->nbmesv = 2;
    form->nbmesb = 3;
    form->tri();
    EXPECT_EQ(read(form->grillv, 3), byX({"2", "3", "1"}));
    EXPECT_EQ(read(form->grillb, 3), byX({"1", "2", "3"}));
}

TEST_F(Sort, RowOneHundredTakesPartWhenTheCountReachesIt)
{
    // Rows 1 to 100 hold x = 100 - i: row 100, not shown, holds the smallest.
    std::vector<Row> rows;
    for (int i = 1; i <= 100; ++i)
        rows.push_back({QString::number(100 - i), QString::number(i), QString()});
    fill(form->grillv, rows);
    form->nbmesv = 100;
    form->tri();
    for (int row = 1; row <= 100; ++row) {
        // Each x = 100 - i was stored with y = i, so sorted row 1 must hold 0 and 100, and row 100
        // must hold 99 and 1.
        ASSERT_EQ(form->grillv->cell(0, row), QString::number(row - 1)) << row;
        ASSERT_EQ(form->grillv->cell(1, row), QString::number(101 - row)) << row;
    }
    EXPECT_EQ(form->grillv->cell(0, 100), QStringLiteral("99")) << "the largest x";
    EXPECT_EQ(form->grillv->cell(1, 1), QStringLiteral("100")) << "the former row 100 is now shown";
}

TEST_F(Sort, ACountAboveOneHundredFailsOnTheEmptyRowAfterOrderingTheRest)
{
    std::vector<Row> rows;
    // x falls from 997 to 700, so sorting reverses the rows: row 1 must end up with 700, the x of
    // i = 100.
    for (int i = 1; i <= 100; ++i)
        rows.push_back({QString::number(1000 - 3 * i), QString::number(i), QString()});
    fill(form->grillv, rows); // row 101 empty, as a transfer leaves it
    fill(form->grillb, byX({"7", "3"}));
    form->nbmesv = 120;
    // These two rows are valid but out of order, so they would change places if the sort went on
    // to grillb after the failure in grillv.
    form->nbmesb = 2;

    guarded([&] { form->tri(); });
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("'' n'est pas une valeur entière correcte."));
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Orvaline B-V"));
    EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR);
    for (int row = 1; row <= 100; ++row)
        ASSERT_EQ(form->grillv->cell(0, row), QString::number(1000 - 3 * (101 - row))) << row;
    EXPECT_EQ(read(form->grillb, 2), byX({"7", "3"})) << "the B table is not sorted at all";
}

TEST_F(Sort, ABadKeyStopsTheSortNamingRowRPlusOneFirst)
{
    // In the last case 9 and 4 have changed places before x is met, and the 2 below it keeps its
    // place.
    const struct {
        std::vector<Row> before, after;
        const char* named;
        const char* why;
    } cases[] = {
        {byX({"a", "b"}), byX({"a", "b"}), "b", "both bad: the lower row's text is converted first"},
        {byX({"5", "", "1"}), byX({"5", "", "1"}), "", "an empty row after a filled one"},
        {byX({"9", "4", "x", "2"}), byX({"4", "9", "x", "2"}), "x", "the rows keep the order they had reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        form = std::make_unique<TForm1>();
        // The prompter outlives the window, so boxes from the case before would upset the count of
        // 1.
        prompter.boxes.clear();
        fill(form->grillv, c.before);
        form->nbmesv = int(c.before.size());
        guarded([&] { form->tri(); });
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text,
                  QStringLiteral("'%1' n'est pas une valeur entière correcte.").arg(QString::fromLatin1(c.named)));
        EXPECT_EQ(read(form->grillv, int(c.before.size())), c.after);
    }
}

} // namespace
