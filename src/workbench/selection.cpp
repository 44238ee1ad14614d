#include "app/tform1.h"

// Placeholder, replaced by the real handlers.
void TForm1::onpicmousedown(TMouseButton, TShiftState, int, int) {}
void TForm1::onmousemove(TShiftState, int, int) {}
