/*
 * Drives the whole application through its window and checks that colours mixed in the picker
 * reach the brush, the canvas and the stored slots, come back after a restart, and work with the
 * phone turned either way. Touches and mouse clicks go to the window's handle, so Qt delivers each
 * one to whatever widget lies under its point. The fixture's start builds a screen 320 points wide
 * with the chosen height, at scale 1, and launches the app. stop quits and drops the settings, and
 * TearDown calls it after each test. Widget points are turned into window points with at or
 * centreOf before they are sent.
 */
#include "AppTest.h"
#include "TestSupport.h"

#include "app/AppDelegate.h"
#include "colors/CMColorPicker.h"
#include "colors/CMColorPickerBrightnessSlider.h"
#include "colors/CMColorPickerHSWheel.h"
#include "colors/ColorPickerView.h"
#include "colors/ColorPickerViewController.h"
#include "colors/ColorSlotButton.h"
#include "colors/ColorToolViewController.h"
#include "engine/CanvasEditor.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "toolkit/ToolkitViewController.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

// The whole application, as main() builds it, in a window of a 320 x 480 screen.
class ColorsInTheApp : public AppTest {
protected:
    // The screen is set before launch so the app lays out for it; processEvents then handles what
    // the launch queued before the test touches anything.
    void start(int screenHeight = 480)
    {
        phoneScreen = MainScreen({320, qreal(screenHeight)}, 1.0);
        launch(true);
        QCoreApplication::processEvents();
    }
    // Tests that restart the app, or loop over screens, call this themselves so that the next
    // start begins with a fresh launch.
    void stop()
    {
        quit();
        settings.reset();
    }
    void TearDown() override { stop(); }

    ToolkitViewController *toolkit() const { return app->toolkitViewController(); }
    ColorToolViewController *panel() const
    {
        return qobject_cast<ColorToolViewController *>(toolkit()->colorToolViewController());
    }
    QWindow *handle() const { return app->window()->windowHandle(); }
    // Every input helper sends window points, so a widget's own point is mapped up to the main
    // window first.
    QPoint at(const QWidget *widget, QPoint local) const
    {
        return widget->mapTo(app->window(), local);
    }
    // QRect::center rounds down, so a widget 64 points wide has its centre at (31, 31).
    QPoint centreOf(const QWidget *widget) const { return at(widget, widget->rect().center()); }
    // One finger presses and lifts at the same point on the shared test touch device; the queued
    // events are then handled so the next line sees their effects.
    void tap(QPoint point)
    {
        QTest::touchEvent(handle(), testsupport::touchDevice()).press(0, point);
        QTest::touchEvent(handle(), testsupport::touchDevice()).release(0, point);
        QCoreApplication::processEvents();
    }
    // The same press and release as tap, but with the mouse, so tests can show that either kind of
    // input works.
    void click(QPoint point)
    {
        QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, point);
        QCoreApplication::processEvents();
    }
    // It taps the colour tab, then the picker button inside it, and waits for the picker to report
    // that it has appeared. It returns null if there is no picker, or if it does not appear within
    // qWaitFor's default timeout.
    ColorPickerViewController *openPicker()
    {
        tap(centreOf(toolkit()->colorBtn()));
        tap(centreOf(panel()->view()->findChild<QWidget *>(QStringLiteral("btnColorPicker"))));
        ColorPickerViewController *picker = panel()->colorPickerViewController();
        if (!picker || !QTest::qWaitFor([picker] { return picker->isAppeared(); }))
            return nullptr;
        return picker;
    }
    // A picker that never hides fails the test through EXPECT, but the test carries on.
    void waitUntilGone(ColorPickerViewController *picker)
    {
        EXPECT_TRUE(QTest::qWaitFor([picker] { return !picker->view()->isVisible(); }));
    }
};

} // namespace

