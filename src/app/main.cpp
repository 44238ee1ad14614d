#include <QApplication>

#include "app/application.h"
#include "app/tform1.h"
#include "app/tform2.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initApplication();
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
