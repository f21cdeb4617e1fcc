/*
 * Builds, encodes and decodes packets as the extension sees them. The Add methods append to
 * Frames, where text lives in raw-data frames and other frames refer to it by raw id. Encode
 * writes the frames behind a 16-byte header, and Decode checks the lengths against the bytes at
 * hand before it reads. Pointers from Find and All point into Frames, so adding a frame can
 * invalidate them.
 */
#include "ExtensionPacket.h"

#include <algorithm>

namespace listener::testsupport {

namespace {

void PutBigEndian(std::vector<std::uint8_t> &out, std::uint32_t word)
{
    out.push_back(std::uint8_t(word >> 24));
    out.push_back(std::uint8_t(word >> 16));
    out.push_back(std::uint8_t(word >> 8));
    out.push_back(std::uint8_t(word));
}

std::uint32_t GetBigEndian(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16
        | std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

std::size_t PaddedTo8(std::size_t n)
{
    // Rounds up to a multiple of 8: 13 gives 20 / 8 * 8 = 16, and 16 stays 16.
    return (n + 7) / 8 * 8;
}

} // namespace

std::uint32_t ExtensionPacket::AddRaw(std::span<const std::uint8_t> bytes)
{
    WireFrame frame;
    frame.Id = kRawFrameId;
    frame.RawId = FNextRawId++;
    frame.RawBytes.assign(bytes.begin(), bytes.end());
    Frames.push_back(std::move(frame));
    return Frames.back().RawId;
}

std::uint32_t ExtensionPacket::AddText(std::string_view text)
{
    if (text.empty())
        return 0;
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return AddRaw(bytes);
}

void ExtensionPacket::AddFrame(std::uint32_t id, std::vector<std::uint32_t> words)
{
    WireFrame frame;
    frame.Id = id;
    frame.Words = std::move(words);
    // Pads to 8 bytes already here, so that a built frame holds the same words as one that went
    // through Encode and Decode.
    if (frame.Words.size() % 2)
        frame.Words.push_back(0);
    Frames.push_back(std::move(frame));
}

void ExtensionPacket::AddStackFrame(std::uint32_t module, std::uint32_t line, std::uint32_t value,
                                    std::string_view description)
{
    // The text goes in first, so its raw frame comes ahead of the frame that names it. An empty
    // description adds no raw frame and leaves 0 in the last word.
    const std::uint32_t text = AddText(description);
    AddFrame(100000, {module, line, value, text});
}

std::vector<std::uint8_t> ExtensionPacket::Encode() const
{
    std::vector<std::uint8_t> body;
    for (const WireFrame &frame : Frames) {
        PutBigEndian(body, frame.Id);
        if (frame.IsRaw()) {
            // The size counts the raw id, the length word, the bytes and the padding, but not the
            // frame id or the size word itself. For 5 bytes, 8 + 5 = 13 becomes 16: 3 zero bytes
            // follow the data, while the length word still says 5.
            const std::size_t size = PaddedTo8(8 + frame.RawBytes.size());
            PutBigEndian(body, std::uint32_t(size));
            PutBigEndian(body, frame.RawId);
            PutBigEndian(body, std::uint32_t(frame.RawBytes.size()));
            body.insert(body.end(), frame.RawBytes.begin(), frame.RawBytes.end());
            body.resize(body.size() + (size - 8 - frame.RawBytes.size()), 0);
        } else {
            const std::size_t size = PaddedTo8(frame.Words.size() * 4);
            PutBigEndian(body, std::uint32_t(size));
            for (std::uint32_t word : frame.Words)
                PutBigEndian(body, word);
            body.resize(body.size() + (size - frame.Words.size() * 4), 0);
        }
    }
    std::vector<std::uint8_t> packet;
    PutBigEndian(packet, kExtensionMagic);
    PutBigEndian(packet, Command);
    PutBigEndian(packet, Flags);
    PutBigEndian(packet, std::uint32_t(body.size()));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

std::optional<ExtensionPacket> ExtensionPacket::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 16 || GetBigEndian(bytes, 0) != kExtensionMagic)
        return std::nullopt;
    ExtensionPacket packet(GetBigEndian(bytes, 4), GetBigEndian(bytes, 8));
    const std::size_t bodySize = GetBigEndian(bytes, 12);
    if (bytes.size() != 16 + bodySize)
        return std::nullopt;
    std::size_t at = 16;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return std::nullopt;
        WireFrame frame;
        frame.Id = GetBigEndian(bytes, at);
        const std::size_t size = GetBigEndian(bytes, at + 4);
        at += 8;
        // Compares with what is left after the frame's two header words, which keeps the reads
        // below inside the buffer.
        if (size > bytes.size() - at)
            return std::nullopt;
        if (frame.IsRaw()) {
            // Without this check size - 8 below would wrap around to a huge value and let too
            // large a length pass.
            if (size < 8)
                return std::nullopt;
            frame.RawId = GetBigEndian(bytes, at);
            const std::size_t length = GetBigEndian(bytes, at + 4);
            if (length > size - 8)
                return std::nullopt;
            frame.RawBytes.assign(bytes.begin() + std::ptrdiff_t(at + 8), bytes.begin() + std::ptrdiff_t(at + 8 + length));
        } else {
            for (std::size_t i = 0; i + 4 <= size; i += 4)
                frame.Words.push_back(GetBigEndian(bytes, at + i));
        }
        // Moves on by the padded size, not by the length of the data, so that the next round
        // starts at a frame id.
        at += size;
        packet.Frames.push_back(std::move(frame));
    }
    return packet;
}

const WireFrame *ExtensionPacket::Find(std::uint32_t id, std::size_t nth) const
{
    for (const WireFrame &frame : Frames) {
        // nth goes down only on a frame whose id matches, because && stops before it otherwise:
        // with nth 1 the first match is passed over and the second returned.
        if (frame.Id == id && nth-- == 0)
            return &frame;
    }
    return nullptr;
}

std::vector<const WireFrame *> ExtensionPacket::All(std::uint32_t id) const
{
    std::vector<const WireFrame *> frames;
    for (const WireFrame &frame : Frames) {
        if (frame.Id == id)
            frames.push_back(&frame);
    }
    return frames;
}

std::string ExtensionPacket::Text(std::uint32_t rawId) const
{
    if (rawId == 0)
        return {};
    for (const WireFrame &frame : Frames) {
        if (frame.IsRaw() && frame.RawId == rawId) {
            const auto end = std::find(frame.RawBytes.begin(), frame.RawBytes.end(), std::uint8_t(0));
            return std::string(frame.RawBytes.begin(), end);
        }
    }
    return {};
}

ExtensionPacket SessionIdPacket(std::string_view sessionId)
{
    ExtensionPacket packet(18);
    const std::uint32_t text = packet.AddText(sessionId);
    // For a session id that is not empty, the text is raw frame 1 and this frame holds the words 1
    // and 0, the second being padding.
    packet.AddFrame(100900, {text});
    return packet;
}

} // namespace listener::testsupport
