/*
 * Tests ZoomingScrollView set up as the painting screen uses it: a delegate that records each zoom
 * callback and the scale it saw, plus a one-touch tap, a two-touch tap and a one-touch pan
 * recognizer on the same manual clock. Tests drive the view through setters, synthetic touch
 * sequences and wheel events. They then check the zoom limits, offset clamping, the
 * viewport-to-content mapping, the order of delegate calls and which recognizers stayed silent.
 * Because the clock only moves when a test advances it, a Ctrl-wheel zoom ends only after the test
 * steps past the wheel idle interval.
 */
#include "UiTestSupport.h"

#include "ManualGestureClock.h"
#include "TestSupport.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/ZoomingScrollView.h"
#include "platform/ui/ZoomingScrollViewDelegate.h"

#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <QTest>

using uitest::ActionLog;
using uitest::State;

namespace {

// Hands the fixture's board to the view as its zoomed item and logs each callback. A callback for
// any other item is logged under a distinct name, so the expected call lists also check which item
// was zoomed.
struct RecordingDelegate : ZoomingScrollViewDelegate {
    QGraphicsItem *board = nullptr;
    QStringList calls;
    std::vector<qreal> scales; // the zoom scale seen by each call

    QGraphicsItem *viewForZooming(ZoomingScrollView *) override { return board; }
    void scrollViewWillBeginZooming(ZoomingScrollView *sv, QGraphicsItem *view) override
    {
        calls << (view == board ? "willBegin" : "willBegin(wrong view)");
        scales.push_back(sv->zoomScale());
    }
    void scrollViewDidZoom(ZoomingScrollView *sv) override
    {
        // Consecutive didZoom calls are merged into one entry, so the expected lists do not depend
        // on how many zoom steps a gesture produces. Every call still adds to scales.
        if (calls.isEmpty() || calls.last() != "didZoom")
            calls << "didZoom";
        scales.push_back(sv->zoomScale());
    }
    void scrollViewDidEndZooming(ZoomingScrollView *, QGraphicsItem *view, qreal scale) override
    {
        calls << (view == board ? "didEnd" : "didEnd(wrong view)");
        scales.push_back(scale);
    }
};

// The painting screen's arrangement: a 320 x 480 scroll view zooming a white board of its size,
// 0.8 to 16 times, with the screen's own taps on it.
class ZoomingScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scrollView.resize(320, 480);
        board = new QGraphicsRectItem(0, 0, 320, 480);
        board->setPen(Qt::NoPen);
        board->setBrush(Qt::white);
        scrollView.scene()->addItem(board);
        delegate.board = board;
        scrollView.setDelegate(&delegate);
        scrollView.setMinimumZoomScale(0.8);
        scrollView.setMaximumZoomScale(16.0);
        scrollView.setContentSize(QSizeF(320, 480));
        // Kept short. The Ctrl-wheel test advances the manual clock by exactly this interval to
        // end the wheel zoom.
        scrollView.pinchGestureRecognizer()->setWheelIdleInterval(20);
        tap = new TapGestureRecognizer(&scrollView, clock);
        twoFingerTap = new TapGestureRecognizer(&scrollView, clock);
        // The two tap recognizers differ only in touch count, and the pan takes at most one touch.
        // A two-finger drag should therefore reach none of them, which the logs' empty() checks
        // below confirm.
        twoFingerTap->setNumberOfTouchesRequired(2);
        paintPan = new PanGestureRecognizer(&scrollView, clock);
        paintPan->setMaximumNumberOfTouches(1);
        tapLog = std::make_unique<ActionLog>(tap, &scrollView);
        twoLog = std::make_unique<ActionLog>(twoFingerTap, &scrollView);
        panLog = std::make_unique<ActionLog>(paintPan, &scrollView);
        scrollView.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scrollView));
    }
    QWidget *viewport() { return scrollView.viewport(); }
    auto touch() { return QTest::touchEvent(viewport(), uitest::touchScreen()); }
    void tapAt(QPoint p)
    {
        touch().press(0, p);
        touch().release(0, p);
    }

    ManualGestureClock clock; // before the view, which keeps it
    ZoomingScrollView scrollView{clock};
    QGraphicsRectItem *board;
    RecordingDelegate delegate;
    TapGestureRecognizer *tap, *twoFingerTap;
    PanGestureRecognizer *paintPan;
    std::unique_ptr<ActionLog> tapLog, twoLog, panLog;
};

