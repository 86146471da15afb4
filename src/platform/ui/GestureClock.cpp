/*
 * Chooses the shared clock: the one given to setShared, or the system clock when none, or nullptr,
 * is set.
 */
#include "platform/ui/GestureClock.h"

#include "platform/ui/SystemGestureClock.h"

namespace {

GestureClock *s_installed = nullptr;

} // namespace

GestureClock *GestureClock::shared()
{
    return s_installed ? s_installed : SystemGestureClock::instance();
}

void GestureClock::setShared(GestureClock *clock)
{
    s_installed = clock;
}
