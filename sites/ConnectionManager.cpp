/*
 * Shows the main form's FTP sites as a modal icon list and passes clicks on to the site dialog; an
 * accepted change is saved, reloaded and redrawn before listeners hear of it. The list keeps no
 * site data of its own: row i stands for site i in the main form, so the rows must be rebuilt when
 * the sites change. Projects refer to sites by the same position, so a deletion renumbers them
 * too.
 */
#include "ConnectionManager.h"

#include "DialogParts.h"
#include "FtpSiteConnection.h"
#include "RemoteFolderChooser.h"
#include "IniFile.h"
#include "SiteDialog.h"

#include "Guard.h"
#include "MFtp.h"
#include "OrvishMain.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

void ApplyMainProxySettings(const TOrvishMain &Main, TMFtp &Client)
{
    // With no settings object the client keeps the proxy state it came with.
    if (Main.SettingsIni)
        ApplyProxySettings(Client, *Main.SettingsIni, Main.ItemPassPhrase());
}

TfrmConn::TfrmConn(TOrvishMain &Main, QWidget *Parent) : QDialog(Parent), FMain(Main)
{
    setObjectName(QStringLiteral("frmConn"));
    setWindowTitle(QStringLiteral("FTP connections"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    cbFTPAddress = Named(new QListWidget(this), "cbFTPAddress");
    cbFTPAddress->setViewMode(QListView::IconMode);
    cbFTPAddress->setSelectionMode(QAbstractItemView::SingleSelection);
    cbFTPAddress->setMovement(QListView::Static);
    cbFTPAddress->setResizeMode(QListView::Adjust);
    layout->addWidget(cbFTPAddress, 1);
    auto *buttons = new QHBoxLayout;
    Button1 = Named(new QPushButton(QStringLiteral("Add new connection"), this), "Button1");
    Button3 = Named(new QPushButton(QStringLiteral("Edit or Delete"), this), "Button3");
    Button5 = Named(new QPushButton(QStringLiteral("Proxy Settings"), this), "Button5");
    Button6 = Named(new QPushButton(QStringLiteral("Close"), this), "Button6");
    for (QPushButton *button : {Button1, Button3, Button5, Button6})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { app::Guarded("Button1Click", [this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { app::Guarded("Button3Click", [this] { Button3Click(); }); });
    // The handler is looked up at click time, so it may be set after construction; the test is
    // needed because calling an empty std::function throws.
    connect(Button5, &QPushButton::clicked, this, [this] {
        if (OnProxySettings)
            app::Guarded("Button5Click", OnProxySettings);
    });
    connect(Button6, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // A double click takes the button's own path, so both ways of editing get the same checks.
    connect(cbFTPAddress, &QListWidget::itemDoubleClicked, this, [this] { Button3->click(); });
    RefillList();
}

void TfrmConn::showEvent(QShowEvent *Event)
{
    app::Guarded("connections, show", [&] {
        RefillList();
        QDialog::showEvent(Event);
    });
}

void TfrmConn::RefillList()
{
    cbFTPAddress->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    for (int i = 0; i < FMain.FFtpSites.GetCount(); ++i) {
        // Passing the list as parent appends the item and makes the list its owner, so clear()
        // deletes it.
        auto *item = new QListWidgetItem(icon, FMain.FFtpSites.GetItem(i)->Name, cbFTPAddress);
        item->setData(Qt::UserRole, i);
    }
}

void TfrmConn::Button1Click()
{
    // -1 takes the place of a position, as there is no existing site to edit.
    const auto proxy = [this](TMFtp &Client) { ApplyMainProxySettings(FMain, Client); };
    if (EditSite(-1, FMain.FFtpSites, proxy, this, ChooseFolder()))
        SitesChanged();
}

std::function<bool(TfrmConfigureSite &, QString &)> TfrmConn::ChooseFolder()
{
    // The callback captures this, so it must not outlive the manager. It reads the dialog's fields
    // when called, so unsaved edits are what the chooser connects with.
    return [this](TfrmConfigureSite &Site, QString &Folder) {
        TfrmSelFolder chooser(&Site);
        TMFtp &client = *chooser.MFtp1;
        client.SetServer(Site.edAddress->text());
        client.SetUsername(Site.edUserName->text());
        client.SetPassword(Site.edPassword->text());
        // A port of 0 falls back to 21, the standard FTP control port.
        client.SetPort(Site.PortNumber() ? Site.PortNumber() : 21);
        client.SetPassive(Site.chboxpassive->isChecked());
        ApplyMainProxySettings(FMain, client);
        if (platform::Prompts().ShowModal(&chooser) != mrOk)
            return false;
        Folder = chooser.Folder();
        return true;
    };
}

void TfrmConn::Button3Click()
{
    QListWidgetItem *item = cbFTPAddress->currentItem();
    // Qt keeps the current item apart from the selection: an item can stay current after it was
    // deselected, so both are tested.
    if (!item || !item->isSelected()) {
        platform::Prompts().MessageDlg(QLatin1String(kSelectMessage), mtInformation, mbOK);
        return;
    }
    // The item's own position: names may differ only in case, and a lookup by name would edit
    // (or delete) another site.
    const int index = cbFTPAddress->row(item);
    // EditSite returns true for an edit and for a deletion alike; a smaller count afterwards tells
    // them apart.
    const int before = FMain.FFtpSites.GetCount();
    const auto proxy = [this](TMFtp &Client) { ApplyMainProxySettings(FMain, Client); };
    if (!EditSite(index, FMain.FFtpSites, proxy, this, ChooseFolder()))
        return;
    // Project links are put right first, so the callbacks in OnSitesChanged find them matching the
    // shortened list.
    if (FMain.FFtpSites.GetCount() < before)
        SiteDeleted(index);
    SitesChanged();
}

// Projects name their site by position: later sites moved up by one, and the deleted site's
// projects have none now. Left alone, a project would publish to another server.
void TfrmConn::SiteDeleted(int Index)
{
    bool moved = false;
    for (int i = 0; i < FMain.FProjects.GetCount(); ++i) {
        TFTPSiteInfo2 *project = FMain.FProjects.GetItem(i);
        // Example: when site 1 is deleted, projects on sites 0, 1, 2 and 3 end up with 0, -1, 1
        // and 2. A project already at -1 meets neither test and stays as it is.
        if (project->Server == Index) {
            project->Server = -1;
            moved = true;
        } else if (project->Server > Index) {
            --project->Server;
            moved = true;
        }
    }
    if (moved)
        FMain.SaveProjects();
}

void TfrmConn::SitesChanged()
{
    // Saving must come before loading, or the old file would be read back over the change.
    FMain.SaveFtpSites();
    FMain.LoadFtpSites();
    RefillList();
    for (const auto &changed : OnSitesChanged)
        changed();
}
