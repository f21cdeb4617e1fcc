#pragma once
// The listener's own socket work, beside the packet routines of the wire library: opening the
// listening socket, accepting with a wait, ending a connection. IPv4 only, as the extension
// speaks it. Every socket is close-on-exec, so no child process inherits one; "no socket" is -1.

#include "PacketSocket.h"

#include <QString>

#include <cstdint>
#include <netinet/in.h>
#include <string>

namespace listener {

// How ListenOn failed.
enum class ListenFailure {
    None = 0,
    Socket = -1,  // no socket could be made
    Bind = -2,    // the address and port could not be bound (port in use, address not local)
    Listen = -3,  // the socket would not listen
    Resolve = -4, // the address is neither dotted nor a name that resolves
};

struct ListenResult {
    Socket ListenSocket = kNoSocket;
    ListenFailure Failure = ListenFailure::None;
    // The system's error number of the failure; EADDRNOTAVAIL for a name that does not resolve.
    int Error = 0;
    // Why a name did not resolve (the resolver's text); empty otherwise.
    std::string ResolveError;
    // The address bound, in network byte order (INADDR_ANY for all addresses).
    in_addr Bound{};

    bool Ok() const { return ListenSocket != kNoSocket; }
};

// Opens a non-blocking listening TCP socket on `address` and `port`: an empty address binds every
// local address, a dotted address is used as it stands, any other text is resolved as a host name
// (its first IPv4 address). SO_REUSEADDR is set, so a restart does not fail while connections of
// the last socket linger; the backlog is the system's largest (SOMAXCONN). Nothing is left open on
// failure.
ListenResult ListenOn(const QString &address, std::uint16_t port);

// Whether an address bound by ListenOn can be reached from other machines (anything outside
// 127.0.0.0/8, all addresses included).
bool ReachableFromOtherMachines(in_addr bound);

// Waits up to `waitMs` (see WaitTimeFromMs) for a connection on `listenSocket` and accepts it.
// 1 with the connection in `accepted` and its address in `peer` (when given); 0 when none came
// within the wait; -1 on an error (errno tells).
int AcceptWithTimeout(Socket listenSocket, sockaddr_in *peer, int waitMs, Socket *accepted);

// Shuts both directions down and closes; nothing for -1.
void CloseConnection(Socket socket);
// Closes a listening socket; nothing for -1.
void CloseSocket(Socket socket);

// The dotted form of an IPv4 address ("127.0.0.1").
std::string DottedAddress(const sockaddr_in &address);

} // namespace listener
