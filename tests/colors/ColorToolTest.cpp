/*
 * Drives the colour tool panel through ColorFixture: each test builds the screen, touches presets,
 * custom slots, scroll buttons or the strip by mouse or finger, then checks the brush calls
 * recorded on hub and which swatches are marked. The ColorPanel helpers read selection from the
 * panel's buttons and scroll a preset into view before touching it, so they need buildScreen to
 * have run first. Hub fields such as custom are set before buildScreen so the panel reads them
 * when built. Table-driven tests call TearDown then SetUp after each row, so every row starts from
 * a fresh fixture.
 */
#include "ColorFixture.h"

#include "colors/ColorPickerViewController.h"
#include "colors/ColorSlotButton.h"
#include "colors/ColorToolViewController.h"
#include "colors/UIColorButton.h"
#include "platform/ui/StripScrollView.h"
#include "toolkit/ToolkitViewController.h"

#include <QTest>
#include <QWindow>

#include <set>

namespace {

constexpr Color kTeal{0.0f, 0.6f, 0.6f, 1.0f};                         // preset 19
constexpr Color kPurple{128.0f / 255.0f, 0.0f, 128.0f / 255.0f, 1.0f}; // preset 13
constexpr Color kOffPalette{0.3f, 0.3f, 0.31f, 1.0f};

class ColorPanel : public ColorFixture {
protected:
    // Scans preset indices 0 up to kPresetCount; an empty set means no preset is marked.
    std::set<int> selectedPresets() const
    {
        std::set<int> selected;
        for (int i = 0; i < ColorToolViewController::kPresetCount; ++i)
            if (panel()->pickerButton(i)->isSelected())
                selected.insert(i);
        return selected;
    }
    // Slots are numbered 1 to 5, matching customColorButton's argument and the case tables, not 0
    // to 4.
    std::set<int> selectedSlots() const
    {
        std::set<int> selected;
        for (int slot = 1; slot <= 5; ++slot)
            if (panel()->customColorButton(slot)->isSelected())
                selected.insert(slot);
        return selected;
    }
    // Scrolls the strip so that the preset shows, then the window point of its centre.
    QPoint presetPoint(int index)
    {
        StripScrollView *strip = panel()->scrollView();
        // Places the preset's frame 9 points from the strip's left edge, clamped to the largest
        // offset so late presets leave the strip at its rightmost position; a frame at x 500 gives
        // offset 491.
        const qreal x =
            std::min(panel()->colorButtonFrame(index).x() - 9.0, strip->maximumContentOffset().x());
        strip->setContentOffset(QPointF(x, 0));
        // The centre is read after the offset changes, so it is the scrolled position.
        return centreOf(panel()->pickerButton(index));
    }
    void touch(QPoint point, bool finger)
    {
        // A finger sends a touch tap; otherwise a mouse click.
        if (finger)
            tapAt(point);
        else
            clickAt(point);
    }
};

} // namespace

// Nothing is marked at first start although every slot shows white, the colour the white-preset
// case below touches at index 4, so marks appear only after a touch.
TEST_F(ColorPanel, FirstStartWithTheStoredDefaultsMarksNothing)
{
    buildScreen();
    EXPECT_TRUE(selectedPresets().empty());
    EXPECT_TRUE(selectedSlots().empty());
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(panel()->customColorButton(slot)->backgroundColor(), Color::white());
}

