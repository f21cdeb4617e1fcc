// The connection manager and the site dialog on the real main window: adding, editing and
// deleting sites as a user does, with ftp.ini and projects.ini read back from disk, and the
// site dialog's connection test against a real FTP server on loopback.
#include "FtpPanelTestSupport.h"

#include "ConnectionManager.h"
#include "ItemCipher.h"
#include "ProxyDialog.h"
#include "RemoteFileDialog.h"
#include "RemoteFolderChooser.h"
#include "SiteDialog.h"

#include "Clock.h"
#include "IniFile.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>

using namespace ftppaneltest;

namespace {

// Drives the dialogs through a queue of scripted answers, used up in the order the dialogs open. A
// test therefore queues its answers before the click that needs them, and the scripts run nested:
// the manager's steps open the site dialog, whose steps may open a message or a chooser.
struct SitesShell : FtpShell {
    // Opens the connection manager; Steps drives it, then it is closed. Inner scripts the
    // answers of what the manager opens, in order.
    void InManager(const std::function<void()> &Inner, std::function<void(TfrmConn &)> Steps)
    {
        // Queued before Inner's answers because the manager opens first. Steps is captured by
        // value, so the queued answer owns its copy.
        Prompts.Add(TScriptedAnswer::Act([Steps](QObject *Dialog) -> TModalResult {
            if (auto *manager = qobject_cast<TfrmConn *>(Dialog))
                Steps(*manager);
            // Closes the manager when Steps is done; what the steps saved or deleted in it stays.
            return mrCancel;
        }));
        if (Inner)
            Inner();
        auto *action = Main->findChild<QAction *>(QStringLiteral("vxnewconnection"));
        ASSERT_NE(action, nullptr);
        // The manager opens, runs its steps and closes within this call, so a test can check the
        // results as soon as InManager returns.
        action->trigger();
        QApplication::processEvents();
    }
    // The next site dialog: Fill runs on it, then the user clicks Button.
    void AnswerSite(std::function<void(TfrmConfigureSite &)> Fill, const char *Button)
    {
        AnswerWith<TfrmConfigureSite>(std::move(Fill), Button);
    }
    // Fills the five fields that Save insists on with acceptable values; a test then spoils or
    // replaces single ones.
    static void FillSite(TfrmConfigureSite &Dialog, const QString &Name, const QString &Password, const QString &Port = QStringLiteral("21"))
    {
        TypeInto(Dialog.edDisplayName, Name);
        TypeInto(Dialog.edAddress, QStringLiteral("127.0.0.1"));
        TypeInto(Dialog.edUserName, QLatin1String(ftptest::TFtpServer::User));
        TypeInto(Dialog.edPassword, Password);
        TypeInto(Dialog.port, Port);
    }
    QByteArray FtpIni() const { return shelltest::ReadBytes(ProfileFile(QStringLiteral("ftp.ini"))); }
    // Reads the sites back from the file rather than from the window's memory, deciphering with
    // the window's pass phrase, so a test sees what a next start would read.
    std::vector<TFTPSiteInfo> StoredSites() const
    {
        TMemIniFile ini(ProfileFile(QStringLiteral("ftp.ini")));
        TFTPSiteList<TFTPSiteInfo> list;
        itemfiles::ReadFtpSites(ini, list, Main->ItemPassPhrase());
        std::vector<TFTPSiteInfo> sites;
        // Copies each site, since the list and its items end with this function.
        for (int i = 0; i < list.GetCount(); ++i)
            sites.push_back(*list.GetItem(i));
        return sites;
    }
    QStringList BoxItems(QComboBox *Box) const
    {
        QStringList items;
        for (int i = 0; i < Box->count(); ++i)
            items << Box->itemText(i);
        return items;
    }
    static QStringList ListItems(const QListWidget *List)
    {
        QStringList items;
        for (int i = 0; i < List->count(); ++i)
            items << List->item(i)->text();
        return items;
    }
};

} // namespace

