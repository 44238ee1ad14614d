#include "app/application.h"

#include <QApplication>
#include <QIcon>

#include "platform/handler.h"

static void initResources() { Q_INIT_RESOURCE(resources); }

void initApplication()
{
    initResources();
    setApplicationTitle(QStringLiteral("Orvaline B-V"));
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvaline.ico")));
}
