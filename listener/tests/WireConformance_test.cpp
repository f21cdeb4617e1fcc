// The packet format on a real TCP connection over loopback: what SendPacket puts on the wire
// and what ReceivePacket makes of the extension's bytes, checked against byte fixtures
// written out by hand (words separated by blanks, frames by "|").

#include "PacketBuffer.h"
#include "PacketSocket.h"
#include "WireCodes.h"

#include "ExtensionClient.h"
#include "HexBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

using namespace listener;
using namespace listener::testsupport;

namespace {

constexpr int kPatientMs = 5000; // generous: only reached when something is broken

// Both sides of a comparison go through this function, so the blanks and bars of a fixture do not
// matter and a failure prints readable words: the bytes 00 00 59 53 become "00005953", with a
// blank before each further group of four.
std::string Hex(const std::vector<std::uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i && i % 4 == 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Big-endian words written out for fixtures too long to type.
void PutWord(std::vector<std::uint8_t> &out, std::uint32_t word)
{
    // The shifts 24, 16, 8 and 0 take the highest byte first, and the cast keeps the low eight
    // bits of each result. 0x5953 is written as 00 00 59 53, whatever the byte order of the
    // machine.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(word >> shift));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Listener to extension

struct SendCase {
    const char *name;
    // An empty function and a lambda that adds nothing are different cases: the first passes a
    // null buffer to SendPacket, the second a real buffer without frames. Both must produce a
    // header with body length 0.
    std::function<void(PacketBuffer &)> build; // null: send without a buffer
    std::uint32_t command;
    std::uint32_t flags;
    // Four header words come first: magic, command, flags and body length in bytes. Each frame
    // follows with its type, its data length without these two words, and the data.
    const char *wire;
};

// GoogleTest finds this overload by argument type and prints the case name with it; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const SendCase &c, std::ostream *out) { *out << c.name; }

class SendConformance : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendConformance, BytesOnTheWire)
{
    const SendCase &c = GetParam();
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    PacketBuffer buffer;
    if (c.build)
        c.build(buffer);
    const std::vector<std::uint8_t> expected = HexBytes(c.wire);

    // The return value counts the 16 header bytes as well as the body, so it equals the size of
    // the whole fixture. An empty std::function must not be called, which is why build is tested
    // before each use.
    EXPECT_EQ(SendPacket(c.command, c.build ? &buffer : nullptr, pair.ListenerSide(), c.flags),
              std::int64_t(expected.size()));
    const auto wire = pair.Extension.ReadBytes(expected.size(), kPatientMs);
    ASSERT_TRUE(wire);
    EXPECT_EQ(Hex(*wire), Hex(expected));
    // Exactly the expected number of bytes has been read so far. Closing this side lets the
    // extension tell the end of the stream from surplus bytes that would otherwise stay unnoticed.
    pair.CloseListenerSide();
    EXPECT_TRUE(pair.Extension.WaitForClose(kPatientMs)) << "nothing may follow the packet";
}

// Frame data is padded with zeros to a multiple of eight, and the length word holds the padded
// size. One word, 4 bytes, becomes 8, and with the 8-byte frame head the body is 0x10. For "$a"
// the raw frame holds id 1, length 3 with the final zero, and 3 bytes padded to 8: 16 bytes of
// data. With its head that is 24, plus 16 for the evaluation frame, which gives 0x28. Case names
// become test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Wire, SendConformance,
    ::testing::Values(
        SendCase{"EmptyPacketWithoutBuffer", nullptr, kCmdContinue, 0,
                 "00005953 00008001 00000000 00000000"},
        SendCase{"EmptyBufferKeepsFlags", [](PacketBuffer &) {}, kCmdRequest, 5,
                 "00005953 00008010 00000005 00000000"},
        SendCase{"PauseCarriesNoFlags", nullptr, kCmdPause, 0,
                 "00005953 00000013 00000000 00000000"},
        SendCase{"OneWordPaddedToEight", [](PacketBuffer &b) { b.AddWords(kFrameOptions, {3}); }, kCmdRequest, 4,
                 "00005953 00008010 00000004 00000010 | 00018c7c 00000008 00000003 00000000"},
        SendCase{"TwelveBytesPaddedToSixteen", [](PacketBuffer &b) { b.AddWords(kFrameSource, {0x01020304, 0xA0B0C0D0, 7}); },
                 kCmdRequest, 4,
                 "00005953 00008010 00000004 00000018 | 00018704 00000010 01020304 a0b0c0d0 00000007 00000000"},
        SendCase{"EmptyFrame", [](PacketBuffer &b) { b.AddWords(kFrameSourceTree, {}); }, kCmdRequest, 4,
                 "00005953 00008010 00000004 00000008 | 00018768 00000000"},
        SendCase{"TextAndItsReference",
                 [](PacketBuffer &b) { b.AddWords(kFrameEvaluation, {std::uint32_t(b.AddString("$a")), 2}); },
                 kCmdRequest, 4,
                 "00005953 00008010 00000004 00000028 | 000187cc 00000010 00000001 00000003 24610000 00000000"
                 " | 00018894 00000008 00000001 00000002"},
        SendCase{"RawBytesAreNotTurnedAround",
                 [](PacketBuffer &b) { b.AddRawData("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9); }, kCmdRequest, 4,
                 "00005953 00008010 00000004 00000020 | 000187cc 00000018 00000001 00000009"
                 " 01020304 05060708 09000000 00000000"},
        SendCase{"RawIdsRestartAfterClear",
                 [](PacketBuffer &b) {
                     b.AddString("old");
                     b.AddString("older");
                     // The two strings before had ids 1 and 2. Clear drops their frames and
                     // restarts the count, so "X" gets id 1 again, the third word of the version
                     // frame.
                     b.Clear();
                     b.AddWords(kFrameVersion, {2, 21, std::uint32_t(b.AddString("X"))});
                 },
                 kCmdRequest, 4,
                 "00005953 00008010 00000004 00000030 | 000187cc 00000010 00000001 00000002 58000000 00000000"
                 " | 000189c0 00000010 00000002 00000015 00000001 00000000"},
        SendCase{"EmptyStringAddsNoFrame",
                 [](PacketBuffer &b) {
                     // An empty string yields the reference 0 and uses up no id, so the condition
                     // "c" still gets 1. Its length word is 2, because the final zero is counted.
                     // The body is 24 bytes for the text and 48 for the ten words with their head:
                     // 0x48.
                     const std::uint32_t file = b.AddString("");
                     const std::uint32_t condition = b.AddString("c");
                     b.AddWords(kFrameSetBreakpoint, {0, 12, file, 2, 1, 0, 0, condition, 7, 0});
                 },
                 kCmdRequest, 4,
                 "00005953 00008010 00000004 00000048 | 000187cc 00000010 00000001 00000002 63000000 00000000"
                 " | 000188f8 00000028 00000000 0000000c 00000000 00000002 00000001 00000000 00000000"
                 " 00000001 00000007 00000000"},
        SendCase{"SignedAndHighWords", [](PacketBuffer &b) { b.AddWords(kFrameOptions, {0xFFFFFFFF, 0x80000001}); },
                 kCmdRequest, 4,
                 "00005953 00008010 00000004 00000010 | 00018c7c 00000008 ffffffff 80000001"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SendPacketConnection, NoSocketOrClosedPeerIsAnError)
{
    EXPECT_EQ(SendPacket(kCmdContinue, nullptr, kNoSocket, 0), -1);

    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    pair.Extension.Close();
    // The first send after the peer's close may still be taken by the kernel; a later one
    // fails. Without MSG_NOSIGNAL this test would die of SIGPIPE.
    std::int64_t result = 0;
    // The loop ends at the first failure and otherwise gives the peer's close about half a second,
    // 50 rounds of 10 ms, to reach this side.
    for (int i = 0; i < 50 && result >= 0; ++i) {
        result = SendPacket(kCmdContinue, nullptr, pair.ListenerSide(), 0);
        if (result >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, -1);
}

// ---------------------------------------------------------------------------------------------
// Extension to listener

struct ReceiveCase {
    const char *name;
    const char *wire;
    // Offsets count from the first header byte, so 7 lies inside the second header word and 16
    // between header and body.
    std::vector<std::size_t> cuts;   // where the extension pauses between writes
    int pauseMs;
    // This limits the wait for a packet to begin. The body has a limit of its own, the fifth
    // argument of ReceivePacket, left at its default here: with a cut at 16, a pause of 400 ms and
    // a time-out of 100 ms, the packet must still arrive whole.
    int timeoutMs;
    bool closeAfter;                  // the extension closes after writing
    // A positive value is the packet size with its header, 0 means that nothing came in time, and
    // -1 is a failure. A header that has begun and stops is -1, not 0, because its bytes are
    // already taken from the stream and the next read would start in the middle of a packet.
    std::int64_t result;
    std::uint32_t command;            // header fields expected on success
    std::uint32_t flags;
    std::function<void(const PacketBuffer &)> check;
};

void PrintTo(const ReceiveCase &c, std::ostream *out) { *out << c.name; }

class ReceiveConformance : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(ReceiveConformance, PacketFromTheWire)
{
    const ReceiveCase &c = GetParam();
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    const std::vector<std::uint8_t> bytes = HexBytes(c.wire);
    // Writing runs on its own thread so that its pauses fall into the time in which ReceivePacket
    // is waiting. The future is declared after pair, so even an early return waits for the writer
    // before the connection goes away.
    auto writer = std::async(std::launch::async, [&] {
        const bool sent = pair.Extension.SendInPieces(bytes, c.cuts, std::chrono::milliseconds(c.pauseMs));
        if (c.closeAfter)
            pair.Extension.ShutdownWrite();
        return sent;
    });

    // The header starts with values that no outcome leaves in place, and the buffer below with one
    // raw frame. The checks for zeroed results therefore show that ReceivePacket cleared both, not
    // that they were never touched.
    PacketHeader header{1, 2, 3, 4};
    PacketBuffer buffer;
    buffer.AddString("left over from an earlier packet");
    const std::int64_t result = ReceivePacket(header, buffer, pair.ListenerSide(), c.timeoutMs);
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(result, c.result);
    // A time-out, result 0, takes the else branch too: the caller gets the same zeroed header and
    // empty buffer as after an error.
    if (result > 0) {
        EXPECT_EQ(header, (PacketHeader{kPacketMagic, c.command, c.flags, std::uint32_t(result - 16)}));
        EXPECT_EQ(buffer.Used(), std::uint32_t(result - 16));
        if (c.check)
            c.check(buffer);
    } else {
        EXPECT_EQ(header, PacketHeader{}) << "a failed read leaves a zeroed header";
        EXPECT_EQ(buffer.Used(), 0u) << "a failed read leaves an empty buffer";
        EXPECT_EQ(buffer.RawCounter(), 0);
    }
}

// The refused lengths sit right at the limits. 0x00a00001 is one byte more than the largest body.
// A frame size of 0xfffffff8 plus its 8-byte head gives 0 in 32 bits, and so does that raw length
// plus the id and length words, so a check that adds in 32 bits would let them through. In
// SecondFramePastTheBody the second head just fits into the 0x18 bytes, but its 8 data bytes do
// not.
INSTANTIATE_TEST_SUITE_P(
    Wire, ReceiveConformance,
    ::testing::Values(
        ReceiveCase{"EmptyPacketIsSixteenBytes", "00005953 00008010 00000000 00000000", {}, 0, kPatientMs, false,
                    16, kCmdRequest, 0, [](const PacketBuffer &b) { EXPECT_FALSE(b.FindFrame(kFrameStack)); }},
        ReceiveCase{"HeaderSplitAcrossTwoWrites",
                    "00005953 00000011 00000004 | 00000010 | 00018b50 00000008 00000000 00000001", {7}, 60,
                    kPatientMs, false, 32, kCmdLog, 4,
                    [](const PacketBuffer &b) { EXPECT_EQ(b.FindFrame(kFrameLog).Word(1), 1u); }},
        ReceiveCase{"HeaderInFourPieces", "00005953 00000002 00000000 00000000", {1, 5, 15}, 30, kPatientMs, false,
                    16, kCmdScriptEnd, 0, nullptr},
        ReceiveCase{"BodyLaterThanTheTimeOutIsWaitedFor",
                    "00005953 00000004 00000004 00000010 | 000186a0 00000008 00000003 00000014", {16}, 400, 100,
                    false, 32, kCmdBreakReason1, 4,
                    [](const PacketBuffer &b) { EXPECT_EQ(b.FindFrame(kFrameStack).Word(1), 20u); }},
        ReceiveCase{"BodyInPieces",
                    "00005953 00000003 00000004 00000020 | 000186a0 00000010 00000001 00000002 00000003 00000000"
                    " | 00018a88 00000000",
                    {20, 21, 33, 47}, 20, 50, false, 48, kCmdBreak, 4,
                    [](const PacketBuffer &b) {
                        // The cut at 33 falls inside this word, which occupies bytes 32 to 35, and
                        // the one at 47 holds back the last byte of the second frame's head. A
                        // word must be put together before it is turned to host order.
                        EXPECT_EQ(b.FindFrame(kFrameStack).Word(2), 3u);
                        // The frame has no data, yet it must be found: a view of an empty frame
                        // differs from the view returned when there is no such frame.
                        EXPECT_TRUE(b.FindFrame(kFrameLineInfo));
                    }},
        ReceiveCase{"NothingBeforeTheTimeOut", "", {}, 0, 50, false, 0, 0, 0, nullptr},
        ReceiveCase{"PeerClosedBeforeAnything", "", {}, 0, kPatientMs, true, -1, 0, 0, nullptr},
        ReceiveCase{"HeaderRestNeverComes", "00005953 000000", {}, 0, 100, false, -1, 0, 0, nullptr},
        ReceiveCase{"PeerClosedMidHeader", "00005953 000000", {}, 0, kPatientMs, true, -1, 0, 0, nullptr},
        ReceiveCase{"PeerClosedMidBody", "00005953 00000011 00000000 00000040 | 00018b50 00000038 00000000", {}, 0,
                    kPatientMs, true, -1, 0, 0, nullptr},
        ReceiveCase{"BadMagic", "00005954 00000001 00000000 00000000", {}, 0, kPatientMs, false, -1, 0, 0, nullptr},
        ReceiveCase{"BadMagicByteOrder", "53590000 00000001 00000000 00000000", {}, 0, kPatientMs, false, -1, 0, 0,
                    nullptr},
        ReceiveCase{"BodyOneByteTooLarge", "00005953 00000001 00000000 00a00001", {}, 0, kPatientMs, false, -1, 0, 0,
                    nullptr},
        ReceiveCase{"BodySizeNegative", "00005953 00000001 00000000 ffffffff", {}, 0, kPatientMs, false, -1, 0, 0,
                    nullptr},
        ReceiveCase{"FrameHeadPastTheBody", "00005953 00000001 00000000 00000004 | 000186a0", {}, 0, kPatientMs,
                    false, -1, 0, 0, nullptr},
        ReceiveCase{"FrameDataPastTheBody",
                    "00005953 00000001 00000000 00000010 | 000186a0 00000010 00000001 00000002", {}, 0, kPatientMs,
                    false, -1, 0, 0, nullptr},
        ReceiveCase{"SecondFramePastTheBody",
                    "00005953 00000001 00000000 00000018 | 000186a0 00000008 00000001 00000002"
                    " | 00018a88 00000008",
                    {}, 0, kPatientMs, false, -1, 0, 0, nullptr},
        ReceiveCase{"FrameSizeNearFourGiB",
                    "00005953 00000001 00000000 00000010 | 000186a0 fffffff8 00000001 00000002", {}, 0, kPatientMs,
                    false, -1, 0, 0, nullptr},
        ReceiveCase{"RawLengthWrapsPastTheCheck",
                    "00005953 00000012 00000000 00000010 | 000187cc 00000008 00000001 fffffff8", {}, 0, kPatientMs,
                    false, -1, 0, 0, nullptr},
        ReceiveCase{"RawLengthPastItsFrame",
                    "00005953 00000012 00000000 00000018 | 000187cc 00000010 00000001 00000009 41424344 45464748",
                    {}, 0, kPatientMs, false, -1, 0, 0, nullptr},
        ReceiveCase{"RawFrameShorterThanItsHead", "00005953 00000012 00000000 00000008 | 000187cc 00000000", {}, 0,
                    kPatientMs, false, -1, 0, 0, nullptr},
        ReceiveCase{"RawFrameOfOneWord",
                    "00005953 00000012 00000000 00000010 | 000187cc 00000004 00000001 | 00018a88", {}, 0, kPatientMs,
                    false, -1, 0, 0, nullptr},
        ReceiveCase{"SessionId",
                    "00005953 00000012 00000000 00000028 | 000187cc 00000010 00000001 00000004 34324100 00000000"
                    " | 00018a24 00000008 00000001 00000000",
                    {}, 0, kPatientMs, false, 56, kCmdSessionId, 0,
                    [](const PacketBuffer &b) {
                        // Word 0 of the session frame is the raw id 1, and the text is looked up
                        // through it. The bytes 34 32 41 are the text and the counted zero is left
                        // off.
                        EXPECT_EQ(b.RawText(b.FindFrame(kFrameSessionId).SignedWord(0)), "42A");
                    }},
        ReceiveCase{"RawTextWithoutTerminatingZero",
                    "00005953 00000010 00000004 00000028 | 000187cc 00000010 00000001 00000003 61626358 58585858"
                    " | 00018830 00000008 00000002 00000001",
                    {}, 0, kPatientMs, false, 56, kCmdError, 4,
                    [](const PacketBuffer &b) {
                        const FrameView error = b.FindFrame(kFrameError);
                        // The announced length is 3 and the padding after it is not zero, so text
                        // that ran on to the next zero would read "abcXXXXX" and beyond. The
                        // length must end it.
                        EXPECT_EQ(error.Word(0), 2u);
                        EXPECT_EQ(b.RawText(error.SignedWord(1)), "abc");
                        EXPECT_EQ(b.RawData(1).size(), 3u);
                    }},
        ReceiveCase{"RawTextStopsAtFirstZero",
                    "00005953 00000011 00000000 00000018 | 000187cc 00000010 00000005 00000006 6f6b0062 61640000",
                    {}, 0, kPatientMs, false, 40, kCmdLog, 0,
                    [](const PacketBuffer &b) { EXPECT_EQ(b.RawText(5), "ok"); }},
        ReceiveCase{"ShortFrameReadsAsZeros",
                    "00005953 00000011 00000004 00000020 | 00018b50 00000008 00000007 00000008"
                    " | 00018b50 00000008 aaaaaaaa bbbbbbbb",
                    {}, 0, kPatientMs, false, 48, kCmdLog, 4,
                    [](const PacketBuffer &b) {
                        // The first frame has two words. Read without a bound, word 2 would be the
                        // type of the second frame, 0x18b50, and word 4 its first data word,
                        // 0xaaaaaaaa. Words past a frame's end must read as 0, so that a caller
                        // can ask for fields a shorter frame does not carry.
                        const FrameView first = b.FindFrame(kFrameLog);
                        EXPECT_EQ(first.Word(1), 8u);
                        for (std::size_t i = 2; i < 6; ++i)
                            EXPECT_EQ(first.Word(i), 0u) << "w" << i << " must not come from the next frame";
                        EXPECT_EQ(b.FindNextFrame(kFrameLog, first).Word(0), 0xAAAAAAAAu);
                    }},
        ReceiveCase{"WordsInNetworkOrder",
                    "00005953 00000007 00000004 00000028 | 00018bb4 00000020 00000001 fffffffe 00000003"
                    " 89abcdef 00000001 ffffffff ffffffff 00000000",
                    {}, 0, kPatientMs, false, 56, kCmdBreakReason5, 4,
                    [](const PacketBuffer &b) {
                        const FrameView profile = b.FindFrame(kFrameProfileData);
                        EXPECT_EQ(profile.SignedWord(1), -2);
                        // A 64-bit value is sent low word first, although each word is big-endian:
                        // words 3 and 4 are 89abcdef and 00000001, which gives 0x189ABCDEF.
                        EXPECT_EQ(profile.Word64(3), 0x189ABCDEFLL);
                        EXPECT_EQ(profile.Word64(5), -1);
                        // Word 7 is the last of the frame's eight words. The high half would be
                        // word 8, which lies past the end and counts as 0.
                        EXPECT_EQ(profile.Word64(7), 0);
                    }},
        ReceiveCase{"FrameSizeNotAMultipleOfEight",
                    "00005953 00000011 00000000 00000014 | 00018b50 00000004 00000009 | 00018b50 00000000",
                    {}, 0, kPatientMs, false, 36, kCmdLog, 0,
                    [](const PacketBuffer &b) {
                        // The receiver goes by the length as given and does not round it up: the
                        // first frame takes 8 + 4 bytes, and the second head begins at offset 12
                        // of the 20-byte body. Rounding to 8 would miss it.
                        const FrameView first = b.FindFrame(kFrameLog);
                        EXPECT_EQ(first.Word(0), 9u);
                        EXPECT_EQ(first.Word(1), 0u);
                        EXPECT_TRUE(b.FindNextFrame(kFrameLog, first));
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReceivePacketStream, ConsecutivePacketsStayInStep)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    const std::vector<std::uint8_t> bytes = HexBytes(
        "00005953 00000001 00000004 00000010 | 00018a88 00000008 00000001 00000002"
        " 00005953 00000011 00000000 00000000"
        " 00005953 00000002 00000004 00000010 | 00018a88 00000008 00000003 00000004");
    // The second header and the third packet arrive in odd pieces.
    auto writer = std::async(std::launch::async, [&] {
        // The packets occupy bytes 0 to 31, 32 to 47 and 48 to 79. The cuts fall 3 bytes into the
        // second header, 2 bytes into the third and into the length word of the last frame. A
        // reader that took more than its own packet would lose step here.
        return pair.Extension.SendInPieces(bytes, {35, 50, 70}, std::chrono::milliseconds(30));
    });
    PacketHeader header;
    PacketBuffer buffer;
    const std::uint32_t commands[] = {kCmdStartup, kCmdLog, kCmdScriptEnd};
    // The second packet has no body, so the search finds no frame and word 0 reads as 0. A 1 in
    // that place would mean that the frame of the first packet was still in the reused buffer.
    const std::uint32_t firstWords[] = {1, 0, 3};
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(ReceivePacket(header, buffer, pair.ListenerSide(), kPatientMs), 0) << i;
        EXPECT_EQ(header.Command, commands[i]);
        EXPECT_EQ(buffer.FindFrame(kFrameLineInfo).Word(0), firstWords[i]);
    }
    EXPECT_TRUE(writer.get());
    // The connection is still open but holds nothing more, so the result is 0 for a time-out.
    // Leftover bytes would give another value.
    EXPECT_EQ(ReceivePacket(header, buffer, pair.ListenerSide(), 20), 0);
}

TEST(ReceivePacketLimits, LargestBodyIsAccepted)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    // One log frame filling the whole 0xA00000-byte body: its data is 0xA00000 - 8 bytes.
    std::vector<std::uint8_t> bytes = HexBytes("00005953 00000011 00000000 00a00000 | 00018b50 009ffff8 0000002a");
    bytes.resize(16 + 0xA00000, 0);
    // Words are big-endian, so the final byte is the lowest of the last word and makes it 7.
    // Finding that value shows that the body was read and turned right to its end.
    bytes[bytes.size() - 1] = 0x07;
    // The packet is larger than what the socket may take at once, so a send on this thread could
    // block with nobody reading.
    auto writer = std::async(std::launch::async, [&] { return pair.Extension.SendBytes(bytes); });
    PacketHeader header;
    PacketBuffer buffer;
    EXPECT_EQ(ReceivePacket(header, buffer, pair.ListenerSide(), kPatientMs), 16 + 0xA00000);
    EXPECT_TRUE(writer.get());
    const FrameView frame = buffer.FindFrame(kFrameLog);
    EXPECT_EQ(frame.Size(), 0x9FFFF8u);
    EXPECT_EQ(frame.Word(0), 42u);
    // The frame holds 0x9FFFF8 / 4 words, and the last has that count minus one as its index. The
    // next line asks for one word more and must get 0.
    EXPECT_EQ(frame.Word(0x9FFFF8 / 4 - 1), 7u);
    EXPECT_EQ(frame.Word(0x9FFFF8 / 4), 0u);
}

// A header that announces the largest body and then only a little of it: the read ends at the
// body's time-out instead of waiting for as long as the peer keeps the connection, and the
// buffer holds about what arrived, not what the header announced.
TEST(ReceivePacketLimits, AnAnnouncedBodyThatStopsComingEndsAtTheBodyTimeOut)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    ASSERT_TRUE(pair.Extension.SendBytes(HexBytes("00005953 00000011 00000000 00a00000 | 00018b50 009ffff8 0000002a")));
    PacketHeader header;
    PacketBuffer buffer;
    // The 20 ms apply to the start of the packet, the 300 ms to its body. Only 12 of the 0xA00000
    // body bytes were sent, so the second limit has to end the read.
    auto reading = std::async(std::launch::async, [&] { return ReceivePacket(header, buffer, pair.ListenerSide(), 20, 300); });
    // A minute is far beyond both limits. If the read still hangs, shutting down the socket wakes
    // it, so that get below returns and the test fails instead of blocking the run.
    if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ::shutdown(pair.ListenerSide(), SHUT_RDWR);
        ADD_FAILURE() << "the read was still waiting for the body after a minute";
    }
    // get comes before the checks on header and buffer, because the other thread writes to both
    // until the read is over.
    EXPECT_EQ(reading.get(), -1);
    EXPECT_EQ(header, PacketHeader{});
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_LE(buffer.Capacity(), 2 * kTransferPiece) << "grown for what arrived only";
}

// A 300 KB body: more than two transfer pieces, in both directions. Every word but the bytes
// of the raw frame must be in network order on the wire.
namespace {

constexpr std::uint32_t kBigWordCount = 40000;  // 160,000 bytes of words
constexpr std::uint32_t kBigRawLength = 140001; // odd, so the frame is padded

// The four bytes of a word mostly differ, so a word left in the wrong byte order shows up: i = 1
// gives 0x81020305. The sum may overflow, which is well defined for unsigned values.
std::uint32_t BigWord(std::uint32_t i) { return i * 0x01020305u + 0x80000000u; }
// i * 7 alone repeats after 256 bytes, and a piece misplaced by that distance would still match.
// Adding i >> 8 changes the pattern from one block of 256 to the next.
std::uint8_t BigRawByte(std::uint32_t i) { return std::uint8_t(i * 7 + (i >> 8)); }

// The packet is put together without PacketBuffer or SendPacket, so that an error in their
// encoding cannot appear on both sides of the comparison.
std::vector<std::uint8_t> BigPacketBytes(std::uint32_t command, std::uint32_t flags)
{
    // The data is the id and length words plus the raw bytes, 8 + 140001 = 140009, rounded up to
    // 140016. With its head the frame takes 140024 bytes, and the word frame after it 160008.
    const std::uint32_t rawFrame = 8 + (8 + kBigRawLength + 7) / 8 * 8;
    const std::uint32_t wordFrame = 8 + kBigWordCount * 4;
    std::vector<std::uint8_t> out;
    PutWord(out, 0x00005953);
    PutWord(out, command);
    PutWord(out, flags);
    PutWord(out, rawFrame + wordFrame);
    PutWord(out, 100300);
    // The length word of a frame leaves out its own 8-byte head, hence 140016 and not 140024.
    PutWord(out, rawFrame - 8);
    PutWord(out, 1);
    PutWord(out, kBigRawLength);
    for (std::uint32_t i = 0; i < kBigRawLength; ++i)
        out.push_back(BigRawByte(i));
    // Fills the seven padding bytes with zeros and brings the size to header plus raw frame, where
    // the next frame has to begin.
    out.resize(16 + rawFrame, 0);
    PutWord(out, 100100);
    PutWord(out, kBigWordCount * 4);
    for (std::uint32_t i = 0; i < kBigWordCount; ++i)
        PutWord(out, BigWord(i));
    return out;
}

} // namespace

TEST(LargeBody, SentInPiecesWithEveryWordInNetworkOrder)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    const std::vector<std::uint8_t> expected = BigPacketBytes(kCmdRequest, 4);
    ASSERT_GT(expected.size(), 300000u);

    PacketBuffer buffer;
    std::uint8_t *raw = nullptr;
    // With a null source the call only reserves the room and hands back its address; the result 1
    // is the id of the first raw frame. The bytes are filled in before AddWords extends the
    // buffer, so the pointer is not used after a call that may move the storage.
    ASSERT_EQ(buffer.AddRawData(nullptr, kBigRawLength, &raw), 1);
    for (std::uint32_t i = 0; i < kBigRawLength; ++i)
        raw[i] = BigRawByte(i);
    std::vector<std::uint32_t> words(kBigWordCount);
    for (std::uint32_t i = 0; i < kBigWordCount; ++i)
        words[i] = BigWord(i);
    ASSERT_NE(buffer.AddWords(kFrameSource, words), 0u);

    // Reading runs beside the send, which may block until the other side has taken some of the
    // 300,048 bytes.
    auto reader = std::async(std::launch::async, [&] { return pair.Extension.ReadBytes(expected.size(), kPatientMs); });
    EXPECT_EQ(SendPacket(kCmdRequest, &buffer, pair.ListenerSide(), 4), std::int64_t(expected.size()));
    const auto wire = reader.get();
    ASSERT_TRUE(wire);
    // The sizes must agree first, because the std::mismatch below has no end for the second range.
    // Comparing to a single bool keeps a failure from printing both packets.
    ASSERT_EQ(wire->size(), expected.size());
    EXPECT_TRUE(*wire == expected) << "first difference at byte "
                                   << std::mismatch(wire->begin(), wire->end(), expected.begin()).first - wire->begin();
    // The buffer itself stays in host order for further use.
    EXPECT_EQ(buffer.FindFrame(kFrameSource).Word(1), BigWord(1));
}

TEST(LargeBody, ReceivedInPiecesAndTurnedToHostOrder)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    const std::vector<std::uint8_t> bytes = BigPacketBytes(kCmdBreak, 4);
    auto writer = std::async(std::launch::async, [&] {
        // The cuts split the header at byte 10, part it from the body at 16 and send the byte at
        // offset 131072 on its own. The reader has to continue at the right offset each time.
        return pair.Extension.SendInPieces(bytes, {10, 16, 1000, 131072, 131073, 200000}, std::chrono::milliseconds(20));
    });
    PacketHeader header;
    PacketBuffer buffer;
    EXPECT_EQ(ReceivePacket(header, buffer, pair.ListenerSide(), 100), std::int64_t(bytes.size()));
    EXPECT_TRUE(writer.get());

    const std::span<const std::uint8_t> raw = buffer.RawData(1);
    // A shorter span would make the loop read past its end, so the size is asserted and not just
    // expected.
    ASSERT_EQ(raw.size(), kBigRawLength);
    // Differences are counted and reported once; a check per byte could print up to 140001
    // failures.
    std::uint32_t rawMismatches = 0;
    for (std::uint32_t i = 0; i < kBigRawLength; ++i)
        rawMismatches += raw[i] != BigRawByte(i);
    EXPECT_EQ(rawMismatches, 0u);
    const FrameView source = buffer.FindFrame(kFrameSource);
    std::uint32_t wordMismatches = 0;
    for (std::uint32_t i = 0; i < kBigWordCount; ++i)
        wordMismatches += source.Word(i) != BigWord(i);
    EXPECT_EQ(wordMismatches, 0u);
}

// ---------------------------------------------------------------------------------------------
// The single receive under the packet reader

TEST(WaitAndReceiveResults, TimeOutDataCloseAndNoSocket)
{
    std::uint8_t into[8];
    EXPECT_EQ(WaitAndReceive(into, sizeof into, kNoSocket, 10), -1);

    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    EXPECT_EQ(WaitAndReceive(into, sizeof into, pair.ListenerSide(), 30), 0);
    // Nothing has been sent yet, so this is the time-out result again, not an error.
    EXPECT_EQ(WaitAndReceive(into, sizeof into, pair.ListenerSide(), -5), 0) << "a negative time-out does not wait";

    ASSERT_TRUE(pair.Extension.SendBytes(HexBytes("0102030405")));
    EXPECT_EQ(WaitAndReceive(into, 3, pair.ListenerSide(), kPatientMs), 3);
    // Asked for eight bytes, the call returns the two that are left and does not wait for more.
    // Putting a full header or body together is therefore up to its caller.
    EXPECT_EQ(WaitAndReceive(into, sizeof into, pair.ListenerSide(), kPatientMs), 2);
    EXPECT_EQ(into[0], 4);

    pair.Extension.Close();
    // A closed connection gives -1. Plain recv reports it as 0, but here 0 already means a
    // time-out, and the caller must be able to tell the two apart.
    EXPECT_EQ(WaitAndReceive(into, sizeof into, pair.ListenerSide(), kPatientMs), -1);
}

// The test client must itself read the format right, or the tables above prove nothing.
TEST(ExtensionClientCodec, MatchesHandWrittenBytes)
{
    ExtensionPacket packet(kCmdBreak, 4);
    // The name becomes a raw frame with id 1, written ahead of the stack frame, which refers to it
    // in its fourth word.
    packet.AddStackFrame(1, 20, 0, "main");
    packet.AddFrame(kFrameBreakpoint, {1, 20, 0, 2, 1, 0, 0, 0, 3, 1});
    const char *wire =
        "00005953 00000003 00000004 00000060 | 000187cc 00000010 00000001 00000005 6d61696e 00000000"
        " | 000186a0 00000010 00000001 00000014 00000000 00000001"
        " | 0001895c 00000028 00000001 00000014 00000000 00000002 00000001 00000000 00000000 00000000"
        " 00000003 00000001";
    EXPECT_EQ(Hex(packet.Encode()), Hex(HexBytes(wire)));

    // Decoding starts from the handwritten bytes and not from the output of Encode, so matching
    // errors in both directions cannot cancel out.
    const auto decoded = ExtensionPacket::Decode(HexBytes(wire));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Command, kCmdBreak);
    EXPECT_EQ(decoded->Flags, 4u);
    ASSERT_TRUE(decoded->Find(kFrameStack));
    EXPECT_EQ(decoded->Text(decoded->Find(kFrameStack)->Word(3)), "main");
    EXPECT_EQ(decoded->Find(kFrameBreakpoint)->Word(8), 3u);
    // The frame announces 0x10 bytes of data, but the body ends after the frame head, so Decode
    // must give no packet.
    EXPECT_FALSE(ExtensionPacket::Decode(HexBytes("00005953 00000003 00000004 00000008 | 000186a0 00000010")));

    EXPECT_EQ(Hex(SessionIdPacket("s1").Encode()),
              Hex(HexBytes("00005953 00000012 00000000 00000028 | 000187cc 00000010 00000001 00000003 73310000 00000000"
                           " | 00018a24 00000008 00000001 00000000")));
}

// The listener's encoder and the client's decoder agree on a request the session will send.
TEST(ExtensionClientCodec, ReadsWhatTheListenerSends)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.IsOpen());
    PacketBuffer buffer;
    // The arguments are evaluated before AddWords runs, so the text frame is in the buffer ahead
    // of the version frame that refers to it.
    buffer.AddWords(kFrameVersion, {kListenerMajorVersion, kListenerMinorVersion, std::uint32_t(buffer.AddString("banner"))});
    ASSERT_GT(SendPacket(kCmdRequest, &buffer, pair.ListenerSide(), kFlagAttached | kFlagWaiting), 0);
    const auto packet = pair.Extension.ReadPacket(kPatientMs);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Command, kCmdRequest);
    EXPECT_EQ(packet->Flags, 5u);
    const WireFrame *version = packet->Find(kFrameVersion);
    ASSERT_NE(version, nullptr);
    // Major and minor version are combined into one number: 2 * 256 + 21 = 533, which is 0x215.
    EXPECT_EQ(version->Word(0) * 256 + (version->Word(1) & 0xFF), 0x215u);
    EXPECT_EQ(packet->Text(version->Word(2)), "banner");

    // ... and the other way round.
    ExtensionPacket reply(0, kWaitsForAnswer);
    reply.AddFrame(kFrameVersion, {2, 30, reply.AddText("ext 2.30")});
    ASSERT_TRUE(pair.Extension.Send(reply));
    PacketHeader header;
    // The buffer still holds the request sent above, whose banner was also a first text. The read
    // must replace it, or the reference in the reply could lead to the old string.
    ASSERT_GT(ReceivePacket(header, buffer, pair.ListenerSide(), kPatientMs), 0);
    // The client has its own constant for this flag; the check ties it to the listener's.
    EXPECT_EQ(header.Flags, kFlagWaiting);
    EXPECT_EQ(buffer.RawText(buffer.FindFrame(kFrameVersion).SignedWord(2)), "ext 2.30");
}
