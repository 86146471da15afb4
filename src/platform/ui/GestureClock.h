#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// A one-shot timer of a GestureClock. Destroying it stops it.
class GestureTimer {
public:
    virtual ~GestureTimer() = default;
    // (Re)starts the timer: its callback runs once, ms milliseconds from now.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The time gesture recognizers live by: a monotonic reading for durations and velocities, and
// one-shot timers for the waits (a long press's hold, a double tap's interval, the end of a wheel
// pinch). Keeping both behind one interface lets a test own time and step it, so a gesture's
// outcome never depends on how busy the machine is. Each recognizer is handed its clock when it is
// made; the app's comes from its environment.
class GestureClock {
public:
    virtual ~GestureClock() = default;

    // Nanoseconds since an arbitrary origin; never goes back.
    virtual qint64 nanoseconds() const = 0;
    // A stopped timer that calls `timeout` each time it expires.
    virtual std::unique_ptr<GestureTimer> createTimer(std::function<void()> timeout) = 0;
};
