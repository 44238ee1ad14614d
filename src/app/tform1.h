#pragma once

#include <vector>

#include <QMainWindow>

#include "platform/automation/automation.h"
#include "platform/controls/mouse.h"
#include "platform/controls/openpicturedialog.h"
#include "platform/controls/tchart.h"
#include "platform/pictures/tbitmap.h"
#include "ui_form1.h"

class QMenu;
class QAction;
class TForm2;
namespace measure {
struct Star;
}

// The status bar's panels, by what the handlers write in them.
namespace panel {
constexpr int readOut = 0; // the pointer's place and its pixel's value
constexpr int sky = 1;
constexpr int fwhm = 2;
constexpr int width = 3; // the box's width
constexpr int total = 4; // the total integration
constexpr int fileName = 5;
} // namespace panel

// The main window. Its components are members by their layout names; the shared state of the
// measurements and tables lives here, so every window starts from the start values.
class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Components made in code rather than in the layout.
    TLineSeries* Series1 = nullptr;
    TLineSeries* Series2 = nullptr;
    TLineSeries* Series3 = nullptr;
    QMenu* Pop = nullptr;
    QAction* Supprimerlaligne1 = nullptr;
    TOpenPictureDialog openpic;

    // The help window, set by whoever makes the two windows; without one the help entry does nothing.
    TForm2* Form2 = nullptr;

    // State shared by the handlers.
    int xdeb = 0;
    int ydeb = 0;
    int xfin = 0;
    int yfin = 0;
    // Indexed by image column and row; at least 641 entries, grown to any box a release measures.
    std::vector<float> profcol = std::vector<float>(641, 0.0f);
    std::vector<float> proflig = std::vector<float>(641, 0.0f);
    float valfond = 0.0f;
    // valfond's start value: no sky level measured yet. Compared exactly, so any measured level
    // differs from it, 0 included.
    static constexpr float skyNotMeasured = -10;
    float demimax = 0.0f;
    float valfwhm = 0.0f;
    float pente = 0.0f;
    float ordonnee = 0.0f;
    int nbmes = 0;
    int nbmesv = 0;
    int nbmesb = 0;
    TBitmap* imglegende = nullptr;
    TBitmap* imgbrute = nullptr;
    OleVariant xlappli;
    OleVariant xlclasseur;

    // Start-up.
    void FormCreate();

    // Image opening and the legend toggle.
    void Ouvrir1Click();
    void convertjpg(const QString& fileName);
    void videgrill();
    void comlegendeClick();

    // Selection box and read-out.
    void onpicmousedown(TMouseButton button, TShiftState shift, int x, int y);
    void onmousemove(TShiftState shift, int x, int y);

    // Measurements.
    void picMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void integration();
    void fondciel();
    void integtot();
    void FWHM();
    void scan(int x1, int y1, int x2, int y2);

    // Tables and export.
    void comfinvClick();
    void comfinbClick();
    void Ongrilclick();
    void Supprimerlaligne1Click();
    void tri();
    void Button1Click();

    // Help, logo and exit.
    void N1Click();
    void Onzorvikclick();
    void Quitter1Click();

private:
    void buildComponents();
    void bindEvents();

    // Steps the total integration and the FWHM share. The guard shows the refusal and checks the
    // sky mode while no sky level is measured; true when there is one.
    bool skyMeasured();
    // The star into the next row of the work table.
    void recordStar(const measure::Star& star, const QString& value);
    // The result's text at (xfin - 1, yfin - 1) and the yellow line to it from the star's column
    // on the box's middle row, with the canvas's own font and brush.
    void drawLeader(TCanvas& canvas, const measure::Star& star, const QString& text);
    // Asks memory for the pixels drawLeader will draw on, which the sums did not read.
    void prefetchLeader(TCanvas& canvas, const measure::Star& star, const QString& text);
};

// Hands an address to the desktop's browser; true when it was accepted.
bool ouvrirlien(const QString& address);
