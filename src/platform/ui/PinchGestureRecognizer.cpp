#include "platform/ui/PinchGestureRecognizer.h"

#include <QLineF>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

PinchGestureRecognizer::PinchGestureRecognizer(QWidget *view) : GestureRecognizer(view)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(300);
    connect(&m_idleTimer, &QTimer::timeout, this, &PinchGestureRecognizer::deviceEnded);
}

qreal PinchGestureRecognizer::pairDistance() const
{
    const auto &all = touches();
    return all.size() < 2 ? 0.0 : QLineF(all.at(0).position, all.at(1).position).length();
}

QPointF PinchGestureRecognizer::pairMidpoint() const
{
    const auto &all = touches();
    return all.size() < 2 ? centroid() : (all.at(0).position + all.at(1).position) / 2.0;
}

void PinchGestureRecognizer::updateScale(qreal scale)
{
    if (m_clock.isValid()) {
        const qint64 ns = m_clock.nsecsElapsed();
        if (ns > 0)
            m_velocity = (scale - m_scale) * (1e9 / qreal(ns));
    }
    m_clock.start();
    m_scale = scale;
}

void PinchGestureRecognizer::touchesBegan(const QList<Touch> &)
{
    if (m_fromDevice) {
        deviceEnded();
        return;
    }
    if (state() == State::Possible && numberOfTouches() == 2) {
        m_startDistance = pairDistance();
        m_startMidpoint = pairMidpoint();
    }
}

void PinchGestureRecognizer::touchesMoved(const QList<Touch> &)
{
    if (numberOfTouches() < 2 || m_fromDevice)
        return;
    const qreal distance = pairDistance();
    if (state() == State::Possible) {
        // Two fingers on one spot (the right mouse button) give no distance to scale.
        if (m_startDistance < 1.0) {
            m_startDistance = distance;
            m_startMidpoint = pairMidpoint();
            return;
        }
        if (std::abs(distance - m_startDistance) <= kPinchSlop)
            return;
        m_clock.invalidate();
        m_velocity = 0.0;
        m_scale = distance / m_startDistance;
        setLocation(m_startMidpoint);
        if (!setState(State::Began) || state() != State::Began)
            return;
        setLocation(pairMidpoint());
        setState(State::Changed);
        return;
    }
    updateScale(distance / m_startDistance);
    setLocation(pairMidpoint());
    setState(State::Changed);
}

void PinchGestureRecognizer::touchesEnded(const QList<Touch> &ending)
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
    if (remaining == 0)
        setState(State::Failed);
    else
        m_startDistance = 0.0; // the pair is measured again when two fingers are down
}

void PinchGestureRecognizer::deviceStep(qreal factor, QPointF position)
{
    setLocation(position);
    if (state() == State::Possible) {
        if (numberOfTouches() > 0)
            return;
        m_fromDevice = true;
        m_clock.invalidate();
        m_velocity = 0.0;
        m_scale = factor;
        if (!setState(State::Began) || state() != State::Began)
            return;
    } else if (isActive() && m_fromDevice) {
        updateScale(m_scale * factor);
        if (!setState(State::Changed))
            return;
    } else {
        return;
    }
    if (isActive())
        m_idleTimer.start();
}

void PinchGestureRecognizer::deviceEnded()
{
    m_idleTimer.stop();
    if (isActive() && m_fromDevice)
        setState(State::Ended);
}

bool PinchGestureRecognizer::wheel(QWheelEvent *event, QPointF position)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    const QPoint delta = event->angleDelta();
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (steps != 0)
        deviceStep(std::pow(kWheelStepFactor, qreal(steps) / 120.0), position);
    event->accept();
    return true;
}

bool PinchGestureRecognizer::nativeGesture(QNativeGestureEvent *event, QPointF position)
{
    switch (event->gestureType()) {
    case Qt::ZoomNativeGesture:
        // The value is the change of magnification since the previous event.
        if (1.0 + event->value() > 0.01)
            deviceStep(1.0 + event->value(), position);
        return true;
    case Qt::EndNativeGesture:
        deviceEnded();
        return false;
    default:
        return false;
    }
}

void PinchGestureRecognizer::reset()
{
    m_scale = 1.0;
    m_velocity = 0.0;
    m_startDistance = 0.0;
    m_fromDevice = false;
    m_clock.invalidate();
    m_idleTimer.stop();
}
