// The client against a real FTP server (pyftpdlib) on loopback.
#include "FtpTestSupport.h"

#include <QFileInfo>
#include <QThread>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ftptest;

namespace {

// Global because a Qt message handler is a plain function and can carry no state of its own.
QStringList QtMessages;

void CollectMessage(QtMsgType, const QMessageLogContext &, const QString &Message) { QtMessages << Message; }

// Each test gets its own server process, folder and client, so files and command counts start from
// nothing.
class MFtpServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        FTP_REQUIRE_SERVER();
        // SetUp runs after construction, so the call reaches the override of a derived fixture.
        ASSERT_TRUE(Server.Start(ServerOptions()));
        ftptest::SetUp(Client, Server.Port());
        Client.SetPassive(true);
        Events.Attach(Client);
        // The middle callback runs for each listing the client delivers, including those that come
        // from its cache.
        FView = Client.RegisterView({nullptr, [this] { ++Listings; }, nullptr});
    }
    virtual QStringList ServerOptions() const { return {}; }

    void LogIn()
    {
        ASSERT_TRUE(Client.Login());
        ASSERT_TRUE(WaitFor([this] { return Events.Has("OnLoggedIn") || Events.Has("OnFtpError"); }, "the log-in"));
        // The wait above may also have ended with an error; its message is then shown with the
        // failure.
        ASSERT_TRUE(Events.Has("OnLoggedIn")) << Events.Errors.front().second.toStdString();
    }
    // Asks for a listing and returns when it is there and the client is idle, so the caller can
    // start the next command at once.
    void ListNow()
    {
        // Both counts are taken before the call, so a listing delivered inside List() is noticed
        // as well, and earlier ones are not mistaken for it.
        const int before = Listings;
        const int errors = Events.Count("OnFtpError");
        ASSERT_TRUE(Client.List());
        ASSERT_TRUE(WaitFor([&] { return Listings > before || Events.Count("OnFtpError") > errors; }, "the listing"));
        ASSERT_EQ(Events.Count("OnFtpError"), errors);
        WaitIdle();
    }
    // Completion events come before the client is ready again. From outside a handler, a test
    // waits here before its next command.
    void WaitIdle() { WaitFor([this] { return !Client.Busy(); }, "idle"); }
    // Counts all such events since Events was last cleared, so it returns at once when enough have
    // come already.
    bool WaitEvent(const std::string &Name, int Count = 1)
    {
        return WaitFor([&] { return Events.Count(Name) >= Count; }, Name.c_str());
    }
    QStringList FileNames() const
    {
        QStringList names;
        for (const auto &e : Client.Files())
            names << e.Name;
        // Sorted so that comparisons do not depend on the order in which the server lists its
        // files.
        names.sort();
        return names;
    }

    platform::TTestClock Clock{1000};
    platform::TClockGuard Guard{Clock};
    TFtpServer Server;
    TMFtp Client;
    TRecorder Events;
    int Listings = 0;
    int FView = 0;
};

TEST_F(MFtpServer, LogInLandsInTheRootOrTheInitialDirectoryAndMasksThePassword)
{
    QDir(Server.Root()).mkpath(QStringLiteral("site/www"));
    QtMessages.clear();
    // Collects Qt's own messages during both sessions, because a password could leak there as well
    // as into the client's log.
    const QtMessageHandler previous = qInstallMessageHandler(CollectMessage);
    LogIn();
    EXPECT_EQ(Client.CurrentDirectory(), u"/");
    Client.Quit();
    WaitEvent("OnFtpQuit");

    Client.SetInitialDirectory(QStringLiteral("site/www"));
    // The first session's OnLoggedIn would otherwise let the second LogIn return too early.
    Events.Events.clear();
    LogIn();
    EXPECT_EQ(Client.CurrentDirectory(), u"/site/www");
    // Reached even when a log-in failed, since an ASSERT inside LogIn leaves only that helper.
    qInstallMessageHandler(previous);

    // Shows that the password line was logged at all; without it the search below could pass on an
    // empty log.
    EXPECT_TRUE(Events.Log.contains(QStringLiteral("PASS ****")));
    for (const QString &line : Events.Log + QtMessages)
        EXPECT_FALSE(line.contains(QLatin1String(TFtpServer::Password))) << line.toStdString();
    // The session asked for the system and the features once per log-in.
    EXPECT_EQ(Server.Count(QStringLiteral("FEAT")), 2);
    EXPECT_EQ(Server.Count(QStringLiteral("SYST")), 2);
}

