/*
 * Polls the installed clock through a single-shot QTimer that re-arms itself until enough ticks
 * have passed, then emits Timeout once.
 */
#include "ClockTimer.h"

#include <algorithm>

namespace platform {

TClockTimer::TClockTimer(QObject *Parent) : QObject(Parent), FLook(this)
{
    FLook.setSingleShot(true);
    connect(&FLook, &QTimer::timeout, this, &TClockTimer::Look);
}

void TClockTimer::Start(std::uint32_t IntervalMs)
{
    FStart = GetTickCount();
    FInterval = IntervalMs;
    FLook.start(int(std::min<std::uint32_t>(IntervalMs, kLookEveryMs)));
}

void TClockTimer::Stop()
{
    FLook.stop();
}

void TClockTimer::Look()
{
    const std::uint32_t passed = TicksBetween(FStart, GetTickCount());
    if (passed >= FInterval) {
        emit Timeout();
        return;
    }
    // An interval of 120 is looked at after about 50, 100 and 120 ms.
    FLook.start(int(std::min<std::uint32_t>(FInterval - passed, kLookEveryMs)));
}

} // namespace platform