TEST_F(ZoomingScrollViewTest, ZoomIsHeldWithinItsLimits)
{
    // Pairs of requested and expected scale: 0.5 is raised to the 0.8 minimum, 20.0 is cut to the
    // 16.0 maximum, and in-range values pass through unchanged.
    const std::pair<qreal, qreal> cases[] = {{0.5, 0.8}, {0.8, 0.8}, {2.0, 2.0}, {20.0, 16.0}};
    for (const auto &[asked, expected] : cases) {
        scrollView.setZoomScale(asked);
        EXPECT_DOUBLE_EQ(scrollView.zoomScale(), expected) << asked;
        EXPECT_DOUBLE_EQ(board->scale(), expected);
        // The content size follows the scale. At 2.0, for example, the 320 x 480 board gives 640 x
        // 960.
        EXPECT_EQ(scrollView.contentSize(), QSizeF(320 * expected, 480 * expected));
    }
    // A pinch far past the limit stops there too.
    for (int i = 0; i < 20; ++i)
        uitest::wheel(viewport(), QPointF(10, 10), QPoint(0, 120), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(scrollView.zoomScale(), 16.0);
}

TEST_F(ZoomingScrollViewTest, TouchesMapToContentAtZoomAndOffset)
{
    scrollView.setZoomScale(2.0);
    scrollView.setContentOffset(QPointF(100, 50));
    EXPECT_EQ(scrollView.contentOffset(), QPointF(100, 50));
    // The content point is the offset plus the viewport point: (100, 50) + (200, 200) = (300,
    // 250).
    EXPECT_EQ(scrollView.contentPointFromViewport(QPointF(200, 200)), QPointF(300, 250));
    // What is drawn there is the scene at that content point.
    EXPECT_EQ(scrollView.mapToScene(QPoint(200, 200)), QPointF(300, 250));

    tapAt(QPoint(200, 200));
    ASSERT_EQ(tapLog->states(), std::vector<State>({State::Ended}));
    const QPointF p = tapLog->steps[0].location; // in the scroll view: content coordinates
    EXPECT_EQ(p, QPointF(300, 250));
    // Dividing by zoom 2.0 turns content (300, 250) into canvas (150, 125). The recognizer's own
    // viewport location stays the raw (200, 200).
    EXPECT_EQ(p / scrollView.zoomScale(), QPointF(150, 125)); // the canvas point
    EXPECT_EQ(tap->locationInView(viewport()), QPointF(200, 200));

    // Fractional offsets are kept, not rounded to whole points.
    scrollView.setContentOffset(QPointF(10.5, 20.25));
    EXPECT_EQ(scrollView.mapToScene(QPoint(0, 0)), QPointF(10.5, 20.25));
}

TEST_F(ZoomingScrollViewTest, ContentOffsetStaysWithinTheContent)
{
    scrollView.setContentOffset(QPointF(30, 30));
    EXPECT_EQ(scrollView.contentOffset(), QPointF(0, 0)); // zoom 1: nothing to scroll
    scrollView.setZoomScale(2.0);
    scrollView.setContentOffset(QPointF(1000, -5));
    // At zoom 2 the content is 640 x 960 in a 320 x 480 view, so the offset is clamped to 0..320
    // by 0..480. x = 1000 becomes 320 and y = -5 becomes 0.
    EXPECT_EQ(scrollView.contentOffset(), QPointF(320, 0));
    scrollView.setZoomScale(1.0);
    // At zoom 1 the content again fits the view exactly, so the offset falls back to the origin.
    EXPECT_EQ(scrollView.contentOffset(), QPointF(0, 0));
}

TEST_F(ZoomingScrollViewTest, BoardCentredBelowZoomOneMapsItsCornerToTheCanvasOrigin)
{
    scrollView.setZoomScale(0.8);
    const QRectF frame = scrollView.zoomViewFrame();
    // At zoom 0.8 the frame is 320 * 0.8 = 256 wide and 480 * 0.8 = 384 high, which leaves margins
    // of (32, 48) when centred.
    EXPECT_EQ(frame.size(), QSizeF(256, 384));
    const QPointF margin((320 - frame.width()) * 0.5, (480 - frame.height()) * 0.5);
    scrollView.setZoomViewOrigin(margin);
    EXPECT_EQ(scrollView.zoomViewFrame(), QRectF(32, 48, 256, 384));
    EXPECT_EQ(scrollView.contentOffset(), QPointF(0, 0));

    tapAt(QPoint(32, 48));
    ASSERT_EQ(tapLog->steps.size(), 1u);
    // With a zero offset, the tap at viewport (32, 48) is content (32, 48). Subtracting the margin
    // and dividing by 0.8 gives the board's corner (0, 0).
    EXPECT_EQ((tapLog->steps[0].location - margin) / 0.8, QPointF(0, 0));
    // The board is drawn where the mapping says.
    EXPECT_EQ(scrollView.mapToScene(QPoint(32, 48)), QPointF(32, 48));
    EXPECT_EQ(board->mapFromScene(QPointF(32, 48)), QPointF(0, 0));
}

TEST_F(ZoomingScrollViewTest, CtrlWheelZoomsAboutThePointerAndReportsTheZooming)
{
    const QPointF pointer(160, 240);
    uitest::wheel(viewport(), pointer, QPoint(0, 120), Qt::ControlModifier);
    uitest::wheel(viewport(), pointer, QPoint(0, 120), Qt::ControlModifier);
    // Both notches fall into one zoom: one willBegin and a single merged didZoom, with no didEnd
    // while the clock stands still.
    EXPECT_EQ(delegate.calls, QStringList({"willBegin", "didZoom"}));
    clock.advance(scrollView.pinchGestureRecognizer()->wheelIdleInterval());
    EXPECT_EQ(delegate.calls, QStringList({"willBegin", "didZoom", "didEnd"}));
    EXPECT_DOUBLE_EQ(delegate.scales.front(), 1.0); // before the first step
    // Two notches take the scale from 1.0 to 1.5625, which is 1.25 × 1.25.
    EXPECT_DOUBLE_EQ(delegate.scales.back(), 1.5625);
    EXPECT_DOUBLE_EQ(scrollView.zoomScale(), 1.5625);
    // The board point under the pointer is still under it.
    EXPECT_EQ(board->mapFromScene(scrollView.contentPointFromViewport(pointer)), QPointF(160, 240));
    EXPECT_FALSE(scrollView.isZooming());
}

TEST_F(ZoomingScrollViewTest, TwoFingerPinchZoomsWithoutTappingOrPainting)
{
    // The fingers start 100 apart and end 200 apart, which doubles the scale to 2.0.
    touch().press(0, QPoint(110, 240)).press(1, QPoint(210, 240));
    touch().move(0, QPoint(90, 240)).move(1, QPoint(230, 240));
    touch().move(0, QPoint(60, 240)).move(1, QPoint(260, 240));
    touch().release(0, QPoint(60, 240)).release(1, QPoint(260, 240));
    EXPECT_EQ(delegate.calls, QStringList({"willBegin", "didZoom", "didEnd"}));
    EXPECT_DOUBLE_EQ(scrollView.zoomScale(), 2.0);
    // None of the three recognizers receives the two-finger pinch.
    EXPECT_TRUE(tapLog->empty());
    EXPECT_TRUE(twoLog->empty());
    EXPECT_TRUE(panLog->empty());
}

TEST_F(ZoomingScrollViewTest, PinchingWhileMovingKeepsTheHeldPointUnderTheFingers)
{
    scrollView.setZoomScale(1.5);
    scrollView.setContentOffset(QPointF(40, 60));
    const QPointF held = board->mapFromScene(scrollView.contentPointFromViewport({160, 240}));
    touch().press(0, QPoint(110, 240)).press(1, QPoint(210, 240));
    // The finger gap grows from 100 to 160 to 200, so zoom 1.5 becomes 3.0. The midpoint moves
    // from (160, 240) to (160, 280), so the held board point is looked up at the new midpoint.
    touch().move(0, QPoint(80, 260)).move(1, QPoint(240, 260));
    touch().move(0, QPoint(60, 280)).move(1, QPoint(260, 280));
    EXPECT_DOUBLE_EQ(scrollView.zoomScale(), 3.0);
    const QPointF now = board->mapFromScene(scrollView.contentPointFromViewport({160, 280}));
    EXPECT_NEAR(now.x(), held.x(), 1e-9);
    EXPECT_NEAR(now.y(), held.y(), 1e-9);
    touch().release(0, QPoint(60, 280)).release(1, QPoint(260, 280));

    // Afterwards a two-finger drag alone moves the content with the fingers.
    const QPointF before = scrollView.contentOffset();
    touch().press(0, QPoint(100, 100)).press(1, QPoint(200, 100));
    touch().move(0, QPoint(80, 70)).move(1, QPoint(180, 70));
    touch().release(0, QPoint(80, 70)).release(1, QPoint(180, 70));
    // Both fingers move by (-20, -30), so the offset grows by (20, 30) and the content follows the
    // fingers.
    EXPECT_EQ(scrollView.contentOffset(), before + QPointF(20, 30));
    EXPECT_DOUBLE_EQ(scrollView.zoomScale(), 3.0);
}

TEST_F(ZoomingScrollViewTest, OnlyTwoFingersOrTheWheelScroll)
{
    scrollView.setZoomScale(2.0);
    scrollView.setContentOffset(QPointF(100, 100));

    // A single touch goes to the one-touch pan, which is the painting stroke, so the view does not
    // scroll.
    touch().press(0, QPoint(100, 100));
    touch().move(0, QPoint(150, 150));
    touch().release(0, QPoint(150, 150));
    EXPECT_EQ(scrollView.contentOffset(), QPointF(100, 100)); // one finger paints
    EXPECT_FALSE(panLog->empty());
    panLog->steps.clear();

    touch().press(0, QPoint(100, 100)).press(1, QPoint(200, 100));
    touch().move(0, QPoint(85, 90)).move(1, QPoint(185, 90));
    touch().move(0, QPoint(70, 80)).move(1, QPoint(170, 80));
    touch().release(0, QPoint(70, 80)).release(1, QPoint(170, 80));
    // The fingers move (-30, -20) in total, so the offset goes from (100, 100) to (130, 120)
    // without triggering the two-touch tap.
    EXPECT_EQ(scrollView.contentOffset(), QPointF(130, 120));
    EXPECT_TRUE(twoLog->empty());
    EXPECT_TRUE(panLog->empty());

    uitest::wheel(viewport(), QPointF(10, 10), QPoint(0, -120));
    // A plain wheel notch of -120 with no modifier scrolls down by one kWheelScrollStep and leaves
    // the zoom unchanged.
    EXPECT_EQ(scrollView.contentOffset(), QPointF(130, 120 + ZoomingScrollView::kWheelScrollStep));
    EXPECT_DOUBLE_EQ(scrollView.zoomScale(), 2.0);
}

TEST_F(ZoomingScrollViewTest, AnimatedZoomResetArrives)
{
    scrollView.setZoomScale(3.0);
    scrollView.setContentOffset(QPointF(200, 300));
    scrollView.setZoomScale(1.0, true);
    // With animation on, the scale is still above 1.0 right after the call. The test then waits up
    // to 2000 ms for it to reach 1.0.
    EXPECT_GT(scrollView.zoomScale(), 1.0); // not yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrollView.zoomScale() == 1.0; }, 2000));
    EXPECT_EQ(scrollView.contentOffset(), QPointF(0, 0));

    scrollView.setZoomScale(0.8);
    scrollView.setZoomViewOrigin(QPointF(32, 48), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->pos() == QPointF(32, 48); }, 2000));
}

