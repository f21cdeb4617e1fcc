#pragma once
// How long a socket wait lasts for a time-out given in milliseconds. Whole seconds drop the
// remainder below a second; shorter time-outs keep their milliseconds; a negative time-out
// does not wait at all. The accept wait of the listener and every packet read use this.

#include <cstdint>

namespace listener {

struct WaitTime {
    std::int64_t Seconds = 0;
    std::int64_t Microseconds = 0;

    // The same span for poll(), which counts milliseconds.
    int ToMilliseconds() const;

    bool operator==(const WaitTime &) const = default;
};

WaitTime WaitTimeFromMs(int timeoutMs);

} // namespace listener
