#pragma once

#include "platform/ui/TwoFingerGestureRecognizer.h"

// Two fingers moving apart or together. scale() is the ratio of their distance to the distance
// when the second finger landed; it begins once that distance has changed by more than
// kPinchSlop points and ends when either finger lifts. The location is the midpoint of the two;
// like the pan, Began reports the midpoint where the fingers landed and is followed at once by
// Changed at the current midpoint, so that an owner can hold the point the fingers took hold of.
//
// Without a touch screen: Ctrl+wheel (kWheelStepFactor per notch) and the touchpad's pinch feed
// the same states at the pointer.
class PinchGestureRecognizer : public TwoFingerGestureRecognizer {
    Q_OBJECT
public:
    static constexpr qreal kPinchSlop = 8.0;
    static constexpr qreal kWheelStepFactor = 1.25;

    explicit PinchGestureRecognizer(QWidget *view, GestureClock &clock);

    qreal scale() const { return value(); }
    void setScale(qreal scale) { setValue(scale); }

protected:
    void pairLanded() override;
    void pairMoved() override;
    void pairLifted() override;
    qreal combine(qreal scale, qreal factor) const override { return scale * factor; }
    bool wheel(QWheelEvent *event, QPointF position) override;
    bool nativeGesture(QNativeGestureEvent *event, QPointF position) override;
    void reset() override;

private:
    qreal pairDistance() const;

    qreal m_startDistance = 0.0;
    QPointF m_startMidpoint;
};