TEST_F(ZoomingScrollViewTest, DrawsOnlyTheZoomedContentOverATransparentBackground)
{
    board->setRect(0, 0, 100, 100);
    board->setBrush(Qt::red);
    // A 100 x 100 board at zoom 2 covers 200 x 200 points. Rendering at scale 2 makes that 400 x
    // 400 pixels of a 640 x 960 image.
    scrollView.setZoomScale(2.0); // 200 x 200 points on screen
    const QImage image = ViewRenderer::renderView(&scrollView, 2.0);
    ASSERT_EQ(image.size(), QSize(640, 960));
    // Pixel 390 lies inside the 400-pixel square and pixel 410 lies outside it. Outside the square
    // the image stays fully transparent, so only the board's pixels are opaque.
    EXPECT_EQ(testsupport::pixelAt(image, 390, 390), (testsupport::Argb{255, 255, 0, 0}));
    EXPECT_EQ(testsupport::pixelAt(image, 410, 410), (testsupport::Argb{0, 0, 0, 0}));
    EXPECT_EQ(testsupport::countOpaque(image), 400 * 400);
}

TEST_F(ZoomingScrollViewTest, DelegateThatIsGoneIsNotCalled)
{
    // The delegate is also a QObject, so deleting it clears the view's delegate.
    struct ObjectDelegate : QObject, RecordingDelegate {};
    auto *owner = new ObjectDelegate;
    owner->board = board;
    scrollView.setDelegate(owner);
    delete owner;
    EXPECT_EQ(scrollView.delegate(), nullptr);
    uitest::wheel(viewport(), QPointF(10, 10), QPoint(0, 120), Qt::ControlModifier);
    // With no delegate there is no view to zoom, so Ctrl-wheel input leaves the scale at 1.0.
    EXPECT_DOUBLE_EQ(scrollView.zoomScale(), 1.0); // nothing to zoom without a delegate
}

} // namespace