// Goes through New twice, first cancelled and then saved. The first pass must leave no trace in
// file or memory; the second must reach the file and the three boxes that show sites.
TEST(ConnectionManager, ANewSiteIsDroppedOnCancelAndStoredEncipheredOnSave)
{
    SitesShell shell;
    shell.StartShown();
    // One site exists beforehand, so the new one must be appended as the second and must not
    // replace it.
    shell.AddSite(QStringLiteral("first"), 2121, QString());
    const QByteArray before = shell.FtpIni();

    shell.InManager(
        [&] {
            shell.AnswerSite([](TfrmConfigureSite &Dialog) {
                SitesShell::FillSite(Dialog, QStringLiteral("second"), QStringLiteral("s3cret-Pw"));
                // A site that is not stored yet cannot be deleted.
                EXPECT_FALSE(Dialog.btnDelete->isEnabled());
            }, "btnCancel");
        },
        [](TfrmConn &Manager) { Manager.Button1->click(); });
    // Comparing the raw bytes also catches a rewrite that would still parse to the same sites.
    EXPECT_EQ(shell.FtpIni(), before);
    EXPECT_EQ(shell.Main->FFtpSites.GetCount(), 1);

    QStringList managerItems;
    shell.InManager(
        [&] {
            shell.AnswerSite([](TfrmConfigureSite &Dialog) {
                // The defaults of a new site are checked before FillSite types over them.
                EXPECT_EQ(Dialog.port->text(), QStringLiteral("21"));
                EXPECT_EQ(Dialog.edPassword->echoMode(), QLineEdit::Password);
                SitesShell::FillSite(Dialog, QStringLiteral("second"), QStringLiteral("s3cret-Pw"), QStringLiteral("2121"));
                SitesShell::TypeInto(Dialog.edRootFolder, QStringLiteral("/www"));
                Dialog.chboxpassive->setChecked(true);
            }, "btnOk");
        },
        [&](TfrmConn &Manager) {
        Manager.Button1->click();
        // Taken while the manager is still open, to show that its list is refreshed right after
        // the save.
        managerItems = SitesShell::ListItems(Manager.cbFTPAddress);
    });

    EXPECT_EQ(managerItems, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // The main window's box and the remote file dialog's box must follow the manager without a
    // restart.
    EXPECT_EQ(shell.BoxItems(shell.Main->cbFTPAddress), managerItems);
    EXPECT_EQ(shell.BoxItems(RemoteFileDialogOf(*shell.Main)->cbFTP), managerItems);
    const auto stored = shell.StoredSites();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].Name, QStringLiteral("second"));
    // The password survives the round trip through the cipher, while the check on the raw file
    // below shows that it is not there in plain text.
    EXPECT_EQ(stored[1].Password, QStringLiteral("s3cret-Pw"));
    EXPECT_EQ(stored[1].Port, QStringLiteral("2121"));
    EXPECT_EQ(stored[1].RootDir, QStringLiteral("/www"));
    EXPECT_TRUE(stored[1].Passive);
    EXPECT_FALSE(shell.FtpIni().contains("s3cret-Pw"));
    EXPECT_TRUE(shell.Exit());
}

