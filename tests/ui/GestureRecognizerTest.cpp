/*
 * Exercises the touch, mouse, wheel and native-gesture recognizers on real Qt widgets, driving
 * them with synthesized events and a manual clock so that every time-dependent outcome (long
 * press, tap duration, double-tap interval, wheel idle end) is stepped exactly rather than waited
 * for. Each fixture attaches several recognizers to one shown view, and each recognizer gets an
 * ActionLog that records the state, location, touch count and one chosen value of every action it
 * sends. The recognizers on a view compete for the same events: the first to begin shuts the
 * others out unless a delegate allows them to run together. Tests then compare the logged state
 * sequences and values with worked numbers.
 */
#include "ManualGestureClock.h"
#include "UiTestSupport.h"

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/SystemGestureClock.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <numbers>

using uitest::ActionLog;
using uitest::State;

namespace {

// Used to turn degrees into radians. The rotation recognizer's values and the test geometry are
// compared in radians.
constexpr double kPi = std::numbers::pi;

// A shown view with the painting screen's recognizers on it: one-finger pan, one-finger tap,
// two- and three-finger taps, and a long press; time stands still until the test advances it.
class PaintingGesturesTest : public ::testing::Test {
protected:
    // The recognizers are created first and their logs after them, because each log is built from
    // its recognizer. The view is shown last.
    void SetUp() override
    {
        view.resize(320, 480);
        pan = new PanGestureRecognizer(&view, clock);
        pan->setMaximumNumberOfTouches(1);
        tap = new TapGestureRecognizer(&view, clock);
        twoFingerTap = new TapGestureRecognizer(&view, clock);
        twoFingerTap->setNumberOfTouchesRequired(2);
        threeFingerTap = new TapGestureRecognizer(&view, clock);
        threeFingerTap->setNumberOfTouchesRequired(3);
        longPress = new LongPressGestureRecognizer(&view, clock);
        // The setter takes seconds, so kPress in milliseconds is divided by 1000: 500 ms becomes
        // 0.5.
        longPress->setMinimumPressDuration(kPress / 1000.0);
        // The pan log's value is the horizontal translation since the press. A finger moved from x
        // 50 to x 90 logs 40.
        panLog = std::make_unique<ActionLog>(pan, &view, [this] { return pan->translation().x(); });
        tapLog = std::make_unique<ActionLog>(tap, &view);
        twoLog = std::make_unique<ActionLog>(twoFingerTap, &view);
        threeLog = std::make_unique<ActionLog>(threeFingerTap, &view);
        longLog = std::make_unique<ActionLog>(longPress, &view);
        view.show();
        // Synthesized events reach the widget only once its window is exposed. The ASSERT ends the
        // test early if that never happens.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Each call starts a fresh QTest touch sequence, which is sent when the temporary is destroyed
    // at the end of the statement. Fingers that stay down must therefore be listed with
    // stationary(), or they count as gone from that event.
    auto touch() { return QTest::touchEvent(&view, uitest::touchScreen()); }
    // Steps to one millisecond short of the press duration and checks that nothing has fired, then
    // steps the last millisecond and checks that it fires. This pins the long press to exactly
    // kPress ms.
    void holdPastLongPress()
    {
        clock.advance(kPress - 1);
        ASSERT_TRUE(longLog->empty());
        clock.advance(1);
        ASSERT_FALSE(longLog->empty());
    }
    // True when every log other than the given one is empty and the given one has at least one
    // step. Passing nullptr asks that all five logs be empty.
    bool onlyLogWithSteps(const ActionLog *log)
    {
        for (const ActionLog *other :
             {panLog.get(), tapLog.get(), twoLog.get(), threeLog.get(), longLog.get()}) {
            if (other != log && !other->empty())
                return false;
        }
        return log == nullptr || !log->empty();
    }

    // Press duration in milliseconds. SetUp converts it for the recognizer, and the tests advance
    // the manual clock by multiples of it.
    static constexpr int kPress = 500; // ms
    ManualGestureClock clock;
    QWidget view;
    PanGestureRecognizer *pan;
    TapGestureRecognizer *tap, *twoFingerTap, *threeFingerTap;
    LongPressGestureRecognizer *longPress;
    std::unique_ptr<ActionLog> panLog, tapLog, twoLog, threeLog, longLog;
};

// A release 3 points right and 1 down from the press is still inside the slop, so it is a tap, and
// the tap reports the release point.
TEST_F(PaintingGesturesTest, OneFingerTapByTouchAndByMouse)
{
    touch().press(0, QPoint(100, 120));
    touch().release(0, QPoint(103, 121));
    ASSERT_EQ(tapLog->states(), std::vector<State>({State::Ended}));
    EXPECT_EQ(tapLog->steps[0].location, QPointF(103, 121));
    EXPECT_TRUE(onlyLogWithSteps(tapLog.get()));

    // A mouse press and release at the same spot is a click, which the tap recognizer treats like
    // a one-finger touch.
    uitest::drag(&view, {QPointF(40, 50), QPointF(40, 50)});
    ASSERT_EQ(tapLog->states(), std::vector<State>({State::Ended, State::Ended}));
    EXPECT_EQ(tapLog->steps[1].location, QPointF(40, 50));
    // A double click's second press is a press too.
    uitest::mouse(&view, QEvent::MouseButtonDblClick, QPointF(40, 50), Qt::LeftButton,
                  Qt::LeftButton);
    // The double-click event pairs with this release to make a third tap.
    uitest::mouse(&view, QEvent::MouseButtonRelease, QPointF(40, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tapLog->steps.size(), 3u);
}

// Pan values are measured from the landing point. Began is logged at (50,50) with translation 0,
// and the final Changed at (90,60) carries 40, the horizontal distance 90 − 50.
TEST_F(PaintingGesturesTest, QuickDragIsAPanThatStartsWhereTheFingerLanded)
{
    touch().press(0, QPoint(50, 50));
    touch().move(0, QPoint(55, 52)); // within the slop: nothing yet
    EXPECT_TRUE(panLog->empty());
    // The first move past the slop yields both Began, at the landing point, and a Changed here, so
    // two moves and a release log four steps.
    touch().move(0, QPoint(70, 50));
    touch().move(0, QPoint(90, 60));
    touch().release(0, QPoint(90, 60));
    ASSERT_EQ(panLog->states(),
              std::vector<State>({State::Began, State::Changed, State::Changed, State::Ended}));
    EXPECT_EQ(panLog->steps[0].location, QPointF(50, 50));
    EXPECT_EQ(panLog->steps[1].location, QPointF(70, 50));
    EXPECT_EQ(panLog->steps[2].location, QPointF(90, 60));
    EXPECT_EQ(panLog->steps[0].value, 0.0);
    EXPECT_EQ(panLog->steps[2].value, 40.0);
    EXPECT_EQ(panLog->steps[0].touches, 1);
    // No tap and no long press, also after the long press's duration has passed.
    clock.advance(kPress * 2);
    EXPECT_TRUE(onlyLogWithSteps(panLog.get()));
}

// The mouse path produces the same four-step pan sequence as a touch drag, beginning at the press
// point.
TEST_F(PaintingGesturesTest, MouseDragIsAPan)
{
    uitest::drag(&view, {QPointF(10, 10), QPointF(30, 10), QPointF(30, 40)});
    ASSERT_EQ(panLog->states(),
              std::vector<State>({State::Began, State::Changed, State::Changed, State::Ended}));
    EXPECT_EQ(panLog->steps[0].location, QPointF(10, 10));
    EXPECT_EQ(panLog->steps[2].location, QPointF(30, 40));
    EXPECT_TRUE(onlyLogWithSteps(panLog.get()));
}

// The jitter of (3,2) on one finger stays within the slop, so the two-finger tap still succeeds
// and nothing else fires.
TEST_F(PaintingGesturesTest, TwoAndThreeFingerTapsAreOnlyThemselves)
{
    touch().press(0, QPoint(100, 100));
    touch().stationary(0).press(1, QPoint(160, 100));
    touch().move(0, QPoint(103, 102)).stationary(1); // a little jitter
    touch().release(0, QPoint(103, 102)).stationary(1);
    touch().release(1, QPoint(160, 100));
    ASSERT_EQ(twoLog->states(), std::vector<State>({State::Ended}));
    EXPECT_TRUE(onlyLogWithSteps(twoLog.get()));

    // Clearing here lets the later onlyLogWithSteps check require that twoLog stays empty during
    // the three-finger tap.
    twoLog->steps.clear();
    touch().press(0, QPoint(100, 100)).press(1, QPoint(150, 100)).press(2, QPoint(200, 100));
    touch().release(0, QPoint(100, 100)).release(1, QPoint(150, 100)).release(2, QPoint(200, 100));
    ASSERT_EQ(threeLog->states(), std::vector<State>({State::Ended}));
    // A multi-finger tap reports the centroid of its touches: x is (100+150+200)/3 = 150.
    EXPECT_EQ(threeLog->steps[0].location, QPointF(150, 100));
    EXPECT_TRUE(onlyLogWithSteps(threeLog.get()));
}

// With the right mouse button, a click at one spot is recognized as a two-finger tap at that spot.
TEST_F(PaintingGesturesTest, RightClickIsATwoFingerTap)
{
    uitest::drag(&view, {QPointF(80, 90), QPointF(80, 90)}, Qt::RightButton);
    ASSERT_EQ(twoLog->states(), std::vector<State>({State::Ended}));
    EXPECT_EQ(twoLog->steps[0].location, QPointF(80, 90));
    EXPECT_TRUE(onlyLogWithSteps(twoLog.get()));
}

// The small wobble before the timeout does not cancel the long press. Began is logged where the
// finger rests at that moment (63,70), and each later move logs a Changed.
TEST_F(PaintingGesturesTest, HeldFingerIsALongPressThatFollowsTheDrag)
{
    touch().press(0, QPoint(60, 70));
    touch().move(0, QPoint(63, 70)); // resting fingers wobble a little
    holdPastLongPress();
    touch().move(0, QPoint(100, 70));
    touch().move(0, QPoint(140, 90));
    touch().release(0, QPoint(140, 90));
    ASSERT_EQ(longLog->states(),
              std::vector<State>({State::Began, State::Changed, State::Changed, State::Ended}));
    EXPECT_EQ(longLog->steps[0].location, QPointF(63, 70));
    EXPECT_EQ(longLog->steps[2].location, QPointF(140, 90));
    EXPECT_TRUE(onlyLogWithSteps(longLog.get())); // no pan stroke, no tap
}

// A 15-point move before the timeout fails the long press and starts a pan instead, so advancing
// the clock afterwards fires nothing.
TEST_F(PaintingGesturesTest, LongPressFailsWhenTheFingerMovesOrLiftsEarly)
{
    touch().press(0, QPoint(60, 70));
    touch().move(0, QPoint(75, 70));
    clock.advance(kPress * 2);
    touch().release(0, QPoint(75, 70));
    EXPECT_TRUE(longLog->empty());
    EXPECT_FALSE(panLog->empty());

    // In the second part, lifting before the duration gives a plain tap, and the later clock
    // advance must not add a long press.
    panLog->steps.clear();
    touch().press(0, QPoint(60, 70));
    touch().release(0, QPoint(60, 70));
    clock.advance(kPress * 2);
    EXPECT_TRUE(onlyLogWithSteps(tapLog.get()));
}

// A second finger cancels the one-finger pan. The pan does not restart for the rest of that touch
// sequence, even after the second finger lifts.
TEST_F(PaintingGesturesTest, SecondFingerCancelsTheOneFingerPanUntilAllLift)
{
    touch().press(0, QPoint(50, 50));
    touch().move(0, QPoint(80, 50));
    touch().stationary(0).press(1, QPoint(200, 200));
    touch().move(0, QPoint(100, 50)).stationary(1);
    touch().release(1, QPoint(200, 200)).stationary(0);
    touch().move(0, QPoint(120, 50)); // the cancelled pan stays quiet for this touch sequence
    touch().release(0, QPoint(120, 50));
    EXPECT_EQ(panLog->states(),
              std::vector<State>({State::Began, State::Changed, State::Cancelled}));
    EXPECT_TRUE(onlyLogWithSteps(panLog.get()));

    // Once all fingers are up, a new sequence pans normally again.
    panLog->steps.clear();
    touch().press(0, QPoint(50, 50));
    touch().move(0, QPoint(80, 50));
    touch().release(0, QPoint(80, 50));
    EXPECT_EQ(panLog->states(), std::vector<State>({State::Began, State::Changed, State::Ended}));
}

// A disabled recognizer logs nothing. Re-enabling it before the delegate test isolates the veto as
// the only cause of the next empty log.
TEST_F(PaintingGesturesTest, DisabledAndVetoedRecognizersGetNothing)
{
    tap->setEnabled(false);
    touch().press(0, QPoint(10, 10));
    touch().release(0, QPoint(10, 10));
    EXPECT_TRUE(tapLog->empty());
    tap->setEnabled(true);

    // The veto delegate decides by the touch location alone: a tap at y 10 is refused and one at y
    // 200 is accepted.
    struct Veto : GestureRecognizerDelegate {
        bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *, QPointF p) override
        {
            return p.y() > 100; // only the lower part
        }
    } veto;
    tap->setDelegate(&veto);
    touch().press(0, QPoint(10, 10));
    touch().release(0, QPoint(10, 10));
    EXPECT_TRUE(tapLog->empty());
    touch().press(0, QPoint(10, 200));
    touch().release(0, QPoint(10, 200));
    EXPECT_EQ(tapLog->steps.size(), 1u);
    // Cleared before the local veto goes out of scope at the end of the test.
    tap->setDelegate(nullptr);
}

// Only the second pan has a delegate. Its yes alone is enough here for both pans to log the same
// sequence.
TEST_F(PaintingGesturesTest, RecognizersAllowedTogetherBothRun)
{
    auto *second = new PanGestureRecognizer(&view, clock);
    ActionLog secondLog(second, &view);
    struct Together : GestureRecognizerDelegate {
        bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer *,
                                                            GestureRecognizer *) override
        {
            return true;
        }
    } together;
    second->setDelegate(&together);
    uitest::drag(&view, {QPointF(10, 10), QPointF(40, 10)});
    EXPECT_EQ(panLog->states(), std::vector<State>({State::Began, State::Changed, State::Ended}));
    EXPECT_EQ(secondLog.states(), panLog->states());

