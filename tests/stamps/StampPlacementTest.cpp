/*
 * Drives the stamp overlay with simulated mouse, touch, wheel and key input and checks what it
 * hands to a fake painting. Each test opens a 320 x 480 window holding only the overlay's view,
 * places a picture with `place`, then moves, pinches or turns it. It fixes the stamp with
 * `acceptAction`, a double tap or a second picture, after which the fake holds one `Stamp` per fix
 * with its corner, scale and image. The shared `clock` is the overlay's gesture clock, so results
 * that wait on wheel idleness show only once the test advances it. Tests that loop over cases call
 * `TearDown` and `open` again between cases, while `painting` lives on and must be cleared by
 * hand.
 */
#include "FakeToolkit.h"
#include "StampFixture.h"

#include "TestSupport.h"

#include "platform/MainScreen.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ZoomingScrollView.h"
#include "stamps/StampViewController.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

using testsupport::Argb;
using testsupport::pixelAt;

namespace {

// Opaque colours as `pixelAt` reports them, compared against the two halves of the placed picture.
const Argb kRed{255, 255, 0, 0};
const Argb kBlue{255, 0, 0, 255};

// The overlay alone in a window of the phone's size, over a painting screen that only records
// what it is handed.
class StampPlacement : public ::testing::Test {
protected:
    // Builds a fresh screen, window and overlay, with the overlay's view made a child of the
    // window and covering it. The test stops here if the window is never exposed, since the input
    // and paint checks that follow depend on it being on screen.
    void open(qreal scale = 1.0)
    {
        phoneScreen = MainScreen({320, 480}, scale);
        window = std::make_unique<QWidget>();
        window->setGeometry(0, 0, 320, 480);
        overlay = std::make_unique<StampViewController>(clock);
        overlay->setScreen(phoneScreen);
        overlay->setPaintingDelegate(&painting);
        overlay->setToolkitDelegate(&toolkit);
        overlay->view()->setParent(window.get());
        overlay->view()->setGeometry(0, 0, 320, 480);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The overlay is destroyed before the window that holds its view as a child widget. Loops call
    // this directly to start each case over, but `painting` and its recorded stamps are kept.
    void TearDown() override
    {
        overlay.reset();
        window.reset();
    }

    // Hands the overlay a `w` x `h` point picture drawn at the screen's scale. If a stamp is
    // already being placed, this fixes that one first, as `ASecondStampFixesTheFirstWhereItStands`
    // expects.
    void place(int w = 100, int h = 80)
    {
        overlay->view()->show();
        overlay->resetImageViewWithImage(twoColourPicture(w, h, phoneScreen.scale()));
    }

    // Touch and wheel input goes to the scroll view's viewport rather than to the overlay's outer
    // view.
    QWidget *viewport() const { return overlay->scrollView()->viewport(); }

    // Two fingers: the first held at `centre`, the second on a circle about it, turned by
    // `degrees` in steps and then lifted.
    void turn(QPointF centre, qreal degrees)
    {
        QPointingDevice *device = testsupport::touchDevice();
        const qreal radius = 60.0;
        auto second = [&](qreal angle) {
            const qreal a = qDegreesToRadians(angle);
            return (centre + QPointF(std::cos(a), std::sin(a)) * radius).toPoint();
        };
        QTest::touchEvent(viewport(), device).press(0, centre.toPoint()).press(1, second(0));
        // Positions alone cannot tell a 370-degree turn from a 10-degree one, so the second finger
        // moves in steps of at most 10 degrees: 90 degrees takes 9 steps and 370 takes 37. Because
        // y grows downwards, positive angles turn clockwise on screen.
        const int steps = int(std::ceil(std::abs(degrees) / 10.0));
        for (int i = 1; i <= steps; ++i)
            QTest::touchEvent(viewport(), device)
                .stationary(0)
                .move(1, second(degrees * i / steps));
        QTest::touchEvent(viewport(), device).stationary(0).release(1, second(degrees));
        QTest::touchEvent(viewport(), device).release(0, centre.toPoint());
        QCoreApplication::processEvents();
    }

    // Two fingers on a horizontal line about `centre`, from `from` apart to `to` apart.
    void pinch(QPointF centre, qreal from, qreal to)
    {
        QPointingDevice *device = testsupport::touchDevice();
        auto at = [&](qreal distance, int finger) {
            // Finger 0 sits half the distance left of `centre` and finger 1 half to the right.
            // Going from 120 to 60 apart halves their spacing in ten equal steps.
            return (centre + QPointF((finger ? 0.5 : -0.5) * distance, 0)).toPoint();
        };
        QTest::touchEvent(viewport(), device).press(0, at(from, 0)).press(1, at(from, 1));
        for (int i = 1; i <= 10; ++i) {
            const qreal d = from + (to - from) * i / 10.0;
            QTest::touchEvent(viewport(), device).move(0, at(d, 0)).move(1, at(d, 1));
        }
        QTest::touchEvent(viewport(), device).release(0, at(to, 0)).release(1, at(to, 1));
        QCoreApplication::processEvents();
    }

    // Sends a single event at the box's centre carrying `notches` times 120 of wheel delta, not
    // one event per notch, and reports whether the overlay accepted it.
    bool ctrlWheel(int notches)
    {
        const QPointF p = overlay->boxFrame().center();
        QWheelEvent event(p, viewport()->mapToGlobal(p), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
        return event.isAccepted();
    }

    // Passed to the overlay at construction. `advance` lets a test run out the wheel idle interval
    // without waiting in real time.
    ManualGestureClock clock;
    // Records each stamp handed to it and supplies `zoom` and `offset`. It outlives `TearDown`, so
    // looping tests clear `stamps` themselves.
    FakePainting painting;
    FakeToolkit toolkit;
    std::unique_ptr<QWidget> window;
    MainScreen phoneScreen;
    // Declared last, so even without `TearDown` it is destroyed before the screen and the window.
    std::unique_ptr<StampViewController> overlay;
};

} // namespace

// A 100 x 80 picture gets a 150 x 120 box, with the picture centred at (25, 20), that is (150 -
// 100) / 2 and (120 - 80) / 2. Placing alone hands nothing to the painting.
TEST_F(StampPlacement, ANewStampStartsInABoxHalfAsLargeAgainBelowTheTop)
{
    open();
    place(100, 80);
    EXPECT_TRUE(overlay->isPlacing());
    EXPECT_EQ(overlay->boxFrame(), QRectF(0, 36, 150, 120));
    EXPECT_EQ(overlay->boxView()->rect(), QRectF(0, 0, 150, 120));
    EXPECT_EQ(overlay->imageView()->pos(), QPointF(25, 20));
    EXPECT_EQ(overlay->imageView()->boundingRect().size(), QSizeF(100, 80));
    EXPECT_EQ(overlay->shownRotation(), 0.0);
    EXPECT_EQ(overlay->currentRotation(), 0.0f);
    EXPECT_EQ(overlay->imgScale(), 1.0f);
    EXPECT_EQ(overlay->scrollView()->zoomScale(), 1.0);
    EXPECT_TRUE(painting.stamps.empty());
}

namespace {

// What the overlay's viewport repaints.
class PaintRecorder : public QObject {
public:
    // Union of every region repainted while the filter is installed.
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets each paint event go on to the viewport unchanged.
        return false;
    }
};

} // namespace

// The overlay is see-through: all it repaints, the painting under it repaints too. A moving
// stamp repaints where its picture was and is, not the larger box round it.
TEST_F(StampPlacement, AMovingStampRepaintsOnlyWhereItsPictureWasAndIs)
{
    open();
    place(100, 80);
    QTest::qWait(50);
    ZoomingScrollView *scroll = overlay->scrollView();
    auto pictureOnScreen = [&] {
        return scroll->mapFromScene(overlay->imageView()->sceneBoundingRect()).boundingRect();
    };
    const QRect before = pictureOnScreen();
    PaintRecorder recorder;
    viewport()->installEventFilter(&recorder);
    // Shifts the box's centre by (12, 9), so the picture's old and new places overlap.
    overlay->centreOn(overlay->boxFrame().center() + QPointF(12, 9));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }, 2000));
    viewport()->removeEventFilter(&recorder);
    const QRect after = pictureOnScreen();
    EXPECT_NE(after, before);
    // The view's own allowance for smoothed edges: a couple of pixels round each.
    const QRegion allowed = QRegion(before.adjusted(-3, -3, 3, 3)) + after.adjusted(-3, -3, 3, 3);
    // Nothing outside the two padded rectangles may be repainted, and the next check requires both
    // unpadded rectangles to be covered in full.
    EXPECT_EQ(recorder.painted - allowed, QRegion()) << "painted beyond the picture";
    EXPECT_TRUE((QRegion(before) + after - recorder.painted).isEmpty())
        << "the picture shows whole";
}

