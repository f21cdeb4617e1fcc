#include "FileResponder.h"

#include "MimeType.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::http {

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
    Response.StatusCode = 200;
    Response.ContentType = GetMimeType(Name);
    // The server sends the head of a HEAD request with this length and never reads the file.
    Response.SetBodyFile(Fd, 0, Size);
}

} // namespace platform::http
