#pragma once
// Asks the kernel to map the pages of a big buffer in one call, before it is filled, instead of
// taking one fault per page: on files of many megabytes the faults cost more than the work on the
// bytes. Failure (an older kernel) only loses the speed-up.

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

inline void PrefaultBuffer(void *data, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes < (std::size_t(1) << 20))
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    // Huge pages, where the system offers them on request, cut the faults by a factor of 512.
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace platform
