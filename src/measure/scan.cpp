#include "app/tform1.h"

// Placeholder, replaced by the real handlers.
void TForm1::scan(int, int, int, int) {}
