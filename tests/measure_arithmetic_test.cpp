/*
 * Checks the pixel arithmetic behind the measuring modes directly, without a window, by handing it
 * small pixel functions and hand-written profiles. The tests follow a measurement: box pixels are
 * summed into column and row profiles, the sums are divided, a peak and its half level are found,
 * and the total or the width is taken from them. Most figures are compared exactly, because the
 * order of additions and the precision of each step are part of the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "measure/arithmetic.h"
#include "platform/base/exceptions.h"
#include "platform/base/numtext.h"

namespace {

// 2^24 - 1, the last value before single precision begins to skip whole numbers, so a few
// additions are enough to show rounding.
constexpr int white = 16777215;
// Red + 256 green + 65536 blue, here 1315860.
const int grey20 = 20 + 256 * 20 + 65536 * 20;

TEST(Profiles, WhiteBoxTwoColumnsByThreeRows)
{
    // The third white pixel of a column has no single value and rounds one down before dividing.
    auto pixel = [](int, int) { return white; };
    // Entries outside the box start at 0 and must still be 0 at the end, which shows that both
    // calls stay inside their bounds.
    std::vector<float> col(641), row(641);
    measure::addProfileSums(pixel, 5, 7, 6, 9, col.data(), row.data());
    EXPECT_EQ(col[5], 50331644.0f);
    // The divisor is 1000 times last minus first, not the number of rows: rows 7 to 9 give 2000,
    // and 50331644 / 2000 is 25165.822.
    measure::divideProfile(col.data(), 5, 6, measure::profileDivisor(7, 9));
    measure::divideProfile(row.data(), 7, 9, measure::profileDivisor(5, 6));
    EXPECT_EQ(col[5], 25165.822265625f);
    EXPECT_EQ(col[6], 25165.822265625f);
    EXPECT_EQ(col[4], 0.0f);
    EXPECT_EQ(col[7], 0.0f);
    for (int y = 7; y <= 9; ++y)
        EXPECT_EQ(row[y], 33554.4296875f) << y;
    EXPECT_EQ(row[6], 0.0f);
    EXPECT_EQ(row[10], 0.0f);
}

TEST(Profiles, SumsInThePartsOrder)
{
    // White first, then three ones: from 2^24 on each 1 is lost, while the ones added first (3)
    // would survive. Each profile entry must take its terms from the start corner on.
    auto pixel = [&](int x, int y) { return x == 0 && y == 0 ? white : 1; };
    std::vector<float> col(4), row(4);
    measure::addProfileSums(pixel, 0, 0, 3, 3, col.data(), row.data());
    EXPECT_EQ(col[0], 16777216.0f) << "increasing rows; decreasing would give 16777218";
    EXPECT_EQ(row[0], 16777216.0f) << "increasing columns; decreasing would give 16777218";
    EXPECT_EQ(col[1], 4.0f);
    EXPECT_EQ(row[3], 4.0f);
}

TEST(Profiles, BoxesDrawnBackwardsReadNothing)
{
    // Counts the reads, since an untouched profile alone would not show that no pixel was asked
    // for.
    int reads = 0;
    auto pixel = [&](int, int) { return ++reads; };
    std::vector<float> col(4, 7.0f), row(4, 7.0f);
    // Each call is reversed on one axis only, so either reversal must be enough to stop the sums.
    measure::addProfileSums(pixel, 2, 0, 1, 3, col.data(), row.data());
    measure::addProfileSums(pixel, 0, 2, 3, 1, col.data(), row.data());
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(col, std::vector<float>(4, 7.0f));
    EXPECT_EQ(row, std::vector<float>(4, 7.0f));
}

// Equal bounds give a divisor of 0. The dividend then selects the error: 255 / 0 is a division by
// zero, 0 / 0 an invalid operation.
TEST(Profiles, ZeroDivisorFailsOnTheValueItDivides)
{
    const struct {
        float value;
        const char* message;
    } cases[] = {{255.0f, "Division par zéro en virgule flottante"},
                 {0.0f, "Opération en virgule flottante incorrecte"}};
    for (const auto& c : cases) {
        std::vector<float> col{c.value, 7.0f};
        try {
            measure::divideProfile(col.data(), 0, 1, measure::profileDivisor(4, 4));
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(col[1], 7.0f) << "fails at the first entry";
    }
}

TEST(SkySum, GreyTwentyWithTheRunningSingleSum)
{
    // The levels these sums give (1592.2 and 1321.5) are checked through the window's sky mode.
    auto pixel = [](int, int) { return grey20; };
    // Rounding after each addition is what these figures pin. Adding the 121 pixels in double and
    // narrowing once at the end would give 159219056 instead.
    const struct {
        int x0, y0, x1, y1;
        float sum;
        const char* why;
    } cases[] = {
        {10, 10, 20, 20, 159218784.0f, "121 pixels; the exact sum is 159219060"},
        {0, 0, 400, 400, 211445972992.0f, "160801 pixels; the exact sum is 211591603860"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measure::boxSum(pixel, c.x0, c.y0, c.x1, c.y1), c.sum) << c.why;
    EXPECT_EQ(measure::boxSum(pixel, 5, 5, 4, 9), 0.0f) << "leftwards sums nothing";
}

TEST(Peaks, FirstStrictMaximumAboveZero)
{
    const std::vector<float> v{0, 3, 9, 9, 2, -1};
    const struct {
        int from, to;
        int index;
        bool found;
        const char* why;
    } cases[] = {
        {0, 5, 2, true, "of equal maxima the first wins"},
        {3, 5, 3, true, "searched only over the box"},
        {5, 5, 0, false, "nothing above 0"},
        {4, 3, 0, false, "an empty range"},
        {4, 900, 4, true, "indices past the profile are not searched"},
    };
    for (const auto& c : cases) {
        const measure::Peak p = measure::firstMaximum(v, c.from, c.to);
        EXPECT_EQ(p.found, c.found) << c.why;
        // Without a peak the index is left unchecked; callers must look at found first.
        if (c.found) {
            EXPECT_EQ(p.index, c.index) << c.why;
        }
    }
}

TEST(TotalIntegration, ExampleProfile)
{
    // Sky 10, profile 10 60 90 50 10: demimax 50, and 50 itself is left out.
    const std::vector<float> v{0, 10, 60, 90, 50, 10, 0};
    const measure::Peak p = measure::firstMaximum(v, 1, 5);
    EXPECT_EQ(p.index, 3);
    const float demimax = measure::halfMaximum(p.value, 10);
    EXPECT_EQ(demimax, 50.0f);
    const float total = measure::totalAbove(v, 1, 5, demimax);
    EXPECT_EQ(total, 150.0f);
    // 150 / 10000 is 0.015, which one decimal shows as 0.0 and two decimals round up to 0.02. The
    // L suffix keeps the division out of single precision.
    EXPECT_EQ(formatFloat(QStringLiteral("0.0"), total / 10000.0L), QStringLiteral("0.0"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), total / 10000.0L), QStringLiteral("0.02"));
    EXPECT_EQ(measure::halfMaximum(0, 10), 5.0f) << "no peak: half the sky";
}

// The half level comes from the column profile's peak and the sky, (90 + 10) / 2 = 50 in the first
// case; the row profile only supplies the row. With no value above 0, the peak counts as 0 and the
// box's start corner gives the position.
TEST(Stars, PeakColumnPeakRowAndHalfMaximum)
{
    const struct {
        std::vector<float> profcol, proflig;
        measure::Box box;
        float sky;
        int column, row;
        float demimax;
        const char* why;
    } cases[] = {
        {{0, 10, 60, 90, 50, 10, 0},
         {0, 4, 9, 9, 0},
         {1, 1, 5, 3},
         10,
         3,
         2,
         50,
         "the total integration's worked profile; the topmost of equal rows"},
        {{1, 2, 5, 9, 12, 15, 11, 8, 4, 2, 1}, {3, 1}, {0, 0, 10, 1}, 1, 5, 0, 8, "the width's worked profile"},
        {{0, 7, 7, 2}, {5, 6}, {1, 0, 3, 1}, 0, 1, 1, 3.5f, "the leftmost of equal columns"},
        {{0, 0, 0}, {0, 0, 0}, {2, 2, 0, 0}, 10, 2, 2, 5, "drawn backwards: the start corner, half the sky"},
        {{-0.001f, -0.001f}, {-0.001f, -0.001f}, {0, 0, 1, 1}, -4, 0, 0, -2, "beyond the image: nothing above 0"},
    };
    for (const auto& c : cases) {
        const measure::Star star = measure::locateStar(c.profcol, c.proflig, c.box, c.sky);
        EXPECT_EQ(star.column, c.column) << c.why;
        EXPECT_EQ(star.row, c.row) << c.why;
        EXPECT_EQ(star.demimax, c.demimax) << c.why;
    }
}

// Counts the distances, from 0 at the peak itself, at which both neighbours are strictly above the
// level. The width is twice that count minus 1, so 2 steps give 3 and 0 steps give -1.
TEST(OutwardWalk, StepsWhileBothSidesStayAbove)
{
    const std::vector<float> fwhm{0, 1, 2, 5, 9, 12, 15, 11, 8, 4, 2, 1, 0};
    const std::vector<float> edge{0, 0, 7, 3, 0};
    const std::vector<float> wide{5, 5, 5};
    const struct {
        const std::vector<float>& values;
        int peak;
        float level;
        int steps;
        const char* why;
    } cases[] = {
        {fwhm, 6, 8, 2, "the worked profile: 9 is above 8 but 8 is not; width 3"},
        {fwhm, 6, 15, 0, "a peak not above the level: width -1"},
        {edge, 2, 1.5f, 1, "a peak on the box's edge meets the zero beyond it: width 1"},
        {wide, 1, -1, 2, "a level below 0 runs off both ends and stops there"},
        {wide, 0, -1, 1, "the left end comes first"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measure::outwardWalk(c.values, c.peak, c.level), c.steps) << c.why;
}

// A middle that falls between two rows rounds to the even one: 12.5 gives 12 and 13.5 gives 14.
// Rounding halves up would give 13 for the first. The bounds may come in either order, as 20 to 15
// shows with 17.5 giving 18.
TEST(MiddleRow, HalvesGoToTheEvenRow)
{
    const struct {
        int from, to, row;
    } cases[] = {{10, 13, 12}, {10, 15, 12}, {10, 11, 10}, {11, 16, 14}, {10, 10, 10}, {20, 15, 18}};
    for (const auto& c : cases)
        EXPECT_EQ(measure::middleRow(c.from, c.to), c.row) << c.from << "-" << c.to;
}

} // namespace
