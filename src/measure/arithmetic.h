#pragma once

#include <vector>

// The arithmetic of the measurements, on plain arrays and numbers. "Single" is float, and every
// running sum is stored back as float after each addition, so the order of the terms is part of
// the result; quotients are taken in long double and stored as float where the window keeps them.
namespace measure {

// A reader asked pixel by pixel, as one run of row y.
template <class Pixel> struct PixelByPixel {
    Pixel& pixel;
    int y;
    int operator[](int x) const { return pixel(x, y); }
};

// Row y from x0 up to x1 as runs, state = f(values, from, to, state) for each, giving the last
// state: a reader with rows of its own (the picture's) gives the runs of its buffer; any other
// callable is asked pixel by pixel.
template <class Pixel, class T, class F> T foldRow(Pixel& pixel, int y, int x0, int x1, T state, F&& f)
{
    if constexpr (requires { pixel.foldRuns(y, x0, x1, state, f); })
        return pixel.foldRuns(y, x0, x1, state, f);
    else
        return f(PixelByPixel<Pixel>{pixel, y}, x0, x1, state);
}

// Rows of a box asked of memory ahead of the row a sum adds, by readers that can ask: enough to
// cover a memory access with the additions of the rows between.
inline constexpr int rowsAhead = 8;

template <class Pixel> void prefetchRow(Pixel& pixel, int y, int x0, int x1)
{
    if constexpr (requires { pixel.prefetchRow(y, x0, x1); })
        pixel.prefetchRow(y, x0, x1);
}

// Visits the rows y0 to y1 in order, each once its row `rowsAhead` further down is asked for.
template <class Pixel, class F> void forRowsAhead(Pixel& pixel, int x0, int y0, int x1, int y1, F&& f)
{
    for (int y = y0; y <= y1 && y - y0 < rowsAhead; ++y)
        prefetchRow(pixel, y, x0, x1);
    for (int y = y0; y <= y1; ++y) {
        if (y1 - y >= rowsAhead)
            prefetchRow(pixel, y + rowsAhead, x0, x1);
        f(y);
    }
}

// The running sums of one run. They take and give their sums by value and are kept out of line,
// so each loop has its sums in registers of its own: nothing it reads or writes can alias them, and
// no call in the loop over another kind of run makes them live in memory.
template <class Values> [[gnu::noinline]] float addRun(Values values, int from, int to, float sum)
{
    for (int x = from; x <= to; ++x)
        sum += static_cast<float>(values[x]);
    return sum;
}

template <class Values> [[gnu::noinline]] float addRun(Values values, int from, int to, float* col, float sum)
{
    for (int x = from; x <= to; ++x) {
        const float value = static_cast<float>(values[x]);
        col[x] += value;
        sum += value;
    }
    return sum;
}

// Column and row sums of the box (x0, y0)-(x1, y1), both ends included, in one pass in reading
// order: each col[x] takes its terms in increasing row order and each row[y] in increasing column
// order, as two separate passes would.
template <class Pixel> void addProfileSums(Pixel&& pixel, int x0, int y0, int x1, int y1, float* col, float* row)
{
    if (x1 < x0)
        return;
    forRowsAhead(pixel, x0, y0, x1, y1, [&](int y) {
        row[y] = foldRow(pixel, y, x0, x1, row[y], [col](auto values, int from, int to, float sum) {
            return addRun(values, from, to, col, sum);
        });
    });
}

// The running sum of the box in reading order (rows outside, columns inside).
template <class Pixel> float boxSum(Pixel&& pixel, int x0, int y0, int x1, int y1)
{
    float sum = 0;
    forRowsAhead(pixel, x0, y0, x1, y1, [&](int y) {
        sum = foldRow(pixel, y, x0, x1, sum,
                      [](auto values, int from, int to, float running) { return addRun(values, from, to, running); });
    });
    return sum;
}

// values[i] := values[i] / divisor for i from `from` to `to`; a zero divisor fails at the first
// entry with the message that entry's value calls for.
void divideProfile(float* values, int from, int to, int divisor);

// |b - a| * 1000: the profiles divide by the corner difference, not by the pixel count.
int profileDivisor(int a, int b);

// The first strict maximum above 0 of values[from..to]; found is false when none is above 0.
// Indices outside the vector are not searched.
struct Peak {
    int index = 0;
    float value = 0;
    bool found = false;
};
Peak firstMaximum(const std::vector<float>& values, int from, int to);

// Halfway between the sky and the peak, in long double, stored as float.
float halfMaximum(float peak, float sky);

// The running sum of values[from..to] strictly above level.
float totalAbove(const std::vector<float>& values, int from, int to, float level);

// Steps of the walk outward from peak while both sides stay strictly above level, the left side
// tested first; an index outside the vector counts as not above, so the walk always ends.
int outwardWalk(const std::vector<float>& values, int peak, float level);

// from + (to - from) / 2, rounded half to even.
int middleRow(int from, int to);

// The selection box by its corners, start and end, both ends included.
struct Box {
    int xdeb = 0;
    int ydeb = 0;
    int xfin = 0;
    int yfin = 0;
};

// Where a star of the box lies and the level its width and integration are taken at.
struct Star {
    int column = 0;
    int row = 0;
    float demimax = 0;
};

// The first strict maxima above 0 of the column profile over the box's columns and of the row
// profile over its rows, each the start corner's where there is none, and the half-maximum level
// between the sky and the column profile's peak (half the sky where there is no peak).
Star locateStar(const std::vector<float>& profcol, const std::vector<float>& proflig, const Box& box, float sky);

} // namespace measure
