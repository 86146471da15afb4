#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <QElapsedTimer>
#include <QTimer>

// Two fingers moving apart or together. scale() is the ratio of their distance to the distance
// when the second finger landed; it begins once that distance has changed by more than
// kPinchSlop points and ends when either finger lifts. The location is the midpoint of the two;
// like the pan, Began reports the midpoint where the fingers landed and is followed at once by
// Changed at the current midpoint, so that an owner can hold the point the fingers took hold of.
//
// Without a touch screen: Ctrl+wheel (kWheelStepFactor per notch) and the touchpad's pinch feed
// the same states at the pointer; a wheel pinch ends wheelIdleInterval() ms after its last step.
class PinchGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr qreal kPinchSlop = 8.0;
    static constexpr qreal kWheelStepFactor = 1.25;

    explicit PinchGestureRecognizer(QWidget *view);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale) { m_scale = scale; }
    // Scale change per second.
    qreal velocity() const { return m_velocity; }

    int wheelIdleInterval() const { return m_idleTimer.interval(); }
    void setWheelIdleInterval(int ms) { m_idleTimer.setInterval(ms); }

protected:
    void touchesBegan(const QList<Touch> &touches) override;
    void touchesMoved(const QList<Touch> &touches) override;
    void touchesEnded(const QList<Touch> &touches) override;
    bool wheel(QWheelEvent *event, QPointF position) override;
    bool nativeGesture(QNativeGestureEvent *event, QPointF position) override;
    void reset() override;

private:
    qreal pairDistance() const;
    QPointF pairMidpoint() const;
    void updateScale(qreal scale);
    void deviceStep(qreal factor, QPointF position);
    void deviceEnded();

    qreal m_scale = 1.0;
    qreal m_velocity = 0.0;
    qreal m_startDistance = 0.0;
    QPointF m_startMidpoint;
    bool m_fromDevice = false;
    QElapsedTimer m_clock;
    QTimer m_idleTimer;
};