    // Without the delegate, the fixture's pan, which began first, keeps the drag to itself.
    second->setDelegate(nullptr);
    panLog->steps.clear();
    secondLog.steps.clear();
    uitest::drag(&view, {QPointF(10, 10), QPointF(40, 10)});
    EXPECT_FALSE(panLog->empty());
    EXPECT_TRUE(secondLog.empty()); // by default the first to begin excludes the other
}

// The second click lands 2 points from the first and still counts as part of the same double tap.
TEST(TapGestureRecognizer, DoubleTapNeedsBothTapsCloseInTime)
{
    ManualGestureClock clock;
    QWidget view;
    view.resize(200, 200);
    auto *doubleTap = new TapGestureRecognizer(&view, clock);
    doubleTap->setNumberOfTapsRequired(2);
    ActionLog log(doubleTap, &view);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto click = [&](QPointF p) { uitest::drag(&view, {p, p}); };
    click(QPointF(50, 50));
    EXPECT_TRUE(log.empty());
    click(QPointF(52, 50));
    ASSERT_EQ(log.states(), std::vector<State>({State::Ended}));

    click(QPointF(50, 50));
    clock.advance(TapGestureRecognizer::kMaximumTapIntervalMs + 1);
    click(QPointF(50, 50));
    EXPECT_EQ(log.steps.size(), 1u); // too slow: the second click starts a new double tap
    // This click pairs with the lone, too-late click above to complete a second double tap.
    click(QPointF(50, 50));
    EXPECT_EQ(log.steps.size(), 2u);

    // Just in time is in time.
    click(QPointF(50, 50));
    clock.advance(TapGestureRecognizer::kMaximumTapIntervalMs - 1);
    click(QPointF(50, 50));
    EXPECT_EQ(log.steps.size(), 3u);
}

TEST(TapGestureRecognizer, AFingerHeldTooLongIsNoTap)
{
    ManualGestureClock clock;
    QWidget view;
    view.resize(200, 200);
    auto *tap = new TapGestureRecognizer(&view, clock);
    ActionLog log(tap, &view);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // The first press is held one millisecond too long and the second exactly the maximum. The
    // limit is inclusive, so only the second press is a tap.
    for (const int heldMs : {TapGestureRecognizer::kMaximumTapDurationMs + 1,
                             TapGestureRecognizer::kMaximumTapDurationMs}) {
        uitest::mouse(&view, QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton,
                      Qt::LeftButton);
        clock.advance(heldMs);
        uitest::mouse(&view, QEvent::MouseButtonRelease, QPointF(50, 50), Qt::LeftButton,
                      Qt::NoButton);
    }
    EXPECT_EQ(log.states(), std::vector<State>({State::Ended})); // only the second press
}

// The pinch log's value is the scale and the rotation log's value is the rotation angle in
// radians, read at each action.
class TwoFingerGesturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 400);
        pinch = new PinchGestureRecognizer(&view, clock);
        rotation = new RotationGestureRecognizer(&view, clock);
        pinchLog = std::make_unique<ActionLog>(pinch, &view, [this] { return pinch->scale(); });
        rotationLog =
            std::make_unique<ActionLog>(rotation, &view, [this] { return rotation->rotation(); });
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    auto touch() { return QTest::touchEvent(&view, uitest::touchScreen()); }

    ManualGestureClock clock;
    QWidget view;
    PinchGestureRecognizer *pinch;
    RotationGestureRecognizer *rotation;
    std::unique_ptr<ActionLog> pinchLog, rotationLog;
};

