/*
 * Gives tests TCP ports to work with: a connection to a loopback port, the number of a port that
 * was just free, and a port kept in use by a listening socket for as long as its BusyPort lives.
 */
#include "LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace listener::testsupport {

// The caller owns the returned descriptor and has to close it.
int ConnectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t FreeLoopbackPort()
{
    // The probe gives its port up on return, so the number is not reserved and another socket may
    // take it.
    BusyPort probe;
    return probe.Port();
}

BusyPort::BusyPort(const std::string &address, std::uint16_t port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        return;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    // With port 0 bind picks a free port, and getsockname puts its number into local for FPort.
    socklen_t length = sizeof local;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || ::listen(socket, 4) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        ::close(socket);
        return;
    }
    FSocket = socket;
    FPort = ntohs(local.sin_port);
}

BusyPort::~BusyPort()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

} // namespace listener::testsupport
