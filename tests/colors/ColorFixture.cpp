/*
 * Builds the real toolkit with its colour tab in a plain window, without the rest of the
 * application, and sends input through the window's handle so that Qt routes it as it routes real
 * input. buildScreen must run first. It creates the window and the toolkit that panel, centreOf
 * and all the input helpers use, and it leaves the colour tab open. openPicker and
 * waitUntilPickerGone wait on the picker's own state instead of on fixed delays. TearDown destroys
 * the toolkit before the window.
 */
#include "ColorFixture.h"

#include "TestSupport.h"

#include "colors/ColorPickerViewController.h"
#include "colors/ColorToolViewController.h"
#include "platform/MainScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/SystemGestureClock.h"
#include "toolkit/ToolkitViewController.h"

#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>

void ColorFixture::SetUp()
{
    // Every touch the helpers send goes through this one device.
    touchScreen = testsupport::touchDevice();
}

void ColorFixture::TearDown()
{
    // The toolkit is released first, while the window that holds its view as a child still exists.
    toolkit.reset();
    window.reset();
}

void ColorFixture::buildScreen(int screenHeight)
{
    // A screen 320 points wide at scale 1, given to both the toolkit and the colour tab.
    const MainScreen screen(QSizeF(320, screenHeight), 1.0);
    window = std::make_unique<QWidget>();
    window->setGeometry(0, 0, 320, screenHeight);
    toolkit = std::make_unique<ToolkitViewController>(&hub, *SystemGestureClock::instance());
    toolkit->setScreen(screen);
    // Made with new and handed to the toolkit by setColorToolViewController.
    auto *colors = new ColorToolViewController(&hub, QStringLiteral("ColorToolView"));
    colors->setScreen(screen);
    toolkit->setColorToolViewController(colors);
    // The toolkit's view becomes the window's child at the origin, so window points and toolkit
    // points are the same.
    toolkit->view()->setParent(window.get());
    toolkit->view()->move(0, 0);
    window->show();
    // No input is sent until the window is exposed. The click on the colour button must then leave
    // the toolkit in its colour state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    clickAt(centreOf(toolkit->colorBtn()));
    ASSERT_EQ(toolkit->toolState(), ToolkitViewController::ToolStateColor);
}

ColorToolViewController *ColorFixture::panel() const
{
    return qobject_cast<ColorToolViewController *>(toolkit->colorToolViewController());
}

ColorPickerViewController *ColorFixture::openPicker()
{
    auto *button = panel()->view()->findChild<QWidget *>(QStringLiteral("btnColorPicker"));
    if (!button)
        return nullptr;
    clickAt(centreOf(button));
    ColorPickerViewController *picker = panel()->colorPickerViewController();
    if (!picker)
        return nullptr;
    // This waits up to qWaitFor's default timeout for the slide-in.
    if (!QTest::qWaitFor([picker] { return picker->isAppeared(); }))
        return nullptr;
    return picker;
}

bool ColorFixture::pickerShown() const
{
    ColorPickerViewController *picker = panel()->colorPickerViewController();
    // The picker counts as shown only if it is loaded, visible and the toolkit's modal controller.
    // A picker that is hidden, or that the toolkit no longer holds as modal, is not shown.
    return picker && picker->isViewLoaded() && picker->view()->isVisible() &&
           toolkit->modalViewController() == picker;
}

void ColorFixture::waitUntilPickerGone()
{
    ColorPickerViewController *picker = panel()->colorPickerViewController();
    EXPECT_TRUE(QTest::qWaitFor([picker] { return !picker->view()->isVisible(); }));
}

QPoint ColorFixture::centreOf(const QWidget *widget) const
{
    return widget->mapTo(window.get(), widget->rect().center());
}

QPoint ColorFixture::windowPoint(const QWidget *widget, QPointF local) const
{
    // The local point is rounded to whole points before it is mapped.
    return widget->mapTo(window.get(), local.toPoint());
}

void ColorFixture::clickAt(QPoint point)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    QCoreApplication::processEvents();
}

void ColorFixture::tapAt(QPoint point)
{
    QTest::touchEvent(window->windowHandle(), touchScreen).press(0, point);
    QTest::touchEvent(window->windowHandle(), touchScreen).release(0, point);
    QCoreApplication::processEvents();
}

// Each point after the first becomes a move, and the release happens at the last point. A path of
// one point is a click in place.
void ColorFixture::mouseDrag(const QList<QPoint> &path)
{
    QWindow *handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        QTest::mouseMove(handle, path[i]);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, path.last());
    QCoreApplication::processEvents();
}

void ColorFixture::touchDrag(const QList<QPoint> &path, bool cancel)
{
    QWindow *handle = window->windowHandle();
    QTest::touchEvent(handle, touchScreen).press(0, path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        QTest::touchEvent(handle, touchScreen).move(0, path[i]);
    if (cancel) {
        // The system takes the touch away (an incoming call, a gesture of the system). The
        // window hands the cancellation to the widgets that hold the device's touches.
        QTouchEvent cancelEvent(QEvent::TouchCancel, touchScreen);
        // The cancel goes straight to the window handle, between the last move and the release.
        QCoreApplication::sendEvent(handle, &cancelEvent);
        // The finger lifts later; the device forgets the touch.
        QTest::touchEvent(handle, touchScreen).release(0, path.last());
    } else {
        QTest::touchEvent(handle, touchScreen).release(0, path.last());
    }
    QCoreApplication::processEvents();
}
