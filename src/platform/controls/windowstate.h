#pragma once

class QWidget;

// Keeps a window out of the maximised state: whoever asks for it, the window itself or the window
// manager through a button or a gesture of its own, the window returns to its normal size and place.
void refuseMaximised(QWidget& window);
