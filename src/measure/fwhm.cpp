#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "platform/base/numtext.h"

void TForm1::FWHM()
{
    if (skyMeasured()) {
        const measure::Star star = measure::locateStar(profcol, proflig, {xdeb, ydeb, xfin, yfin}, valfond);
        demimax = star.demimax;
        valfwhm = static_cast<float>(2 * measure::outwardWalk(profcol, star.column, demimax) - 1);

        const QString text = formatFloat(QStringLiteral("0.0"), valfwhm);
        recordStar(star, text);
        bar->setPanelText(panel::fwhm, QStringLiteral("fwhm: ") + text);
        // On the displayed picture only, in the canvas's own font and opaque brush.
        drawLeader(*pic->canvas(), star, text);
    }
    Series3->clear();
    Series3->addXY(0, demimax);
    Series3->addXY(xfin - xdeb, demimax);
}
