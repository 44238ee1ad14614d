#include "app/tform1.h"
#include "platform/base/numtext.h"

void TForm1::onpicmousedown(TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbLeft)
        return;
    // The frame of the previous box leaves the screen at the press; nothing is drawn until a drag.
    ligne->setVisible(true);
    ligne->setWidth(0);
    ligne->setHeight(0);
    xdeb = x;
    ydeb = y;
    ligne->setTop(y);
    ligne->setLeft(x);
}

void TForm1::onmousemove(TShiftState shift, int x, int y)
{
    if (shift & ssLeft) {
        // Signed sizes: the corner stays at the press point whichever way the pointer goes.
        ligne->setWidth(x - xdeb);
        ligne->setHeight(y - ydeb);
        return;
    }
    const int v = pic->canvas()->pixel(x, y);
    bar->setPanelText(panel::readOut, QStringLiteral("x:") + intToStr(x) + QStringLiteral("  y:") + intToStr(y) +
                                          QStringLiteral("  I:") + intToStr(v));
}
