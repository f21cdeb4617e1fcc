// Children started without a shell: arguments verbatim, own group, no inherited descriptors,
// a private working folder, and writes to a gone reader that fail instead of killing us.
#include "Spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <algorithm>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ESpawnError;
using platform::TChildProcess;
using platform::TSpawnOptions;

namespace {

// Everything the child writes on standard output, until it closes it (bounded in time).
std::string ReadAll(TChildProcess &child)
{
    std::string out;
    char buf[4096];
    for (;;) {
        // The ten seconds apply to each wait, not to the whole output, so a child that keeps
        // writing can take longer.
        pollfd p{child.OutputFd(), POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) {
            ADD_FAILURE() << "child output timed out";
            break;
        }
        const ssize_t n = ::read(child.OutputFd(), buf, sizeof buf);
        // A signal interrupted the read before any data came, so it is tried again instead of
        // being taken for the end.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that every writer has closed the pipe, including background processes that
        // inherited it.
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    return out;
}

TSpawnOptions Shell(const std::string &script, std::vector<std::string> args = {})
{
    TSpawnOptions o;
    o.Program = "/bin/sh";
    // The shell takes the word after the script as $0. With "sh" there, the caller's arguments
    // start at $1 and "$@" holds exactly those.
    o.Arguments = {"-c", script, "sh"};
    for (std::string &a : args)
        o.Arguments.push_back(std::move(a));
    return o;
}

} // namespace

TEST(Spawn, ArgumentsPassVerbatimAndTheEnvironmentIsExactlyTheGivenOne)
{
    TSpawnOptions o = Shell("for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf '{%s}' \"$ONLY\"; env",
                            {"a b", "\"quoted\"", "$HOME", "; rm -rf /", ""});
    o.Environment = std::vector<std::string>{"ONLY=this"};
    TChildProcess child(o);
    child.CloseInput();
    const std::string out = ReadAll(child);
    // Cutting at the first closing brace leaves out what env prints. The argument [$HOME] has no
    // equals sign, so the HOME= search below can match only a variable.
    EXPECT_EQ(out.substr(0, out.find('}') + 1), "[a b][\"quoted\"][$HOME][; rm -rf /][]{this}");
    // sh adds PWD and friends of its own; none of this process's variables come through.
    EXPECT_EQ(out.find("HOME="), std::string::npos);
    // The printf shows just {this}, so this text has to come from env.
    EXPECT_NE(out.find("ONLY=this"), std::string::npos);
    EXPECT_EQ(child.Reap(), 0);
}

TEST(Spawn, ChildLeadsItsGroupInAPrivateFolderAndInheritsNoDescriptor)
{
    const int opened = ::open("/dev/null", O_RDONLY);
    // dup2 gives the copy no close-on-exec flag, so a plain fork and exec would hand descriptor 50
    // to the child.
    const int leaked = ::dup2(opened, 50);   // deliberately not close-on-exec
    ::close(opened);
    ASSERT_GE(leaked, 0);
    std::string folder;
    {
        // Prints three lines: the group id with its padding removed, the working folder, and the
        // open descriptors joined by blanks.
        TChildProcess child(Shell("ps -o pgid= -p $$ | tr -d ' '; pwd; ls /proc/self/fd | tr '\\n' ' '"));
        child.CloseInput();
        const std::string out = ReadAll(child);
        std::istringstream lines(out);
        std::string pgid, fds;
        std::getline(lines, pgid);
        std::getline(lines, folder);
        std::getline(lines, fds);
        // A process leads its group when the group id equals its own process id.
        EXPECT_EQ(pgid, std::to_string(child.Pid()));
        // Stops the test here, since the checks below need a real path.
        ASSERT_FALSE(folder.empty());
        struct stat st{};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        // 0, 1, 2 and the descriptor ls opens for the listing: nothing of ours.
        EXPECT_EQ((" " + fds).find(" " + std::to_string(leaked) + " "), std::string::npos) << fds;
        // One blank follows each number, so "0 1 2 3 " counts four, the most that is allowed.
        EXPECT_LE(std::count(fds.begin(), fds.end(), ' '), 4) << fds;
        child.Reap();
    }
    ::close(leaked);
}

TEST(Spawn, KillGroupEndsGrandchildrenAndDestructionReaps)
{
    pid_t pid = 0;
    {
        // The sleep runs in the background as a grandchild, while the shell stays alive in wait.
        TChildProcess child(Shell("sleep 30 & echo started; wait"));
        child.CloseInput();
        pid = child.Pid();
        char buf[16];
        pollfd p{child.OutputFd(), POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 10000), 0);
        // Once "started" has arrived, the shell has launched the sleep, so the kill below meets a
        // complete group.
        ASSERT_GT(::read(child.OutputFd(), buf, sizeof buf), 0);
        EXPECT_FALSE(child.HasEnded());
        child.KillGroup(SIGKILL);
        const int status = child.Reap();
        // Reap returns the raw wait status here, so the macros from sys/wait.h apply to it.
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    // A killed process keeps its /proc entry until its parent collects it, so a missing entry
    // shows that it was reaped too.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
    {
        // Destroying a running child kills and reaps it.
        TChildProcess child(Shell("sleep 30"));
        pid = child.Pid();
    }
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

TEST(Spawn, MissingProgramAndWritesToAGoneReader)
{
    TSpawnOptions o;
    o.Program = "/nonexistent/program with blank";
    // Starting happens in the constructor, so a program that cannot be run is reported from there
    // and no object comes into being.
    try {
        TChildProcess child(o);
        FAIL() << "started a missing program";
    } catch (const ESpawnError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("program with blank"))) << e.what();
    }

    TChildProcess child(Shell("exec 0<&-; exit 0"));
    // Waits until the shell is gone. It was the reader of the pipe, so the write below finds
    // nobody at the other end.
    child.Reap();
    const char data[] = "lost";
    const ssize_t n = platform::WriteNoSignal(child.InputFd(), data, sizeof data);
    EXPECT_EQ(n, -1);
    // An ordinary write to such a pipe also raises SIGPIPE, whose default action would end the
    // test program.
    EXPECT_EQ(errno, EPIPE);
}
