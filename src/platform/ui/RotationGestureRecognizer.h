#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <QElapsedTimer>
#include <QTimer>

// Two fingers turning about each other. rotation() is in radians since the second finger landed,
// positive clockwise on the screen, and keeps counting past a full turn. It begins once the turn
// exceeds kRotationSlop and ends when either finger lifts. The location is the midpoint.
//
// Without a touch screen: Shift+wheel (kWheelStepAngle per notch, clockwise for wheel up) and the
// touchpad's rotation feed the same states; a wheel rotation ends wheelIdleInterval() ms after its
// last step.
class RotationGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr qreal kRotationSlop = 0.1;
    static constexpr qreal kWheelStepAngle = 0.2617993877991494; // 15 degrees

    explicit RotationGestureRecognizer(QWidget *view);

    qreal rotation() const { return m_rotation; }
    void setRotation(qreal radians) { m_rotation = radians; }
    // Radians per second.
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
    // Angle of the line from the first to the second finger; false when they are on one spot.
    bool pairAngle(qreal *angle) const;
    QPointF pairMidpoint() const;
    void updateRotation(qreal rotation);
    void deviceStep(qreal radians, QPointF position);
    void deviceEnded();

    qreal m_rotation = 0.0;
    qreal m_velocity = 0.0;
    qreal m_lastAngle = 0.0;
    bool m_hasAngle = false;
    bool m_fromDevice = false;
    QElapsedTimer m_clock;
    QTimer m_idleTimer;
};
