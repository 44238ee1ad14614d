/*
 * Guards, records and labels star measurements: a check that a sky level exists, a numbered row in
 * the grid, and a text joined to the star by a yellow line.
 */
#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "platform/base/numtext.h"
#include "platform/base/prompter.h"

bool TForm1::skyMeasured()
{
    if (valfond != skyNotMeasured)
        return true;
    prompter().messageBox(QStringLiteral("Il n'ya pas de mesure de fond de ciel"), QStringLiteral("Attention"),
                          MB_OK | MB_ICONERROR);
    // With optfond checked, the next picMouseUp runs fondciel, which sets valfond.
    optfond->setChecked(true);
    return false;
}

void TForm1::recordStar(const measure::Star& star, const QString& value)
{
    // Incremented first, so nbmes stays the row last written.
    nbmes = nbmes + 1;
    gril->setCell(0, nbmes, intToStr(star.column));
    gril->setCell(1, nbmes, intToStr(star.row));
    gril->setCell(2, nbmes, value);
}

void TForm1::drawLeader(TCanvas& canvas, const measure::Star& star, const QString& text)
{
    canvas.textOut(xfin - 1, yfin - 1, text);
    canvas.moveTo(star.column, measure::middleRow(ydeb, yfin));
    canvas.setPenColor(Qt::yellow);
    canvas.lineTo(xfin - 1, yfin - 1);
}

// Must name the same text position and line ends as drawLeader.
void TForm1::prefetchLeader(TCanvas& canvas, const measure::Star& star, const QString& text)
{
    canvas.prefetchTextOut(xfin - 1, yfin - 1, text);
    canvas.prefetchLine({star.column, measure::middleRow(ydeb, yfin)}, {xfin - 1, yfin - 1});
}
