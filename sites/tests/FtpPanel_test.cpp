// The Remote view against a real FTP server on loopback: connecting to a project's site,
// browsing, the file-type filters, changes made from the list's menu, active and passive
// connections, a project change, the proxy settings and uploading files selected on Local disc.
// The server's command log is the witness.
#include "FtpPanelTestSupport.h"

#include "ItemCipher.h"
#include "UploadSelectedDialog.h"

#include "IniFile.h"

#include <QLabel>
#include <QListView>
#include <QProgressBar>

using namespace ftppaneltest;
using ftptest::ReadFile;
using ftptest::WriteFile;

namespace {

// A small tree on the server's disk for the browsing tests. The tests below share one course:
// start the server where one is needed, show the window, add a site and a project, connect, act
// through the window, then compare the client, the list and the server's command log. The client
// works while events are processed, so a step that talks to the server is followed by WaitIdle or
// WaitFor before its result is read. Positions in the command log mark where a step began, so that
// only its own commands are counted.
struct Browsing : FtpShell {
    // Each file holds its own name as content. The tree needs a disk that tells capitals apart:
    // elsewhere index.php and INDEX.PHP would be one file and the expected lists would come up one
    // row short.
    void SetUpTree()
    {
        QDir root(Server.Root());
        root.mkpath(QStringLiteral("www/docs"));
        root.mkpath(QStringLiteral("www/img"));
        for (const char *name : {"index.php", "INDEX.PHP", "b.php5", "notes", "a.txt"})
            WriteFile(Server.Root() + QStringLiteral("/www/") + QLatin1String(name), name);
    }
};

} // namespace

// Walks from /www up to / and down again to /www/docs, then disconnects, checking after each move
// both the client's directory and the rows shown.
TEST(FtpPanel, BrowsesFromTheSiteRootFolderUpAndDown)
{
    FTP_REQUIRE_SERVER();
    Browsing shell;
    ASSERT_TRUE(shell.Server.Start());
    shell.SetUpTree();
    shell.StartShown();
    // AddSite runs first, as an argument: it returns the index of the new site, which the project
    // stores as its server. The root folder /www is where the client has to stand after login.
    shell.AddProject(QStringLiteral("web"), shell.AddSite(QStringLiteral("site"), shell.Server.Port(), QStringLiteral("/www")));
    // Without a connection the list's menu is off.
    EXPECT_FALSE(shell.ActionEnabled("ftpOpen"));
    ASSERT_TRUE(shell.Connect(QStringLiteral("web")));

    // Page 1 is the remote page, page 0 Local disc; connecting has to bring the remote one to the
    // front.
    EXPECT_EQ(shell.Pager2()->currentIndex(), 1);
    EXPECT_EQ(shell.Main->edftpurl->text(), QStringLiteral("http://127.0.0.1/web"));
    EXPECT_EQ(shell.Client().CurrentDirectory(), QStringLiteral("/www"));
    // Folders first, each part sorted by name ignoring case.
    EXPECT_EQ(shell.Captions(), (QStringList{QStringLiteral("Parent Directory"), QStringLiteral("docs"), QStringLiteral("img"),
                                             QStringLiteral("a.txt"), QStringLiteral("b.php5"), QStringLiteral("INDEX.PHP"),
                                             QStringLiteral("index.php"), QStringLiteral("notes")}));
    // The actions are found by these strings, so the spelling has to match the names in the
    // program, ftpDisconect included.
    for (const char *action : {"ftpOpen", "ftpNewFolder", "ftpRename", "ftpDelete", "ftpDisconect"})
        EXPECT_TRUE(shell.ActionEnabled(action)) << action;

    shell.DoubleClick(QStringLiteral("Parent Directory"));
    ASSERT_TRUE(shell.WaitIdle());
    EXPECT_EQ(shell.Client().CurrentDirectory(), QStringLiteral("/"));
    // At the server's root there is nothing above, so the row "Parent Directory" is gone and www
    // stands alone.
    EXPECT_EQ(shell.Captions(), QStringList{QStringLiteral("www")});

    shell.DoubleClick(QStringLiteral("www"));
    ASSERT_TRUE(shell.WaitIdle());
    shell.DoubleClick(QStringLiteral("docs"));
    ASSERT_TRUE(shell.WaitIdle());
    EXPECT_EQ(shell.Client().CurrentDirectory(), QStringLiteral("/www/docs"));
    // An empty folder still shows the row that leads back up.
    EXPECT_EQ(shell.Captions(), QStringList{QStringLiteral("Parent Directory")});

    // Disconnect: the list empties and the menu goes off.
    shell.Trigger("ftpDisconect");
    // The connection closes only after the server has been told, so the list and menu are checked
    // once the client reports it is down.
    ASSERT_TRUE(ftptest::WaitFor([&] { return !shell.Client().Connected(); }));
    EXPECT_EQ(shell.List().Count(), 0);
    EXPECT_FALSE(shell.ActionEnabled("ftpDelete"));
    EXPECT_TRUE(shell.Exit());
}

