/*
 * Checks how mouse events are shared out between a picture and the shapes above it, and what the
 * picture does with those it gets. The routing function is tested first, as a table of single
 * events. The Selection tests then hand events straight to the picture and look at the read-out,
 * the frame and the start corner. The SelectionOnScreen tests send theirs through the real window,
 * so routing, capture, scrolling and the picture's reactions work together. State builds up within
 * a test: a left press fixes the start corner, moves resize the frame, the release ends the
 * capture, and a frame left behind decides who gets the next press.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "platform/controls/mouse.h"
#include "platform/controls/mouse_router.h"
#include "platform/controls/tstatusbar.h"
#include "support/fixtures.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace beside QString; inside the unnamed namespace below, failure messages would not pick it
// up.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

TEST(MouseRoute, CaptureOnALeftPressOnlyAndTheTopmostControlOtherwise)
{
    using mouse::Action;
    using mouse::Receiver;
    // A shape receiver carries its index in the shapes vector, so frame is shapes[0] and marker is
    // shapes[1].
    const Receiver nobody, picture{Receiver::picture}, frame{Receiver::shape, 0}, marker{Receiver::shape, 1};
    const QRect area(0, 0, 646, 509);
    // The marker lies above the frame where they overlap; the third shape takes no events.
    const std::vector<QRect> shapes = {{100, 100, 50, 50}, {140, 140, 10, 10}, {}};
    // overMarker (145,145) lies in both rectangles, as the frame spans 100 to 149 and the marker
    // 140 to 149. The case therefore shows that the later entry in the vector wins. outside has x
    // 700, past the area's width of 646.
    const QPoint overPicture(10, 10), overFrame(110, 110), overMarker(145, 145), outside(700, 20),
        overNothing(300, 300);
    const Qt::MouseButton left = Qt::LeftButton, right = Qt::RightButton, middle = Qt::MiddleButton,
                          back = Qt::BackButton, none = Qt::NoButton;
    // held is who has the mouse before the event, to is who must receive the event, and heldAfter
    // is who must have the mouse afterwards. The two results differ when the last left release
    // still reaches its holder but frees the mouse.
    const struct {
        Action action;
        QPoint at;
        Qt::MouseButton button;
        Receiver held, to, heldAfter;
        const char* why;
    } cases[] = {
        {Action::press, overPicture, left, nobody, picture, picture, "a left press holds the mouse"},
        {Action::press, overFrame, left, nobody, frame, frame, "the frame takes its area"},
        {Action::press, overMarker, left, nobody, marker, marker, "the marker lies above the frame"},
        {Action::press, outside, left, nobody, nobody, nobody, "off the visible picture"},
        {Action::press, overNothing, left, nobody, picture, picture, "a shape without area takes nothing"},
        {Action::press, overPicture, right, nobody, picture, nobody, "right captures nothing"},
        {Action::press, overFrame, middle, nobody, frame, nobody, "middle captures nothing"},
        {Action::press, overPicture, back, nobody, nobody, nobody, "a side button is no button here"},
        {Action::press, overFrame, right, picture, picture, picture, "a held mouse takes every press"},
        {Action::press, overPicture, back, frame, nobody, frame, "a side button leaves the capture"},
        {Action::move, overFrame, none, picture, picture, picture, "held: over the frame too"},
        {Action::move, outside, none, picture, picture, picture, "held: outside too"},
        {Action::move, overMarker, none, frame, frame, frame, "the frame keeps it over the marker"},
        {Action::move, overFrame, none, nobody, frame, nobody, ""},
        {Action::move, overPicture, none, nobody, picture, nobody, ""},
        {Action::move, outside, none, nobody, nobody, nobody, ""},
        {Action::release, outside, left, picture, picture, nobody, "the release ends the capture"},
        {Action::release, overPicture, left, marker, marker, nobody, "released on the picture, still the marker's"},
        {Action::release, overFrame, right, picture, picture, picture, "a right release leaves a left capture"},
        {Action::release, overFrame, right, nobody, frame, nobody, ""},
        {Action::release, overMarker, middle, nobody, marker, nobody, ""},
        {Action::release, overPicture, left, nobody, picture, nobody, "a release without a press here"},
        {Action::release, overPicture, back, picture, nobody, picture, "a side release ends nothing"},
        {Action::release, outside, right, nobody, nobody, nobody, ""},
    };
    for (const auto& c : cases) {
        // The capture goes in as an argument and comes back in the result, so each row stands
        // alone and the order of the rows does not matter.
        const mouse::Routing routing = mouse::route(c.action, c.at, c.button, c.held, area, shapes);
        EXPECT_EQ(routing.to, c.to) << c.why << " at " << c.at.x() << "," << c.at.y();
        EXPECT_EQ(routing.held, c.heldAfter) << c.why << " at " << c.at.x() << "," << c.at.y();
    }
}

class Selection : public WindowTest {
protected:
    // Panel 0 of the status bar holds the position and pixel value; the tests read the measured
    // width from panel 3.
    QString readOut() const { return form->bar->panelText(0); }
    // Built from position and signed size, so a box dragged left or up compares with a negative
    // width or height instead of being normalized.
    QRect frame() const
    {
        return QRect(form->ligne->left(), form->ligne->top(), form->ligne->width(), form->ligne->height());
    }
};

TEST_F(Selection, ReadOutShowsPlaceAndPixelValue)
{
    QImage image = uniformImage(50, 50, qRgb(255, 255, 255));
    // Black, red and blue pixels tell the byte order apart: red must read 255 and blue 16711680
    // (255 * 65536), so red sits in the low byte, the reverse of qRgb.
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    showImage(image);
    EXPECT_EQ(readOut(), QStringLiteral("px"));
    // The image is 50 by 50, so (100,10) is over the control but past the bitmap and reads -1.
    // White reads 16777215, which is 255 in all three bytes.
    const struct {
        QPoint at;
        const char* text;
    } cases[] = {
        {{12, 34}, "x:12  y:34  I:16777215"}, {{0, 0}, "x:0  y:0  I:0"},        {{1, 0}, "x:1  y:0  I:255"},
        {{2, 0}, "x:2  y:0  I:16711680"},     {{100, 10}, "x:100  y:10  I:-1"},
    };
    for (const auto& c : cases) {
        send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, c.at);
        EXPECT_EQ(readOut(), QString::fromLatin1(c.text));
    }
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {20, 20});
    EXPECT_EQ(readOut(), QStringLiteral("x:100  y:10  I:-1")) << "a drag leaves the read-out";
}

TEST_F(Selection, ReadOutOverAnEmptyOrANonBitmapPicture)
{
    // No image has been shown yet: the move itself gives the picture a white bitmap, hence the
    // value 16777215.
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {3, 4});
    EXPECT_EQ(readOut(), QStringLiteral("x:3  y:4  I:16777215"));
    EXPECT_EQ(form->pic->kind(), TImage::Kind::Bitmap) << "the picture turned white";

    // A QImage set through setGraphic does not count as a bitmap here. Each of the two moves
    // raises one message box, and the read-out keeps the text from (3,4).
    form->pic->setGraphic(uniformImage(20, 20, qRgb(1, 2, 3)));
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 6});
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {7, 6});
    ASSERT_EQ(prompter.boxes.size(), 2u) << "at every move";
    EXPECT_EQ(prompter.boxes[0].text,
              QStringLiteral("Une image ne peut être modifiée que si elle contient un bitmap."));
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Orvaline B-V"));
    EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(readOut(), QStringLiteral("x:3  y:4  I:16777215"));

    // Pressing and dragging use no canvas.
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 6});
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {9, 9});
    EXPECT_EQ(prompter.boxes.size(), 2u);
    // The size is the drag point minus the press point: 9 - 5 = 4 and 9 - 6 = 3.
    EXPECT_EQ(frame(), QRect(5, 6, 4, 3));
}

TEST_F(Selection, LeftPressStartsTheBoxAndDragsResizeIt)
{
    showImage(uniformImage(100, 100, qRgb(9, 9, 9)));
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {30, 40});
    EXPECT_TRUE(form->ligne->isVisible());
    EXPECT_EQ(frame(), QRect(30, 40, 0, 0));
    EXPECT_EQ(form->xdeb, 30);
    EXPECT_EQ(form->ydeb, 40);
    // Sizes are measured from the press at (30,40), not from the previous move: (10,20) gives -20
    // and -20, and (-15,700) gives -45 and 660. Left and top stay put even when the size turns
    // negative.
    const struct {
        QPoint to;
        int width, height;
    } moves[] = {{{50, 45}, 20, 5}, {{10, 20}, -20, -20}, {{-15, 700}, -45, 660}};
    for (const auto& m : moves) {
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, m.to);
        EXPECT_EQ(form->ligne->width(), m.width);
        EXPECT_EQ(form->ligne->height(), m.height);
        EXPECT_EQ(form->ligne->left(), 30);
        EXPECT_EQ(form->ligne->top(), 40);
    }
    EXPECT_EQ(form->xdeb, 30) << "the start corner stays at the press";

    // Right and middle presses start nothing.
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        send(QEvent::MouseButtonPress, b, b, {70, 80});
        send(QEvent::MouseButtonRelease, b, Qt::NoButton, {70, 80});
        EXPECT_EQ(form->xdeb, 30);
        EXPECT_EQ(form->ligne->left(), 30);
    }
    // A held left button without a press here still resizes; a hidden frame stays hidden.
    form->ligne->setVisible(false);
    // The start corner is still (30,40) from the earlier press, so x 35 gives width 5.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {35, 41});
    EXPECT_EQ(form->ligne->width(), 5);
    EXPECT_FALSE(form->ligne->isVisible());
}

// Events through the window system: Qt picks the receiver and holds the mouse after a press.
class SelectionOnScreen : public Selection {
protected:
    // The form must be shown and exposed before any input, because windowHandle() is null until
    // the native window exists. If the ASSERT fails, GoogleTest skips the test body.
    void SetUp() override
    {
        Selection::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        showImage(uniformImage(300, 300, qRgb(255, 255, 255)));
    }
    QWindow* window() { return form->windowHandle(); }
    // Turns picture coordinates into window coordinates through the widget tree, so scrolling is
    // taken into account. Points outside the picture are allowed and map to places outside it.
    QPoint at(QPoint onPicture) { return form->pic->mapTo(form.get(), onPicture); }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(window(), b, {}, at(p)); }
    // Passes no button: whether the move counts as a drag depends on the press() and release()
    // calls before it.
    void move(QPoint p) { QTest::mouseMove(window(), at(p)); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(window(), b, {}, at(p)); }
};

TEST_F(SelectionOnScreen, TheMouseStaysWithThePictureUntilTheLeftRelease)
{
    // The tests that check xfin or the width in panel 3 after a release tick this box first.
    form->optinteg->setChecked(true);
    press({20, 30});
    move({60, 90});
    EXPECT_EQ(frame(), QRect(20, 30, 40, 60));
    // Far outside the window: the moves and the release still come, relative to the picture.
    move({-500, 2000});
    EXPECT_EQ(frame(), QRect(20, 30, -520, 1970));
    release({1500, 40});
    EXPECT_EQ(form->xfin, 1500);
    EXPECT_EQ(form->yfin, 40);
    // The width is 1500 - 20 = 1480, while the series gets 1481 points because both end columns
    // count.
    EXPECT_EQ(form->bar->panelText(3), QStringLiteral("largeur: 1480"));
    EXPECT_EQ(form->Series1->count(), 1481);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(SelectionOnScreen, TheSecondPressOfADoubleClickRestartsTheBoxFlaggedDouble)
{
    std::vector<TShiftState> presses;
    QObject::connect(form->pic, &TImage::mouseDown,
                     [&](TMouseButton, TShiftState shift, int, int) { presses.push_back(shift); });
    press({20, 30});
    move({60, 90});
    release({60, 90});
    // The second press as the window system reports it, over the picture off the frame.
    const QPoint at = form->pic->mapTo(form->sboxContents, QPoint(100, 120));
    // Qt reports the second press of a double click as MouseButtonDblClick in place of a press.
    // The event goes to sboxContents, not to the picture, so it still passes through the routing.
    // (100,120) is clear of the frame, which covers x 20 to 59 and y 30 to 89.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), form->sboxContents->mapToGlobal(QPointF(at)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->sboxContents, &second);
    release({100, 120});
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_FALSE(presses[0] & ssDouble);
    EXPECT_EQ(presses[1], ssLeft | ssDouble);
    EXPECT_EQ(form->xdeb, 100);
    EXPECT_EQ(form->ydeb, 120);
    EXPECT_EQ(frame(), QRect(100, 120, 0, 0));
}

TEST_F(SelectionOnScreen, TheReadOutEndsAtThePicturesEdge)
{
    // The picture is 646 by 509, so (645,508) is its last pixel. The value is -1 because the image
    // shown is only 300 by 300.
    move({645, 508});
    EXPECT_EQ(readOut(), QStringLiteral("x:645  y:508  I:-1")) << "the last column and row of the picture";
    // The points are the first column past the edge, one further right, and the first row below.
    // The read-out must keep its old text, which shows that the picture got none of these moves.
    for (QPoint beyond : {QPoint(646, 20), QPoint(651, 20), QPoint(20, 509)}) {
        move(beyond);
        EXPECT_EQ(readOut(), QStringLiteral("x:645  y:508  I:-1")) << "the scroll box's border";
    }
}

TEST_F(SelectionOnScreen, ASideButtonNeitherStartsNorEndsABox)
{
    form->optinteg->setChecked(true);
    press({20, 30});
    move({60, 90});
    release({60, 90});
    const QString width = form->bar->panelText(3);
    for (Qt::MouseButton b : {Qt::BackButton, Qt::ForwardButton}) {
        press({100, 100}, b);
        move({120, 130});
        release({120, 130}, b);
        // And handed straight to the picture.
        send(QEvent::MouseButtonPress, b, b, {100, 100});
        send(QEvent::MouseButtonRelease, b, Qt::NoButton, {120, 130});
        EXPECT_EQ(form->xdeb, 20);
        EXPECT_EQ(frame(), QRect(20, 30, 40, 60));
        EXPECT_EQ(form->xfin, 60);
        EXPECT_EQ(form->bar->panelText(3), width);
    }
    // Nothing holds the mouse after them: the frame has its area again.
    press({40, 50});
    release({45, 55});
    EXPECT_EQ(form->xdeb, 20);
}

TEST_F(SelectionOnScreen, APositiveFrameTakesTheMouseOverItsArea)
{
    form->optinteg->setChecked(true);
    press({20, 30});
    move({60, 90});
    release({60, 90});
    // The local variable hides the method of the same name, hence the calls through this->.
    const QString readOut = this->readOut();
    const QString width = form->bar->panelText(3);

    // Inside the frame: no box, no measurement, no read-out.
    move({40, 50});
    EXPECT_EQ(this->readOut(), readOut);
    press({40, 50});
    move({45, 55});
    release({45, 55});
    EXPECT_EQ(form->xdeb, 20);
    EXPECT_EQ(frame(), QRect(20, 30, 40, 60));
    EXPECT_EQ(form->bar->panelText(3), width);

    // The pointer shape is set on sboxContents for whichever receiver lies under the mouse, so
    // both cursor checks look at that one widget.
    EXPECT_EQ(form->sboxContents->cursor().shape(), Qt::ArrowCursor) << "the frame's own pointer";

    // Just outside it the picture has the mouse again.
    move({61, 50});
    EXPECT_EQ(this->readOut(), QStringLiteral("x:61  y:50  I:16777215"));
    EXPECT_EQ(form->sboxContents->cursor().shape(), Qt::CrossCursor) << "the picture's cross";

    // A right release over the frame is not the picture's either.
    form->Series1->clear();
    press({100, 100}, Qt::RightButton);
    release({40, 50}, Qt::RightButton);
    EXPECT_EQ(form->xfin, 60);
    release({150, 150}, Qt::RightButton);
    EXPECT_EQ(form->xfin, 60) << "a right press holds nothing: the release over the frame is lost";
}

TEST_F(SelectionOnScreen, ARightPressOnTheFrameHoldsNothing)
{
    form->optinteg->setChecked(true);
    press({20, 30});
    move({60, 90});
    release({60, 90});

    // Pressed on the frame, the right button leaves the mouse free: the picture has the moves
    // and the release over its own area.
    press({40, 50}, Qt::RightButton);
    move({100, 100});
    EXPECT_EQ(readOut(), QStringLiteral("x:100  y:100  I:16777215"));
    move({45, 55});
    EXPECT_EQ(readOut(), QStringLiteral("x:100  y:100  I:16777215")) << "back over the frame";
    move({100, 110});
    // The picture measures on this right release although the press went to the frame: the end is
    // 100, the start is still 20, and the width is 80.
    release({100, 110}, Qt::RightButton);
    EXPECT_EQ(form->xfin, 100);
    EXPECT_EQ(form->yfin, 110);
    EXPECT_EQ(form->xdeb, 20) << "the start corner of the last left press";
    EXPECT_EQ(form->bar->panelText(3), QStringLiteral("largeur: 80"));
    EXPECT_EQ(frame(), QRect(20, 30, 40, 60));

    // A left press on the frame still holds the mouse there until its release.
    press({40, 50});
    move({120, 120});
    release({120, 120});
    EXPECT_EQ(form->xfin, 100);
    EXPECT_EQ(readOut(), QStringLiteral("x:100  y:110  I:16777215"));

    // Pressed on the marker with the right button, then left on the picture: the picture holds the
    // mouse, over the marker too.
    form->cercle->setVisible(true);
    form->cercle->setLeft(200);
    form->cercle->setTop(200);
    press({202, 202}, Qt::RightButton);
    move({100, 100});
    // The right button is still down from the marker, yet this left press starts a box at
    // (100,100). The move to (203,203) then gives 103 by 103, even over the marker.
    press({100, 100});
    move({203, 203});
    EXPECT_EQ(frame(), QRect(100, 100, 103, 103));
    release({203, 203});
    EXPECT_EQ(form->xfin, 203);
    // Lets go of the right button pressed on the marker, so that no button stays down at the end.
    release({203, 203}, Qt::RightButton);
}

TEST_F(SelectionOnScreen, AFrameDrawnBackwardsTakesNoEvents)
{
    press({80, 80});
    move({40, 40});
    release({40, 40});
    // The frame now runs from 80 back to 40, so (60,60) lies between its corners. With a negative
    // size it has no area to take events, and the press reaches the picture and starts a new box.
    press({60, 60});
    EXPECT_EQ(form->xdeb, 60);
    release({60, 60});
    prompter.boxes.clear();
    // And a frame without extent neither.
    press({60, 60});
    EXPECT_EQ(form->xdeb, 60);
    EXPECT_EQ(frame(), QRect(60, 60, 0, 0));
    release({60, 60});
}

TEST_F(SelectionOnScreen, TheScrollRangeFollowsTheFrame)
{
    QScrollBar* bar = form->sbox->horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), 0);
    const int visible = form->sbox->viewport()->width();
    press({10, 10});
    // The frame's far edge is 10 + (visible + 100 - 10) = visible + 100, which leaves 100 pixels
    // to scroll.
    move({visible + 100, 20});
    EXPECT_EQ(bar->maximum(), 100) << "the frame's far edge";
}

TEST_F(SelectionOnScreen, AFramePlacedAfterScrollingLiesOffByTheScroll)
{
    QScrollBar* bar = form->sbox->horizontalScrollBar();
    const int visible = form->sbox->viewport()->width();
    // The marker, placed past the visible area, holds the range while the frame shrinks at a press.
    form->cercle->setVisible(true);
    // Sets up a range of 100, so the bar can stand at 50 below. Without the marker, a press that
    // shrinks the frame to nothing would take the range away and undo the scroll.
    form->cercle->setLeft(visible + 94);
    form->cercle->setTop(300);
    ASSERT_EQ(bar->maximum(), 100);
    bar->setValue(50);
    // The press lands on picture column 120; the frame takes 120 as its place in the visible area.
    press({120, 30});
    EXPECT_EQ(form->xdeb, 120);
    EXPECT_EQ(form->ligne->left(), 120);
    EXPECT_EQ(form->ligne->top(), 30);
    // left() counts from the visible area, while QWidget::x() counts from the scrolled contents,
    // so 120 + 50 = 170. The pointer is over contents column 120.
    EXPECT_EQ(form->ligne->QWidget::x(), 170) << "drawn 50 pixels right of the pointer";
    release({120, 30});
}

} // namespace
