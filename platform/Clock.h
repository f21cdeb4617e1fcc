#pragma once
// The one clock of the program's time-outs: a monotonic millisecond tick count of 32 bits.
//
// Tick counts wrap around after about 49.7 days, so two of them are only ever compared through
// their unsigned 32-bit difference (TicksBetween), which stays right across the wrap. The count
// starts at an arbitrary value; only differences mean something.
//
// Tests install a TTestClock with a TClockGuard and move time by hand:
//   platform::TTestClock clock(1000);
//   platform::TClockGuard guard(clock);
//   queue.Add(a); clock.Advance(1001); queue.Add(b);
// Work that waits on another thread or in the event loop reads the clock again and again: a test
// moves the clock, waits until the clock was read again (Reads), and only then asserts what the
// work did at that time. Timers on this clock: ClockTimer.h.

#include <QDateTime>

#include <atomic>
#include <cstdint>

namespace platform {

using TTickCount = std::uint32_t;

// Milliseconds from Earlier to Later as an unsigned 32-bit difference.
constexpr std::uint32_t TicksBetween(TTickCount Earlier, TTickCount Later) { return Later - Earlier; }

class IClock {
public:
    virtual ~IClock() = default;
    virtual TTickCount TickCount() const = 0;
    // The local date and time (printed date and time fields).
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }
};

// The installed clock's tick count: the system's monotonic clock unless a test installed its own.
TTickCount GetTickCount();

// The installed clock's local date and time.
QDateTime Now();

// Installs Clock (null: the system clock again) and answers the one installed before.
IClock *SetClock(IClock *Clock);

// A clock that stands still until it is told otherwise; any thread may read and move it.
class TTestClock : public IClock {
public:
    explicit TTestClock(TTickCount Start = 0) : FNow(Start) {}
    TTickCount TickCount() const override
    {
        ++FReads;
        return FNow.load();
    }
    void Set(TTickCount Now) { FNow = Now; }
    // Moves the clock on by Milliseconds, wrapping at 2^32 like the real count.
    void Advance(std::uint32_t Milliseconds) { FNow += Milliseconds; }
    // How often the tick count was read so far.
    unsigned Reads() const { return FReads.load(); }
    // A fixed date and time for Now (an invalid one: the system's).
    void SetDateTime(const QDateTime &Value) { FDateTime = Value; }
    QDateTime Now() const override { return FDateTime.isValid() ? FDateTime : IClock::Now(); }

private:
    std::atomic<TTickCount> FNow;
    mutable std::atomic<unsigned> FReads{0};
    QDateTime FDateTime;
};

// Installs a clock for its lifetime and puts the previous one back.
class TClockGuard {
public:
    explicit TClockGuard(IClock &Clock) : FPrevious(SetClock(&Clock)) {}
    ~TClockGuard() { SetClock(FPrevious); }
    TClockGuard(const TClockGuard &) = delete;
    TClockGuard &operator=(const TClockGuard &) = delete;

private:
    IClock *FPrevious;
};

} // namespace platform