TEST_F(StampPlacement, FixingHandsTheBoxUpsideDownAtThePaintingsZoomAndOffset)
{
    // The painting gets the box at its size divided by the painting's zoom, so 150 x 120 at zoom 2
    // is 75 x 60. Its corner is the offset plus the box's corner (0, 36), e.g. (100, 50) + (0, 36)
    // = (100, 86).
    const struct {
        qreal screenScale;
        float zoom;
        QPointF offset;
        QSizeF points;
        QPointF at;
    } cases[] = {
        {1.0, 1.0f, {0, 0}, {150, 120}, {0, 36}},
        {1.0, 2.0f, {100, 50}, {75, 60}, {100, 86}},
        // A scale-2 screen gets the picture at its full resolution.
        {2.0, 1.0f, {0, 0}, {150, 120}, {0, 36}},
        {2.0, 2.0f, {100, 50}, {75, 60}, {100, 86}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.screenScale << " zoom " << c.zoom);
        open(c.screenScale);
        painting.zoom = c.zoom;
        painting.offset = c.offset;
        place(100, 80);
        overlay->acceptAction();
        ASSERT_EQ(painting.stamps.size(), 1u);
        const FakePainting::Stamp stamp = painting.stamps.front();
        EXPECT_EQ(stamp.at, c.at);
        EXPECT_EQ(stamp.scale, 1.0f);
        EXPECT_EQ(stamp.image.devicePixelRatio(), c.screenScale);
        // Pixel size is points times screen scale, so 75 x 60 points at scale 2 is 150 x 120
        // pixels.
        EXPECT_EQ(stamp.image.size(), (c.points * c.screenScale).toSize());
        // The picture fills rows 20..100 of the box's 120, red above blue; handed upside down.
        const QImage &image = stamp.image;
        // `k` maps the box's 120 rows onto the image's rows: with 60 rows, box row 90 lands on
        // image row 45. Red box row 30 is looked for at 120 - 30 because the image is flipped.
        const qreal k = image.height() / 120.0;
        const int x = image.width() / 2;
        EXPECT_EQ(pixelAt(image, x, int((120 - 30) * k)), kRed);
        EXPECT_EQ(pixelAt(image, x, int((120 - 90) * k)), kBlue);
        // Row 5 falls in a transparent margin band either way up. Column 1 stays inside the
        // 25-point side margin at every size here, even the 12.5 pixels it becomes at 75 x 60.
        EXPECT_EQ(pixelAt(image, x, int(5 * k)).a, 0) << "the box's margin stays clear";
        EXPECT_EQ(pixelAt(image, 1, image.height() / 2).a, 0);
        EXPECT_FALSE(overlay->view()->isVisible());
        EXPECT_FALSE(overlay->isPlacing());
        // Starts the next case from a new overlay and window. `TearDown` keeps the fake's stamps,
        // so they are cleared by hand.
        TearDown();
        painting.stamps.clear();
    }
}

