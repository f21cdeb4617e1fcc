// The client's bulk side against real servers on loopback: what FEAT turns on (HOST, UTF-8,
// MLSD, MODE Z, digests), stores with and without compression, resuming with REST and APPE,
// listings, times and an abort. The servers' command logs are the witness.
#include "FtpBulkSession.h"

#include "ProftpdTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using platform::ftp::EFtpBulk;
using platform::ftp::TFtpBulkOptions;
using platform::ftp::TFtpBulkSession;

// Source-like text: words of a small vocabulary, which deflates to about a third.
QByteArray TextBytes(int Size)
{
    static const char *const words[] = {"$value", "echo", "function", "return", "array(", ");", "if", "else", "{", "}",
                                        "$this->", "foreach", "as", "=>", "'name'", "null", "true", "<?php", "//", "\n"};
    QByteArray bytes;
    bytes.reserve(Size + 16);
    // The seed is fixed, so each run stores the same bytes and a failure can be repeated. It must
    // not be zero, because these xor-shift steps would then yield zero for ever.
    quint32 x = 88172645u;
    while (bytes.size() < Size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += words[x % 20];
        bytes += (x >> 8) % 9 == 0 ? '\n' : ' ';
        bytes += QByteArray::number((x >> 12) % 1000);
    }
    // The loop stops at or just past Size. The last round can start at Size - 1 and add at most 12
    // bytes (an 8-letter word, a separator, three digits), so the 16 spare bytes reserved are
    // enough and the cut gives exactly Size.
    bytes.truncate(Size);
    return bytes;
}

// Takes the low byte of each xor-shift step, which leaves deflate nothing to shorten. The bytes
// are the same on each run, and a piece sent from a wrong offset would not match its neighbours.
QByteArray NoiseBytes(int Size)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (int i = 0; i < Size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// The return type has to be void for ASSERT_TRUE, which on failure leaves this helper only, not
// the calling test. The file is closed on return, so the bytes are on disk before a session reads
// them.
void Write(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Bytes);
}

