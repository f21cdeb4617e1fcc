// Socket waits given in milliseconds: whole seconds drop the remainder, shorter waits keep
// their milliseconds, negative ones do not wait.

#include "WaitTime.h"

#include <gtest/gtest.h>

#include <limits>

using namespace listener;

TEST(WaitTimeConversion, MillisecondsToSecondsAndMicroseconds)
{
    struct Case {
        int timeoutMs;
        WaitTime wait;
        int pollMs;
    };
    const Case cases[] = {
        {-1, {0, 0}, 0},
        {-30000, {0, 0}, 0},
        {0, {0, 0}, 0},
        {1, {0, 1000}, 1},
        {300, {0, 300000}, 300},
        {999, {0, 999000}, 999},
        {1000, {1, 0}, 1000},
        {1500, {1, 0}, 1000},
        {1999, {1, 0}, 1000},
        {30000, {30, 0}, 30000},
        {std::numeric_limits<int>::max(), {std::numeric_limits<int>::max() / 1000, 0},
         std::numeric_limits<int>::max() / 1000 * 1000},
    };
    for (const Case &c : cases) {
        const WaitTime wait = WaitTimeFromMs(c.timeoutMs);
        EXPECT_EQ(wait, c.wait) << c.timeoutMs;
        EXPECT_EQ(wait.ToMilliseconds(), c.pollMs) << c.timeoutMs;
    }
}