TEST_F(MFtpServer, AWrongPasswordGivesTheRefusalAndAnErrorButNoLogIn)
{
    Client.SetPassword(QStringLiteral("wrong"));
    ASSERT_TRUE(Client.Login());
    ASSERT_TRUE(WaitEvent("OnFtpError"));
    EXPECT_FALSE(Events.Has("OnLoggedIn"));
    // The code is the server's own: 530 is the standard reply for a user who is not logged in.
    EXPECT_EQ(Events.Errors.front().first, 530);
    EXPECT_TRUE(Events.Log.contains(QStringLiteral("PASS ****")));
    EXPECT_TRUE(std::any_of(Events.Log.begin(), Events.Log.end(), [](const QString &l) { return l.startsWith(u"530"); }));
    for (const QString &line : Events.Log)
        EXPECT_FALSE(line.contains(u"wrong")) << line.toStdString();
    EXPECT_FALSE(Client.Connected());
}

TEST_F(MFtpServer, PassiveThenActiveOnTheSameClientBothList)
{
    WriteFile(Server.Root() + QStringLiteral("/one.txt"), "1");
    LogIn();
    ListNow();
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("one.txt")});
    // Switched on the living session, so the second listing must change over without a new log-in.
    Client.SetPassive(false);
    ListNow();
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("one.txt")});
    const QStringList commands = Server.Commands();
    // Index of the first logged command that starts with verb, or -1 when there is none.
    const auto at = [&](const char *verb) {
        for (qsizetype i = 0; i < commands.size(); ++i)
            if (commands[i].startsWith(QLatin1String(verb)))
                return int(i);
        return -1;
    };
    ASSERT_GE(at("EPSV"), 0);
    ASSERT_GE(at("EPRT"), 0);
    EXPECT_LT(at("EPSV"), at("EPRT"));
    // Both listings went to the server, so the second one really used the active connection and
    // not stored data.
    EXPECT_EQ(Server.Count(QStringLiteral("MLSD")), 2);
}

