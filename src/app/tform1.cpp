#include "app/tform1.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/tform2.h"
#include "platform/base/handler.h"

namespace {

// The window's outer frame, the window manager's border and caption included, centred on the
// screen's available area.
void centreFrame(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
}

// The window manager puts its frame around the window only once it is shown: the window is centred
// again, once, as soon as the frame is known.
class CentreOnceFramed : public QObject {
public:
    explicit CentreOnceFramed(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            window->frameGeometry().size() != window->size()) {
            window->removeEventFilter(this);
            deleteLater();
            centreFrame(*window);
        }
        return false;
    }
};

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    initApplication();
    // Before the layout, so every component takes the window's font as it is made.
    applyWindowStyle(*this);
    setupUi(this);
    // The task bar shows the application's title; the caption stays the layout's.
    setWindowIconText(applicationTitle());
    buildComponents();
    bindEvents();
    FormCreate();
}

TForm1::~TForm1()
{
    // The workbook goes before the application object, once, when the window ends.
    xlclasseur.clear();
    xlappli.clear();
    delete imgbrute;
    delete imglegende;
}

void TForm1::buildComponents()
{
    // In the order of their numbers, panel::readOut first.
    const struct {
        const char* text;
        int width;
    } panels[] = {{"px", 150}, {"larg", 150}, {"fond", 150}, {"fwhm", 100}, {"integtot", 100}, {"nom", 50}};
    for (const auto& p : panels)
        bar->addPanel(QString::fromUtf8(p.text), p.width);

    Series1 = Chart1->addSeries(Qt::red);
    Series2 = Chart1->addSeries(QColor(0, 128, 0));
    Series3 = Chart1->addSeries(Qt::blue);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series2->setObjectName(QStringLiteral("Series2"));
    Series3->setObjectName(QStringLiteral("Series3"));

    Pop = new QMenu(this);
    Pop->setObjectName(QStringLiteral("Pop"));
    Supprimerlaligne1 = Pop->addAction(QStringLiteral("Supprimer la ligne"));
    Supprimerlaligne1->setObjectName(QStringLiteral("Supprimerlaligne1"));
    gril->setPopupMenu(Pop);

    // Only the status bar follows a resize of the frame: along the bottom at full width. The other
    // components keep the places of the layout, outside this layout.
    auto* bottom = new QVBoxLayout(centralwidget);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(bar);

    // The client area of the layout, below the menu bar; the window with its frame centred on the screen.
    resize(836, 563 + menup->sizeHint().height());
    layout()->activate();
    centreFrame(*this);
    new CentreOnceFramed(*this);
}

void TForm1::bindEvents()
{
    auto bind = [this](auto* sender, auto signal, auto handler) {
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    bind(Ouvrir1, &QAction::triggered, &TForm1::Ouvrir1Click);
    bind(Quitter1, &QAction::triggered, &TForm1::Quitter1Click);
    bind(N1, &QAction::triggered, &TForm1::N1Click);
    bind(Supprimerlaligne1, &QAction::triggered, &TForm1::Supprimerlaligne1Click);
    bind(comlegende, &QAbstractButton::clicked, &TForm1::comlegendeClick);
    bind(Image2, &TImage::clicked, &TForm1::Onzorvikclick);
    bind(Button1, &QAbstractButton::clicked, &TForm1::Button1Click);
    bind(comfinv, &QAbstractButton::clicked, &TForm1::comfinvClick);
    bind(comfinb, &QAbstractButton::clicked, &TForm1::comfinbClick);
    bind(gril, &TStringGrid::clicked, &TForm1::Ongrilclick);
    for (QWidget* button : std::initializer_list<QWidget*>{comlegende, Button1, comfinv, comfinb})
        clickOncePerDoubleClick(*button);
    connect(pic, &TImage::mouseDown, this,
            [this](TMouseButton b, TShiftState s, int x, int y) { guarded([&] { onpicmousedown(b, s, x, y); }); });
    connect(pic, &TImage::mouseMove, this,
            [this](TShiftState s, int x, int y) { guarded([&] { onmousemove(s, x, y); }); });
    connect(pic, &TImage::mouseUp, this,
            [this](TMouseButton b, TShiftState s, int x, int y) { guarded([&] { picMouseUp(b, s, x, y); }); });
}

void TForm1::FormCreate()
{
    ligne->setVisible(false);
    cercle->setVisible(false);
    imglegende = new TBitmap;
    imglegende->canvas()->setFontColor(Qt::white);
    valfond = skyNotMeasured;
    nbmes = 0;
    TBitmap logo;
    logo.setImage(QImage(QStringLiteral(":/zorvik"), "BMP"));
    Image2->canvas()->draw(0, 0, logo);
}
