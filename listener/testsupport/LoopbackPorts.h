#pragma once
// Ports on the loopback address for tests that listen: a port free at the moment of asking, and a
// port held busy by a listening socket of the test's own.

#include <cstdint>
#include <string>

namespace listener::testsupport {

// A TCP client connected to 127.0.0.1:`port`; -1 when nobody listens there.
int ConnectTo(std::uint16_t port);

// A TCP port nobody listens on at 127.0.0.1 right now (the system's choice); 0 when none was had.
std::uint16_t FreeLoopbackPort();

// Listens on `address`:`port` (port 0: one the system picks) until destroyed.
class BusyPort {
public:
    explicit BusyPort(const std::string &address = "127.0.0.1", std::uint16_t port = 0);
    ~BusyPort();
    BusyPort(const BusyPort &) = delete;
    BusyPort &operator=(const BusyPort &) = delete;

    bool IsOpen() const { return FSocket >= 0; }
    std::uint16_t Port() const { return FPort; }

private:
    int FSocket = -1;
    std::uint16_t FPort = 0;
};

} // namespace listener::testsupport
