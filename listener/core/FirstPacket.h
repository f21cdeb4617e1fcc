#pragma once
// The first packet of a new connection. The extension may open with a session-id packet
// (command 18): it names the debug request the connection belongs to and is taken off; any other
// packet is the session's first packet to dispatch and must not be lost.

#include "PacketBuffer.h"
#include "PacketHeader.h"
#include "PacketSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace listener {

struct FirstPacket {
    // What ReceivePacket returned: 16 + body size, 0 when nothing came in time, -1 on an error.
    std::int64_t Result = 0;
    // The packet's header; the buffer given to ReadFirstPacket holds its frames.
    PacketHeader Header;
    // The packet was a session-id packet: it has been taken and the next packet is the first to
    // dispatch.
    bool WasSessionIdPacket = false;
    // The id its session-id frame held; none without such a frame.
    std::optional<std::string> SessionId;

    bool Arrived() const { return Result > 0; }
    // A packet other than the session id arrived: dispatch it (header and buffer).
    bool IsPacketToDispatch() const { return Arrived() && !WasSessionIdPacket; }
};

// Reads one packet within `timeoutMs` and tells whether it was the session id.
FirstPacket ReadFirstPacket(Socket socket, PacketBuffer &buffer, int timeoutMs);

// Ends a connection's reads at a deadline: when it passes before Cancel, the connection is shut
// down in both directions, which ends any read in progress (a peer that trickles its bytes can
// hold a read for ever otherwise). The socket stays open for its owner to close.
class ConnectionDeadline {
public:
    ConnectionDeadline(Socket socket, std::chrono::milliseconds span);
    ~ConnectionDeadline();
    ConnectionDeadline(const ConnectionDeadline &) = delete;
    ConnectionDeadline &operator=(const ConnectionDeadline &) = delete;

    // Stops the watch; true when the deadline had already passed and the connection was shut down.
    bool Cancel();

private:
    Socket FSocket;
    std::chrono::steady_clock::time_point FDeadline;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FCancelled = false;
    bool FFired = false;
    std::thread FWatch;
};

} // namespace listener
