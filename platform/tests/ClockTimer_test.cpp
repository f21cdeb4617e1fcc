// The timer on the installed clock fires by the clock's count, not by real time: a test steps
// through the interval and sees it fire at its end, across the wrap of the count too.
#include "ClockTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until Done, or gives up after a generous real-time bound (a machine under
// load); what the test asserts never depends on that bound.
bool RunUntil(const std::function<bool()> &Done)
{
    QElapsedTimer patience;
    patience.start();
    while (!Done()) {
        if (patience.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Lets the timer look at the clock at least twice more: whatever it was going to do at the
// clock's present count, it has done.
void LetItLook(const TTestClock &Clock)
{
    const unsigned reads = Clock.Reads();
    ASSERT_TRUE(RunUntil([&] { return Clock.Reads() >= reads + 2; }));
}

} // namespace

TEST(ClockTimer, FiresOnceTheClockReachesTheIntervalAndNotBefore)
{
    App();
    for (const TTickCount start : {TTickCount(1000), TTickCount(0xFFFFF000u)}) {
        SCOPED_TRACE(start);
        TTestClock clock(start);
        TClockGuard guard(clock);
        TClockTimer timer;
        int fired = 0;
        QObject::connect(&timer, &TClockTimer::Timeout, [&] { ++fired; });
        timer.Start(6000);
        EXPECT_TRUE(timer.IsActive());
        LetItLook(clock);
        clock.Advance(5999);
        LetItLook(clock);
        EXPECT_EQ(fired, 0) << "fired before its time";
        clock.Advance(1);
        ASSERT_TRUE(RunUntil([&] { return fired > 0; }));
        EXPECT_FALSE(timer.IsActive());
        clock.Advance(60000);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2 * TClockTimer::kLookEveryMs);
        EXPECT_EQ(fired, 1) << "a single shot";
    }
}

TEST(ClockTimer, StopAndRestart)
{
    App();
    TTestClock clock(50);
    TClockGuard guard(clock);
    TClockTimer timer;
    int fired = 0;
    QObject::connect(&timer, &TClockTimer::Timeout, [&] { ++fired; });

    timer.Start(100);
    timer.Stop();
    EXPECT_FALSE(timer.IsActive());
    clock.Advance(1000);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2 * TClockTimer::kLookEveryMs);
    EXPECT_EQ(fired, 0) << "a stopped timer fired";

    // A restart counts from the clock's count at the restart.
    timer.Start(100);
    clock.Advance(60);
    LetItLook(clock);
    timer.Start(100);
    clock.Advance(60);
    LetItLook(clock);
    EXPECT_EQ(fired, 0);
    clock.Advance(40);
    ASSERT_TRUE(RunUntil([&] { return fired == 1; }));
}
