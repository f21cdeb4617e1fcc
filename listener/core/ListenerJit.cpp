// Debugging one page: the listening port of its own, the launch and the wait for the extension.

#include "ListenerCore.h"

#include "CgiProcess.h"
#include "SiteProxy.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace listener {

namespace {

// A request without a port tries 10001 through 10101, both included.
constexpr int kFirstJitPort = 10001;
constexpr int kLastJitPort = 10101;
// A running CGI child is checked this often while the extension is waited for.
constexpr int kChildCheckMs = 1000;

// Whole milliseconds are counted, rounded down, so 0.4 ms to go already gives 0. A passed deadline
// gives 0 too, never a negative wait, and the cap of 2^30 keeps the value within int.
int MsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

} // namespace

// Owns `siteProxy` from the first line, so each failing path ends it. The steps run in the order
// session, socket, launch, wait, and `status` follows them, so after a failure it tells how far
// the start got.
HRESULT ListenerCore::StartJit(DebugRequest &request, SiteProxy *siteProxy, int *status)
{
    std::unique_ptr<SiteProxy> proxy(siteProxy);
    if (!status) {
        if (proxy)
            proxy->End();
        return E_POINTER;
    }
    *status = kLaunchNoSession;
    ListenerSession *session = CreateSession();
    HRESULT result = E_FAIL;
    std::unique_ptr<CgiProcess> launch;
    Socket socket = kNoSocket;
    bool borrowed = false;
    if (session) {
        // The port must be listening before the URL is launched, as the extension may connect at
        // once. This call also puts the chosen port into `request`, which LaunchUrl receives next.
        socket = OpenJitSocket(request, status, &borrowed);
        if (socket != kNoSocket) {
            launch = std::make_unique<CgiProcess>();
            launch->Status = kLaunchNoUrl;
            *status = kLaunchRecordMade;
            result = LaunchUrl(request, *launch);
            *status = launch->Status;
            if (SUCCEEDED(result))
                result = WaitForExtension(socket, request, session, proxy.get(), launch.get(), status);
        }
    }

    // Runs on success and failure alike: a borrowed socket goes back to the regular listener,
    // while one opened for this page is closed.
    if (borrowed)
        FListenSocket = socket;
    else
        CloseSocket(socket);
    if (result == S_OK) {
        // The session owns the proxy and the launch now.
        [[maybe_unused]] SiteProxy *const sessions = proxy.release();
        [[maybe_unused]] CgiProcess *const sessionsLaunch = launch.release();
        *status = kLaunchOk;
        return S_OK;
    }
    // Reached only without a started session. The launch record is still held by its unique_ptr
    // and goes with it on return.
    if (session)
        session->ReleaseFromList();
    if (proxy)
        proxy->End();
    return FAILED(result) ? result : E_FAIL;
}

// Returns a listening socket and stores its port in `request`. With port 0 the range is walked: if
// 10001 and 10002 are taken, the result is 10003. A port given by the caller is tried once.
Socket ListenerCore::OpenJitSocket(DebugRequest &request, int *status, bool *borrowed)
{
    int port = request.Port == 0 ? kFirstJitPort : request.Port;
    // A child on this machine reaches the listener on loopback; only a page served elsewhere
    // needs the port open to other machines.
    QString address = QString::fromStdString(request.BindAddress);
    if (address.isEmpty() && EffectiveMode(request) == kModeCgi)
        address = QStringLiteral("127.0.0.1");
    for (;;) {
        // The listener itself holds this port, so a second bind would fail. Its socket is lent out
        // instead, and FListenSocket stays empty until StartJit puts it back.
        if (port == FSettings.Port && FStatus == ListenerStatus::Running && FListenSocket != kNoSocket) {
            const Socket own = FListenSocket;
            FListenSocket = kNoSocket;
            *borrowed = true;
            request.Port = port;
            return own;
        }
        const ListenResult listening = ListenOn(address, std::uint16_t(port));
        if (listening.Ok()) {
            if (address.isEmpty())
                WarnWhenReachable(listening);
            request.Port = port;
            return listening.ListenSocket;
        }
        *status = kLaunchNoSocket;
        if (listening.Failure == ListenFailure::Listen) {
            *status = kLaunchListenFailed;
            return kNoSocket;
        }
        // Only a failed bind depends on the port number; an address that does not resolve would
        // fail the same way on the next one.
        if (listening.Failure != ListenFailure::Bind)
            return kNoSocket;
        *status = kLaunchPortInUse;
        // `request.Port` is written only on success, so here it still tells whether the caller
        // left the choice open.
        if (request.Port != 0 || port >= kLastJitPort)
            return kNoSocket;
        ++port;
    }
}

// Returns S_OK once AcceptConnection does, after which StartJit gives up the proxy and the launch
// record. On E_FAIL both still belong to StartJit.
HRESULT ListenerCore::WaitForExtension(Socket socket, const DebugRequest &request, ListenerSession *session,
                                       SiteProxy *siteProxy, CgiProcess *launch, int *status)
{
    // One deadline for the whole wait: connections with another id do not prolong it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(request.AcceptTimeoutMs, 0));
    const bool child = launch->HasChild();
    for (;;) {
        const int left = MsLeft(deadline);
        // With a child and 2500 ms left, the waits are about 1000, 1000 and 500 ms; without one, a
        // single wait may take all 2500.
        const int slice = child ? std::min(left, kChildCheckMs) : left;
        const HRESULT accepted = AcceptConnection(socket, slice, request.FirstPacketTimeoutMs,
                                                  launch->SessionId.c_str(), request.SessionFlags, session, siteProxy,
                                                  launch);
        if (accepted == S_OK)
            return S_OK;
        // Looked at after the accept, so a connection made by a child that has since ended is
        // still taken.
        if (child && launch->HasChildEnded()) {
            Log(kLogError, "CGI child process is terminated, %d", launch->ExitCode());
            *status = kLaunchNoConnection;
            return E_FAIL;
        }
        // Tested last, so even a time-out of 0 gets one accept attempt.
        if (MsLeft(deadline) == 0) {
            *status = kLaunchNoConnection;
            return E_FAIL;
        }
    }
}

} // namespace listener