// Runs choices of the filter box over the same folder, then sets masks directly to get a file that
// two of them match.
TEST(FtpPanel, FiltersShowMatchingFilesOnceAndEveryFolder)
{
    FTP_REQUIRE_SERVER();
    Browsing shell;
    ASSERT_TRUE(shell.Server.Start());
    shell.SetUpTree();
    shell.StartShown();
    shell.AddProject(QStringLiteral("web"), shell.AddSite(QStringLiteral("site"), shell.Server.Port(), QStringLiteral("/www")));
    ASSERT_TRUE(shell.Connect(QStringLiteral("web")));
    QComboBox *filter = shell.Box("cbFTPfilter");
    // Nine choices, numbered 0 to 8. The program starts on the last, which lets every file of the
    // tree through; the table below addresses choices by these numbers, so a new entry in the box
    // shifts them.
    ASSERT_EQ(filter->count(), 9);
    EXPECT_EQ(filter->currentIndex(), 8);

    // Files holds only what should follow the three rows that no filter removes.
    const struct {
        int Choice;
        QStringList Files;
    } cases[] = {
        // "*.php" and "*.php5" both match nothing twice; capitals do not match "*.php".
        {1, {QStringLiteral("b.php5"), QStringLiteral("index.php")}},
        {6, {QStringLiteral("a.txt")}},
        {8, {QStringLiteral("a.txt"), QStringLiteral("b.php5"), QStringLiteral("INDEX.PHP"), QStringLiteral("index.php"),
             QStringLiteral("notes")}},
        {7, {}},
    };
    for (const auto &c : cases) {
        shell.Choose(filter, c.Choice);
        ASSERT_TRUE(shell.WaitIdle());
        // The parent row and the two folders stay under every choice tried. Choice 1 adds two
        // files and gives five rows; choice 7 matches nothing in this tree and leaves just the
        // three.
        EXPECT_EQ(shell.Captions(), QStringList({QStringLiteral("Parent Directory"), QStringLiteral("docs"), QStringLiteral("img")}) + c.Files)
            << c.Choice;
    }
    // A file two masks match is listed once.
    shell.List().SetFilter({QStringLiteral("*.php"), QStringLiteral("index.*")});
    // SetFilter is called here past the combo box, so the list is rebuilt by hand from what the
    // client already holds. index.php fits both "*.php" and "index.*".
    shell.List().RefreshFromClient();
    EXPECT_EQ(shell.Captions().count(QStringLiteral("index.php")), 1);
    EXPECT_TRUE(shell.Exit());
}