// Spoils one field at a time in an otherwise valid site and presses Ok. The dialog must warn, stay
// open and write nothing.
TEST(ConnectionManager, SaveWarnsAboutEveryMissingOrBadFieldAndKeepsTheDialog)
{
    SitesShell shell;
    shell.StartShown();
    const QByteArray before = shell.FtpIni();
    // The port cases cover empty text, text that is no number, and 0 and 65536, the values just
    // outside the valid range of 1 to 65535.
    const struct {
        const char *Field;
        const char *Text;
    } cases[] = {{"edDisplayName", ""}, {"edAddress", ""}, {"edUserName", ""}, {"edPassword", ""},
                 {"port", ""},          {"port", "x"},     {"port", "0"},     {"port", "65536"}};
    for (const auto &entry : cases) {
        bool stayed = false;
        // Run anew for each case, because queued answers are used up.
        const auto script = [&] {
        shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) -> TModalResult {
            auto *site = qobject_cast<TfrmConfigureSite *>(Dialog);
            if (!site)
                return mrCancel;
            // All fields are made valid first, so that only the field spoiled next can cause the
            // warning.
            SitesShell::FillSite(*site, QStringLiteral("n"), QStringLiteral("p"));
            // The field is looked up by its object name, so renaming an edit in the dialog breaks
            // this table.
            SitesShell::TypeInto(site->findChild<QLineEdit *>(QLatin1String(entry.Field)), QLatin1String(entry.Text));
            QTest::mouseClick(site->btnOk, Qt::LeftButton);
            // Read between the two clicks: a result still at 0 shows that Ok did not end the
            // dialog, before Cancel does.
            stayed = site->result() == 0;
            QTest::mouseClick(site->btnCancel, Qt::LeftButton);
            return mrCancel;
        }));
        // Queued after the site dialog's answer, because the warning comes up while that dialog's
        // script is running.
        shell.Prompts << mrOk; // the warning
        };
        shell.InManager(script, [](TfrmConn &Manager) { Manager.Button1->click(); });
        EXPECT_TRUE(stayed) << entry.Field << "=" << entry.Text;
        ASSERT_FALSE(shell.Prompts.Messages().isEmpty());
        EXPECT_EQ(shell.Prompts.Messages().constLast(), QLatin1String(TfrmConfigureSite::kRequiredMessage));
    }
    // None of the eight refused saves may have touched the file.
    EXPECT_EQ(shell.FtpIni(), before);
    EXPECT_TRUE(shell.Exit());
}

// Projects refer to their site by its position, so removing a site has to renumber the ones behind
// it. With sites 0, 1 and 2 and one project on each, deleting site 1 must leave the projects at 0,
// -1 and 1.
TEST(ConnectionManager, DeletingASiteKeepsEveryProjectOnItsOwnSite)
{
    SitesShell shell;
    shell.StartShown();
    for (const char *name : {"zero", "one", "two"})
        shell.AddSite(QLatin1String(name), 2121, QString());
    shell.AddProject(QStringLiteral("p0"), 0);
    shell.AddProject(QStringLiteral("p1"), 1);
    shell.AddProject(QStringLiteral("p2"), 2);

    QStringList managerItems;
    // Nothing is typed; the site dialog opens and its delete button is clicked at once.
    shell.InManager([&] { shell.AnswerSite(nullptr, "btnDelete"); },
                    [&](TfrmConn &Manager) {
                        // Row 1 is "one", the middle site, which leaves a neighbour on either side
                        // to check.
                        Manager.cbFTPAddress->setCurrentRow(1);
                        Manager.Button3->click();
                        managerItems = SitesShell::ListItems(Manager.cbFTPAddress);
                    });

    EXPECT_EQ(managerItems, (QStringList{QStringLiteral("zero"), QStringLiteral("two")}));
    const auto sites = shell.StoredSites();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[1].Name, QStringLiteral("two"));
    const auto projects = shell.StoredProjects();
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0].Server, 0);
    // The deleted site's own project is kept but detached: -1 stands for no site.
    EXPECT_EQ(projects[1].Server, -1);
    // Was 2; "two" moved up one place, and the project has to follow it.
    EXPECT_EQ(projects[2].Server, 1);
    EXPECT_TRUE(shell.Exit());
}

