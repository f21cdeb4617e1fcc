// The port a page is debugged on when the request leaves it open: the first free one from 10001
// to 10101. These tests hold that range (a CTest resource lock).

#include "../JitTestSupport.h"

#include <memory>

namespace listener::jittest {
namespace {

// Holds a loopback port with a listening socket. SO_REUSEADDR, as the listener sets it too, so
// that a connection of an earlier test lingering on the port does not keep the port from being held.
class HeldPort {
public:
    explicit HeldPort(std::uint16_t port)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        local.sin_port = htons(port);
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || ::listen(FSocket, 1) != 0) {
            ::close(FSocket);
            FSocket = -1;
        }
    }
    ~HeldPort()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;
    bool IsOpen() const { return FSocket >= 0; }

private:
    int FSocket = -1;
};

TEST_F(JitTest, PortZeroTakesTheFirstFreePortOfTheRange)
{
    HeldPort first(10001);
    HeldPort second(10002);
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    DebugRequest request = CgiRequest();
    request.Port = 0;
    int status = -1;
    ASSERT_EQ(Core.StartJit(request, nullptr, &status), S_OK);
    EXPECT_EQ(status, 0);
    // The page connected back to the port of its cookie, so the cookie named 10003.
    EXPECT_EQ(request.Port, 10003);
    ExpectWholeSession();
}

TEST_F(JitTest, AWholeRangeInUseOrANamedPortInUseIsReported)
{
    std::vector<std::unique_ptr<HeldPort>> held;
    for (int port = 10001; port <= 10101; ++port) {
        held.push_back(std::make_unique<HeldPort>(std::uint16_t(port)));
        ASSERT_TRUE(held.back()->IsOpen()) << port;
    }
    DebugRequest request = CgiRequest();
    request.Port = 0;
    int status = -1;
    EXPECT_EQ(Core.StartJit(request, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchPortInUse);
    held.clear();

    // A named port is not searched from: 10001 is free now, but only the named one is tried.
    testsupport::BusyPort named;
    ASSERT_TRUE(named.IsOpen());
    DebugRequest namedRequest = CgiRequest();
    namedRequest.Port = named.Port();
    EXPECT_EQ(Core.StartJit(namedRequest, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchPortInUse);
    EXPECT_EQ(namedRequest.Port, named.Port());
    EXPECT_LT(testsupport::ConnectTo(10001), 0) << "no port of the range was opened";
    EXPECT_TRUE(Core.Sessions().empty());
}

TEST(JitSessionTest, NoSessionNoDebugging)
{
    coretest::TestLog log;
    coretest::TestListener core(log.Sink.get(), log.Folder.filePath(QStringLiteral("Harwick.ini")));
    core.CreationFails = true;
    DebugRequest request;
    request.Url = ExtensionPage();
    request.Program = "php-cgi";
    int status = -1;
    EXPECT_EQ(core.StartJit(request, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoSession);
}

} // namespace
} // namespace listener::jittest
