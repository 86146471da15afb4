#pragma once

#include "platform/ui/GestureClock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A gesture clock that only moves when the test says so: a test hands it to the app (TestApp's
// clock) or to the widgets it builds, and it must outlive them. advance() runs the timers that fall
// due, one by one in the order of their deadlines, each with the clock reading its own deadline.
class ManualGestureClock : public GestureClock {
public:
    ManualGestureClock() = default;
    ~ManualGestureClock() override
    {
        for (Timer *timer : m_timers)
            timer->m_clock = nullptr;
    }
    ManualGestureClock(const ManualGestureClock &) = delete;
    ManualGestureClock &operator=(const ManualGestureClock &) = delete;

    qint64 nanoseconds() const override { return m_now; }

    std::unique_ptr<GestureTimer> createTimer(std::function<void()> timeout) override
    {
        return std::make_unique<Timer>(this, std::move(timeout));
    }

    void advance(int ms)
    {
        const qint64 target = m_now + qint64(ms) * 1000000;
        while (Timer *due = nextDue(target)) {
            m_now = due->m_deadline;
            due->m_active = false;
            due->m_timeout(); // may stop, restart or delete timers, itself included
        }
        m_now = target;
    }

    int activeTimers() const
    {
        return int(std::count_if(m_timers.begin(), m_timers.end(),
                                 [](const Timer *timer) { return timer->m_active; }));
    }

private:
    class Timer : public GestureTimer {
    public:
        Timer(ManualGestureClock *clock, std::function<void()> timeout)
            : m_clock(clock), m_timeout(std::move(timeout))
        {
            m_clock->m_timers.push_back(this);
        }
        ~Timer() override
        {
            if (m_clock)
                std::erase(m_clock->m_timers, this);
        }
        void start(int ms) override
        {
            if (!m_clock)
                return;
            m_active = true;
            m_deadline = m_clock->m_now + qint64(ms) * 1000000;
            m_order = ++m_clock->m_starts;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }

        ManualGestureClock *m_clock;
        std::function<void()> m_timeout;
        bool m_active = false;
        qint64 m_deadline = 0;
        std::uint64_t m_order = 0;
    };

    Timer *nextDue(qint64 target) const
    {
        Timer *next = nullptr;
        for (Timer *timer : m_timers) {
            if (!timer->m_active || timer->m_deadline > target)
                continue;
            if (!next || timer->m_deadline < next->m_deadline ||
                (timer->m_deadline == next->m_deadline && timer->m_order < next->m_order))
                next = timer;
        }
        return next;
    }

    qint64 m_now = 0;
    std::uint64_t m_starts = 0;
    std::vector<Timer *> m_timers;
};
