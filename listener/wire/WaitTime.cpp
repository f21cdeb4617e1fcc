#include "WaitTime.h"

namespace listener {

WaitTime WaitTimeFromMs(int timeoutMs)
{
    if (timeoutMs < 0)
        return {};
    if (timeoutMs < 1000)
        return {0, std::int64_t(timeoutMs) * 1000};
    return {timeoutMs / 1000, 0};
}

int WaitTime::ToMilliseconds() const
{
    // Seconds come from an int of milliseconds, so the sum cannot leave int's range.
    return int(Seconds * 1000 + Microseconds / 1000);
}

} // namespace listener