// Makes a folder, renames, deletes and edits a name in place, and checks each result on the
// server's disk as well as in the list.
TEST(FtpPanel, ChangesFromTheMenuReachTheServerAndListAfresh)
{
    FTP_REQUIRE_SERVER();
    Browsing shell;
    ASSERT_TRUE(shell.Server.Start());
    shell.SetUpTree();
    shell.StartShown();
    shell.AddProject(QStringLiteral("web"), shell.AddSite(QStringLiteral("site"), shell.Server.Port(), QStringLiteral("/www")));
    ASSERT_TRUE(shell.Connect(QStringLiteral("web")));
    const QString www = shell.Server.Root() + QStringLiteral("/www/");

    // Notes the length of the command log, runs the action, waits for the client and counts the
    // LIST and MLSD commands added since. Changes is the number of items acted on: renaming a file
    // and a folder must give two listings, where a cached answer would leave the count short.
    const auto change = [&](const std::function<void()> &Do, int Changes = 1) {
        const int from = int(shell.Server.Commands().size());
        Do();
        EXPECT_TRUE(shell.WaitIdle());
        // Each change is followed by a listing of its own (none answered from the cache).
        EXPECT_EQ(shell.Listings(from), Changes);
    };

    // The answer is queued before the action, because the question comes up while Trigger is still
    // running.
    shell.Prompts.Add(TScriptedAnswer::Enter(QStringLiteral("made")));
    change([&] { shell.Trigger("ftpNewFolder"); });
    EXPECT_TRUE(QFileInfo(www + QStringLiteral("made")).isDir());
    EXPECT_TRUE(shell.Captions().contains(QStringLiteral("made")));

    // A file and a folder selected: both renamed, one after the other.
    shell.Select({QStringLiteral("img"), QStringLiteral("a.txt")});
    // The answers are used in this order, and the file is asked about before the folder although
    // img stands higher in the list: a.txt becomes a2.txt, img becomes pictures. Swapped answers
    // would make the isFile and isDir checks below fail.
    shell.Prompts.Add(TScriptedAnswer::Enter(QStringLiteral("a2.txt")));
    shell.Prompts.Add(TScriptedAnswer::Enter(QStringLiteral("pictures")));
    change([&] { shell.Trigger("ftpRename"); }, 2);
    EXPECT_TRUE(QFileInfo(www + QStringLiteral("a2.txt")).isFile());
    EXPECT_TRUE(QFileInfo(www + QStringLiteral("pictures")).isDir());
    // An answer left over, or a question without one, would show up here.
    EXPECT_EQ(shell.Prompts.Problems(), QStringList());

    // Delete, without asking: the file, then the folder.
    shell.Select({QStringLiteral("made"), QStringLiteral("notes")});
    // The number of questions so far; if it is the same after the deletion, nothing was asked.
    const size_t asked = shell.Prompts.Records().size();
    change([&] { shell.Trigger("ftpDelete"); }, 2);
    EXPECT_EQ(shell.Prompts.Records().size(), asked);
    EXPECT_FALSE(QFileInfo::exists(www + QStringLiteral("notes")));
    EXPECT_FALSE(QFileInfo::exists(www + QStringLiteral("made")));

    // A name edited in place.
    change([&] {
        // The row is looked up now, since the earlier renames and deletions have moved the rows.
        // Setting column 0 with EditRole is what an editor in the view does when it commits a
        // name, so no editor has to be opened.
        const int row = int(shell.Captions().indexOf(QStringLiteral("b.php5")));
        shell.List().Model()->setData(shell.List().Model()->index(row, 0), QStringLiteral("c.php5"), Qt::EditRole);
    });
    EXPECT_TRUE(QFileInfo(www + QStringLiteral("c.php5")).isFile());
    EXPECT_TRUE(shell.Captions().contains(QStringLiteral("c.php5")));
    EXPECT_TRUE(shell.Exit());
}

// Two sites on the same server differ only in the passive flag, so the commands in the log show
// which mode the client used for each.
TEST(FtpPanel, AnActiveSiteAfterAPassiveOneConnectsActivelyAndAProjectChangeCloses)
{
    FTP_REQUIRE_SERVER();
    FtpShell shell;
    ASSERT_TRUE(shell.Server.Start());
    shell.StartShown();
    shell.AddProject(QStringLiteral("passive"), shell.AddSite(QStringLiteral("p"), shell.Server.Port(), QString(), true));
    shell.AddProject(QStringLiteral("active"), shell.AddSite(QStringLiteral("a"), shell.Server.Port(), QString(), false));

    ASSERT_TRUE(shell.Connect(QStringLiteral("passive")));
    int from = int(shell.Server.Commands().size());
    // A client may ask for a passive connection with either EPSV or PASV, hence the sum. One in
    // total means that connecting opened a single data connection, for the first listing.
    EXPECT_EQ(shell.CountSince(0, QStringLiteral("EPSV")) + shell.CountSince(0, QStringLiteral("PASV")), 1);

    // Another project while connected: QUIT, an empty list, Local disc in front.
    shell.ChooseProject(QStringLiteral("active"));
    // Choosing a project does not wait for the goodbye, so the QUIT is counted after the
    // connection is down.
    ASSERT_TRUE(ftptest::WaitFor([&] { return !shell.Client().Connected(); }));
    EXPECT_EQ(shell.CountSince(from, QStringLiteral("QUIT")), 1);
    EXPECT_EQ(shell.List().Count(), 0);
    EXPECT_EQ(shell.Pager2()->currentIndex(), 0);

    // Moved past the first connection; otherwise its passive command would be counted against the
    // active site.
    from = int(shell.Server.Commands().size());
    ASSERT_TRUE(shell.Connect(QStringLiteral("active")));
    // In active mode the client names its own address with EPRT or PORT and the server connects
    // back. A passive flag left over from the previous site would give 0 here and 1 in the next
    // check.
    EXPECT_EQ(shell.CountSince(from, QStringLiteral("EPRT")) + shell.CountSince(from, QStringLiteral("PORT")), 1);
    EXPECT_EQ(shell.CountSince(from, QStringLiteral("EPSV")) + shell.CountSince(from, QStringLiteral("PASV")), 0);
    EXPECT_TRUE(shell.Exit());
}

