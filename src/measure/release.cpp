#include <algorithm>

#include "app/tform1.h"
#include "measure/arithmetic.h"
#include "measure/picture_pixels.h"
#include "platform/base/numtext.h"

namespace {

// The profiles are indexed by image column and row; they grow to any box the release reaches,
// so a box is measured as drawn and nothing is read or written past their ends.
void cover(std::vector<float>& profile, int from, int to)
{
    if (to >= from && static_cast<std::size_t>(to) >= profile.size())
        profile.resize(static_cast<std::size_t>(to) + 1);
}

} // namespace

void TForm1::picMouseUp(TMouseButton, TShiftState, int x, int y)
{
    xfin = x;
    yfin = y;
    Series1->clear();
    bar->setPanelText(panel::width, QStringLiteral("largeur: ") + intToStr(xfin - xdeb));
    if (optprof->isChecked())
        scan(xdeb, ydeb, xfin, yfin);
    if (optinteg->isChecked())
        integration();
    if (optfond->isChecked())
        fondciel();
    if (optfwhm->isChecked()) {
        integration();
        FWHM();
    }
    if (optinttot->isChecked()) {
        integration();
        integtot();
    }
}

void TForm1::integration()
{
    measure::PicturePixels pixel(*pic);
    cover(profcol, xdeb, xfin);
    cover(proflig, ydeb, yfin);

    std::fill(profcol.begin(), profcol.end(), 0.0f);
    std::fill(proflig.begin(), proflig.end(), 0.0f);
    measure::addProfileSums(pixel, xdeb, ydeb, xfin, yfin, profcol.data(), proflig.data());

    measure::divideProfile(profcol.data(), xdeb, xfin, measure::profileDivisor(ydeb, yfin));
    measure::divideProfile(proflig.data(), ydeb, yfin, measure::profileDivisor(xdeb, xfin));

    for (int x = xdeb; x <= xfin; ++x)
        Series1->addXY(x - xdeb, profcol[x]);
    Series2->clear();
    Series2->addXY(0, valfond);
    Series2->addXY(xfin - xdeb, valfond);
}
