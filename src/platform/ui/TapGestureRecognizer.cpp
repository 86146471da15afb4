/*
 * Recognizes one or more taps made with the required number of fingers. A tap starts when its
 * first finger lands and ends when its last finger lifts. The tap fails if a finger too many
 * lands, if a finger moves beyond kSlop, if it lasts too long, if its largest finger count is
 * below the requirement, or if a later tap lands too far from the first. Between taps,
 * m_intervalTimer fails the gesture unless the next tap starts in time. reset() clears the
 * per-gesture counters.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/ui/GestureClock.h"

#include <QLineF>

#include <algorithm>

TapGestureRecognizer::TapGestureRecognizer(QWidget *view, GestureClock &clock)
    : GestureRecognizer(view, clock),
      m_intervalTimer(clock.createTimer([this] { intervalElapsed(); }))
{}

TapGestureRecognizer::~TapGestureRecognizer() = default;

void TapGestureRecognizer::setNumberOfTapsRequired(int taps)
{
    // Values below 1 become 1, so the check against the tap count in touchesEnded can always be
    // met.
    m_tapsRequired = std::max(1, taps);
}

void TapGestureRecognizer::setNumberOfTouchesRequired(int touches)
{
    m_touchesRequired = std::max(1, touches);
}

void TapGestureRecognizer::touchesBegan(const QList<Touch> &)
{
    // Only the first finger of a tap starts it, and stopping the interval timer keeps a tap that
    // lands in time from failing.
    if (!m_inTap) {
        m_inTap = true;
        m_mostTouchesInTap = 0;
        m_intervalTimer->stop();
        m_tapStartNs = clock()->nanoseconds();
    }
    m_mostTouchesInTap = std::max(m_mostTouchesInTap, numberOfTouches());
    if (numberOfTouches() > m_touchesRequired) {
        setState(State::Failed);
        return;
    }
    if (numberOfTouches() == m_touchesRequired)
        m_tapLocation = centroid();
    // Later taps are measured from the first tap's centroid: a first tap at (100,100) and a second
    // at (130,140) are 50 apart, which is more than 45, so the gesture fails.
    if (m_tapsDone > 0 && numberOfTouches() == m_touchesRequired &&
        QLineF(m_tapLocation, m_firstTapLocation).length() > kMaximumTapDistance)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesMoved(const QList<Touch> &touches)
{
    for (const auto &touch : touches) {
        if (QLineF(touch.position, touch.startPosition).length() > kSlop) {
            setState(State::Failed);
            return;
        }
    }
    if (numberOfTouches() == m_touchesRequired)
        m_tapLocation = centroid();
}

void TapGestureRecognizer::touchesEnded(const QList<Touch> &touches)
{
    if (numberOfTouches() == m_touchesRequired)
        m_tapLocation = centroid(); // where the fingers lift
    if (numberOfTouches() > touches.size())
        return; // the tap ends when its last finger lifts
    m_inTap = false;
    if (m_mostTouchesInTap != m_touchesRequired ||
        (clock()->nanoseconds() - m_tapStartNs) > kMaximumTapDurationMs * qint64(1000000)) {
        setState(State::Failed);
        return;
    }
    if (++m_tapsDone == 1)
        m_firstTapLocation = m_tapLocation;
    if (m_tapsDone >= m_tapsRequired) {
        setLocation(m_tapLocation);
        setState(State::Ended);
        return;
    }
    m_intervalTimer->start(kMaximumTapIntervalMs);
}

void TapGestureRecognizer::intervalElapsed()
{
    // The gesture is only failed while still Possible, so a late timer leaves an ended or failed
    // gesture alone.
    if (state() == State::Possible)
        setState(State::Failed);
}

void TapGestureRecognizer::reset()
{
    m_tapsDone = 0;
    m_mostTouchesInTap = 0;
    m_inTap = false;
    m_intervalTimer->stop();
}
