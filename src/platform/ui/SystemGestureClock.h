#pragma once

#include "platform/ui/GestureClock.h"

// The clock of the running app: QElapsedTimer's monotonic time and single-shot QTimers on the
// event loop.
class SystemGestureClock : public GestureClock {
public:
    qint64 nanoseconds() const override;
    std::unique_ptr<GestureTimer> createTimer(std::function<void()> timeout) override;

    static SystemGestureClock *instance();
};
