/*
 * Drains one accepted socket on a thread of its own, from StartSession until the peer closes or
 * StopThread is called, and reports the end through FEnded.
 */
#include "HoldingSession.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace listener {

HoldingSession::~HoldingSession()
{
    // The thread must be joined before the close, or it could poll a descriptor number that the
    // system has already given out again.
    StopThread(true);
    if (FSocket != kNoSocket)
        ::close(FSocket);
}

bool HoldingSession::StartSession(Socket socket, const sockaddr_in &peer, std::uint32_t, int, SiteProxy *siteProxy,
                                  CgiProcess *launch)
{
    // Nothing here can debug a launched URL: the caller keeps those.
    if (FSocket != kNoSocket || siteProxy || launch)
        return false;
    // From here the session owns the socket; a refused start leaves it untouched.
    FSocket = socket;
    FPeer = peer;
    FThread = std::thread([this] { Run(); });
    return true;
}

void HoldingSession::Run()
{
    char buffer[4096];
    while (!FStop.load()) {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, 200) < 0)
            break;
        if (p.revents == 0)
            continue;
        if (::recv(FSocket, buffer, sizeof buffer, 0) <= 0)
            break;
    }
    FEnded = true;
}

void HoldingSession::StopThread(bool wait)
{
    FStop = true;
    // Shutting the socket down wakes the poll in Run at once instead of after up to 200 ms.
    if (FSocket != kNoSocket)
        ::shutdown(FSocket, SHUT_RDWR);
    if (wait && FThread.joinable())
        FThread.join();
}

void HoldingSession::ReleaseFromList()
{
    delete this;
}

} // namespace listener
