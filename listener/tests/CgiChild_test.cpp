// The CGI child as the listener starts it: its pipes read with time-outs, its environment, input,
// working folder and descriptors, and the launch record that owns and ends it.

#include "CgiProcess.h"
#include "PipeReader.h"
#include "SpawnChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace listener {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class CgiChildTest : public ::testing::Test {
protected:
    // An executable shell script in the test's folder.
    std::string Script(const char *name, const char *body)
    {
        const QString path = Folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.write(body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path.toStdString();
    }

    // Everything the reader gives until its end.
    static std::string ReadAll(PipeReader &reader)
    {
        std::string text;
        char buffer[4096];
        for (int round = 0; round < 500; ++round) {
            const int got = reader.Read(buffer, sizeof buffer, 100);
            if (got < 0)
                break;
            text.append(buffer, std::size_t(got));
        }
        return text;
    }

    static std::string RealPath(const std::string &path)
    {
        char *real = ::realpath(path.c_str(), nullptr);
        const std::string text = real ? real : path;
        ::free(real);
        return text;
    }

    QTemporaryDir Folder;
};

TEST_F(CgiChildTest, ReaderWaitsReadsAndMeetsTheEnd)
{
    PipeReader empty;
    char buffer[16];
    EXPECT_EQ(empty.Read(buffer, sizeof buffer, 10), -2);

    {
        const SpawnedChild silent = SpawnChild(Script("silent", "sleep 3\n"), {}, {});
        ASSERT_NE(silent.Pid, 0);
        CgiProcess launch;
        ASSERT_EQ(launch.AttachChild(silent.Pid, silent.Output, silent.Error), S_OK);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(launch.Output.Read(buffer, sizeof buffer, 100), 0);
        EXPECT_GE(MsSince(start), 90);
        EXPECT_LT(MsSince(start), 2000);
        EXPECT_EQ(launch.Output.AttachPipe(0), -1) << "a reader in use takes no second pipe";
    }

    const SpawnedChild talker = SpawnChild(Script("talker", "printf abc\n"), {}, {});
    ASSERT_NE(talker.Pid, 0);
    PipeReader reader;
    ASSERT_EQ(reader.AttachPipe(talker.Output), 0);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, 2000), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, 2000), -1);
    reader.Close();
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, 10), -2);
    ::close(talker.Error);
    ::waitpid(talker.Pid, nullptr, 0);
}

TEST_F(CgiChildTest, SocketReaderAlike)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PipeReader reader;
    ASSERT_EQ(reader.AttachSocket(pair[0]), 0);
    char buffer[16];
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, 50), 0);
    ASSERT_EQ(::write(pair[1], "xyz", 3), 3);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, 1000), 3);
    ::close(pair[1]);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, 1000), -1);
    EXPECT_EQ(ReceiveWithTimeout(-1, true, buffer, sizeof buffer, 10), -1);
}

