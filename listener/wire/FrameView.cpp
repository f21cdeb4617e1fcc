/*
 * Reads one frame's data in place, with each access bounded by FReadable, the smaller of the
 * declared size and the bytes present.
 */
#include "FrameView.h"

#include "ByteOrder.h"
#include "WireCodes.h"

#include <algorithm>

namespace listener {

FrameView::FrameView(const std::uint8_t *head, std::uint32_t offset, std::uint32_t id,
                     std::uint32_t size, std::uint32_t available)
    : FHead(head), FOffset(offset), FId(id), FSize(size), FReadable(std::min(size, available))
{
}

std::uint32_t FrameView::Word(std::size_t index) const
{
    // Dividing rounds down, so a partial word counts as absent: with 7 readable bytes only index 0
    // is read.
    if (!FHead || index >= FReadable / 4)
        return 0;
    return LoadWord(FHead + kFrameHeadSize + index * 4);
}

std::int64_t FrameView::Word64(std::size_t index) const
{
    // Unsigned halves avoid sign extension: low 0xFFFFFFFF with high 0 gives 4294967295, not -1.
    const std::uint64_t low = Word(index);
    const std::uint64_t high = Word(index + 1);
    return std::int64_t(low | (high << 32));
}

std::span<const std::uint8_t> FrameView::Bytes() const
{
    if (!FHead)
        return {};
    return {FHead + kFrameHeadSize, FReadable};
}

std::span<const std::uint8_t> FrameView::RawBytes() const
{
    if (FReadable < kRawHeadSize)
        return {};
    const std::uint32_t room = FReadable - kRawHeadSize;
    // A declared length of 10 with room for 6 gives 6 bytes.
    return Bytes().subspan(kRawHeadSize, std::min(RawLength(), room));
}

} // namespace listener
