/*
 * Opens listening IPv4 sockets and takes connections from them with a bounded wait. ListenOn turns
 * the address text into a binary one, then makes, binds and listens on a socket, and reports the
 * step that failed together with its error number. AcceptWithTimeout polls such a socket before
 * accepting, and relies on it being non-blocking. The functions share no state; whoever receives a
 * socket has to close it.
 */
#include "ListenerSockets.h"

#include "WaitTime.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace listener {

namespace {

// Resolves a bind address; false (with the resolver's text) when it does not resolve.
bool ResolveAddress(const QString &address, in_addr *result, std::string *why)
{
    if (address.isEmpty()) {
        result->s_addr = htonl(INADDR_ANY);
        return true;
    }
    const QByteArray text = address.toUtf8();
    // Dotted text is settled here without asking the resolver, which may have to query the
    // network.
    if (::inet_pton(AF_INET, text.constData(), result) == 1)
        return true;
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int failure = ::getaddrinfo(text.constData(), nullptr, &hints, &found);
    if (failure != 0 || !found) {
        *why = failure == EAI_SYSTEM ? std::string("system error") : std::string(::gai_strerror(failure));
        if (found)
            ::freeaddrinfo(found);
        return false;
    }
    *result = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

} // namespace

ListenResult ListenOn(const QString &address, std::uint16_t port)
{
    ListenResult result;
    if (!ResolveAddress(address, &result.Bound, &result.ResolveError)) {
        result.Failure = ListenFailure::Resolve;
        // The resolver has error codes of its own, not errno values, so a fixed errno stands in
        // and the text goes to ResolveError.
        result.Error = EADDRNOTAVAIL;
        return result;
    }
    const Socket socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        result.Failure = ListenFailure::Socket;
        result.Error = errno;
        return result;
    }
    const int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr = result.Bound;
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        result.Failure = ListenFailure::Bind;
    } else if (::listen(socket, SOMAXCONN) != 0) {
        result.Failure = ListenFailure::Listen;
    } else {
        result.ListenSocket = socket;
        return result;
    }
    // Saved before close, which may overwrite errno.
    result.Error = errno;
    ::close(socket);
    return result;
}

bool ReachableFromOtherMachines(in_addr bound)
{
    return (ntohl(bound.s_addr) >> 24) != 127;
}

int AcceptWithTimeout(Socket listenSocket, sockaddr_in *peer, int waitMs, Socket *accepted)
{
    *accepted = kNoSocket;
    // poll skips negative descriptors and would merely sit out the wait, so this case is reported
    // as an error up front.
    if (listenSocket < 0) {
        errno = EBADF;
        return -1;
    }
    pollfd watch{listenSocket, POLLIN, 0};
    const int wait = WaitTimeFromMs(waitMs).ToMilliseconds();
    int ready;
    // A signal restarts the poll with the full wait, so the total can exceed `waitMs`.
    while ((ready = ::poll(&watch, 1, wait)) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (ready == 0)
        return 0;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    for (;;) {
        // The listening socket does not block: a connection that went away between the wait and
        // here is "none", not a hang. The connection itself blocks, as the packet routines expect.
        const Socket socket = ::accept4(listenSocket, reinterpret_cast<sockaddr *>(&from), &length, SOCK_CLOEXEC);
        if (socket >= 0) {
            *accepted = socket;
            if (peer)
                *peer = from;
            return 1;
        }
        if (errno == EINTR)
            continue;
        // The peer gave up before it was accepted; the caller sees the same 0 as for a wait that
        // ran out.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
            return 0;
        return -1;
    }
}

void CloseConnection(Socket socket)
{
    if (socket < 0)
        return;
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

void CloseSocket(Socket socket)
{
    if (socket >= 0)
        ::close(socket);
}

std::string DottedAddress(const sockaddr_in &address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

} // namespace listener
