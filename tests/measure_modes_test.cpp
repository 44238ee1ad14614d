#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QRadioButton>

#include "platform/base/numtext.h"
#include "platform/controls/tstatusbar.h"
#include "platform/controls/tstringgrid.h"
#include "platform/pictures/large_image.h"
#include "support/fixtures.h"
#include "support/scoped.h"
#include "support/star_fields.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

constexpr int white = 16777215;
// The exception messages as the message box shows them, with a full stop added at the end.
const QString zeroDivide = QStringLiteral("Division par zéro en virgule flottante.");
const QString invalidOp = QStringLiteral("Opération en virgule flottante incorrecte.");

// The colour whose pixel value is v (red + 256 green + 65536 blue).
QRgb valueColour(int v)
{
    // For v = 50000 this gives red 80, green 195 and blue 0, since 80 + 256 x 195 = 50000. Higher
    // bits are dropped, so v must lie in 0 to 16777215 to come back unchanged.
    return qRgb(v & 255, (v >> 8) & 255, (v >> 16) & 255);
}

class Measure : public WindowTest {
protected:
    // As an opened image: in the picture, and in the clean and annotated bitmaps.
    void load(const QImage& image)
    {
        showImage(image);
        // The picture, the annotated and the clean bitmap start out equal, so a later difference
        // shows which of them a measurement drew on.
        form->imglegende->setImage(image.convertToFormat(QImage::Format_RGB32));
        // The form holds imgbrute by plain pointer, so the old bitmap is freed before the new one
        // takes its place; a pointer to it kept from before a load would dangle.
        delete form->imgbrute;
        form->imgbrute = new TBitmap;
        form->imgbrute->setImage(image.convertToFormat(QImage::Format_RGB32));
    }

    void click(Qt::MouseButton button, QPoint at)
    {
        send(QEvent::MouseButtonPress, button, button, at);
        send(QEvent::MouseButtonRelease, button, Qt::NoButton, at);
    }

    static std::vector<QPointF> points(const TLineSeries* s)
    {
        std::vector<QPointF> p;
        for (int i = 0; i < s->count(); ++i)
            p.emplace_back(s->xValue(i), s->yValue(i));
        return p;
    }
    std::vector<QString> messages() const
    {
        std::vector<QString> texts;
        for (const auto& b : prompter.boxes)
            texts.push_back(b.text);
        return texts;
    }
    // One failure through the default handler.
    void expectFailure(const QString& text)
    {
        // Exactly one box must be waiting, so a loop over several cases has to clear
        // prompter.boxes before each. A failed ASSERT leaves just this helper; the calling test
        // goes on.
        ASSERT_EQ(prompter.boxes.size(), 1u) << text.toStdString();
        EXPECT_EQ(prompter.boxes[0].text, text);
        EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Orvaline B-V"));
        EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR);
    }
    void expectRefusal()
    {
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("Il n'ya pas de mesure de fond de ciel"));
        EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Attention"));
        EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR);
        // The refusal also switches back to the sky mode, so the next drag measures the sky unless
        // the test picks a mode again.
        EXPECT_TRUE(form->optfond->isChecked());
    }
    QString panel(int i) const { return form->bar->panelText(i); }
    QString cell(int c, int r) const { return form->gril->cell(c, r); }

    using Canvas = AnnotationCanvas;

    // A dark image holding, from column x0 on, two rows (y0, y0 + 1) whose pixels give the column
    // profile `profile` over a box of those two rows (each column sum is divided by 1000).
    QImage profileImage(const std::vector<int>& profile, int x0, int y0)
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::black);
        // Two rows, 1 apart, make the column divisor 1000, so each pixel carries half of 1000
        // times the entry: 90 becomes 45000 per pixel, and 2 x 45000 / 1000 = 90. A box of another
        // height would give other values.
        for (std::size_t i = 0; i < profile.size(); ++i)
            for (int y = y0; y <= y0 + 1; ++y)
                image.setPixel(x0 + static_cast<int>(i), y, valueColour(profile[i] * 500));
        return image;
    }
};