// Scale is the current distance between the fingers over the starting distance of 100: 140/100
// gives 1.4 at Began and 180/100 gives 1.8 at the last Changed. The location is the fingers'
// midpoint.
TEST_F(TwoFingerGesturesTest, PinchScalesByTheFingersDistance)
{
    touch().press(0, QPoint(150, 200)).press(1, QPoint(250, 200));
    touch().move(0, QPoint(130, 200)).move(1, QPoint(270, 200));
    touch().move(0, QPoint(110, 200)).move(1, QPoint(290, 200));
    touch().release(0, QPoint(110, 200)).stationary(1);
    touch().release(1, QPoint(290, 200));
    ASSERT_EQ(pinchLog->states(),
              std::vector<State>({State::Began, State::Changed, State::Changed, State::Ended}));
    EXPECT_DOUBLE_EQ(pinchLog->steps[0].value, 1.4);
    EXPECT_DOUBLE_EQ(pinchLog->steps[2].value, 1.8);
    EXPECT_EQ(pinchLog->steps[0].location, QPointF(200, 200));
    // The fingers stay on one horizontal line, so there is no turn for the rotation recognizer.
    EXPECT_TRUE(rotationLog->empty());
}

// Began is logged at the midpoint where the fingers landed, (200,200). The Changed step follows
// the moved midpoint (200,240) with scale 160/100 = 1.6.
TEST_F(TwoFingerGesturesTest, PinchBeginsWhereTheFingersLanded)
{
    touch().press(0, QPoint(150, 200)).press(1, QPoint(250, 200));
    touch().move(0, QPoint(120, 240)).move(1, QPoint(280, 240));
    touch().release(0, QPoint(120, 240)).release(1, QPoint(280, 240));
    ASSERT_EQ(pinchLog->states(), std::vector<State>({State::Began, State::Changed, State::Ended}));
    EXPECT_EQ(pinchLog->steps[0].location, QPointF(200, 200));
    EXPECT_EQ(pinchLog->steps[1].location, QPointF(200, 240));
    EXPECT_DOUBLE_EQ(pinchLog->steps[1].value, 1.6);
}

