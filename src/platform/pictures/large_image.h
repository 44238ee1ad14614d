#pragma once

#include <QImage>

// A new image of the given size and format, uninitialised. A large one gets a memory mapping of
// its own that the system may back with large pages, which spares most of the page faults of
// filling it; the mapping goes when the last copy of the image does. A null image when the
// memory cannot be had.
QImage largeImage(int width, int height, QImage::Format format);

// A copy a painter can draw on, whose pixels read as the image's: 32-bit and 24-bit pixels as they
// are, 8-bit palette and grey pixels as the 32-bit colours they read as (an index past the colour
// table black), any other format through QImage's conversion to 32 bits. A large one lives in a
// large image. A null image when memory runs out.
QImage largeDrawableCopy(const QImage& image);

// A copy of an 8-bit palette image with its bytes as they are, in a large image when it is large,
// and its colour table grown with black to cover every byte (a byte past a table reads as black,
// so every pixel reads as before). A null image when memory runs out.
QImage largeByteCopy(const QImage& image);

// The largest byte the pixels of an 8-bit image hold; -1 for an empty one.
int largestByte(const QImage& image);

// While one lives, every image largeImage and largeDrawableCopy make comes back null, as when
// memory runs out: how tests reach what follows a refused allocation.
class RefuseLargeImages {
public:
    RefuseLargeImages();
    ~RefuseLargeImages();
    RefuseLargeImages(const RefuseLargeImages&) = delete;
    RefuseLargeImages& operator=(const RefuseLargeImages&) = delete;
};