TEST_F(Measure, WhiteBoxTwoColumnsByThreeRows)
{
    load(uniformImage(100, 100, qRgb(255, 255, 255)));
    form->optinteg->setChecked(true);
    drag({10, 10}, {11, 12});
    // The width is the difference of the ends, 11 - 10 = 1, although two columns are measured and
    // plotted. The plotted x values count from 0 at the start column.
    EXPECT_EQ(panel(3), QStringLiteral("largeur: 1"));
    const std::vector<QPointF> profile{{0, 25165.822265625}, {1, 25165.822265625}};
    EXPECT_EQ(points(form->Series1), profile);
    for (int y = 10; y <= 12; ++y)
        EXPECT_EQ(form->proflig[y], 33554.4296875f);
    EXPECT_EQ(form->profcol[9], 0.0f);
    EXPECT_EQ(form->profcol[12], 0.0f);
    EXPECT_EQ(form->proflig[13], 0.0f);
    const std::vector<QPointF> sky{{0, -10}, {1, -10}};
    EXPECT_EQ(points(form->Series2), sky) << "the sky line at the unmeasured level";
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Measure, BoxScanRecordsNothing)
{
    const QImage image = profileImage({10, 60, 90, 50, 10}, 20, 30);
    load(image);
    // A sky level and a point in Series3 are in place beforehand, so it would show if this mode
    // went on to record a star or emptied the half-maximum line.
    form->valfond = 10;
    form->Series3->addXY(0, 4);
    form->optinteg->setChecked(true);
    drag({20, 30}, {24, 31});
    EXPECT_EQ(form->Series1->count(), 5) << "the profile is drawn";
    EXPECT_EQ(form->nbmes, 0);
    EXPECT_EQ(cell(0, 1), QString());
    EXPECT_EQ(form->demimax, 0.0f);
    EXPECT_EQ(panel(2), QStringLiteral("fond"));
    EXPECT_EQ(panel(4), QStringLiteral("integtot"));
    EXPECT_EQ(form->Series3->count(), 1);
    EXPECT_EQ(form->imglegende->image(), image);
    EXPECT_EQ(form->pic->bitmap()->image(), image);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Measure, BoxesWithoutExtentOrDrawnBackwards)
{
    struct Case {
        QPoint from, to;
        QRgb startPixel;
        QString message; // empty: no failure
        int points;
        const char* width;
        const char* why;
    };
    const Case cases[] = {
        {{30, 30}, {30, 30}, qRgb(255, 255, 255), zeroDivide, 0, "largeur: 0", "a click without a drag"},
        {{30, 30}, {30, 30}, qRgb(0, 0, 0), invalidOp, 0, "largeur: 0", "the click on a black pixel"},
        {{30, 30}, {36, 30}, qRgb(255, 255, 255), zeroDivide, 0, "largeur: 6", "straight to the right"},
        {{30, 30}, {30, 35}, qRgb(0, 0, 0), invalidOp, 0, "largeur: 0", "straight down fails at the first row"},
        {{30, 30}, {24, 30}, qRgb(255, 255, 255), {}, 0, "largeur: -6", "straight to the left"},
        {{30, 30}, {33, 20}, qRgb(255, 255, 255), {}, 4, "largeur: 3", "up and right: points at 0"},
        {{30, 30}, {25, 20}, qRgb(255, 255, 255), {}, 0, "largeur: -5", "up and left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        freshWindow();
        QImage image = uniformImage(100, 100, qRgb(200, 200, 200));
        image.setPixel(c.from, c.startPixel);
        load(image);
        form->optinttot->setChecked(true);
        form->Series2->addXY(0, 77); // an earlier sky line
        drag(c.from, c.to);
        EXPECT_EQ(panel(3), QString::fromLatin1(c.width));
        EXPECT_EQ(form->Series1->count(), c.points);
        for (const QPointF& p : points(form->Series1))
            EXPECT_EQ(p.y(), 0.0);
        if (!c.message.isEmpty()) {
            expectFailure(c.message);
            EXPECT_EQ(form->Series2->count(), 1) << "the sky line of before stays";
            EXPECT_EQ(form->nbmes, 0);
        } else {
            // The profile ran; the total integration then refuses for want of a sky level.
            expectRefusal();
            const double end = c.to.x() - c.from.x();
            const std::vector<QPointF> sky{{std::min(0.0, end), -10}, {std::max(0.0, end), -10}};
            EXPECT_EQ(points(form->Series2), sky) << "from 0 to the width, kept in ascending x";
        }
    }
}

TEST_F(Measure, PixelsBeyondTheImageCountMinusOne)
{
    load(uniformImage(20, 20, qRgb(255, 255, 255)));
    form->optinteg->setChecked(true);
    drag({18, 18}, {21, 19});
    EXPECT_EQ(form->profcol[18], 33554.4296875f) << "two white pixels (16777215) over 1000";
    EXPECT_EQ(form->profcol[20], -0.002f);
    // Two white pixels and two beyond the image at -1, summed in single precision (33554428), over
    // the 3 columns x 1000.
    EXPECT_EQ(form->proflig[18], 11184.8095703125f);
}

TEST_F(Measure, ProfilesReachEveryColumnAndRowOfTheBox)
{
    // Past column and row 640 the profiles grow, so the box is measured as drawn.
    form->pic->resize(1000, 900);
    load(uniformImage(1000, 900, qRgb(255, 255, 255)));
    form->optinteg->setChecked(true);
    drag({700, 800}, {702, 801});
    ASSERT_GE(form->profcol.size(), 703u);
    ASSERT_GE(form->proflig.size(), 802u);
    EXPECT_EQ(form->profcol[702], 33554.4296875f) << "two white pixels over 1000";
    EXPECT_EQ(form->proflig[801], 25165.822265625f) << "three white pixels over 2 columns x 1000";
    EXPECT_EQ(form->profcol[699], 0.0f);
    EXPECT_EQ(form->Series1->count(), 3);

    // A release far beyond the picture: the row profile covers it, nothing outside is touched.
    form->optinteg->setChecked(true);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {6, 3000});
    ASSERT_GE(form->proflig.size(), 3001u);
    EXPECT_EQ(form->proflig[3000], -0.002f);
}