TEST_F(TwoFingerGesturesTest, RotationCountsPastAFullTurn)
{
    // The second finger circles the first clockwise (on screen) in 10-degree steps to 370.
    const QPoint centre(200, 200);
    // Points are rounded to whole pixels, which is why the angles are checked to within 0.02
    // radians.
    auto at = [&](double degrees) {
        const double r = degrees * kPi / 180.0;
        return centre +
               QPoint(int(std::lround(80 * std::cos(r))), int(std::lround(80 * std::sin(r))));
    };
    touch().press(0, centre).press(1, at(0));
    for (int d = 10; d <= 370; d += 10)
        touch().stationary(0).move(1, at(d));
    touch().release(0, centre).release(1, at(370));
    ASSERT_FALSE(rotationLog->empty());
    EXPECT_EQ(rotationLog->steps.front().state, State::Began);
    EXPECT_EQ(rotationLog->steps.back().state, State::Ended);
    EXPECT_NEAR(rotationLog->steps.back().value, 370.0 * kPi / 180.0, 0.02);
    EXPECT_TRUE(pinchLog->empty());

    // Turning the other way by 30 degrees gives a negative angle.
    rotationLog->steps.clear();
    touch().press(0, centre).press(1, at(0));
    touch().stationary(0).move(1, at(-30));
    touch().release(0, centre).release(1, at(-30));
    ASSERT_FALSE(rotationLog->empty());
    EXPECT_NEAR(rotationLog->steps.back().value, -30.0 * kPi / 180.0, 0.02);
}

