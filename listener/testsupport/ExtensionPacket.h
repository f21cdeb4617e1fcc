#pragma once
// A packet as the PHP debugger extension sees it, for tests that play the extension. It has
// an encoder and decoder of its own, written straight from the packet format (big-endian
// words, 16-byte header, frames padded to 8 bytes, raw-data frames for text), so that the
// listener's own code is checked against an independent reading of the format.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace listener::testsupport {

inline constexpr std::uint32_t kExtensionMagic = 0x00005953;
inline constexpr std::uint32_t kRawFrameId = 100300;
inline constexpr std::uint32_t kWaitsForAnswer = 4;

struct WireFrame {
    std::uint32_t Id = 0;
    // For every frame but raw data: the data words in order, padding included.
    std::vector<std::uint32_t> Words;
    // For a raw-data frame: its raw id and the bytes its length word counts.
    std::uint32_t RawId = 0;
    std::vector<std::uint8_t> RawBytes;

    bool IsRaw() const { return Id == kRawFrameId; }
    // Word `index`, 0 when the frame has fewer words.
    std::uint32_t Word(std::size_t index) const { return index < Words.size() ? Words[index] : 0; }
};

class ExtensionPacket {
public:
    explicit ExtensionPacket(std::uint32_t command = 0, std::uint32_t flags = 0)
        : Command(command), Flags(flags) {}

    std::uint32_t Command;
    std::uint32_t Flags;
    std::vector<WireFrame> Frames;

    // Building, the way the extension does: raw ids count up from 1 within the packet.
    // AddText stores the text and a NUL and returns the raw id; an empty text adds nothing
    // and returns 0. AddRaw stores the bytes as they are.
    std::uint32_t AddText(std::string_view text);
    std::uint32_t AddRaw(std::span<const std::uint8_t> bytes);
    void AddFrame(std::uint32_t id, std::vector<std::uint32_t> words);
    // One stack level: module, line, a third value and a description text.
    void AddStackFrame(std::uint32_t module, std::uint32_t line, std::uint32_t value, std::string_view description);

    // The packet's bytes on the wire.
    std::vector<std::uint8_t> Encode() const;
    // Reads one whole packet from `bytes` (header and exactly its body); nothing when the
    // bytes do not make a well-formed packet.
    static std::optional<ExtensionPacket> Decode(std::span<const std::uint8_t> bytes);

    // The first (or `nth`) frame of a type, or null.
    const WireFrame *Find(std::uint32_t id, std::size_t nth = 0) const;
    std::vector<const WireFrame *> All(std::uint32_t id) const;
    // The text of a raw id: up to the first NUL or the end of its bytes; empty for none.
    std::string Text(std::uint32_t rawId) const;

private:
    std::uint32_t FNextRawId = 1;
};

// The first packet on a new connection: command 18 with a session-id frame.
ExtensionPacket SessionIdPacket(std::string_view sessionId);

} // namespace listener::testsupport
