#pragma once
// Unaligned big-endian word access. Frames need not start on a word boundary when a peer
// sends sizes that are not multiples of 4, so words are always copied, never cast.

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>

namespace listener {

inline std::uint32_t LoadWord(const std::uint8_t *at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

inline void StoreWord(std::uint8_t *at, std::uint32_t word)
{
    std::memcpy(at, &word, sizeof word);
}

inline void WordToNetwork(std::uint8_t *at) { StoreWord(at, htonl(LoadWord(at))); }
inline void WordToHost(std::uint8_t *at) { StoreWord(at, ntohl(LoadWord(at))); }

} // namespace listener
