/*
 * Builds a window in which an UnderneathWidget stands for the painting screen and the toolkit's
 * view lies over it, then sends clicks and taps through the window so that Qt picks the widget
 * that receives them. SetUp installs an application-wide PressRecorder, which stores in
 * s_lastPressed the first widget a mouse press or TouchBegin reaches. clickAt and tapAt clear that
 * pointer before each press, so lastPressed describes only the latest press. buildScreen needs
 * SetUp first, and TearDown destroys the toolkit and painting before the window.
 */
#include "ToolkitFixture.h"

#include "TestSupport.h"

#include "colors/ColorToolViewController.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "stamps/StampToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <QEvent>
#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>

namespace {

// Notes the first widget a press or a touch reaches, before it can be passed on to a parent.
class PressRecorder : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool press =
            event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin;
        // Only the first widget counts, so the same press passed on to a parent leaves the record
        // alone, and objects that are not widgets are skipped.
        if (press && watched->isWidgetType() && !ToolkitFixture::s_lastPressed)
            ToolkitFixture::s_lastPressed = static_cast<QWidget *>(watched);
        // Returning false lets every event reach its receiver, so recording never changes what a
        // press does.
        return false;
    }
};

} // namespace

bool UnderneathWidget::event(QEvent *event)
{
    // Accepting TouchBegin is what makes Qt send this widget the rest of the touch, and accepting
    // presses stops them from propagating to the window.
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void ToolkitFixture::SetUp()
{
    m_recorder = std::make_unique<PressRecorder>();
    // A filter on qApp sees each event before its receiver does.
    qApp->installEventFilter(m_recorder.get());
    touchScreen = testsupport::touchDevice();
}

void ToolkitFixture::TearDown()
{
    toolkit.reset();
    painting.reset();
    window.reset();
    m_recorder.reset();
}

void ToolkitFixture::buildScreen(int screenHeight)
{
    const MainScreen screen(QSizeF(320, screenHeight), 1.0);
    window = std::make_unique<QWidget>();
    window->setGeometry(0, 0, 320, screenHeight);
    underneath = new UnderneathWidget(window.get());
    underneath->setGeometry(0, 0, 320, screenHeight);

    painting = std::make_unique<PaintingViewController>(&hub, QStringLiteral("PaintingView"),
                                                        documents.path(), *screenClock);
    painting->setScreen(screen);
    painting->view();
    painting->updateUserAction(UserActionEraser); // the toolkit must set the brush at launch

    toolkit = std::make_unique<ToolkitViewController>(&hub, *screenClock);
    toolkit->setScreen(screen);
    auto *colors = new ColorToolViewController(&hub, QStringLiteral("ColorToolView"));
    colors->setScreen(screen);
    toolkit->setColorToolViewController(colors);
    auto *stamps = new StampToolViewController(&hub, QStringLiteral("StampToolView"));
    stamps->setScreen(screen);
    toolkit->setStampToolViewController(stamps);
    toolkit->setPaintingViewController(painting.get());
    // A child added after underneath is stacked above it, so the toolkit's controls are hit first.
    toolkit->view()->setParent(window.get());
    toolkit->view()->move(0, 0);
    window->show();
    // A fatal assertion here returns from buildScreen only, and the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void ToolkitFixture::clickAt(QPoint windowPoint)
{
    s_lastPressed.clear();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, windowPoint);
    QCoreApplication::processEvents();
}

void ToolkitFixture::tapAt(QPoint windowPoint)
{
    s_lastPressed.clear();
    // Point id 0 in both events makes them one finger's tap, and each sequence is sent when its
    // temporary is destroyed.
    QTest::touchEvent(window->windowHandle(), touchScreen).press(0, windowPoint);
    QTest::touchEvent(window->windowHandle(), touchScreen).release(0, windowPoint);
    QCoreApplication::processEvents();
}

QPoint ToolkitFixture::centreOf(QWidget *widget) const
{
    // For example, a widget at (6, 436) in a direct child at the origin gives (6+21, 436+21) =
    // (27, 457).
    return widget->mapTo(window.get(), widget->rect().center());
}
