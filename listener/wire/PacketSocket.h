#pragma once
// Sending and receiving whole packets over a connected stream socket, with time-outs.
// Results are byte counts: 0 means nothing (valid) arrived in time or the connection took
// less than everything, -1 a connection error, a closed peer or a malformed packet. After a
// -1 the stream is out of step and the caller ends the connection.

#include "PacketBuffer.h"
#include "PacketHeader.h"

#include <cstddef>
#include <cstdint>

namespace listener {

using Socket = int;
inline constexpr Socket kNoSocket = -1;

// Waits until `socket` is readable for at most `timeoutMs` (see WaitTimeFromMs), then
// receives once, at most `size` bytes. Returns the bytes received; 0 when the wait passed
// or only an urgent-data condition was signalled; -1 on an error or when the peer closed.
std::int64_t WaitAndReceive(void *buffer, std::size_t size, Socket socket, int timeoutMs);

// Receives `size` body bytes into `buffer` (filled in place but not yet committed), each wait
// at most `timeoutMs`. The buffer grows with the bytes that arrive, never ahead of them to the
// size a header merely announces. The whole body must be there within `bodyTimeoutMs` (at
// least `timeoutMs`; kDefaultBodyTimeoutMs when negative) of the header: a peer that announces a body and does not send it would
// otherwise hold the session for as long as it keeps the connection open. Returns `size`, or
// -1 on an error, a closed peer, a body not complete in time or exhausted memory (the stream
// is then mid-packet, so the caller ends the connection).
std::int64_t ReceiveBody(PacketBuffer &buffer, Socket socket, std::uint32_t size, int timeoutMs,
                         int bodyTimeoutMs = -1);

// Reads one packet. The buffer is cleared first and holds the frames in host order after.
// Returns 16 + body size; 0 when no byte arrived within the time-out; -1 on a connection
// error, or when the packet is malformed or cut off (bad magic, body too large, frames that
// do not add up, a header whose rest does not follow within the time-out). On anything but
// success the header is zeroed and the buffer empty. `bodyTimeoutMs` as for ReceiveBody.
std::int64_t ReceivePacket(PacketHeader &header, PacketBuffer &buffer, Socket socket, int timeoutMs,
                           int bodyTimeoutMs = -1);

// Sends one packet of `command` and `flags` whose body is the buffer's frames (none when
// `buffer` is null). Returns 16 + body size when every byte went out, 0 when the connection
// took fewer bytes or memory ran out, -1 on a socket error or when there is no socket.
std::int64_t SendPacket(std::uint32_t command, const PacketBuffer *buffer, Socket socket,
                        std::uint32_t flags);

} // namespace listener
