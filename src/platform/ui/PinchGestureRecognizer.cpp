/*
 * Measures a two-finger pinch for the two-finger base. pairLanded records the start distance and
 * midpoint, and pairMoved turns the ratio of the current distance to that start into the scale
 * value. pairLifted forgets the start. Ctrl+wheel and native zoom gestures reach the same value
 * through deviceStep, multiplied in by combine.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <QLineF>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

PinchGestureRecognizer::PinchGestureRecognizer(QWidget *view, GestureClock &clock)
    : TwoFingerGestureRecognizer(view, clock, 1.0)
{}

qreal PinchGestureRecognizer::pairDistance() const
{
    QPointF a, b;
    // Zero when the base gives no pair.
    return pair(&a, &b) ? QLineF(a, b).length() : 0.0;
}

void PinchGestureRecognizer::pairLanded()
{
    m_startDistance = pairDistance();
    m_startMidpoint = pairMidpoint();
}

void PinchGestureRecognizer::pairMoved()
{
    const qreal distance = pairDistance();
    if (state() == State::Possible) {
        // Two fingers on one spot (the right mouse button) give no distance to scale.
        if (m_startDistance < 1.0) {
            pairLanded();
            return;
        }
        // Example: with a start of 100 points, the distance must pass 108 or fall below 92 before
        // the pinch begins.
        if (std::abs(distance - m_startDistance) <= kPinchSlop)
            return;
        beginSampling(distance / m_startDistance);
        setLocation(m_startMidpoint);
        // If setState reports false, or the state is no longer Began after it, no Changed is sent.
        if (!setState(State::Began) || state() != State::Began)
            return;
        setLocation(pairMidpoint());
        setState(State::Changed);
        return;
    }
    // Measured from the landing, not from the previous move: 100 points growing to 150 gives a
    // scale of 1.5.
    updateValue(distance / m_startDistance);
    setLocation(pairMidpoint());
    setState(State::Changed);
}

void PinchGestureRecognizer::pairLifted()
{
    m_startDistance = 0.0; // the pair is measured again when two fingers are down
}

bool PinchGestureRecognizer::wheel(QWheelEvent *event, QPointF position)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    const QPoint delta = event->angleDelta();
    // The vertical wheel wins and a horizontal-only wheel uses x. One notch of 120 gives 1.25, two
    // give 1.5625, and one notch down gives 0.8.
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
    TwoFingerGestureRecognizer::reset();
    m_startDistance = 0.0;
}
