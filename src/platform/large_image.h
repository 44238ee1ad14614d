#pragma once

#include <QImage>

// A new image of the given size and format, uninitialised. A large one gets a memory mapping of
// its own that the system may back with large pages, which spares most of the page faults of
// filling it; the mapping goes when the last copy of the image does. A null image when the
// memory cannot be had.
QImage largeImage(int width, int height, QImage::Format format);

// A 32-bit copy of a 24-bit or palette image, as QImage's own conversion to RGB32 makes it, in a
// large image; any other format goes through that conversion. A null image when memory runs out.
QImage largeRgb32Copy(const QImage& image);