TEST_F(Measure, AnyButtonMeasuresFromTheLastLeftPress)
{
    load(uniformImage(100, 100, qRgb(255, 255, 255)));
    form->optinteg->setChecked(true);
    click(Qt::RightButton, {3, 4});
    EXPECT_EQ(form->Series1->count(), 4) << "before any press the start corner is 0, 0";
    drag({5, 5}, {8, 9});
    // A right or middle press leaves the start corner where the last left press put it, but its
    // release still ends a box and measures. This click therefore covers columns 5 to 10, six
    // points.
    click(Qt::MiddleButton, {10, 12});
    EXPECT_EQ(form->xdeb, 5);
    EXPECT_EQ(form->xfin, 10);
    EXPECT_EQ(form->yfin, 12);
    EXPECT_EQ(form->Series1->count(), 6);

    const std::vector<float> profile = form->profcol;
    form->optfond->setChecked(true);
    click(Qt::RightButton, {20, 30});
    EXPECT_EQ(form->Series1->count(), 0) << "the sky mode empties the curve";
    EXPECT_EQ(form->profcol, profile) << "and leaves the profiles alone";
}

TEST_F(Measure, SkyLevelOverGreyTwenty)
{
    load(uniformImage(500, 500, qRgb(20, 20, 20)));
    form->Series3->addXY(0, 1);
    drag({10, 10}, {20, 20});
    EXPECT_EQ(panel(1), QStringLiteral("fond de ciel: 1592.2"));
    EXPECT_EQ(form->Series2->count() + form->Series3->count() + form->Series1->count(), 0);
    drag({0, 0}, {400, 400});
    EXPECT_EQ(panel(1), QStringLiteral("fond de ciel: 1321.5"));
    EXPECT_TRUE(prompter.boxes.empty());

    const ScopedLocale french(ScopedLocale::french());
    drag({450, 450}, {460, 460}); // a press inside the last frame would start no box
    EXPECT_EQ(panel(1), QStringLiteral("fond de ciel: 1592,2"));
}

// A sky of grey about 24 with independent noise in each channel, from a fixed seed.
QImage noisySky()
{
    QImage image(120, 100, QImage::Format_RGB32);
    quint32 state = 20261221u;
    const auto next = [&] {
        // Unsigned 32-bit arithmetic wraps, so the sequence is the same on each run. The top four
        // bits give 0 to 15, hence channels of 16 to 31.
        state = state * 1664525u + 1013904223u;
        return 16 + static_cast<int>(state >> 28);
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Separate declarators fix the order of the three calls; as arguments of one qRgb call
            // their order would be unspecified, and the levels expected below hold for this exact
            // image.
            const int red = next(), green = next(), blue = next();
            image.setPixel(x, y, qRgb(red, green, blue));
        }
    return image;
}

TEST_F(Measure, SkyLevelOverANoisySky)
{
    // Levels worked out once by a separate plain program over this image: the single running sum
    // rows outside and columns inside, then 0.001 x sum / divisor in extended precision. Summing
    // columns outside, or taking 0.001 x sum in single precision, stores another level for both.
    load(noisySky());
    const struct {
        QPoint from, to;
        float level;
        const char* shown;
    } cases[] = {
        {{38, 45}, {41, 56}, 2360.71875f, "fond de ciel: 2360.7"},
        {{46, 79}, {61, 97}, 1730.109375f, "fond de ciel: 1730.1"},
    };
    for (const auto& c : cases) {
        form->ligne->setVisible(false);
        drag(c.from, c.to);
        EXPECT_EQ(form->valfond, c.level) << c.shown;
        EXPECT_EQ(panel(1), QString::fromLatin1(c.shown));
    }
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Measure, SkyBoxesDrawnBackwardsOrOverTheEdge)
{
    load(uniformImage(50, 50, qRgb(20, 20, 20)));
    const struct {
        QPoint from, to;
        float level;
        const char* why;
    } cases[] = {
        {{30, 30}, {20, 20}, 0.0f, "both ways backwards: nothing summed"},
        {{30, 30}, {20, 40}, 0.0f, "one way backwards: no minus sign"},
        // 0.001 x (4 grey pixels of 1315860 + 4 beyond the edge at -1) / 3, to the nearest float.
        {{48, 48}, {51, 49}, 1754.4786376953125f, "four pixels beyond the edge"},
    };
    for (const auto& c : cases) {
        drag(c.from, c.to);
        EXPECT_EQ(form->valfond, c.level) << c.why;
    }
    drag({30, 30}, {20, 20});
    EXPECT_EQ(panel(1), QStringLiteral("fond de ciel: 0.0"));
}

TEST_F(Measure, SkyClickFailsAndKeepsTheLevel)
{
    QImage image = uniformImage(50, 50, qRgb(20, 20, 20));
    image.setPixel(5, 5, qRgb(0, 0, 0));
    load(image);
    drag({30, 30}, {40, 40});
    const float level = form->valfond;
    const QString shown = panel(1);
    // This point and the level measured above must outlast each failure: a click divides by 0 x 0,
    // which throws before the level, the panel or the series change. The black pixel at (5, 5)
    // makes it 0 / 0.
    form->Series3->addXY(0, 3);
    const struct {
        QPoint at;
        QString message;
    } cases[] = {{{10, 10}, zeroDivide}, {{5, 5}, invalidOp}, {{10, 10}, zeroDivide}};
    for (const auto& c : cases) {
        prompter.boxes.clear();
        drag(c.at, c.at);
        expectFailure(c.message);
        EXPECT_EQ(form->valfond, level);
        EXPECT_EQ(panel(1), shown);
        EXPECT_EQ(form->Series3->count(), 1);
    }
}

