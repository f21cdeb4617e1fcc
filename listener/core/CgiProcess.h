#pragma once
// The launch record of a debugged page: what the launch left running (the CGI child with its two
// pipes, or the connection of the page request), the session id the extension must present, and
// the launch's status code. Made by the listener's main thread when a page is launched; owned by
// the debug session once it starts, which drains the pipes while the script runs. Destroying it
// ends the child and reaps it.

#include "HResult.h"
#include "PipeReader.h"

#include <string>
#include <sys/types.h>

namespace listener {

// Launch status codes.
enum LaunchStatus : int {
    kLaunchOk = 0,
    kLaunchRecordMade = 4096,
    kLaunchNoUrl = 4097,          // no usable URL, mode or scheme
    kLaunchNoSession = 4098,
    kLaunchNoSocket = 4099,       // no listening socket / no socket for the request
    kLaunchPortInUse = 4100,
    kLaunchListenFailed = 4101,
    kLaunchNoScript = 4103,       // the script file was not found
    kLaunchNoProgram = 4104,      // the CGI program was not found or did not start
    kLaunchServerFailed = 4105,   // resolving, connecting to or sending to the web server failed
    kLaunchNoConnection = 4106,   // the extension did not connect (time-out, or the child ended)
    kLaunchWatchFailed = 4107,    // watching the child's output failed
};

class CgiProcess {
public:
    CgiProcess() = default;
    ~CgiProcess();
    CgiProcess(const CgiProcess &) = delete;
    CgiProcess &operator=(const CgiProcess &) = delete;

    // Takes a started child (pid 0: it did not start, status 4104) and the read ends of its
    // output and error. E_FAIL when the pipes cannot be watched (4107) or the child has already
    // ended (4106); the descriptors are the record's in every case.
    HRESULT AttachChild(pid_t pid, int output, int error);
    // Whether an attached child has ended (without waiting); its exit code is then kept (128 +
    // the signal for a child ended by a signal). False when no child was attached.
    bool HasChildEnded();

    bool HasChild() const { return FHasChild; }
    pid_t ChildId() const { return FChildId; }
    int ExitCode() const { return FExitCode; }

    int Status = kLaunchNoUrl;
    std::string SessionId;
    PipeReader Output; // the child's standard output, or the page request's connection
    PipeReader Error;  // the child's standard error

private:
    bool FHasChild = false;
    pid_t FChildId = 0;
    int FExitCode = 0;
};

} // namespace listener
