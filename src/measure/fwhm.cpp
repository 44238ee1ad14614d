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
        // The drawing's pixels arrive while the table and the panel take the result. Only a
        // picture's own bitmap: its canvas request may fail, and does so at the drawing.
        if (TBitmap* shown = pic->bitmap())
            prefetchLeader(*shown->canvas(), star, text);
        recordStar(star, text);
        bar->setPanelText(panel::fwhm, QStringLiteral("fwhm: ") + text);
        // On the displayed picture only, in the canvas's own font and opaque brush.
        drawLeader(*pic->canvas(), star, text);
    }
    Series3->clear();
    Series3->addXY(0, demimax);
    Series3->addXY(xfin - xdeb, demimax);
}
