/*
 * Translates Qt's mouse buttons and modifier keys into the program's own values, and offers an
 * event filter that swallows a button's double-click events.
 */
#include "platform/controls/mouse.h"

#include <QMouseEvent>
#include <QWidget>

std::optional<TMouseButton> toMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return std::nullopt;
    }
}

TShiftState toShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // The flags add up: Shift with the left button held gives 1 + 8 = 9. ssDouble is not set here,
    // as neither argument tells of a double click.
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

namespace {

class DoubleClickEater : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MouseButtonDblClick; }
};

} // namespace

void clickOncePerDoubleClick(QWidget& button)
{
    // The button is the filter's parent and deletes it along with itself.
    button.installEventFilter(new DoubleClickEater(&button));
}
