/*
 * Plays the extension's end of a debug connection over a blocking TCP socket that the client
 * object owns. Packets go out as encoded bytes through SendBytes, which whole and cut-up sends
 * share, and come in through ReadBytes, first the header and then the body it announces. Failures
 * come back as false or an empty optional and leave the socket open. LoopbackPair joins such a
 * client to a plain accepted socket within one thread.
 */
#include "ExtensionClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace listener::testsupport {

namespace {

// Waits for `socket` to become readable; false on a time-out or an error.
bool WaitReadable(int socket, int timeoutMs)
{
    pollfd watch{socket, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&watch, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    // A hang-up or socket error also gives a positive count, so true only means that recv has
    // something to report, data or the end.
    return ready > 0;
}

} // namespace

ExtensionClient::~ExtensionClient()
{
    Close();
}

ExtensionClient::ExtensionClient(ExtensionClient &&other) noexcept
    : FSocket(std::exchange(other.FSocket, -1))
{
}

ExtensionClient &ExtensionClient::operator=(ExtensionClient &&other) noexcept
{
    // Without this check a self-assignment would close the socket and keep -1.
    if (this != &other) {
        Close();
        FSocket = std::exchange(other.FSocket, -1);
    }
    return *this;
}

ExtensionClient ExtensionClient::ConnectTo(const std::string &address, std::uint16_t port)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1)
        return ExtensionClient();
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return ExtensionClient();
    if (::connect(socket, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
        ::close(socket);
        return ExtensionClient();
    }
    // Turns off Nagle's algorithm, which could hold a small piece back until the one before it is
    // acknowledged and merge it with later ones.
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ExtensionClient(socket);
}

bool ExtensionClient::Send(const ExtensionPacket &packet)
{
    const std::vector<std::uint8_t> bytes = packet.Encode();
    return SendBytes(bytes);
}

bool ExtensionClient::SendBytes(std::span<const std::uint8_t> bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the offset. MSG_NOSIGNAL makes a write to a
        // closed connection an error instead of a SIGPIPE, which by default ends the process.
        const ssize_t put = ::send(FSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        sent += std::size_t(put);
    }
    return true;
}

bool ExtensionClient::SendInPieces(std::span<const std::uint8_t> bytes, const std::vector<std::size_t> &cuts,
                                   std::chrono::milliseconds pause)
{
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        // Cuts are offsets from the start, not lengths: 20 bytes with cuts 4 and 16 go out as 4,
        // 12 and 4 bytes. A bad cut is noticed only when reached, after the earlier pieces have
        // been sent.
        if (cut < from || cut > bytes.size())
            return false;
        if (!SendBytes(bytes.subspan(from, cut - from)))
            return false;
        from = cut;
        std::this_thread::sleep_for(pause);
    }
    return SendBytes(bytes.subspan(from));
}

// On failure the bytes already received are dropped, so a later read would start in the middle of
// the data.
std::optional<std::vector<std::uint8_t>> ExtensionClient::ReadBytes(std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        if (!WaitReadable(FSocket, timeoutMs))
            return std::nullopt;
        const ssize_t n = ::recv(FSocket, bytes.data() + got, count - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += std::size_t(n);
    }
    return bytes;
}

std::optional<ExtensionPacket> ExtensionClient::ReadPacket(int timeoutMs)
{
    std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(16, timeoutMs);
    if (!bytes)
        return std::nullopt;
    // The last header word is the body length, high byte first: 00 00 01 10 gives 272. Decode
    // checks the magic only after the body has been read.
    const std::size_t bodySize = std::size_t((*bytes)[12]) << 24 | std::size_t((*bytes)[13]) << 16
        | std::size_t((*bytes)[14]) << 8 | std::size_t((*bytes)[15]);
    if (bodySize > 0) {
        std::optional<std::vector<std::uint8_t>> body = ReadBytes(bodySize, timeoutMs);
        if (!body)
            return std::nullopt;
        bytes->insert(bytes->end(), body->begin(), body->end());
    }
    return ExtensionPacket::Decode(*bytes);
}

bool ExtensionClient::WaitForClose(int timeoutMs)
{
    std::uint8_t sink[4096];
    for (;;) {
        if (!WaitReadable(FSocket, timeoutMs))
            return false;
        const ssize_t n = ::recv(FSocket, sink, sizeof sink, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A reset counts as closed too. Data that arrives first restarts the time-out.
        if (n <= 0)
            return true;
    }
}

void ExtensionClient::ShutdownWrite()
{
    if (FSocket >= 0)
        ::shutdown(FSocket, SHUT_WR);
}

void ExtensionClient::Close()
{
    if (FSocket >= 0)
        ::close(std::exchange(FSocket, -1));
}

LoopbackPair::LoopbackPair()
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    // The port is left 0, so the system chooses one and getsockname writes it back into local.
    if (::bind(server, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 && ::listen(server, 1) == 0
        && ::getsockname(server, reinterpret_cast<sockaddr *>(&local), &length) == 0) {
        // The kernel completes the connection from the listen backlog, so connect can return
        // before accept4 is called and one thread can do both.
        Extension = ExtensionClient::ConnectTo("127.0.0.1", ntohs(local.sin_port));
        if (Extension.IsConnected())
            FListenerSide = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ::close(server);
}

LoopbackPair::~LoopbackPair()
{
    CloseListenerSide();
}

void LoopbackPair::CloseListenerSide()
{
    if (FListenerSide >= 0)
        ::close(std::exchange(FListenerSide, -1));
}

} // namespace listener::testsupport
