#pragma once
// The 16-byte head of every packet: four big-endian words, magic, command, flags and the
// number of body bytes that follow. In memory the fields are in host order.

#include <cstddef>
#include <cstdint>

namespace listener {

struct PacketHeader {
    static constexpr std::size_t kSize = 16;

    std::uint32_t Magic = 0;
    std::uint32_t Command = 0;
    std::uint32_t Flags = 0;
    std::uint32_t BodySize = 0;

    // Writes the four words in network byte order into `out` (kSize bytes).
    void EncodeTo(std::uint8_t *out) const;
    // Reads the four words from `in` (kSize bytes) into host order; nothing is checked.
    static PacketHeader DecodeFrom(const std::uint8_t *in);

    // True when the magic is right and the body size is within the limit.
    bool IsValid() const;

    bool operator==(const PacketHeader &) const = default;
};

} // namespace listener