// Runs without a server, because both attempts have to stop before a connection is opened.
TEST(FtpPanel, ConnectingWithoutAProjectOrSiteAsksFirst)
{
    FtpShell shell;
    shell.StartShown();
    shell.Prompts << mrOk;
    shell.Trigger("actConnectDisconnect");
    EXPECT_EQ(shell.Prompts.Messages(), QStringList{QStringLiteral("Please select project")});
    EXPECT_EQ(shell.Pager2()->currentIndex(), 0);

    // A project without a site opens the project dialog.
    shell.AddProject(QStringLiteral("nosite"), -1);
    // The site index -1 given above stands for no site, so there is a project but nothing to
    // connect to.
    shell.ChooseProject(QStringLiteral("nosite"));
    shell.Prompts << mrOk;
    // Two questions come from one Trigger: the warning takes the mrOk, then the project dialog is
    // left through its cancel button.
    shell.AnswerDialog(nullptr, "btnCancel");
    shell.Trigger("actConnectDisconnect");
    EXPECT_EQ(shell.Prompts.Messages().last(), QStringLiteral("Please select FTP server or add new"));
    // The dialog is the last thing recorded, so it opened after the warning; cancelled, it must
    // leave the client unconnected.
    EXPECT_EQ(shell.Prompts.Records().back().Kind, TPromptKind::Dialog);
    EXPECT_FALSE(shell.Client().Connected());
    EXPECT_TRUE(shell.Exit());
}

// Puts a gateway between client and server, then reads both the lines the gateway received and the
// panel's log.
TEST(FtpPanel, ProxySettingsLogInThroughTheGatewayAndNoPasswordReachesTheLog)
{
    FTP_REQUIRE_SERVER();
    FtpShell shell;
    ASSERT_TRUE(shell.Server.Start());
    ftptest::TGateway gateway;
    ASSERT_TRUE(gateway.Start(shell.Server.Port()));
    shell.StartShown();
    // The proxy settings are written straight to the program's ini while it runs. They have to be
    // taken up when a connection is made, since the switch-off further down works without a
    // restart.
    TIniFile &ini = *shell.Main->SettingsIni;
    const QString section = QStringLiteral("proxysettings");
    ini.WriteString(section, QStringLiteral("cbProxy.Checked"), QStringLiteral("True"));
    // Item 5 of the proxy types must reach the client as proxyUserSite, checked below; a change to
    // the order of that box breaks the pair.
    ini.WriteInteger(section, QStringLiteral("ComboBox1.ItemIndex"), 5);
    ini.WriteString(section, QStringLiteral("edAddress.Text"), QStringLiteral("127.0.0.1"));
    ini.WriteString(section, QStringLiteral("port.Text"), QString::number(gateway.Port()));
    ini.WriteString(section, QStringLiteral("edUserName.Text"), QStringLiteral("gate"));
    // The password is stored enciphered under the program's own pass phrase, so it has to be
    // prepared with the same phrase for the client to get the plain text back.
    ini.WriteString(section, QStringLiteral("edPassword.Protected"),
                    itemcipher::EncipherPassword(QStringLiteral("gate-Pw-9"), shell.Main->ItemPassPhrase()));
    shell.AddProject(QStringLiteral("web"), shell.AddSite(QStringLiteral("site"), shell.Server.Port(), QString()));
    ASSERT_TRUE(shell.Connect(QStringLiteral("web")));

    EXPECT_EQ(shell.Client().ProxyType(), TMFtp::proxyUserSite);
    EXPECT_EQ(shell.Client().ProxyPassword(), QStringLiteral("gate-Pw-9"));
    // With this type the site goes into the user name as user@host:port, and the gateway learns
    // from it where to connect.
    EXPECT_TRUE(gateway.Lines().contains(QStringLiteral("USER tester@127.0.0.1:%1").arg(shell.Server.Port())));
    // Two passwords are in play, the site's and the gateway's. Neither may appear, and the masked
    // PASS line shows that the login was logged at all.
    const QString log = shell.Panel()->MFtpMessenger1->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("PASS ****")));
    EXPECT_FALSE(log.contains(QLatin1String(ftptest::TFtpServer::Password)));
    EXPECT_FALSE(log.contains(QStringLiteral("gate-Pw-9")));

    // Switched off: the next connection is direct.
    ini.WriteString(section, QStringLiteral("cbProxy.Checked"), QStringLiteral("False"));
    // Choosing the same project again closes the connection too, which the wait confirms.
    shell.ChooseProject(QStringLiteral("web"));
    ASSERT_TRUE(ftptest::WaitFor([&] { return !shell.Client().Connected(); }));
    // Counted only after the old connection is down, so that its goodbye cannot be taken for
    // traffic of the new one.
    const int gatewayLines = int(gateway.Lines().size());
    shell.Trigger("actConnectDisconnect");
    ASSERT_TRUE(shell.WaitIdle());
    EXPECT_EQ(shell.Client().ProxyType(), TMFtp::proxyNone);
    EXPECT_EQ(gateway.Lines().size(), gatewayLines);
    EXPECT_TRUE(shell.Exit());
}

