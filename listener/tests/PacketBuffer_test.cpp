// Building and reading packet bodies in memory: growth, frame layout, raw ids, lookups, and the
// typed frame view that never reads past its frame.

#include "FrameView.h"
#include "PacketBuffer.h"
#include "WireCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace listener;

namespace {

// The frames of a buffer as (id, size) pairs, read from the block by hand.
std::vector<std::pair<std::uint32_t, std::uint32_t>> FrameHeads(const PacketBuffer &buffer)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> heads;
    std::uint32_t at = 0;
    // The size word counts the padded body but not the 8-byte head, hence the step of 8 + size.
    // The walk stops when no whole head is left.
    while (at + 8 <= buffer.Used()) {
        std::uint32_t id, size;
        std::memcpy(&id, buffer.Data() + at, 4);
        std::memcpy(&size, buffer.Data() + at + 4, 4);
        heads.emplace_back(id, size);
        at += 8 + size;
    }
    return heads;
}

} // namespace

TEST(PacketBufferGrowth, CapacityGrowsInSteps)
{
    struct Case {
        std::vector<std::uint32_t> grows;
        std::uint32_t capacity;
    };
    // Capacities are rounded up to multiples of 128: 129 gives 256 and 5000 gives 40 * 128 = 5120.
    // Growing by 0 still allocates the first step. Grow only makes room and leaves the used size
    // alone, which is why 100 and then 28 fit in one step.
    const Case cases[] = {
        {{1}, 128},
        {{128}, 128},
        {{129}, 256},
        {{100, 28}, 128},   // nothing used yet, so the second call fits
        {{0}, 128},
        {{5000}, 5120},
    };
    for (const Case &c : cases) {
        PacketBuffer buffer;
        for (std::uint32_t n : c.grows)
            ASSERT_TRUE(buffer.Grow(n));
        EXPECT_EQ(buffer.Capacity(), c.capacity) << "first grow " << c.grows.front();
        EXPECT_EQ(buffer.Capacity() % PacketBuffer::kGrowthStep, 0u);
    }
}

TEST(PacketBufferGrowth, ImpossibleGrowthLeavesBufferAsItWas)
{
    PacketBuffer buffer;
    ASSERT_TRUE(buffer.AddWords(kFrameOptions, {7}));
    const std::uint8_t *block = buffer.Data();
    const std::uint32_t capacity = buffer.Capacity();
    const std::uint32_t used = buffer.Used();

    // used + n past 4 GiB must not wrap around into a "fits" answer.
    EXPECT_FALSE(buffer.Grow(std::numeric_limits<std::uint32_t>::max()));
    EXPECT_EQ(buffer.AddFrame(kFrameStack, nullptr, std::numeric_limits<std::uint32_t>::max()), 0u);
    // Here padding and head cause the overflow: 0xFFFFFFF7 is padded to 0xFFFFFFF8, and 8 more for
    // the head makes exactly 2^32, or 0 in 32 bits. A result of 0 cannot be mistaken for an
    // offset, since the first body starts at 8.
    EXPECT_EQ(buffer.AddFrame(kFrameStack, nullptr, std::numeric_limits<std::uint32_t>::max() - 8), 0u);
    // Raw data has 8 bytes of its own ahead of the data, so this length wraps as well: 0xFFFFFFFB
    // + 8 is 3 in 32 bits.
    EXPECT_EQ(buffer.AddRawData(nullptr, std::numeric_limits<std::uint32_t>::max() - 4), 0);
    EXPECT_EQ(buffer.AddString("x", std::numeric_limits<std::uint32_t>::max()), 0);

    // A refused call may not even move the block, so pointers into it stay usable.
    EXPECT_EQ(buffer.Data(), block);
    EXPECT_EQ(buffer.Capacity(), capacity);
    EXPECT_EQ(buffer.Used(), used);
    EXPECT_EQ(buffer.RawCounter(), 0);
    EXPECT_EQ(buffer.AddString("next"), 1) << "a failed add must not use up a raw id";
}

TEST(PacketBufferLayout, FramesArePaddedToEightBytes)
{
    struct Case {
        std::uint32_t length;
        std::uint32_t sizeWord;
    };
    // The size word is the length rounded up to a multiple of 8, so 12 becomes 16 and 17 becomes
    // 24. Length 0 stays 0 and leaves a frame that is only a head.
    const Case cases[] = {{0, 0}, {1, 8}, {4, 8}, {8, 8}, {12, 16}, {16, 16}, {17, 24}};
    for (const Case &c : cases) {
        PacketBuffer buffer;
        std::vector<std::uint8_t> data(c.length, 0xAB);
        // The offset returned is that of the body, so the first frame gives 8 and not 0.
        const std::uint32_t offset = buffer.AddFrame(kFrameStack, data.data(), c.length);
        ASSERT_EQ(offset, 8u) << c.length;
        EXPECT_EQ(buffer.Used(), 8 + c.sizeWord) << c.length;
        ASSERT_EQ(FrameHeads(buffer), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kFrameStack, c.sizeWord}}));
        for (std::uint32_t i = 0; i < c.sizeWord; ++i)
            EXPECT_EQ(buffer.Data()[8 + i], i < c.length ? 0xAB : 0) << "length " << c.length << " byte " << i;
    }
}

