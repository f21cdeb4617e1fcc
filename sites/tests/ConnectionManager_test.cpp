// The connection manager and the site dialog on the real main window: adding, editing and
// deleting sites as a user does, with ftp.ini and projects.ini read back from disk, and the
// site dialog's connection test against a real FTP server on loopback.
#include "FtpPanelTestSupport.h"

#include "ConnectionManager.h"
#include "ItemCipher.h"
#include "SiteDialog.h"

#include <QCheckBox>
#include <QListWidget>

using namespace ftppaneltest;

namespace {

struct SitesShell : FtpShell {
    // Opens the connection manager; Steps drives it, then it is closed. Inner scripts the
    // answers of what the manager opens, in order.
    void InManager(const std::function<void()> &Inner, std::function<void(TfrmConn &)> Steps)
    {
        Prompts.Add(TScriptedAnswer::Act([Steps](QObject *Dialog) -> TModalResult {
            if (auto *manager = qobject_cast<TfrmConn *>(Dialog))
                Steps(*manager);
            return mrCancel;
        }));
        if (Inner)
            Inner();
        auto *action = Main->findChild<QAction *>(QStringLiteral("vxnewconnection"));
        ASSERT_NE(action, nullptr);
        action->trigger();
        QApplication::processEvents();
    }
    // The next site dialog: Fill runs on it, then the user clicks Button.
    void AnswerSite(std::function<void(TfrmConfigureSite &)> Fill, const char *Button)
    {
        AnswerWith<TfrmConfigureSite>(std::move(Fill), Button);
    }
    static void FillSite(TfrmConfigureSite &Dialog, const QString &Name, const QString &Password, const QString &Port = QStringLiteral("21"))
    {
        TypeInto(Dialog.edDisplayName, Name);
        TypeInto(Dialog.edAddress, QStringLiteral("127.0.0.1"));
        TypeInto(Dialog.edUserName, QLatin1String(ftptest::TFtpServer::User));
        TypeInto(Dialog.edPassword, Password);
        TypeInto(Dialog.port, Port);
    }
    QByteArray FtpIni() const { return shelltest::ReadBytes(ProfileFile(QStringLiteral("ftp.ini"))); }
    std::vector<TFTPSiteInfo> StoredSites() const
    {
        TMemIniFile ini(ProfileFile(QStringLiteral("ftp.ini")));
        TFTPSiteList<TFTPSiteInfo> list;
        itemfiles::ReadFtpSites(ini, list, Main->ItemPassPhrase());
        std::vector<TFTPSiteInfo> sites;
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

TEST(ConnectionManager, ANewSiteIsDroppedOnCancelAndStoredEncipheredOnSave)
{
    SitesShell shell;
    shell.StartShown();
    shell.AddSite(QStringLiteral("first"), 2121, QString());
    const QByteArray before = shell.FtpIni();

    shell.InManager(
        [&] {
            shell.AnswerSite([](TfrmConfigureSite &Dialog) {
                SitesShell::FillSite(Dialog, QStringLiteral("second"), QStringLiteral("s3cret-Pw"));
                EXPECT_FALSE(Dialog.btnDelete->isEnabled());
            }, "btnCancel");
        },
        [](TfrmConn &Manager) { Manager.Button1->click(); });
    EXPECT_EQ(shell.FtpIni(), before);
    EXPECT_EQ(shell.Main->FFtpSites.GetCount(), 1);

    QStringList managerItems;
    shell.InManager(
        [&] {
            shell.AnswerSite([](TfrmConfigureSite &Dialog) {
                EXPECT_EQ(Dialog.port->text(), QStringLiteral("21"));
                EXPECT_EQ(Dialog.edPassword->echoMode(), QLineEdit::Password);
                SitesShell::FillSite(Dialog, QStringLiteral("second"), QStringLiteral("s3cret-Pw"), QStringLiteral("2121"));
                SitesShell::TypeInto(Dialog.edRootFolder, QStringLiteral("/www"));
                Dialog.chboxpassive->setChecked(true);
            }, "btnOk");
        },
        [&](TfrmConn &Manager) {
        Manager.Button1->click();
        managerItems = SitesShell::ListItems(Manager.cbFTPAddress);
    });

    EXPECT_EQ(managerItems, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(shell.BoxItems(shell.Main->cbFTPAddress), managerItems);
    const auto stored = shell.StoredSites();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].Name, QStringLiteral("second"));
    EXPECT_EQ(stored[1].Password, QStringLiteral("s3cret-Pw"));
    EXPECT_EQ(stored[1].Port, QStringLiteral("2121"));
    EXPECT_EQ(stored[1].RootDir, QStringLiteral("/www"));
    EXPECT_TRUE(stored[1].Passive);
    EXPECT_FALSE(shell.FtpIni().contains("s3cret-Pw"));
    EXPECT_TRUE(shell.Exit());
}

TEST(ConnectionManager, SaveWarnsAboutEveryMissingOrBadFieldAndKeepsTheDialog)
{
    SitesShell shell;
    shell.StartShown();
    const QByteArray before = shell.FtpIni();
    const struct {
        const char *Field;
        const char *Text;
    } cases[] = {{"edDisplayName", ""}, {"edAddress", ""}, {"edUserName", ""}, {"edPassword", ""},
                 {"port", ""},          {"port", "x"},     {"port", "0"},     {"port", "65536"}};
    for (const auto &entry : cases) {
        bool stayed = false;
        const auto script = [&] {
        shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) -> TModalResult {
            auto *site = qobject_cast<TfrmConfigureSite *>(Dialog);
            if (!site)
                return mrCancel;
            SitesShell::FillSite(*site, QStringLiteral("n"), QStringLiteral("p"));
            SitesShell::TypeInto(site->findChild<QLineEdit *>(QLatin1String(entry.Field)), QLatin1String(entry.Text));
            QTest::mouseClick(site->btnOk, Qt::LeftButton);
            stayed = site->result() == 0;
            QTest::mouseClick(site->btnCancel, Qt::LeftButton);
            return mrCancel;
        }));
        shell.Prompts << mrOk; // the warning
        };
        shell.InManager(script, [](TfrmConn &Manager) { Manager.Button1->click(); });
        EXPECT_TRUE(stayed) << entry.Field << "=" << entry.Text;
        ASSERT_FALSE(shell.Prompts.Messages().isEmpty());
        EXPECT_EQ(shell.Prompts.Messages().constLast(), QLatin1String(TfrmConfigureSite::kRequiredMessage));
    }
    EXPECT_EQ(shell.FtpIni(), before);
    EXPECT_TRUE(shell.Exit());
}
