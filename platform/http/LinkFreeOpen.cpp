/*
 * Makes the openat2 system call directly and returns its descriptor or -1.
 */
#include "LinkFreeOpen.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::http {

int OpenWithoutLinks(const std::string &Path)
{
    // Zeroed because openat2 rejects a non-zero mode when no file is created.
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, AT_FDCWD, Path.c_str(), &how, sizeof how));
}

} // namespace platform::http
