#pragma once
// One packet body, being built or just received: a growable block holding the frames one
// after another, in host byte order while in memory. The block grows in steps of 128 bytes
// and is kept by Clear, so a session reuses one buffer for every packet.
//
// Building: AddFrame / AddWords append a frame, AddRawData / AddString append a raw-data
// frame and hand out its raw id (1, 2, ... after each Clear) for other frames to refer to.
// Reading: FindFrame / FindNextFrame walk the frames of one type, FindRawData / RawText
// resolve a raw id. Out of memory, the add operations return 0 and change nothing.

#include "FrameView.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace listener {

class PacketBuffer {
public:
    static constexpr std::uint32_t kGrowthStep = 128;

    PacketBuffer() = default;
    ~PacketBuffer();
    PacketBuffer(PacketBuffer &&other) noexcept;
    PacketBuffer &operator=(PacketBuffer &&other) noexcept;
    PacketBuffer(const PacketBuffer &) = delete;
    PacketBuffer &operator=(const PacketBuffer &) = delete;

    // Releases the block; the buffer is then as new.
    void Free();
    // Forgets the frames and restarts raw ids at 1; keeps the block.
    void Clear();
    // Makes room for `count` more bytes; false (buffer unchanged) when memory runs out.
    bool Grow(std::uint32_t count);

    // Appends a frame whose size word is `length` rounded up to a multiple of 8. With `data`,
    // copies `length` bytes (host order) and zero-fills the rest; without, zero-fills all for
    // the caller to fill. Returns the offset of the frame's data in the block, 0 on failure.
    std::uint32_t AddFrame(std::uint32_t id, const void *data, std::uint32_t length);
    // Appends a frame of 32-bit words (w0, w1, ...); same result as AddFrame.
    std::uint32_t AddWords(std::uint32_t id, std::initializer_list<std::uint32_t> words);
    std::uint32_t AddWords(std::uint32_t id, std::span<const std::uint32_t> words);

    // Appends a raw-data frame of `length` bytes and returns its new raw id (0 on failure).
    // `bytes` may be null when `length` is 0 or the caller fills the bytes through `stored`,
    // which then points at them (valid until the buffer next grows).
    std::int32_t AddRawData(const void *bytes, std::uint32_t length, std::uint8_t **stored = nullptr);
    // Stores the text and a terminating NUL as raw data and returns the raw id; an empty
    // text adds nothing and returns 0 (the raw id that means "no data").
    std::int32_t AddString(const char *text, std::uint32_t length);
    std::int32_t AddString(std::string_view text);

    // The first frame of type `id`, or no frame. Only frames whose 8-byte head lies inside
    // the used bytes are considered.
    FrameView FindFrame(std::uint32_t id) const;
    // The next frame of type `id` after `frame`, or no frame.
    FrameView FindNextFrame(std::uint32_t id, const FrameView &frame) const;
    // Every frame of type `id`, in order.
    std::vector<FrameView> Frames(std::uint32_t id) const;

    // For `rawId` > 0, the first raw-data frame with that raw id: sets `bytes` and `length`
    // and returns length + 8; 0 (and empty outs) when there is none.
    std::uint32_t FindRawData(std::int32_t rawId, const std::uint8_t **bytes, std::uint32_t *length) const;
    // The raw bytes of `rawId`; empty when there is none.
    std::span<const std::uint8_t> RawData(std::int32_t rawId) const;
    // The text held by `rawId`: its bytes up to the first NUL or the end of the raw data.
    std::string RawText(std::int32_t rawId) const;

    const std::uint8_t *Data() const { return FData; }
    std::uint32_t Capacity() const { return FCapacity; }
    std::uint32_t Used() const { return FUsed; }
    std::int32_t RawCounter() const { return FRawCounter; }

    // Receiving straight into the block: the room after the used bytes (call Grow first),
    // then Commit the bytes that were filled in.
    std::uint8_t *Spare() { return FData ? FData + FUsed : nullptr; }
    void Commit(std::uint32_t count);

private:
    // A view of the frame whose head starts at `offset`, or no frame when the head does not fit.
    FrameView FrameAt(std::uint64_t offset) const;
    // The first frame of type `id` whose head starts at `offset` or later.
    FrameView ScanFrom(std::uint32_t id, std::uint64_t offset) const;
    // Reserves a frame of `dataSize` bytes (already rounded) and returns its data, or null.
    std::uint8_t *AppendFrame(std::uint32_t id, std::uint32_t dataSize);

    std::uint8_t *FData = nullptr;
    std::uint32_t FCapacity = 0;
    std::uint32_t FUsed = 0;
    std::int32_t FRawCounter = 0;
};

} // namespace listener
