#pragma once
// What the channel has done in this process, for tests and benchmarks.

#include <cstddef>
#include <cstdint>

namespace com {

// Frames this process has sent on all its connections.
std::uint64_t FramesSent();
// Objects of this process that another apartment holds a reference to, and objects of another
// apartment this process holds a proxy of. Both are 0 once every reference across the channel was
// released.
std::size_t ExportedObjects();
std::size_t ImportedObjects();

} // namespace com
