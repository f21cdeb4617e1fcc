// Documents from an FTP site, through a recording double of the FTP side: saving uploads the
// local copy under the remote name, and the exit waits for pending uploads before tmp/ is emptied.
#include "ShellTestSupport.h"

#include "FtpDocuments.h"
#include "RecentFiles.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace shelltest;

namespace {

class TRecordingFtpDocuments : public IFtpDocuments {
public:
    bool Connected = false;
    int Pending = 0;
    QStringList Failures;
    QStringList Calls;

    bool AnyClientConnected() const override { return Connected; }
    void SaveToSite(TEditorFrame *Frame) override
    {
        Calls << QStringLiteral("save to site %1 as %2 (%3)")
                     .arg(Frame->FFtpSiteName, Frame->FFtpRemoteFile, QString::fromUtf8(ReadBytes(Frame->FFileName)));
    }
    void UploadFrame(TEditorFrame *Frame, const QString &LocalFile) override
    {
        Calls << QStringLiteral("upload %1 as %2").arg(QFileInfo(LocalFile).fileName(), Frame->FFtpRemoteFile);
    }
    int PendingUploads() const override { return Pending; }
    void AbortUploads() override
    {
        Calls << QStringLiteral("abort");
        Pending = 0;
    }
    QStringList TakeFailures() override { return std::exchange(Failures, {}); }
};

struct FtpShell : Shell {
    TRecordingFtpDocuments Ftp;
    QString Copy;

    // Starts with one document that came from the site "site" as /www/index.php.
    TEditorFrame *StartWithDownload()
    {
        Start();
        Main->FtpDocuments = &Ftp;
        Copy = ProfileFile(QStringLiteral("tmp/index.php"));
        WriteBytes(Copy, "<?php\n");
        TEditorFrame *frame = Main->OpenFile(Copy);
        frame->FFtpSiteName = QStringLiteral("site");
        frame->FFtpRemoteDir = QStringLiteral("/www");
        frame->FFtpRemoteFile = QStringLiteral("index.php");
        frame->FFtpTitle = QStringLiteral("[ site ]//www");
        return frame;
    }
    ~FtpShell()
    {
        if (Main)
            Main->FtpDocuments = nullptr;
    }
};

// Presses the Abort button of the exit's upload wait as soon as it shows.
void AbortWaitWhenShown(TOrvishMain *Main, bool &Seen)
{
    auto *poll = new QTimer(Main);
    QObject::connect(poll, &QTimer::timeout, poll, [Main, poll, &Seen] {
        auto *wait = Main->findChild<QProgressDialog *>(QStringLiteral("UploadWait"));
        if (!wait || !wait->isVisible())
            return;
        Seen = true;
        poll->stop();
        for (QPushButton *button : wait->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Abort"))
                QTest::mouseClick(button, Qt::LeftButton);
        poll->deleteLater();
    });
    poll->start(10);
}

} // namespace

TEST(FtpDocuments, SavingSavesTheLocalCopyThenUploadsItUnderTheRemoteName)
{
    FtpShell shell;
    TEditorFrame *frame = shell.StartWithDownload();
    shell.Ftp.Connected = true;
    frame->EditorMaster->SetCaretOffset(frame->EditorMaster->GetTextLength());
    shell.Type(frame, QStringLiteral("x"));
    shell.Trigger("actSave");
    EXPECT_EQ(shell.Ftp.Calls, QStringList{QStringLiteral("save to site site as index.php (<?php\nx)")});
    EXPECT_FALSE(frame->GetModified());
    EXPECT_EQ(shell.Main->findChild<QTabWidget *>(QStringLiteral("AdvOfficePager2"))->currentIndex(), 1); // "Remote view"

    // Saving under a name and uploading: the written file goes up under the remote name.
    shell.Ftp.Calls.clear();
    EXPECT_TRUE(frame->SaveAndUpload(shell.WorkFile(QStringLiteral("local.php"))));
    EXPECT_EQ(shell.Ftp.Calls, QStringList{QStringLiteral("upload local.php as index.php")});

    // Files opened while a client is connected are downloads: not among the recent files.
    const QString other = shell.WorkFile(QStringLiteral("other.php"));
    WriteBytes(other, "<?php\n");
    shell.Main->OpenFile(other);
    EXPECT_FALSE(shell.Main->LMDMRUList1->Items().contains(other));
    EXPECT_TRUE(shell.Exit());
}

TEST(FtpDocuments, ExitWaitsForPendingUploadsUntilAbort)
{
    FtpShell shell;
    shell.StartWithDownload();
    shell.Ftp.Pending = 1;
    bool seen = false;
    AbortWaitWhenShown(shell.Main, seen);
    EXPECT_TRUE(shell.Exit());
    EXPECT_TRUE(seen);
    EXPECT_EQ(shell.Ftp.Calls, QStringList{QStringLiteral("abort")});
    EXPECT_FALSE(QFileInfo::exists(shell.Copy));
}

TEST(FtpDocuments, AFailedUploadAnsweredKeepOpenKeepsTheWindowAndTheLocalCopies)
{
    FtpShell shell;
    shell.StartWithDownload();
    shell.Ftp.Failures << QStringLiteral("index.php: 553 Permission denied");
    shell.Prompts << mrYes;
    EXPECT_FALSE(shell.Exit());
    ASSERT_EQ(shell.Prompts.Records().size(), 1u);
    EXPECT_TRUE(shell.Prompts.Records()[0].Text.contains(QStringLiteral("553 Permission denied")));
    EXPECT_TRUE(shell.Main->isVisible());
    EXPECT_TRUE(QFileInfo::exists(shell.Copy));

    // Answered No the next time: the program ends and the copies go.
    shell.Ftp.Failures << QStringLiteral("index.php: 553 Permission denied");
    shell.Prompts << mrNo;
    EXPECT_TRUE(shell.Exit());
    EXPECT_FALSE(QFileInfo::exists(shell.Copy));
}
