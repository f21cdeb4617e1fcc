#include "FrameCodec.h"

#include "ByteOrder.h"
#include "WireCodes.h"

namespace listener {

namespace {

// Turns the data words of one frame around; `toWire` says which way (the raw frame's own
// two words are converted both ways, its bytes never).
void ConvertData(std::uint8_t *data, std::uint32_t id, std::uint32_t size, bool toWire)
{
    const std::uint32_t words = id == kFrameRawData ? (size < kRawHeadSize ? size : kRawHeadSize) / 4 : size / 4;
    for (std::uint32_t i = 0; i < words; ++i)
        toWire ? WordToNetwork(data + i * 4) : WordToHost(data + i * 4);
}

} // namespace

void EncodeFrames(std::uint8_t *body, std::uint32_t size)
{
    // Sizes are read before they are turned around; a frame cut short is converted only as
    // far as the body goes.
    std::uint64_t offset = 0;
    while (offset + kFrameHeadSize <= size) {
        std::uint8_t *head = body + offset;
        const std::uint32_t id = LoadWord(head);
        const std::uint32_t frameSize = LoadWord(head + 4);
        WordToNetwork(head);
        WordToNetwork(head + 4);
        const std::uint64_t room = size - (offset + kFrameHeadSize);
        ConvertData(head + kFrameHeadSize, id, frameSize <= room ? frameSize : std::uint32_t(room), true);
        offset += std::uint64_t(kFrameHeadSize) + frameSize;
    }
}

bool DecodeFrames(std::uint8_t *body, std::uint32_t size)
{
    std::uint64_t offset = 0;
    while (offset < size) {
        if (offset + kFrameHeadSize > size)
            return false;
        std::uint8_t *head = body + offset;
        WordToHost(head);
        WordToHost(head + 4);
        const std::uint32_t id = LoadWord(head);
        const std::uint32_t frameSize = LoadWord(head + 4);
        const std::uint64_t end = offset + kFrameHeadSize + frameSize;
        if (frameSize > kMaxBodySize || end > size)
            return false;
        std::uint8_t *data = head + kFrameHeadSize;
        if (id == kFrameRawData) {
            if (frameSize < kRawHeadSize)
                return false;
            ConvertData(data, id, frameSize, false);
            const std::uint64_t rawLength = LoadWord(data + 4);
            if (rawLength + kRawHeadSize > frameSize)
                return false;
        } else {
            ConvertData(data, id, frameSize, false);
        }
        offset = end;
    }
    return true;
}

} // namespace listener
