// The folder publisher against a real FTP server (pyftpdlib) on loopback: the tree it sends, what
// it skips, "only newer" runs, checking, aborting, resuming a partial copy and the delete options.
// The server's command log is the witness of what went over the wire.
#include "PublisherTestSupport.h"

#include <thread>

namespace {

using namespace publishtest;
using PublisherTest = PublisherFixture<ftptest::TFtpServer>;

// Links are treated by what they point to: a link to a folder is skipped and logged, while a link
// to a file is sent as an ordinary file with the content of its target.
TEST_F(PublisherTest, SendsTheTreeAndLeavesOutTemporaryCopiesAndLinkedFolders)
{
    Write(Local(QStringLiteral("index.php")), "<?php echo 1;");
    Write(Local(QStringLiteral("README")), "no extension");
    Write(Local(QStringLiteral("pack.zip")), QByteArray(3000, 'z'));
    Write(Local(QStringLiteral("scratch.tmp")), "temporary");
    Write(Local(QStringLiteral("123temp.php")), "run copy");
    Write(Local(QStringLiteral("css/deep/er/site.css")), "body{}");
    Write(Local(QStringLiteral("img/logo.PNG")), QByteArray(70000, '\x89'));
    Write(Server.Local(QStringLiteral("elsewhere/secret.txt")), "not for the site");
    ASSERT_TRUE(QFile::link(Server.Local(QStringLiteral("elsewhere")), Local(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(Local(QStringLiteral("index.php")), Local(QStringLiteral("alias.php"))));

    const TRun run = Publish(Job());
    ASSERT_EQ(run.Result, TPublishResult::Completed) << run.Error.toStdString();

    // The expectation is the local tree less what has to stay behind: two temporary copies and the
    // file reached through the linked folder. Six files remain, the alias among them, and
    // FilesSent has to agree with that number.
    auto expected = Tree(Local());
    expected.erase(QStringLiteral("scratch.tmp"));
    expected.erase(QStringLiteral("123temp.php"));
    expected.erase(QStringLiteral("linked/secret.txt"));
    EXPECT_EQ(Tree(Remote()), expected);   // names as they are (logo.PNG), no ".part" left, the link's content
    EXPECT_EQ(Read(Remote(QStringLiteral("alias.php"))), "<?php echo 1;");
    EXPECT_TRUE(run.Logged(QStringLiteral("Skipped link to a folder: linked")));
    EXPECT_TRUE(Sent("MKD").contains(QStringLiteral("/site/css/deep/er")));
    // Each file travelled under its temporary name and was renamed into place.
    EXPECT_TRUE(Sent("STOR").contains(QStringLiteral("/site/css/deep/er/.site.css.part")));
    EXPECT_TRUE(Sent("RNTO").contains(QStringLiteral("/site/css/deep/er/site.css")));
    EXPECT_EQ(run.FilesSent, int(expected.size()));
}

TEST_F(PublisherTest, OnlyNewerSendsChangedFilesAndKeepsRemoteTimes)
{
    // Two days back, so that a remote file bearing merely its upload time cannot pass for one
    // whose time was set. The comparison uses whole seconds, so a lost fraction does not matter.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-2);
    for (const char *name : {"a.php", "b.php", "c.php", "sub/d.php"}) {
        Write(Local(QLatin1String(name)), QByteArray("content of ") + name);
        SetTime(Local(QLatin1String(name)), past);
    }
    ASSERT_EQ(Publish(Job()).Result, TPublishResult::Completed);
    // MFMT carried the local times over.
    for (const char *name : {"a.php", "sub/d.php"})
        EXPECT_EQ(QFileInfo(Remote(QLatin1String(name))).lastModified().toUTC().toSecsSinceEpoch(),
                  past.toSecsSinceEpoch())
            << name;

    TPublishJob job = Job();
    job.Replace = false;
    // The command log keeps growing over the runs, so the number of stores so far serves as the
    // baseline for both later runs.
    const int storesBefore = int(Sent("STOR").size());
    ASSERT_EQ(Publish(job).Result, TPublishResult::Completed);
    EXPECT_EQ(Sent("STOR").size(), storesBefore) << "unchanged files went again";

    // Edited five minutes after the publish, same size; and one whose size changed but whose
    // time is older than the remote copy.
    SetTime(Local(QStringLiteral("a.php")), past.addSecs(300));
    Write(Local(QStringLiteral("sub/d.php")), "a longer content of sub/d.php");
    // The time is set after the write, because writing stamps the file with the present and would
    // make it newer. Now only the size, 29 bytes against 20, tells that the file changed.
    SetTime(Local(QStringLiteral("sub/d.php")), past.addDays(-1));
    const TRun run = Publish(job);
    ASSERT_EQ(run.Result, TPublishResult::Completed);
    const QStringList stores = Sent("STOR").mid(storesBefore);
    // Comparing the whole list checks three things at once: both changed files went, b.php and
    // c.php did not, and the file of the upper folder went before the one in "sub".
    EXPECT_EQ(stores, (QStringList{QStringLiteral("/site/.a.php.part"), QStringLiteral("/site/sub/.d.php.part")}));
    EXPECT_EQ(Read(Remote(QStringLiteral("sub/d.php"))), "a longer content of sub/d.php");
}

TEST_F(PublisherTest, CheckingListsWhatWouldGoAndChangesNothing)
{
    Write(Local(QStringLiteral("one.html")), "1");
    Write(Local(QStringLiteral("new/two.html")), "2");
    Write(Remote(QStringLiteral("old.html")), "old");
    TPublishJob job = Job();
    job.CheckOnly = true;
    // Deleting is switched on to show that CheckOnly overrides it: the old target is only
    // reported.
    job.DeleteOldTargets = true;
    const TRun run = Publish(job);
    ASSERT_EQ(run.Result, TPublishResult::Checked) << run.Error.toStdString();
    // These verbs store, append, make folders, delete, rename and set times. None of them may
    // reach the server during a check.
    for (const char *verb : {"STOR", "APPE", "MKD", "DELE", "RNFR", "MFMT"})
        EXPECT_TRUE(Sent(verb).isEmpty()) << verb;
    EXPECT_TRUE(run.Logged(QStringLiteral("1:Would upload one.html")));
    EXPECT_TRUE(run.Logged(QStringLiteral("1:Would upload new/two.html")));
    EXPECT_TRUE(run.Logged(QStringLiteral("1:Would make folder /site/new")));
    EXPECT_TRUE(run.Logged(QStringLiteral("1:Would delete old target /site/old.html")));
    // Only the "old.html" put there by the test remains; neither the folder "new" nor a partial
    // file was created.
    EXPECT_EQ(Tree(Remote()).size(), 1u);
}

TEST_F(PublisherTest, AbortStopsASlowUploadAndLeavesNoPartialFile)
{
    // 5 MiB at 16 KiB/s would take 320 seconds, so the upload cannot finish before the abort
    // comes.
    Write(Local(QStringLiteral("big.bin")), QByteArray(5 * 1024 * 1024, 'b'));
    Write(Remote(QStringLiteral("big.bin")), "the old copy");
    TPublishJob job = Job();
    job.Connection.BandwidthBytesPerSecond = 16 * 1024;
    // -1 stands for "not aborted yet", so the byte count is recorded once, at the first report of
    // 32 KiB or more, about two seconds into the transfer. "latest" goes on following the reports
    // after that, and the difference of the two is what was still sent.
    std::atomic<qint64> atAbort{-1};
    std::atomic<qint64> latest{0};
    TRun run;
    std::thread worker([&] {
        run = Publish(job, [&](int Kind, const QString &Text) {
            if (Kind != pekProgress)
                return;
            latest = Text.section(u' ', 1, 1).toLongLong();
            if (latest >= 32 * 1024 && atAbort < 0) {
                atAbort = latest.load();
                Abort = true;
            }
        });
    });
    // The worker writes "run", so the result may be read only after the join.
    worker.join();
    EXPECT_EQ(run.Result, TPublishResult::Aborted) << run.Error.toStdString();
    ASSERT_GE(atAbort, 0);
    // At 16 KB/s the flag is read at least every 1.6 KB; a second's worth is the most that may follow.
    EXPECT_LE(latest - atAbort, 16 * 1024);
    EXPECT_EQ(Server.Count(QStringLiteral("ABOR")), 1);
    EXPECT_EQ(Read(Remote(QStringLiteral("big.bin"))), "the old copy");
    // An aborted run removes its partial copy, unlike a run that fails because the server is gone,
    // whose ".part" stays for a later run to resume.
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral(".big.bin.part"))));
}

