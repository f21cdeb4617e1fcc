#include "Clock.h"

#include <QElapsedTimer>

namespace platform {

namespace {

class TSystemClock : public IClock {
public:
    TSystemClock() { FTimer.start(); }
    // The monotonic clock's milliseconds now (its reading at start plus the time since), cut to
    // 32 bits as tick counts are.
    TTickCount TickCount() const override
    {
        return TTickCount(std::uint64_t(FTimer.msecsSinceReference() + FTimer.elapsed()));
    }

private:
    QElapsedTimer FTimer;
};

TSystemClock &SystemClock()
{
    static TSystemClock clock;
    return clock;
}

IClock *InstalledClock = nullptr;

} // namespace

TTickCount GetTickCount()
{
    return InstalledClock ? InstalledClock->TickCount() : SystemClock().TickCount();
}

QDateTime Now()
{
    return InstalledClock ? InstalledClock->Now() : SystemClock().Now();
}

IClock *SetClock(IClock *Clock)
{
    IClock *previous = InstalledClock;
    InstalledClock = Clock;
    return previous;
}

} // namespace platform
