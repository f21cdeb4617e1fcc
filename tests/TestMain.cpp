// The main of every test executable. It gives the tests the environment they must run in,
// also when a test binary is started by hand: GUI code offscreen, the source tree for fixtures,
// and a profile folder of the test's own so that nothing reaches the user's profile.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("PENDREL_SOURCE_DIR", PENDREL_TEST_SOURCE_DIR, 0);
    ::setenv("PENDREL_PROFILE", PENDREL_TEST_PROFILE, 0);
    ::setenv("HARWICK_PROFILE", PENDREL_TEST_PROFILE, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
