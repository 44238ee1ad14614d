#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "measure/guard.h"
#include "platform/numtext.h"

void TForm1::FWHM()
{
    if (measure::skyMeasured(*this)) {
        // No peak above 0: the walk and the record start from the start corner, as the total
        // integration does.
        const measure::Peak column = measure::firstMaximum(profcol, xdeb, xfin);
        const measure::Peak row = measure::firstMaximum(proflig, ydeb, yfin);
        const int peakColumn = column.found ? column.index : xdeb;
        const int peakRow = row.found ? row.index : ydeb;
        demimax = measure::halfMaximum(column.value, valfond);
        const int i = measure::outwardWalk(profcol, peakColumn, demimax);
        valfwhm = static_cast<float>(2 * i - 1);

        nbmes = nbmes + 1;
        const QString text = formatFloat(QStringLiteral("0.0"), valfwhm);
        gril->setCell(0, nbmes, intToStr(peakColumn));
        gril->setCell(1, nbmes, intToStr(peakRow));
        gril->setCell(2, nbmes, text);
        bar->setPanelText(2, QStringLiteral("fwhm: ") + text);

        // On the displayed picture only, in the canvas's own font and opaque brush.
        TCanvas* canvas = pic->canvas();
        canvas->textOut(xfin - 1, yfin - 1, text);
        canvas->moveTo(peakColumn, measure::middleRow(ydeb, yfin));
        canvas->setPenColor(Qt::yellow);
        canvas->lineTo(xfin - 1, yfin - 1);
    }
    Series3->clear();
    Series3->addXY(0, demimax);
    Series3->addXY(xfin - xdeb, demimax);
}
