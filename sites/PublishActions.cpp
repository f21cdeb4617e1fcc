/*
 * Opens the publish dialog in two ways and installs the actions that do so. For a project, the
 * dialog is first filled from its own settings file and then overwritten with the values of the
 * project and its site; the Tools menu item leaves the stored values alone. The dialog does the
 * transfer itself, so the modal result is not looked at. Both ways share one settings file, and
 * what a project filled in is therefore what the menu item shows next.
 */
#include "PublishActions.h"

#include "FtpSiteConnection.h"
#include "Projects.h"
#include "PublishDialog.h"
#include "RemoteFolderChooser.h"

#include "Guard.h"
#include "IniFile.h"
#include "OrvishMain.h"
#include "ProgramFolders.h"
#include "Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>

QString PublishSettingsPath()
{
    return platform::ProfileFile(QLatin1String(kPublishSettingsFile));
}

void prPublishExecute(TOrvishMain &Main, TProjects &Projects)
{
    const TFTPSiteInfo2 *project = Main.FProjects.GetItem(Main.cbprojects ? Main.cbprojects->currentIndex() : -1);
    if (!project)
        return;
    const int siteIndex = project->Server;
    const TFTPSiteInfo *site = Main.FFtpSites.GetItem(siteIndex);
    // The project has no usable site, so its editor opens instead. Publishing does not go on
    // afterwards, even if a site was chosen there; the user starts it again.
    if (siteIndex < 0 || !site) {
        platform::Prompts().MessageDlg(QStringLiteral("Please select FTP server or add new"), mtInformation, mbOK);
        Projects.prEditExecute();
        if (auto *pager = Main.findChild<QTabWidget *>(QStringLiteral("AdvOfficePager2")))
            pager->setCurrentIndex(0);
        return;
    }
    if (Main.cbFTPAddress) {
        const QSignalBlocker blocker(Main.cbFTPAddress);
        Main.cbFTPAddress->setCurrentIndex(siteIndex);
    }
    // The constructor has already loaded the last used settings, so the lines below must follow
    // it. What they don't set, such as the file mask and the replace option, stays as last used.
    TfrmPublishDir dialog(PublishSettingsPath(), Main.ItemPassPhrase(), &Main);
    dialog.FtpPath->setText(site->RootDir);
    dialog.FtpHost->setEditText(site->Address);
    dialog.FtpUsername->setText(site->UserName);
    dialog.FtpPassword->setText(site->Password);
    dialog.FtpPort->setText(site->Port);
    dialog.FtpPassive->setChecked(site->Passive);
    dialog.FtpLocDir->setText(project->Address);
    dialog.SpeedButton1->setEnabled(true);
    // The site pointer belongs to the main form's list. The function below runs later, while the
    // dialog is open, so it holds its own copy.
    const TFTPSiteInfo siteCopy = *site;
    // Holding the dialog by reference is sound because the function is stored in that same dialog
    // and goes with it. Folder is written only when the chooser ends with OK.
    dialog.ChooseRemoteFolder = [&Main, &dialog, siteCopy](QString &Folder) {
        TfrmSelFolder chooser(&dialog);
        TMFtp &client = *chooser.MFtp1;
        client.SetServer(siteCopy.Address);
        client.SetUsername(siteCopy.UserName);
        client.SetPassword(siteCopy.Password);
        const int port = siteCopy.Port.toInt();
        // An empty or non-numeric port converts to 0 and becomes 21, while "2121" is used as it
        // is.
        client.SetPort(port > 0 ? port : 21);
        // The site's own mode: a chooser in active mode fails behind most firewalls.
        client.SetPassive(siteCopy.Passive);
        if (Main.SettingsIni)
            ApplyProxySettings(client, *Main.SettingsIni, Main.ItemPassPhrase());
        if (platform::Prompts().ShowModal(&chooser) != mrOk)
            return false;
        Folder = chooser.Folder();
        return true;
    };
    platform::Prompts().ShowModal(&dialog);
}

void PublishLocalDirecoryroFTP1Click(TOrvishMain &Main)
{
    TfrmPublishDir dialog(PublishSettingsPath(), Main.ItemPassPhrase(), &Main);
    platform::Prompts().ShowModal(&dialog);
}

void InstallPublishing(TOrvishMain &Main, TProjects &Projects)
{
    // The second function supplies the enabled state, so the action follows the flag in TProjects.
    // Both functions hold references, so the two objects must live as long as the binding.
    Main.BindAction(
        QStringLiteral("prPublish"), [&Main, &Projects] { prPublishExecute(Main, Projects); },
        [&Projects] { return Projects.ProjectActionsEnabled(); });
    auto *action = new QAction(QStringLiteral("Publish Local Direcory ro FTP"), &Main);
    action->setObjectName(QStringLiteral("PublishLocalDirecoryroFTP1"));
    QObject::connect(action, &QAction::triggered, &Main, [&Main] {
        app::Guarded("PublishLocalDirecoryroFTP1Click", [&Main] { PublishLocalDirecoryroFTP1Click(Main); });
    });
    // Without that menu the action is attached to the main window itself.
    if (auto *menu = Main.findChild<QMenu *>(QStringLiteral("tools1")))
        menu->addAction(action);
    else
        Main.addAction(action);
}
