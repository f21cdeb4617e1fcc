#pragma once
// Byte order of a packet body, converted in place. Every word of every frame is turned
// around except the bytes a raw-data frame carries after its raw id and length.

#include <cstdint>

namespace listener {

// Host to network order, for sending a body that this program built (its frames add up).
void EncodeFrames(std::uint8_t *body, std::uint32_t size);

// Network to host order for a body that came off the wire, checking as it goes: every frame
// head and its data lie inside the body, no frame declares more than the largest body, a
// raw-data frame holds at least its raw id and length, and its bytes fit in the frame. False
// when a check fails (the body is then partly converted and must be thrown away).
bool DecodeFrames(std::uint8_t *body, std::uint32_t size);

} // namespace listener
