#pragma once

#include <cstddef>

#include <QImage>

// The limits the benchmarks hold the program to: plain loops over a picture's own buffer through a
// row pointer, with their running sums in local variables. They live in a translation unit of
// their own, so nothing the compiler decides about the program's code shapes them.
namespace raw {

// A picture's buffer as the loops read it: 4 bytes a pixel (0xAARRGGBB words), 3 (red, green,
// blue) or 1 (an index into the 256 values of `table`).
struct Buffer {
    const uchar* bits;
    qsizetype stride;
    int bytesPerPixel;
    const int* table;
};

// The buffer of a 32-bit, 24-bit or 8-bit image; `table` receives the 256 values of an 8-bit one.
Buffer bufferOf(const QImage& image, int (&table)[256]);

// The single-precision running sum of the box (x0, y0)-(x1, y1), both ends included, in reading order.
float boxSum(const Buffer& picture, int x0, int y0, int x1, int y1);

// The column and row sums of the box in one pass, then each divided in long double by the corner
// difference times 1000 and stored as float.
void profiles(const Buffer& picture, int x0, int y0, int x1, int y1, float* col, float* row);

// The profiles, then the first strict maximum of the column profile and the sum of its values above
// halfway between the sky and that maximum: a star's whole arithmetic.
float star(const Buffer& picture, int x0, int y0, int x1, int y1, float sky, float* col, float* row);

// What a plain program shows of a star on a picture of the same format (an 8-bit one as grey
// bytes, the 8-bit format a painter draws on): the star's arithmetic, its total / 10000 as a text
// of `decimals` decimals drawn with QPainter::drawText at (x1 - 1, y1 - 1), on a white box when
// `opaque`, and a yellow line from the peak column at the box's middle row to that corner.
float drawnStar(const Buffer& picture, int x0, int y0, int x1, int y1, float sky, float* col, float* row,
                QImage& canvas, int decimals, bool opaque);

// memcpy of `bytes` bytes.
void copy(void* to, const void* from, std::size_t bytes);

// The last `pixelBytes` bytes of a file read a megabyte at a time into one buffer and each piece
// copied on into a new mapping of those bytes given large pages: the least an opening that reads a
// bitmap's rows from the file into a large image does. Gives the first byte copied, -1 on failure.
int readInPieces(const char* path, std::size_t pixelBytes);

// A file read whole into a new buffer, then its last `pixelBytes` bytes copied into another new
// buffer: the least an opening that holds the file whole does. Gives the first byte copied.
int readAndCopy(const char* path, std::size_t pixelBytes);

} // namespace raw
