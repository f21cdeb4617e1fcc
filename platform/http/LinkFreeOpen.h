#pragma once
// Opening a file only when no part of its path is a symbolic link.
//
// A path made of a resolved root and a request path without "." or ".." segments lies inside the
// root as long as no link lies on the way; the kernel checks that while it opens the file
// (openat2 with RESOLVE_NO_SYMLINKS), so one call decides what would otherwise take a stat and a
// readlink of every part of the path, and nothing can swap a link in between the check and the
// open.

#include <string>

namespace platform::http {

// The descriptor of Path opened for reading (close-on-exec, non-blocking so that a FIFO cannot
// hang the caller, never a controlling terminal), or -1 with errno set: ENOENT or ENOTDIR when
// there is no such file, ELOOP when a link lies on the way; any other error (ENOSYS on a kernel
// without openat2, EACCES, ...) leaves the answer to a slower check.
int OpenWithoutLinks(const std::string &Path);

} // namespace platform::http