TEST_F(TwoFingerGesturesTest, CtrlWheelPinchesAndShiftWheelRotates)
{
    // Each Ctrl-wheel notch of 120 multiplies the scale by 1.25, so two notches give 1.5625. The
    // first notch logs Began and the second logs Changed.
    EXPECT_TRUE(uitest::wheel(&view, QPointF(120, 140), QPoint(0, 120), Qt::ControlModifier));
    EXPECT_TRUE(uitest::wheel(&view, QPointF(120, 140), QPoint(0, 120), Qt::ControlModifier));
    ASSERT_EQ(pinchLog->states(), std::vector<State>({State::Began, State::Changed}));
    EXPECT_DOUBLE_EQ(pinchLog->steps[1].value, 1.25 * 1.25);
    EXPECT_EQ(pinchLog->steps[1].location, QPointF(120, 140));
    // With no touch to lift, the wheel pinch ends only after wheelIdleInterval with no further
    // notches. At one millisecond short of it nothing more is logged.
    clock.advance(pinch->wheelIdleInterval() - 1);
    EXPECT_EQ(pinchLog->steps.size(), 2u);
    clock.advance(1);
    ASSERT_EQ(pinchLog->steps.size(), 3u);
    EXPECT_EQ(pinchLog->steps[2].state, State::Ended);
    EXPECT_EQ(pinch->state(), State::Possible);

    // A Shift-wheel notch downward (−120) turns by −15 degrees. The idle interval then ends the
    // rotation.
    EXPECT_TRUE(uitest::wheel(&view, QPointF(10, 10), QPoint(0, -120), Qt::ShiftModifier));
    clock.advance(rotation->wheelIdleInterval());
    EXPECT_EQ(rotationLog->states(), std::vector<State>({State::Began, State::Ended}));
    EXPECT_NEAR(rotationLog->steps[0].value, -15.0 * kPi / 180.0, 1e-9);

    // A wheel without a modifier is reported as not handled and leaves the pinch log unchanged.
    EXPECT_FALSE(uitest::wheel(&view, QPointF(10, 10), QPoint(0, 120))); // plain wheel: not ours
    EXPECT_EQ(pinchLog->steps.size(), 3u);
}

