#pragma once
// What the built-in server's benchmarks share: finding a program on PATH, a loopback connection,
// and PHP's own development server on a folder as the peer they are measured against.
#include "Spawn.h"

#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace benchpeer {

// The first of the names found on PATH; throws when none is.
inline std::string Find(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path.toStdString();
    }
    throw std::runtime_error(std::string("missing program ") + *names.begin());
}

// A connected socket to 127.0.0.1:port, or -1.
inline int Connect(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// PHP's development server on Root, started on the first call and ended with the program; its port.
inline uint16_t PhpPeerPort(const std::string &Root)
{
    static std::unique_ptr<platform::TChildProcess> peer;
    static uint16_t port = 0;
    if (peer)
        return port;
    // A free port: bind to 0, read it, let go.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ::bind(probe, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&sa), &len);
    port = ntohs(sa.sin_port);
    ::close(probe);
    platform::TSpawnOptions o;
    // Its request log is not read here, so it goes nowhere rather than filling a pipe.
    o.Program = "/bin/sh";
    o.Arguments = {"-c", "exec \"$0\" -S 127.0.0.1:\"$1\" -t \"$2\" >/dev/null 2>&1", Find({"php8.2", "php"}),
                   std::to_string(port), Root};
    o.WorkingFolder = Root;
    peer = std::make_unique<platform::TChildProcess>(o);
    peer->CloseInput();
    for (int i = 0; i < 500; ++i) {
        const int fd = Connect(port);
        if (fd >= 0) {
            ::close(fd);
            return port;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("php -S did not start");
}

} // namespace benchpeer