// The two names differ only in case, so a lookup by name that ignores case would open the wrong
// site. The root folders tell them apart.
TEST(ConnectionManager, EditOrDeleteOpensTheSelectedSiteAndAsksForOneWithoutASelection)
{
    SitesShell shell;
    shell.StartShown();
    shell.AddSite(QStringLiteral("Site"), 2121, QStringLiteral("/upper"));
    shell.AddSite(QStringLiteral("site"), 2121, QStringLiteral("/lower"));

    QString shownRoot;
    shell.InManager(
        [&] {
            // Answers the first click on Button3, made without a selection; the site dialog's
            // answer below serves the second.
            shell.Prompts << mrOk; // no selection
            shell.AnswerSite([&](TfrmConfigureSite &Dialog) {
                shownRoot = Dialog.edRootFolder->text();
                SitesShell::TypeInto(Dialog.edRootFolder, QStringLiteral("/changed"));
            }, "btnOk");
        },
        [](TfrmConn &Manager) {
            // Clears a selection the manager may have made itself on opening.
            Manager.cbFTPAddress->clearSelection();
            Manager.Button3->click();
            Manager.cbFTPAddress->setCurrentRow(1);
            Manager.Button3->click();
        });

    ASSERT_FALSE(shell.Prompts.Messages().isEmpty());
    EXPECT_EQ(shell.Prompts.Messages().constFirst(), QLatin1String(TfrmConn::kSelectMessage));
    // The second row was selected, so the dialog must show the second site's folder, and the
    // change below must land in that site alone.
    EXPECT_EQ(shownRoot, QStringLiteral("/lower"));
    const auto sites = shell.StoredSites();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].RootDir, QStringLiteral("/upper"));
    EXPECT_EQ(sites[1].RootDir, QStringLiteral("/changed"));
    EXPECT_TRUE(shell.Exit());
}

// Runs the connection test with a good log-in, a wrong password and an unusable port. The fields
// are tested as typed, without being saved: each pass ends in Cancel and leaves no site.
TEST(ConnectionManager, TestSettingsReportsTheLogInOfTheFieldsAsTheyStand)
{
    FTP_REQUIRE_SERVER();
    SitesShell shell;
    ASSERT_TRUE(shell.Server.Start());
    shell.StartShown();
    const QString port = QString::number(shell.Server.Port());
    const struct {
        const char *Password;
        QString Port;
        const char *Message;
    } cases[] = {{ftptest::TFtpServer::Password, port, TfrmConfigureSite::kConnectedMessage},
                 {"wrong", port, TfrmConfigureSite::kFailedMessage},
                 {ftptest::TFtpServer::Password, QStringLiteral("x"), TfrmConfigureSite::kFailedMessage}};
    for (const auto &entry : cases) {
        // The server and the prompts keep collecting over the three cases, so each case is
        // measured against the counts it started with.
        const qsizetype commandsBefore = shell.Server.Commands().size();
        const qsizetype messagesBefore = shell.Prompts.Messages().size();
        bool answered = false;
        shell.InManager(
            [&] {
                shell.AnswerSite([&](TfrmConfigureSite &Dialog) {
                    SitesShell::FillSite(Dialog, QStringLiteral("t"), QLatin1String(entry.Password), entry.Port);
                    // The answer has to be waiting before the click, since the result message can
                    // appear at any moment after it.
                    shell.Prompts << mrOk;
                    QTest::mouseClick(Dialog.button1, Qt::LeftButton);
                    // The log-in needs the event loop. Waiting inside the dialog's script keeps
                    // the dialog alive until the message comes, for 20 seconds at most.
                    answered = QTest::qWaitFor([&] { return shell.Prompts.Messages().size() > messagesBefore; }, 20000);
                    // The dialog stays open after a test.
                    EXPECT_TRUE(Dialog.result() == 0);
                }, "btnCancel");
            },
            [](TfrmConn &Manager) { Manager.Button1->click(); });
        ASSERT_TRUE(answered) << entry.Password << " " << entry.Port.toStdString();
        // The index is the old message count, which is where this case's first message was added.
        EXPECT_EQ(shell.Prompts.Messages().at(messagesBefore), QLatin1String(entry.Message)) << entry.Password;
        if (entry.Port == QStringLiteral("x")) {
            // A port that is no number must fail before anything is sent, so the server has seen
            // no new command.
            EXPECT_EQ(shell.Server.Commands().size(), commandsBefore);
        }
        // One test gives one message; cancelling the dialog adds none.
        EXPECT_EQ(shell.Prompts.Messages().size(), messagesBefore + 1);
        // Cancel dropped the new site again.
        EXPECT_EQ(shell.Main->FFtpSites.GetCount(), 0);
    }
    EXPECT_TRUE(shell.Exit());
}

