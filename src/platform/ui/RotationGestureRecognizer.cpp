#include "platform/ui/RotationGestureRecognizer.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

// The shortest signed turn from one angle to another, in (-pi, pi].
qreal turnBetween(qreal from, qreal to)
{
    qreal d = std::remainder(to - from, 2.0 * std::numbers::pi);
    if (d <= -std::numbers::pi)
        d += 2.0 * std::numbers::pi;
    return d;
}

} // namespace

RotationGestureRecognizer::RotationGestureRecognizer(QWidget *view) : GestureRecognizer(view)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(300);
    connect(&m_idleTimer, &QTimer::timeout, this, &RotationGestureRecognizer::deviceEnded);
}

bool RotationGestureRecognizer::pairAngle(qreal *angle) const
{
    const auto &all = touches();
    if (all.size() < 2)
        return false;
    const QPointF d = all.at(1).position - all.at(0).position;
    if (std::hypot(d.x(), d.y()) < 1.0)
        return false;
    // Screen y grows downwards, so a growing angle turns clockwise as seen.
    *angle = std::atan2(d.y(), d.x());
    return true;
}

QPointF RotationGestureRecognizer::pairMidpoint() const
{
    const auto &all = touches();
    return all.size() < 2 ? centroid() : (all.at(0).position + all.at(1).position) / 2.0;
}

void RotationGestureRecognizer::updateRotation(qreal rotation)
{
    if (m_clock.isValid()) {
        const qint64 ns = m_clock.nsecsElapsed();
        if (ns > 0)
            m_velocity = (rotation - m_rotation) * (1e9 / qreal(ns));
    }
    m_clock.start();
    m_rotation = rotation;
}

void RotationGestureRecognizer::touchesBegan(const QList<Touch> &)
{
    if (m_fromDevice) {
        deviceEnded();
        return;
    }
    if (state() == State::Possible && numberOfTouches() == 2) {
        m_rotation = 0.0;
        m_hasAngle = pairAngle(&m_lastAngle);
    }
}

void RotationGestureRecognizer::touchesMoved(const QList<Touch> &)
{
    if (numberOfTouches() < 2 || m_fromDevice)
        return;
    qreal angle = 0.0;
    if (!pairAngle(&angle))
        return;
    if (!m_hasAngle) {
        m_hasAngle = true;
        m_lastAngle = angle;
        return;
    }
    const qreal turned = m_rotation + turnBetween(m_lastAngle, angle);
    m_lastAngle = angle;
    if (state() == State::Possible) {
        m_rotation = turned;
        if (std::abs(m_rotation) <= kRotationSlop)
            return;
        m_clock.invalidate();
        m_velocity = 0.0;
        setLocation(pairMidpoint());
        setState(State::Began);
        return;
    }
    updateRotation(turned);
    setLocation(pairMidpoint());
    setState(State::Changed);
}

void RotationGestureRecognizer::touchesEnded(const QList<Touch> &ending)
{
    if (m_fromDevice)
        return;
    if (isActive()) {
        const auto &all = touches();
        for (const auto &touch : ending) {
            if (touch.id == all.at(0).id || touch.id == all.at(1).id) {
                setLocation(pairMidpoint());
                setState(State::Ended);
                return;
            }
        }
        return;
    }
    const int remaining = numberOfTouches() - int(ending.size());
    if (remaining == 0) {
        setState(State::Failed);
    } else {
        m_rotation = 0.0;
        m_hasAngle = false;
    }
}

void RotationGestureRecognizer::deviceStep(qreal radians, QPointF position)
{
    setLocation(position);
    if (state() == State::Possible) {
        if (numberOfTouches() > 0)
            return;
        m_fromDevice = true;
        m_clock.invalidate();
        m_velocity = 0.0;
        m_rotation = radians;
        if (!setState(State::Began) || state() != State::Began)
            return;
    } else if (isActive() && m_fromDevice) {
        updateRotation(m_rotation + radians);
        if (!setState(State::Changed))
            return;
    } else {
        return;
    }
    if (isActive())
        m_idleTimer.start();
}

void RotationGestureRecognizer::deviceEnded()
{
    m_idleTimer.stop();
    if (isActive() && m_fromDevice)
        setState(State::Ended);
}

bool RotationGestureRecognizer::wheel(QWheelEvent *event, QPointF position)
{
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
    m_rotation = 0.0;
    m_velocity = 0.0;
    m_hasAngle = false;
    m_fromDevice = false;
    m_clock.invalidate();
    m_idleTimer.stop();
}
