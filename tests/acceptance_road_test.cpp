#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/tform1.h"
#include "platform/base/numtext.h"
#include "platform/pictures/image_pixels.h"
#include "support/office_processes.h"
#include "support/office_profile.h"
#include "support/star_fields.h"
#include "support/xsession.h"

// The whole road as a user takes it, in the real program under X, with real pointer and key input:
// open the green image, measure the sky and three stars, move them to V; the same on the blue image
// to B; export; then read the Calc sheet back and compare it with values computed here from the pixels.
namespace {

const std::vector<RoundStar> stars = {{212, 150, 170}, {84, 72, 200}, {318, 226, 140}};
const QRect skyBox(20, 250, 40, 40);

// The three stars on a sky of 30 to 34, in green (channel 1) or in blue (channel 2).
QImage starField(int channel)
{
    return roundStarField(
        400, 300, stars, 8.0, [](int x, int y) { return 30.0 + (x * 7 + y * 13) % 5; },
        [channel](int v) { return channel == 1 ? qRgb(v / 4, v, v / 4) : qRgb(0, 0, v); });
}

int value(const QImage& image, int x, int y)
{
    return colorValue(image.pixel(x, y));
}

// The sky level of a box, from its corners.
float skyLevel(const QImage& image, int x1, int y1, int x2, int y2)
{
    // The sum is rounded back to float after every pixel. A double here, or another order of the
    // loops, could change the last digits and with them the expected text.
    float sum = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            sum = float(sum + (long double)value(image, x, y));
    // Both edges are summed, but the divisor is the distance between them: columns 20 to 60 are 41
    // samples and count as 40. The factor 0.001 matches the 1000 in starRow, so the sky level and
    // the column means share one scale.
    return float((0.001L * sum) / ((y2 - y1) * (x2 - x1)));
}

// One star's row of the table, as the program must write it.
QStringList starRow(const QImage& image, float sky, int x1, int y1, int x2, int y2)
{
    // Sized to the far edge so that image coordinates index them directly; the entries before x1
    // and y1 stay zero and are not read.
    std::vector<float> col(x2 + 1, 0), row(y2 + 1, 0);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            col[x] = float(col[x] + (long double)value(image, x, y));
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            row[y] = float(row[y] + (long double)value(image, x, y));
    // A box from y - 7 to y + 7 has 15 rows and a distance of 14, so each column sum is divided by
    // 14000.
    for (int x = x1; x <= x2; ++x)
        col[x] = float(col[x] / (long double)((y2 - y1) * 1000));
    for (int y = y1; y <= y2; ++y)
        row[y] = float(row[y] / (long double)((x2 - x1) * 1000));
    // The comparisons are strict, so of several equal maxima the leftmost column and the topmost
    // row win. A box with nothing above zero keeps its own corner.
    int peakX = x1, peakY = y1;
    float maxX = 0, maxY = 0;
    for (int x = x1; x <= x2; ++x)
        if (col[x] > maxX)
            maxX = col[x], peakX = x;
    for (int y = y1; y <= y2; ++y)
        if (row[y] > maxY)
            maxY = row[y], peakY = y;
    // Halfway between the sky and the column maximum: a sky of 2 and a maximum of 10 give 6. Only
    // columns strictly above it enter the total.
    const float half = float(((maxX - (long double)sky) / 2) + sky);
    float total = 0;
    for (int x = x1; x <= x2; ++x)
        if (col[x] > half)
            total = float(total + (long double)col[x]);
    return {QString::number(peakX), QString::number(peakY), formatFloat(QStringLiteral("0.00"), total / 10000.0L)};
}

// Where the controls lie in the program's window: the same layout built here, shown off screen.
struct Places {
    // All are relative to the window's top left, as moveTo needs. pic is the picture's corner, so
    // that image points can be added to it; the others are points to click.
    QPoint pic, inttot, toV, toB, exportButton, statusBar, fileMenu, openEntry;
};

Places places()
{
    // Lives only inside this function; the caller gets plain points that stay valid after the form
    // is gone.
    TForm1 form;
    form.show();
    // A non-fatal failure, because a fatal assertion cannot be used in a function that returns a
    // value.
    if (!QTest::qWaitForWindowExposed(&form))
        ADD_FAILURE() << "the layout could not be shown off screen";
    auto centre = [&](QWidget* w) { return w->mapTo(&form, w->rect().center()); };
    const QRect file = form.menup->actionGeometry(form.Fichier1->menuAction());
    // The menu drops from the bottom-left of its title; its entry is found in the menu's own layout.
    form.Fichier1->ensurePolished();
    const QRect entry = form.Fichier1->actionGeometry(form.Ouvrir1);
    const QPoint fileMenu = form.menup->mapTo(&form, file.center());
    const QPoint openEntry = form.menup->mapTo(&form, file.bottomLeft() + QPoint(0, 1)) + entry.center();
    // The values follow the order in which Places declares its fields; since all are QPoint, a
    // swap would compile and click the wrong control.
    return {form.pic->mapTo(&form, QPoint(0, 0)),
            centre(form.optinttot),
            centre(form.comfinv),
            centre(form.comfinb),
            centre(form.Button1),
            centre(form.bar),
            fileMenu,
            openEntry};
}

class Road : public ::testing::Test {
protected:
    // The X server queues the pointer and key events in the order sent and the program reads them in
    // that order, so a step waits only where the program must first open something: a menu, a dialog.
    void xdo(const QStringList& args) { xsession::run(QStringLiteral("xdotool"), args); }
    void moveTo(QPoint p)
    {
        xdo({"mousemove", "--sync", "--window", window, QString::number(p.x()), QString::number(p.y())});
    }
    void click(QPoint p)
    {
        moveTo(p);
        xdo({"click", "1"});
    }
    // A drag over the picture from one image point to another, with moves between.
    void drag(QPoint from, QPoint to)
    {
        moveTo(where.pic + from);
        xdo({"mousedown", "1"});
        for (int k = 1; k <= 4; ++k)
            moveTo(where.pic + from + (to - from) * k / 4);
        xdo({"mouseup", "1"});
    }
    QStringList programWindows() { return xsession::windowsOf(programPid); }
    // A window of the program that `before` did not hold, for which `wanted` holds.
    QString waitForNewWindow(const QStringList& before, const std::function<bool(const QString&)>& wanted,
                             int timeoutMs)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& id : programWindows())
                    if (!before.contains(id) && wanted(id)) {
                        found = id;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The file dialog: a new window of the program, wider than any menu.
    QString waitForDialog(const QStringList& before, int timeoutMs)
    {
        return waitForNewWindow(
            before,
            [&](const QString& id) {
                const QString geometry = xsession::run(QStringLiteral("xdotool"), {"getwindowgeometry", id});
                const auto m = QRegularExpression(QStringLiteral("Geometry: (\\d+)x")).match(geometry);
                return m.hasMatch() && m.captured(1).toInt() > 300;
            },
            timeoutMs);
    }
    // The menu the last step dropped: any new window of the program.
    bool waitForMenu(const QStringList& before)
    {
        return !waitForNewWindow(
                    before, [](const QString&) { return true; }, 5000)
                    .isEmpty();
    }
    void open(const QString& path)
    {
        const QStringList before = programWindows();
        // "&Fichier" then "&Ouvrir": by the keys first, then by the pointer if the keys went astray.
        QString dialog;
        for (int attempt = 0; attempt < 3 && dialog.isEmpty(); ++attempt) {
            click(where.statusBar);
            // Keys go to the focused window; with no window manager nothing else gives it the focus.
            xdo({"windowfocus", "--sync", window});
            if (attempt == 0) {
                xdo({"key", "alt+f"});
                if (waitForMenu(before))
                    xdo({"key", "o"});
            } else {
                click(where.fileMenu);
                if (waitForMenu(before))
                    click(where.openEntry);
            }
            dialog = waitForDialog(before, 6000);
            if (dialog.isEmpty())
                xdo({"key", "Escape"});
        }
        ASSERT_FALSE(dialog.isEmpty()) << "the file dialog did not open";
        xdo({"windowfocus", "--sync", dialog});
        xdo({"type", "--delay", "20", path});
        xdo({"key", "Return"});
        // The picture is read before the program takes the next event, so the steps after this one
        // meet the opened picture.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !programWindows().contains(dialog); }, 15000))
            << "the file dialog did not close";
    }
    void measureImage(const QString& name)
    {
        drag(skyBox.topLeft(), skyBox.bottomRight() + QPoint(1, 1));
        xsession::screenshot(name + QStringLiteral("_2_sky"));
        click(where.inttot);
        for (const RoundStar& s : stars)
            drag(QPoint(s.x - 7, s.y - 7), QPoint(s.x + 7, s.y + 7));
        xsession::screenshot(name + QStringLiteral("_3_stars"));
    }
    // The pipe of the office that this run's program started.
    QString officePipe()
    {
        const auto offices = officesStartedFor(programPid);
        return offices.empty() ? QString() : offices.front().pipe;
    }

    void TearDown() override
    {
        // Whatever happened, end the office this run started.
        if (programPid)
            killOfficesStartedFor(programPid);
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000)) {
                program.kill();
                program.waitForFinished();
            }
        }
    }

    // The program and its office run in a home and on an office profile of their own.
    PrivateProfile profile;
    QProcess program;
    qint64 programPid = 0;
    QString window;
    // Empty until the office is found, and then TearDown has something to kill.
    QString pipe;
    Places where;
};

