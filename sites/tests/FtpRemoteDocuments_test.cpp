// Documents from an FTP site against a real server on loopback: opening a listed file makes a
// private local copy and a document that knows its origin; saving it sends it back with one
// STOR wherever the panel's client is, and a refused upload leaves the document modified.
#include "FtpPanelTestSupport.h"

#include "FtpDocuments.h"

#include <QRegularExpression>

#include <sys/stat.h>

using namespace ftppaneltest;
using ftptest::ReadFile;
using ftptest::WriteFile;

namespace {

// The tests go round one loop: a double click in the remote list fetches a file into a local copy,
// text is typed at its end, the save action queues an upload, and the result is read straight from
// the server's disk. Opening needs the list to show the file, so the client must stand in its
// folder; saving relies on the origin kept in the document and works from anywhere. An upload
// counts as pending until the server has answered, and WaitIdle lasts until none is left.
struct Documents : FtpShell {
    // A project "web" on site "site" whose root is /www, holding a.txt; connected.
    void StartConnected(const QStringList &ServerOptions = {})
    {
        // ASSERT leaves only this method, not the test that called it; the tests stop at their own
        // check of the opened document.
        ASSERT_TRUE(Server.Start(ServerOptions));
        QDir(Server.Root()).mkpath(QStringLiteral("www/sub"));
        WriteFile(Server.Root() + QStringLiteral("/www/a.txt"), "remote text\n");
        StartShown();
        AddProject(QStringLiteral("web"), AddSite(QStringLiteral("site"), Server.Port(), QStringLiteral("/www")));
        ASSERT_TRUE(Connect(QStringLiteral("web")));
    }
    // Opens a listed file as a user does, and waits for its document.
    TEditorFrame *Open(const QString &Name)
    {
        // Opening the same file twice gives two documents with the same remote name. Without the
        // old local path to compare with, the second wait would end at once on the first document.
        const QString before = Active() ? Active()->FFileName : QString();
        DoubleClick(Name);
        if (!ftptest::WaitFor([&] { return Active() && Active()->FFtpRemoteFile == Name && Active()->FFileName != before; },
                              "the downloaded document"))
            return nullptr;
        return Active();
    }
    void Edit(TEditorFrame *Frame, const QString &Text)
    {
        // Text goes in at the end, so "one" typed into "remote text" and its line break gives a
        // second line "one", and later edits append to it.
        Frame->EditorMaster->SetCaretOffset(Frame->EditorMaster->GetTextLength());
        Type(Frame, Text);
    }
    void Save(TEditorFrame *Frame)
    {
        // The save action works on the active document, which need not be this one when a test has
        // two open.
        Main->ActivateFrame(Frame);
        Trigger("actSave");
    }
    // Looks in /www of the fixture's own server; a file on another server has to be read from that
    // server's root.
    QString Remote(const QString &Name) const { return QString::fromUtf8(ReadFile(Server.Root() + QStringLiteral("/www/") + Name)); }
};

} // namespace

