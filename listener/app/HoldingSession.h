#pragma once
// The session the listener gives an accepted connection until debugging sessions take over: it
// keeps the extension's connection, reads and drops what arrives, and ends when the extension
// closes the connection or the listener stops it.

#include "ListenerSession.h"

#include <atomic>
#include <thread>

namespace listener {

class HoldingSession final : public ListenerSession {
public:
    HoldingSession() = default;

    bool StartSession(Socket socket, const sockaddr_in &peer, std::uint32_t flags, int timeoutMs,
                      SiteProxy *siteProxy, CgiProcess *launch) override;
    void StopThread(bool wait) override;
    void ReleaseFromList() override;
    bool HasEnded() const override { return FEnded.load(); }
    sockaddr_in PeerAddress() const override { return FPeer; }

private:
    ~HoldingSession() override;
    void Run();

    Socket FSocket = kNoSocket;
    sockaddr_in FPeer{};
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FEnded{false};
};

} // namespace listener