TEST_F(MFtpServer, ActiveModeTurnsAwayAnotherHostAndStillCompletes)
{
    WriteFile(Server.Root() + QStringLiteral("/one.txt"), "1");
    Client.SetPassive(false);
    LogIn();
    // Stays -1 until the first EPRT line, which also keeps the handler from calling in twice.
    int intruder = -1;
    QObject::connect(&Client, &TMFtp::LogLine, [&](const QString &Line) {
        if (!Line.startsWith(u"EPRT ") || intruder >= 0)
            return;
        // "EPRT |1|127.0.0.1|port|": call in from another loopback address before the server does.
        const quint16 port = quint16(Line.section(u'|', 3, 3).toUInt());
        intruder = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
        ASSERT_EQ(::bind(intruder, reinterpret_cast<sockaddr *>(&from), sizeof from), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        // The system completes this connection as soon as the client's port is listening. The
        // client need not have accepted it, so the call can finish although the client's event
        // loop is held up by this handler.
        ASSERT_EQ(::connect(intruder, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    });
    // Fails on any error event, so the refused caller must not spoil the listing.
    ListNow();
    ASSERT_GE(intruder, 0);
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("one.txt")});
    EXPECT_TRUE(Events.Log.contains(QStringLiteral("Refused a data connection from 127.0.0.2: only the server may connect")));
    // The intruder was hung up on and got no data.
    pollfd p{intruder, POLLIN, 0};
    // Returns 1 when there is data or the other side has hung up, and gives up after 30 s.
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    char byte;
    // An orderly close gives 0 and a reset gives -1; a positive result would mean that listing
    // data went to the wrong caller.
    EXPECT_LE(::recv(intruder, &byte, 1, 0), 0);
    ::close(intruder);
}

TEST_F(MFtpServer, FolderAndFileCommandsFireTheirEventsAndChangeTheServer)
{
    WriteFile(Server.Root() + QStringLiteral("/a.txt"), "a");
    LogIn();
    const QString root = Server.Root();
    // Call starts the command and tells whether it was accepted, Event is the one completion
    // expected, and Check looks for the effect on the disk or in the client.
    struct TStep {
        std::function<bool()> Call;
        const char *Event;
        std::function<bool()> Check;
    };
    // The order matters: the folder is made, entered, left and at last removed, and the file is
    // deleted under the name it was just given.
    const std::vector<TStep> steps = {
        {[&] { return Client.MakeDirectory(QStringLiteral("new dir")); }, "OnDirectoryCreated",
         [&] { return QFileInfo(root + QStringLiteral("/new dir")).isDir(); }},
        {[&] { return Client.ChangeDirectory(QStringLiteral("new dir")); }, "OnDirectoryChanged",
         [&] { return Client.CurrentDirectory() == u"/new dir"; }},
        {[&] { return Client.ChangeDirectoryUp(); }, "OnDirectoryChanged", [&] { return Client.CurrentDirectory() == u"/"; }},
        {[&] { return Client.Rename(QStringLiteral("a.txt"), QStringLiteral("b c.txt")); }, "OnFileRenamed",
         [&] { return !QFile::exists(root + QStringLiteral("/a.txt")) && QFile::exists(root + QStringLiteral("/b c.txt")); }},
        {[&] { return Client.DeleteFile(QStringLiteral("b c.txt")); }, "OnFileDeleted",
         [&] { return !QFile::exists(root + QStringLiteral("/b c.txt")); }},
        {[&] { return Client.RemoveDirectory(QStringLiteral("new dir")); }, "OnDirectoryDeleted",
         [&] { return !QFileInfo::exists(root + QStringLiteral("/new dir")); }},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Event);
        // Counted before and after, because OnDirectoryChanged belongs to two of the steps.
        const int before = Events.Count(step.Event);
        const int readies = Events.Count("OnFtpReady");
        ASSERT_TRUE(step.Call());
        // Waiting for ready and not for the event itself means that a second, unwanted event would
        // already be counted below.
        ASSERT_TRUE(WaitFor([&] { return Events.Count("OnFtpReady") > readies; }));
        EXPECT_EQ(Events.Count(step.Event), before + 1);
        EXPECT_TRUE(step.Check());
    }
    EXPECT_FALSE(Events.Has("OnFtpError"));
    // A failing command reports the server's refusal.
    ASSERT_TRUE(Client.DeleteFile(QStringLiteral("missing.txt")));
    ASSERT_TRUE(WaitEvent("OnFtpError"));
    // The command was accepted and sent, so the code comes from the server: 550 is the standard
    // reply for a file that is not available.
    EXPECT_EQ(Events.Errors.front().first, 550);
}

TEST_F(MFtpServer, TheCacheAnswersRepeatedListsUntilItIsBypassed)
{
    WriteFile(Server.Root() + QStringLiteral("/one.txt"), "1");
    LogIn();
    // Turning the cache off makes this listing come from the server, yet its result is kept, as
    // the next listing shows.
    Client.SetCache(false);
    ListNow();
    Client.SetCache(true);
    // Written past the client, so a listing without two.txt proves that the answer came from the
    // cache.
    WriteFile(Server.Root() + QStringLiteral("/two.txt"), "2");
    ListNow();
    EXPECT_EQ(Server.Count(QStringLiteral("MLSD")), 1);
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("one.txt")});
    Client.SetCache(false);
    ListNow();
    EXPECT_EQ(Server.Count(QStringLiteral("MLSD")), 2);
    EXPECT_EQ(FileNames(), (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
    // A change the client makes drops the folder's entry.
    Client.SetCache(true);
    // Deleted through the client this time. With the cache still on, the listing below must go to
    // the server again, for the third time.
    ASSERT_TRUE(Client.DeleteFile(QStringLiteral("two.txt")));
    WaitEvent("OnFileDeleted");
    WaitIdle();
    ListNow();
    EXPECT_EQ(Server.Count(QStringLiteral("MLSD")), 3);
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("one.txt")});
}

