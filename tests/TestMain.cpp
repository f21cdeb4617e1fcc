// The main of every test executable. It gives the tests the environment they must run in,
// also when a test binary is started by hand: GUI code offscreen, the source tree for fixtures,
// and a profile folder of the test's own (beside the executable, named after it) so that nothing
// reaches the user's profile. It is compiled once and linked into every test executable.
// Each run also gets a data folder (the class registry) and a runtime folder (the object layer's
// sockets) of its own, removed when it ends, so that tests running side by side never meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ProfileFolder;
std::string DataFolder;
std::string RuntimeFolder;
pid_t RunProcess = 0;

void RemoveRunFolders()
{
    // A forked child that exits must not take its parent's folders with it.
    if (::getpid() != RunProcess)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(DataFolder, ignored);
    std::filesystem::remove_all(RuntimeFolder, ignored);
}

// The runtime folder sits in /tmp: socket paths must stay short.
void SetUpRunFolders()
{
    std::uint32_t hash = 2166136261u;
    for (const char c : ProfileFolder)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    RunProcess = ::getpid();
    const std::string run = std::to_string(hash) + "-" + std::to_string(RunProcess);
    DataFolder = ProfileFolder + "-data-" + std::to_string(::getpid());
    RuntimeFolder = "/tmp/pendrel-run-" + run;
    ::mkdir(RuntimeFolder.c_str(), 0700);
    ::setenv("XDG_DATA_HOME", DataFolder.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", RuntimeFolder.c_str(), 1);
    std::atexit(RemoveRunFolders);
}

// CTest runs a whole suite in one process and reports it skipped only by an exit code it was told
// (PENDREL_SKIPPED_EXIT_CODE): a run in which every case skipped, none passed and none failed.
// Its own regular expression on the output would also call a suite skipped where one case
// skipped and another failed. A run started by hand exits as GoogleTest says.
int SkippedRunExitCode()
{
    const char *code = std::getenv("PENDREL_SKIPPED_EXIT_CODE");
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    if (code == nullptr || run.successful_test_count() > 0 || run.skipped_test_count() == 0)
        return 0;
    return std::atoi(code);
}

} // namespace

int main(int argc, char **argv)
{
    std::error_code ignored;
    ProfileFolder = std::filesystem::read_symlink("/proc/self/exe", ignored).string() + "-profile";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("PENDREL_SOURCE_DIR", PENDREL_TEST_SOURCE_DIR, 0);
    ::setenv("PENDREL_PROFILE", ProfileFolder.c_str(), 0);
    ::setenv("HARWICK_PROFILE", ProfileFolder.c_str(), 0);
    // The program makes its profile folder at start-up; so does every test run, since cases of one
    // executable may run in any order, on a fresh build too.
    std::filesystem::create_directories(ProfileFolder, ignored);
    SetUpRunFolders();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    return result == 0 ? SkippedRunExitCode() : result;
}
