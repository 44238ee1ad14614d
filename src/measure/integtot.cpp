#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "measure/guard.h"
#include "platform/numtext.h"

void TForm1::integtot()
{
    if (!measure::skyMeasured(*this))
        return;
    // With no profile value above 0 there is no peak: the start corner stands for it, so the
    // cells hold integers and the leader line has a start.
    const measure::Peak column = measure::firstMaximum(profcol, xdeb, xfin);
    const measure::Peak row = measure::firstMaximum(proflig, ydeb, yfin);
    const int peakColumn = column.found ? column.index : xdeb;
    const int peakRow = row.found ? row.index : ydeb;
    demimax = measure::halfMaximum(column.value, valfond);
    const float total = measure::totalAbove(profcol, xdeb, xfin, demimax);
    const long double result = total / 10000.0L;
    bar->setPanelText(4, formatFloat(QStringLiteral("0.0"), result));

    nbmes = nbmes + 1;
    const QString text = formatFloat(QStringLiteral("0.00"), result);
    gril->setCell(0, nbmes, intToStr(peakColumn));
    gril->setCell(1, nbmes, intToStr(peakRow));
    gril->setCell(2, nbmes, text);
    // The new row and the four before it head the scrolling part of the table.
    if (nbmes > 4)
        gril->setTopRow(nbmes - 4);

    TCanvas* canvas = imglegende->canvas();
    canvas->setBrushStyle(TCanvas::BrushStyle::Clear);
    canvas->textOut(xfin - 1, yfin - 1, text);
    canvas->moveTo(peakColumn, measure::middleRow(ydeb, yfin));
    canvas->setPenColor(Qt::yellow);
    canvas->lineTo(xfin - 1, yfin - 1);
}
