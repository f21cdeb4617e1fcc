#include "Clock.h"

#include <QElapsedTimer>

#include <atomic>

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

// Read by worker threads (a session, an activation waiting for its server) too.
std::atomic<IClock *> InstalledClock{nullptr};

} // namespace

TTickCount GetTickCount()
{
    IClock *clock = InstalledClock.load();
    return clock ? clock->TickCount() : SystemClock().TickCount();
}

QDateTime Now()
{
    IClock *clock = InstalledClock.load();
    return clock ? clock->Now() : SystemClock().Now();
}

IClock *SetClock(IClock *Clock)
{
    return InstalledClock.exchange(Clock);
}

} // namespace platform
