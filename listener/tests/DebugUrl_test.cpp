// Debugging a page end to end: the listener launches the extension page through the real php-cgi
// or asks a loopback web server for it, and the page connects back as the extension would.

#include "JitTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>

namespace listener::jittest {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

QJsonObject ReadJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST_F(JitTest, CgiChildFoundOnPathRunsThePageWithItsEnvironment)
{
    ::unsetenv("PHPRC");
    QTemporaryDir folder;
    const QString dump = folder.filePath(QStringLiteral("env.json"));
    DebugRequest request = CgiRequest("?x=2");
    request.Pairs.Set("Accept-Language", "de", 0);
    request.Pairs.Set("Dump-To", dump.toStdString(), 0);
    const int port = request.Port;
    int status = -1;
    ASSERT_EQ(Core.StartJit(request, nullptr, &status), S_OK);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(request.Port, port);
    ExpectWholeSession();

    const QJsonObject env = ReadJson(dump).value(QStringLiteral("env")).toObject();
    EXPECT_EQ(env.value(QStringLiteral("QUERY_STRING")).toString(), QStringLiteral("x=2"));
    // php-cgi takes the script from PATH_TRANSLATED and shows it to the page as SCRIPT_FILENAME
    // (the listener passes the program's name there); the list itself is BuildCgiEnvironment's test.
    EXPECT_EQ(env.value(QStringLiteral("SCRIPT_FILENAME")).toString().toStdString(), ExtensionPage());
    EXPECT_EQ(env.value(QStringLiteral("SERVER_SOFTWARE")).toString(), QStringLiteral("WQD/2.1"));
    EXPECT_EQ(env.value(QStringLiteral("REDIRECT_STATUS")).toString(), QStringLiteral("200"));
    EXPECT_EQ(env.value(QStringLiteral("HTTP_ACCEPT_LANGUAGE")).toString(), QStringLiteral("de"));
    EXPECT_EQ(env.value(QStringLiteral("GATEWAY_INTERFACE")).toString(), QStringLiteral("CGI/1.1"));
    EXPECT_FALSE(env.contains(QStringLiteral("PHPRC")));
    const QString cookie = env.value(QStringLiteral("HTTP_COOKIE")).toString();
    EXPECT_TRUE(cookie.startsWith(QStringLiteral("WQDSESSID=")));
    EXPECT_TRUE(cookie.endsWith(QStringLiteral("@clienthost:%1").arg(port))) << cookie.toStdString();
}

TEST_F(JitTest, ChildWritingMuchBetweenBreaksNeverBlocks)
{
    DebugRequest request = CgiRequest();
    request.Pairs.Set("Flood", std::to_string(1 << 20), 0);
    int status = -1;
    ASSERT_EQ(Core.StartJit(request, nullptr, &status), S_OK);
    ExpectWholeSession();
}

TEST_F(JitTest, TheListenersOwnPortIsBorrowedAndGivenBack)
{
    const std::uint16_t port = testsupport::FreeLoopbackPort();
    ListenerSettings settings;
    settings.Port = port;
    settings.Address = QStringLiteral("127.0.0.1");
    settings.AcceptWait = 10;
    ASSERT_TRUE(Core.Start(settings));
    const Socket own = Core.ListenSocket();
    DebugRequest request = CgiRequest();
    request.Port = port;
    int status = -1;
    ASSERT_EQ(Core.StartJit(request, nullptr, &status), S_OK);
    EXPECT_EQ(Core.ListenSocket(), own);
    ExpectWholeSession();

    testsupport::ExtensionClient client = testsupport::ExtensionClient::ConnectTo("127.0.0.1", port);
    ASSERT_TRUE(client.IsConnected());
    EXPECT_TRUE(coretest::WaitUntil([&] { return Core.RegularAccept(); }));
}

TEST_F(JitTest, LaunchFailuresSayWhy)
{
    int status = -1;
    DebugRequest missingScript = CgiRequest();
    missingScript.Url = PagesFolder() + "/no_such_page.php?x=1";
    EXPECT_EQ(Core.StartJit(missingScript, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoScript);

    DebugRequest missingProgram = CgiRequest();
    missingProgram.Program = "no-such-cgi-program";
    EXPECT_EQ(Core.StartJit(missingProgram, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoProgram);

    DebugRequest badMode = CgiRequest();
    badMode.Mode = 7;
    EXPECT_EQ(Core.StartJit(badMode, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoUrl);

    DebugRequest exits = CgiRequest();
    exits.Pairs.Set("Exit-Code", "3", 0);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Core.StartJit(exits, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoConnection);
    EXPECT_LT(MsSince(start), exits.AcceptTimeoutMs) << "the child's end ends the wait";
    EXPECT_TRUE(Log.Contains({kLogError, QStringLiteral("CGI child process is terminated, 3")}));

    EXPECT_EQ(Core.StartJit(exits, nullptr, nullptr), E_POINTER);
    EXPECT_TRUE(Core.Sessions().empty());
    EXPECT_EQ(Module.LockCount(), 0) << "every session made was released";
}

TEST_F(JitTest, ConnectionsWithAnotherIdOrNoneAreRefusedAndTheWaitGoesOn)
{
    for (const char *field : {"Wrong-Id", "No-Id"}) {
        SCOPED_TRACE(field);
        Script = std::make_shared<sessiontest::IdeScript>();
        DebugRequest request = CgiRequest();
        request.Pairs.Set(field, "1", 0);
        int status = -1;
        ASSERT_EQ(Core.StartJit(request, nullptr, &status), S_OK);
        EXPECT_EQ(status, 0);
        ExpectWholeSession();
    }
    EXPECT_TRUE(Log.Contains({kLogInfo, QStringLiteral("127.0.0.1 client refused, another session id")}));
    EXPECT_TRUE(Log.Contains({kLogInfo, QStringLiteral("127.0.0.1 client refused, no session id packet")}));
}

TEST_F(JitTest, WrongConnectionsDoNotStretchTheWait)
{
    RecordingServer server;
    DebugRequest request = HttpRequest("http://127.0.0.1:" + std::to_string(server.Port()) + "/page.php", 1500);
    request.FirstPacketTimeoutMs = 500;
    const int port = request.Port;
    std::atomic<bool> done{false};
    std::thread intruder([&] {
        while (!done) {
            testsupport::ExtensionClient client =
                testsupport::ExtensionClient::ConnectTo("127.0.0.1", std::uint16_t(port));
            if (client.IsConnected())
                client.Send(testsupport::SessionIdPacket("1234567890123456"));
            std::this_thread::sleep_for(100ms);
        }
    });
    int status = -1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Core.StartJit(request, nullptr, &status), E_FAIL);
    const long long waited = MsSince(start);
    done = true;
    intruder.join();
    EXPECT_EQ(status, kLaunchNoConnection);
    EXPECT_GE(waited, 1400);
    EXPECT_LT(waited, 1500 + 2 * request.FirstPacketTimeoutMs);
}

// ---- HTTP -----------------------------------------------------------------------------------------

TEST_F(JitTest, HttpRequestCarriesTheCookieAndTheCallersFields)
{
    RecordingServer server;
    const std::string host = "http://127.0.0.1:" + std::to_string(server.Port());
    struct Case {
        const char *Name;
        const char *CookieName;
        const char *HostValue;
    };
    for (const Case &c : {Case{"Cookie", "Cookie", nullptr}, Case{"cookie", "cookie", "example.test"}}) {
        SCOPED_TRACE(c.Name);
        DebugRequest request = HttpRequest(host + "/app/index.php?a=1#top", 300);
        request.Pairs.Set("X-Before", "v", 0);
        request.Pairs.Set(c.Name, "x=1", 0);
        request.Pairs.Set("Empty", "", 0);
        if (c.HostValue)
            request.Pairs.Set("host", c.HostValue, 0);
        int status = -1;
        EXPECT_EQ(Core.StartJit(request, nullptr, &status), E_FAIL) << "nothing connects back";
        EXPECT_EQ(status, kLaunchNoConnection);
        ASSERT_TRUE(coretest::WaitUntil([&] { return !server.Requests().empty(); }));
        const std::string text = server.Requests().back();
        const std::size_t id = text.find("WQDSESSID=");
        ASSERT_NE(id, std::string::npos) << text;
        const std::string cookie = text.substr(id, text.find("\r\n", id) - id);
        EXPECT_EQ(cookie.substr(cookie.find('@')), "@clienthost:" + std::to_string(request.Port));
        EXPECT_EQ(text, "GET /app/index.php?a=1 HTTP/1.1\r\n"
                        "Accept: */*\r\n"
                        "Host: "
                            + std::string(c.HostValue ? c.HostValue : "127.0.0.1")
                            + "\r\n"
                              "Connection: Keep-Alive\r\n"
                              "X-Before: v\r\n"
                            + c.CookieName + ": x=1;" + cookie + "\r\n\r\n");
    }
}

TEST_F(JitTest, HttpRequestsThatCannotBeMadeSafelyAreRefused)
{
    RecordingServer server;
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    int status = -1;
    DebugRequest secure = HttpRequest("https://" + host + "/a.php", 300);
    EXPECT_EQ(Core.StartJit(secure, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoUrl);
    DebugRequest split = HttpRequest("http://" + host + "/a.php", 300);
    split.Pairs.Set("X-Evil", "1\r\nX-Injected: 2", 0);
    EXPECT_EQ(Core.StartJit(split, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoUrl);
    DebugRequest splitUrl = HttpRequest("http://" + host + "/a.php\r\nX: 1", 300);
    EXPECT_EQ(Core.StartJit(splitUrl, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchNoUrl);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.Accepted(), 0) << "nothing was sent";

    RecordingServer stuck(false);
    stuck.FillQueue();
    DebugRequest hangs = HttpRequest("http://127.0.0.1:" + std::to_string(stuck.Port()) + "/a.php", 700);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Core.StartJit(hangs, nullptr, &status), E_FAIL);
    EXPECT_EQ(status, kLaunchServerFailed);
    EXPECT_LT(MsSince(start), 700 + 1500);
}

TEST_F(JitTest, PageServedByPhpsWebServerConnectsBack)
{
    PhpWebServer web;
    ASSERT_TRUE(web.IsReady()) << "php -S did not start";
    DebugRequest request = HttpRequest("http://127.0.0.1:" + std::to_string(web.Port()) + "/extension_page.php", 15000);
    int status = -1;
    ASSERT_EQ(Core.StartJit(request, nullptr, &status), S_OK);
    EXPECT_EQ(status, 0);
    ExpectWholeSession();
}

TEST_F(JitTest, SecretsStayOutOfTheLog)
{
    RecordingServer server;
    DebugRequest request =
        HttpRequest("http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/page.php?a=1", 300);
    request.Pairs.Set("Cookie", "kept=cookie-value", 0);
    request.Pairs.Set("Authorization", "Basic auth-value", 0);
    int status = -1;
    EXPECT_EQ(Core.StartJit(request, nullptr, &status), E_FAIL);

    DebugRequest cgi = CgiRequest();
    cgi.Pairs.Set("Authorization", "Basic auth-value", 0);
    cgi.Pairs.Set("Wrong-Id", "1", 0);
    ASSERT_EQ(Core.StartJit(cgi, nullptr, &status), S_OK);
    ExpectWholeSession();

    ASSERT_TRUE(coretest::WaitUntil([&] { return !server.Requests().empty(); }));
    const std::string sent = server.Requests().front();
    EXPECT_EQ(sent.find("secret"), std::string::npos) << "user and password are never sent";
    const std::size_t at = sent.find("WQDSESSID=") + 10;
    const std::string id = sent.substr(at, sent.find('@', at) - at);
    ASSERT_GE(id.size(), 16u);

    const QString logged = AllLogged();
    EXPECT_FALSE(logged.isEmpty());
    for (const char *secret : {"secret", "cookie-value", "auth-value"})
        EXPECT_FALSE(logged.contains(QLatin1String(secret))) << secret;
    EXPECT_FALSE(logged.contains(QString::fromStdString(id)));
}

} // namespace
} // namespace listener::jittest
