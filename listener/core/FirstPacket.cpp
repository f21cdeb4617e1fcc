/*
 * Reads a connection's opening packet and tells a session id from a packet to dispatch, while a
 * separate watch thread can shut the socket down to break a read that drags on.
 */
#include "FirstPacket.h"

#include "WireCodes.h"

#include <sys/socket.h>

namespace listener {

FirstPacket ReadFirstPacket(Socket socket, PacketBuffer &buffer, int timeoutMs)
{
    FirstPacket first;
    first.Result = ReceivePacket(first.Header, buffer, socket, timeoutMs, timeoutMs);
    if (first.Result > 0 && first.Header.Command == kCmdSessionId) {
        first.WasSessionIdPacket = true;
        // A frame whose raw id leads nowhere holds no id.
        const FrameView frame = buffer.FindFrame(kFrameSessionId);
        const std::uint8_t *bytes = nullptr;
        std::uint32_t length = 0;
        if (frame && buffer.FindRawData(frame.SignedWord(0), &bytes, &length) > 0)
            first.SessionId = buffer.RawText(frame.SignedWord(0));
    }
    return first;
}

ConnectionDeadline::ConnectionDeadline(Socket socket, std::chrono::milliseconds span)
    : FSocket(socket), FDeadline(std::chrono::steady_clock::now() + span)
{
    FWatch = std::thread([this] {
        std::unique_lock<std::mutex> hold(FLock);
        // The predicate is checked before sleeping, so a Cancel that comes first is not missed;
        // the wait gives false only when the deadline passed uncancelled.
        if (!FWake.wait_until(hold, FDeadline, [this] { return FCancelled; })) {
            ::shutdown(FSocket, SHUT_RDWR);
            FFired = true;
        }
    });
}

ConnectionDeadline::~ConnectionDeadline()
{
    Cancel();
}

bool ConnectionDeadline::Cancel()
{
    {
        const std::lock_guard<std::mutex> hold(FLock);
        FCancelled = true;
    }
    FWake.notify_all();
    // The join settles FFired before it is read; testing joinable lets the destructor call Cancel
    // again after an explicit one.
    if (FWatch.joinable())
        FWatch.join();
    return FFired;
}

} // namespace listener
