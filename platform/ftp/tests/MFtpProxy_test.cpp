// Log-ins through a recording proxy gateway in front of pyftpdlib: the gateway's log shows what
// each proxy type sends.
#include "FtpTestSupport.h"

using namespace ftptest;

namespace {

// Puts client, gateway and server in a row. The proxy type is left at none here, so each test
// chooses the type it is about.
class MFtpProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        FTP_REQUIRE_SERVER();
        ASSERT_TRUE(Server.Start());
        // The gateway is given the server's port, so the server has to be up first.
        ASSERT_TRUE(Gateway.Start(Server.Port()));
        // The qualifier is needed because the fixture's own SetUp hides the function. The port is
        // the server's own, which is where a direct connection must go.
        ftptest::SetUp(Client, Server.Port());
        Client.SetPassive(true);
        Client.SetProxyServer(QStringLiteral("127.0.0.1"));
        Client.SetProxyPort(Gateway.Port());
        Client.SetProxyUsername(QStringLiteral("gate"));
        Client.SetProxyPassword(QStringLiteral("gate-pw"));
        Events.Attach(Client);
    }
    // Runs one whole session and returns after its end, so the next call starts from a closed
    // connection.
    void LogInAndQuit()
    {
        // Without this, the names left by the session before would satisfy both waits at once.
        Events.Events.clear();
        ASSERT_TRUE(Client.Login());
        // An error ends the wait too, so a refused log-in fails quickly and with its message
        // instead of at the time limit.
        ASSERT_TRUE(WaitFor([this] { return Events.Has("OnLoggedIn") || Events.Has("OnFtpError"); }));
        ASSERT_TRUE(Events.Has("OnLoggedIn")) << (Events.Errors.empty() ? "" : Events.Errors.front().second.toStdString());
        EXPECT_EQ(Client.CurrentDirectory(), u"/");
        Client.Quit();
        ASSERT_TRUE(WaitFor([this] { return Events.Has("OnFtpQuit"); }));
    }

    platform::TTestClock Clock{1000};
    platform::TClockGuard Guard{Clock};
    TFtpServer Server;
    TGateway Gateway;
    TMFtp Client;
    TRecorder Events;
};

// Each type runs once with port 21 and once with 2121. Of these types, proxyHostUser and
// proxyUserSite name the port in their USER line, and only when it is not 21.
TEST_F(MFtpProxy, EachTypeLogsInWithItsOwnLines)
{
    struct TCase {
        TMFtp::TProxyType Type;
        int SitePort;
        QStringList Lines;
    };
    const QString pw = QLatin1String(TFtpServer::Password);
    const TCase cases[] = {
        {TMFtp::proxyHost, 21, {"HOST ftp.example.test", "USER tester", "PASS " + pw}},
        {TMFtp::proxyHost, 2121, {"HOST ftp.example.test", "USER tester", "PASS " + pw}},
        {TMFtp::proxyHostUser, 21, {"USER ftp.example.test!tester", "PASS " + pw}},
        {TMFtp::proxyHostUser, 2121, {"USER ftp.example.test:2121!tester", "PASS " + pw}},
        {TMFtp::proxyOpen, 21, {"OPEN ftp.example.test", "USER tester", "PASS " + pw}},
        {TMFtp::proxyOpen, 2121, {"OPEN ftp.example.test", "USER tester", "PASS " + pw}},
        {TMFtp::proxySite, 21, {"USER gate", "PASS gate-pw", "SITE ftp.example.test", "USER tester", "PASS " + pw}},
        {TMFtp::proxySite, 2121, {"USER gate", "PASS gate-pw", "SITE ftp.example.test", "USER tester", "PASS " + pw}},
        {TMFtp::proxyUserSite, 21, {"USER tester@ftp.example.test", "PASS " + pw}},
        {TMFtp::proxyUserSite, 2121, {"USER tester@ftp.example.test:2121", "PASS " + pw}},
    };
    // Sessions still reach the local server, because the gateway was started with its port; the
    // name only has to show up in the gateway's log.
    Client.SetServer(QStringLiteral("ftp.example.test"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1, port %2").arg(int(c.Type)).arg(c.SitePort).toStdString());
        Client.SetProxyType(c.Type);
        Client.SetPort(c.SitePort);
        // The gateway's log grows over all cases, so each case looks only at what was added after
        // this count.
        const qsizetype before = Gateway.Lines().size();
        LogInAndQuit();
        // Cut to the expected length, since the commands that follow the log-in are not the
        // subject here.
        const QStringList lines = Gateway.Lines().mid(before, c.Lines.size());
        EXPECT_EQ(lines, c.Lines);
        // Our own log shows both passwords masked.
        for (const QString &line : Events.Log) {
            EXPECT_FALSE(line.contains(pw)) << line.toStdString();
            EXPECT_FALSE(line.contains(u"gate-pw")) << line.toStdString();
        }
    }
}

TEST_F(MFtpProxy, NoProxyServerOrTypeNoneConnectsDirectly)
{
    // Checks one session from both sides: the gateway's log must not grow, and the server must see
    // exactly one more USER, with the plain name and no host added.
    const auto direct = [&] {
        const qsizetype gateway = Gateway.Lines().size();
        const int users = Server.Count(QStringLiteral("USER"));
        LogInAndQuit();
        EXPECT_EQ(Gateway.Lines().size(), gateway);
        EXPECT_EQ(Server.Count(QStringLiteral("USER")), users + 1);
        EXPECT_EQ(Server.Commands().filter(QStringLiteral("USER ")).last(), u"USER tester");
    };
    // A blank proxy server means no proxy, whatever the type.
    Client.SetProxyType(TMFtp::proxyUserSite);
    // Blanks only, so the setting has to be judged by its trimmed text and not by its length.
    Client.SetProxyServer(QStringLiteral("  "));
    direct();
    // Through the proxy, then with the type set back to none.
    Client.SetProxyServer(QStringLiteral("127.0.0.1"));
    // Shows that the same settings do use the gateway; the direct session after it is then due to
    // the type alone.
    const qsizetype before = Gateway.Lines().size();
    LogInAndQuit();
    EXPECT_GT(Gateway.Lines().size(), before);
    Client.SetProxyType(TMFtp::proxyNone);
    direct();
}

} // namespace
