#pragma once
// A read-only look at one frame of a packet buffer: its type, its declared data size and its
// data as words. Reading past the frame's data (or past the bytes the buffer really holds)
// gives 0, so code that reads a short frame from a careless peer sees zeros, never the next
// frame. A view is valid until its buffer changes.

#include <cstdint>
#include <span>

namespace listener {

class FrameView {
public:
    // No frame: what the find operations return when nothing matches.
    FrameView() = default;
    // `head` points at the frame's first byte; `available` is how many data bytes the buffer
    // holds after the 8-byte head (may be less than `size` for a frame cut off at the end).
    FrameView(const std::uint8_t *head, std::uint32_t offset, std::uint32_t id, std::uint32_t size,
              std::uint32_t available);

    bool IsValid() const { return FHead != nullptr; }
    explicit operator bool() const { return IsValid(); }

    std::uint32_t Id() const { return FId; }
    // The data size the frame declares.
    std::uint32_t Size() const { return FSize; }
    // Where the frame's head lies within its buffer.
    std::uint32_t Offset() const { return FOffset; }

    // Word `index` of the data (w0, w1, ...) in host order; 0 beyond the frame.
    std::uint32_t Word(std::size_t index) const;
    std::int32_t SignedWord(std::size_t index) const { return std::int32_t(Word(index)); }
    // A 64-bit value held as two words, the low one (unsigned) at `index`, the high one next.
    std::int64_t Word64(std::size_t index) const;

    // The data bytes that really lie inside the frame and the buffer.
    std::span<const std::uint8_t> Bytes() const;

    // For a raw-data frame: its raw id, its declared length and the bytes that follow the two
    // words (never more than the frame holds).
    std::int32_t RawId() const { return SignedWord(0); }
    std::uint32_t RawLength() const { return Word(1); }
    std::span<const std::uint8_t> RawBytes() const;

private:
    const std::uint8_t *FHead = nullptr;
    std::uint32_t FOffset = 0;
    std::uint32_t FId = 0;
    std::uint32_t FSize = 0;
    std::uint32_t FReadable = 0; // data bytes inside both the frame and the buffer
};

} // namespace listener
