#include "FileResponder.h"

#include "MimeType.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::http {

namespace {

constexpr uint64_t kReadAtOnce = 16 * 1024;

} // namespace

TFileAnswer RespondWithFile(const std::string &Path, THttpResponse &Response)
{
    // O_NONBLOCK: a FIFO planted under the root must not hang the connection's thread in open.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? TFileAnswer::NotFound : TFileAnswer::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TFileAnswer::NotFound;
    }
    RespondWithOpenFile(fd, uint64_t(st.st_size), Path, Response);
    return TFileAnswer::Sent;
}

void RespondWithOpenFile(int Fd, uint64_t Size, const std::string &Name, THttpResponse &Response)
{
    // Owned by the response first, so that nothing below can leave it open.
    // The server sends the head of a HEAD request with this length and never reads the file.
    Response.SetBodyFile(Fd, 0, Size);
    Response.StatusCode = 200;
    Response.ContentType = GetMimeType(Name);
    // A small file is read at once: its head and body then leave in one send instead of a send
    // and a sendfile. One that changes size meanwhile is streamed like a large one.
    if (Size <= kReadAtOnce) {
        std::string body(Size, '\0');
        if (::pread(Fd, body.data(), Size, 0) == ssize_t(Size))
            Response.SetBody(std::move(body));
    }
}

} // namespace platform::http
