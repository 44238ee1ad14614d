#include "app/tform1.h"

#include <QApplication>
#include <QMenu>
#include <QEvent>
#include <QScreen>

#include "app/application.h"
#include "app/tform2.h"
#include "platform/handler.h"

namespace {

void colourGrid(TStringGrid* grid, const QColor& fixed, const QColor& text)
{
    grid->setFixedColor(fixed);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Text, text);
    grid->setPalette(palette);
}

void colourButton(QWidget* button, const QColor& text)
{
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, text);
    button->setPalette(palette);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    initApplication();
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
    applyWindowStyle(*this);
    setWindowIcon(QIcon(QStringLiteral(":/orvaline.ico")));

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

    ligne->setPenColor(Qt::yellow);
    cercle->setPenColor(Qt::red);
    ligne->setLeft(287), ligne->setTop(13), ligne->setWidth(44), ligne->setHeight(7);
    cercle->setLeft(356), cercle->setTop(31), cercle->setWidth(6), cercle->setHeight(6);

    for (TStringGrid* grid : {gril, grillv, grillb}) {
        grid->setColCount(3);
        grid->setRowCount(100);
        grid->setDefaultColWidth(40);
    }
    colourGrid(grillv, QColor(0, 255, 0), QColor(0, 128, 0));
    colourGrid(grillb, QColor(0, 255, 255), QColor(0, 0, 255));
    colourButton(comfinv, QColor(0, 128, 0));
    colourButton(comfinb, QColor(0, 0, 255));

    // Three tabs in a 152-pixel page control: the tabs keep to their text.
    PageControl2->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 3px 5px; border: 1px solid #a0a0a0; border-bottom: none;"
        " border-top-left-radius: 2px; border-top-right-radius: 2px; background: #e4e4e4; margin-right: 1px; }"
        "QTabBar::tab:selected { background: #f6f6f6; }"));

    Pop = new QMenu(this);
    Pop->setObjectName(QStringLiteral("Pop"));
    Supprimerlaligne1 = Pop->addAction(QStringLiteral("Supprimer la ligne"));
    Supprimerlaligne1->setObjectName(QStringLiteral("Supprimerlaligne1"));
    gril->setPopupMenu(Pop);
    centralwidget->installEventFilter(this);
    const QList<QWidget*> tabOrder = {bar, GroupBox1, optprof, optinteg, optfond, optfwhm, optinttot, Chart1,
                                      Button1, PageControl1, PageControl2, comfinv, comfinb};
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // The client area of the layout, below the menu bar, centred on the screen.
    resize(836, 563 + menup->sizeHint().height());
    layout()->activate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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
    connect(pic, &TImage::mouseDown, this, [this](TMouseButton b, TShiftState s, int x, int y) {
        guarded([&] { onpicmousedown(b, s, x, y); });
    });
    connect(pic, &TImage::mouseMove, this, [this](TShiftState s, int x, int y) {
        guarded([&] { onmousemove(s, x, y); });
    });
    connect(pic, &TImage::mouseUp, this, [this](TMouseButton b, TShiftState s, int x, int y) {
        guarded([&] { picMouseUp(b, s, x, y); });
    });
}

void TForm1::FormCreate()
{
    ligne->setVisible(false);
    cercle->setVisible(false);
    imglegende = new TBitmap;
    imglegende->canvas()->setFontColor(Qt::white);
    valfond = -10;
    nbmes = 0;
    TBitmap logo;
    logo.setImage(QImage(QStringLiteral(":/zorvik"), "BMP"));
    Image2->canvas()->draw(0, 0, logo);
}

TForm2* TForm1::helpWindow()
{
    if (Form2)
        return Form2;
    TForm2* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TForm2*>(w))
            found = f;
    return found;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Only the status bar follows the frame: bottom of the client area, full width.
    if (watched == centralwidget && event->type() == QEvent::Resize)
        bar->setGeometry(0, centralwidget->height() - 19, centralwidget->width(), 19);
    return QMainWindow::eventFilter(watched, event);
}