TEST(PacketBufferLayout, ReservedFrameIsZeroedEvenInAReusedBlock)
{
    PacketBuffer buffer;
    // Leaves 0xEE in the block, which Clear does not release. The 20 bytes reserved next, padded
    // to 24, lie wholly within this junk, so any byte that was not zeroed shows up.
    const std::vector<std::uint8_t> junk(64, 0xEE);
    buffer.AddFrame(kFrameStack, junk.data(), 64);
    buffer.Clear();
    const std::uint32_t offset = buffer.AddFrame(kFrameLineInfo, nullptr, 20);
    ASSERT_EQ(offset, 8u);
    for (std::uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(buffer.Data()[offset + i], 0) << i;
}

TEST(PacketBufferLayout, OffsetsOfSuccessiveFrames)
{
    PacketBuffer buffer;
    EXPECT_EQ(buffer.AddWords(kFrameSource, {1, 2, 3}), 8u);        // 8 + 16
    // AddString answers with the raw id, not an offset. The text is stored with its NUL, so "abc"
    // takes 4 bytes after the 8 that precede raw data.
    EXPECT_EQ(buffer.AddString("abc"), 1);                           // 8 + 16 (8 + 4 rounded)
    EXPECT_EQ(buffer.AddWords(kFrameSourceTree, {}), 8u + 24 + 24 + 0);
    // The heads start at 0, 24, 48 and 56, so this body is at 64. The frame without words before
    // it takes just its 8-byte head.
    EXPECT_EQ(buffer.AddWords(kFrameOptions, {9}), 8u + 24 + 24 + 8);
    EXPECT_EQ(buffer.Used(), 24u + 24 + 8 + 16);
    EXPECT_EQ(FrameHeads(buffer), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                      {kFrameSource, 16}, {kFrameRawData, 16}, {kFrameSourceTree, 0}, {kFrameOptions, 8}}));
}

TEST(PacketBufferRawData, RawIdsCountFromOneAndRestartAfterClear)
{
    PacketBuffer buffer;
    EXPECT_EQ(buffer.AddString("first"), 1);
    EXPECT_EQ(buffer.AddRawData("\x01\x02", 2), 2);
    EXPECT_EQ(buffer.AddString(""), 0) << "an empty text adds nothing";
    // The id is 3 because the empty text before it did not use one up.
    EXPECT_EQ(buffer.AddString("third"), 3);
    EXPECT_EQ(buffer.RawCounter(), 3);

    const std::uint32_t capacity = buffer.Capacity();
    // The ids restart, so a raw id is meaningful only for the packet it was handed out in.
    buffer.Clear();
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.Capacity(), capacity) << "Clear keeps the block";
    EXPECT_EQ(buffer.AddString("again"), 1);
}

TEST(PacketBufferRawData, EmptyStringAddsNoFrame)
{
    PacketBuffer buffer;
    EXPECT_EQ(buffer.AddString(std::string_view()), 0);
    EXPECT_EQ(buffer.AddString("ignored", 0), 0);
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.RawText(0), "") << "raw id 0 means no data";
}

TEST(PacketBufferRawData, LookupByRawId)
{
    PacketBuffer buffer;
    // These words include 1 and 2, the raw ids handed out below. A lookup that did not check the
    // frame type could take this frame for raw data.
    buffer.AddWords(kFrameStack, {1, 2, 3, 2});
    buffer.AddString("hello");
    const std::uint8_t bytes[] = {'a', 0, 'b'};
    buffer.AddRawData(bytes, 3);
    std::uint8_t *stored = nullptr;
    // Null data reserves zeroed room and returns its place through the last argument, to be filled
    // by the caller. The place is inside the block, so fill it before adding more, which may move
    // the block.
    const std::int32_t filled = buffer.AddRawData(nullptr, 4, &stored);
    ASSERT_NE(stored, nullptr);
    std::memcpy(stored, "wxyz", 4);

    struct Case {
        std::int32_t rawId;
        std::uint32_t found;   // FindRawData's result: length + 8, or 0
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {1, 6 + 8, std::string("hello\0", 6), "hello"},
        {2, 3 + 8, std::string("a\0b", 3), "a"},     // text stops at the first NUL
        {filled, 4 + 8, "wxyz", "wxyz"},              // no NUL: up to the end of the data
        {0, 0, "", ""},
        {-1, 0, "", ""},
        {9, 0, "", ""},
    };
    for (const Case &c : cases) {
        // The start values are deliberately wrong, so a lookup that finds nothing must itself set
        // the pointer to null and the length to 0.
        const std::uint8_t *data = reinterpret_cast<const std::uint8_t *>(1);
        std::uint32_t length = 99;
        EXPECT_EQ(buffer.FindRawData(c.rawId, &data, &length), c.found) << c.rawId;
        EXPECT_EQ(length, c.bytes.size()) << c.rawId;
        if (c.found == 0)
            EXPECT_EQ(data, nullptr) << c.rawId;
        else
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), length), c.bytes) << c.rawId;
        EXPECT_EQ(buffer.RawText(c.rawId), c.text) << c.rawId;
    }
}

