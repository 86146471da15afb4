#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <memory>

class GestureTimer;

// What pinch and rotation share: a value measured from the first two fingers on the view (the
// pair), Began once it has changed by more than the subclass's slop, Changed as the pair moves,
// Ended when either finger of the pair lifts; a lift before it began measures again from the
// next pair. A desktop without a touch screen feeds the same states in steps (a modified wheel,
// the touchpad's native gestures) at the pointer: a touch ends such a device gesture, and a wheel
// gesture ends wheelIdleInterval() ms after its last step. The velocity is the value's change per
// second between the last two updates, on the recognizer's clock.
class TwoFingerGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    ~TwoFingerGestureRecognizer() override;

    // Change of the value per second.
    qreal velocity() const { return m_velocity; }

    int wheelIdleInterval() const { return m_wheelIdleInterval; }
    void setWheelIdleInterval(int ms) { m_wheelIdleInterval = ms; }

protected:
    // identity: the value before any change (1 for a scale, 0 for an angle).
    TwoFingerGestureRecognizer(QWidget *view, GestureClock &clock, qreal identity);

    qreal value() const { return m_value; }
    void setValue(qreal value) { m_value = value; }

    // The pair's two positions, their midpoint; false / the centroid with fewer than two fingers.
    bool pair(QPointF *first, QPointF *second) const;
    QPointF pairMidpoint() const;

    // Two fingers are down and the gesture has not begun: take the reference measure.
    virtual void pairLanded() = 0;
    // The pair moved (touches only); subclasses begin or change the gesture from here.
    virtual void pairMoved() = 0;
    // A finger lifted before the gesture began, one is still down: forget the reference.
    virtual void pairLifted() = 0;
    // One device step combined into the running value (times a factor, plus an angle).
    virtual qreal combine(qreal value, qreal step) const = 0;

    // Starts the velocity afresh at the value the gesture begins with.
    void beginSampling(qreal value);
    // A new value while the gesture runs; measures the velocity against the previous one.
    void updateValue(qreal value);

    // One step of a wheel or touchpad gesture at a point of the view.
    void deviceStep(qreal step, QPointF position);
    void deviceEnded();

    void touchesBegan(const QList<Touch> &touches) override;
    void touchesMoved(const QList<Touch> &touches) override;
    void touchesEnded(const QList<Touch> &touches) override;
    void reset() override;

private:
    const qreal m_identity;
    qreal m_value;
    qreal m_velocity = 0.0;
    qint64 m_lastSampleNs = -1;
    bool m_fromDevice = false;
    int m_wheelIdleInterval = 300;
    std::unique_ptr<GestureTimer> m_idleTimer;
};
