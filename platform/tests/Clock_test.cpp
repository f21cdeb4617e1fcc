/*
 * Checks the tick arithmetic and the replaceable clock behind GetTickCount. TicksBetween must stay
 * right when the 32-bit count wraps, a TTestClock moves only when told to, and a TClockGuard
 * installs a clock for its scope and then puts back the one before.
 */
#include "Clock.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Clock, DifferenceStaysRightAcrossTheWrap)
{
    struct Case {
        TTickCount Earlier, Later;
        std::uint32_t Expected;
    };
    // The difference is taken modulo 2^32: from 0xFFFFFFF0 to 0x10 it is 0x10 up to the wrap and
    // 0x10 after it, 0x20 in all.
    const Case cases[] = {
        {1000, 2001, 1001},
        {0xFFFFFFF0u, 0x10u, 0x20u},         // wrapped between the two
        {0xFFFFFC18u, 0u, 1000u},            // exactly at 2^32
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0u},
        {5, 4, 0xFFFFFFFFu},                 // a later count below the earlier: the longest time
    };
    for (const Case &c : cases)
        EXPECT_EQ(TicksBetween(c.Earlier, c.Later), c.Expected) << c.Earlier << " -> " << c.Later;
}

TEST(Clock, TestClockWrapsLikeTheRealCount)
{
    TTestClock clock(0xFFFFFF00u);
    const TTickCount before = clock.TickCount();
    clock.Advance(0x200);
    EXPECT_EQ(clock.TickCount(), 0x100u);
    EXPECT_EQ(TicksBetween(before, clock.TickCount()), 0x200u);
}

TEST(Clock, GuardInstallsAndRestores)
{
    // Both clocks are declared before the guards, so they outlive their installation.
    TTestClock outer(100);
    TTestClock inner(7);
    {
        TClockGuard guardOuter(outer);
        EXPECT_EQ(GetTickCount(), 100u);
        {
            TClockGuard guardInner(inner);
            EXPECT_EQ(GetTickCount(), 7u);
            inner.Advance(5);
            EXPECT_EQ(GetTickCount(), 12u);
        }
        EXPECT_EQ(GetTickCount(), 100u);
        outer.Set(250);
        EXPECT_EQ(GetTickCount(), 250u);
    }
    // SetClock returns the clock installed until now; null means that the guards left none behind.
    EXPECT_EQ(SetClock(nullptr), nullptr) << "the system clock is back";
}

TEST(Clock, SystemClockIsMonotonic)
{
    const TTickCount first = GetTickCount();
    TTickCount last = first;
    for (int i = 0; i < 1000; ++i) {
        const TTickCount now = GetTickCount();
        // A step back by one would show as 0xFFFFFFFF, so a difference in the upper half means the
        // count went backwards.
        EXPECT_LT(TicksBetween(last, now), 0x80000000u) << "went backwards";
        last = now;
    }
    EXPECT_LT(TicksBetween(first, last), 60000u);
}
