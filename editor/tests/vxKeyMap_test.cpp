#include "vxKeyMap.h"

#include <gtest/gtest.h>

TEST(DefaultKeyMapping, HoldsTheTable)
{
    EXPECT_EQ(DefaultKeyMapping()->Items()->Count(), 199);
}
