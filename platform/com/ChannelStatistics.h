#pragma once
// What the channel has done in this process, for tests and benchmarks.

#include <cstdint>

namespace com {

// Frames this process has sent on all its connections.
std::uint64_t FramesSent();

} // namespace com