TEST_F(ColorPanel, TouchingAPresetOrASlotSetsTheBrushAndMarksEverySwatchOfThatColour)
{
    // Each row seeds the five custom colours, touches one swatch and lists the one brush colour
    // expected and the presets and slots left marked.
    struct Case {
        const char *name;
        Color customs[5];
        bool preset; // touch a preset (else a custom slot)
        int index;   // preset index or slot number
        bool finger;
        Color brush;
        std::set<int> presets;
        // Only one slot is marked even when several share the colour: a preset touch marks the
        // first matching slot (row one marks slot 1 of five white ones), a slot touch marks the
        // touched slot (row four marks 3, not 1).
        std::set<int> slotsMarked;
    } cases[] = {
        {"white preset, all slots white",
         {Color::white(), Color::white(), Color::white(), Color::white(), Color::white()},
         true,
         4,
         false,
         Color::white(),
         {4},
         {1}},
        {"black preset by finger, no slot black",
         {Color::white(), Color::white(), Color::white(), Color::white(), Color::white()},
         true,
         0,
         true,
         Color::black(),
         {0},
         {}},
        {"teal far along the strip, slot 4 teal",
         {Color::white(), Color::white(), Color::white(), kTeal, Color::white()},
         true,
         19,
         true,
         kTeal,
         {19},
         {4}},
        {"slot 3 when slot 1 holds the same colour",
         {kTeal, Color::white(), kTeal, Color::white(), Color::white()},
         false,
         3,
         false,
         kTeal,
         {19},
         {3}},
        {"slot holding exactly a palette colour",
         {Color::white(), kPurple, Color::white(), Color::white(), Color::white()},
         false,
         2,
         true,
         kPurple,
         {13},
         {2}},
        {"slot of a colour no preset has",
         {Color::white(), Color::white(), Color::white(), Color::white(), kOffPalette},
         false,
         5,
         false,
         kOffPalette,
         {},
         {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int slot = 1; slot <= 5; ++slot)
            hub.custom[slot - 1] = c.customs[slot - 1];
        // Cleared so that only this row's touch is counted.
        hub.colorCalls.clear();
        buildScreen();
        const QPoint point =
            c.preset ? presetPoint(c.index) : centreOf(panel()->customColorButton(c.index));
        touch(point, c.finger);
        // Exactly one brush call per touch, carrying the swatch's colour.
        EXPECT_EQ(hub.colorCalls, QList<Color>{c.brush});
        EXPECT_EQ(selectedPresets(), c.presets);
        EXPECT_EQ(selectedSlots(), c.slotsMarked);
        // Throws away this row's screen and hub so the next row begins clean.
        TearDown();
        SetUp();
    }
}

// Touching slot 3 marks it, but re-reading the custom buttons moves the mark to slot 1, the first
// teal slot.
TEST_F(ColorPanel, ReReadingTheSlotsMovesTheMarkToTheFirstSlotOfTheBrushColour)
{
    hub.custom[0] = kTeal;
    hub.custom[2] = kTeal;
    buildScreen();
    clickAt(centreOf(panel()->customColorButton(3)));
    EXPECT_EQ(selectedSlots(), std::set<int>{3});
    panel()->updateCustomButtons();
    EXPECT_EQ(selectedSlots(), std::set<int>{1});
    // A brush colour set elsewhere (the eye dropper) leaves the marks as they were.
    hub.brush = Color::white();
    EXPECT_EQ(selectedSlots(), std::set<int>{1});
    // Preset 19 stays marked from the teal slot touch.
    EXPECT_EQ(selectedPresets(), std::set<int>{19});
}

// Only a press is sent; qWaitFor polls until the brush holds the preset's colour, showing the pick
// happens before the release, and the release must not add a second call.
TEST_F(ColorPanel, APresetTakesEffectWhileTheFingerRestsOnIt)
{
    buildScreen();
    const QPoint point = presetPoint(10);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    // Without waiting for the lift (only for a moment, in case the finger starts a scroll).
    EXPECT_TRUE(QTest::qWaitFor([this] { return hub.brush == Color(1.0f, 0.0f, 0.0f, 1.0f); }));
    EXPECT_TRUE(panel()->pickerButton(10)->isSelected());
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(hub.colorCalls.size(), 1);
}

TEST_F(ColorPanel, ScrollButtonsStepWithinTheStrip)
{
    buildScreen();
    // Each button moves 251 points and clamps to the ends: 600 goes to 349, 0 goes to 251, 900
    // would pass 1011 and stops there.
    struct Case {
        const char *button;
        qreal from;
        qreal to;
    } cases[] = {
        {"btnScrollLeft", 100, 0},     {"btnScrollLeft", 0, 0},        {"btnScrollLeft", 600, 349},
        {"btnScrollRight", 900, 1011}, {"btnScrollRight", 1011, 1011}, {"btnScrollRight", 0, 251},
    };
    StripScrollView *strip = panel()->scrollView();
    EXPECT_EQ(strip->width(), 260);
    // The largest offset is content width less strip width, 1271 - 260 = 1011, which the
    // right-button rows clamp to.
    EXPECT_EQ(strip->contentSize().width(), 1271.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " from " << c.from);
        strip->setContentOffset(QPointF(c.from, 0));
        tapAt(centreOf(panel()->view()->findChild<QWidget *>(QLatin1String(c.button))));
        // The offset is set at once; the content view's position follows over the glide, checked
        // next.
        EXPECT_EQ(strip->contentOffset(), QPointF(c.to, 0));
        // The content glides there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return strip->contentView()->x() == -int(c.to); }));
    }
    // The last preset ends 12 points before the content's end, in view at the rightmost offset.
    const QRect last = panel()->pickerButton(29)->geometry();
    EXPECT_EQ(last.right() + 1, 1259);
    // At offset 1011 the last preset's edge sits 1259 - 1011 = 248 points into the 260-point
    // strip, so it is fully visible.
    EXPECT_LE(last.right() + 1 - 1011, 260);
}