TEST_F(PublisherTest, ResumesAPartialCopyLeftByAnEarlierRun)
{
    // The pattern repeats only after 251 bytes, so a piece appended at a wrong offset gives
    // different content unless the error is a multiple of 251. A constant fill would hide such a
    // shift.
    QByteArray bytes(300000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    Write(Local(QStringLiteral("video.bin")), bytes);
    // The first 120000 of 300000 bytes are already there, so the run has 180000 left to append.
    Write(Remote(QStringLiteral(".video.bin.part")), bytes.left(120000));
    Write(Remote(QStringLiteral("video.bin")), "previous");
    const TRun run = Publish(Job());
    ASSERT_EQ(run.Result, TPublishResult::Completed) << run.Error.toStdString();
    EXPECT_EQ(Sent("APPE"), QStringList{QStringLiteral("/site/.video.bin.part")});
    EXPECT_TRUE(Sent("STOR").isEmpty());
    EXPECT_EQ(Read(Remote(QStringLiteral("video.bin"))), bytes);

    // A partial copy at least as long as the file is not continued but replaced.
    Write(Remote(QStringLiteral(".video.bin.part")), bytes + "extra");
    // With 300005 bytes the partial copy is longer than the file, so appending could never give
    // the right content. The log still holds no other store, which is why the list below has
    // exactly one entry.
    ASSERT_EQ(Publish(Job()).Result, TPublishResult::Completed);
    EXPECT_EQ(Sent("STOR"), QStringList{QStringLiteral("/site/.video.bin.part")});
    EXPECT_EQ(Read(Remote(QStringLiteral("video.bin"))), bytes);
}

TEST_F(PublisherTest, DeleteOptionsRemoveOldTargetsAndSentLocalFiles)
{
    Write(Local(QStringLiteral("keep.php")), "keep");
    Write(Local(QStringLiteral("sub/also.php")), "also");
    Write(Remote(QStringLiteral("gone.php")), "absent locally");
    Write(Remote(QStringLiteral("sub/gone2.php")), "absent locally too");
    // Old targets are looked for only in folders that the local site has too, so a remote folder
    // unknown to it keeps its files.
    Write(Remote(QStringLiteral("elsewhere/stay.php")), "a folder the site does not have");
    // A file the server refuses: its local copy must stay.
    Write(Local(QStringLiteral("locked/deny.php")), "refused");
    Write(Remote(QStringLiteral("locked/placeholder")), "");
    // The read-only folder is an argument given at the server's start, so the server is restarted
    // once the files are in place. The placeholder above makes sure that the folder exists by
    // then.
    Server.Kill();
    ASSERT_TRUE(Server.Start({QStringLiteral("--read-only"), QStringLiteral("site/locked")}));

    TPublishJob job = Job();
    job.DeleteOldTargets = true;
    job.DeleteAfter = true;
    job.Replace = true;
    const TRun run = Publish(job);
    // One refused file makes the whole run count as failed, but the other files are still sent and
    // both delete options still take effect for them.
    EXPECT_EQ(run.Result, TPublishResult::Failed);
    EXPECT_TRUE(run.Logged(QStringLiteral("Failed to upload locked/deny.php")));
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral("gone.php"))));
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral("sub/gone2.php"))));
    EXPECT_TRUE(QFileInfo::exists(Remote(QStringLiteral("elsewhere/stay.php"))));
    // With both delete options on, the local "keep.php" is removed after sending. That must not
    // turn its remote copy into an old target, or the file would be lost on both sides.
    EXPECT_EQ(Read(Remote(QStringLiteral("keep.php"))), "keep");
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("keep.php"))));
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("sub/also.php"))));
    // A local file may be deleted only after its own upload succeeded; this one was refused and is
    // the only copy left.
    EXPECT_TRUE(QFileInfo::exists(Local(QStringLiteral("locked/deny.php"))));
}