TEST(PacketBufferFind, WalksFramesOfOneType)
{
    PacketBuffer buffer;
    buffer.AddWords(kFrameStack, {10});
    buffer.AddString("x");
    buffer.AddWords(kFrameBreakpoint, {1});
    buffer.AddWords(kFrameStack, {20});
    buffer.AddWords(kFrameStack, {30});

    std::vector<std::uint32_t> seen;
    // Each search goes on behind the frame last found, skipping other types, and the loop ends
    // when the view tests false.
    for (FrameView f = buffer.FindFrame(kFrameStack); f; f = buffer.FindNextFrame(kFrameStack, f))
        seen.push_back(f.Word(0));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_EQ(buffer.Frames(kFrameStack).size(), 3u);
    EXPECT_EQ(buffer.Frames(kFrameBreakpoint).size(), 1u);
    EXPECT_FALSE(buffer.FindFrame(kFrameError));
    // Searching on from an empty view finds nothing; it does not start again at the first frame.
    EXPECT_FALSE(buffer.FindNextFrame(kFrameStack, FrameView()));
    EXPECT_FALSE(PacketBuffer().FindFrame(kFrameStack)) << "an empty buffer has no frames";
}

TEST(PacketBufferFind, FreeAndMoveLeaveNoFrames)
{
    PacketBuffer buffer;
    buffer.AddString("abc");
    PacketBuffer moved(std::move(buffer));
    EXPECT_EQ(moved.RawText(1), "abc");
    // The source of a move has to be left empty, without a pointer to the block that now belongs
    // to the target.
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_FALSE(buffer.FindFrame(kFrameRawData));

    // Unlike Clear, Free gives up the block as well. The buffer stays usable, and the next add
    // allocates again and counts from 1.
    moved.Free();
    EXPECT_EQ(moved.Data(), nullptr);
    EXPECT_EQ(moved.Capacity(), 0u);
    EXPECT_EQ(moved.Used(), 0u);
    EXPECT_EQ(moved.RawCounter(), 0);
    EXPECT_EQ(moved.AddString("after free"), 1);
}

TEST(FrameViewWords, ReadingBeyondTheFrameGivesZero)
{
    PacketBuffer buffer;
    buffer.AddWords(kFrameContext, {5, 6});                    // a short frame: two words
    // Directly behind the short frame. Without a bounds check, words 2 and 3 would be this frame's
    // head and word 4 would read 0xAAAAAAAA.
    buffer.AddWords(kFrameStack, {0xAAAAAAAA, 0xBBBBBBBB});   // its neighbour
    const FrameView frame = buffer.FindFrame(kFrameContext);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame.Size(), 8u);
    const std::uint32_t expected[] = {5, 6, 0, 0, 0, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(frame.Word(i), expected[i]) << "w" << i;
    // The largest index: multiplied by 4 to get a byte offset it would wrap around, and a careless
    // bounds check would let it through.
    EXPECT_EQ(frame.Word(std::size_t(-1)), 0u);
    EXPECT_EQ(FrameView().Word(0), 0u);
    EXPECT_TRUE(FrameView().Bytes().empty());
}

TEST(FrameViewWords, SixtyFourBitValuesFromTwoWords)
{
    struct Case {
        std::uint32_t low, high;
        std::int64_t value;
    };
    const Case cases[] = {
        {0x89ABCDEF, 0x00000001, 0x189ABCDEFLL},         // low word's top bit does not subtract 2^32
        {0xFFFFFFFF, 0x00000000, 0xFFFFFFFFLL},
        {0xFFFFFFFF, 0xFFFFFFFF, -1},
        {0x00000000, 0x80000000, std::numeric_limits<std::int64_t>::min()},
        {0x00000005, 0x00000000, 5},
    };
    for (const Case &c : cases) {
        PacketBuffer buffer;
        // Three filler words put the low half at word 3 and the high half at word 4, so the value
        // does not start on an 8-byte boundary of the body.
        buffer.AddWords(kFrameProfileData, {0, 0, 0, c.low, c.high});
        EXPECT_EQ(buffer.FindFrame(kFrameProfileData).Word64(3), c.value) << std::hex << c.low << " " << c.high;
    }
    PacketBuffer buffer;
    // One word is padded to a body of 8 bytes, so the high half comes from the zero padding and
    // the value stays positive.
    buffer.AddWords(kFrameProfileFrequency, {0x80000000});
    EXPECT_EQ(buffer.FindFrame(kFrameProfileFrequency).Word64(0), 0x80000000LL) << "missing high word reads 0";
}