TEST_F(Measure, AnnotationsShownInThePictureEnterTheSky)
{
    // A star on column 30 of a black image: its leader line runs along row 10 from column 30 to
    // 38 and its text starts at column 39.
    QImage image = uniformImage(80, 80, qRgb(0, 0, 0));
    image.setPixel(30, 10, valueColour(50000));
    image.setPixel(30, 11, valueColour(50000));
    load(image);
    form->valfond = 0;
    form->optinttot->setChecked(true);
    drag({28, 10}, {40, 11});
    ASSERT_EQ(form->nbmes, 1);

    form->comlegende->click();
    ASSERT_TRUE(form->comlegende->isChecked());
    form->optfond->setChecked(true);
    form->ligne->setVisible(false);
    // The box starts one column right of the star, so nothing but the line's five pixels in row 10
    // is lit: 0.001 x 5 x 65535 / (4 x 2) = 40.959.
    drag({31, 10}, {35, 12});
    EXPECT_EQ(form->valfond, 40.959375f) << "five yellow pixels (65535) over 2 x 4";
    EXPECT_EQ(panel(1), QStringLiteral("fond de ciel: 41.0"));

    form->comlegende->click();
    form->ligne->setVisible(false);
    drag({31, 10}, {35, 12});
    EXPECT_EQ(form->valfond, 0.0f) << "the clean image under the same box";
}

TEST_F(Measure, APictureThatIsNotABitmapFailsAtTheFirstRead)
{
    // Pixels are read through the picture's canvas, which this kind of graphic does not offer, so
    // the first read raises the error and the level keeps its initial -10.
    form->pic->setGraphic(uniformImage(50, 50, qRgb(20, 20, 20)));
    drag({10, 10}, {20, 20});
    expectFailure(QStringLiteral("Une image ne peut être modifiée que si elle contient un bitmap."));
    EXPECT_EQ(form->valfond, -10.0f);

    // A box that reads no pixel does not ask for the canvas.
    prompter.boxes.clear();
    form->optinteg->setChecked(true);
    drag({20, 20}, {10, 30});
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->pic->kind(), TImage::Kind::Other);
}

TEST_F(Measure, APictureThatIsNotABitmapStopsTheProfileModes)
{
    // The profile fails before the routine after it runs: no record and no half-maximum line.
    QRadioButton* const modes[] = {form->optinteg, form->optfwhm, form->optinttot};
    // With a level in place the refusal cannot be the reason why nothing is recorded.
    form->valfond = 10;
    for (QRadioButton* mode : modes) {
        SCOPED_TRACE(mode->objectName().toStdString());
        prompter.boxes.clear();
        form->pic->setGraphic(uniformImage(50, 50, qRgb(20, 20, 20)));
        mode->setChecked(true);
        form->ligne->setVisible(false);
        drag({10, 10}, {20, 20});
        expectFailure(QStringLiteral("Une image ne peut être modifiée que si elle contient un bitmap."));
        EXPECT_EQ(form->Series1->count(), 0);
        EXPECT_EQ(form->Series3->count(), 0);
        EXPECT_EQ(form->nbmes, 0);
        EXPECT_EQ(cell(0, 1), QString());
        EXPECT_EQ(form->demimax, 0.0f);
    }
}

TEST_F(Measure, EmptyPictureReadsWhite)
{
    form->optinteg->setChecked(true);
    // No image is loaded. The first read gives the empty picture a bitmap whose pixels count as
    // white, hence the same value as in the white box of three rows.
    drag({10, 10}, {11, 12});
    EXPECT_EQ(form->profcol[10], 25165.822265625f);
    EXPECT_EQ(form->pic->kind(), TImage::Kind::Bitmap);
}

TEST_F(Measure, TotalIntegrationExample)
{
    // Sky 10, column profile 10 60 90 50 10 over columns 20 to 24.
    const QImage image = profileImage({10, 60, 90, 50, 10}, 20, 30);
    load(image);
    TBitmap earlier;
    earlier.assign(*form->imglegende);
    form->valfond = 10;
    form->optinttot->setChecked(true);
    drag({20, 30}, {24, 31});
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->demimax, 50.0f);
    EXPECT_EQ(panel(4), QStringLiteral("0.0"));
    EXPECT_EQ(form->nbmes, 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("22"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("30")) << "equal rows: the topmost";
    EXPECT_EQ(cell(2, 1), QStringLiteral("0.02"));
    EXPECT_EQ(form->gril->topRow(), 1);

    // The text at (xfin - 1, yfin - 1); the leader line from the peak column on the middle row
    // (30.5 goes to 30) to that corner.
    const int yellow = 255 + 256 * 255;
    EXPECT_EQ(form->imglegende->pixel(22, 30), yellow);
    EXPECT_EQ(form->imglegende->image(),
              annotatedImage(image, Canvas::Legend, QStringLiteral("0.02"), {23, 30}, {22, 30}));

    // Only the annotated bitmap carries it.
    EXPECT_EQ(form->pic->bitmap()->image(), image);
    EXPECT_EQ(form->imgbrute->image(), image);
    EXPECT_EQ(earlier.image(), image);

    const ScopedLocale french(ScopedLocale::french());
    drag({20, 30}, {24, 31});
    EXPECT_EQ(cell(2, 2), QStringLiteral("0,02"));
    EXPECT_EQ(panel(4), QStringLiteral("0,0"));
}

