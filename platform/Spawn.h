#pragma once
// Starting a child program without a shell, for callers that have no event loop (the HTTP
// server's connection threads) and for anything that must own the child's whole process group.
//
// A child is started with posix_spawn from an argument vector, so blanks and quotes in a path
// mean nothing special. It leads a process group of its own, so that one kill ends it together
// with whatever it started. It inherits no descriptor but the three standard ones, so a child
// never holds a listening socket or another child's pipe open. Unless told otherwise it starts
// in a private, empty folder (mode 0700, made once per process and removed at its end): programs
// that read a configuration file from their working folder then find none planted there.

#include "Exception.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// A child could not be started, or a pipe or folder for it could not be made.
class ESpawnError : public Exception {
public:
    using Exception::Exception;
};

struct TSpawnOptions {
    std::string Program;                 // path of the program; no search along PATH
    std::vector<std::string> Arguments;  // argv[1..]; argv[0] is Program
    // "NAME=value" entries, exactly these; none given means this process's environment.
    std::optional<std::vector<std::string>> Environment;
    // The child's working folder; empty means the private, empty folder.
    std::string WorkingFolder;
};

// One started child with pipes on its standard input, output and error. The ends held here are
// non-blocking and close-on-exec. Destroying the object kills the child's group if the child has
// not been reaped yet, reaps it and closes the pipes.
class TChildProcess {
public:
    // Raises ESpawnError with the system's reason (a missing program among them).
    explicit TChildProcess(const TSpawnOptions &Options);
    ~TChildProcess();
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    pid_t Pid() const { return FPid; }
    // -1 once closed.
    int InputFd() const { return FInput; }
    int OutputFd() const { return FOutput; }
    int ErrorFd() const { return FError; }
    void CloseInput();
    void CloseOutput();
    void CloseError();

    // Whether the child has ended, without reaping it (so its group id stays reserved).
    bool HasEnded();
    // Sends Signal to every process of the child's group; nothing once the child is reaped.
    void KillGroup(int Signal);
    // Waits for the child and reaps it; returns the wait status. Repeated calls return the same.
    int Reap();
    bool Reaped() const { return FReaped; }
    int WaitStatus() const { return FWaitStatus; }

    // A file descriptor that becomes readable when the child ends (a pidfd), or -1 when the
    // system has none; callers then poll HasEnded.
    int ExitFd() const { return FPidFd; }

private:
    pid_t FPid = -1;
    int FPidFd = -1;
    int FInput = -1;
    int FOutput = -1;
    int FError = -1;
    bool FReaped = false;
    int FWaitStatus = 0;
};

// Makes a private, empty folder (mode 0700) in the temporary folder; raises ESpawnError.
std::string MakePrivateFolder(const char *Prefix);
// Removes a folder and what is in it, without following symbolic links; errors are ignored.
void RemoveFolderTree(const std::string &Folder);

// write() that raises no SIGPIPE in this process when the reader has gone: it fails with EPIPE.
ssize_t WriteNoSignal(int Fd, const void *Data, size_t Size);

} // namespace platform
