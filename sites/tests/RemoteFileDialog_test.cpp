// Open from FTP and Save to FTP on the real main window against a real FTP server on loopback:
// the dialog as a user meets it (offscreen), the server's files and command log read back.
#include "FtpPanelTestSupport.h"

#include "RemoteFileDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLineEdit>

using namespace ftppaneltest;
using ftptest::ReadFile;
using ftptest::WriteFile;

namespace {

// Wraps the main window's FTP dialog for scripted use. A test calls StartWithSites(), queues its
// steps with InDialog() and then triggers the menu action, which runs them while the dialog is
// open. Dialog() asks the main window on every call, so it needs a started window.
struct RemoteShell : FtpShell {
    TfrmFTP2 *Dialog() const { return RemoteFileDialogOf(*Main); }

    // Server with /www/a.txt and /www/sub; sites "site" (passive) and "active" (not), both on it.
    void StartWithSites()
    {
        // The server comes first because the sites are added with the port it listens on. The
        // window must be running before AddSite. As this is a helper, a failed ASSERT here ends
        // only the helper.
        ASSERT_TRUE(Server.Start());
        QDir(Server.Root()).mkpath(QStringLiteral("www/sub"));
        WriteFile(Server.Root() + QStringLiteral("/www/a.txt"), "remote text\n");
        WriteFile(Server.Root() + QStringLiteral("/www/b.html"), "<p>b</p>\n");
        StartShown();
        AddSite(QStringLiteral("site"), Server.Port(), QStringLiteral("/www"), true);
        AddSite(QStringLiteral("active"), Server.Port(), QStringLiteral("/www"), false);
    }
    // The position in this list is the row in the view, which DoubleClickInDialog and the deletion
    // test rely on.
    QStringList DialogCaptions() const
    {
        QStringList captions;
        for (int i = 0; i < Dialog()->MFtpListView1->Count(); ++i)
            captions << Dialog()->MFtpListView1->Caption(i);
        return captions;
    }
    // Inside the shown dialog: the user picks a site and waits for its listing.
    bool PickSite(int Index)
    {
        TfrmFTP2 *dialog = Dialog();
        dialog->cbFTP->setCurrentIndex(Index);
        // Setting the index from code does not make a QComboBox send activated, which it keeps for
        // choices by the user. The signal is therefore sent by hand.
        emit dialog->cbFTP->activated(Index);
        // Login alone is not enough, since the listing arrives later, so the client must also be
        // idle and a.txt visible. The helper works only while that file is on the server.
        return ftptest::WaitFor(
            [&] { return dialog->MFtp1->LoggedIn() && !dialog->MFtp1->Busy() && DialogCaptions().contains(QStringLiteral("a.txt")); },
            "the site's listing");
    }
    // The next showing of the dialog runs Steps on it (shown offscreen), then closes it unless
    // Steps did.
    void InDialog(std::function<void(TfrmFTP2 &)> Steps)
    {
        // Steps is copied into the answer, because it runs only when the action opens the dialog,
        // after this function has returned.
        Prompts.Add(TScriptedAnswer::Act([Steps](QObject *Object) -> TModalResult {
            auto *dialog = qobject_cast<TfrmFTP2 *>(Object);
            if (!dialog)
                return mrCancel;
            dialog->show();
            QApplication::processEvents();
            Steps(*dialog);
            // Opening a file closes the dialog by itself, while most other steps leave it open.
            // Button3 is pressed only in the second case.
            if (dialog->isVisible())
                dialog->Button3->click();
            // A result of 0 means that no button set one, and it is passed on as a cancel.
            return dialog->result() == 0 ? mrCancel : dialog->result();
        }));
    }
    int DialogShowings() const
    {
        int n = 0;
        // The comparison gives 0 or 1 and is added to the count, so only records of this one
        // dialog are counted and messages are not.
        for (const TPromptRecord &record : Prompts.Records())
            n += record.Kind == TPromptKind::Dialog && record.Text == QStringLiteral("frmFTP2");
        return n;
    }
    // A double click on the dialog's row of that caption.
    void DoubleClickInDialog(const QString &Name)
    {
        TMFtpListView &list = *Dialog()->MFtpListView1;
        const int row = int(DialogCaptions().indexOf(Name));
        // indexOf gives -1 for an unknown caption, and the test must not go on to click on a row
        // that does not exist.
        ASSERT_GE(row, 0) << Name.toStdString();
        QTreeView *view = list.ReportView();
        const QRect rect = view->visualRect(list.Model()->index(row, 0));
        // A plain click selects the row before the double click opens it. Both go to the viewport,
        // because visualRect() gives its rectangle in the viewport's coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }
};

} // namespace

TEST(OpenFromFtp, ChoosingASiteListsItsRootAndOpeningAFileMakesADocumentAndCloses)
{
    FTP_REQUIRE_SERVER();
    RemoteShell shell;
    shell.StartWithSites();

    bool listed = false;
    bool closed = false;
    // -2 is neither a valid position nor the -1 of an empty choice, so the later comparison with 0
    // cannot pass by accident.
    int mainSite = -2;
    shell.InDialog([&](TfrmFTP2 &Dialog) {
        EXPECT_TRUE(Dialog.edFilename->text().isEmpty());
        EXPECT_EQ(Dialog.cbFTP->count(), 2);
        listed = shell.PickSite(0);
        // Picking a site in the dialog must move the main window's site box to the same entry.
        mainSite = shell.Main->cbFTPAddress->currentIndex();
        EXPECT_TRUE(Dialog.actCreateFolder->isEnabled());
        EXPECT_TRUE(Dialog.disconnect->isEnabled());
        shell.DoubleClickInDialog(QStringLiteral("a.txt"));
        closed = ftptest::WaitFor([&] { return !Dialog.isVisible(); }, "the dialog to close");
    });
    // The built-in server's root follows the active document's folder; a download never goes
    // there (nor changes its mode): it could shadow the user's own files or be published with them.
    QTemporaryDir documentFolder;
    ASSERT_TRUE(documentFolder.isValid());
    // Sets mode 0755 in place of the owner-only mode a temporary folder is created with. If the
    // download tightened the folder's permissions, the comparison below would show it.
    QFile::setPermissions(documentFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                     | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QFileDevice::Permissions documentMode = QFileInfo(documentFolder.path()).permissions();
    shell.Main->edRoot->setText(documentFolder.path() + QLatin1Char('/'));
    shell.Trigger("ftpOpenfrom");
    EXPECT_TRUE(listed);
    EXPECT_EQ(mainSite, 0);
    // Everything after this point examines the opened document, so there is no use going on if the
    // dialog never closed.
    ASSERT_TRUE(closed);
    EXPECT_TRUE(QDir(documentFolder.path()).isEmpty());
    EXPECT_EQ(QFileInfo(documentFolder.path()).permissions(), documentMode);

    TEditorFrame *frame = shell.Active();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ReadFile(frame->FFileName), QByteArray("remote text\n"));
    // The downloaded copy belongs in the profile's tmp folder, away from the folder set in edRoot.
    EXPECT_EQ(QFileInfo(frame->FFileName).absolutePath(), QFileInfo(shell.ProfileFile(QStringLiteral("tmp"))).absoluteFilePath());
    EXPECT_EQ(frame->FFromProject, 0);
    // The document remembers the site, folder, file name, port and passive mode it came from. The
    // values must match the site that was picked, down to the port of this test's server.
    EXPECT_EQ(frame->FFtpSiteName, QStringLiteral("site"));
    EXPECT_EQ(frame->FFtpRemoteFile, QStringLiteral("a.txt"));
    EXPECT_EQ(frame->FFtpRemoteDir, QStringLiteral("/www"));
    EXPECT_EQ(frame->FFtpPort, shell.Server.Port());
    EXPECT_TRUE(frame->FFtpPassive);
    EXPECT_EQ(frame->FFtpTitle, QStringLiteral("[ site ]//www"));
    EXPECT_TRUE(frame->FProjectName.isEmpty());

    // The client stays connected: the next showing starts where the last one ended.
    EXPECT_TRUE(shell.Dialog()->MFtp1->Connected());
    QStringList again;
    // No site is picked this time. The listing has to be there as soon as the dialog shows, left
    // over from the first visit.
    shell.InDialog([&](TfrmFTP2 &) { again = shell.DialogCaptions(); });
    shell.Trigger("ftpOpenfrom");
    EXPECT_TRUE(again.contains(QStringLiteral("a.txt")));
}

TEST(OpenFromFtp, ASiteWithoutPassiveModeChosenAfterAPassiveOneConnectsActive)
{
    FTP_REQUIRE_SERVER();
    RemoteShell shell;
    shell.StartWithSites();
    int passiveListings = 0;
    int activeListings = 0;
    shell.InDialog([&](TfrmFTP2 &) {
        // Remembers how many commands the server has seen so far, so that each count covers only
        // the connection made after it.
        int from = int(shell.Server.Commands().size());
        ASSERT_TRUE(shell.PickSite(0));
        // PASV and EPSV are the two FTP commands that ask for a passive data connection, PORT and
        // EPRT the two for an active one. Either of a pair will do, so they are added up.
        passiveListings = shell.CountSince(from, QStringLiteral("PASV")) + shell.CountSince(from, QStringLiteral("EPSV"));
        from = int(shell.Server.Commands().size());
        ASSERT_TRUE(shell.PickSite(1));
        activeListings = shell.CountSince(from, QStringLiteral("PORT")) + shell.CountSince(from, QStringLiteral("EPRT"));
        // After the switch no passive command may appear at all, which would happen if the client
        // kept the first site's mode.
        EXPECT_EQ(shell.CountSince(from, QStringLiteral("PASV")) + shell.CountSince(from, QStringLiteral("EPSV")), 0);
    });
    shell.Trigger("ftpOpenfrom");
    EXPECT_GT(passiveListings, 0);
    EXPECT_GT(activeListings, 0);
    EXPECT_EQ(shell.Main->cbFTPAddress->currentIndex(), 1);
}

TEST(SaveToFtp, ASavedDocumentIsUploadedUnderItsNameAndTheFolderListedAgain)
{
    FTP_REQUIRE_SERVER();
    RemoteShell shell;
    shell.StartWithSites();
    const QString local = shell.WorkFile(QStringLiteral("x.php"));
    WriteFile(local, "<?php echo 1;\n");
    // Opening the file makes it the active document, which is the one that "Save to FTP" uploads.
    ASSERT_NE(shell.Main->OpenFile(local), nullptr);

    QString name;
    bool stored = false;
    int listingsAfter = 0;
    shell.InDialog([&](TfrmFTP2 &Dialog) {
        name = Dialog.edFilename->text();
        // The name is already filled in here, so the connection is what still holds the button
        // back.
        EXPECT_FALSE(Dialog.Button1->isEnabled()); // not connected yet
        ASSERT_TRUE(shell.PickSite(0));
        ASSERT_TRUE(Dialog.Button1->isEnabled());
        // Taken after the site's own listing has arrived, so that listing does not count as the
        // refresh after the upload.
        const int from = int(shell.Server.Commands().size());
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
        stored = ftptest::WaitFor([&] { return shell.DialogCaptions().contains(QStringLiteral("x.php")); }, "the new listing");
        listingsAfter = shell.Listings(from);
        // Unlike opening, uploading leaves the dialog up. InDialog then closes it.
        EXPECT_TRUE(Dialog.isVisible());
    });
    // Queued after the dialog's steps because the dialog takes its answer first and the message
    // about the upload appears while those steps are waiting.
    shell.Prompts.Add(TScriptedAnswer::Button(mrOk)); // the message, asked while the dialog shows
    shell.Trigger("ftpSaveto");
    EXPECT_EQ(name, QStringLiteral("x.php"));
    EXPECT_TRUE(stored);
    EXPECT_GT(listingsAfter, 0);
    EXPECT_EQ(ReadFile(shell.Server.Root() + QStringLiteral("/www/x.php")), QByteArray("<?php echo 1;\n"));
    EXPECT_TRUE(shell.Prompts.Messages().contains(QStringLiteral("File x.php succesfully uploaded.")));
    // The document stays bound to its local file.
    EXPECT_EQ(shell.Active()->FFileName, local);
    // A document opened from FTP carries the remote name, but an upload must not turn a local
    // document into a remote one.
    EXPECT_TRUE(shell.Active()->FFtpRemoteFile.isEmpty());
}

TEST(SaveToFtp, AModifiedDocumentAnsweredYesIsSavedThenUploaded)
{
    FTP_REQUIRE_SERVER();
    RemoteShell shell;
    shell.StartWithSites();
    const QString local = shell.WorkFile(QStringLiteral("y.php"));
    WriteFile(local, "old\n");
    TEditorFrame *frame = shell.Main->OpenFile(local);
    ASSERT_NE(frame, nullptr);
    // The caret goes to the end so that the typed text is appended: "old", a line break, then
    // "new", as the file is expected to read later.
    frame->EditorMaster->SetCaretOffset(frame->EditorMaster->GetTextLength());
    shell.Type(frame, QStringLiteral("new"));
    // Only a modified document brings up the question about saving, so this has to hold before the
    // answers below make sense.
    ASSERT_TRUE(frame->GetModified());

    // Three answers in the order of the questions: Yes to saving, which comes before the dialog,
    // then the dialog's steps, then OK to the message about the finished upload.
    shell.Prompts.Add(TScriptedAnswer::Button(mrYes)); // save before uploading?
    bool stored = false;
    shell.InDialog([&](TfrmFTP2 &Dialog) {
        EXPECT_EQ(Dialog.edFilename->text(), QStringLiteral("y.php"));
        ASSERT_TRUE(shell.PickSite(0));
        Dialog.Button1->click();
        stored = ftptest::WaitFor([&] { return shell.DialogCaptions().contains(QStringLiteral("y.php")); }, "the upload");
    });
    shell.Prompts.Add(TScriptedAnswer::Button(mrOk));
    shell.Trigger("ftpSaveto");
    EXPECT_TRUE(stored);
    EXPECT_FALSE(frame->GetModified());
    EXPECT_EQ(ReadFile(local), QByteArray("old\nnew"));
    // Comparing with the local file shows that the saved text was uploaded and not the old
    // contents.
    EXPECT_EQ(ReadFile(shell.Server.Root() + QStringLiteral("/www/y.php")), ReadFile(local));
    EXPECT_EQ(shell.Prompts.Problems(), QStringList());
}

TEST(SaveToFtp, UntitledAnsweredNoShowsNothingAndOpenModeNeverUploads)
{
    FTP_REQUIRE_SERVER();
    RemoteShell shell;
    shell.StartWithSites();
    // The window starts with an untitled document, and the loop depends on it being active.
    ASSERT_TRUE(shell.Active() && shell.Active()->IsUntitled());
    // The untitled document's question offers Yes and Cancel; a scripted No still shows nothing.
    for (const TModalResult answer : {mrCancel, mrNo}) {
        // No steps are queued for the dialog, since after either answer it must not appear. The
        // showings are counted over the whole test and so stay at 0 in both rounds.
        shell.Prompts.Add(TScriptedAnswer::Button(answer));
        shell.Trigger("ftpSaveto");
        EXPECT_EQ(shell.DialogShowings(), 0) << answer;
    }

    // Open mode: a typed name leaves the upload button disabled, also when connected.
    const QString local = shell.WorkFile(QStringLiteral("z.php"));
    WriteFile(local, "z\n");
    ASSERT_NE(shell.Main->OpenFile(local), nullptr);
    bool enabled = true;
    shell.InDialog([&](TfrmFTP2 &Dialog) {
        ASSERT_TRUE(shell.PickSite(0));
        QTest::keyClicks(Dialog.edFilename, QStringLiteral("typed.php"));
        enabled = Dialog.Button1->isEnabled();
        // In Qt, click() does nothing on a disabled button. The check on the server's folder at
        // the end confirms that no file was sent.
        Dialog.Button1->click();
    });
    shell.Trigger("ftpOpenfrom");
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(QFileInfo::exists(shell.Server.Root() + QStringLiteral("/www/typed.php")));
}

TEST(RemoteFileDialogFilter, ReopensWithItsOwnChoiceAndAfterARestartWithTheMainWindows)
{
    // Declared outside the inner block so that it outlives the first shell. The second one then
    // starts from the settings the first one left.
    QTemporaryDir profile;
    {
        RemoteShell shell;
        shell.Profile = profile.path();
        shell.StartShown();
        // The main window picks "2", the dialog then "1": the dialog keeps its own within the run.
        shell.Choose(shell.Main->findChild<QComboBox *>(QStringLiteral("cbFTPfilter")), 2);
        int first = -1;
        shell.InDialog([&](TfrmFTP2 &Dialog) {
            first = Dialog.cbFTPfilter->currentIndex();
            // Set and then announced by hand, as in PickSite, because only activated counts as the
            // user's choice.
            Dialog.cbFTPfilter->setCurrentIndex(1);
            emit Dialog.cbFTPfilter->activated(1);
        });
        shell.Trigger("ftpOpenfrom");
        // The first showing stands at 8 and does not take over the 2 that was just chosen in the
        // main window.
        EXPECT_EQ(first, 8);
        int second = -1;
        QStringList masks;
        shell.InDialog([&](TfrmFTP2 &Dialog) {
            second = Dialog.cbFTPfilter->currentIndex();
            masks = Dialog.MFtpListView1->Filter();
        });
        shell.Trigger("ftpOpenfrom");
        // Within one run the dialog keeps the 1 that was chosen in it.
        EXPECT_EQ(second, 1);
        EXPECT_FALSE(masks.isEmpty());
        // The main window's own list is untouched by the dialog's.
        EXPECT_EQ(shell.Box("cbFTPfilter")->currentIndex(), 2);
        // The run must end properly before a second shell is started on the same profile.
        ASSERT_TRUE(shell.Exit());
    }
    RemoteShell shell;
    shell.Profile = profile.path();
    shell.StartShown();
    int restored = -1;
    QStringList masks;
    shell.InDialog([&](TfrmFTP2 &Dialog) {
        restored = Dialog.cbFTPfilter->currentIndex();
        masks = Dialog.MFtpListView1->Filter();
    });
    shell.Trigger("ftpOpenfrom");
    // After the restart the dialog shows 2, the main window's choice, and its own 1 is gone. The
    // mask list of that entry must be in force as well, not just its position in the box.
    EXPECT_EQ(restored, 2);
    EXPECT_EQ(masks, (QStringList{QStringLiteral("*.html"), QStringLiteral("*.htm")}));
}

TEST(RemoteFileDialogFolders, NewFolderDeleteWithoutAskingAndDisconnect)
{
    FTP_REQUIRE_SERVER();
    RemoteShell shell;
    shell.StartWithSites();
    const QString www = shell.Server.Root() + QStringLiteral("/www/");
    bool made = false;
    bool deleted = false;
    bool cleared = false;
    bool actionsOff = false;
    shell.InDialog([&](TfrmFTP2 &Dialog) {
        ASSERT_TRUE(shell.PickSite(0));
        // Answers the question for the folder's name that the next line brings up.
        shell.Prompts.Add(TScriptedAnswer::Enter(QStringLiteral("made")));
        Dialog.actCreateFolder->trigger();
        made = ftptest::WaitFor([&] { return shell.DialogCaptions().contains(QStringLiteral("made")); }, "the new folder");
        // The rows are looked up only after the new folder has appeared, because an added entry
        // can move the others.
        QList<int> rows{int(shell.DialogCaptions().indexOf(QStringLiteral("a.txt"))),
                        int(shell.DialogCaptions().indexOf(QStringLiteral("sub")))};
        Dialog.MFtpListView1->SelectItems(rows);
        // A file and a folder are deleted in one go, and no answer is queued for a confirmation,
        // because none may be asked for.
        Dialog.actDeleteFileFolder->trigger();
        // The files vanish on the server before the dialog has caught up, so the wait also covers
        // the client becoming idle and the list being read again. Disconnecting sooner would cut
        // into that work.
        deleted = ftptest::WaitFor([&] { return !QFileInfo::exists(www + QStringLiteral("a.txt")) && !QFileInfo::exists(www + QStringLiteral("sub"))
                                                 && !Dialog.MFtp1->Busy() && !shell.DialogCaptions().contains(QStringLiteral("sub")); },
                                   "the deletion");
        Dialog.disconnect->trigger();
        cleared = ftptest::WaitFor([&] { return !Dialog.MFtp1->Connected() && Dialog.MFtpListView1->Count() == 0; }, "the disconnect");
        // Read while the dialog is still open and after the wait, so the states belong to a
        // completed disconnect.
        actionsOff = !Dialog.actCreateFolder->isEnabled() && !Dialog.actDeleteFileFolder->isEnabled() && !Dialog.disconnect->isEnabled();
    });
    shell.Trigger("ftpOpenfrom");
    EXPECT_TRUE(made);
    EXPECT_TRUE(QFileInfo(www + QStringLiteral("made")).isDir());
    EXPECT_TRUE(deleted);
    // b.html was not selected and has to survive the deletion.
    EXPECT_TRUE(QFileInfo::exists(www + QStringLiteral("b.html")));
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(actionsOff);
    EXPECT_EQ(shell.Prompts.Problems(), QStringList());
}
