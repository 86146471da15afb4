/*
 * Drives the toolkit with touch events sent to the top-level window, so Qt picks the widget under
 * each touch point as it would on a touch screen. Taps go through the fixture's tapAt and drags
 * through fingerDrag. Each control's target point comes from its own geometry, mapped into window
 * coordinates. The button test runs its rows in order, and each row relies on the state the
 * earlier rows left, such as an open tab or the values the hub has already recorded.
 */
#include "ToolkitFixture.h"

#include "painting/PaintingViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "toolkit/EraseToolViewController.h"
#include "toolkit/PaintToolViewController.h"
#include "toolkit/ToolkitViewController.h"
#include "toolkit/UndoToolViewController.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>

// A finger works every toolkit control exactly as the mouse does. The touches go through the
// window, as a touch screen's do, so that Qt picks the control under the finger.
namespace {

class FingerTest : public ToolkitFixture {
protected:
    // The screen is built before the delegate is set. The delegate answers state requests by
    // enabling both undo and redo, which the undo and redo rows need, since each control must be
    // enabled before it is tapped.
    void SetUp() override
    {
        ToolkitFixture::SetUp();
        buildScreen();
        // The history answers a state request with both undo and redo possible.
        delegate.onStateRequest = [t = toolkit.get()](bool) {
            t->UpdateButtonsWithUndoEnabled(true, true);
        };
        toolkit->setPaintingDelegate(&delegate);
    }

    // Presses, moves through ten evenly spaced points and releases one touch; from (100, 50) to
    // (0, 50) it passes (90, 50), (80, 50) and so on to (0, 50). The final processEvents lets the
    // resulting queued work run before the caller checks anything.
    void fingerDrag(QPoint from, QPoint to)
    {
        QWindow *w = window->windowHandle();
        QTest::touchEvent(w, touchScreen).press(0, from);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            QTest::touchEvent(w, touchScreen).move(0, from + (to - from) * i / steps);
        QTest::touchEvent(w, touchScreen).release(0, to);
        QCoreApplication::processEvents();
    }

    // The window point of a slider's knob, from the track's own geometry: the knob is 22 points
    // wide and travels the track's width less its own.
    QPoint knobOf(Slider *slider) const
    {
        QSlider *track = slider->track();
        const double fraction = double(track->value() - track->minimum()) /
                                double(track->maximum() - track->minimum());
        // For value 5 on a 1 to 50 range and a 200-point track, fraction is 4 / 49, about 0.08, so
        // x is 11 + 0.08 * 178, which truncates to 25.
        const QPoint local(int(11 + fraction * (track->width() - 22)), track->height() / 2);
        // Touches are sent to the window, so the point is returned in window coordinates.
        return track->mapTo(window.get(), local);
    }

    QAbstractButton *panelButton(ViewController *panel, const char *name) const
    {
        // Looks a button up by object name; a missing one comes back null, and the caller's ASSERT
        // then stops the test.
        return panel->view()->findChild<QAbstractButton *>(QLatin1String(name));
    }

    FakePainting delegate;
};

} // namespace