TEST_F(TwoFingerGesturesTest, TouchpadPinchAndRotation)
{
    // Each zoom value v multiplies the scale by 1 + v, so two zooms of 0.1 give 1.1 × 1.1 = 1.21.
    // The begin event itself logs no step.
    uitest::nativeGesture(&view, Qt::BeginNativeGesture, QPointF(50, 60), 0.0);
    uitest::nativeGesture(&view, Qt::ZoomNativeGesture, QPointF(50, 60), 0.1);
    uitest::nativeGesture(&view, Qt::ZoomNativeGesture, QPointF(50, 60), 0.1);
    uitest::nativeGesture(&view, Qt::EndNativeGesture, QPointF(50, 60), 0.0);
    ASSERT_EQ(pinchLog->states(), std::vector<State>({State::Began, State::Changed, State::Ended}));
    EXPECT_NEAR(pinchLog->steps[1].value, 1.21, 1e-9);

    // A native rotate value is given in degrees: 30 degrees becomes π/6 radians.
    uitest::nativeGesture(&view, Qt::RotateNativeGesture, QPointF(50, 60), 30.0);
    uitest::nativeGesture(&view, Qt::EndNativeGesture, QPointF(50, 60), 0.0);
    ASSERT_EQ(rotationLog->states(), std::vector<State>({State::Began, State::Ended}));
    EXPECT_NEAR(rotationLog->steps[0].value, kPi / 6.0, 1e-9);
}

