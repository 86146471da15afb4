#pragma once

#include "FakePainting.h"
#include "RecordingHub.h"

#include "platform/ui/SystemGestureClock.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class PaintingViewController;
class QPointingDevice;
class ToolkitViewController;

// Stands for the painting screen under the toolkit: it takes touches and the mouse, so that a
// press that falls through the toolkit lands here.
class UnderneathWidget : public QWidget {
public:
    explicit UnderneathWidget(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_AcceptTouchEvents);
    }

protected:
    bool event(QEvent *event) override;
};

// A window with a widget standing for the painting screen at the bottom and the toolkit's
// full-screen view over it, on a 320-point-wide screen at scale 1; a fake hub with the defaults.
class ToolkitFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window on a screen of this height; the painting screen is a real one.
    void buildScreen(int screenHeight = 480);

    // A left click or a one-finger tap at a point of the window, delivered through the window
    // as a real one is, so that Qt chooses the widget under the point.
    void clickAt(QPoint windowPoint);
    void tapAt(QPoint windowPoint);
    // Which widget the last press or touch landed on first.
    QWidget *lastPressed() const { return s_lastPressed; }
    // The window point at the centre of a widget inside the window.
    QPoint centreOf(QWidget *widget) const;

    RecordingHub hub;
    std::unique_ptr<QWidget> window;
    UnderneathWidget *underneath = nullptr;
    // The painting screen keeps its backup here.
    QTemporaryDir documents;
    // The clock the screens' gestures live by; a fixture that steps time sets its own.
    GestureClock *screenClock = SystemGestureClock::instance();
    std::unique_ptr<PaintingViewController> painting;
    std::unique_ptr<ToolkitViewController> toolkit;
    QPointingDevice *touchScreen = nullptr;

public:
    static inline QPointer<QWidget> s_lastPressed;

private:
    std::unique_ptr<QObject> m_recorder;
};
