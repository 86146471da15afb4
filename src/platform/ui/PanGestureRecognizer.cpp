/*
 * Tracks a drag by the centroid of its fingers and reports the translation since the pan began,
 * plus a velocity taken from the last two samples. The translation is stored as an accumulated
 * part plus location minus m_base. Whenever fingers are added or lifted, rebase folds the current
 * translation into the accumulated part and restarts from the new centroid. This way a change in
 * finger count does not make the translation jump.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/GestureClock.h"

#include <QLineF>

#include <algorithm>

PanGestureRecognizer::PanGestureRecognizer(QWidget *view, GestureClock &clock)
    : GestureRecognizer(view, clock)
{}

void PanGestureRecognizer::setMinimumNumberOfTouches(int touches)
{
    m_minimumTouches = std::max(1, touches);
}

void PanGestureRecognizer::setMaximumNumberOfTouches(int touches)
{
    m_maximumTouches = std::max(1, touches);
}

QPointF PanGestureRecognizer::translation() const
{
    // Example: with 10,0 accumulated, base 100,100 and location 130,90, the translation is 40,-10.
    return m_translationBefore + (location() - m_base);
}

void PanGestureRecognizer::setTranslation(QPointF translation)
{
    m_translationBefore = translation;
    // Making the current location the new base means the next translation() returns exactly the
    // value that was set.
    m_base = location();
}

void PanGestureRecognizer::rebase(QPointF newCentroid)
{
    m_translationBefore = translation();
    m_base = newCentroid;
    setLocation(newCentroid);
}

void PanGestureRecognizer::sampleVelocity(QPointF position)
{
    const qint64 now = clock()->nanoseconds();
    // The first sample, or two samples in the same nanosecond, only record the point and keep the
    // last velocity. Example: 6 points in 20 ms gives 300 points a second.
    if (m_lastSampleNs >= 0 && now > m_lastSampleNs)
        m_velocity = (position - m_lastSample) * (1e9 / qreal(now - m_lastSampleNs));
    m_lastSampleNs = now;
    m_lastSample = position;
}

void PanGestureRecognizer::touchesBegan(const QList<Touch> &)
{
    const int count = numberOfTouches();
    if (count > m_maximumTouches) {
        // With too many fingers, an active pan is cancelled and one that has not begun fails.
        setState(isActive() ? State::Cancelled : State::Failed);
        return;
    }
    // A new finger shifts the centroid, and rebasing keeps the translation continuous.
    rebase(centroid());
    sampleVelocity(centroid());
}

void PanGestureRecognizer::touchesMoved(const QList<Touch> &)
{
    const int count = numberOfTouches();
    if (isActive()) {
        setLocation(centroid());
        sampleVelocity(location());
        setState(State::Changed);
        return;
    }
    if (count < m_minimumTouches)
        return;
    const auto &all = touches();
    const bool moved = std::any_of(all.begin(), all.end(), [](const Touch &touch) {
        return QLineF(touch.position, touch.startPosition).length() > kSlop;
    });
    if (!moved)
        return;
    // Began where the fingers were when the pan could start (the translation is zero there),
    // then the movement so far as the first change.
    setLocation(m_base);
    m_translationBefore = QPointF();
    // The pan stops here unless Began was accepted and still holds; only then is the movement so
    // far reported.
    if (!setState(State::Began) || state() != State::Began)
        return;
    setLocation(centroid());
    sampleVelocity(location());
    setState(State::Changed);
}

void PanGestureRecognizer::touchesEnded(const QList<Touch> &ending)
{
    // The fingers that are lifting are still counted in numberOfTouches here, hence the
    // subtraction.
    const int remaining = numberOfTouches() - int(ending.size());
    // Dropping below the minimum ends an active pan at the centroid of the fingers still counted.
    if (isActive() && remaining < m_minimumTouches) {
        setLocation(centroid());
        setState(State::Ended);
        return;
    }
    // A pan that has not begun fails only when the last finger lifts.
    if (!isActive() && remaining == 0) {
        setState(State::Failed);
        return;
    }
    QPointF sum;
    for (const auto &touch : touches()) {
        const bool ends = std::any_of(ending.begin(), ending.end(),
                                      [&](const Touch &e) { return e.id == touch.id; });
        if (!ends)
            sum += touch.position;
    }
    if (isActive())
        setLocation(centroid());
    // Past the two returns above, remaining is not zero, so the mean of the fingers that stay is
    // defined.
    rebase(sum / qreal(remaining));
}

void PanGestureRecognizer::reset()
{
    m_base = QPointF();
    m_translationBefore = QPointF();
    m_velocity = QPointF();
    // The value -1 marks that there is no previous sample, so the next gesture's first sample sets
    // no velocity.
    m_lastSampleNs = -1;
}
