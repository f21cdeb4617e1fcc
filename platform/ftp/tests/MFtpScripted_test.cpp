// The client against scripted servers, for replies and failures no real server gives on demand.
// Time runs on the test clock: time-outs, retries and keep-alives happen when the test moves it.
#include "FtpTestSupport.h"

#include "CodePage.h"

#include <QTemporaryDir>

using namespace ftptest;

namespace {

// Client and scripted server share one thread and one event loop, so nothing is exchanged between
// them except while a test waits or processes events.
class MFtpScripted : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ftptest::SetUp(Client, Server.Port(), "ann", "pw-secret");
        Events.Attach(Client);
    }
    // Does not clear the recorder, so a test that logs in twice must do that itself before the
    // second call.
    void LogIn()
    {
        ASSERT_TRUE(Client.Login());
        ASSERT_TRUE(WaitFor([this] { return Events.Has("OnLoggedIn") || Events.Has("OnFtpError"); }));
        ASSERT_TRUE(Events.Has("OnLoggedIn"));
    }

    platform::TTestClock Clock{5000};
    platform::TClockGuard Guard{Clock};
    TScriptedServer Server;
    TMFtp Client;
    TRecorder Events;
};

TEST_F(MFtpScripted, APassiveReplyNamingAnotherHostStillConnectsToTheServer)
{
    QTcpServer data;
    ASSERT_TRUE(data.listen(QHostAddress::LocalHost, 0));
    QTcpSocket *dataPeer = nullptr;
    QHostAddress caller;
    bool listed = false;
    // The data connection and the LIST command may come in either order. Both call this, and it
    // sends once both are there; clearing listed keeps it from sending twice.
    const auto sendListing = [&] {
        if (!dataPeer || !listed)
            return;
        dataPeer->write("-rw-r--r-- 1 u g 12 Jan 01 9:05 notes.txt\r\n");
        dataPeer->disconnectFromHost();
        Server.Peer->write("226 Done\r\n");
        listed = false;
    };
    QObject::connect(&data, &QTcpServer::newConnection, [&] {
        dataPeer = data.nextPendingConnection();
        caller = dataPeer->peerAddress();
        sendListing();
    });
    const quint16 port = data.serverPort();
    Server.Answer = [&](const QByteArray &Line) -> QByteArray {
        // Refusing EPSV brings the client to PASV, the reply that carries a host.
        if (Line.startsWith("EPSV"))
            return "500 Unknown\r\n";
        // The port travels as two bytes: 40213 is sent as 157,21, since 157 * 256 + 21 = 40213.
        if (Line.startsWith("PASV"))
            return QStringLiteral("227 Entering Passive Mode (10,1,2,3,%1,%2)\r\n").arg(port >> 8).arg(port & 255).toLatin1();
        if (Line.startsWith("LIST")) {
            listed = true;
            // Queued, because this lambda's return value is written only after it returns. A
            // direct call could put the 226 on the wire before the 150.
            QMetaObject::invokeMethod(&data, sendListing, Qt::QueuedConnection);
            return "150 Here it comes\r\n";
        }
        return TScriptedServer::Standard(Line);
    };
    Client.SetPassive(true);
    LogIn();
    int listings = 0;
    Client.RegisterView({nullptr, [&] { ++listings; }, nullptr});
    ASSERT_TRUE(Client.List());
    ASSERT_TRUE(WaitFor([&] { return listings == 1 || Events.Has("OnFtpError"); }));
    ASSERT_EQ(Client.Files().size(), 1);
    EXPECT_EQ(Client.Files()[0].Name, u"notes.txt");
    ASSERT_NE(dataPeer, nullptr);
    // The tolerant comparison also accepts loopback written as an IPv4-mapped IPv6 address.
    EXPECT_TRUE(caller.isEqual(QHostAddress(QHostAddress::LocalHost), QHostAddress::TolerantConversion));
    EXPECT_TRUE(Events.Log.contains(QStringLiteral("The server named 10.1.2.3 for the data connection; connecting to 127.0.0.1")));
}