TEST_F(ColorsInTheApp, AColourMixedInThePickerPaintsTheNextStroke)
{
    start();
    ColorPickerViewController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Full brightness on the slider, half way up the wheel by finger (a light green), then one
    // step less blue.
    QWidget *slider = picker->colorPicker()->brightnessSlider();
    // A y of 10 lies inside the slider's top 20-point margin, and that margin gives full
    // brightness.
    tap(at(slider, {19, 10}));
    CMColorPickerHSWheel *wheel = picker->colorPicker()->colorWheel();
    // Wheel point (102, 52) is 50 points straight up from the disc's centre at (102, 102), which
    // gives hue 0.25 and saturation 0.5. At brightness 1 that is red 0.75, green 1 and blue 0.5,
    // shown as 191, 255 and 127. One step less blue then makes 126.
    tap(at(wheel, {102, 52}));
    click(centreOf(picker->view()->findChild<QWidget *>(QStringLiteral("btnReduceB"))));
    const Color chosen = picker->selectionView()->backgroundColor();
    // The mix is built from the sliders' whole values divided by 255, which is why the expected
    // colour is an exact fraction.
    EXPECT_EQ(chosen, Color(191.0f / 255.0f, 1.0f, 126.0f / 255.0f, 1.0f));
    tap(centreOf(picker->view()->findChild<QWidget *>(QStringLiteral("btnDone"))));
    waitUntilGone(picker);
    // Done passes the colour to both the app's brush and the canvas view.
    EXPECT_EQ(app->brushColor(), chosen);
    EXPECT_EQ(app->paintingViewController()->canvasView()->brushColor(), chosen);

    // A stroke across the painting, well above the toolkit, with the mouse as one finger.
    QTest::mousePress(handle(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 120));
    // Ten moves of 24 points each carry the mouse from x 40 to x 280 along y 120.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(handle(), QPoint(40 + 24 * i, 120));
    QTest::mouseRelease(handle(), Qt::LeftButton, Qt::NoModifier, QPoint(280, 120));
    QCoreApplication::processEvents();
    const QImage painting = app->paintingViewController()->getCanvasImage();
    const qreal scale = painting.devicePixelRatio();
    // The painting is read in device pixels, so the point (160, 120) on the stroke is scaled by
    // the image's ratio.
    const QColor pixel = painting.pixelColor(int(160 * scale), int(120 * scale));
    ASSERT_GT(pixel.alpha(), 0) << "nothing painted";
    // A tolerance of 2 allows for rounding when the stroke is laid onto the painting.
    EXPECT_NEAR(pixel.red(), 191, 2);
    EXPECT_NEAR(pixel.green(), 255, 2);
    EXPECT_NEAR(pixel.blue(), 126, 2);
}

TEST_F(ColorsInTheApp, ACustomColourStoredInThePickerIsThereAfterARestart)
{
    start();
    ColorPickerViewController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    tap(at(picker->colorPicker()->brightnessSlider(), {19, 10}));
    tap(at(picker->colorPicker()->colorWheel(), {52, 102})); // half way left: a light cyan
    const Color chosen = picker->selectionView()->backgroundColor();
    ColorPickerView *view = picker->colorPickerView();
    // The drag starts on the selection swatch and ends on the centre of slot 4.
    const QPoint from = centreOf(picker->selectionView());
    const QPoint to = centreOf(view->colorBtn(4));
    QTest::touchEvent(handle(), testsupport::touchDevice()).press(0, from);
    // The floating block appears on the press itself, before any move.
    EXPECT_TRUE(view->isMovingBlockShown());
    QTest::touchEvent(handle(), testsupport::touchDevice()).move(0, (from + to) / 2);
    QTest::touchEvent(handle(), testsupport::touchDevice()).release(0, to);
    QCoreApplication::processEvents();
    // The slot is stored on the drop, before Done or Cancel is pressed.
    EXPECT_EQ(app->customColor(4), chosen);
    click(centreOf(picker->view()->findChild<QWidget *>(QStringLiteral("btnCancel"))));
    waitUntilGone(picker);
    // The panel's slot 4 shows the new colour even though the picker was cancelled.
    EXPECT_EQ(panel()->customColorButton(4)->backgroundColor(), chosen);
    EXPECT_EQ(app->brushColor(), Color::black()) << "Cancel leaves the brush alone";
    // The app is told it will terminate before stop quits it; the checks after the next start
    // expect slot 4 to hold the colour.
    app->applicationWillTerminate();
    stop();

    // This is a second launch, and only the colour tab is opened, not the picker.
    start();
    tap(centreOf(toolkit()->colorBtn()));
    ColorSlotButton *slot = panel()->customColorButton(4);
    EXPECT_EQ(slot->backgroundColor(), chosen);
    // Tapping a slot sets the brush to the slot's colour and marks the slot selected.
    tap(centreOf(slot));
    EXPECT_EQ(app->brushColor(), chosen);
    EXPECT_TRUE(slot->isSelected());
}