TEST_F(StampPlacement, APinchIsHeldBetweenATenthAndFullSize)
{
    open();
    place();
    // Growing past the picture's own size is not possible.
    EXPECT_TRUE(ctrlWheel(1));
    EXPECT_EQ(overlay->scrollView()->zoomScale(), 1.0);
    for (int i = 0; i < 15; ++i)
        ctrlWheel(-1);
    EXPECT_DOUBLE_EQ(overlay->scrollView()->zoomScale(), 0.1);
    // `zoomScale` follows each notch at once, while `imgScale` takes the new value only after the
    // clock passes the recognizer's wheel idle interval.
    clock.advance(overlay->scrollView()->pinchGestureRecognizer()->wheelIdleInterval());
    EXPECT_FLOAT_EQ(overlay->imgScale(), 0.1f);
    for (int i = 0; i < 15; ++i)
        ctrlWheel(1);
    clock.advance(overlay->scrollView()->pinchGestureRecognizer()->wheelIdleInterval());
    EXPECT_FLOAT_EQ(overlay->imgScale(), 1.0f);
    EXPECT_EQ(overlay->boxFrame(), QRectF(0, 36, 150, 120)) << "shrunk and grown about its centre";
}

TEST_F(StampPlacement, AStampPinchedToHalfIsHandedAtHalfSizeAtTheScaledBoxsCorner)
{
    open();
    place();
    const QPointF centre = overlay->boxFrame().center(); // (75, 96)
    // Bringing the fingers from 120 to 60 apart asks for half size. The 0.02 of slack allows for
    // finger positions rounded to whole points.
    pinch(centre, 120, 60);
    EXPECT_NEAR(overlay->imgScale(), 0.5, 0.02);
    const QRectF frame = overlay->boxFrame();
    EXPECT_NEAR(frame.center().x(), centre.x(), 1e-6) << "the box shrinks about its centre";
    EXPECT_NEAR(frame.center().y(), centre.y(), 1e-6);
    overlay->acceptAction();
    ASSERT_EQ(painting.stamps.size(), 1u);
    const FakePainting::Stamp &stamp = painting.stamps.front();
    // The corner handed is the shrunk box's corner, not the placed one. Halving a 150 x 120 box
    // about (75, 96) gives 75 x 60 with its corner at (37.5, 66).
    EXPECT_EQ(stamp.at, frame.topLeft());
    EXPECT_NEAR(stamp.scale, 0.5, 0.02);
    // The box's size as it shows.
    EXPECT_NEAR(stamp.image.width(), frame.width(), 1.0);
    EXPECT_NEAR(stamp.image.height(), frame.height(), 1.0);
}

