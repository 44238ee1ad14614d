#include "app/tform1.h"

// Placeholder, replaced by the real handlers.
void TForm1::picMouseUp(TMouseButton, TShiftState, int, int) {}
void TForm1::integration() {}
