/*
 * Reads from a pipe or socket with a bounded wait, by polling first and reading only once poll
 * reports the descriptor ready. PipeReader owns one descriptor at a time and passes it, with its
 * kind, to ReceiveWithTimeout; Close frees the reader for another attach.
 */
#include "PipeReader.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace listener {

int ReceiveWithTimeout(int fd, bool isSocket, void *buffer, std::size_t size, int waitMs)
{
    if (fd < 0)
        return -1;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    for (;;) {
        // Worked out anew on each pass, so interruptions do not lengthen the wait: of 100 ms, a
        // signal after 30 leaves at most 70.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(left < 0 ? 0 : left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (ready == 0)
            return 0;
        const ssize_t got = isSocket ? ::recv(fd, buffer, size, 0) : ::read(fd, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the end of the data and becomes -1, because 0 already means a
        // time-out.
        return got > 0 ? int(got) : -1;
    }
}

int PipeReader::AttachPipe(int pipe)
{
    if (FFd >= 0 || pipe < 0)
        return -1;
    FFd = pipe;
    FIsSocket = false;
    return 0;
}

int PipeReader::AttachSocket(int socket)
{
    if (FFd >= 0 || socket < 0)
        return -1;
    FFd = socket;
    FIsSocket = true;
    return 0;
}

int PipeReader::Read(void *buffer, std::size_t size, int waitMs)
{
    if (FFd < 0)
        return -2;
    return ReceiveWithTimeout(FFd, FIsSocket, buffer, size, waitMs);
}

void PipeReader::Close()
{
    if (FFd < 0)
        return;
    if (FIsSocket)
        ::shutdown(FFd, SHUT_RDWR);
    ::close(FFd);
    // Keeps a second Close, or the destructor, from closing a descriptor number the system may
    // have given out again.
    FFd = -1;
}

} // namespace listener
