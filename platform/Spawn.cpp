/*
 * Starts programs through posix_spawn and looks after what each one leaves to its parent: three
 * pipe ends, a pid and, where the system offers it, a pidfd. The constructor makes the pipes,
 * picks a working folder, describes the child's descriptors, signals and group, starts it and
 * keeps the parent's ends. Reaping is the turning point: until then the pid and its group id are
 * reserved, afterwards they may be reused, so FReaped is tested before a signal or a wait.
 */
#include "Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <spawn.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Setting fd to -1 makes a second call harmless, which closeAll relies on after a failed start has
// already closed the child's ends.
void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A pipe whose both ends are close-on-exec; the parent's end is made non-blocking by the caller.
void MakePipe(int fds[2])
{
    // pipe2 sets close-on-exec in the same step that creates the ends, so a child started by
    // another thread at that moment cannot inherit them.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw ESpawnError(QStringLiteral("Cannot create a pipe: %1").arg(SystemReason(errno)));
}

void SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Owns the posix_spawn attribute and file-action objects for the length of one start.
struct TSpawnSetup {
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
    }
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
};

// The private folder children start in: made once per process (made again should anything have
// removed it), and removed when the process ends. Children never write into it: php-cgi, for
// one, moves to its script's folder before it runs anything.
class TSharedFolder {
public:
    ~TSharedFolder()
    {
        if (!FPath.empty())
            RemoveFolderTree(FPath);
    }
    std::string Get()
    {
        // Two threads starting children at once could otherwise each make a folder, and the path
        // of one would be lost and its folder not removed.
        std::lock_guard lock(FMutex);
        struct stat st{};
        // lstat does not follow a link, so a symbolic link in the folder's place fails the
        // directory test. A changed owner or a mode such as 0755 also leads to a new folder.
        if (FPath.empty() || ::lstat(FPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 0777) != 0700)
            FPath = MakePrivateFolder("yjb-run-");
        return FPath;
    }

private:
    std::mutex FMutex;
    std::string FPath;
};

TSharedFolder &SharedFolder()
{
    static TSharedFolder folder;
    return folder;
}

} // namespace

std::string MakePrivateFolder(const char *Prefix)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp) ? tmp : "/tmp";
    pattern += '/';
    pattern += Prefix;
    pattern += "XXXXXX";
    // mkdtemp replaces the six X in place and creates the folder with mode 0700, so pattern holds
    // the real path afterwards.
    if (!::mkdtemp(pattern.data()))
        throw ESpawnError(QStringLiteral("Cannot create a private folder in %1: %2")
                              .arg(QString::fromLocal8Bit(tmp ? tmp : "/tmp"), SystemReason(errno)));
    return pattern;
}

void RemoveFolderTree(const std::string &Folder)
{
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
}

ssize_t WriteNoSignal(int Fd, const void *Data, size_t Size)
{
    // Block SIGPIPE in this thread for the write; a SIGPIPE the write raises stays pending and is
    // taken back here, unless one was pending before (that one belongs to someone else).
    sigset_t pipeSet, oldSet, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    ssize_t n;
    do
        n = ::write(Fd, Data, Size);
    while (n < 0 && errno == EINTR);
    // Kept because the signal calls below may change errno, and the caller needs the reason of the
    // write, such as EPIPE or EAGAIN.
    const int writeError = errno;
    if (n < 0 && writeError == EPIPE && !wasPending) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    // The mask goes back after the signal is taken; unblocking first would deliver it, and its
    // default action ends the process.
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = writeError;
    return n;
}

TChildProcess::TChildProcess(const TSpawnOptions &Options)
{
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    auto closeAll = [&] {
        for (int *p : {in, out, err}) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
    };
    try {
        MakePipe(in);
        MakePipe(out);
        MakePipe(err);
    } catch (...) {
        closeAll();
        throw;
    }
    std::string folder = Options.WorkingFolder;
    if (folder.empty()) {
        try {
            folder = SharedFolder().Get();
        } catch (...) {
            closeAll();
            throw;
        }
    }

    TSpawnSetup setup;
    // The actions run in the child in this order. The copies made by dup2 have no close-on-exec
    // flag and survive the start, while everything from 3 up is closed.
    posix_spawn_file_actions_adddup2(&setup.Actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&setup.Actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&setup.Actions, err[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&setup.Actions, 3);
    posix_spawn_file_actions_addchdir_np(&setup.Actions, folder.c_str());

    // Own process group; default dispositions and an empty mask, whatever this process ignores.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Group 0 makes the child's own pid its group id, which is why KillGroup can signal -FPid.
    posix_spawnattr_setpgroup(&setup.Attributes, 0);
    posix_spawnattr_setsigdefault(&setup.Attributes, &all);
    posix_spawnattr_setsigmask(&setup.Attributes, &none);
    posix_spawnattr_setflags(&setup.Attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(Options.Program.c_str()));
    for (const std::string &a : Options.Arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    if (Options.Environment) {
        for (const std::string &e : *Options.Environment)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
    }

    const int rc = posix_spawn(&FPid, Options.Program.c_str(), &setup.Actions, &setup.Attributes,
                               argv.data(), Options.Environment ? envp.data() : environ);
    // The child's ends must go from this process: while it held out[1] or err[1] itself, a reader
    // would not see end of file after the child's exit.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (rc != 0) {
        closeAll();
        FPid = -1;
        throw ESpawnError(QStringLiteral("Cannot start %1: %2")
                              .arg(QString::fromLocal8Bit(Options.Program.c_str()), SystemReason(rc)));
    }
    FInput = in[1];
    FOutput = out[0];
    FError = err[0];
    SetNonBlocking(FInput);
    SetNonBlocking(FOutput);
    SetNonBlocking(FError);
    FPidFd = OpenPidFd(FPid);
}

TChildProcess::~TChildProcess()
{
    if (!FReaped && FPid > 0) {
        KillGroup(SIGKILL);
        Reap();
    }
    CloseInput();
    CloseOutput();
    CloseError();
    CloseFd(FPidFd);
}

void TChildProcess::CloseInput() { CloseFd(FInput); }
void TChildProcess::CloseOutput() { CloseFd(FOutput); }
void TChildProcess::CloseError() { CloseFd(FError); }

bool TChildProcess::HasEnded()
{
    if (FReaped)
        return true;
    siginfo_t info;
    // With WNOHANG, waitid also succeeds while the child still runs, and si_pid is then 0; the
    // zeroed structure makes the final comparison reliable.
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, id_t(FPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == FPid;
}

void TChildProcess::KillGroup(int Signal)
{
    // Until the child is reaped its pid stays reserved, and with it the group id it leads.
    if (FPid > 0 && !FReaped)
        ::kill(-FPid, Signal);
}

int TChildProcess::Reap()
{
    if (FReaped || FPid <= 0)
        return FWaitStatus;
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(FPid, &status, 0);
    while (r < 0 && errno == EINTR);
    // Set even if waitpid fails, so that no later signal goes to a pid that may have been reused;
    // the status is then 0.
    FReaped = true;
    FWaitStatus = r == FPid ? status : 0;
    return FWaitStatus;
}

} // namespace platform
