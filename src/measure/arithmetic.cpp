#include "measure/arithmetic.h"

#include <algorithm>
#include <cstdlib>

#include "platform/base/divide_round.h"

namespace measure {

void divideProfile(float* values, int from, int to, int divisor)
{
    if (from > to)
        return;
    // A zero divisor fails at the first entry; any other divides every entry in a loop of its own,
    // each quotient taken in long double as the checked division takes it.
    if (divisor == 0)
        checkedDivide(values[from], divisor);
    const long double by = divisor;
    for (int i = from; i <= to; ++i)
        values[i] = static_cast<float>(values[i] / by);
}

int profileDivisor(int a, int b)
{
    return std::abs(b - a) * 1000;
}

Peak firstMaximum(const std::vector<float>& values, int from, int to)
{
    Peak peak;
    // An empty vector gives last = -1, so the loop does not run and the peak stays not found.
    const int last = std::min(to, static_cast<int>(values.size()) - 1);
    for (int i = std::max(from, 0); i <= last; ++i)
        if (values[i] > peak.value) {
            peak.value = values[i];
            peak.index = i;
            peak.found = true;
        }
    return peak;
}

float halfMaximum(float peak, float sky)
{
    // The cast comes first so that the subtraction already runs in long double. Peak 30 over sky
    // 10 gives 20.
    return static_cast<float>((static_cast<long double>(peak) - sky) / 2 + sky);
}

float totalAbove(const std::vector<float>& values, int from, int to, float level)
{
    float total = 0;
    const int last = std::min(to, static_cast<int>(values.size()) - 1);
    for (int i = std::max(from, 0); i <= last; ++i)
        if (values[i] > level)
            total += values[i];
    return total;
}

int outwardWalk(const std::vector<float>& values, int peak, float level)
{
    const auto above = [&](long long i) {
        return i >= 0 && i < static_cast<long long>(values.size()) && values[i] > level;
    };
    // Step 0 tests the peak itself, so a peak not above level gives 0. For 1, 5, 9, 5, 1 with peak
    // 2 and level 4, steps 0 and 1 pass and the result is 2.
    int i = 0;
    while (above(static_cast<long long>(peak) - i) && above(static_cast<long long>(peak) + i))
        ++i;
    return i;
}

int middleRow(int from, int to)
{
    // Rows 3 to 6 give 4.5 and so 4; rows 3 to 8 give 5.5 and so 6.
    return static_cast<int>(roundHalfEven(from + static_cast<long double>(to - from) / 2));
}

Star locateStar(const std::vector<float>& profcol, const std::vector<float>& proflig, const Box& box, float sky)
{
    const Peak column = firstMaximum(profcol, box.xdeb, box.xfin);
    const Peak row = firstMaximum(proflig, box.ydeb, box.yfin);
    // The start corner stands for a missing peak, so the table's cells hold integers and the
    // leader line has a start.
    return {column.found ? column.index : box.xdeb, row.found ? row.index : box.ydeb, halfMaximum(column.value, sky)};
}

} // namespace measure
