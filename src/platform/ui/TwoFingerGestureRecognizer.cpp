/*
 * Base for gestures that follow one value from two fingers or from device steps. On the touch
 * path, touchesBegan calls pairLanded when a second finger lands. touchesMoved calls pairMoved,
 * and touchesEnded either ends the gesture, fails it, or calls pairLifted. On the device path,
 * deviceStep begins or changes the gesture through combine(), and m_idleTimer calls deviceEnded
 * after a pause. m_fromDevice keeps the two paths apart. beginSampling and updateValue keep
 * m_value and m_velocity on the gesture clock.
 */
#include "platform/ui/TwoFingerGestureRecognizer.h"

#include "platform/ui/GestureClock.h"

TwoFingerGestureRecognizer::TwoFingerGestureRecognizer(QWidget *view, GestureClock &clock,
                                                       qreal identity)
    : GestureRecognizer(view, clock), m_identity(identity), m_value(identity),
      m_idleTimer(clock.createTimer([this] { deviceEnded(); }))
{}

TwoFingerGestureRecognizer::~TwoFingerGestureRecognizer() = default;

bool TwoFingerGestureRecognizer::pair(QPointF *first, QPointF *second) const
{
    const auto &all = touches();
    // With fewer than two fingers the output points are left untouched.
    if (all.size() < 2)
        return false;
    *first = all.at(0).position;
    *second = all.at(1).position;
    return true;
}

QPointF TwoFingerGestureRecognizer::pairMidpoint() const
{
    QPointF a, b;
    return pair(&a, &b) ? (a + b) / 2.0 : centroid();
}

void TwoFingerGestureRecognizer::beginSampling(qreal value)
{
    m_value = value;
    m_velocity = 0.0;
    // -1 marks that there is no previous sample, so the first updateValue sets no velocity.
    m_lastSampleNs = -1;
}

void TwoFingerGestureRecognizer::updateValue(qreal value)
{
    const qint64 now = clock()->nanoseconds();
    // Example: the value goes from 1.0 to 1.2 over 20 ms (20,000,000 ns), giving 0.2 × 50 = 10 per
    // second. Equal timestamps keep the old velocity rather than divide by zero.
    if (m_lastSampleNs >= 0 && now > m_lastSampleNs)
        m_velocity = (value - m_value) * (1e9 / qreal(now - m_lastSampleNs));
    m_lastSampleNs = now;
    m_value = value;
}

void TwoFingerGestureRecognizer::touchesBegan(const QList<Touch> &)
{
    // A finger on the view ends whatever the wheel or touchpad was doing.
    if (m_fromDevice) {
        // The finger that ends a device gesture does not start a pair in the same call.
        deviceEnded();
        return;
    }
    // Only the landing of exactly the second finger takes a reference, so a third finger does not
    // restart it.
    if (state() == State::Possible && numberOfTouches() == 2)
        pairLanded();
}

void TwoFingerGestureRecognizer::touchesMoved(const QList<Touch> &)
{
    if (numberOfTouches() < 2 || m_fromDevice)
        return;
    pairMoved();
}

void TwoFingerGestureRecognizer::touchesEnded(const QList<Touch> &ending)
{
    if (m_fromDevice)
        return;
    if (isActive()) {
        const auto &all = touches();
        for (const auto &touch : ending) {
            // Only a lift of one of the first two tracked touches ends an active gesture. Other
            // fingers lifting change nothing.
            if (touch.id == all.at(0).id || touch.id == all.at(1).id) {
                setLocation(pairMidpoint());
                setState(State::Ended);
                return;
            }
        }
        return;
    }
    // If every finger lifts before the gesture began, it fails. If some stay down, the subclass
    // drops its reference and waits for a new pair.
    if (numberOfTouches() == int(ending.size()))
        setState(State::Failed);
    else
        pairLifted();
}

void TwoFingerGestureRecognizer::deviceStep(qreal step, QPointF position)
{
    setLocation(position);
    if (state() == State::Possible) {
        // Device steps are ignored while fingers are on the view.
        if (numberOfTouches() > 0)
            return;
        m_fromDevice = true;
        beginSampling(combine(m_identity, step));
        // This stops if the state change was refused, or if a handler of Began already moved the
        // state on.
        if (!setState(State::Began) || state() != State::Began)
            return;
    } else if (isActive() && m_fromDevice) {
        updateValue(combine(m_value, step));
        if (!setState(State::Changed))
            return;
    } else {
        return;
    }
    // Each step restarts the idle timer, so a wheel gesture ends m_wheelIdleInterval ms after its
    // last step.
    if (isActive())
        m_idleTimer->start(m_wheelIdleInterval);
}

void TwoFingerGestureRecognizer::deviceEnded()
{
    m_idleTimer->stop();
    // Only a device gesture ends here. A touch gesture is unaffected when the timer fires.
    if (isActive() && m_fromDevice)
        setState(State::Ended);
}

void TwoFingerGestureRecognizer::reset()
{
    m_value = m_identity;
    m_velocity = 0.0;
    m_lastSampleNs = -1;
    m_fromDevice = false;
    m_idleTimer->stop();
}
