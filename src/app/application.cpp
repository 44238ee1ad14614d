#include "app/application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include "platform/handler.h"
#include "platform/picture_files.h"

static void initResources() { Q_INIT_RESOURCE(resources); }

void initApplication()
{
    // Once per process: the program's main and every window built without it come here.
    static bool done = false;
    if (done)
        return;
    done = true;
    initResources();
    setApplicationTitle(QStringLiteral("Orvaline B-V"));
    setUpPictureReaders();
    // The layouts are drawn for a small sans-serif window font; the nearest here is Liberation Sans.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvaline.ico")));
}