namespace {

// Opens the proxy dialog from the manager; Steps drives it (its own buttons close it).
void InProxyDialog(SitesShell &Shell, std::function<void(TfrmProxy &)> Steps, const std::function<void()> &Inner = nullptr)
{
    Shell.InManager(
        [&] {
            Shell.Prompts.Add(TScriptedAnswer::Act([Steps](QObject *Dialog) -> TModalResult {
                auto *proxy = qobject_cast<TfrmProxy *>(Dialog);
                if (!proxy)
                    return mrCancel;
                Steps(*proxy);
                // Hands on the result set by the dialog's own buttons. If the steps pressed none
                // that ended it, 0 is turned into mrCancel so that the dialog still closes.
                return proxy->result() == 0 ? mrCancel : TModalResult(proxy->result());
            }));
            if (Inner)
                Inner();
        },
        [](TfrmConn &Manager) { Manager.Button5->click(); });
}

// The site dialog's connection test on a new site of the test server; true when it logged in.
bool TestSiteLogsIn(SitesShell &Shell)
{
    bool loggedIn = false;
    Shell.InManager(
        [&] {
            Shell.AnswerSite([&](TfrmConfigureSite &Dialog) {
                SitesShell::FillSite(Dialog, QStringLiteral("t"), QLatin1String(ftptest::TFtpServer::Password),
                                     QString::number(Shell.Server.Port()));
                // Noted before the click, as messages of earlier tests stay in the list.
                const qsizetype before = Shell.Prompts.Messages().size();
                Shell.Prompts << mrOk;
                QTest::mouseClick(Dialog.button1, Qt::LeftButton);
                (void)QTest::qWaitFor([&] { return Shell.Prompts.Messages().size() > before; }, 20000);
                // The count is compared again because the wait may have run out. The last message
                // could then be an older "connected" one, or there might be none at all.
                loggedIn = Shell.Prompts.Messages().size() > before
                           && Shell.Prompts.Messages().constLast() == QLatin1String(TfrmConfigureSite::kConnectedMessage);
            }, "btnCancel");
        },
        [](TfrmConn &Manager) { Manager.Button1->click(); });
    return loggedIn;
}

} // namespace

