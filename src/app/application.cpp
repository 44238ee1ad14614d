#include "app/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include "platform/base/font.h"
#include "platform/base/handler.h"
#include "platform/controls/windowstate.h"
#include "platform/pictures/picture_files.h"

static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// Qt's own boxes and dialogs speak the language of the interface: "OK" / "Annuler".
void loadFrenchDialogs()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto* french = new QTranslator(app);
    if (french->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(french);
    else
        delete french;
}

} // namespace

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
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvaline.ico")));
    loadFrenchDialogs();
}

void applyWindowStyle(QWidget& window)
{
    window.setFont(layoutFont());
    // A system menu and a minimise button, no maximise; the frame can still be dragged.
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    // A window manager may offer a maximise button all the same.
    refuseMaximised(window);
}