TEST_F(Measure, AnAnnotationWithoutMemoryFailsAndLeavesEveryBitmapAsItWas)
{
    // The total integration draws on the annotated bitmap, the FWHM on the displayed picture; both
    // share the opened pixels, so each drawing needs a copy first.
    const QImage image = profileImage({10, 60, 90, 50, 10}, 20, 30);
    QRadioButton* const modes[] = {form->optinttot, form->optfwhm};
    for (QRadioButton* mode : modes) {
        SCOPED_TRACE(mode->objectName().toStdString());
        load(image);
        prompter.boxes.clear();
        form->valfond = 10;
        mode->setChecked(true);
        {
            const RefuseLargeImages refused;
            drag({20, 30}, {24, 31});
        }
        expectFailure(QStringLiteral("Mémoire insuffisante."));
        EXPECT_EQ(form->imglegende->image(), image);
        EXPECT_EQ(form->pic->bitmap()->image(), image);
        EXPECT_EQ(form->imgbrute->image(), image);
    }
}

TEST_F(Measure, PeaksOfEqualValuesAndNoPeak)
{
    QImage image = profileImage({10, 90, 90, 10}, 20, 31);
    // Row 30 is lit faintly, so the bright rows begin below the box's first row; a 30 in the table
    // would mean the start corner and not the peak.
    for (int x = 20; x < 24; ++x)
        image.setPixel(x, 30, valueColour(100));
    load(image);
    form->valfond = 10;
    form->optinttot->setChecked(true);
    drag({20, 30}, {23, 32});
    EXPECT_EQ(cell(0, 1), QStringLiteral("21")) << "the leftmost column";
    EXPECT_EQ(cell(1, 1), QStringLiteral("31")) << "the topmost of the two bright rows";

    // Drawn leftwards there is no peak: the start corner stands for it.
    drag({40, 50}, {30, 60});
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(cell(0, 2), QStringLiteral("40"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("50"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("0.00"));
    // Without a peak its value counts as 0, so the half maximum is (0 + 10) / 2.
    EXPECT_EQ(form->demimax, 5.0f);
}

TEST_F(Measure, TotalIntegrationRefusesWithoutASkyLevel)
{
    load(profileImage({10, 60, 90, 50, 10}, 20, 30));
    const QImage before = form->imglegende->image();
    form->optinttot->setChecked(true);
    drag({20, 30}, {24, 31});
    expectRefusal();
    EXPECT_EQ(form->nbmes, 0);
    EXPECT_EQ(cell(0, 1), QString());
    EXPECT_EQ(panel(4), QStringLiteral("integtot"));
    EXPECT_EQ(form->imglegende->image(), before);
    EXPECT_EQ(form->Series1->count(), 5) << "the profile is drawn before the refusal";

    // A level measured on an earlier image serves the next one.
    prompter.boxes.clear();
    // No mode is chosen here because the refusal has already gone back to the sky mode. The black
    // corner gives level 0, and load does not reset it.
    drag({100, 70}, {110, 75});
    load(profileImage({10, 60, 90, 50, 10}, 20, 30));
    form->optinttot->setChecked(true);
    drag({20, 30}, {24, 31});
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->nbmes, 1);
}

TEST_F(Measure, OnlyExactlyMinusTenMeansNoSkyLevel)
{
    // A level beyond the image can be negative; the nearest one above -10 is a measured level.
    load(profileImage({10, 60, 90, 50, 10}, 20, 30));
    // One representable step above -10, so a comparison with any tolerance would wrongly refuse to
    // measure.
    form->valfond = std::nextafter(-10.0f, 0.0f);
    QRadioButton* const modes[] = {form->optinttot, form->optfwhm};
    for (QRadioButton* mode : modes) {
        mode->setChecked(true);
        form->ligne->setVisible(false);
        drag({20, 30}, {24, 31});
    }
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(form->nbmes, 2);
}

TEST_F(Measure, TheTableScrollsFromTheFifthStar)
{
    load(profileImage({10, 60, 90, 50, 10}, 20, 30));
    form->valfond = 10;
    form->optinttot->setChecked(true);
    // The top row is the star's number less 4, but at least 1, so from the fifth star on the
    // newest one is the fifth row shown.
    const int tops[] = {1, 1, 1, 1, 1, 2, 3};
    for (int star = 1; star <= 7; ++star) {
        drag({20, 30}, {24, 31});
        EXPECT_EQ(form->nbmes, star);
        EXPECT_EQ(form->gril->topRow(), tops[star - 1]) << star;
    }
}

TEST_F(Measure, LeaderLineStartsOnTheMiddleRow)
{
    // The total integration draws on the annotated bitmap, the FWHM on the displayed picture.
    const struct {
        QRadioButton* mode;
        int ydeb, yfin, row;
    } cases[] = {
        {form->optinttot, 10, 15, 12}, {form->optinttot, 11, 16, 14}, {form->optinttot, 10, 13, 12},
        {form->optfwhm, 10, 15, 12},   {form->optfwhm, 11, 16, 14},   {form->optfwhm, 13, 14, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode->objectName().toStdString() << " " << c.ydeb << "-" << c.yfin);
        QImage image = uniformImage(80, 80, qRgb(0, 0, 0));
        for (int y = c.ydeb; y <= c.yfin; ++y)
            image.setPixel(30, y, valueColour(50000));
        load(image);
        form->ligne->setVisible(false); // so the last frame does not take the next press
        form->valfond = 0;
        c.mode->setChecked(true);
        drag({28, c.ydeb}, {40, c.yfin});
        const TBitmap& drawn = c.mode == form->optinttot ? *form->imglegende : *form->pic->bitmap();
        const int yellow = 255 + 256 * 255;
        // The line leads from the peak column to the corner (39, yfin - 1). A start rounded the
        // other way, such as 13 for 12.5, would leave this pixel unpainted or paint the one above
        // it.
        EXPECT_EQ(drawn.pixel(30, c.row), yellow);
        EXPECT_NE(drawn.pixel(30, c.row - 1), yellow);
    }
}

TEST_F(Measure, AnnotationsAsTheCanvasDrawsThem)
{
    // A star on column 30, rows 11 to 16, of a black image; the box (25, 11)-(45, 16). The text
    // sits at (44, 15) and the leader line runs from (30, 14) (13.5 goes to 14) to it.
    QImage image = uniformImage(80, 80, qRgb(0, 0, 0));
    for (int y = 11; y <= 16; ++y)
        image.setPixel(30, y, valueColour(50000));
    const struct {
        QRadioButton* mode;
        Canvas style;
        const char* text;
    } cases[] = {
        {form->optinttot, Canvas::Legend, "0.01"}, // profile 60 at column 30 alone: 60 / 10000
        {form->optfwhm, Canvas::Picture, "1.0"},   // the columns beside it hold 0: width 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        load(image);
        form->ligne->setVisible(false);
        form->valfond = 0;
        c.mode->setChecked(true);
        drag({25, 11}, {45, 16});
        ASSERT_EQ(cell(2, form->nbmes), QString::fromLatin1(c.text));
        const QImage expected = annotatedImage(image, c.style, QString::fromLatin1(c.text), {44, 15}, {30, 14});
        const TBitmap& drawn = c.style == Canvas::Legend ? *form->imglegende : *form->pic->bitmap();
        const TBitmap& untouched = c.style == Canvas::Legend ? *form->pic->bitmap() : *form->imglegende;
        EXPECT_EQ(drawn.image(), expected);
        EXPECT_EQ(untouched.image(), image);
    }
}

TEST_F(Measure, TheHundredthStarGoesIntoRowHundred)
{
    // Below the 100 laid-out rows (0 to 99) the record still goes into row nbmes.
    const QImage image = profileImage({10, 60, 90, 50, 10}, 20, 30);
    const struct {
        QRadioButton* TForm1::*mode;
        const char* value;
        int topRow;
    } cases[] = {{&TForm1::optinttot, "0.02", 96}, {&TForm1::optfwhm, "1.0", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        freshWindow();
        form->valfond = 10;
        (form.get()->*c.mode)->setChecked(true);
        for (int star = 1; star <= 100; ++star) {
            load(image); // the width's annotation on the picture would enter the next box
            form->ligne->setVisible(false);
            drag({20, 30}, {24, 31});
        }
        EXPECT_EQ(form->nbmes, 100);
        EXPECT_EQ(form->gril->rowCount(), 100);
        EXPECT_EQ(cell(0, 100), QStringLiteral("22"));
        EXPECT_EQ(cell(1, 100), QStringLiteral("30"));
        EXPECT_EQ(cell(2, 100), QString::fromLatin1(c.value));
        EXPECT_EQ(cell(0, 101), QString());
        EXPECT_EQ(form->gril->topRow(), c.topRow);
    }
}

TEST_F(Measure, WidthAtHalfMaximum)
{
    // Sky 1, profile 1 2 5 9 12 15 11 8 4 2 1 over columns 20 to 30: the peak at 25, demimax 8.
    const QImage image = profileImage({1, 2, 5, 9, 12, 15, 11, 8, 4, 2, 1}, 20, 30);
    load(image);
    form->valfond = 1;
    form->optfwhm->setChecked(true);
    drag({20, 30}, {30, 31});
    EXPECT_EQ(form->demimax, 8.0f);
    EXPECT_EQ(form->valfwhm, 3.0f);
    EXPECT_EQ(cell(0, 1), QStringLiteral("25"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("30"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("3.0"));
    EXPECT_EQ(panel(2), QStringLiteral("fwhm: 3.0"));
    const std::vector<QPointF> half{{0, 8}, {10, 8}};
    EXPECT_EQ(points(form->Series3), half);

    // On the displayed picture, in the default black on white, and nowhere else.
    const int yellow = 255 + 256 * 255;
    EXPECT_EQ(form->pic->canvas()->pixel(25, 30), yellow);
    EXPECT_EQ(form->pic->canvas()->pixel(29, 30), white) << "the opaque brush behind the text";
    EXPECT_EQ(form->imglegende->image(), image);
    EXPECT_EQ(form->imgbrute->image(), image);

    // A second star goes one row lower, and the table does not scroll.
    form->gril->setTopRow(1);
    for (int star = 2; star <= 6; ++star)
        drag({20, 30}, {30, 31});
    EXPECT_EQ(form->nbmes, 6);
    EXPECT_EQ(form->gril->topRow(), 1);

    // Later boxes read the annotation on the picture: start again from the clean image.
    load(image);
    const ScopedLocale french(ScopedLocale::french());
    drag({20, 30}, {30, 31});
    EXPECT_EQ(panel(2), QStringLiteral("fwhm: 3,0"));
}

TEST_F(Measure, WidthAtHalfMaximumEdgeCases)
{
    const struct {
        std::vector<int> profile;
        float sky;
        float width;
        const char* why;
    } cases[] = {
        {{2, 6, 9, 3}, 100, -1, "a peak below the sky"},
        {{2, 4, 6, 9}, 0, 1, "a peak on the box's last column meets the 0 beyond"},
        {{9, 4, 2, 1}, 0, 1, "and on its first column"},
    };
    // The half maxima are 54.5, 4.5 and 4.5. The first exceeds the peak of 9, so the walk takes no
    // step and the width is 2 x 0 - 1 = -1. In the others the profile just outside the box holds
    // 0, which ends the walk at one step, even where the inner neighbour, 6, is above the level.
    for (const auto& c : cases) {
        load(profileImage(c.profile, 20, 30));
        form->valfond = c.sky;
        form->optfwhm->setChecked(true);
        drag({20, 30}, {23, 31});
        EXPECT_EQ(form->valfwhm, c.width) << c.why;
    }
    EXPECT_EQ(cell(2, 1), QStringLiteral("-1.0"));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Measure, WidthAtHalfMaximumRefusedStillDrawsItsLine)
{
    load(profileImage({1, 5, 1}, 20, 30));
    form->optfwhm->setChecked(true);
    drag({20, 30}, {22, 31});
    expectRefusal();
    EXPECT_EQ(form->nbmes, 0);
    EXPECT_EQ(panel(2), QStringLiteral("fond")) << "its laid-out text";
    // The chart line is drawn in spite of the refusal, at the demimax of 0 that no measurement has
    // changed yet, and from 0 to the box's width of 2.
    const std::vector<QPointF> half{{0, 0}, {2, 0}};
    EXPECT_EQ(points(form->Series3), half);
}

// Pixel values that name their place: red is the column, green the row.
QImage placeImage()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    return image;
}

TEST_F(Measure, DiagonalProfile)
{
    // Each point's x is its distance from the start, the square root of across^2 + down^2 (given
    // after each figure) rounded to the nearest float.
    struct Case {
        QPoint from, to;
        std::vector<int> rows;
        std::vector<float> distances;
    };
    const Case cases[] = {
        {{0, 0}, {2, 1}, {0, 0}, {0, 1}},
        {{0, 0}, {4, 2}, {0, 0, 1, 2}, {0, 1, 2.23606801f /* 5 */, 3.60555124f /* 13 */}},
        {{10, 10}, {13, 20}, {10, 13, 17}, {0, 3.1622777f /* 10 */, 7.28010988f /* 53 */}},
        {{10, 20}, {13, 10}, {20, 17, 13}, {0, 3.1622777f /* 10 */, 7.28010988f /* 53 */}},
        {{5, 7}, {10, 7}, {7, 7, 7, 7, 7}, {0, 1, 2, 3, 4}},
        {{0, 0}, {2, 10}, {0, 5}, {0, 5.09901953f /* 26 */}},
        {{20, 20}, {24, 30}, {20, 22, 25, 28}, {0, 2.23606801f /* 5 */, 5.38516474f /* 29 */, 8.54400349f /* 73 */}},
    };
    load(placeImage());
    form->optprof->setChecked(true);
    for (const Case& c : cases) {
        form->ligne->setVisible(false);
        SCOPED_TRACE(::testing::Message() << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y());
        drag(c.from, c.to);
        ASSERT_EQ(form->Series1->count(), static_cast<int>(c.rows.size()));
        for (int i = 0; i < form->Series1->count(); ++i) {
            const int x = c.from.x() + i, y = c.rows[i];
            const int value = static_cast<int>(std::lround(form->Series1->yValue(i) * 1000));
            EXPECT_EQ(value, x + 256 * y) << "column " << x;
            EXPECT_EQ(form->Series1->xValue(i), c.distances[i]) << "column " << x;
        }
    }
    EXPECT_TRUE(prompter.boxes.empty());

    drag({10, 10}, {13, 20});
    EXPECT_EQ(form->pente, 3.33333325f) << "10 / 3 to the nearest float";
    EXPECT_EQ(form->ordonnee, -23.333334f) << "-70 / 3 to the nearest float";
}

TEST_F(Measure, DiagonalProfileFailuresAndBackwards)
{
    load(placeImage());
    form->optprof->setChecked(true);
    // A line that succeeds comes first, so that pente 0.5 and ordonnee 0 are there to be kept when
    // the next ones fail.
    drag({0, 0}, {2, 1});
    const struct {
        QPoint from, to;
        QString message;
    } failures[] = {{{5, 5}, {5, 9}, zeroDivide}, {{5, 5}, {5, 5}, invalidOp}};
    for (const auto& f : failures) {
        prompter.boxes.clear();
        drag(f.from, f.to);
        expectFailure(f.message);
        // The old curve is already emptied when the slope's division throws, 4 / 0 straight down
        // and 0 / 0 on a single point, while the stored slope is not yet replaced.
        EXPECT_EQ(form->Series1->count(), 0);
        EXPECT_EQ(form->pente, 0.5f);
        EXPECT_EQ(form->ordonnee, 0.0f);
    }
    prompter.boxes.clear();
    drag({20, 10}, {10, 15});
    EXPECT_TRUE(prompter.boxes.empty());
    // The slope 5 / -10 is stored, but counting up from column 20 to 10 plots nothing.
    EXPECT_EQ(form->Series1->count(), 0);
    EXPECT_EQ(form->pente, -0.5f);
}

TEST_F(Measure, DiagonalProfileValues)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    load(image);
    form->optprof->setChecked(true);
    drag({0, 0}, {3, 0});
    const std::vector<QPointF> plotted{
        {0, 0.255}, {1, 16777.215}, {2, -0.001}}; // red 255, white, beyond the image: each over 1000
    EXPECT_EQ(points(form->Series1), plotted);
    EXPECT_DOUBLE_EQ(form->Series1->yValue(0), 0.255);
    EXPECT_DOUBLE_EQ(form->Series1->yValue(1), 16777.215);
}

} // namespace

namespace {

// Three round stars on a sky of 20 grey, the brightest first.
QImage starField()
{
    return roundStarField(
        300, 200, {{60, 50, 200}, {150, 120, 120}, {240, 60, 60}}, 18.0, [](int, int) { return 20.0; },
        [](int g) { return qRgb(g, g, g); });
}

TEST_F(Measure, MainRoadSkyThenThreeStars)
{
    load(starField());
    ASSERT_TRUE(form->optfond->isChecked());
    // The box lies far enough from the stars for their light to vanish when the grey is cut to a
    // whole 20: 651 x 1315.86 / 600 = 1427.7.
    drag({100, 170}, {130, 190});
    EXPECT_EQ(panel(1), QStringLiteral("fond de ciel: 1427.7")) << "grey 20: 31 x 21 pixels over 600";
    form->optinttot->click();
    drag({50, 40}, {70, 60});
    drag({140, 110}, {160, 130});
    drag({230, 50}, {250, 70});
    EXPECT_TRUE(prompter.boxes.empty());
    ASSERT_EQ(form->nbmes, 3);
    const int centres[][2] = {{60, 50}, {150, 120}, {240, 60}};
    double last = 1e9;
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(strToInt(cell(0, row)), centres[row - 1][0]) << row;
        EXPECT_EQ(strToInt(cell(1, row)), centres[row - 1][1]) << row;
        const double integ = cell(2, row).toDouble();
        EXPECT_GT(integ, 0) << row;
        EXPECT_LT(integ, last) << "the fainter star integrates less";
        last = integ;
    }
    EXPECT_EQ(form->Series1->count(), 21);
    // The sky line now lies at the level measured by the first drag instead of -10.
    EXPECT_EQ(form->Series2->yValue(0), form->valfond);
}

} // namespace

