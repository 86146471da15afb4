/*
 * Tracks how the two-finger pair turns, for the two-finger base. The value is the sum of the
 * shortest turns between successive angles, so it keeps counting past a full turn. pairLanded
 * zeroes the value and takes the first angle, pairMoved adds to it, and pairLifted forgets the
 * angle. Shift+wheel and native rotation gestures add radians through deviceStep.
 */
#include "platform/ui/RotationGestureRecognizer.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

// The shortest signed turn from one angle to another, in (-pi, pi].
qreal turnBetween(qreal from, qreal to)
{
    // remainder gives a result in [-pi, pi], and -pi is moved to pi. Example: from 3.0 to -3.0 is
    // a turn of about +0.28, not -6.0.
    qreal d = std::remainder(to - from, 2.0 * std::numbers::pi);
    if (d <= -std::numbers::pi)
        d += 2.0 * std::numbers::pi;
    return d;
}

} // namespace

RotationGestureRecognizer::RotationGestureRecognizer(QWidget *view, GestureClock &clock)
    : TwoFingerGestureRecognizer(view, clock, 0.0)
{}

bool RotationGestureRecognizer::pairAngle(qreal *angle) const
{
    QPointF a, b;
    if (!pair(&a, &b))
        return false;
    const QPointF d = b - a;
    // Fingers less than a point apart give no usable angle, so that move is skipped and the last
    // angle is kept.
    if (std::hypot(d.x(), d.y()) < 1.0)
        return false;
    // Screen y grows downwards, so a growing angle turns clockwise as seen.
    *angle = std::atan2(d.y(), d.x());
    return true;
}

void RotationGestureRecognizer::pairLanded()
{
    setValue(0.0);
    m_hasAngle = pairAngle(&m_lastAngle);
}

void RotationGestureRecognizer::pairMoved()
{
    qreal angle = 0.0;
    if (!pairAngle(&angle))
        return;
    // The first usable angle after landing only sets the reference.
    if (!m_hasAngle) {
        m_hasAngle = true;
        m_lastAngle = angle;
        return;
    }
    // Example: at a rotation of 0.05, with the line turning from 0.30 to 0.38, turned is 0.13.
    // That passes the 0.1 slop, so the rotation begins.
    const qreal turned = rotation() + turnBetween(m_lastAngle, angle);
    m_lastAngle = angle;
    if (state() == State::Possible) {
        // Before the rotation begins, the value still follows the turn, so small turns before the
        // slop is passed are kept.
        setValue(turned);
        if (std::abs(turned) <= kRotationSlop)
            return;
        beginSampling(turned);
        setLocation(pairMidpoint());
        setState(State::Began);
        return;
    }
    updateValue(turned);
    setLocation(pairMidpoint());
    setState(State::Changed);
}

void RotationGestureRecognizer::pairLifted()
{
    setValue(0.0);
    m_hasAngle = false;
}

bool RotationGestureRecognizer::wheel(QWheelEvent *event, QPointF position)
{
    // Only Shift without Ctrl; a wheel with Ctrl+Shift is not taken here.
    if (!(event->modifiers() & Qt::ShiftModifier) || (event->modifiers() & Qt::ControlModifier))
        return false;
    const QPoint delta = event->angleDelta();
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (steps != 0)
        deviceStep(kWheelStepAngle * qreal(steps) / 120.0, position);
    event->accept();
    return true;
}

bool RotationGestureRecognizer::nativeGesture(QNativeGestureEvent *event, QPointF position)
{
    switch (event->gestureType()) {
    case Qt::RotateNativeGesture:
        // Degrees turned since the previous event.
        deviceStep(event->value() * std::numbers::pi / 180.0, position);
        return true;
    case Qt::EndNativeGesture:
        deviceEnded();
        return false;
    default:
        return false;
    }
}

void RotationGestureRecognizer::reset()
{
    TwoFingerGestureRecognizer::reset();
    m_lastAngle = 0.0;
    m_hasAngle = false;
}
