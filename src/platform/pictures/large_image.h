#pragma once

#include <array>
#include <bitset>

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

// The smallest and the largest byte the pixels of an 8-bit image hold; no pixel holds an entry
// below the one or above the other. Smallest 255 and largest 0 for an empty image.
struct ByteRange {
    int smallest = 255;
    int largest = 0;
};

// A copy of an 8-bit palette or grey image as an 8-bit palette image with the same bytes, in a
// large image when it is large: a grey image takes the 256 greys as its table, and a table that
// ends at or below the largest byte grows with black to cover it (a byte past a table reads as
// black, so every pixel reads as before). `range` receives the bytes' range, found while copying.
// A null image when memory runs out.
QImage largeByteCopy(const QImage& image, ByteRange& range);

// The range of the bytes of an 8-bit image, in one pass.
ByteRange byteRange(const QImage& image);

// Which of the 256 bytes the pixels of an 8-bit image hold.
std::bitset<256> bytesHeld(const QImage& image);

// Every byte of an 8-bit image of pixels of its own replaced by map[byte].
void mapBytes(QImage& image, const std::array<uchar, 256>& map);

// While one lives, every image largeImage and largeDrawableCopy make comes back null, as when
// memory runs out: how tests reach what follows a refused allocation.
class RefuseLargeImages {
public:
    RefuseLargeImages();
    ~RefuseLargeImages();
    RefuseLargeImages(const RefuseLargeImages&) = delete;
    RefuseLargeImages& operator=(const RefuseLargeImages&) = delete;
};