TEST_F(MFtpScripted, OddMultiLineRepliesStillLogIn)
{
    // The reply opened by "220-" ends at the line that starts with "220 ". The 230 line between
    // them has another code and is only text.
    Server.Greeting = "220-Welcome\r\n230 not the end\r\n220-still\r\n220 Ready\r\n";
    Server.Answer = [](const QByteArray &Line) -> QByteArray {
        if (Line.startsWith("USER"))
            return "331-Line one\r\n331-Line two\r\n331 Password\r\n";
        // The indented line holds a quoted path after 257, which must not be taken for the current
        // directory.
        if (Line.startsWith("PASS"))
            return "230-Motd\r\n  with 257 \"/x\" inside\r\n230 Logged in\r\n";
        // A quote inside the path is doubled on the wire, so the doubled quotes around the word
        // quotes stand for single ones in the name.
        if (Line.startsWith("PWD"))
            return "257 \"/with \"\"quotes\"\"\" is current\r\n";
        return TScriptedServer::Standard(Line);
    };
    LogIn();
    EXPECT_EQ(Client.CurrentDirectory(), u"/with \"quotes\"");
    EXPECT_TRUE(Events.Log.contains(QStringLiteral("230 not the end")));
}

TEST_F(MFtpScripted, A421OrAClosedConnectionEndsTheSession)
{
    Server.Answer = [](const QByteArray &Line) -> QByteArray {
        if (Line.startsWith("CWD"))
            return "421 Too many users, closing\r\n";
        return TScriptedServer::Standard(Line);
    };
    LogIn();
    ASSERT_TRUE(Client.ChangeDirectory(QStringLiteral("sub")));
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnFtpQuit"); }));
    // The CWD was still waiting for its answer when the 421 came, so it fails with an error
    // besides the end of the session.
    EXPECT_TRUE(Events.Has("OnFtpError"));
    EXPECT_FALSE(Client.Connected());
    EXPECT_FALSE(Events.Has("OnDirectoryChanged"));

    // The first session left OnLoggedIn and OnFtpQuit behind, and the waits below look for both.
    Events.Events.clear();
    LogIn();
    Server.Peer->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnFtpQuit"); }));
    EXPECT_FALSE(Events.Has("OnFtpError"));   // nothing was running
    EXPECT_FALSE(Client.LoggedIn());
}

TEST_F(MFtpScripted, ASilentServerTimesOutOnTheClock)
{
    Server.Answer = [](const QByteArray &Line) -> QByteArray {
        // An empty answer is sent as nothing at all, which leaves the command waiting.
        if (Line.startsWith("CWD"))
            return {};
        return TScriptedServer::Standard(Line);
    };
    Client.SetTimeOut(20);
    LogIn();
    ASSERT_TRUE(Client.ChangeDirectory(QStringLiteral("sub")));
    // The clock may move only after the command has arrived; time that passed earlier would not
    // count against the answer.
    ASSERT_TRUE(WaitFor([&] { return Server.Got("CWD"); }));
    // One second short of the limit. Events are processed once so that a time-out coming too early
    // would show.
    Clock.Advance(19000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Events.Has("OnFtpQuit"));
    // Makes exactly 20 s in all, so reaching the limit is enough and passing it is not needed.
    Clock.Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnFtpQuit"); }));
    ASSERT_FALSE(Events.Errors.empty());
    EXPECT_EQ(Events.Errors.front().second, u"No answer within 20 s");
}

TEST_F(MFtpScripted, AnIdleSessionSendsNoopAfterTheInterval)
{
    Client.SetNoopInterval(30);
    LogIn();
    // 29 of the 30 seconds: still too early. The next second reaches the interval and the NOOP
    // must follow.
    Clock.Advance(29000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Server.Got("NOOP"));
    Clock.Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return Server.Got("NOOP"); }));
    // The keep-alive is no command of the user's: no busy/ready, and the next command goes through.
    EXPECT_EQ(Events.Count("OnFtpBusy"), 1);
    ASSERT_TRUE(Client.ChangeDirectory(QStringLiteral("sub")));
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnDirectoryChanged"); }));
}

