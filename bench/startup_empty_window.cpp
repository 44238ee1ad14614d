// The least a Qt program can do: an empty main window, up to its first frame.
#include <QApplication>
#include <QMainWindow>

#include "first_frame.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    reportFirstFrame(window);
}
