// Feeds arbitrary bytes to the packet reader through a real socket, the way a hostile or
// broken peer would, then reads every frame of every accepted packet through the views.
// An accepted packet must also come out of the sender byte for byte as it went in.

#include "PacketBuffer.h"
#include "PacketSocket.h"
#include "WireCodes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace listener;

namespace {

// Small enough for one socket buffer, so writing never blocks.
constexpr std::size_t kMaxInput = 64 * 1024;

struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }
    ~SocketPair()
    {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    bool Ok() const { return ends[0] >= 0 && ends[1] >= 0; }
};

bool WriteAll(int socket, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::send(socket, data, size, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

std::uint64_t ReadEveryFrame(const PacketBuffer &buffer)
{
    std::uint64_t sum = 0;
    const std::uint32_t types[] = {kFrameStack, kFrameSource, kFrameSourceTree, kFrameRawData, kFrameError,
                                   kFrameEvaluation, kFrameBreakpoint, kFrameVersion, kFrameSessionId,
                                   kFrameLineInfo, kFrameContext, kFrameLog, kFrameProfileData,
                                   kFrameProfileFrequency, kFrameOptions};
    for (std::uint32_t type : types) {
        for (FrameView frame = buffer.FindFrame(type); frame; frame = buffer.FindNextFrame(type, frame)) {
            for (std::size_t i = 0; i < 12; ++i) {
                sum += frame.Word(i);
                sum += std::uint64_t(frame.Word64(i));
                sum += buffer.RawText(frame.SignedWord(i)).size();
            }
            sum += frame.RawBytes().size();
        }
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxInput)
        size = kMaxInput;
    SocketPair wire;
    if (!wire.Ok() || !WriteAll(wire.ends[1], data, size))
        return 0;
    ::shutdown(wire.ends[1], SHUT_WR);

    PacketHeader header;
    PacketBuffer buffer;
    std::size_t consumed = 0;
    for (;;) {
        const std::int64_t result = ReceivePacket(header, buffer, wire.ends[0], 0);
        if (result <= 0) {
            if (buffer.Used() != 0 || !(header == PacketHeader{}))
                std::abort();
            break;
        }
        if (std::uint64_t(result) != PacketHeader::kSize + header.BodySize || header.BodySize > kMaxBodySize
            || buffer.Used() != header.BodySize || consumed + std::size_t(result) > size)
            std::abort();
        volatile std::uint64_t sink = ReadEveryFrame(buffer);
        (void)sink;

        // Sending what was received gives back the very same bytes.
        SocketPair echo;
        if (!echo.Ok())
            return 0;
        if (SendPacket(header.Command, &buffer, echo.ends[1], header.Flags) != result)
            std::abort();
        std::vector<std::uint8_t> sent(std::size_t(result) + 1);
        std::size_t got = 0;
        ::shutdown(echo.ends[1], SHUT_WR);
        for (ssize_t n; (n = ::recv(echo.ends[0], sent.data() + got, sent.size() - got, 0)) > 0;)
            got += std::size_t(n);
        if (got != std::size_t(result) || std::memcmp(sent.data(), data + consumed, got) != 0)
            std::abort();
        consumed += std::size_t(result);
    }
    return 0;
}