TEST_F(MFtpServer, BinaryUploadAndDownloadKeepTheBytesAndReportProgress)
{
    // 5 MiB is enough for several progress traces, which are checked below.
    const QByteArray bytes = RandomBytes(5 * 1024 * 1024, 7);
    WriteFile(Server.Local(QStringLiteral("up.bin")), bytes);
    LogIn();
    ASSERT_TRUE(Client.Upload(Server.Local(QStringLiteral("up.bin")), QStringLiteral("data.bin")));
    ASSERT_TRUE(WaitEvent("OnFileStored"));
    EXPECT_EQ(ReadFile(Server.Root() + QStringLiteral("/data.bin")), bytes);
    EXPECT_EQ(Events.FileSizes, QStringList{QString::number(bytes.size())});
    EXPECT_GT(Events.Traces, 1);
    EXPECT_EQ(Events.LastTraceBytes, bytes.size());
    // The upload goes to this hidden name first, and the rename at the end must leave nothing
    // behind.
    EXPECT_FALSE(QFile::exists(Server.Root() + QStringLiteral("/.data.bin.part")));
    WaitIdle();

    // Cleared so that the checks below speak of the download and not of the upload.
    Events.FileSizes.clear();
    Events.Traces = 0;
    const QString local = Server.Local(QStringLiteral("down.bin"));
    ASSERT_TRUE(Client.Download(QStringLiteral("data.bin"), local));
    ASSERT_TRUE(WaitEvent("OnFileReceived"));
    EXPECT_EQ(ReadFile(local), bytes);
    EXPECT_EQ(Client.BytesTransferred(), bytes.size());
    EXPECT_FALSE(Events.FileSizes.isEmpty());
    EXPECT_EQ(Events.FileSizes.front(), QString::number(bytes.size()));
    EXPECT_GT(Events.Traces, 1);
    EXPECT_EQ(QDir(QFileInfo(local).path()).entryList(QDir::Files).size(), 2);   // up.bin and down.bin only
}

TEST_F(MFtpServer, AsciiTransfersConvertLineEnds)
{
    Client.SetTransferMode(TMFtp::tmAscii);
    // Mixed line ends on purpose: a CR LF that is already there must not gain a second CR on its
    // way out.
    WriteFile(Server.Local(QStringLiteral("unix.txt")), "one\ntwo\r\nthree\n");
    WriteFile(Server.Root() + QStringLiteral("/dos.txt"), "x\r\ny\r\n");
    LogIn();
    ASSERT_TRUE(Client.Upload(Server.Local(QStringLiteral("unix.txt")), QStringLiteral("up.txt")));
    ASSERT_TRUE(WaitEvent("OnFileStored"));
    // The server keeps its own (Unix) line ends; the wire carried CR LF.
    EXPECT_EQ(ReadFile(Server.Root() + QStringLiteral("/up.txt")), QByteArray("one\ntwo\nthree\n"));
    WaitIdle();
    ASSERT_TRUE(Client.Download(QStringLiteral("dos.txt"), Server.Local(QStringLiteral("dos.txt"))));
    ASSERT_TRUE(WaitEvent("OnFileReceived"));
    // The opposite way: CR LF from the server becomes the local LF.
    EXPECT_EQ(ReadFile(Server.Local(QStringLiteral("dos.txt"))), QByteArray("x\ny\n"));
    EXPECT_TRUE(Server.Commands().contains(QStringLiteral("TYPE A")));
}