TEST_F(TwoFingerGesturesTest, PinchAndRotationRunTogetherWhenTheDelegateAllows)
{
    // As a stamp is shrunk and turned at once: the fingers spread from 100 to 160 points apart
    // while their line turns by 60 degrees about a fixed midpoint, 100 ms per step.
    struct Together : GestureRecognizerDelegate {
        bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer *,
                                                            GestureRecognizer *) override
        {
            return true;
        }
    } together;
    // One delegate on the rotation recognizer saying yes is enough for pinch and rotation to run
    // side by side.
    rotation->setDelegate(&together);
    const QPointF centre(200, 200);
    // Places a finger on one side of the centre (sign −1 or +1) at the given angle and radius,
    // rounded to whole pixels.
    auto finger = [&](int sign, double degrees, double radius) {
        const double r = degrees * kPi / 180.0;
        return (centre + sign * radius * QPointF(std::cos(r), std::sin(r))).toPoint();
    };
    touch().press(0, finger(-1, 0, 50)).press(1, finger(1, 0, 50));
    // At step 6 the radius is 80, so the distance is 160 and the scale is 160/100 = 1.6. The line
    // has turned 60 degrees, which is π/3.
    for (int step = 1; step <= 6; ++step) {
        clock.advance(100);
        touch()
            .move(0, finger(-1, 10 * step, 50 + 5 * step))
            .move(1, finger(1, 10 * step, 50 + 5 * step));
    }
    EXPECT_EQ(pinch->state(), State::Changed);
    EXPECT_EQ(rotation->state(), State::Changed);
    EXPECT_NEAR(pinch->scale(), 1.6, 0.02);
    EXPECT_NEAR(rotation->rotation(), kPi / 3.0, 0.02);
    // Per second, from the last two steps on the test's clock.
    EXPECT_NEAR(pinch->velocity(), 1.0, 0.1);
    EXPECT_NEAR(rotation->velocity(), 10.0 * kPi / 180.0 * 10.0, 0.1);
    // The fingers stay symmetric about the centre, so the midpoint never moves.
    EXPECT_EQ(rotationLog->steps.back().location, centre);
    touch().release(0, finger(-1, 60, 80)).release(1, finger(1, 60, 80));
    EXPECT_EQ(pinchLog->steps.back().state, State::Ended);
    EXPECT_EQ(rotationLog->steps.back().state, State::Ended);
    rotation->setDelegate(nullptr);
}

