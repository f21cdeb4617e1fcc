#include "CgiProcess.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace listener {

namespace {

int ExitCodeOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 0;
}

} // namespace

CgiProcess::~CgiProcess()
{
    if (FChildId != 0) {
        // What the child still writes is taken first, so that it is not stuck on a full pipe
        // while it ends.
        char scrap[256];
        if (Output.Read(scrap, sizeof scrap, 100) > 0) {
            for (int more = 0; more < 100 && Output.Read(scrap, sizeof scrap, 100) > 0; ++more) {
            }
        }
        ::kill(FChildId, SIGKILL);
        int status = 0;
        while (::waitpid(FChildId, &status, 0) < 0 && errno == EINTR) {
        }
        FChildId = 0;
    }
    Error.Close();
    Output.Close();
}

HRESULT CgiProcess::AttachChild(pid_t pid, int output, int error)
{
    if (pid == 0) {
        if (output >= 0)
            ::close(output);
        if (error >= 0)
            ::close(error);
        Status = kLaunchNoProgram;
        return E_FAIL;
    }
    FChildId = pid;
    FHasChild = true;
    if (Output.AttachPipe(output) != 0) {
        if (output >= 0)
            ::close(output);
        if (error >= 0)
            ::close(error);
        Status = kLaunchWatchFailed;
        return E_FAIL;
    }
    if (Error.AttachPipe(error) != 0) {
        if (error >= 0)
            ::close(error);
        Output.Close();
        Status = kLaunchWatchFailed;
        return E_FAIL;
    }
    if (HasChildEnded()) {
        // A child gone before anything could connect cannot be debugged.
        Status = kLaunchNoConnection;
        return E_FAIL;
    }
    return S_OK;
}

bool CgiProcess::HasChildEnded()
{
    if (!FHasChild)
        return false;
    if (FChildId == 0)
        return true;
    int status = 0;
    pid_t done = 0;
    do
        done = ::waitpid(FChildId, &status, WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    if (done == FChildId)
        FExitCode = ExitCodeOf(status);
    // A child that cannot be waited for any more (not ours, already reaped) counts as ended.
    FChildId = 0;
    return true;
}

} // namespace listener