TEST_F(PublisherTest, MaskSelectsFilesAndAMissingLocalFolderFails)
{
    Write(Local(QStringLiteral("page.html")), "p");
    Write(Local(QStringLiteral("script.js")), "s");
    Write(Local(QStringLiteral("Makefile")), "m");
    TPublishJob job = Job();
    // CopyAll has to be off for SourceMask to count. Of the three files, "Makefile" fits neither
    // mask, so two arrive.
    job.CopyAll = false;
    job.SourceMask = QStringLiteral("*.html; *.js");
    ASSERT_EQ(Publish(job).Result, TPublishResult::Completed);
    EXPECT_EQ(Tree(Remote()).size(), 2u);

    // "*.*" stands for all names here as well, so "Makefile" goes along although it has no dot.
    job.SourceMask = QStringLiteral("*.*");
    ASSERT_EQ(Publish(job).Result, TPublishResult::Completed);
    EXPECT_TRUE(QFileInfo::exists(Remote(QStringLiteral("Makefile"))));

    // A remote folder missing several levels is made level by level.
    job.TargetDir = QStringLiteral("/fresh/deep/");
    ASSERT_EQ(Publish(job).Result, TPublishResult::Completed);
    // Neither "/fresh" nor "/fresh/deep" existed before, and the target's trailing slash must not
    // upset the path. The file is looked up from the server's root because this target lies
    // outside "/site".
    EXPECT_TRUE(QFileInfo::exists(Server.Root() + QStringLiteral("/fresh/deep/Makefile")));

    job.SourceDir = Local(QStringLiteral("missing"));
    const TRun run = Publish(job);
    EXPECT_EQ(run.Result, TPublishResult::Failed);
    EXPECT_TRUE(run.Error.startsWith(QStringLiteral("Local directory not found")));
}

} // namespace
