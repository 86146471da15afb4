/*
 * Tests the colour picker on its own toolkit: the hue and saturation wheel, the brightness strip,
 * the RGB sliders with their plus and minus buttons, the saved slots with the drag that fills
 * them, and Done, Cancel and the keys. open sets the hub's brush before building the screen, so
 * the picker opens on that colour. It then keeps pointers to the wheel, the brightness slider and
 * the view. Expected colours come from colormath at the slider's brightness. The hub records what
 * reaches the brush and the slots in colorCalls and customCalls.
 */
#include "ColorFixture.h"

#include "colors/CMColorPicker.h"
#include "colors/CMColorPickerBrightnessSlider.h"
#include "colors/CMColorPickerHSWheel.h"
#include "colors/CMColorPickerSliderGradient.h"
#include "colors/ColorMath.h"
#include "colors/ColorPickerView.h"
#include "colors/ColorPickerViewController.h"
#include "colors/ColorSlotButton.h"
#include "colors/ColorSwatchView.h"
#include "colors/ColorToolViewController.h"
#include "colors/KnobView.h"
#include "colors/UIColorButton.h"
#include "platform/ui/Slider.h"
#include "toolkit/ToolkitViewController.h"

#include <QLabel>
#include <QSlider>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>

namespace {

class Picker : public ColorFixture {
protected:
    // The brush is set on the hub before the screen is built, so the picker starts from it.
    void open(const Color &brush)
    {
        hub.brush = brush;
        buildScreen();
        picker = openPicker();
        ASSERT_NE(picker, nullptr);
        wheel = picker->colorPicker()->colorWheel();
        slider = picker->colorPicker()->brightnessSlider();
        view = picker->colorPickerView();
    }
    QStringList labels() const
    {
        return {picker->labelR()->text(), picker->labelG()->text(), picker->labelB()->text()};
    }
    Color selection() const { return picker->selectionView()->backgroundColor(); }
    Color mixed() const { return picker->colorPicker()->selectedColor(); }
    // A point of the wheel picture, as a window point.
    QPoint onPicture(QPointF picturePoint) const
    {
        // The wheel's picture sits 2 points inside the wheel's own rectangle. Picture point (100,
        // 100), its centre, is wheel point (102, 102).
        return windowPoint(wheel, picturePoint + QPointF(2, 2));
    }
    QPoint centreOfPicture() const { return onPicture({100, 100}); }
    // Clicks the picker view's child of that name with the mouse.
    void press(const char *buttonName)
    {
        clickAt(centreOf(view->findChild<QWidget *>(QLatin1String(buttonName))));
    }

    ColorPickerViewController *picker = nullptr;
    CMColorPickerHSWheel *wheel = nullptr;
    CMColorPickerBrightnessSlider *slider = nullptr;
    ColorPickerView *view = nullptr;
};

// A fully opaque colour from hue, saturation and brightness, each from 0 to 1.
Color hsvColor(float h, float s, float v)
{
    return colormath::colorWithHue(h, s, v, 1.0f);
}

} // namespace

