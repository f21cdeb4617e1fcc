/*
 * Builds a packet body as a run of frames in one growable heap block and finds frames in it again,
 * with words in host order throughout. The adding methods go through AppendFrame, which reserves
 * space with Grow and moves FUsed on; a caller may instead Grow, fill the space itself and Commit.
 * Growing can move the block, so pointers and FrameViews taken earlier are stale after any
 * addition. Raw data gets a running id, by which FindRawData and the methods built on it look it
 * up.
 */
#include "PacketBuffer.h"

#include "ByteOrder.h"
#include "WireCodes.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace listener {

namespace {

// Sizes are computed in 64 bits and checked against this before being narrowed to the 32-bit
// fields.
constexpr std::uint64_t kMaxBlock = std::numeric_limits<std::uint32_t>::max();

// `step` must not be 0. With a step of 4, 5 becomes 8, while 8 and 0 stay as they are.
constexpr std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

PacketBuffer::~PacketBuffer()
{
    std::free(FData);
}

// The source is left empty with a null pointer, so its destructor frees nothing and it can be
// filled again.
PacketBuffer::PacketBuffer(PacketBuffer &&other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FCapacity(std::exchange(other.FCapacity, 0)),
      FUsed(std::exchange(other.FUsed, 0)), FRawCounter(std::exchange(other.FRawCounter, 0))
{
}

PacketBuffer &PacketBuffer::operator=(PacketBuffer &&other) noexcept
{
    // Without this test a self-move would free the very block it is about to keep.
    if (this != &other) {
        std::free(FData);
        FData = std::exchange(other.FData, nullptr);
        FCapacity = std::exchange(other.FCapacity, 0);
        FUsed = std::exchange(other.FUsed, 0);
        FRawCounter = std::exchange(other.FRawCounter, 0);
    }
    return *this;
}

void PacketBuffer::Free()
{
    std::free(FData);
    FData = nullptr;
    FCapacity = 0;
    FUsed = 0;
    FRawCounter = 0;
}

// Keeps the block for the next packet, unlike Free. Raw ids start again from 1, so ids from before
// no longer apply.
void PacketBuffer::Clear()
{
    FUsed = 0;
    FRawCounter = 0;
}

bool PacketBuffer::Grow(std::uint32_t count)
{
    const std::uint64_t needed = std::uint64_t(FUsed) + count;
    // Testing FData as well means that Grow(0) on an empty buffer still allocates a block.
    if (FData && needed <= FCapacity)
        return true;
    const std::uint64_t capacity = RoundUp(needed == 0 ? 1 : needed, kGrowthStep);
    if (capacity > kMaxBlock)
        return false;
    // When realloc fails the old block is untouched, and FData still points to it, so the frames
    // already added survive.
    void *block = std::realloc(FData, std::size_t(capacity));
    if (!block)
        return false;
    FData = static_cast<std::uint8_t *>(block);
    FCapacity = std::uint32_t(capacity);
    return true;
}

std::uint8_t *PacketBuffer::AppendFrame(std::uint32_t id, std::uint32_t dataSize)
{
    const std::uint64_t total = std::uint64_t(kFrameHeadSize) + dataSize;
    // The total is checked before narrowing: a dataSize of 0xFFFFFFFF plus the 8-byte head would
    // otherwise wrap to 7.
    if (total > kMaxBlock || !Grow(std::uint32_t(total)))
        return nullptr;
    std::uint8_t *head = FData + FUsed;
    StoreWord(head, id);
    StoreWord(head + 4, dataSize);
    // New heap memory is not cleared, so this gives padding and unfilled data a known value.
    // AddString relies on it for its closing NUL.
    std::memset(head + kFrameHeadSize, 0, dataSize);
    FUsed += std::uint32_t(total);
    return head + kFrameHeadSize;
}

// Returns the offset of the data, not a pointer, so it stays right when the block moves; 0 can
// mean failure because a head always comes first. The frame declares the padded size, so the exact
// `length` is not recorded. `data` must not point into this buffer, since growing may free what it
// points to.
std::uint32_t PacketBuffer::AddFrame(std::uint32_t id, const void *data, std::uint32_t length)
{
    const std::uint64_t size = RoundUp(length, kFrameAlignment);
    if (size > kMaxBlock)
        return 0;
    std::uint8_t *out = AppendFrame(id, std::uint32_t(size));
    if (!out)
        return 0;
    if (data && length)
        std::memcpy(out, data, length);
    return std::uint32_t(out - FData);
}

std::uint32_t PacketBuffer::AddWords(std::uint32_t id, std::span<const std::uint32_t> words)
{
    // Keeps the byte count, four times the word count, within 32 bits.
    if (words.size() > kMaxBlock / 4)
        return 0;
    return AddFrame(id, words.data(), std::uint32_t(words.size() * 4));
}

std::uint32_t PacketBuffer::AddWords(std::uint32_t id, std::initializer_list<std::uint32_t> words)
{
    return AddWords(id, std::span<const std::uint32_t>(words.begin(), words.size()));
}

std::int32_t PacketBuffer::AddRawData(const void *bytes, std::uint32_t length, std::uint8_t **stored)
{
    if (stored)
        *stored = nullptr;
    const std::uint64_t size = RoundUp(std::uint64_t(length) + kRawHeadSize, kFrameAlignment);
    if (size > kMaxBlock || FRawCounter == std::numeric_limits<std::int32_t>::max())
        return 0;
    std::uint8_t *out = AppendFrame(kFrameRawData, std::uint32_t(size));
    if (!out)
        return 0;
    // Counted only once the frame exists, so a failed call uses up no id, and 0 is left to mean
    // failure.
    ++FRawCounter;
    StoreWord(out, std::uint32_t(FRawCounter));
    // The length without padding, so a reader gets back exactly the bytes that were added.
    StoreWord(out + 4, length);
    if (bytes && length)
        std::memcpy(out + kRawHeadSize, bytes, length);
    if (stored)
        *stored = out + kRawHeadSize;
    return FRawCounter;
}

std::int32_t PacketBuffer::AddString(const char *text, std::uint32_t length)
{
    // An empty text gets no frame, just id 0. The largest length is refused because adding 1 for
    // the NUL would wrap to 0.
    if (length == 0 || length == std::numeric_limits<std::uint32_t>::max())
        return 0;
    std::uint8_t *stored = nullptr;
    const std::int32_t id = AddRawData(nullptr, length + 1, &stored);
    if (id)
        std::memcpy(stored, text, length); // the NUL after it is already there
    return id;
}

std::int32_t PacketBuffer::AddString(std::string_view text)
{
    if (text.size() >= kMaxBlock)
        return 0;
    return AddString(text.data(), std::uint32_t(text.size()));
}

// A frame whose data is cut off is still returned, with its declared size but fewer readable
// bytes. The check also keeps the subtraction at the end from going below zero.
FrameView PacketBuffer::FrameAt(std::uint64_t offset) const
{
    if (!FData || offset + kFrameHeadSize > FUsed)
        return {};
    const std::uint8_t *head = FData + offset;
    const std::uint32_t dataStart = std::uint32_t(offset) + kFrameHeadSize;
    return FrameView(head, std::uint32_t(offset), LoadWord(head), LoadWord(head + 4), FUsed - dataStart);
}

FrameView PacketBuffer::ScanFrom(std::uint32_t id, std::uint64_t offset) const
{
    // Each step moves on by at least the 8-byte head, so the walk always ends.
    for (FrameView frame = FrameAt(offset); frame; ) {
        if (frame.Id() == id)
            return frame;
        // Added in 64 bits, so a huge declared size leads past the end and stops the walk instead
        // of wrapping back into the block.
        frame = FrameAt(std::uint64_t(frame.Offset()) + kFrameHeadSize + frame.Size());
    }
    return {};
}

FrameView PacketBuffer::FindFrame(std::uint32_t id) const
{
    return ScanFrom(id, 0);
}

FrameView PacketBuffer::FindNextFrame(std::uint32_t id, const FrameView &after) const
{
    if (!after)
        return {};
    // Uses the offset and size stored in `after`, so the view has to come from this buffer.
    return ScanFrom(id, std::uint64_t(after.Offset()) + kFrameHeadSize + after.Size());
}

std::vector<FrameView> PacketBuffer::Frames(std::uint32_t id) const
{
    std::vector<FrameView> frames;
    for (FrameView frame = FindFrame(id); frame; frame = FindNextFrame(id, frame))
        frames.push_back(frame);
    return frames;
}

std::uint32_t PacketBuffer::FindRawData(std::int32_t rawId, const std::uint8_t **bytes,
                                        std::uint32_t *length) const
{
    if (bytes)
        *bytes = nullptr;
    if (length)
        *length = 0;
    // A frame too short to hold a raw id reads as id 0, so looking for 0 could match it.
    if (rawId <= 0)
        return 0;
    for (FrameView frame = FindFrame(kFrameRawData); frame; frame = FindNextFrame(kFrameRawData, frame)) {
        if (frame.RawId() != rawId)
            continue;
        const std::span<const std::uint8_t> raw = frame.RawBytes();
        if (bytes)
            *bytes = raw.data();
        if (length)
            *length = std::uint32_t(raw.size());
        // Counts the raw head too, so an entry without bytes still gives a nonzero result,
        // distinct from not found. If ids repeat, the first frame wins.
        return std::uint32_t(raw.size()) + kRawHeadSize;
    }
    return 0;
}

std::span<const std::uint8_t> PacketBuffer::RawData(std::int32_t rawId) const
{
    const std::uint8_t *bytes = nullptr;
    std::uint32_t length = 0;
    if (!FindRawData(rawId, &bytes, &length))
        return {};
    return {bytes, length};
}

std::string PacketBuffer::RawText(std::int32_t rawId) const
{
    const std::span<const std::uint8_t> raw = RawData(rawId);
    if (raw.empty())
        return {};
    const auto *chars = reinterpret_cast<const char *>(raw.data());
    // Stops at the first NUL, or at the end of the data when there is none: "abc" stored as 4
    // bytes comes back as 3 characters.
    return std::string(chars, ::strnlen(chars, raw.size()));
}

void PacketBuffer::Commit(std::uint32_t count)
{
    // Never beyond the block: a caller that filled less than it grew commits only that.
    const std::uint64_t used = std::uint64_t(FUsed) + count;
    FUsed = used > FCapacity ? FCapacity : std::uint32_t(used);
}

} // namespace listener
