/*
 * Gives GestureClock real time and real timers. nanoseconds counts on one static QElapsedTimer,
 * and createTimer wraps a single-shot QTimer that runs the callback on the event loop. instance
 * returns one shared static clock.
 */
#include "platform/ui/SystemGestureClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtGestureTimer : public GestureTimer {
public:
    explicit QtGestureTimer(std::function<void()> timeout)
    {
        m_timer.setSingleShot(true);
        // The callback is moved into the lambda, and the connection ends when the timer is
        // destroyed with its QtGestureTimer.
        QObject::connect(&m_timer, &QTimer::timeout,
                         [callback = std::move(timeout)] { callback(); });
    }
    // QTimer::start restarts a running timer, so a second start postpones the timeout.
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

qint64 SystemGestureClock::nanoseconds() const
{
    // Started once on the first call, so the times count from then, and only differences between
    // them mean anything.
    static QElapsedTimer origin = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return origin.nsecsElapsed();
}

std::unique_ptr<GestureTimer> SystemGestureClock::createTimer(std::function<void()> timeout)
{
    return std::make_unique<QtGestureTimer>(std::move(timeout));
}

SystemGestureClock *SystemGestureClock::instance()
{
    static SystemGestureClock clock;
    return &clock;
}