// Follows one proxy password through three stages: read from the plain key and used for a log-in,
// moved to the enciphered key by Ok, and left unused once the proxy is switched off. The gateway's
// recorded lines show which way a connection went.
TEST(ProxyDialog, AnOldPlainPasswordLogsInAndOkStoresItEncipheredOnlyThenOffGoesDirect)
{
    FTP_REQUIRE_SERVER();
    SitesShell shell;
    ASSERT_TRUE(shell.Server.Start());
    ftptest::TGateway gateway;
    ASSERT_TRUE(gateway.Start(shell.Server.Port()));
    shell.StartShown();
    TIniFile &ini = *shell.Main->SettingsIni;
    const QString section = QStringLiteral("proxysettings");
    ini.WriteString(section, QStringLiteral("cbProxy.Checked"), QStringLiteral("True"));
    ini.WriteInteger(section, QStringLiteral("ComboBox1.ItemIndex"), 5);
    ini.WriteString(section, QStringLiteral("edAddress.Text"), QStringLiteral("127.0.0.1"));
    ini.WriteString(section, QStringLiteral("port.Text"), QString::number(gateway.Port()));
    ini.WriteString(section, QStringLiteral("edUserName.Text"), QStringLiteral("gate"));
    // The plain password under the old key; a save must replace it with edPassword.Protected.
    ini.WriteString(section, QStringLiteral("edPassword.Text"), QStringLiteral("gate-Pw-9"));
    ini.UpdateFile();

    ASSERT_TRUE(TestSiteLogsIn(shell));
    const QString viaGateway = QStringLiteral("USER tester@127.0.0.1:%1").arg(shell.Server.Port());
    EXPECT_TRUE(gateway.Lines().contains(viaGateway));

    InProxyDialog(shell, [](TfrmProxy &Dialog) {
        EXPECT_TRUE(Dialog.GroupBox1->isEnabled());
        // The dialog shows the password although it is still stored under the old key.
        EXPECT_EQ(Dialog.edPassword->text(), QStringLiteral("gate-Pw-9"));
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    });
    {
        // A second reader on the same file, so the checks see what Ok wrote to disk and not what
        // the window holds in memory.
        TMemIniFile stored(ini.FileName());
        EXPECT_FALSE(stored.ValueExists(section, QStringLiteral("edPassword.Text")));
        EXPECT_EQ(itemcipher::DecipherPassword(stored.ReadString(section, QStringLiteral("edPassword.Protected"), QString()),
                                               shell.Main->ItemPassPhrase()),
                  QStringLiteral("gate-Pw-9"));
        // Searches the whole file, in case the plain text was left under some other key.
        EXPECT_FALSE(shelltest::ReadBytes(ini.FileName()).contains("gate-Pw-9"));
    }

    // Off, then Ok: saved, and the next connection goes to the server itself.
    InProxyDialog(shell, [](TfrmProxy &Dialog) {
        QTest::mouseClick(Dialog.cbProxy, Qt::LeftButton);
        EXPECT_FALSE(Dialog.GroupBox1->isEnabled());
        // Ok must stay usable while the fields are disabled, or switching the proxy off could not
        // be saved.
        EXPECT_TRUE(Dialog.Button1->isEnabled());
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    });
    EXPECT_EQ(TMemIniFile(ini.FileName()).ReadString(section, QStringLiteral("cbProxy.Checked"), QString()), QStringLiteral("False"));
    const qsizetype gatewayLines = gateway.Lines().size();
    ASSERT_TRUE(TestSiteLogsIn(shell));
    // The log-in succeeded and the gateway saw no new line, so the connection went straight to the
    // server.
    EXPECT_EQ(gateway.Lines().size(), gatewayLines);
    EXPECT_TRUE(shell.Exit());
}

// Leaves one of the four fields empty per pass, with the other three filled, and expects the
// warning each time.
TEST(ProxyDialog, WithTheProxyOnEveryFieldIsNeeded)
{
    SitesShell shell;
    shell.StartShown();
    const char *fields[] = {"edAddress", "port", "edUserName", "edPassword"};
    for (const char *field : fields) {
        bool stayed = false;
        InProxyDialog(
            shell,
            [&](TfrmProxy &Dialog) {
                // A click toggles the box, so it is made only when the proxy is off.
                if (!Dialog.cbProxy->isChecked())
                    QTest::mouseClick(Dialog.cbProxy, Qt::LeftButton);
                // "1" is accepted in all four fields, the port included, so the one cleared next
                // is the only cause of the warning.
                for (QLineEdit *edit : {Dialog.edAddress, Dialog.port, Dialog.edUserName, Dialog.edPassword})
                    SitesShell::TypeInto(edit, QStringLiteral("1"));
                Dialog.findChild<QLineEdit *>(QLatin1String(field))->clear();
                QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
                stayed = Dialog.result() == 0;
                QTest::mouseClick(Dialog.Button2, Qt::LeftButton);
            },
            [&] { shell.Prompts << mrOk; });
        EXPECT_TRUE(stayed) << field;
        ASSERT_FALSE(shell.Prompts.Messages().isEmpty());
        EXPECT_EQ(shell.Prompts.Messages().constLast(), QLatin1String(TfrmProxy::kAllValuesMessage)) << field;
    }
    // Each pass ended in Cancel, so not even the check box may have reached the settings file.
    EXPECT_FALSE(TMemIniFile(shell.Main->SettingsIni->FileName()).ValueExists(QStringLiteral("proxysettings"), QStringLiteral("cbProxy.Checked")));
    EXPECT_TRUE(shell.Exit());
}

