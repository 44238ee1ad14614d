#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "measure/picture_pixels.h"
#include "platform/base/divide_round.h"
#include "platform/base/numtext.h"

void TForm1::fondciel()
{
    measure::PicturePixels pixel(*pic);
    const float sum = measure::boxSum(pixel, xdeb, ydeb, xfin, yfin);
    // The product of the corner differences, not the pixel count: a box 10 by 10 apart sums
    // 11 x 11 pixels and divides by 100.
    const int divisor = (yfin - ydeb) * (xfin - xdeb);
    valfond = static_cast<float>(checkedDivide(0.001L * sum, divisor));
    bar->setPanelText(panel::sky, QStringLiteral("fond de ciel: ") + formatFloat(QStringLiteral("0.0"), valfond));
    Series2->clear();
    Series3->clear();
}
