/*
 * Recognizes a press held still by the required number of fingers. touchesBegan arms a one-shot
 * timer from the clock once exactly that many fingers are down. Moving beyond allowableMovement,
 * an early lift or an extra finger stops the timer and fails the gesture. When the timer fires,
 * pressHeld records the ids of the fingers then down and moves to Began. After that, only moves or
 * lifts of those recorded fingers report Changed or Ended, at their mean position.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/ui/GestureClock.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget *view, GestureClock &clock)
    : GestureRecognizer(view, clock), m_timer(clock.createTimer([this] { pressHeld(); }))
{}

LongPressGestureRecognizer::~LongPressGestureRecognizer() = default;

void LongPressGestureRecognizer::setMinimumPressDuration(double seconds)
{
    m_minimumPressDuration = std::max(0.0, seconds);
}

void LongPressGestureRecognizer::setNumberOfTouchesRequired(int touches)
{
    m_touchesRequired = std::max(1, touches);
}

QPointF LongPressGestureRecognizer::pressLocation() const
{
    QPointF sum;
    int count = 0;
    for (const auto &touch : touches()) {
        if (m_pressIds.contains(touch.id)) {
            sum += touch.position;
            ++count;
        }
    }
    // This falls back to the recognizer's own location once none of the pressing fingers remain
    // among the current touches.
    return count > 0 ? sum / qreal(count) : location();
}

void LongPressGestureRecognizer::touchesBegan(const QList<Touch> &)
{
    // Fingers added after the gesture began neither fail nor restart it.
    if (isActive())
        return;
    if (numberOfTouches() > m_touchesRequired) {
        m_timer->stop();
        setState(State::Failed);
        return;
    }
    if (numberOfTouches() == m_touchesRequired)
        m_timer->start(int(std::lround(m_minimumPressDuration * 1000.0)));
}

void LongPressGestureRecognizer::touchesMoved(const QList<Touch> &moved)
{
    if (isActive()) {
        const bool ours = std::any_of(moved.begin(), moved.end(), [&](const Touch &touch) {
            return m_pressIds.contains(touch.id);
        });
        if (!ours)
            return;
        setLocation(pressLocation());
        setState(State::Changed);
        return;
    }
    for (const auto &touch : touches()) {
        // Each finger is measured from its own start, so a second finger drifting also fails the
        // press.
        if (QLineF(touch.position, touch.startPosition).length() > m_allowableMovement) {
            m_timer->stop();
            setState(State::Failed);
            return;
        }
    }
}

void LongPressGestureRecognizer::touchesEnded(const QList<Touch> &ending)
{
    // Any lift before the timer fired fails the press.
    if (!isActive()) {
        m_timer->stop();
        setState(State::Failed);
        return;
    }
    const bool ours = std::any_of(ending.begin(), ending.end(), [&](const Touch &touch) {
        return m_pressIds.contains(touch.id);
    });
    if (!ours)
        return;
    setLocation(pressLocation());
    setState(State::Ended);
}

void LongPressGestureRecognizer::pressHeld()
{
    // The timer can fire after the gesture already failed or the finger count changed; in that
    // case nothing happens.
    if (state() != State::Possible || numberOfTouches() != m_touchesRequired)
        return;
    m_pressIds.clear();
    for (const auto &touch : touches())
        m_pressIds.append(touch.id);
    setLocation(pressLocation());
    setState(State::Began);
}

void LongPressGestureRecognizer::reset()
{
    // Stopping the timer here keeps a pending fire from reaching the next gesture.
    m_timer->stop();
    m_pressIds.clear();
}
