#pragma once
// The numbers of the debugger extension's packet format: header magic, size limits, the
// command codes of both directions and the frame types. Every number on the wire is a
// 32-bit word in network byte order.

#include <cstdint>

namespace listener {

// First word of every packet (the bytes 00 00 59 53).
inline constexpr std::uint32_t kPacketMagic = 0x00005953;

// Largest body a packet may carry, and the largest size a single frame may declare.
inline constexpr std::uint32_t kMaxBodySize = 0xA00000;

// Frames are padded so that each frame's data is a multiple of this many bytes.
inline constexpr std::uint32_t kFrameAlignment = 8;

// Every frame starts with two words: its type and the size of its data.
inline constexpr std::uint32_t kFrameHeadSize = 8;

// A raw-data frame's data starts with two words: the raw id and the byte length.
inline constexpr std::uint32_t kRawHeadSize = 8;

// Sockets are read and written in pieces no larger than this.
inline constexpr std::uint32_t kTransferPiece = 0x20000;

// The first read of a body asks for a little less, so that header and first piece together
// stay within one piece.
inline constexpr std::uint32_t kFirstBodyPiece = 0x1FFF0;
// How long a packet body may take after its header when the caller names no time-out of its own.
inline constexpr int kDefaultBodyTimeoutMs = 30000;

// Header flags. From the extension: it now waits for an answer and runs no further until it
// gets one. From the listener: the session is attached to the IDE (bit 0); a request (bit 2).
inline constexpr std::uint32_t kFlagAttached = 1;
inline constexpr std::uint32_t kFlagWaiting = 4;

// Commands sent by the extension.
enum ExtensionCommand : std::uint32_t {
    kCmdStartup = 1,
    kCmdScriptEnd = 2,
    kCmdBreak = 3,        // the IDE is told reason 4
    kCmdBreakReason1 = 4,
    kCmdBreakReason2 = 5,
    kCmdBreakReason3 = 6,
    kCmdBreakReason5 = 7,
    kCmdError = 16,
    kCmdLog = 17,
    kCmdSessionId = 18,
};

// Commands sent by the listener; none carries a body except the request.
enum ListenerCommand : std::uint32_t {
    kCmdContinue = 0x8001,
    kCmdStop = 0x8002,
    kCmdRunMode2 = 0x8003,
    kCmdRunMode3 = 0x8004,
    kCmdRunMode4 = 0x8005,
    kCmdRequest = 0x8010,
    kCmdPause = 19,
};

// Frame types. The same id serves a question (listener to extension) and its answer.
enum FrameType : std::uint32_t {
    kFrameStack = 100000,
    kFrameSource = 100100,
    kFrameSourceTree = 100200,
    kFrameRawData = 100300,
    kFrameError = 100400,
    kFrameEvaluation = 100500,
    kFrameSetBreakpoint = 100600,
    kFrameBreakpoint = 100700,
    kFrameVersion = 100800,
    kFrameSessionId = 100900,
    kFrameLineInfo = 101000,
    kFrameContext = 101100,
    kFrameLog = 101200,
    kFrameProfileData = 101300,
    kFrameProfileFrequency = 101400,
    kFrameOptions = 101500,
};

// The version the listener announces: major 2, minor 21, read as major * 256 + (minor & 0xFF).
inline constexpr std::uint32_t kListenerMajorVersion = 2;
inline constexpr std::uint32_t kListenerMinorVersion = 21;

} // namespace listener