// A file that cannot be opened reads as empty, so comparing it with non-empty expected bytes fails
// the test instead of stopping it.
QByteArray Read(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ties a server to the sessions that talk to it. TServer must offer Port() and static User and
// Password. Sessions get the address of Abort and a callback that captures this, so a Bulk has to
// outlive the sessions opened through it.
template <class TServer>
struct Bulk {
    explicit Bulk(TServer &AServer) : Server(AServer) {}
    TServer &Server;
    std::atomic<bool> Abort{false};
    QStringList Log;

    TFtpBulkOptions Options() const
    {
        TFtpBulkOptions options;
        options.Host = QStringLiteral("127.0.0.1");
        options.Port = Server.Port();
        options.User = QLatin1String(TServer::User);
        options.Password = QLatin1String(TServer::Password);
        options.NoCompressExtensions = {QStringLiteral(".zip"), QStringLiteral(".png")};
        return options;
    }
    // Returns a session that is already logged in; an exception from its Open passes to the test,
    // and the unique_ptr frees the session on the way.
    std::unique_ptr<TFtpBulkSession> Open(const TFtpBulkOptions &Options)
    {
        auto session = std::make_unique<TFtpBulkSession>(Options, &Abort, [this](const QString &Line) { Log << Line; });
        session->Open();
        return session;
    }
    // Looks for a part of a line. The tests put "> " before what the client sent and "< " before
    // what the server answered, to tell the two apart.
    bool Logged(const QString &Text) const
    {
        for (const QString &line : Log)
            if (line.contains(Text))
                return true;
        return false;
    }
};

// Counts whole command lines, argument included, after trimming: "REST 99999" does not match "REST
// 999990".
int CountVerb(const QStringList &Commands, const QString &Line)
{
    return int(std::count_if(Commands.begin(), Commands.end(), [&](const QString &C) { return C.trimmed() == Line; }));
}

// googletest builds a new fixture for each test, so the exact command counts below start from a
// server object of their own. A failed assertion in SetUp keeps the test body from running.
struct ProftpdBulkTest : ::testing::Test {
    ftptest::TProftpdServer Server;
    void SetUp() override
    {
        FTP_REQUIRE_PROFTPD();
        ASSERT_TRUE(Server.Start());
    }
};

TEST_F(ProftpdBulkTest, CompressesTextButNotPackedFilesAndBothArriveIntact)
{
    Bulk<ftptest::TProftpdServer> bulk(Server);
    const QByteArray text = TextBytes(3 * 1024 * 1024);
    const QByteArray packed = NoiseBytes(1024 * 1024);
    Write(Server.Local(QStringLiteral("page.php")), text);
    Write(Server.Local(QStringLiteral("pack.zip")), packed);
    auto session = bulk.Open(bulk.Options());
    EXPECT_TRUE(bulk.Logged(QStringLiteral("> HOST 127.0.0.1")));
    EXPECT_TRUE(bulk.Logged(QStringLiteral("< 220 HOST command successful")));
    EXPECT_TRUE(session->ListsExactTimes());
    session->Store(Server.Local(QStringLiteral("page.php")), QStringLiteral("/page.php"), 0, true, true);
    session->Store(Server.Local(QStringLiteral("pack.zip")), QStringLiteral("/pack.zip"), 0, true, true);
    EXPECT_TRUE(session->Verify(Server.Local(QStringLiteral("page.php")), QStringLiteral("/page.php")));
    session->Close();

    const QStringList commands = Server.Commands();
    const qsizetype modeZ = commands.indexOf(QStringLiteral("MODE Z"));
    const qsizetype modeS = commands.indexOf(QStringLiteral("MODE S"));
    const qsizetype storePage = commands.indexOf(QStringLiteral("STOR /page.php"));
    const qsizetype storeZip = commands.indexOf(QStringLiteral("STOR /pack.zip"));
    // indexOf gives -1 for a command that was never sent, and -1 would pass as the smallest number
    // in the chain below. This check rules that out for MODE Z; the chain itself fails if one of
    // the others is missing.
    ASSERT_GE(modeZ, 0) << commands.join(u'\n').toStdString();
    EXPECT_TRUE(modeZ < storePage && storePage < modeS && modeS < storeZip);
    EXPECT_EQ(Read(Server.Root() + QStringLiteral("/page.php")), text);
    EXPECT_EQ(Read(Server.Root() + QStringLiteral("/pack.zip")), packed);
    EXPECT_EQ(CountVerb(commands, QStringLiteral("HASH /page.php")), 1);

    // The switch turns compression off, HOST likewise.
    bulk.Log.clear();
    TFtpBulkOptions plain = bulk.Options();
    plain.NoZlib = true;
    plain.NoHost = true;
    auto second = bulk.Open(plain);
    second->Store(Server.Local(QStringLiteral("page.php")), QStringLiteral("/again.php"), 0, true, true);
    second->Close();
    // The server's command list spans both sessions, so a count still at 1 means that the second
    // one sent no MODE Z.
    EXPECT_EQ(CountVerb(Server.Commands(), QStringLiteral("MODE Z")), 1);
    EXPECT_EQ(CountVerb(Server.Commands(), QStringLiteral("HOST 127.0.0.1")), 1);
    EXPECT_EQ(Read(Server.Root() + QStringLiteral("/again.php")), text);
}

TEST_F(ProftpdBulkTest, ResumesWithRestAndAppendAndKeepsTimes)
{
    Bulk<ftptest::TProftpdServer> bulk(Server);
    const QByteArray bytes = NoiseBytes(400000);
    Write(Server.Local(QStringLiteral("data.bin")), bytes);
    // Both remote files start as true prefixes of the local one, as a broken upload would leave
    // them. 250000 and 300001 bytes remain to be sent, and only a resume at the exact offset gives
    // back the original.
    Write(Server.Root() + QStringLiteral("/appended.bin"), bytes.left(150000));
    Write(Server.Root() + QStringLiteral("/restarted.bin"), bytes.left(99999));
    auto session = bulk.Open(bulk.Options());
    EXPECT_EQ(session->Size(QStringLiteral("/appended.bin")), 150000);
    session->Store(Server.Local(QStringLiteral("data.bin")), QStringLiteral("/appended.bin"), 150000, true, true);
    session->Store(Server.Local(QStringLiteral("data.bin")), QStringLiteral("/restarted.bin"), 99999, false, true);
    // A time in whole seconds, since FTP time stamps may carry no fraction. It is set after the
    // stores because writing to the file would change its time again.
    const QDateTime when = QDateTime(QDate(2020, 2, 29), QTime(13, 14, 15), Qt::UTC);
    EXPECT_TRUE(session->SetModified(QStringLiteral("/appended.bin"), when));
    EXPECT_EQ(session->Modified(QStringLiteral("/appended.bin")), when);
    const auto entries = session->ListFolder(QStringLiteral("/"));
    const auto listed = std::find_if(entries.begin(), entries.end(), [](const auto &E) { return E.Name == QLatin1String("appended.bin"); });
    // Has to be an ASSERT: the lines below dereference the iterator.
    ASSERT_NE(listed, entries.end());
    EXPECT_TRUE(listed->ExactTime);
    EXPECT_EQ(listed->Modified, when);
    EXPECT_EQ(listed->Size, 400000);
    // A folder that does not exist lists as empty and raises no exception.
    EXPECT_TRUE(session->ListFolder(QStringLiteral("/no/such/folder")).isEmpty());
    session->Close();

    const QStringList commands = Server.Commands();
    EXPECT_EQ(CountVerb(commands, QStringLiteral("APPE /appended.bin")), 1);
    EXPECT_EQ(CountVerb(commands, QStringLiteral("REST 99999")), 1);
    EXPECT_EQ(Read(Server.Root() + QStringLiteral("/appended.bin")), bytes);
    EXPECT_EQ(Read(Server.Root() + QStringLiteral("/restarted.bin")), bytes);
}

TEST_F(ProftpdBulkTest, AbortSendsAborAndTheSessionGoesOn)
{
    Bulk<ftptest::TProftpdServer> bulk(Server);
    Write(Server.Local(QStringLiteral("slow.bin")), NoiseBytes(2 * 1024 * 1024));
    TFtpBulkOptions options = bulk.Options();
    // At 64 KiB a second the 2 MiB file would need about 32 seconds, so the abort falls well
    // inside the transfer.
    options.BandwidthBytesPerSecond = 64 * 1024;
    qint64 atAbort = -1, last = 0;
    TFtpBulkSession session(options, &bulk.Abort, [&](const QString &Line) { bulk.Log << Line; }, [&](qint64 Bytes) {
        last = Bytes;
        // Only the first report at or past 128 KiB is recorded. Without the atAbort test, later
        // reports would move atAbort along with last, and the difference checked below would
        // always be zero.
        if (Bytes >= 128 * 1024 && atAbort < 0) {
            atAbort = Bytes;
            bulk.Abort = true;
        }
    });
    session.Open();
    try {
        session.Store(Server.Local(QStringLiteral("slow.bin")), QStringLiteral("/slow.bin"), 0, true, false);
        ADD_FAILURE() << "the store was not stopped";
    } catch (const EFtpBulk &error) {
        EXPECT_TRUE(error.Aborted());
    }
    // At most 64 KiB may still be reported after the flag is raised: an abort at 131072 bytes
    // allows a last count of up to 196608.
    EXPECT_LE(last - atAbort, 64 * 1024);
    // The session was given this flag's address, so it is lowered before the session is used
    // again.
    bulk.Abort = false;
    EXPECT_TRUE(session.IsOpen());
    EXPECT_GE(session.Size(QStringLiteral("/slow.bin")), 0) << bulk.Log.join(u'\n').toStdString();   // the control connection still answers
    session.Close();
    EXPECT_EQ(CountVerb(Server.Commands(), QStringLiteral("ABOR")), 1);
}

TEST(FtpBulkPyftpdlib, PlainServerGetsNoCompressionAndActiveModeWorks)
{
    FTP_REQUIRE_SERVER();
    ftptest::TFtpServer server;
    ASSERT_TRUE(server.Start());
    Bulk<ftptest::TFtpServer> bulk(server);
    const QByteArray text = TextBytes(200000);
    Write(server.Local(QStringLiteral("a.txt")), text);
    TFtpBulkOptions options = bulk.Options();
    options.Passive = false;
    auto session = bulk.Open(options);
    // ".txt" is not among the extensions excluded in Options(), so the name is not what rules
    // compression out here.
    EXPECT_FALSE(session->CanCompress(server.Local(QStringLiteral("a.txt")), text.size()));
    session->MakeFolder(QStringLiteral("/x"));
    session->MakeFolder(QStringLiteral("/x"));   // there already: fine
    session->Store(server.Local(QStringLiteral("a.txt")), QStringLiteral("/x/a.txt"), 0, true, true);
    session->Rename(QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt"));
    // One entry means that the rename left no old name behind and that the store left no temporary
    // file in the folder.
    EXPECT_EQ(session->ListFolder(QStringLiteral("/x")).size(), 1);
    session->Close();
    EXPECT_EQ(Read(server.Root() + QStringLiteral("/x/b.txt")), text);
    EXPECT_EQ(server.Count(QStringLiteral("MODE")), 0);
    // In active mode the client names the address for the data connection with PORT, so this shows
    // that Passive = false took effect.
    EXPECT_GE(server.Count(QStringLiteral("PORT")), 1);
    EXPECT_EQ(server.Count(QStringLiteral("HOST")), 0);   // pyftpdlib does not list it

    // A refused log-in is an error with the server's code, not a lost connection.
    options.Password = QStringLiteral("wrong");
    TFtpBulkSession refused(options, &bulk.Abort, {});
    try {
        refused.Open();
        ADD_FAILURE() << "logged in with a wrong password";
    } catch (const EFtpBulk &error) {
        // 530 is FTP's reply for "not logged in".
        EXPECT_EQ(error.Code(), 530);
        EXPECT_FALSE(error.Lost());
    }
}

} // namespace
