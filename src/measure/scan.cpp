/*
 * Plots the picture along the straight line y = pente * x + ordonnee through the box's two
 * corners, one point per column, with distance from the first corner as abscissa.
 */
#include <cmath>

#include "app/tform1.h"
#include "measure/picture_pixels.h"
#include "platform/base/divide_round.h"

void TForm1::scan(int, int, int, int)
{
    // The corners passed in are the box's own; the state variables hold the same values.
    const int dx = xfin - xdeb;
    // Equal columns make checkedDivide throw before the picture is read. From (2,3) to (6,5),
    // pente is 0.5 and ordonnee 2.
    pente = static_cast<float>(checkedDivide(yfin - ydeb, dx));
    const long long cross = static_cast<long long>(ydeb) * xfin - static_cast<long long>(yfin) * xdeb;
    ordonnee = static_cast<float>(checkedDivide(cross, dx));

    measure::PicturePixels pixel(*pic);
    // Column xfin is excluded.
    for (int x = xdeb; x < xfin; ++x) {
        const int y = static_cast<int>(roundHalfEven(x * static_cast<long double>(pente) + ordonnee));
        const int p = pixel(x, y);
        const int across = x - xdeb, down = y - ydeb;
        const float d = static_cast<float>(std::sqrt(static_cast<long double>(across * across + down * down)));
        Series1->addXY(d, p / 1000.0L);
    }
}
