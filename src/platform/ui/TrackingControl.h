#pragma once

#include <QPointF>
#include <QWidget>

// A control that follows one finger or the mouse as one finger, in the phone's manner: the
// subclass decides at the first contact whether to track it (refusing passes the press on to the
// widgets below), then sees every movement and the lift. Touches are taken as touches, so the
// control works whether or not the application turns unhandled touches into mouse events.
class TrackingControl : public QWidget {
    Q_OBJECT
public:
    explicit TrackingControl(QWidget *parent = nullptr);

    bool isTracking() const { return m_tracking != Source::None; }

signals:
    // The control's value changed by the user.
    void valueChanged();

protected:
    // Locations are in the control's coordinates. Returning false from begin refuses the whole
    // contact; returning false from continue ends the tracking early.
    virtual bool beginTrackingWithTouch(QPointF location) = 0;
    virtual bool continueTrackingWithTouch(QPointF location) = 0;
    virtual void endTrackingWithTouch(QPointF location) = 0;
    // The system took the contact away (a cancelled touch, a lost mouse grab).
    virtual void cancelTrackingWithEvent() {}

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Source { None, Mouse, Touch };
    bool handleTouch(QEvent *event);

    Source m_tracking = Source::None;
    int m_touchId = -1;
};