TEST_F(StampPlacement, TurnsAddUpAndAWholeTurnIsDroppedOnlyAbove)
{
    // Past 360 one whole turn is dropped: 370 becomes 10, and 200 + 200 = 400 becomes 40. Going
    // the other way, -200 + -200 stays -400.
    const struct {
        std::vector<qreal> turns; // degrees, one gesture each
        qreal expected;           // degrees
    } cases[] = {
        {{370}, 10},
        {{-30}, -30},
        {{200, 200}, 40},
        {{-200, -200}, -400}, // below zero nothing is taken away
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        open();
        place();
        // Each angle is its own two-finger gesture about the box's current centre, so successive
        // gestures add up.
        for (qreal degrees : c.turns)
            turn(overlay->boxFrame().center(), degrees);
        // Fingers land on whole points: each gesture may be off by a degree.
        EXPECT_NEAR(qRadiansToDegrees(double(overlay->currentRotation())), c.expected,
                    1.5 * double(c.turns.size()));
        TearDown();
    }
}

TEST_F(StampPlacement, TheTurnShowsWhileTwoFingersTurnAndTheFixedStampIsTurned)
{
    open();
    // A 100 x 100 picture gives a 150 x 150 box, so 75 is its middle column and 30 points to
    // either side still falls within the picture's columns 25 to 125.
    place(100, 100);
    turn(overlay->boxFrame().center(), 90);
    // `shownRotation` is checked after the gesture but before fixing, while the stamp is still
    // being placed.
    EXPECT_NEAR(qRadiansToDegrees(overlay->shownRotation()), 90, 0.5);
    overlay->acceptAction();
    ASSERT_EQ(painting.stamps.size(), 1u);
    // Red was on top; turned a quarter clockwise it is on the right, handed upside down.
    const QImage &image = painting.stamps.front().image;
    const int y = image.height() / 2;
    EXPECT_EQ(pixelAt(image, 75 + 30, y), kRed);
    EXPECT_EQ(pixelAt(image, 75 - 30, y), kBlue);
}

TEST_F(StampPlacement, ShiftWheelTurnsTheStamp)
{
    open();
    place();
    const QPointF p = overlay->boxFrame().center();
    // One shift notch of 120 turns by 15 degrees. The shown turn changes at once, while
    // `currentRotation` changes only after a second on the gesture clock.
    QWheelEvent event(p, viewport()->mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &event);
    EXPECT_NEAR(qRadiansToDegrees(overlay->shownRotation()), 15, 0.01);
    clock.advance(1000);
    EXPECT_NEAR(qRadiansToDegrees(double(overlay->currentRotation())), 15, 0.01);
}

