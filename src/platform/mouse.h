#pragma once

#include <Qt>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The flags a handler tests; only ssLeft matters to this program.
enum TShiftFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = int;

TMouseButton toMouseButton(Qt::MouseButton button);
TShiftState toShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