namespace {

// Passes every question on to the script, noting the upload bar's maximum at each "Upload
// complete".
class TWatchingPrompts : public TScriptedPrompts {
public:
    // Not owned. While it is null no maximum is noted.
    TfrmUploSel *Dialog = nullptr;
    QList<int> Maximums;
    // The maximum is read while the message is up, before the next upload can give the bar another
    // one. The base class then answers, so scripted answers and records work as usual.
    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, const QString &caption) override
    {
        if (text == QLatin1String("Upload complete") && Dialog)
            Maximums << Dialog->pb->maximum();
        return TScriptedPrompts::MessageDlg(text, type, buttons, caption);
    }
};

} // namespace

// Selects everything in the project's folder, uploads it into a subfolder through the dialog and
// checks the bytes on the server, the messages and the bar.
TEST(FtpPanel, UploadSelectedSendsTheRegularFilesInListOrder)
{
    FTP_REQUIRE_SERVER();
    FtpShell shell;
    ASSERT_TRUE(shell.Server.Start());
    QDir(shell.Server.Root()).mkpath(QStringLiteral("www/up"));
    shell.StartShown();
    shell.AddProject(QStringLiteral("web"), shell.AddSite(QStringLiteral("site"), shell.Server.Port(), QStringLiteral("/www")));
    const QString folder = shell.WorkFile(QStringLiteral("web"));
    // Three different sizes, so the maximum of the bar tells which file was being sent.
    const QByteArray one = ftptest::RandomBytes(70000, 1), two = ftptest::RandomBytes(5, 2), three = ftptest::RandomBytes(300000, 3);
    WriteFile(folder + QStringLiteral("/one.php"), one);
    WriteFile(folder + QStringLiteral("/two.css"), two);
    WriteFile(folder + QStringLiteral("/three.js"), three);
    WriteFile(folder + QStringLiteral("/123temp.php"), "copy");
    QDir(folder).mkpath(QStringLiteral("sub"));
    shell.ChooseProject(QStringLiteral("web"));
    // The files were written before the project was chosen, and the list must have finished
    // loading before rows in it are selected.
    ASSERT_TRUE(sitestest::ProjectsShell::WaitLoaded(shell.LocalDisc(), folder));

    // Nothing selected yet: a warning.
    shell.Prompts << mrOk;
    shell.Trigger("prUploadSel");
    EXPECT_EQ(shell.Prompts.Messages(), QStringList{QStringLiteral("Please select at least one file")});

    shell.LocalDisc()->List()->selectAll();
    // Five entries: the four files and the folder sub. Two of them are to be skipped.
    ASSERT_EQ(shell.LocalDisc()->SelectedPaths(false).size(), 5);
    TWatchingPrompts prompts;
    // From here questions go to this script and no longer to shell.Prompts, as long as the guard
    // lives.
    platform::TPromptsGuard guard(prompts);
    TfrmUploSel *dialog = shell.Panel()->frmUploSel;
    prompts.Dialog = dialog;
    // Runs while the dialog is open, inside the Trigger call further down, so the locals it
    // captures by reference are still alive. No connection was made before; opening the dialog has
    // to start one, which the first wait covers.
    prompts.Add(TScriptedAnswer::Act([&](QObject *) -> TModalResult {
        EXPECT_TRUE(shell.WaitIdle());
        // Into the folder "up" first.
        const int row = int(shell.Captions().indexOf(QStringLiteral("up")));
        dialog->List->SelectItems({row});
        dialog->ListDblClick();
        EXPECT_TRUE(shell.WaitIdle());
        EXPECT_EQ(shell.Client().CurrentDirectory(), QStringLiteral("/www/up"));
        QTest::mouseClick(dialog->btnUpload, Qt::LeftButton);
        // One maximum is noted per finished file, so three of them mean that the last upload has
        // been reported too.
        EXPECT_TRUE(ftptest::WaitFor([&] { return prompts.Maximums.size() == 3; }, "three uploads"));
        EXPECT_TRUE(shell.WaitIdle());
        EXPECT_EQ(dialog->Label3->text(), QStringLiteral("Upload complete"));
        EXPECT_TRUE(dialog->pb->isHidden());
        // The dialog's cancel button also ends the connection; the wait keeps the dialog open
        // until that is done.
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        EXPECT_TRUE(ftptest::WaitFor([&] { return !shell.Client().Connected(); }));
        return mrCancel;
    }));
    // Four messages follow the dialog's own answer: "Upload complete" three times and
    // "Disconnected" once.
    for (int i = 0; i < 4; ++i)
        prompts << mrOk;
    shell.Trigger("prUploadSel");

    const QString up = shell.Server.Root() + QStringLiteral("/www/up/");
    EXPECT_EQ(ReadFile(up + QStringLiteral("one.php")), one);
    EXPECT_EQ(ReadFile(up + QStringLiteral("two.css")), two);
    EXPECT_EQ(ReadFile(up + QStringLiteral("three.js")), three);
    EXPECT_FALSE(QFileInfo::exists(up + QStringLiteral("123temp.php")));
    EXPECT_FALSE(QFileInfo::exists(up + QStringLiteral("sub")));
    EXPECT_EQ(prompts.Messages(), (QStringList{QStringLiteral("Upload complete"), QStringLiteral("Upload complete"),
                                               QStringLiteral("Upload complete"), QStringLiteral("Disconnected")}));
    // The bar's maximum was each file's size, in the Local disc list's order.
    QList<int> sizes;
    // The selection is still in place. With true the paths come without the folder sub, so only
    // the temporary copy has to be left out to get the three sizes.
    for (const QString &path : shell.LocalDisc()->SelectedPaths(true))
        if (QFileInfo(path).fileName() != QLatin1String("123temp.php"))
            sizes << int(QFileInfo(path).size());
    EXPECT_EQ(prompts.Maximums, sizes);
    const QString log = dialog->Log->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped sub")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped 123temp.php")));
    EXPECT_EQ(prompts.Problems(), QStringList());
    EXPECT_TRUE(shell.Exit());
}