TEST_F(FingerTest, EveryToolkitButtonAnswersATap)
{
    ToolkitViewController &t = *toolkit;
    struct Row {
        const char *name;
        std::function<void()> open; // shows the tab that holds the control
        std::function<QAbstractButton *()> control;
        std::function<bool()> done;
    };
    // Makes an open action that taps the given tab first; the button pointer is taken when the
    // rows are built.
    const auto tab = [this](Button *button) { return [this, button] { tapAt(centreOf(button)); }; };
    const auto none = [] {};
    // Order matters here. The second and third brush-tab rows collapse and then reopen the
    // sub-tool view that is already open. Each minus row expects the value its plus row just
    // recorded, and the cancel row needs the sheet that the clear row opened.
    const Row rows[] = {
        {"eraser tab", none, [&] { return t.eraseBtn(); },
         [&] { return t.toolState() == ToolkitViewController::ToolStateEraser; }},
        {"colour tab", none, [&] { return t.colorBtn(); },
         [&] { return t.toolState() == ToolkitViewController::ToolStateColor; }},
        {"undo tab", none, [&] { return t.undoBtn(); },
         [&] { return t.toolState() == ToolkitViewController::ToolStateUndo; }},
        {"stamp tab", none, [&] { return t.stampBtn(); },
         [&] { return t.toolState() == ToolkitViewController::ToolStateStamp; }},
        {"background tab", none, [&] { return t.bgBtn(); },
         [&] { return t.toolState() == ToolkitViewController::ToolStateBackground; }},
        {"brush tab", none, [&] { return t.paintBtn(); },
         [&] { return t.toolState() == ToolkitViewController::ToolStateBrush; }},
        {"brush tab again collapses", none, [&] { return t.paintBtn(); },
         [&] { return t.subToolView()->isHidden(); }},
        {"brush tab again opens", none, [&] { return t.paintBtn(); },
         [&] { return !t.subToolView()->isHidden(); }},
        {"brush size plus", none,
         [&] { return panelButton(t.paintToolViewController(), "btnIncreaseSize"); },
         [&] { return hub.sizeCalls == QList<int>{6}; }},
        {"brush size minus", none,
         [&] { return panelButton(t.paintToolViewController(), "btnReduceSize"); },
         [&] { return hub.sizeCalls == QList<int>({6, 5}); }},
        {"opacity plus", none,
         [&] { return panelButton(t.paintToolViewController(), "btnIncreaseOpacity"); },
         [&] { return hub.opacityCalls == QList<int>{91}; }},
        {"opacity minus", none,
         [&] { return panelButton(t.paintToolViewController(), "btnReduceOpacity"); },
         [&] { return hub.opacityCalls == QList<int>({91, 90}); }},
        {"eraser size plus", tab(t.eraseBtn()),
         [&] { return panelButton(t.eraseToolViewController(), "btnIncreaseSize"); },
         [&] { return hub.eraserCalls == QList<int>{51}; }},
        {"eraser size minus", none,
         [&] { return panelButton(t.eraseToolViewController(), "btnReduceSize"); },
         [&] { return hub.eraserCalls == QList<int>({51, 50}); }},
        {"clear asks", none,
         [&] { return panelButton(t.eraseToolViewController(), "btnClear"); },
         [&] { return t.view()->findChild<ActionSheet *>() != nullptr; }},
        {"the question's cancel answers", none,
         [&]() -> QAbstractButton * {
             auto *sheet = t.view()->findChild<ActionSheet *>();
             return sheet ? sheet->buttonAtIndex(sheet->cancelButtonIndex()) : nullptr;
         },
         [&] {
             // Pending deferred deletions are delivered first, so an object scheduled with
             // deleteLater no longer shows up as a child.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return t.view()->findChild<ActionSheet *>() == nullptr;
         }},
        {"undo", tab(t.undoBtn()), [&] { return t.undoToolViewController()->btnUndo(); },
         [&] { return delegate.undoCount == 1; }},
        {"redo", none, [&] { return t.undoToolViewController()->btnRedo(); },
         [&] { return delegate.redoCount == 1; }},
        {"zoom to 100 %", none, [&] { return t.undoToolViewController()->btnZoom100(); },
         [&] { return delegate.scrollResets == std::vector<bool>{true}; }},
        {"toggle hides", none, [&] { return t.toggleButton(); },
         [&] { return t.toolView()->isHidden() && t.subToolView()->isHidden(); }},
        {"toggle shows", none, [&] { return t.toggleButton(); },
         [&] { return !t.toolView()->isHidden() && !t.subToolView()->isHidden(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.open();
        QAbstractButton *control = row.control();
        ASSERT_TRUE(control);
        // A hidden or disabled control would not answer a tap at its centre, so the row stops here
        // instead of reporting a misleading result.
        ASSERT_TRUE(control->isVisible() && control->isEnabled());
        tapAt(centreOf(control));
        EXPECT_TRUE(row.done());
    }
}

TEST_F(FingerTest, SlidersFollowAFingerOnTheKnob)
{
    ToolkitViewController &t = *toolkit;
    struct Row {
        const char *name;
        Button *tab;
        std::function<Slider *()> slider;
        const QList<int> *calls;
    };
    const Row rows[] = {
        {"brush size", t.paintBtn(), [&] { return t.paintToolViewController()->slBrushSize(); },
         &hub.sizeCalls},
        {"opacity", t.paintBtn(), [&] { return t.paintToolViewController()->slOpacity(); },
         &hub.opacityCalls},
        {"eraser size", t.eraseBtn(), [&] { return t.eraseToolViewController()->slEraseSize(); },
         &hub.eraserCalls},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The tab is tapped only when the wanted tool is not already current, because tapping the
        // open brush tab again collapses its panel, as the first test shows.
        if (t.toolState() != (row.tab == t.eraseBtn() ? ToolkitViewController::ToolStateEraser
                                                      : ToolkitViewController::ToolStateBrush))
            tapAt(centreOf(row.tab));
        Slider *slider = row.slider();
        ASSERT_TRUE(slider && slider->isVisible());
        const float before = slider->value();
        const QPoint knob = knobOf(slider);
        // Left to the far end of the track: the smallest value.
        const QPoint trackLeft = slider->track()->mapTo(window.get(), QPoint(0, 0));
        // Dragging to the track's left edge goes past the lowest knob centre, 11 points in, so the
        // value must clamp at the minimum.
        fingerDrag(knob, QPoint(trackLeft.x(), knob.y()));
        EXPECT_EQ(slider->value(), slider->minimum());
        ASSERT_FALSE(row.calls->isEmpty());
        // The hub's last recorded value is the minimum, truncated to an int.
        EXPECT_EQ(row.calls->last(), int(slider->minimum()));
        EXPECT_LT(slider->value(), before);
    }
}
