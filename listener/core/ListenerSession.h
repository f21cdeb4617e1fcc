#pragma once
// What the listener core needs of a debug session. The core creates sessions through its
// factory (ListenerCore::CreateSession), starts each on an accepted connection, keeps the started
// ones in its list, and removes them once their thread has ended. Only the core's thread (the
// main thread) calls these, except HasEnded, which the session's own thread sets.
//
// A session starts with one reference, the list's. ReleaseFromList stops the session's thread,
// waiting for it, and drops that reference; the session lives on while others (the IDE) still
// hold it. A session that was created but never started is released the same way.

#include "PacketSocket.h"

#include <cstdint>
#include <netinet/in.h>

namespace listener {

class SiteProxy;  // the IDE's side of a session
class CgiProcess; // the launch record of a debugged URL

class ListenerSession {
public:
    // Starts the session's thread on a connected socket. The session reads the connection's first
    // packet on that thread within `timeoutMs` (see FirstPacket.h: a session-id packet is taken
    // off, any other packet is the first to dispatch). On success the session owns the socket,
    // the site proxy and the launch record; on failure it has taken none of them, and the caller
    // still owns (and closes or ends) them.
    virtual bool StartSession(Socket socket, const sockaddr_in &peer, std::uint32_t flags, int timeoutMs,
                              SiteProxy *siteProxy, CgiProcess *launch) = 0;
    // Tells the thread to stop and ends the connection, which ends any read in progress; with
    // `wait`, returns once the thread has ended.
    virtual void StopThread(bool wait) = 0;
    // StopThread(true), then drops the list's reference.
    virtual void ReleaseFromList() = 0;
    // True once the session's thread has finished (set by that thread as its last step).
    virtual bool HasEnded() const = 0;
    // The extension's address.
    virtual sockaddr_in PeerAddress() const = 0;

protected:
    // References decide when a session goes, never the core.
    virtual ~ListenerSession() = default;
};

} // namespace listener
