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
    Response.StatusCode = 200;
    Response.ContentType = GetMimeType(Path);
    // The server sends the head of a HEAD request with this length and never reads the file.
    Response.SetBodyFile(fd, 0, uint64_t(st.st_size));
    return TFileAnswer::Sent;
}

} // namespace platform::http
