#pragma once
// A single-shot timer on the installed clock (Clock.h): it fires once the clock's tick count is
// Interval milliseconds past the tick count at Start. It looks at the clock every few
// milliseconds of real time, so under a TTestClock it fires in the first look after the test
// moved the clock far enough, and never while the clock stands still. For delays a test must be
// able to step through (a process that ends a while after its last client left).

#include "Clock.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

namespace platform {

class TClockTimer : public QObject {
    Q_OBJECT
public:
    // The longest real time between two looks at the clock.
    static constexpr int kLookEveryMs = 50;

    explicit TClockTimer(QObject *Parent = nullptr);

    // (Re)starts the timer from the clock's tick count now.
    void Start(std::uint32_t IntervalMs);
    void Stop();
    bool IsActive() const { return FLook.isActive(); }

signals:
    void Timeout();

private:
    void Look();

    QTimer FLook;
    TTickCount FStart = 0;
    std::uint32_t FInterval = 0;
};

} // namespace platform
