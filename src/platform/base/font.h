#pragma once

#include <QFont>

// The 8-point sans serif of the layouts ("MS Sans Serif", 11 pixels at 96 dpi), the window font of
// both windows and the default font of every canvas.
QFont layoutFont();
