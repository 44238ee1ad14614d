#pragma once

#include <cstdint>

#include <QList>
#include <QRgb>

// Colours shared by the picture tests.

// A colour table of 16: black, the primaries, dark and light greys a channel apart, white. No two
// entries alike, so an index read wrong shows as another colour.
inline const QList<QRgb> palette16 = {qRgb(0, 0, 0),       qRgb(255, 0, 0),  qRgb(0, 255, 0),  qRgb(0, 0, 255),
                                      qRgb(10, 20, 30),    qRgb(40, 50, 60), qRgb(70, 80, 90), qRgb(100, 110, 120),
                                      qRgb(1, 2, 3),       qRgb(4, 5, 6),    qRgb(7, 8, 9),    qRgb(200, 201, 202),
                                      qRgb(250, 251, 252), qRgb(13, 14, 15), qRgb(16, 17, 18), qRgb(255, 255, 255)};

// A ramp as 0xRRGGBB, each channel its own step, so a swapped channel or a shifted row shows.
inline std::uint32_t gradient(int x, int y)
{
    return std::uint32_t((x * 7) & 255) << 16 | std::uint32_t((y * 5) & 255) << 8 | std::uint32_t((x * 3 + y) & 255);
}