TEST_F(Road, FromTwoImagesToTheCalcSheet)
{
    if (!xsession::haveDisplay())
        GTEST_SKIP() << "needs an X display (scripts/test runs it under xvfb-run)";
    QTemporaryDir dir;
    const QImage green = starField(1), blue = starField(2);
    const QString greenPath = dir.filePath(QStringLiteral("champ_vert.bmp"));
    const QString bluePath = dir.filePath(QStringLiteral("champ_bleu.bmp"));
    ASSERT_TRUE(green.save(greenPath, "BMP"));
    ASSERT_TRUE(blue.save(bluePath, "BMP"));
    where = places();

    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), profile.homePath());
    home.insert(QStringLiteral("UserInstallation"), QString::fromUtf8(profile.installation()));
    ASSERT_TRUE(xsession::startProgram(program, {}, home));
    programPid = program.processId();
    window = xsession::waitForWindow(QStringLiteral("Orvaline"), 90000);
    ASSERT_FALSE(window.isEmpty()) << "no window captioned Orvaline; the program said:\n"
                                   << program.readAllStandardError().right(3000).toStdString();
    xsession::screenshot(QStringLiteral("road_0_started"));
    EXPECT_TRUE(xsession::run(QStringLiteral("xprop"), {"-id", window, "_NET_WM_ICON_NAME"})
                    .endsWith(QStringLiteral("\"Orvaline B-V\"")))
        << "the task bar's text";

    ASSERT_NO_FATAL_FAILURE(open(greenPath));
    xsession::screenshot(QStringLiteral("road_v_1_opened"));
    measureImage(QStringLiteral("road_v"));
    click(where.toV);
    xsession::screenshot(QStringLiteral("road_v_4_transferred"));

    ASSERT_NO_FATAL_FAILURE(open(bluePath));
    xsession::screenshot(QStringLiteral("road_b_1_opened"));
    measureImage(QStringLiteral("road_b"));
    click(where.toB);
    xsession::screenshot(QStringLiteral("road_b_4_transferred"));

    click(where.exportButton);
    (void)QTest::qWaitFor([&] { return !(pipe = officePipe()).isEmpty(); }, 60000);
    ASSERT_FALSE(pipe.isEmpty()) << "no office was started";

    // The expected sheet, sorted by x on each side.
    auto side = [&](const QImage& image) {
        const float sky = skyLevel(image, skyBox.left(), skyBox.top(), skyBox.right() + 1, skyBox.bottom() + 1);
        std::vector<QStringList> rows;
        for (const RoundStar& s : stars)
            rows.push_back(starRow(image, sky, s.x - 7, s.y - 7, s.x + 7, s.y + 7));
        std::stable_sort(rows.begin(), rows.end(),
                         [](const QStringList& a, const QStringList& b) { return a[0].toInt() < b[0].toInt(); });
        return rows;
    };
    const auto v = side(green), b = side(blue);
    QList<QStringList> expected = {{"V", "", "", "B", "", ""}, {"x", "y", "Intégration V", "x", "y", "Intégration B"}};
    for (size_t r = 0; r < v.size(); ++r)
        expected.append(v[r] + b[r]);

    // A number cell holds the number the program's text for it reads as.
    auto holds = [](const QJsonValue& cell, const QString& text) {
        return cell.isDouble() ? cell.toDouble() == QLocale().toDouble(text) : cell.toString() == text;
    };
    // The sheet as read back, once its last expected cell is filled.
    QJsonArray sheet;
    (void)QTest::qWaitFor(
        [&] {
            const QString out =
                xsession::run(QStringLiteral("/usr/bin/python3"),
                              {qEnvironmentVariable("ORVALINE_SOURCE_DIR") + "/tests/support/read_calc.py", pipe,
                               QString::number(expected.size() + 1)},
                              60000);
            const QJsonArray sheets = QJsonDocument::fromJson(out.toUtf8()).object().value("sheets").toArray();
            if (sheets.isEmpty())
                return false;
            sheet = sheets.first().toArray();
            return sheet.size() > expected.size() - 1 &&
                   holds(sheet[expected.size() - 1].toArray()[5], expected.last()[5]);
        },
        60000);
    xsession::screenshot(QStringLiteral("road_5_exported"));
    ASSERT_EQ(sheet.size(), expected.size() + 1) << "the sheet could not be read";
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_TRUE(holds(sheet[r].toArray()[c], expected[r][c]))
                << "row " << r + 1 << " column " << c + 1 << ": " << expected[r][c].toStdString();
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(sheet[expected.size()].toArray()[c].toString(), QString()) << "nothing below the last star";

    xsession::run(
        QStringLiteral("/usr/bin/python3"),
        {qEnvironmentVariable("ORVALINE_SOURCE_DIR") + "/tests/support/read_calc.py", pipe, "1", "--terminate"});
}

} // namespace