// Two notches of +15 degrees, one vertical and one sideways, make 30 degrees. The notch of −120
// then brings the angle back to 15 degrees.
TEST_F(TwoFingerGesturesTest, ShiftWheelRotationAddsUpAndAFingerEndsIt)
{
    EXPECT_TRUE(uitest::wheel(&view, QPointF(30, 40), QPoint(0, 120), Qt::ShiftModifier));
    clock.advance(100);
    // Some platforms turn a shifted wheel sideways.
    EXPECT_TRUE(uitest::wheel(&view, QPointF(30, 40), QPoint(120, 0), Qt::ShiftModifier));
    clock.advance(100);
    EXPECT_TRUE(uitest::wheel(&view, QPointF(30, 40), QPoint(0, -120), Qt::ShiftModifier));
    ASSERT_EQ(rotationLog->states(),
              std::vector<State>({State::Began, State::Changed, State::Changed}));
    EXPECT_NEAR(rotationLog->steps[1].value, 30.0 * kPi / 180.0, 1e-9);
    EXPECT_NEAR(rotationLog->steps[2].value, 15.0 * kPi / 180.0, 1e-9);
    EXPECT_EQ(rotationLog->steps[2].location, QPointF(30, 40));
    // The last step is −15 degrees over 100 ms, which is −150 degrees per second, expressed in
    // radians.
    EXPECT_NEAR(rotation->velocity(), -15.0 * kPi / 180.0 * 10.0, 1e-9);

    // A touching finger ends a wheel rotation at once instead of waiting for the idle interval.
    touch().press(0, QPoint(100, 100));
    ASSERT_EQ(rotationLog->states(),
              std::vector<State>({State::Began, State::Changed, State::Changed, State::Ended}));
    touch().release(0, QPoint(100, 100));
    EXPECT_EQ(rotation->state(), State::Possible);
    // No wheel idle timer is left running on the manual clock after the finger ends the rotation.
    EXPECT_EQ(clock.activeTimers(), 0);

    // The right button is two fingers on one spot: no angle to turn, no distance to scale.
    rotationLog->steps.clear();
    pinchLog->steps.clear();
    uitest::drag(&view, {QPointF(100, 100), QPointF(150, 130), QPointF(200, 100)}, Qt::RightButton);
    EXPECT_TRUE(rotationLog->empty());
    EXPECT_TRUE(pinchLog->empty());
}

// The fingers first spread from 100 to 160 points with no turn, so the pinch begins. The later
// turn of the second finger still does not start the rotation.
TEST_F(TwoFingerGesturesTest, FirstOfPinchAndRotationToBeginExcludesTheOther)
{
    // Spreading without turning: a pinch, and the rotation stays out for the whole gesture even
    // when the fingers turn later.
    touch().press(0, QPoint(150, 200)).press(1, QPoint(250, 200));
    touch().move(0, QPoint(120, 200)).move(1, QPoint(280, 200));
    touch().stationary(0).move(1, QPoint(200, 300));
    touch().release(0, QPoint(120, 200)).release(1, QPoint(200, 300));
    EXPECT_FALSE(pinchLog->empty());
    EXPECT_TRUE(rotationLog->empty());
}

} // namespace

namespace {

// Runs on the real system clock, since no timing is stepped here.
TEST(GestureRecognizer, DeletedFromItsOwnActionTheOthersCarryOn)
{
    GestureClock &clock = *SystemGestureClock::instance();
    QWidget view;
    view.resize(200, 200);
    auto *pan = new PanGestureRecognizer(&view, clock);
    auto *tap = new TapGestureRecognizer(&view, clock);
    ActionLog tapLog(tap, &view);
    int panActions = 0;
    // Using pan as the connection's context disconnects the lambda when pan is deleted. The single
    // counted action shows that the deleted recognizer sends nothing more during the rest of the
    // drag.
    QObject::connect(pan, &GestureRecognizer::action, pan, [&](GestureRecognizer *r) {
        ++panActions;
        delete r;
    });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    uitest::drag(&view, {QPointF(10, 10), QPointF(40, 10), QPointF(60, 10)});
    EXPECT_EQ(panActions, 1);
    // The tap recognizer on the same view still works after its neighbour deleted itself
    // mid-gesture.
    uitest::drag(&view, {QPointF(10, 10), QPointF(10, 10)});
    EXPECT_EQ(tapLog.states(), std::vector<State>({State::Ended}));
}

} // namespace
