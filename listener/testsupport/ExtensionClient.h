#pragma once
// The extension's end of a debug connection, for tests: sends packets (whole, or cut into
// pieces with pauses so that they arrive in separate segments) and reads the listener's
// packets and raw bytes with time-outs. Owns its socket.

#include "ExtensionPacket.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace listener::testsupport {

class ExtensionClient {
public:
    // Adopts a connected socket (or none, -1).
    explicit ExtensionClient(int socket = -1) : FSocket(socket) {}
    ~ExtensionClient();
    ExtensionClient(ExtensionClient &&other) noexcept;
    ExtensionClient &operator=(ExtensionClient &&other) noexcept;
    ExtensionClient(const ExtensionClient &) = delete;
    ExtensionClient &operator=(const ExtensionClient &) = delete;

    // Connects over TCP to a dotted IPv4 address; not connected (Socket() -1) on failure.
    static ExtensionClient ConnectTo(const std::string &address, std::uint16_t port);

    int Socket() const { return FSocket; }
    bool IsConnected() const { return FSocket >= 0; }

    bool Send(const ExtensionPacket &packet);
    bool SendBytes(std::span<const std::uint8_t> bytes);
    // Sends `bytes` cut at the offsets in `cuts` (ascending), pausing between the pieces with
    // no delay on the socket, so the reader gets them in separate segments.
    bool SendInPieces(std::span<const std::uint8_t> bytes, const std::vector<std::size_t> &cuts,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(50));

    // Exactly `count` bytes, or nothing when they do not all come within `timeoutMs` of each
    // other or the connection ends.
    std::optional<std::vector<std::uint8_t>> ReadBytes(std::size_t count, int timeoutMs);
    // One whole packet, decoded; nothing on a time-out, a closed connection or bad bytes.
    std::optional<ExtensionPacket> ReadPacket(int timeoutMs);
    // True when the other end closed the connection within `timeoutMs` (data still
    // arriving first is read and dropped).
    bool WaitForClose(int timeoutMs);

    // Stops sending (the other end reads end of stream) but keeps reading.
    void ShutdownWrite();
    void Close();

private:
    int FSocket;
};

// A TCP connection on the loopback address: the listener's end as a plain socket owned by the
// pair, the extension's end as a client.
class LoopbackPair {
public:
    LoopbackPair();
    ~LoopbackPair();
    LoopbackPair(const LoopbackPair &) = delete;
    LoopbackPair &operator=(const LoopbackPair &) = delete;

    bool IsOpen() const { return FListenerSide >= 0 && Extension.IsConnected(); }
    int ListenerSide() const { return FListenerSide; }
    void CloseListenerSide();

    ExtensionClient Extension;

private:
    int FListenerSide = -1;
};

} // namespace listener::testsupport
