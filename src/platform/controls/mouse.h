#pragma once

#include <optional>

#include <Qt>

class QWidget;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The keys and buttons held during a mouse event, and ssDouble on the second press of a double click.
// The handlers test ssLeft only.
enum TShiftFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = int;

// The program knows the left, right and middle buttons; any other gives none, and its events reach
// no handler.
std::optional<TMouseButton> toMouseButton(Qt::MouseButton button);
TShiftState toShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// A double click gives a control one click: Qt would take the second press of a double click on a
// button as a new press, and its release as a second click.
void clickOncePerDoubleClick(QWidget& button);
