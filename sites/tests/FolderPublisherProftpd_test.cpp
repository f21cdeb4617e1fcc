// The folder publisher against proftpd on loopback: compressed transfers, HOST, and connections
// that break under a running upload. proftpd's command log is the witness.
#include "PublisherTestSupport.h"

#include <QRegularExpression>

#include <thread>

namespace {

using namespace publishtest;
using ProftpdPublisherTest = PublisherFixture<ftptest::TProftpdServer>;

// Source-like text: words of a small vocabulary.
QByteArray SourceText(int Size)
{
    // Twenty entries, matching the modulus in the loop below. A change to the list needs the same
    // change there, or entries go unused or the index runs past the end.
    static const char *const words[] = {"$value", "echo", "function", "return", "array(", ");", "if", "else", "{", "}",
                                        "$this->", "foreach", "as", "=>", "'name'", "null", "true", "<?php", "//", "\n"};
    QByteArray bytes;
    // The xorshift state starts from a fixed seed, so repeated runs build the same bytes. The seed
    // must not be zero, because the generator would then yield nothing but zeros.
    quint32 x = 88172645u;
    while (bytes.size() < Size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += words[x % 20];
        bytes += ' ';
        bytes += QByteArray::number((x >> 12) % 1000);
    }
    // The loop appends a whole word and number at a time and can overshoot, so the text is cut to
    // exactly Size bytes.
    bytes.truncate(Size);
    return bytes;
}

// Bytes without a usable pattern, the low eight bits of successive generator states, so that
// compression gains nothing on them. With the fixed seed a shorter result is a prefix of a longer
// one.
QByteArray Noise(int Size)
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

TEST_F(ProftpdPublisherTest, TextGoesCompressedPackedFilesPlainAndHostIsSent)
{
    const QByteArray text = SourceText(600000);
    const QByteArray packed = Noise(300000);
    // Twenty bytes repeated 100000 times, 2,000,000 bytes in all, make the extreme case for
    // compression. The run still has to end with an exact copy, by way of a plain second upload.
    const QByteArray repetitive = QByteArray("the same line again\n").repeated(100000);
    Write(Local(QStringLiteral("page.php")), text);
    Write(Local(QStringLiteral("pack.zip")), packed);
    Write(Local(QStringLiteral("same.txt")), repetitive);
    const TRun run = Publish(Job());
    ASSERT_EQ(run.Result, TPublishResult::Completed) << run.Error.toStdString() << run.Events.filter(QRegularExpression(QStringLiteral("^[0-3]:(?!2:)"))).join(u'\n').toStdString();
    EXPECT_EQ(Read(Remote(QStringLiteral("page.php"))), text);
    EXPECT_EQ(Read(Remote(QStringLiteral("pack.zip"))), packed);
    EXPECT_EQ(Read(Remote(QStringLiteral("same.txt"))), repetitive);
    // proftpd's inflating loses text this repetitive: it fails the store or keeps a damaged copy.
    EXPECT_TRUE(run.Logged(QStringLiteral("Compressed upload of same.txt failed, sending it uncompressed"))
                || run.Logged(QStringLiteral("Compressed upload of same.txt arrived damaged, sending it uncompressed")));
    // This is a copy of the log taken between the two runs. Its length later marks where the
    // commands of the second run begin.
    const QStringList commands = Server.Commands();
    // The transfer mode in force for a store: the last MODE before it (MODE S from the start).
    const auto modeOf = [&commands](const QString &Store) {
        // Starts from the last store of that name, because a transfer mode stays in force until
        // the next MODE command. A file stored twice is thus judged by its final attempt.
        const qsizetype at = commands.lastIndexOf(Store);
        if (at < 0)
            return QStringLiteral("not sent");
        for (qsizetype i = at - 1; i >= 0; --i)
            if (commands[i].startsWith(QLatin1String("MODE ")))
                return commands[i];
        return QStringLiteral("MODE S");
    };
    EXPECT_EQ(modeOf(QStringLiteral("STOR /site/.page.php.part")), QStringLiteral("MODE Z")) << commands.join(u'\n').toStdString();
    EXPECT_EQ(modeOf(QStringLiteral("STOR /site/.pack.zip.part")), QStringLiteral("MODE S"));
    EXPECT_TRUE(commands.contains(QStringLiteral("HOST 127.0.0.1")));
    EXPECT_TRUE(run.Logged(QStringLiteral("3:< 220 HOST command successful")));
    // The digest check ran on every file.
    EXPECT_EQ(commands.filter(QStringLiteral("HASH /site/")).size(), 3);

    TPublishJob job = Job();
    job.Connection.NoZlib = true;
    job.Connection.NoHost = true;
    // The server keeps one growing log, so skipping the first run's entries leaves only what the
    // second run sent. Without this the earlier MODE Z and HOST would fail the checks below.
    const int before = int(commands.size());
    ASSERT_EQ(Publish(job).Result, TPublishResult::Completed);
    const QStringList second = Server.Commands().mid(before);
    EXPECT_FALSE(second.contains(QStringLiteral("MODE Z")));
    EXPECT_FALSE(second.contains(QStringLiteral("HOST 127.0.0.1")));
    EXPECT_EQ(Read(Remote(QStringLiteral("page.php"))), text);
}

// Checking a published tree reads one listing per folder; a SIZE or MDTM per file would make a
// check of a large site as slow as the round trips to the server.
TEST_F(ProftpdPublisherTest, CheckingAnUnchangedTreeListsEachFolderOnceAndAsksNothingPerFile)
{
    const QStringList files{QStringLiteral("index.php"), QStringLiteral("a/one.php"), QStringLiteral("a/two.css"),
                            QStringLiteral("a/b/three.js"), QStringLiteral("c/four.html"), QStringLiteral("c/notes")};
    // The sizes follow from the name lengths: "a/b/three.js" has 12 characters and starts with
    // 3000 + 1200 = 4200 bytes, so the 9000 bytes written later are sure to change its size.
    for (const QString &name : files)
        Write(Local(name), SourceText(3000 + int(name.size()) * 100));
    TPublishJob job = Job();
    job.Connection.NoZlib = true;
    ASSERT_EQ(Publish(job).Result, TPublishResult::Completed);

    // The job of the first publish is reused, so NoZlib stays set. With Replace off, files that
    // match their remote copies are not candidates for upload, which is what gives the unchanged
    // round its expected zero.
    job.Replace = false;
    job.CheckOnly = true;
    struct TCase {
        const char *What;
        QString Changed;   // a file edited before the check, empty for none
    };
    for (const TCase &c : {TCase{"nothing changed", {}}, TCase{"one file grew", QStringLiteral("a/b/three.js")}}) {
        SCOPED_TRACE(c.What);
        if (!c.Changed.isEmpty())
            Write(Local(c.Changed), SourceText(9000));
        // Measured anew in each round, so the listings of the first check are not counted again in
        // the second.
        const int before = int(Server.Commands().size());
        const TRun run = Publish(job);
        ASSERT_EQ(run.Result, TPublishResult::Checked) << run.Error.toStdString();
        const QStringList commands = Server.Commands().mid(before);
        EXPECT_TRUE(commands.filter(QRegularExpression(QStringLiteral("^(SIZE|MDTM) "))).isEmpty())
            << commands.join(u'\n').toStdString();
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^MLSD "))).size(), 4)   // site, a, a/b, c
            << commands.join(u'\n').toStdString();
        EXPECT_TRUE(commands.filter(QRegularExpression(QStringLiteral("^(STOR|APPE|MKD|DELE|RNFR|MFMT) "))).isEmpty());
        const QStringList would = run.Events.filter(QStringLiteral("Would upload"));
        EXPECT_EQ(would.size(), c.Changed.isEmpty() ? 0 : 1) << would.join(u'\n').toStdString();
        // A failed EXPECT does not end the test, and first() needs a list that is not empty, so
        // the size is tested again here.
        if (!c.Changed.isEmpty() && !would.isEmpty()) {
            EXPECT_TRUE(would.first().contains(c.Changed));
        }
    }
}

TEST_F(ProftpdPublisherTest, AKilledSessionIsReconnectedAndTheFileResumed)
{
    // 20 MiB at the limit of 8 MiB/s take about 2.5 seconds, which leaves ample time to break the
    // connection once the first megabyte has gone.
    const QByteArray bytes = Noise(20 * 1024 * 1024);
    Write(Local(QStringLiteral("movie.zip")), bytes);
    Write(Remote(QStringLiteral("movie.zip")), "the old movie");
    TPublishJob job = Job();
    job.Connection.BandwidthBytesPerSecond = 8 * 1024 * 1024;
    job.Connection.TimeOutSeconds = 20;
    // -1 means that nothing was killed yet. The callback then stores what KillSessions returned,
    // even a 0, so the kill is tried once only and a kill that hit nothing shows up in the check
    // for at least 1.
    int killed = -1;
    QByteArray targetAtKill;
    const TRun run = Publish(job, [&](int Kind, const QString &Text) {
        if (Kind == pekProgress && killed < 0 && Text.section(u' ', 1, 1).toLongLong() >= 1024 * 1024) {
            killed = Server.KillSessions();
            // Read in the middle of the upload: the new bytes go to the ".part" name, so the
            // published file has to be the old one until the final rename.
            targetAtKill = Read(Remote(QStringLiteral("movie.zip")));
        }
    });
    ASSERT_EQ(run.Result, TPublishResult::Completed) << run.Error.toStdString() << run.Events.join(u'\n').toStdString();
    EXPECT_GE(killed, 1);
    EXPECT_EQ(targetAtKill, "the old movie");
    EXPECT_TRUE(run.Logged(QStringLiteral("Reconnecting, attempt 1 of 2")));
    const QStringList commands = Server.Commands();
    // One append means that the new session continued the partial copy. The comparison of the
    // whole file further down shows that the two pieces joined at the right byte.
    EXPECT_EQ(commands.filter(QStringLiteral("APPE /site/.movie.zip.part")).size(), 1)
        << commands.join(u'\n').toStdString() << run.Events.filter(QRegularExpression(QStringLiteral("^[0-3]:(?!2:)"))).join(u'\n').toStdString();
    EXPECT_EQ(Read(Remote(QStringLiteral("movie.zip"))), bytes);
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral(".movie.zip.part"))));
}