TEST_F(MFtpScripted, WithoutUtf8NamesTravelInTheCodePage)
{
    // A precondition: the expected bytes below hold for code page 1252 only.
    ASSERT_EQ(platform::AnsiCodePage(), 1252);
    LogIn();
    ASSERT_TRUE(Client.ChangeDirectory(QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac")));
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnDirectoryChanged"); }));
    // In code page 1252 the e with acute is the byte E9 and the euro sign is 80; in UTF-8 they
    // would take two and three bytes.
    EXPECT_TRUE(Server.Received.contains(QByteArray("CWD caf\xe9 \x80")));
    // The scripted feature list has no UTF8, so the client has nothing to switch on.
    EXPECT_FALSE(Server.Got("OPTS"));
}

TEST_F(MFtpScripted, AClosedPortFailsAfterTheRetries)
{
    quint16 closed;
    {
        // Takes a free port and gives it up at the end of this block, which leaves a port where
        // nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    Client.SetPort(closed);
    Client.SetRetries(2);
    Client.SetRetryInterval(15);
    ASSERT_TRUE(Client.Login());
    // Each failed attempt leaves one such line in the log, so their number is the number of
    // attempts so far.
    const auto attempts = [&] { return int(Events.Log.filter(QStringLiteral("Cannot connect:")).size()); };
    // Two retries make three attempts: the loop sees the first and second fail without an error
    // event, and moves the clock by the interval after each.
    for (int retry = 1; retry <= 2; ++retry) {
        // The failure must be seen before the clock moves, or the 15 seconds would pass before the
        // wait for the retry began.
        ASSERT_TRUE(WaitFor([&] { return attempts() == retry; }));
        EXPECT_FALSE(Events.Has("OnFtpError"));
        Clock.Advance(15000);
    }
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnFtpError"); }));
    EXPECT_EQ(attempts(), 3);
    EXPECT_FALSE(Events.Has("OnLoggedIn"));
    EXPECT_FALSE(Client.Busy());
}

TEST_F(MFtpScripted, AServerThatWillNotRenameOverAFileGetsTheOldOneDeletedFirst)
{
    QTcpServer data;
    ASSERT_TRUE(data.listen(QHostAddress::LocalHost, 0));
    QByteArray stored;
    QObject::connect(&data, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = data.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&stored, peer] { stored += peer->readAll(); });
        // The client closes the data connection when the file is complete, so the 226 is sent at
        // that moment.
        QObject::connect(peer, &QTcpSocket::disconnected, [this] { Server.Peer->write("226 Stored\r\n"); });
    });
    int renames = 0;
    Server.Answer = [&](const QByteArray &Line) -> QByteArray {
        if (Line.startsWith("EPSV"))
            return QStringLiteral("229 Extended (|||%1|)\r\n").arg(data.serverPort()).toLatin1();
        if (Line.startsWith("STOR"))
            return "150 Send it\r\n";
        if (Line.startsWith("RNFR"))
            return "350 Go on\r\n";
        // The first RNTO is refused and later ones succeed, as if the old file were in the way
        // until it is deleted.
        if (Line.startsWith("RNTO"))
            return ++renames == 1 ? "553 The target exists\r\n" : "250 Renamed\r\n";
        return TScriptedServer::Standard(Line);
    };
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("page.php")), "new bytes");
    Client.SetPassive(true);
    LogIn();
    ASSERT_TRUE(Client.Upload(local.filePath(QStringLiteral("page.php")), QStringLiteral("page.php")));
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnFileStored") || Events.Has("OnFtpError"); }));
    EXPECT_TRUE(Events.Has("OnFileStored"));
    EXPECT_EQ(stored, QByteArray("new bytes"));
    // Starts at the upload, leaving out the log-in. The whole rest is compared, so an extra
    // command would fail the test too.
    const QList<QByteArray> tail = Server.Received.mid(Server.Received.indexOf("STOR .page.php.part"));
    // The old file is deleted only after the new bytes are stored under the .part name and a plain
    // rename was refused.
    EXPECT_EQ(tail, (QList<QByteArray>{"STOR .page.php.part", "RNFR .page.php.part", "RNTO page.php", "DELE page.php",
                                       "RNFR .page.php.part", "RNTO page.php"}));
}

TEST_F(MFtpScripted, CompletionHandlersMayStartTheNextCommand)
{
    LogIn();
    bool chained = false;
    Events.Then["OnDirectoryChanged"] = [&] {
        // std::exchange returns the old value while setting the new one, so the delete is started
        // on the first call only.
        if (!std::exchange(chained, true)) {
            EXPECT_TRUE(Client.DeleteFile(QStringLiteral("x.txt")));
        }
    };
    ASSERT_TRUE(Client.ChangeDirectory(QStringLiteral("sub")));
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnFileDeleted"); }));
    // Ready only after the completion whose handler started nothing.
    EXPECT_EQ(Events.Events, (std::vector<std::string>{"OnFtpBusy", "OnLoggedIn", "OnFtpReady", "OnFtpBusy", "OnDirectoryChanged",
                                                       "OnFtpBusy", "OnFileDeleted", "OnFtpReady"}));
}

} // namespace