// The precisions of the total integration, on profiles the window holds as `integration` left
// them. The inputs come from a small search over profiles and sky levels for values where the
// precision the rules name and a wider or narrower one part.
namespace integration_precision {

class Precision : public WindowTest {};

TEST_F(Precision, TheTotalIsSummedInSingleAndTheHalfLevelInExtendedPrecision)
{
    const struct {
        float sky;
        std::vector<float> profile; // from column 1 on
        float demimax;
        const char* result;
        const char* why;
    } cases[] = {
        {10,
         {16.001f, 16.505f, 17.494f},
         13.7469997f,
         "0.00",
         "all three above the level: summed in single after each addition 49.9999962, in double 50, which "
         "shows 0.01"},
        {10.3f,
         {50.15f, 90, 50.15f},
         50.15f,
         "0.01",
         "the level is 50.15 exactly, so the two 50.15 are left out; in single it is 50.1499977, which takes "
         "them in and shows 0.02"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::fill(form->profcol.begin(), form->profcol.end(), 0.0f);
        std::fill(form->proflig.begin(), form->proflig.end(), 0.0f);
        std::copy(c.profile.begin(), c.profile.end(), form->profcol.begin() + 1);
        form->proflig[5] = 1;
        form->xdeb = 1;
        form->xfin = int(c.profile.size());
        form->ydeb = 5;
        form->yfin = 6;
        form->valfond = c.sky;
        form->integtot();
        ++row;
        ASSERT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(form->demimax, c.demimax);
        EXPECT_EQ(form->gril->cell(2, row), QString::fromLatin1(c.result));
    }
}

} // namespace integration_precision
