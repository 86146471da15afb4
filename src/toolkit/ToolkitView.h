#pragma once

#include <QPointer>
#include <QWidget>

class ToolkitViewController;

// The toolkit's full-screen view. It lies over the painting screen but takes only the touches
// that land on one of its visible controls (the tool bar, the panel area, the toggle button, and
// whatever is presented over them); every other touch, mouse press or wheel turn falls through
// to the screens below, as if the view were not there.
//
// Qt picks the widget under a press before any widget sees it, so the decision is made as the
// press reaches the window: hitTest() runs for each press, touch and wheel event of the window
// and makes the view transparent for input where no control is. Like the phone's
// user-interaction flag, the answer holds until the next test.
class ToolkitView : public QWidget {
    Q_OBJECT
public:
    explicit ToolkitView(QWidget *parent = nullptr);

    // The owning controller; set by the controller when its view loads (not owned).
    ToolkitViewController *toolkitViewController() const { return m_controller; }
    void setToolkitViewController(ToolkitViewController *controller) { m_controller = controller; }

    // Whether a press at this point (view coordinates) belongs to the toolkit: true when it lands
    // on a shown child that takes input. Sets the view's transparency for input accordingly.
    bool hitTest(QPointF point);
    // The child that answered the last hitTest(); nullptr when the touch fell through.
    QWidget *lastHit() const { return m_lastHit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The view draws nothing itself; while a shown opaque child (a full-screen screen presented
    // over the toolkit) covers it wholly, it counts as opaque, so that Qt no longer repaints the
    // painting screen hidden under it each time something on that screen changes.
    void updateCovered();

    QPointer<ToolkitViewController> m_controller;
    QPointer<QWidget> m_lastHit;
};