TEST_F(CgiChildTest, ChildGetsExactlyItsEnvironmentNoInputAndItsOwnFolder)
{
    // The environment, no more and no less; a name without a value is no variable.
    const SpawnedChild env = SpawnChild("/usr/bin/env", {"A=1", "EMPTY", "B=two words"}, {});
    ASSERT_NE(env.Pid, 0);
    PipeReader envOut;
    ASSERT_EQ(envOut.AttachPipe(env.Output), 0);
    EXPECT_EQ(ReadAll(envOut), "A=1\nB=two words\n");
    ::close(env.Error);
    ::waitpid(env.Pid, nullptr, 0);

    // Standard input is at its end from the start: cat ends at once.
    const SpawnedChild cat = SpawnChild("/bin/cat", {}, {});
    ASSERT_NE(cat.Pid, 0);
    CgiProcess catLaunch;
    catLaunch.AttachChild(cat.Pid, cat.Output, cat.Error);
    EXPECT_EQ(ReadAll(catLaunch.Output), "");
    for (int i = 0; i < 200 && !catLaunch.HasChildEnded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(catLaunch.HasChildEnded());
    EXPECT_EQ(catLaunch.ExitCode(), 0);

    // The child's folder is its own; the listener's stays where it was.
    const QString before = QDir::currentPath();
    const std::string folder = RealPath(Folder.path().toStdString());
    const SpawnedChild pwd = SpawnChild("/bin/pwd", {}, folder);
    ASSERT_NE(pwd.Pid, 0);
    PipeReader pwdOut;
    ASSERT_EQ(pwdOut.AttachPipe(pwd.Output), 0);
    EXPECT_EQ(ReadAll(pwdOut), folder + "\n");
    EXPECT_EQ(QDir::currentPath(), before);
    ::close(pwd.Error);
    ::waitpid(pwd.Pid, nullptr, 0);
}

TEST_F(CgiChildTest, ChildHoldsOnlyItsStandardDescriptors)
{
    // A descriptor the listener's libraries left inheritable must not reach the child.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    // ls lists its own descriptors: the three standard ones and the folder it reads.
    const SpawnedChild ls = SpawnChild("/bin/ls", {}, "/proc/self/fd");
    ::close(leaky);
    ASSERT_NE(ls.Pid, 0);
    PipeReader out;
    ASSERT_EQ(out.AttachPipe(ls.Output), 0);
    EXPECT_EQ(ReadAll(out), "0\n1\n2\n3\n");
    ::close(ls.Error);
    ::waitpid(ls.Pid, nullptr, 0);
}

TEST_F(CgiChildTest, LaunchRecordKeepsTheExitCodeAndEndsARunningChild)
{
    const SpawnedChild five = SpawnChild(Script("five", "sleep 0.2\nexit 5\n"), {}, {});
    ASSERT_NE(five.Pid, 0);
    {
        CgiProcess launch;
        EXPECT_EQ(launch.Status, kLaunchNoUrl);
        EXPECT_FALSE(launch.HasChildEnded()) << "no child attached yet";
        ASSERT_EQ(launch.AttachChild(five.Pid, five.Output, five.Error), S_OK);
        for (int i = 0; i < 500 && !launch.HasChildEnded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(launch.HasChildEnded());
        EXPECT_EQ(launch.ExitCode(), 5);
        EXPECT_EQ(launch.ChildId(), 0);
    }

    pid_t running = 0;
    {
        const SpawnedChild sleeper = SpawnChild(Script("sleeper", "exec sleep 30\n"), {}, {});
        ASSERT_NE(sleeper.Pid, 0);
        running = sleeper.Pid;
        CgiProcess launch;
        ASSERT_EQ(launch.AttachChild(sleeper.Pid, sleeper.Output, sleeper.Error), S_OK);
    }
    // Ended and reaped: no zombie is left under that id.
    EXPECT_EQ(::kill(running, 0), -1);
    EXPECT_EQ(errno, ESRCH);

    CgiProcess none;
    EXPECT_EQ(none.AttachChild(0, -1, -1), E_FAIL);
    EXPECT_EQ(none.Status, kLaunchNoProgram);

    // A child already gone when its pipes are attached cannot be debugged.
    const SpawnedChild gone = SpawnChild(Script("gone", "exit 0\n"), {}, {});
    ASSERT_NE(gone.Pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CgiProcess late;
    EXPECT_EQ(late.AttachChild(gone.Pid, gone.Output, gone.Error), E_FAIL);
    EXPECT_EQ(late.Status, kLaunchNoConnection);
}

TEST_F(CgiChildTest, MissingProgramDoesNotStart)
{
    const SpawnedChild child = SpawnChild(Folder.filePath("absent").toStdString(), {}, {});
    EXPECT_EQ(child.Pid, 0);
    EXPECT_EQ(child.Output, -1);
}

} // namespace
} // namespace listener
