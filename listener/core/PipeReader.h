#pragma once
// Reads a CGI child's pipe, or the connection of a page request, with a time-out, so that a
// debug session can drain what a launched page writes without ever blocking on it. Pipes and
// sockets alike are polled; no thread is needed.

#include <cstddef>

namespace listener {

// Waits up to `waitMs` (negative: not at all) for `fd` to be readable and reads up to `size`
// bytes (recv for a socket, read otherwise). The byte count; 0 when nothing came within the
// wait; -1 at the end of the data or on an error. An interrupted wait is resumed.
int ReceiveWithTimeout(int fd, bool isSocket, void *buffer, std::size_t size, int waitMs);

class PipeReader {
public:
    PipeReader() = default;
    ~PipeReader() { Close(); }
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;

    // Takes ownership of a pipe's read end (or a socket). -1 when the reader is already in use
    // (the descriptor then stays the caller's).
    int AttachPipe(int pipe);
    int AttachSocket(int socket);
    // Bytes copied; 0 when nothing arrived within `waitMs`; -1 at the end or on an error; -2 when
    // nothing is attached.
    int Read(void *buffer, std::size_t size, int waitMs);
    // Closes the pipe or socket; the reader can be attached again.
    void Close();

    bool IsAttached() const { return FFd >= 0; }
    // The descriptor read, for a caller that polls it with others; -1 when none.
    int Fd() const { return FFd; }

private:
    int FFd = -1;
    bool FIsSocket = false;
};

} // namespace listener
