#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/Xlib.h>

#include "calc/officestart.h"

QByteArray programDisplay()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return qgetenv("DISPLAY");
    // The window system's own name of the connection the program's windows use.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        return QByteArray(XDisplayString(x11->display()));
    return {};
}