// Two runs of the program share one profile folder; no server is needed, as these settings belong
// to the window.
TEST(FtpPanel, TheFilterChoiceMasksAndViewStyleComeBackAfterARestart)
{
    // Declared outside the block so that the folder outlives the first program and is still there
    // for the second.
    QTemporaryDir profile;
    {
        FtpShell shell;
        shell.Profile = profile.path();
        shell.StartShown();
        shell.Choose(shell.Box("cbFTPfilter"), 2);
        shell.List().SetViewStyle(TMFtpListView::vsList);
        // The first program has to exit properly before the second starts and reads what it left
        // in the profile.
        ASSERT_TRUE(shell.Exit());
    }
    FtpShell shell;
    shell.Profile = profile.path();
    shell.StartShown();
    EXPECT_EQ(shell.Box("cbFTPfilter")->currentIndex(), 2);
    // Choice 2 must come back as masks in the list too, and not just as the item shown in the box.
    EXPECT_EQ(shell.List().Filter(), (QStringList{QStringLiteral("*.html"), QStringLiteral("*.htm")}));
    EXPECT_EQ(shell.List().ViewStyle(), TMFtpListView::vsList);
    // The list style is drawn by the icon view. The cast gives both sides of the comparison the
    // same pointer type.
    EXPECT_EQ(shell.List().ActiveView(), static_cast<QAbstractItemView *>(shell.List().IconView()));
}