TEST_F(ColorPanel, DraggingTheStripScrollsItByMouseAndByFinger)
{
    buildScreen();
    StripScrollView *strip = panel()->scrollView();
    const QPoint start = centreOf(panel()->pickerButton(4));
    // A mouse drag 120 points left scrolls by 120 and leaves the preset under the pointer not held
    // down.
    mouseDrag({start, start - QPoint(40, 0), start - QPoint(120, 0)});
    EXPECT_EQ(strip->contentOffset(), QPointF(120, 0));
    EXPECT_FALSE(panel()->pickerButton(4)->isDown());
    // Dragging 200 right from offset 120 would reach -80, so the offset stops at 0.
    touchDrag({start, start + QPoint(30, 0), start + QPoint(200, 0)});
    EXPECT_EQ(strip->contentOffset(), QPointF(0, 0)) << "clamped at the start";
    EXPECT_TRUE(hub.colorCalls.isEmpty()) << "a swipe that starts on a preset does not pick it";
    // A finger that rests on a preset picks it; moving on then scrolls and lets the preset go.
    QWindow *handle = window->windowHandle();
    QTest::touchEvent(handle, touchScreen).press(0, start);
    // The finger has not moved yet, so a call here shows the preset is picked on rest.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !hub.colorCalls.isEmpty(); }));
    QTest::touchEvent(handle, touchScreen).move(0, start - QPoint(60, 0));
    EXPECT_FALSE(panel()->pickerButton(4)->isDown());
    QTest::touchEvent(handle, touchScreen).release(0, start - QPoint(60, 0));
    // The 60-point move scrolls from 0 to 60, and the earlier pick stays the only call.
    EXPECT_EQ(strip->contentOffset(), QPointF(60, 0));
    EXPECT_EQ(hub.colorCalls, QList<Color>{Color::white()});
    // A drag does not leave the strip stuck: a preset still answers a plain touch.
    hub.colorCalls.clear();
    tapAt(centreOf(panel()->pickerButton(2)));
    EXPECT_EQ(hub.colorCalls.size(), 1);
}

// The picker controller is null until first opened, is then created once and reused: after cancel
// and waitUntilPickerGone the same pointer comes back and shows again, presented as the toolkit's
// modal controller covering its whole view.
TEST_F(ColorPanel, ThePickerIsMadeOnceAndPresentedOverTheToolkitEachTime)
{
    buildScreen();
    EXPECT_EQ(panel()->colorPickerViewController(), nullptr);
    ColorPickerViewController *first = openPicker();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(toolkit->modalViewController(), first);
    EXPECT_EQ(first->view()->geometry(), toolkit->view()->rect());
    first->cancel();
    waitUntilPickerGone();
    ColorPickerViewController *second = openPicker();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(pickerShown());
}

TEST_F(ColorPanel, BothScreenHeightsLayOutEveryControlOnScreen)
{
    // The panel stays 320 by 130 at both heights, while the picker fills the full screen; every
    // direct child of each must lie inside its parent's rect.
    for (const int height : {480, 568}) {
        SCOPED_TRACE(height);
        buildScreen(height);
        QWidget *panelView = panel()->view();
        EXPECT_EQ(panelView->size(), QSize(320, 130));
        for (QWidget *child : panelView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(panelView->rect().contains(child->geometry()))
                << qPrintable(child->objectName());
        ColorPickerViewController *picker = openPicker();
        ASSERT_NE(picker, nullptr);
        QWidget *screen = picker->view();
        EXPECT_EQ(screen->size(), QSize(320, height));
        for (QWidget *child : screen->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(screen->rect().contains(child->geometry()))
                << qPrintable(child->objectName());
        // The Done button's bottom edge must be no more than 60 points above the screen's bottom.
        EXPECT_GE(screen->findChild<QWidget *>(QStringLiteral("btnDone"))->geometry().bottom(),
                  height - 60);
        TearDown();
        // Rebuilds the fixture so the next height starts fresh.
        SetUp();
    }
}
