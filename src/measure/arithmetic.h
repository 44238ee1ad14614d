#pragma once

#include <vector>

// The arithmetic of the measurements, on plain arrays and numbers. "Single" is float, and every
// running sum is stored back as float after each addition, so the order of the terms is part of
// the result; quotients are taken in long double and stored as float where the window keeps them.
namespace measure {

// f(x, pixel(x, y)) for x from x0 up to x1: a reader with rows of its own (the picture's) reads
// the row straight from its buffer; any other callable is asked pixel by pixel.
template <class Pixel, class F> void forEachInRow(Pixel& pixel, int y, int x0, int x1, F&& f)
{
    if constexpr (requires { pixel.readRow(y, x0, x1, f); }) {
        pixel.readRow(y, x0, x1, f);
    } else {
        for (int x = x0; x <= x1; ++x)
            f(x, pixel(x, y));
    }
}

// Column and row sums of the box (x0, y0)-(x1, y1), both ends included, in one pass in reading
// order: each col[x] takes its terms in increasing row order and each row[y] in increasing column
// order, as two separate passes would.
template <class Pixel> void addProfileSums(Pixel&& pixel, int x0, int y0, int x1, int y1, float* col, float* row)
{
    if (x1 < x0)
        return;
    for (int y = y0; y <= y1; ++y) {
        float sum = row[y];
        forEachInRow(pixel, y, x0, x1, [&](int x, int value) {
            col[x] += static_cast<float>(value);
            sum += static_cast<float>(value);
        });
        row[y] = sum;
    }
}

// The running sum of the box in reading order (rows outside, columns inside).
template <class Pixel> float boxSum(Pixel&& pixel, int x0, int y0, int x1, int y1)
{
    float sum = 0;
    for (int y = y0; y <= y1; ++y)
        forEachInRow(pixel, y, x0, x1, [&](int, int value) { sum += static_cast<float>(value); });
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
