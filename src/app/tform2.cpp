#include "app/tform2.h"

#include "app/application.h"

TForm2::TForm2(QWidget* parent) : QWidget(parent)
{
    initApplication();
    // Before the layout, so every component takes the window's font as it is made.
    applyWindowStyle(*this);
    setupUi(this);
    // Closing the main window ends the run even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
}
