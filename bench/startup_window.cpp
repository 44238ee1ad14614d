// The program's own start-up (as main() does it) up to the first frame of the main window.
#include <QApplication>

#include "app/application.h"
#include "app/tform1.h"
#include "app/tform2.h"
#include "calc/calcserver.h"
#include "first_frame.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initApplication();
    const OleRegistration calc = registerCalcServer();
    TForm1 Form1;
    TForm2 Form2;
    Form1.Form2 = &Form2;
    reportFirstFrame(Form1);
}
