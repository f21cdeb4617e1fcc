#pragma once
// What the tests of debugging a page share: the extension page (a PHP script that plays the
// debugger extension), a loopback web server that records the requests it gets, PHP's built-in
// web server serving the page, and a listener whose sessions talk to a scripted IDE.

#include "DebugSessionFixture.h"
#include "UrlLaunch.h"

#include <QProcess>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace listener::jittest {

using namespace std::chrono_literals;

inline std::string PagesFolder()
{
    return PENDREL_TEST_SOURCE_DIR "/listener/tests/pages";
}
inline std::string ExtensionPage()
{
    return PagesFolder() + "/extension_page.php";
}

// A web server on a loopback port that records the head of every request it gets and answers
// nothing (the launch does not wait for an answer).
class RecordingServer {
public:
    // `backlog` 0 and `accepting` false: a server whose accept queue fills and stays full.
    explicit RecordingServer(bool accepting = true)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof local;
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&local), size) != 0 || ::listen(FSocket, accepting ? 8 : 0) != 0
            || ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&local), &size) != 0)
            return;
        FPort = ntohs(local.sin_port);
        if (accepting)
            FThread = std::thread([this] { Serve(); });
    }
    ~RecordingServer()
    {
        FQuit = true;
        if (FThread.joinable())
            FThread.join();
        for (int client : FFillers)
            ::close(client);
        ::close(FSocket);
    }

    std::uint16_t Port() const { return FPort; }
    int Accepted() const { return FAccepted; }
    // The requests so far (their heads, up to the empty line).
    std::vector<std::string> Requests()
    {
        const std::lock_guard<std::mutex> hold(FLock);
        return FRequests;
    }
    // Fills the accept queue of a server that does not accept, so that further connects hang.
    void FillQueue()
    {
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in peer{};
            peer.sin_family = AF_INET;
            peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            peer.sin_port = htons(FPort);
            ::connect(client, reinterpret_cast<sockaddr *>(&peer), sizeof peer);
            FFillers.push_back(client);
        }
        std::this_thread::sleep_for(200ms);
    }

private:
    void Serve()
    {
        while (!FQuit) {
            pollfd watched{FSocket, POLLIN, 0};
            if (::poll(&watched, 1, 50) <= 0)
                continue;
            const int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++FAccepted;
            std::string head;
            char buffer[4096];
            for (int round = 0; round < 40 && head.find("\r\n\r\n") == std::string::npos; ++round) {
                pollfd readable{client, POLLIN, 0};
                if (::poll(&readable, 1, 50) <= 0)
                    continue;
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                head.append(buffer, std::size_t(got));
            }
            {
                const std::lock_guard<std::mutex> hold(FLock);
                FRequests.push_back(head);
            }
            ::close(client);
        }
    }

    int FSocket = -1;
    std::uint16_t FPort = 0;
    std::thread FThread;
    std::atomic<bool> FQuit{false};
    std::atomic<int> FAccepted{0};
    std::mutex FLock;
    std::vector<std::string> FRequests;
    std::vector<int> FFillers;
};

// PHP's built-in web server serving the pages folder on a loopback port.
class PhpWebServer {
public:
    PhpWebServer()
    {
        FPort = testsupport::FreeLoopbackPort();
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.start(QStringLiteral("php"), {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(FPort),
                                               QStringLiteral("-t"), QString::fromStdString(PagesFolder())});
        if (!FProcess.waitForStarted(5000))
            return;
        FReady = coretest::WaitUntil([this] {
            const int client = testsupport::ConnectTo(FPort);
            if (client < 0)
                return false;
            ::close(client);
            return true;
        });
    }
    ~PhpWebServer()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000))
            FProcess.kill();
        FProcess.waitForFinished(3000);
    }
    bool IsReady() const { return FReady; }
    std::uint16_t Port() const { return FPort; }

private:
    QProcess FProcess;
    std::uint16_t FPort = 0;
    bool FReady = false;
};

// A listener whose sessions talk to one scripted IDE, not listening unless a test starts it.
class JitTest : public ::testing::Test {
protected:
    JitTest() : Core(Log.Sink.get(), Log.Folder.filePath(QStringLiteral("Harwick.ini")), Module)
    {
        Core.Scripts = [this](int) { return Script; };
    }

    // A request for the extension page run through php-cgi, found on PATH, on a free port.
    DebugRequest CgiRequest(const std::string &query = {})
    {
        DebugRequest request;
        request.Mode = kModeByScheme;
        request.AcceptTimeoutMs = 15000;
        request.FirstPacketTimeoutMs = 5000;
        request.Port = testsupport::FreeLoopbackPort();
        request.SessionFlags = kBreakOnFinish;
        request.Url = ExtensionPage() + query;
        request.Program = "php-cgi";
        return request;
    }

    // A request for a page over HTTP on a free port.
    static DebugRequest HttpRequest(const std::string &url, int acceptTimeoutMs)
    {
        DebugRequest request;
        request.Mode = kModeByScheme;
        request.AcceptTimeoutMs = acceptTimeoutMs;
        request.FirstPacketTimeoutMs = 5000;
        request.Port = testsupport::FreeLoopbackPort();
        request.SessionFlags = kBreakOnFinish;
        request.Url = url;
        return request;
    }

    // The session ran to the script's end and is gone.
    void ExpectWholeSession()
    {
        EXPECT_TRUE(coretest::WaitUntil([&] { return Script->EndsSoFar() > 0; }, 20000));
        EXPECT_EQ(Script->CallsSoFar(), (std::vector<std::string>{"start", "break 4104", "end"}));
        EXPECT_TRUE(coretest::WaitUntil([&] {
            Core.RemoveEndedSession();
            return Core.Sessions().empty();
        }));
    }

    // The log so far: the file's text and the system log's.
    QString AllLogged()
    {
        QFile file(Log.FileName());
        QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        for (const QString &line : Log.SystemTexts())
            text += line + '\n';
        for (const coretest::Message &message : Log.Delivered())
            text += message.Text + '\n';
        return text;
    }

    coretest::TestLog Log;
    ServerModule Module;
    sessiontest::SessionListener Core;
    std::shared_ptr<sessiontest::IdeScript> Script = std::make_shared<sessiontest::IdeScript>();
};

} // namespace listener::jittest