// Checks the local copy, each piece of origin the document carries, a second opening, and a listed
// name that would lead out of the folder for copies.
TEST(FtpRemoteDocuments, OpeningAListedFileMakesAPrivateCopyThatKnowsItsOrigin)
{
    FTP_REQUIRE_SERVER();
    Documents shell;
    shell.StartConnected();
    TEditorFrame *frame = shell.Open(QStringLiteral("a.txt"));
    ASSERT_NE(frame, nullptr);

    const QFileInfo copy(frame->FFileName);
    EXPECT_EQ(copy.absolutePath(), QFileInfo(shell.ProfileFile(QStringLiteral("tmp"))).absoluteFilePath());
    // A number of one to four digits goes before the name, as in 17_a.txt, which lets copies of
    // the same remote file lie side by side.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{1,4}_a\\.txt$")).match(copy.fileName()).hasMatch()) << copy.fileName().toStdString();
    EXPECT_EQ(ReadFile(copy.filePath()), QByteArray("remote text\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(copy.filePath()).constData(), &info), 0);
    // Only the owner may read and write the copy. The mask drops the bits for the file type, which
    // st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(frame->FFtpSiteName, QStringLiteral("site"));
    EXPECT_EQ(frame->FFtpServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(frame->FFtpUserName, QLatin1String(ftptest::TFtpServer::User));
    EXPECT_EQ(frame->FFtpPassword, QLatin1String(ftptest::TFtpServer::Password));
    EXPECT_EQ(frame->FFtpPort, shell.Server.Port());
    EXPECT_TRUE(frame->FFtpPassive);
    EXPECT_EQ(frame->FFtpTransferMode, int(TMFtp::tmBinary));
    EXPECT_EQ(frame->FFtpRemoteDir, QStringLiteral("/www"));
    EXPECT_EQ(frame->FFromProject, 1);
    EXPECT_EQ(frame->FProjectUrl, QStringLiteral("http://127.0.0.1/web"));
    EXPECT_EQ(frame->FProjectIndex, 0);
    EXPECT_EQ(frame->FProjectName, QStringLiteral("web"));
    EXPECT_EQ(frame->FFtpRemoteFile, QStringLiteral("a.txt"));
    // The site's label ends in a slash and the remote folder begins with one, hence the two in a
    // row. The window title adds another slash and the file name.
    EXPECT_EQ(frame->FFtpTitle, QStringLiteral("[ site ]//www"));
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [ site ]//www/a.txt"));
    EXPECT_EQ(shell.Main->PageControl1->tabText(shell.Main->PageControl1->currentIndex()), QStringLiteral("a.txt"));

    // Opened again: a second copy of its own.
    TEditorFrame *again = shell.Open(QStringLiteral("a.txt"));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->FFileName, frame->FFileName);

    // A listed name that is no plain file name downloads nothing.
    platform::ftp::TFtpListingEntry evil;
    // Put directly into the model, as no file on the server's disk can have this name. Taken
    // literally, tmp/../x would land in the profile folder, which is where the test looks for x
    // below.
    evil.Name = QStringLiteral("../x");
    evil.Size = QStringLiteral("1");
    shell.List().Model()->FFiles.push_back(evil);
    shell.List().Model()->Rebuild(true);
    // Counted after the two real downloads, so the refused one must leave both numbers as they
    // are.
    const int retrs = shell.Server.Count(QStringLiteral("RETR"));
    const int files = int(QDir(shell.ProfileFile(QStringLiteral("tmp"))).entryList(QDir::Files).size());
    shell.DoubleClick(QStringLiteral("../x"));
    // There is no event to wait for when nothing should happen; the pause gives a wrongly started
    // download time to show.
    QTest::qWait(50);
    EXPECT_EQ(shell.Server.Count(QStringLiteral("RETR")), retrs);
    EXPECT_EQ(QDir(shell.ProfileFile(QStringLiteral("tmp"))).entryList(QDir::Files).size(), files);
    EXPECT_FALSE(QFileInfo::exists(shell.Profile + QStringLiteral("/x")));
    EXPECT_TRUE(shell.Panel()->MFtpMessenger1->toPlainText().contains(QStringLiteral("Refused to download \"../x\"")));
    EXPECT_TRUE(shell.Exit());
}

// Saves the same document three times: with the client in its folder, with the client in another,
// and with no connection. The text grows by one word each time, so a lost or misplaced upload
// shows in the content.
TEST(FtpRemoteDocuments, SavingSendsTheDocumentBackWithOneStoreWhereverTheClientIs)
{
    FTP_REQUIRE_SERVER();
    Documents shell;
    shell.StartConnected();
    TEditorFrame *frame = shell.Open(QStringLiteral("a.txt"));
    ASSERT_NE(frame, nullptr);
    // Counts the uploads from a mark in the log. Every save must cost exactly one STOR.
    const auto storesSince = [&](int From) { return shell.CountSince(From, QStringLiteral("STOR")); };

    // Connected in its folder.
    int from = int(shell.Server.Commands().size());
    shell.Edit(frame, QStringLiteral("one"));
    shell.Save(frame);
    ASSERT_TRUE(shell.WaitIdle());
    EXPECT_EQ(shell.Remote(QStringLiteral("a.txt")), QStringLiteral("remote text\none"));
    EXPECT_EQ(storesSince(from), 1);
    EXPECT_FALSE(frame->GetModified());

    // The panel browsed elsewhere.
    shell.DoubleClick(QStringLiteral("sub"));
    ASSERT_TRUE(shell.WaitIdle());
    // Marked after the move into sub, so the commands from here on belong to the save.
    from = int(shell.Server.Commands().size());
    shell.Edit(frame, QStringLiteral("two"));
    shell.Save(frame);
    ASSERT_TRUE(shell.WaitIdle());
    EXPECT_EQ(shell.Remote(QStringLiteral("a.txt")), QStringLiteral("remote text\nonetwo"));
    // The upload must go to the folder the document came from, and not to the one the client
    // stands in.
    EXPECT_FALSE(QFileInfo::exists(shell.Server.Root() + QStringLiteral("/www/sub/a.txt")));
    EXPECT_EQ(storesSince(from), 1);

    // Disconnected: saving connects first; the early upload asked for meanwhile is refused.
    shell.Trigger("ftpDisconect");
    ASSERT_TRUE(ftptest::WaitFor([&] { return !shell.Client().Connected(); }));
    from = int(shell.Server.Commands().size());
    shell.Edit(frame, QStringLiteral("three"));
    shell.Save(frame);
    // Read before events are processed again: the save has only queued the upload, and the
    // connection is still to come.
    EXPECT_EQ(shell.Panel()->Uploads->PendingUploads(), 1);
    EXPECT_TRUE(frame->GetModified()) << "modified until the server confirms";
    // A second request for a document whose upload is still waiting. It is turned down with a line
    // in the log, and the single STOR counted below shows that it was not queued as well.
    shell.Main->UploadFrame(frame);
    EXPECT_TRUE(shell.Panel()->MFtpMessenger1->toPlainText().contains(QStringLiteral("Refused upload")));
    ASSERT_TRUE(shell.WaitIdle());
    EXPECT_EQ(shell.Remote(QStringLiteral("a.txt")), QStringLiteral("remote text\nonetwothree"));
    EXPECT_EQ(storesSince(from), 1);
    EXPECT_FALSE(frame->GetModified());
    EXPECT_TRUE(shell.Exit());
}

// The panel has one client, so two documents from different servers cannot go up together; one has
// to wait while the client changes sites.
TEST(FtpRemoteDocuments, DocumentsOfTwoSitesSavedAtOnceAreBothUploaded)
{
    FTP_REQUIRE_SERVER();
    Documents shell;
    shell.StartConnected();
    ftptest::TFtpServer second;
    ASSERT_TRUE(second.Start());
    WriteFile(second.Root() + QStringLiteral("/b.txt"), "second site\n");
    // The site has no root folder, so b.txt lies directly where the login ends.
    shell.AddProject(QStringLiteral("other"), shell.AddSite(QStringLiteral("site2"), second.Port(), QString()));

    TEditorFrame *first = shell.Open(QStringLiteral("a.txt"));
    ASSERT_NE(first, nullptr);
    // Connecting to the other project closes the first connection, but the first document stays
    // open with its own origin.
    ASSERT_TRUE(shell.Connect(QStringLiteral("other")));
    TEditorFrame *other = shell.Open(QStringLiteral("b.txt"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->FFtpSiteName, QStringLiteral("site2"));

    shell.Edit(first, QStringLiteral("A"));
    shell.Edit(other, QStringLiteral("B"));
    shell.Save(first);
    shell.Save(other);
    // Both uploads are queued before either is sent; the second must not push out the first.
    EXPECT_EQ(shell.Panel()->Uploads->PendingUploads(), 2);
    ASSERT_TRUE(shell.WaitIdle());
    EXPECT_EQ(shell.Remote(QStringLiteral("a.txt")), QStringLiteral("remote text\nA"));
    EXPECT_EQ(QString::fromUtf8(ReadFile(second.Root() + QStringLiteral("/b.txt"))), QStringLiteral("second site\nB"));
    // One STOR on each server: neither document was sent twice or to the wrong site.
    EXPECT_EQ(shell.Server.Count(QStringLiteral("STOR")), 1);
    EXPECT_EQ(second.Count(QStringLiteral("STOR")), 1);
    EXPECT_FALSE(first->GetModified());
    EXPECT_FALSE(other->GetModified());
    EXPECT_TRUE(shell.Exit());
}

// The server lets the file be read but not written, so the download works and the upload fails.
TEST(FtpRemoteDocuments, ARefusedUploadSaysSoAndTheDocumentStaysModified)
{
    FTP_REQUIRE_SERVER();
    Documents shell;
    shell.StartConnected({QStringLiteral("--read-only"), QStringLiteral("www")});
    TEditorFrame *frame = shell.Open(QStringLiteral("a.txt"));
    ASSERT_NE(frame, nullptr);
    shell.Edit(frame, QStringLiteral("lost?"));
    // The answer for the message about the failure, queued before the save that leads to it.
    shell.Prompts << mrOk;
    shell.Save(frame);
    ASSERT_TRUE(shell.WaitIdle());
    // The client can be idle before the message has been shown, so it gets a wait of its own.
    ASSERT_TRUE(ftptest::WaitFor([&] { return !shell.Prompts.Messages().isEmpty(); }, "the message"));
    const QString message = shell.Prompts.Messages().first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("File a.txt could not be uploaded: "))) << message.toStdString();
    // The server's own reason has to be part of the message.
    EXPECT_TRUE(message.contains(QStringLiteral("Permission denied: read-only folder."))) << message.toStdString();
    EXPECT_TRUE(frame->GetModified());
    EXPECT_EQ(shell.Remote(QStringLiteral("a.txt")), QStringLiteral("remote text\n"));
    // The exit names the failure; answered Yes it keeps the program and the copy.
    EXPECT_EQ(shell.Main->FtpDocuments->TakeFailures().size(), 1);
    // A modified document makes the exit ask, and no answer is scripted for that here, so the
    // marks are cleared by hand first.
    for (int i = 0; i < shell.Main->GetFrameCount(); ++i)
        shell.Main->GetFrame(i)->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// Leaves the program while the upload has no connection yet; the exit must connect, send the text
// and only then finish.
TEST(FtpRemoteDocuments, TheExitWaitsForAnUploadStillWaitingForItsConnection)
{
    FTP_REQUIRE_SERVER();
    Documents shell;
    shell.StartConnected();
    TEditorFrame *frame = shell.Open(QStringLiteral("a.txt"));
    ASSERT_NE(frame, nullptr);
    shell.Trigger("ftpDisconect");
    ASSERT_TRUE(ftptest::WaitFor([&] { return !shell.Client().Connected(); }));
    shell.Edit(frame, QStringLiteral("at exit"));
    shell.Save(frame);
    // Makes sure the upload is really still outstanding when the exit begins; otherwise the test
    // would prove nothing about waiting.
    EXPECT_EQ(shell.Main->FtpDocuments->PendingUploads(), 1);
    // Still modified, so the exit asks first; the wait then holds the exit until the server has
    // the text (the local copy is deleted right after).
    shell.Prompts << mrNo;
    // No declines another save; the upload queued earlier must go out all the same.
    EXPECT_TRUE(shell.Exit());
    EXPECT_EQ(shell.Remote(QStringLiteral("a.txt")), QStringLiteral("remote text\nat exit"));
    // Just the question about the modified document: the wait itself asks nothing and reports no
    // failure.
    EXPECT_EQ(shell.Prompts.Messages().size(), 1);
}
