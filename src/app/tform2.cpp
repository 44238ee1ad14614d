#include "app/tform2.h"

#include "app/application.h"

TForm2::TForm2(QWidget* parent) : QWidget(parent)
{
    initApplication();
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    move(328, 152);
    // Closing the main window ends the run even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
}