TEST_F(ColorsInTheApp, ThePickerTurnsWithThePhoneAndStaysUsable)
{
    // Each height gets its own launch and its own stop, so the two passes share no state.
    for (const int height : {480, 568}) {
        SCOPED_TRACE(height);
        start(height);
        ColorPickerViewController *picker = openPicker();
        ASSERT_NE(picker, nullptr);
        QWidget *root = picker->view();
        // The portrait geometry of every named direct child, keyed by object name, so it can be
        // compared after turning back.
        QHash<QString, QRect> upright;
        for (QWidget *child : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->objectName().isEmpty())
                upright.insert(child->objectName(), child->geometry());
        // Requiring at least 20 named controls makes sure the checks below cover the real layout
        // and not an empty one.
        ASSERT_GE(upright.size(), 20);

        app->rotateTo(InterfaceOrientation::LandscapeLeft);
        QCoreApplication::processEvents();
        // Turned sideways, the window swaps its sides: 480 by 320 points for the first height.
        EXPECT_EQ(app->window()->size(), QSize(height, 320));
        EXPECT_EQ(root->geometry(), QRect(0, 0, height, 320));
        // Every control lies inside the turned screen and none covers another.
        QList<QWidget *> shown;
        // Only the controls named in portrait that are also visible sideways are checked.
        for (QWidget *child : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (upright.contains(child->objectName()) && child->isVisible())
                shown << child;
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(root->rect().contains(shown[i]->geometry()))
                << shown[i]->objectName().toStdString();
            // j starts after i, so each pair is checked once.
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " and "
                    << shown[j]->objectName().toStdString();
        }

        // Sideways it still mixes and stores: the wheel, a plus button, a drag onto a slot.
        tap(at(picker->colorPicker()->brightnessSlider(), {19, 10}));
        tap(at(picker->colorPicker()->colorWheel(), {102, 52}));
        // Blue is read as a whole number before and after the plus button, so the check holds
        // whatever fraction the wheel left in it.
        const int blue = int(picker->slB()->value());
        click(centreOf(root->findChild<QWidget *>(QStringLiteral("btnIncreaseB"))));
        EXPECT_EQ(int(picker->slB()->value()), blue + 1);
        const Color chosen = picker->selectionView()->backgroundColor();
        const QPoint from = centreOf(picker->selectionView());
        const QPoint to = centreOf(picker->colorPickerView()->colorBtn(5));
        QTest::touchEvent(handle(), testsupport::touchDevice()).press(0, from);
        QTest::touchEvent(handle(), testsupport::touchDevice()).move(0, (from + to) / 2);
        QTest::touchEvent(handle(), testsupport::touchDevice()).release(0, to);
        QCoreApplication::processEvents();
        EXPECT_EQ(app->customColor(5), chosen);

        // Upright again: the interface file's layout, exactly.
        app->rotateTo(InterfaceOrientation::Portrait);
        QCoreApplication::processEvents();
        EXPECT_EQ(app->window()->size(), QSize(320, height));
        // Every control's portrait geometry must come back exactly, compared by object name.
        for (auto it = upright.cbegin(); it != upright.cend(); ++it)
            EXPECT_EQ(root->findChild<QWidget *>(it.key())->geometry(), it.value())
                << it.key().toStdString();

        // Opened while the phone is held sideways, it comes up sideways; once it is gone the
        // painting screen has its upright window back.
        tap(centreOf(root->findChild<QWidget *>(QStringLiteral("btnCancel"))));
        waitUntilGone(picker);
        // The picker is gone by now, so turning the phone leaves the painting screen upright.
        app->rotateTo(InterfaceOrientation::LandscapeRight);
        EXPECT_EQ(app->window()->size(), QSize(320, height)) << "the painting screen stays upright";
        // The colour tab is still open: its picker button alone.
        tap(centreOf(panel()->view()->findChild<QWidget *>(QStringLiteral("btnColorPicker"))));
        ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->isAppeared(); }));
        EXPECT_EQ(app->window()->size(), QSize(height, 320));
        // A picker opened while the phone is sideways takes the current orientation.
        EXPECT_EQ(picker->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
        tap(centreOf(picker->view()->findChild<QWidget *>(QStringLiteral("btnDone"))));
        waitUntilGone(picker);
        // After Done the window goes back to its portrait size.
        EXPECT_EQ(app->window()->size(), QSize(320, height));
        // Stopping inside the loop gives the next height a fresh launch.
        stop();
    }
}