TEST_F(Picker, OpensOnTheBrushColourInEveryControl)
{
    struct Case {
        Color brush;
        QStringList labels;
        float hue, saturation, brightness;
        // For the orange, hue 1/15 is 24 degrees. Going 100 points from (102, 102) at that angle,
        // upwards because y grows downwards, gives about (193, 61).
        QPointF wheelKnob; // centre, in the wheel's coordinates
        // The slider is 236 points high with 20-point margins: brightness 1 sits at y 20 and
        // brightness 0 at y 216.
        qreal sliderKnobY; // centre, in the slider's coordinates
        Color gradientKey;
    } cases[] = {
        // Hue 1/15 of a turn counter-clockwise from the right, on the rim; brightness at the top.
        {{1.0f, 0.4f, 0.0f, 1.0f},
         {"255", "102", "0"},
         1.0f / 15.0f,
         1.0f,
         1.0f,
         {193, 61},
         20,
         {1.0f, 0.4f, 0.0f, 1.0f}},
        // Black: the wheel at the centre, the slider at the bottom, a white gradient.
        {Color::black(), {"0", "0", "0"}, 0.0f, 0.0f, 0.0f, {102, 102}, 216, Color::white()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.labels.join(' ').toStdString());
        open(c.brush);
        EXPECT_EQ(labels(), c.labels);
        EXPECT_EQ(picker->slR()->value(), c.labels[0].toFloat());
        EXPECT_EQ(picker->slG()->value(), c.labels[1].toFloat());
        EXPECT_EQ(picker->slB()->value(), c.labels[2].toFloat());
        EXPECT_EQ(selection(), c.brush);
        EXPECT_EQ(mixed(), c.brush);
        EXPECT_FLOAT_EQ(wheel->hue(), c.hue);
        EXPECT_FLOAT_EQ(wheel->saturation(), c.saturation);
        // The wheel's own brightness stays at 1 in every case; the brightness is held by the
        // slider.
        EXPECT_EQ(wheel->brightness(), 1.0f);
        EXPECT_FLOAT_EQ(slider->value(), c.brightness);
        EXPECT_EQ(wheel->wheelKnobView()->targetCenter(), c.wheelKnob);
        EXPECT_EQ(slider->sliderKnobView()->targetCenter(), QPointF(19, c.sliderKnobY));
        const Color key = slider->gradient()->keyColor();
        // The gradient's key is the wheel's colour at full brightness. Orange keeps its own
        // colour, while black gives white.
        EXPECT_NEAR(key.red, c.gradientKey.red, 1e-6);
        EXPECT_NEAR(key.green, c.gradientKey.green, 1e-6);
        EXPECT_NEAR(key.blue, c.gradientKey.blue, 1e-6);
        // The knobs are really there once they have glided.
        KnobView *knob = wheel->wheelKnobView();
        // targetCenter is where the knob is heading; its position reaches targetOrigin only when
        // the glide ends.
        EXPECT_TRUE(QTest::qWaitFor([knob] { return knob->pos() == knob->targetOrigin(); }));
        // TearDown and SetUp are run by hand, so each case builds a fresh screen on its own brush.
        TearDown();
        SetUp();
    }
}

TEST_F(Picker, TheWheelPicksHueAndSaturationUnderTheFinger)
{
    struct Case {
        const char *name;
        QPointF offset; // from the picture's centre
        bool finger;
        float hue, saturation; // the colour picked
        float wheelHue;        // where the wheel settles: a hue of 0 comes back as a full turn
    } cases[] = {
        {"5 points right: the dead zone", {5, 0}, false, 0.0f, 0.0f, 0.0f},
        {"5 points up: the dead zone", {0, -5}, true, 0.25f, 0.0f, 0.0f},
        {"exactly 10 points right", {10, 0}, true, 0.0f, 0.1f, 1.0f},
        {"half way up", {0, -50}, false, 0.25f, 0.5f, 0.25f},
        {"half way left", {-50, 0}, true, 0.5f, 0.5f, 0.5f},
        {"near the rim below", {0, 99}, false, 0.75f, 0.99f, 0.75f},
        {"a corner of the square, outside the disc", {-99, -99}, true, 0.375f, 1.0f, 0.375f},
    };
    // The cases run in order on one picker, and each picks anew. A point 5 points from the centre
    // lies in the dead zone; a point 10 points away does not, and gives saturation 10 over the
    // radius of 100.
    open(Color::white());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint point = onPicture(QPointF(100, 100) + c.offset);
        if (c.finger)
            tapAt(point);
        else
            clickAt(point);
        // At the slider's brightness (1 here); the selection, labels and sliders follow.
        const Color expected = hsvColor(c.hue, c.saturation, 1.0f);
        EXPECT_EQ(mixed(), expected);
        EXPECT_EQ(selection(), expected);
        EXPECT_NEAR(wheel->hue(), c.wheelHue, 1e-6);
        EXPECT_NEAR(wheel->saturation(), c.saturation, 1e-6);
        // The label and the blue slider hold the component truncated to a whole number out of 255.
        EXPECT_EQ(picker->labelG()->text(), QString::number(int(expected.green * 255.0f)));
        EXPECT_EQ(picker->slB()->value(), float(int(expected.blue * 255.0f)));
    }
    // In the dead zone the knob jumps to the centre.
    clickAt(onPicture({103, 104}));
    EXPECT_EQ(wheel->wheelKnobView()->targetCenter(), QPointF(102, 102));
}