namespace {

// A new site of the test server in the site dialog, whose Select opens the folder chooser that
// Steps drives; answers the root folder the site dialog shows afterwards.
QString ChooseRootFolder(SitesShell &Shell, std::function<void(TfrmSelFolder &)> Steps, const std::function<void()> &Inner = nullptr)
{
    // A marker no server folder has. It is put in the field before the chooser opens, so a chooser
    // that answers an empty folder can be told from one that changes nothing.
    QString root = QStringLiteral("<untouched>");
    Shell.InManager(
        [&] {
            Shell.AnswerSite([&](TfrmConfigureSite &Dialog) {
                SitesShell::FillSite(Dialog, QStringLiteral("t"), QLatin1String(ftptest::TFtpServer::Password),
                                     QString::number(Shell.Server.Port()));
                Dialog.edRootFolder->setText(root);
                // The chooser opens and closes within this click, which is why the field can be
                // read on the next line.
                QTest::mouseClick(Dialog.btnSelect, Qt::LeftButton);
                root = Dialog.edRootFolder->text();
            }, "btnCancel");
            // Third in the queue, after the manager and the site dialog; Inner adds what the
            // chooser itself opens.
            Shell.Prompts.Add(TScriptedAnswer::Act([Steps](QObject *Dialog) -> TModalResult {
                auto *chooser = qobject_cast<TfrmSelFolder *>(Dialog);
                if (!chooser)
                    return mrCancel;
                chooser->show();
                Steps(*chooser);
                const int result = chooser->result();
                chooser->hide();
                // As in the proxy dialog, a chooser that no button has ended is closed as
                // cancelled.
                return result == 0 ? mrCancel : TModalResult(result);
            }));
            if (Inner)
                Inner();
        },
        [](TfrmConn &Manager) { Manager.Button1->click(); });
    return root;
}

bool WaitIdle(TfrmSelFolder &Chooser)
{
    // Both conditions count: a client that is not busy but has not logged in yet is not ready.
    return QTest::qWaitFor([&] { return Chooser.MFtp1->LoggedIn() && !Chooser.MFtp1->Busy(); }, 20000);
}

// Enters a folder of the current listing as a double click would. A failed ASSERT here returns
// from this function only, not from the script that called it.
void Enter(TfrmSelFolder &Chooser, const QString &Name)
{
    TMFtpListView &list = *Chooser.MFtpListView1;
    int row = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Caption(i) == Name)
            row = i;
    ASSERT_GE(row, 0) << Name.toStdString();
    list.SelectItems({row});
    // Calls the handler directly, so the row needs no position on screen.
    list.OnDblClick();
    // The next folder's row exists only once the new listing is in, so the client must be idle
    // before the next step.
    ASSERT_TRUE(WaitIdle(Chooser));
}

} // namespace

