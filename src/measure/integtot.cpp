#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "platform/base/numtext.h"

void TForm1::integtot()
{
    if (!skyMeasured())
        return;
    const measure::Star star = measure::locateStar(profcol, proflig, {xdeb, ydeb, xfin, yfin}, valfond);
    demimax = star.demimax;
    const float total = measure::totalAbove(profcol, xdeb, xfin, demimax);
    const long double result = total / 10000.0L;
    const QString text = formatFloat(QStringLiteral("0.00"), result);
    // The drawing's pixels arrive while the panel and the table take the result.
    TCanvas& canvas = *imglegende->canvas();
    prefetchLeader(canvas, star, text);

    bar->setPanelText(panel::total, formatFloat(QStringLiteral("0.0"), result));
    recordStar(star, text);
    // The new row and the four before it head the scrolling part of the table.
    if (nbmes > 4)
        gril->setTopRow(nbmes - 4);

    canvas.setBrushStyle(TCanvas::BrushStyle::Clear);
    drawLeader(canvas, star, text);
}
