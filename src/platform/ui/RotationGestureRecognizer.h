#pragma once

#include "platform/ui/TwoFingerGestureRecognizer.h"

// Two fingers turning about each other. rotation() is in radians since the second finger landed,
// positive clockwise on the screen, and keeps counting past a full turn. It begins once the turn
// exceeds kRotationSlop and ends when either finger lifts. The location is the midpoint.
//
// Without a touch screen: Shift+wheel (kWheelStepAngle per notch, clockwise for wheel up) and the
// touchpad's rotation feed the same states at the pointer.
class RotationGestureRecognizer : public TwoFingerGestureRecognizer {
    Q_OBJECT
public:
    static constexpr qreal kRotationSlop = 0.1;
    static constexpr qreal kWheelStepAngle = 0.2617993877991494; // 15 degrees

    explicit RotationGestureRecognizer(QWidget *view, GestureClock &clock);

    qreal rotation() const { return value(); }
    void setRotation(qreal radians) { setValue(radians); }

protected:
    void pairLanded() override;
    void pairMoved() override;
    void pairLifted() override;
    qreal combine(qreal rotation, qreal radians) const override { return rotation + radians; }
    bool wheel(QWheelEvent *event, QPointF position) override;
    bool nativeGesture(QNativeGestureEvent *event, QPointF position) override;
    void reset() override;

private:
    // Angle of the line from the first to the second finger; false when they are on one spot.
    bool pairAngle(qreal *angle) const;

    qreal m_lastAngle = 0.0;
    bool m_hasAngle = false;
};