TEST_F(Picker, AWheelContactCountsOnlyWhenItStartsOnThePicture)
{
    open(Color::white());
    // Starting on the white margin round the picture: ignored for the whole gesture.
    const QPoint margin = windowPoint(wheel, {1, 102});
    // The mouse drag runs on into the disc and changes nothing, and neither does the finger drag
    // after it.
    mouseDrag({margin, centreOfPicture() + QPoint(0, -50), centreOfPicture() + QPoint(30, 0)});
    touchDrag({margin, centreOfPicture() + QPoint(0, -50)});
    EXPECT_EQ(wheel->currentHSV(), (colormath::HSV{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(mixed(), Color::white());
    // Starting inside and leaving the wheel: tracking goes on, saturation capped at 1.
    for (const bool finger : {false, true}) {
        const QPoint start = centreOfPicture() + QPoint(20, 0);
        // This point is 150 points below the centre, past the rim at 100.
        const QPoint outside = windowPoint(wheel, {102, 102 + 150}); // straight down, off the wheel
        if (finger)
            touchDrag({start, start + QPoint(0, 40), outside});
        else
            mouseDrag({start, start + QPoint(0, 40), outside});
        // Straight down is three quarters of a turn counter-clockwise from the right, because the
        // screen's y grows downwards.
        EXPECT_NEAR(wheel->hue(), 0.75f, 1e-6);
        EXPECT_EQ(wheel->saturation(), 1.0f);
        EXPECT_EQ(mixed(), hsvColor(0.75f, 1.0f, 1.0f));
        // Back to the dead zone at the centre, so the next pass starts from saturation 0.
        clickAt(centreOfPicture());
    }
}

TEST_F(Picker, TheBrightnessSliderKeepsTwentyPointMargins)
{
    struct Case {
        qreal y; // in the slider's coordinates (236 points high)
        float brightness;
    } cases[] = {{20, 1.0f}, {4, 1.0f}, {216, 0.0f}, {235, 0.0f}, {118, 0.5f}, {69, 0.75f}};
    // Brightness is (216 - y) / 196, clamped between 0 and 1. A y of 118 gives 98/196 = 0.5 and a
    // y of 69 gives 147/196 = 0.75, while 4 and 235 are clamped.
    const Color orange(1.0f, 0.4f, 0.0f, 1.0f);
    open(orange);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        // Back to the orange first: a black resets the wheel.
        picker->colorPicker()->setSelectedColor(orange);
        // The hue is read after the reset, so the expected colour keeps the orange's hue.
        const float hue = wheel->hue();
        tapAt(windowPoint(slider, {19, c.y}));
        EXPECT_FLOAT_EQ(slider->value(), c.brightness);
        EXPECT_EQ(mixed(), hsvColor(hue, 1.0f, c.brightness));
    }
    // Lifting the finger maps its last position once more: a drag ends where it is let go.
    mouseDrag({windowPoint(slider, {19, 200}), windowPoint(slider, {19, 150}),
               windowPoint(slider, {19, 118})});
    // The drag's last point, y 118, is mapped again on release, which gives 0.5.
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
}

TEST_F(Picker, BlackResetsTheWheelSoThatRaisingTheBrightnessGivesGreys)
{
    open(Color(1.0f, 0.4f, 0.0f, 1.0f));
    // A y of 230 lies below the bottom margin, so the brightness is 0: black.
    clickAt(windowPoint(slider, {19, 230}));
    EXPECT_EQ(mixed(), Color::black());
    // The wheel drops to white at its centre instead of keeping the orange's hue.
    EXPECT_EQ(wheel->currentHSV(), (colormath::HSV{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(slider->gradient()->keyColor(), Color::white());
    EXPECT_EQ(labels(), (QStringList{"0", "0", "0"}));
    clickAt(windowPoint(slider, {19, 118}));
    // With the wheel at saturation 0, brightness 0.5 gives an even grey.
    EXPECT_EQ(mixed(), Color(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST_F(Picker, PlusAndMinusStopAt255AndAt1)
{
    struct Case {
        char component;
        bool plus;
        float start;
        float end;
        bool acts; // the labels and the colour follow
    } cases[] = {
        {'R', false, 1, 1, false},    {'R', false, 2, 1, true},  {'G', true, 254, 255, true},
        {'G', true, 255, 255, false}, {'B', false, 0, 0, false}, {'B', true, 0, 1, true},
    };
    // Starting from black, each case sets all three sliders to its start value. Minus does nothing
    // at 1 or below, and plus does nothing at 255.
    open(Color::black());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.component << (c.plus ? " plus at " : " minus at ") << c.start);
        // Picks the slider and the label of the case's component.
        Slider *changed = c.component == 'R'   ? picker->slR()
                          : c.component == 'G' ? picker->slG()
                                               : picker->slB();
        QLabel *label = c.component == 'R'   ? picker->labelR()
                        : c.component == 'G' ? picker->labelG()
                                             : picker->labelB();
        // Values set in code report nothing, so stale labels show whether the action ran.
        for (Slider *s : {picker->slR(), picker->slG(), picker->slB()})
            s->setValue(c.start);
        for (QLabel *l : {picker->labelR(), picker->labelG(), picker->labelB()})
            l->setText(QStringLiteral("stale"));
        const Color before = mixed();
        // Builds the button's object name, for example btnReduceR or btnIncreaseG.
        press(QStringLiteral("btn%1%2")
                  .arg(c.plus ? QStringLiteral("Increase") : QStringLiteral("Reduce"))
                  .arg(QLatin1Char(c.component))
                  .toLatin1()
                  .constData());
        EXPECT_EQ(changed->value(), c.end);
        if (c.acts) {
            EXPECT_EQ(label->text(), QString::number(int(c.end)));
            // Whenever the action runs, the mix is the three slider values divided by 255.
            EXPECT_EQ(mixed(),
                      Color(picker->slR()->value() / 255.0f, picker->slG()->value() / 255.0f,
                            picker->slB()->value() / 255.0f, 1.0f));
            EXPECT_EQ(selection(), mixed());
        } else {
            // A label still showing "stale" means no handler ran.
            EXPECT_EQ(label->text(), QStringLiteral("stale"));
            EXPECT_EQ(mixed(), before);
        }
    }
    // The slider itself goes down to 0: drag its knob (near the left end at 1) off to the left.
    picker->slR()->setValue(1);
    QSlider *track = picker->slR()->track();
    // 12 points from the track's left end, where the handle sits at value 1.
    const QPoint knob = windowPoint(track, {12, track->height() / 2.0});
    // Dragged 60 points left, past the track's end, the slider clamps at 0.
    mouseDrag({knob, knob - QPoint(20, 0), knob - QPoint(60, 0)});
    EXPECT_EQ(picker->slR()->value(), 0.0f);
    EXPECT_EQ(picker->labelR()->text(), QStringLiteral("0"));
}

TEST_F(Picker, AFractionalSliderValueShowsTruncatedButMixesExactly)
{
    open(Color::black());
    QSlider *track = picker->slR()->track();
    // positionForValue gives the track position for 127.6. Read back, the value falls between
    // 127.5 and 127.7.
    track->setValue(picker->slR()->positionForValue(127.6f)); // as a drag there does
    const float red = picker->slR()->value();
    ASSERT_GT(red, 127.5f);
    ASSERT_LT(red, 127.7f);
    // The label truncates to 127, while the mix keeps the fraction.
    EXPECT_EQ(picker->labelR()->text(), QStringLiteral("127"));
    EXPECT_EQ(mixed(), Color(red / 255.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(selection(), mixed());
    // The RGB side sends nothing back: the sliders keep their values.
    EXPECT_EQ(picker->slR()->value(), red);
    // Pure red has hue 0, which the wheel reports as a full turn.
    EXPECT_NEAR(wheel->hue(), 1.0f, 1e-6);
    // The brightness slider takes the red's value, since red is the largest component.
    EXPECT_FLOAT_EQ(slider->value(), red / 255.0f);
}

TEST_F(Picker, TouchingASavedSlotLoadsItsColour)
{
    // The hub's index 3 is slot 4: slots count from 1 and the hub's array counts from 0.
    hub.custom[3] = Color(0.2f, 0.4f, 1.0f, 1.0f);
    open(Color::black());
    tapAt(centreOf(view->colorBtn(4)));
    EXPECT_EQ(mixed(), Color(0.2f, 0.4f, 1.0f, 1.0f));
    EXPECT_EQ(selection(), mixed());
    // 0.2 and 0.4 of 255 are 51 and 102.
    EXPECT_EQ(labels(), (QStringList{"51", "102", "255"}));
    EXPECT_TRUE(hub.colorCalls.isEmpty()) << "the brush changes only with Done";
}

TEST_F(Picker, DraggingTheSelectionOntoSlotsStoresTheColour)
{
    const Color orange(1.0f, 0.4f, 0.0f, 1.0f);
    open(orange);
    const QPoint selectionCentre = centreOf(picker->selectionView());
    struct Case {
        const char *name;
        bool finger;
        QPoint to;
        std::vector<int> filled;
    } cases[] = {
        {"mouse onto slot 3", false, centreOf(view->colorBtn(3)), {3}},
        {"finger onto slot 5", true, centreOf(view->colorBtn(5)), {5}},
        {"finger to nowhere", true, centreOf(picker->selectionView()) + QPoint(0, 120), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hub.customCalls.clear();
        // The path is a press on the selection, a move of 20 points, then the target.
        const QList<QPoint> path = {selectionCentre, selectionCentre + QPoint(20, 0), c.to};
        if (c.finger) {
            QWindow *handle = window->windowHandle();
            QTest::touchEvent(handle, touchScreen).press(0, path[0]);
            // The block appears on the press itself.
            ASSERT_TRUE(view->isMovingBlockShown());
            QTest::touchEvent(handle, touchScreen).move(0, path[1]);
            QTest::touchEvent(handle, touchScreen).move(0, path[2]);
            // The 80-point block is centred on the finger, so its corner is 40 points up and to
            // the left, in the view's coordinates.
            EXPECT_EQ(view->movingBlock()->geometry(),
                      QRect(view->mapFrom(window.get(), path[2]) - QPoint(40, 40), QSize(80, 80)));
            EXPECT_EQ(view->movingBlock()->backgroundColor(), orange);
            QTest::touchEvent(handle, touchScreen).release(0, path[2]);
        } else {
            mouseDrag(path);
        }
        EXPECT_FALSE(view->isMovingBlockShown());
        // customCalls lists the stored slots in order; the drop on nothing stores none.
        EXPECT_EQ(hub.customCalls, c.filled);
        for (int slot : c.filled) {
            EXPECT_EQ(hub.custom[slot - 1], orange);
            EXPECT_EQ(view->colorBtn(slot)->backgroundColor(), orange);
        }
    }
    // Slot 1 was never a target and keeps its white.
    EXPECT_EQ(hub.custom[0], Color::white());
    // A press elsewhere starts no drag.
    mouseDrag({centreOf(picker->selectionView()) + QPoint(0, -200), centreOf(view->colorBtn(1))});
    // The press 200 points above the selection is not on it, so moving onto slot 1 stores nothing.
    EXPECT_EQ(hub.custom[0], Color::white());
}

TEST_F(Picker, ADropWhereTwoSlotsOverlapFillsBoth)
{
    open(Color(0.0f, 0.8f, 1.0f, 1.0f));
    ColorSlotButton *two = view->colorBtn(2);
    ColorSlotButton *three = view->colorBtn(3);
    // Moved 20 points right, slot 2 now covers part of slot 3.
    two->setGeometry(two->geometry().translated(20, 0)); // now over half of slot 3
    // Point (10, 20) of slot 3 lies under both slots.
    const QPoint overlap = three->mapTo(window.get(), QPoint(10, 20));
    mouseDrag({centreOf(picker->selectionView()), overlap});
    // Both slots are filled, slot 2 first.
    EXPECT_EQ(hub.customCalls, (std::vector<int>{2, 3}));
    EXPECT_EQ(two->backgroundColor(), Color(0.0f, 0.8f, 1.0f, 1.0f));
    EXPECT_EQ(three->backgroundColor(), Color(0.0f, 0.8f, 1.0f, 1.0f));
}

TEST_F(Picker, ADragTheSystemCancelsRemovesTheBlockAndStoresNothing)
{
    open(Color(1.0f, 0.0f, 0.0f, 1.0f));
    const QPoint target = centreOf(view->colorBtn(2));
    // The cancel comes before the finger lifts, so there is no drop.
    touchDrag({centreOf(picker->selectionView()), target}, true);
    EXPECT_FALSE(view->isMovingBlockShown());
    EXPECT_TRUE(hub.customCalls.empty());
    // The next drag works as ever.
    touchDrag({centreOf(picker->selectionView()), target});
    EXPECT_EQ(hub.customCalls, std::vector<int>{2});
}

TEST_F(Picker, CancelAfterADropKeepsTheBrushAndShowsTheNewSlotOnThePanel)
{
    const Color brush(0.4f, 0.6f, 0.0f, 1.0f);
    open(brush);
    // Picture point (100, 50) mixes a colour other than the brush.
    clickAt(onPicture({100, 50}));
    const Color mixedColour = mixed();
    // The drop stores the slot at once, and Cancel does not undo it.
    mouseDrag({centreOf(picker->selectionView()), centreOf(view->colorBtn(2))});
    press("btnCancel");
    waitUntilPickerGone();
    EXPECT_FALSE(pickerShown());
    // Cancel sends nothing to the brush.
    EXPECT_TRUE(hub.colorCalls.isEmpty());
    EXPECT_EQ(hub.brush, brush);
    EXPECT_EQ(panel()->customColorButton(2)->backgroundColor(), mixedColour);
}

TEST_F(Picker, DoneWithoutAChangeSetsTheSameBrushAgainAndRefreshesTheMarks)
{
    const Color teal(0.0f, 0.6f, 0.6f, 1.0f);
    hub.custom[1] = teal;
    hub.brush = teal;
    buildScreen();
    // Marks as the eye dropper would leave them: the slot, no preset.
    EXPECT_TRUE(panel()->customColorButton(2)->isSelected());
    EXPECT_FALSE(panel()->pickerButton(19)->isSelected());
    // The hub's slot 2 changes without the panel being told.
    hub.custom[1] = Color::white(); // changed behind the panel's back
    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    tapAt(centreOf(picker->view()->findChild<QWidget *>(QStringLiteral("btnDone"))));
    waitUntilPickerGone();
    // Done sends the brush even when it has not changed.
    EXPECT_EQ(hub.colorCalls, QList<Color>{teal});
    // After Done the marks are worked out again: picker button 19 is selected, slot 2 is not, and
    // slot 2 shows the hub's white.
    EXPECT_TRUE(panel()->pickerButton(19)->isSelected());
    EXPECT_FALSE(panel()->customColorButton(2)->isSelected());
    EXPECT_EQ(panel()->customColorButton(2)->backgroundColor(), Color::white());
}

TEST_F(Picker, EachOpeningStartsAgainFromTheBrushAndTheSlots)
{
    open(Color::black());
    // A change on the wheel, which Cancel then discards.
    clickAt(onPicture({150, 100}));
    press("btnCancel");
    waitUntilPickerGone();
    hub.brush = Color(1.0f, 0.0f, 0.4f, 1.0f);
    hub.custom[4] = Color(0.6f, 0.4f, 0.0f, 1.0f);
    // The same controller must open again.
    ASSERT_EQ(openPicker(), picker);
    EXPECT_EQ(selection(), hub.brush);
    // (1, 0, 0.4) shows as 255, 0 and 102: the picker starts from the brush, not from the
    // cancelled wheel colour.
    EXPECT_EQ(labels(), (QStringList{"255", "0", "102"}));
    // The hub's index 4 is slot 5.
    EXPECT_EQ(view->colorBtn(5)->backgroundColor(), Color(0.6f, 0.4f, 0.0f, 1.0f));
}

TEST_F(Picker, EscapeCancelsAndReturnConfirmsWhileThePickerShows)
{
    open(Color::black());
    // Key clicks go to the active window, so the window is made active first.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    clickAt(onPicture({150, 100}));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    waitUntilPickerGone();
    EXPECT_TRUE(hub.colorCalls.isEmpty());
    // Hidden, the picker takes no keys.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(hub.colorCalls.isEmpty());
    ASSERT_EQ(openPicker(), picker);
    QTest::keyClick(window.get(), Qt::Key_Return);
    waitUntilPickerGone();
    // Return confirms the colour the picker opened on: black.
    EXPECT_EQ(hub.colorCalls, QList<Color>{Color::black()});
}

// Each move repaints only the parts it changed; what the window shows afterwards must be what a
// repaint of everything draws. The screen's pixels are the window's backing store; grab()
// draws the whole window afresh.
TEST_F(Picker, RepaintingOnlyWhatMovesShowsWhatAFullRepaintDraws)
{
    open(hsvColor(0.1f, 0.6f, 0.9f));
    QWindow *handle = window->windowHandle();
    // The screen's copy of the window, taken 400 ms later once the glides end, in the same format
    // as grab's so the two compare pixel for pixel.
    const auto shown = [&] {
        QTest::qWait(400); // the knobs' glides end
        return handle->screen()->grabWindow(handle->winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
    };
    // A full repaint of the window into an image.
    const auto drawn = [&] { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto dragPainting = [&](const QList<QPoint> &path) {
        // Presses at the first point, then moves through every point, the first one included,
        // handling events after each move so that each one repaints on its own.
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, path.first());
        for (const QPoint &p : path) {
            QTest::mouseMove(handle, p);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, path.last());
        QCoreApplication::processEvents();
    };
    // Three paths: a spiral on the wheel, nudges on the wheel, and a sweep along the red track.
    // The nudges stay at x 140 while y takes 100, 101 and 102 in turn.
    QList<QPoint> round, nudges, sweep;
    // Round the wheel, from near the centre to the rim, where the knob crosses the disc's edge.
    for (int i = 0; i <= 40; ++i) {
        // Angle steps of 0.37 radians and a radius growing from 8 to 100 points give 41 points
        // spiralling out to the rim.
        const double a = i * 0.37, r = 8.0 + 2.3 * i;
        round << onPicture({100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    // Small moves that change the components by less than a pixel of their tracks.
    for (int i = 0; i <= 12; ++i)
        nudges << onPicture({140 + 0.0, 100.0 + (i % 3)});
    // Grabbed by its handle at the left end, the red track is dragged along.
    QSlider *red = picker->slR()->track();
    // A point every 3 points across the track, stopping 4 short of its end.
    for (int x = 2; x < red->width() - 4; x += 3)
        sweep << windowPoint(red, QPointF(x, red->height() / 2.0));
    const struct {
        const char *name;
        QList<QPoint> path;
    } drags[] = {{"round the wheel", round}, {"nudges on the wheel", nudges},
                 {"along the red track", sweep}};
    for (const auto &d : drags) {
        SCOPED_TRACE(d.name);
        // Only the sweep starts at the track's left end. Red is set to 0 so that its handle lies
        // under the first point.
        if (d.path.first() == sweep.first())
            picker->slR()->setValue(0.0f);
        dragPainting(d.path);
        const QImage screen = shown();
        // Sizes are checked first, so a mismatch stops the test before the pixel comparison.
        ASSERT_EQ(screen.size(), drawn().size());
        EXPECT_TRUE(screen == drawn());
    }
    EXPECT_GT(picker->slR()->value(), 200.0f) << "the red handle followed the drag";
}

TEST_F(Picker, ControlsThatCoverTheirBoxesShowTheScreensGreyAroundWhatTheyDraw)
{
    open(hsvColor(0.6f, 0.8f, 0.7f));
    QTest::qWait(400); // the knobs' glides end
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The screen's grey as an RGB value, to compare pixels with.
    const QRgb grey = ColorPickerView::backgroundColor().rgb();
    const qreal ratio = drawn.devicePixelRatio();
    // A corner of each box lies outside what the control draws in it: the numbers' text, the
    // disc, the rounded strip and swatch.
    const struct {
        const char *name;
        QWidget *control;
    } boxes[] = {{"red number", picker->labelR()},
                 {"green number", picker->labelG()},
                 {"blue number", picker->labelB()},
                 {"wheel", wheel},
                 {"brightness strip", slider->gradient()},
                 {"selection", picker->selectionView()}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.name);
        const QPoint corner = b.control->mapTo(window.get(), QPoint(0, 0));
        // The box's corner, scaled to device pixels for the grabbed image.
        EXPECT_EQ(drawn.pixel((QPointF(corner) * ratio).toPoint()), grey);
    }
}