TEST_F(MFtpServer, AQueueStoresFilesInOrderAndGoesOnAfterAFailure)
{
    // Each file holds its own name, so the content shows which local file arrived under which
    // remote name.
    for (const char *name : {"1.txt", "2.txt", "3.txt"})
        WriteFile(Server.Local(QLatin1String(name)), QByteArray(name));
    LogIn();
    // The two lists belong together by position: 1.txt is stored as a.txt, 2.txt as b.txt and
    // 3.txt as c.txt.
    ASSERT_TRUE(Client.UploadFiles({Server.Local(QStringLiteral("1.txt")), Server.Local(QStringLiteral("2.txt")),
                                    Server.Local(QStringLiteral("3.txt"))},
                                   {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    ASSERT_TRUE(WaitEvent("OnFileStored", 3));
    WaitIdle();
    // The rename gives a file its final name, so the RNTO lines show the order in which uploads
    // finished.
    QStringList renamed;
    for (const QString &line : Server.Commands())
        if (line.startsWith(u"RNTO "))
            renamed << line.mid(5);
    EXPECT_EQ(renamed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(ReadFile(Server.Root() + QStringLiteral("/c.txt")), QByteArray("3.txt"));

    Events.Events.clear();
    // missing.txt was never written, so the second of the three uploads must fail.
    ASSERT_TRUE(Client.UploadFiles({Server.Local(QStringLiteral("1.txt")), Server.Local(QStringLiteral("missing.txt")),
                                    Server.Local(QStringLiteral("3.txt"))},
                                   {QStringLiteral("d.txt"), QStringLiteral("e.txt"), QStringLiteral("f.txt")}));
    // Two stored files are not enough: the client must be idle too, so that a late event would
    // still be seen.
    ASSERT_TRUE(WaitFor([&] { return Events.Count("OnFileStored") == 2 && !Client.Busy(); }));
    // The error stands between the two successes, so the third file was sent after the failure and
    // not before it.
    EXPECT_EQ(Events.Completions(), (std::vector<std::string>{"OnFileStored", "OnFtpError", "OnFileStored"}));
    EXPECT_TRUE(QFile::exists(Server.Root() + QStringLiteral("/f.txt")));
    EXPECT_FALSE(QFile::exists(Server.Root() + QStringLiteral("/e.txt")));
}

TEST_F(MFtpServer, AServerKilledDuringAnUploadLeavesTheOldFile)
{
    const QByteArray old = "the old content";
    WriteFile(Server.Root() + QStringLiteral("/page.php"), old);
    // 20 MiB leaves plenty to send when the server is killed a little after the first two.
    WriteFile(Server.Local(QStringLiteral("big.bin")), RandomBytes(20 * 1024 * 1024, 3));
    LogIn();
    bool killed = false;
    Events.Then["Trace"] = [&] {
        if (!killed && Events.LastTraceBytes > 2 * 1024 * 1024) {
            // Set before the kill, so a trace that comes later cannot enter this block again.
            killed = true;
            // Returns only when the process has ended, so the rest of the file meets a dead
            // server.
            Server.Kill();
        }
    };
    ASSERT_TRUE(Client.Upload(Server.Local(QStringLiteral("big.bin")), QStringLiteral("page.php")));
    ASSERT_TRUE(WaitEvent("OnFtpQuit"));
    EXPECT_TRUE(killed);
    EXPECT_TRUE(Events.Has("OnFtpError"));
    EXPECT_FALSE(Events.Has("OnFileStored"));
    // The unfinished bytes were going to a name of their own, so page.php is untouched until a
    // rename that never came.
    EXPECT_EQ(ReadFile(Server.Root() + QStringLiteral("/page.php")), old);
}

TEST_F(MFtpServer, AbortingADownloadKeepsTheSessionAndLeavesNoLocalFile)
{
    WriteFile(Server.Root() + QStringLiteral("/big.bin"), RandomBytes(20 * 1024 * 1024, 5));
    LogIn();
    bool aborted = false;
    // Aborts from inside the first trace, while data is certain to be on its way; the flag keeps
    // later traces from aborting again.
    Events.Then["Trace"] = [&] {
        if (!aborted) {
            aborted = true;
            EXPECT_TRUE(Client.Abort());
        }
    };
    const QString local = Server.Local(QStringLiteral("big.bin"));
    ASSERT_TRUE(Client.Download(QStringLiteral("big.bin"), local));
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnAborted") || Events.Has("OnFtpError"); }));
    EXPECT_TRUE(Events.Has("OnAborted"));
    EXPECT_FALSE(Events.Has("OnFileReceived"));
    // Hidden files are listed too, because a partly received file could have a name that starts
    // with a dot.
    EXPECT_TRUE(QDir(QFileInfo(local).path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(Client.LoggedIn());
    WaitIdle();
    // A listing after the abort shows that the replies still match the commands and that the next
    // data connection works.
    ListNow();
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("big.bin")});
    EXPECT_TRUE(Server.Commands().contains(QStringLiteral("ABOR")));
}

TEST_F(MFtpServer, ACommandDuringATransferIsRefusedAndSendsNothing)
{
    WriteFile(Server.Local(QStringLiteral("big.bin")), RandomBytes(4 * 1024 * 1024, 9));
    LogIn();
    bool tried = false;
    // Starts as true, so the check below passes only if the call really returned false.
    bool accepted = true;
    Events.Then["Trace"] = [&] {
        if (!tried) {
            tried = true;
            // Exactly one new log line, and that one a refusal: a command that was sent would have
            // added its own line.
            const qsizetype lines = Events.Log.size();
            accepted = Client.DeleteFile(QStringLiteral("other.txt"));
            EXPECT_EQ(Events.Log.size(), lines + 1);
            EXPECT_TRUE(Events.Log.last().startsWith(u"Refused"));
        }
    };
    ASSERT_TRUE(Client.Upload(Server.Local(QStringLiteral("big.bin")), QStringLiteral("big.bin")));
    ASSERT_TRUE(WaitEvent("OnFileStored"));
    EXPECT_TRUE(tried);
    EXPECT_FALSE(accepted);
    // The server's log confirms it from the other side.
    for (const QString &line : Server.Commands())
        EXPECT_FALSE(line.startsWith(u"DELE")) << line.toStdString();
}

TEST_F(MFtpServer, UploadsKeepTheTargetsPermissionBits)
{
    WriteFile(Server.Root() + QStringLiteral("/run.sh"), "old");
    ::chmod(QFile::encodeName(Server.Root() + QStringLiteral("/run.sh")).constData(), 0755);
    WriteFile(Server.Local(QStringLiteral("run.sh")), "#!/bin/sh\necho new\n");
    LogIn();
    // Gives the client the folder's entries, run.sh among them, before it replaces the file.
    ListNow();
    ASSERT_TRUE(Client.Upload(Server.Local(QStringLiteral("run.sh")), QStringLiteral("run.sh")));
    ASSERT_TRUE(WaitEvent("OnFileStored"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Server.Root() + QStringLiteral("/run.sh")).constData(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission and special bits. The new
    // file would otherwise have whatever bits the server gives to a newly made one.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(ReadFile(Server.Root() + QStringLiteral("/run.sh")), QByteArray("#!/bin/sh\necho new\n"));
}

TEST_F(MFtpServer, UnsafeNamesAreRefusedAndUtf8NamesRoundTrip)
{
    LogIn();
    // Sent as it stands, the line break would end this command and make "DELE x" a second one.
    EXPECT_FALSE(Client.DeleteFile(QStringLiteral("a\r\nDELE x")));
    EXPECT_TRUE(Events.Has("OnFtpError"));
    // The zero character is added as a QChar, since it has to be part of the name and not the end
    // of a literal.
    EXPECT_FALSE(Client.MakeDirectory(QStringLiteral("nul") + QChar(0) + QStringLiteral("x")));
    WaitIdle();
    // Refusing must happen before anything is sent, so neither verb may appear in the server's
    // log.
    for (const QString &line : Server.Commands()) {
        EXPECT_FALSE(line.startsWith(u"DELE")) << line.toStdString();
        EXPECT_FALSE(line.startsWith(u"MKD")) << line.toStdString();
    }

    // Letters that take two and three bytes in UTF-8, and some that no single Western code page
    // holds.
    const QString name = QString::fromUtf8("Grüße € 日本.txt");
    WriteFile(Server.Local(QStringLiteral("u.txt")), "utf");
    ASSERT_TRUE(Client.Upload(Server.Local(QStringLiteral("u.txt")), name));
    ASSERT_TRUE(WaitEvent("OnFileStored"));
    EXPECT_TRUE(QFile::exists(Server.Root() + u'/' + name));
    WaitIdle();
    ListNow();
    // The name went out with the upload and now comes back through a listing; the download then
    // sends it once more.
    EXPECT_EQ(FileNames(), QStringList{name});
    ASSERT_TRUE(Client.Download(name, Server.Local(QStringLiteral("back.txt"))));
    ASSERT_TRUE(WaitEvent("OnFileReceived"));
    EXPECT_EQ(ReadFile(Server.Local(QStringLiteral("back.txt"))), QByteArray("utf"));
}

// The server on the IPv6 loopback: both kinds of data connection.
class MFtpIpv6 : public MFtpServer {
protected:
    QStringList ServerOptions() const override { return {QStringLiteral("--address"), QStringLiteral("::1")}; }
};

TEST_F(MFtpIpv6, ListsPassiveAndActive)
{
    WriteFile(Server.Root() + QStringLiteral("/six.txt"), "6");
    // Replaces the IPv4 address that the fixture's SetUp gave; the port stays the same.
    Client.SetServer(QStringLiteral("::1"));
    LogIn();
    ListNow();
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("six.txt")});
    Client.SetPassive(false);
    ListNow();
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("six.txt")});
    // Protocol number 2 stands for IPv6 in EPRT, so the active listing really offered an IPv6
    // address.
    EXPECT_FALSE(Server.Commands().filter(QStringLiteral("EPRT |2|::1|")).isEmpty());
}

// The client working in a thread of its own, as the publisher runs it.
TEST_F(MFtpServer, WorksInAWorkerThread)
{
    WriteFile(Server.Root() + QStringLiteral("/w.txt"), "w");
    QThread worker;
    worker.start();
    // Made without a parent, as moveToThread requires, and on the heap, because it has to be
    // deleted in the worker thread.
    auto *client = new TMFtp;
    ftptest::SetUp(*client, Server.Port());
    client->SetPassive(true);
    // Written in the worker and read here, so these must be atomic.
    std::atomic<int> listings{0};
    std::atomic<bool> loggedIn{false};
    std::atomic<Qt::HANDLE> eventThread{nullptr};
    client->SetOnLoggedIn(TMethod(QStringLiteral("in"), std::function<TMFtp::TNotifyEvent>([&](QObject *Sender) {
                                      eventThread = QThread::currentThreadId();
                                      loggedIn = true;
                                      // The list is started from the log-in's own handler, so the
                                      // chain runs in the worker without help from this thread.
                                      static_cast<TMFtp *>(Sender)->List();
                                  })));
    client->RegisterView({nullptr, [&] { ++listings; }, nullptr});
    // The last step of the setup: from here on the client is touched only through calls posted to
    // its thread.
    client->moveToThread(&worker);
    QMetaObject::invokeMethod(client, [client] { client->Login(); });
    // This wait turns the test thread's loop, while the client is driven by the worker's.
    ASSERT_TRUE(WaitFor([&] { return listings.load() == 1; }));
    EXPECT_NE(eventThread.load(), QThread::currentThreadId());
    // Deletes the client in its own thread, while that thread's loop still runs, and blocks until
    // it is gone. The handlers refer to locals of this test, so none may run after it returns.
    QMetaObject::invokeMethod(client, [client] { delete client; }, Qt::BlockingQueuedConnection);
    // A QThread must not be destroyed while it runs, so the loop is told to end and then waited
    // for.
    worker.quit();
    worker.wait();
}

// A folder where the user may overwrite files but make none.
class MFtpLockedFolder : public MFtpServer {
protected:
    QStringList ServerOptions() const override { return {QStringLiteral("--no-new-files"), QStringLiteral("locked")}; }
};

TEST_F(MFtpLockedFolder, TakesTheUploadByDirectStore)
{
    // Made by the test itself on the disk, since the server allows no new files in this folder.
    QDir(Server.Root()).mkpath(QStringLiteral("locked"));
    WriteFile(Server.Root() + QStringLiteral("/locked/page.php"), "old");
    WriteFile(Server.Local(QStringLiteral("page.php")), "new");
    LogIn();
    // The option names the folder relative to the root, so the upload has to happen inside it.
    ASSERT_TRUE(Client.ChangeDirectory(QStringLiteral("locked")));
    ASSERT_TRUE(WaitEvent("OnDirectoryChanged"));
    WaitIdle();
    ASSERT_TRUE(Client.Upload(Server.Local(QStringLiteral("page.php")), QStringLiteral("page.php")));
    ASSERT_TRUE(WaitFor([&] { return Events.Has("OnFileStored") || Events.Has("OnFtpError"); }));
    EXPECT_TRUE(Events.Has("OnFileStored"));
    EXPECT_EQ(ReadFile(Server.Root() + QStringLiteral("/locked/page.php")), QByteArray("new"));
    const QStringList commands = Server.Commands();
    // The usual way is tried first and refused, because the .part file would be a new one. The
    // client then writes straight over page.php, which exists and may be overwritten.
    EXPECT_TRUE(commands.contains(QStringLiteral("STOR .page.php.part")));
    EXPECT_TRUE(commands.contains(QStringLiteral("STOR page.php")));
}

} // namespace
