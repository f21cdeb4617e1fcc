/*
 * Moves whole packets over a stream socket. ReceivePacket collects the head, checks it, lets
 * ReceiveBody fill the buffer's spare room and commits those bytes only after DecodeFrames has
 * accepted them; SendPacket builds head and body in a block of its own. Both receive steps read
 * through WaitAndReceive and depend on its split between 0, nothing came yet, and -1, the
 * connection is finished.
 */
#include "PacketSocket.h"

#include "FrameCodec.h"
#include "WaitTime.h"
#include "WireCodes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/socket.h>

namespace listener {

namespace {

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

std::int64_t WaitAndReceive(void *buffer, std::size_t size, Socket socket, int timeoutMs)
{
    if (socket < 0)
        return -1;
    // What is there already is taken without a wait: the common case inside a packet.
    if (size > 0) {
        ssize_t got;
        while ((got = ::recv(socket, buffer, size, MSG_DONTWAIT)) < 0 && errno == EINTR) {
        }
        if (got > 0)
            return got;
        if (got == 0)
            return -1;
        if (!WouldBlock(errno))
            return -1;
    }
    // The wait follows WaitTimeFromMs: 1500 ms becomes 1000 ms, 300 ms stays as it is, and a
    // negative time-out polls once without waiting.
    const int waitMs = WaitTimeFromMs(timeoutMs).ToMilliseconds();
    pollfd watch{socket, POLLIN | POLLPRI, 0};
    int ready;
    // An interrupted wait starts again with the whole time-out.
    while ((ready = ::poll(&watch, 1, waitMs)) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (ready == 0)
        return 0;
    if (watch.revents & POLLNVAL)
        return -1;
    // A hang-up or an error is read like data: the receive then reports it.
    if (!(watch.revents & (POLLIN | POLLHUP | POLLERR)))
        return 0;
    for (;;) {
        const ssize_t got = ::recv(socket, buffer, size, 0);
        if (got > 0)
            return got;
        // A receive of size 0 can return 0 on a live connection, so only a non-zero size takes it
        // for a closed peer.
        if (got == 0)
            return size == 0 ? 0 : -1;
        if (errno == EINTR)
            continue;
        return WouldBlock(errno) ? 0 : -1;
    }
}

std::int64_t ReceiveBody(PacketBuffer &buffer, Socket socket, std::uint32_t size, int timeoutMs, int bodyTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const int allowed = bodyTimeoutMs < 0 ? kDefaultBodyTimeoutMs : bodyTimeoutMs;
    // The limit is never shorter than one wait: a time-out of 60000 with the default of 30000
    // gives the body 60 seconds.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max({allowed, timeoutMs, 0}));
    std::uint32_t received = 0;
    std::uint32_t piece = kFirstBodyPiece;
    while (received < size) {
        const std::uint32_t want = std::min(piece, size - received);
        // Doubling keeps the copies of a growing block linear in the body's size.
        const std::uint64_t room = std::min<std::uint64_t>(size, std::max<std::uint64_t>(received + want, 2ull * received));
        // Grow counts from the used bytes, and nothing is committed during the loop, so this is
        // the total room and not an addition. With 0x1FFF0 bytes in and a large body it is the
        // larger of 0x3FFF0 and 0x3FFE0.
        if (!buffer.Grow(std::uint32_t(room)))
            return -1;
        // Spare is asked for again in each round because growing may have moved the block.
        const std::int64_t got = WaitAndReceive(buffer.Spare() + received, want, socket, timeoutMs);
        if (got < 0)
            return -1;
        if (got > 0) {
            received += std::uint32_t(got);
            piece = kTransferPiece;
        } else if (Clock::now() >= deadline) {
            return -1;
        }
    }
    return size;
}

std::int64_t ReceivePacket(PacketHeader &header, PacketBuffer &buffer, Socket socket, int timeoutMs,
                           int bodyTimeoutMs)
{
    header = {};
    buffer.Clear();

    std::uint8_t head[PacketHeader::kSize];
    std::int64_t got = WaitAndReceive(head, sizeof head, socket, timeoutMs);
    if (got <= 0)
        return got;
    // The head may come in several segments. Bytes taken cannot be given back, so a head
    // whose rest does not follow leaves the stream out of step.
    while (got < std::int64_t(sizeof head)) {
        const std::int64_t more = WaitAndReceive(head + got, sizeof head - std::size_t(got), socket, timeoutMs);
        if (more <= 0)
            return -1;
        got += more;
    }

    const PacketHeader received = PacketHeader::DecodeFrom(head);
    if (!received.IsValid())
        return -1;
    if (received.BodySize > 0) {
        // Spare still points at the first body byte here, since nothing is committed; after Commit
        // it would point past the body. Decoding runs only when the whole body has arrived.
        if (ReceiveBody(buffer, socket, received.BodySize, timeoutMs, bodyTimeoutMs) < 0
            || !DecodeFrames(buffer.Spare(), received.BodySize)) {
            buffer.Clear();
            return -1;
        }
        buffer.Commit(received.BodySize);
    }
    // Set last, so that each failing return above leaves the header zeroed.
    header = received;
    return std::int64_t(PacketHeader::kSize) + received.BodySize;
}

std::int64_t SendPacket(std::uint32_t command, const PacketBuffer *buffer, Socket socket,
                        std::uint32_t flags)
{
    if (socket < 0)
        return -1;
    const std::uint32_t used = buffer ? buffer->Used() : 0;
    const std::size_t total = PacketHeader::kSize + std::size_t(used);
    // EncodeFrames converts in place, so it works on a copy and the caller's buffer stays in host
    // order.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[total]);
    if (!block)
        return 0;

    PacketHeader{kPacketMagic, command, flags, used}.EncodeTo(block.get());
    if (used) {
        std::memcpy(block.get() + PacketHeader::kSize, buffer->Data(), used);
        EncodeFrames(block.get() + PacketHeader::kSize, used);
    }

    std::size_t sent = 0;
    while (sent < total) {
        const std::size_t piece = std::min<std::size_t>(total - sent, kTransferPiece);
        // MSG_NOSIGNAL turns a write to a closed peer into an error result; otherwise SIGPIPE
        // could end the process.
        const ssize_t put = ::send(socket, block.get() + sent, piece, MSG_NOSIGNAL);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return WouldBlock(errno) ? 0 : -1;
        }
        if (put == 0)
            return 0;
        sent += std::size_t(put);
    }
    return std::int64_t(total);
}

} // namespace listener