TEST_F(StampPlacement, OneFingerOrTheMouseMovesTheBoxWithoutLimits)
{
    for (bool finger : {false, true}) {
        SCOPED_TRACE(finger ? "finger" : "mouse");
        open();
        place();
        // The box's centre. From here to (300, 470) is (225, 374), moving the corner from (0, 36)
        // to (225, 410). The 150 x 120 box then ends at (375, 530), past the 320 x 480 window.
        const QPoint from(75, 96);
        const std::vector<QPoint> path = {{90, 110}, {150, 200}, {300, 470}};
        if (finger) {
            QPointingDevice *device = testsupport::touchDevice();
            QTest::touchEvent(viewport(), device).press(0, from);
            for (QPoint p : path)
                QTest::touchEvent(viewport(), device).move(0, p);
            QTest::touchEvent(viewport(), device).release(0, path.back());
        } else {
            QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
            for (QPoint p : path)
                QTest::mouseMove(viewport(), p);
            QTest::mouseRelease(viewport(), Qt::LeftButton, {}, path.back());
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(overlay->boxFrame().topLeft(), QPointF(225, 410));
        EXPECT_TRUE(painting.stamps.empty()) << "moving draws nothing";
        TearDown();
    }
}

TEST_F(StampPlacement, ADoubleTapFixesTheStampAndHidesThePanelsButtons)
{
    open();
    place();
    // Anywhere on the overlay, not only on the box.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(250, 400));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(250, 400));
    QCoreApplication::processEvents();
    EXPECT_EQ(painting.stamps.size(), 1u);
    EXPECT_EQ(toolkit.stampButtonHides, 1);
    EXPECT_FALSE(overlay->view()->isVisible());
}

TEST_F(StampPlacement, ASecondStampFixesTheFirstWhereItStands)
{
    open();
    place(100, 80);
    // The first box, moved by (40, 60) from (0, 36), is expected at (40, 96) and still 150 x 120
    // after the key turn. The 60 x 60 picture then starts over in a 90 x 90 box with no turn.
    overlay->boxView()->moveBy(40, 60);
    QTest::keyClick(overlay->scrollView(), Qt::Key_BracketRight);
    place(60, 60);
    ASSERT_EQ(painting.stamps.size(), 1u);
    EXPECT_EQ(painting.stamps.front().at, QPointF(40, 96));
    EXPECT_EQ(painting.stamps.front().image.size(), QSize(150, 120));
    EXPECT_EQ(overlay->boxFrame(), QRectF(0, 36, 90, 90));
    EXPECT_EQ(overlay->shownRotation(), 0.0);
    EXPECT_EQ(overlay->currentRotation(), 0.0f);
    EXPECT_TRUE(overlay->isPlacing());
}

TEST_F(StampPlacement, NothingIsHandedWithoutAPictureOrOffThePainting)
{
    open();
    // With nothing placed, fixing, an empty picture and `acceptImage` each hand nothing, and an
    // empty picture does not start placing.
    overlay->acceptAction();
    overlay->resetImageViewWithImage(QImage());
    EXPECT_FALSE(overlay->isPlacing());
    overlay->acceptImage();
    EXPECT_TRUE(painting.stamps.empty());
    // Fixing after a cancel hands nothing either.
    place();
    overlay->cancelAction();
    overlay->acceptImage();
    EXPECT_TRUE(painting.stamps.empty());

    // Dragged wholly off the painting, a stamp would leave nothing in it: nothing is recorded.
    // At the painting's zoom 2 the painting ends at (640, 960) in its content. The 100 x 80
    // picture lies in the middle of a box half as large again, so its painted part spans
    // (12.5, 10) to (62.5, 50) of the box's corner on the painting: the box's transparent
    // margin overlapping the painting is not enough.
    const struct {
        QPointF to;
        bool handed;
    } cases[] = {
        {{-75, 36}, false}, {{320, 36}, false}, {{0, 480}, false}, {{-64, 36}, false},
        {{310, 36}, false}, {{0, 472}, false},  {{0, -52}, false}, {{-61, 36}, true},
        {{306, 36}, true},  {{0, 468}, true},   {{0, -48}, true},  {{319, 479}, false},
        {{300, 460}, true},
    };
    for (const qreal scale : {1.0, 2.0}) {
        // Resetting the overlay and then the window keeps the order `TearDown` uses. Assigning new
        // ones in `open` alone would destroy the old window while the old overlay still exists.
        overlay.reset();
        window.reset();
        open(scale);
        painting.zoom = 2.0f;
        for (const auto &c : cases) {
            place();
            // Each `to` is the box's corner on a painting spanning 320 x 480, placed on the
            // overlay at twice that for zoom 2. Along x, -64 + 62.5 = -1.5 leaves the picture just
            // left of the painting, while -61 + 62.5 = 1.5 keeps a strip inside. Likewise 310 +
            // 12.5 = 322.5 is past 320 and 306 + 12.5 = 318.5 is not.
            overlay->boxView()->setPos(c.to * 2.0);
            overlay->acceptAction();
            EXPECT_EQ(painting.stamps.size(), c.handed ? 1u : 0u)
                << "scale " << scale << " at " << c.to.x() << ", " << c.to.y();
            painting.stamps.clear();
        }
    }
}