// Opens the chooser three times: Ok at once, Ok two folders down, and Cancel after making a
// folder.
TEST(RemoteFolderChooser, AnswersTheFolderLastEnteredAndMakesFolders)
{
    FTP_REQUIRE_SERVER();
    SitesShell shell;
    ASSERT_TRUE(shell.Server.Start());
    QDir(shell.Server.Root()).mkpath(QStringLiteral("www/sub"));
    shell.StartShown();

    // Ok without entering a folder answers an empty root, which replaces the marker.
    EXPECT_EQ(ChooseRootFolder(shell, [](TfrmSelFolder &Chooser) {
                  ASSERT_TRUE(WaitIdle(Chooser));
                  QTest::mouseClick(Chooser.Button2, Qt::LeftButton);
              }),
              QString());

    // The answer is the whole path, put together from both steps, and not just the last name
    // "sub".
    EXPECT_EQ(ChooseRootFolder(shell, [](TfrmSelFolder &Chooser) {
                  ASSERT_TRUE(WaitIdle(Chooser));
                  Enter(Chooser, QStringLiteral("www"));
                  Enter(Chooser, QStringLiteral("sub"));
                  QTest::mouseClick(Chooser.Button2, Qt::LeftButton);
              }),
              QStringLiteral("/www/sub"));

    bool listed = false;
    EXPECT_EQ(ChooseRootFolder(
                  shell,
                  [&](TfrmSelFolder &Chooser) {
                      ASSERT_TRUE(WaitIdle(Chooser));
                      // Asks for the folder's name; the answer "made" is queued by the last
                      // argument below.
                      QTest::mouseClick(Chooser.Button1, Qt::LeftButton);
                      // The folder is made and listed by the server in its own time, so the list
                      // is polled until the name turns up.
                      listed = QTest::qWaitFor(
                          [&] {
                              for (int i = 0; i < Chooser.MFtpListView1->Count(); ++i)
                                  if (Chooser.MFtpListView1->Caption(i) == QStringLiteral("made"))
                                      return true;
                              return false;
                          },
                          20000);
                      // Leaves without choosing, so the marker must still be in the field although
                      // the folder was made.
                      QTest::mouseClick(Chooser.Button3, Qt::LeftButton);
                  },
                  [&] { shell.Prompts.Add(TScriptedAnswer::Enter(QStringLiteral("made"))); }),
              QStringLiteral("<untouched>"));
    EXPECT_TRUE(listed);
    // Looks in the server's directory on disk, so the folder is known to exist there and not only
    // in the list.
    EXPECT_TRUE(QFileInfo(shell.Server.Root() + QStringLiteral("/made")).isDir());
    EXPECT_TRUE(shell.Exit());
}

// The client may try and fail several times, but the user must be told only once.
TEST(RemoteFolderChooser, AStoppedServerGivesOneWarning)
{
    FTP_REQUIRE_SERVER();
    // The client waits between its attempts on this clock.
    platform::TTestClock clock{1000};
    // Declared before the shell and therefore destroyed after it, so the test clock stays in force
    // until the window is gone.
    platform::TClockGuard guard{clock};
    SitesShell shell;
    ASSERT_TRUE(shell.Server.Start());
    shell.StartShown();
    // Killed before the chooser opens, so its log-in finds no server.
    shell.Server.Kill();
    const QString warning = QLatin1String(TfrmSelFolder::kErrorMessage);
    ChooseRootFolder(
        shell,
        [&](TfrmSelFolder &Chooser) {
            (void)QTest::qWaitFor(
                [&] {
                    // Each poll moves the clock on by 16000, so the client's waits between
                    // attempts pass without the test sitting through them.
                    clock.Advance(16000);
                    return shell.Prompts.Messages().contains(warning);
                },
                20000);
            // Whatever else fails after it stays quiet.
            for (int i = 0; i < 5; ++i) {
                // Five more steps, each with 50 ms of event handling, give a second warning the
                // chance to appear.
                clock.Advance(16000);
                QTest::qWait(50);
            }
            QTest::mouseClick(Chooser.Button3, Qt::LeftButton);
        },
        [&] { shell.Prompts << mrOk; });
    // Exactly one: 0 would mean that the failure was never reported, 2 that a later attempt warned
    // again.
    EXPECT_EQ(shell.Prompts.Messages().count(warning), 1);
    EXPECT_TRUE(shell.Exit());
}