TEST_F(ProftpdPublisherTest, AServerGoneForGoodFailsAndTheNextRunAppends)
{
    // 6 MiB at 4 MiB/s last about 1.5 seconds, so the stop at 1 MiB falls well inside the
    // transfer.
    const QByteArray bytes = Noise(6 * 1024 * 1024);
    Write(Local(QStringLiteral("archive.bin")), bytes);
    TPublishJob job = Job();
    job.Connection.BandwidthBytesPerSecond = 4 * 1024 * 1024;
    bool stopped = false;
    const TRun failed = Publish(job, [&](int Kind, const QString &Text) {
        if (Kind == pekProgress && !stopped && Text.section(u' ', 1, 1).toLongLong() >= 1024 * 1024) {
            stopped = true;
            Server.Stop();
        }
    });
    EXPECT_EQ(failed.Result, TPublishResult::Failed);
    EXPECT_FALSE(failed.Error.isEmpty());
    // The second attempt is the last one allowed, so this line shows that the run used up its
    // retries before it gave up.
    EXPECT_TRUE(failed.Logged(QStringLiteral("Reconnecting, attempt 2 of 2")));
    // QFileInfo reports size 0 for a file that does not exist, so the assertion below also covers
    // a partial copy that is gone.
    const qint64 partial = QFileInfo(Remote(QStringLiteral(".archive.bin.part"))).size();
    ASSERT_GT(partial, 0);
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral("archive.bin"))));

    ASSERT_TRUE(Server.Start());
    // Starting over from Job() drops the bandwidth limit set for the first run.
    job = Job();
    const TRun resumed = Publish(job);
    ASSERT_EQ(resumed.Result, TPublishResult::Completed) << resumed.Error.toStdString();
    // The offset has to equal the bytes that reached the server's disk, not the count the client
    // believed it had sent; anything else would leave a gap or a doubled stretch in the file.
    EXPECT_TRUE(resumed.Logged(QStringLiteral("Resuming archive.bin from byte %1").arg(partial)));
    EXPECT_TRUE(Server.Commands().contains(QStringLiteral("APPE /site/.archive.bin.part")));
    EXPECT_EQ(Read(Remote(QStringLiteral("archive.bin"))), bytes);
}

} // namespace
