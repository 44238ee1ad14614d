/*
 * Starts the application and the Calc registration, then runs the event loop; the inner block
 * destroys both windows before either of those goes.
 */
#include <QApplication>

#include "app/application.h"
#include "app/tform1.h"
#include "app/tform2.h"
#include "calc/calcserver.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initApplication();
    const OleRegistration calc = registerCalcServer();
    int status = 0;
    {
        TForm1 Form1;
        TForm2 Form2;
        Form1.Form2 = &Form2;
        Form1.show();
        status = app.exec();
    }
    return status;
}
