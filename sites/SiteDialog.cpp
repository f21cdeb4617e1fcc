/*
 * Edits one site of a list in a modal form, with a trial connection and a remote folder choice
 * alongside. EditSite finds or adds the site, fills the fields, shows the dialog and acts on its
 * result: mrOk copies the fields back, mrNo deletes an existing site, and anything else leaves the
 * list as it was before. Until then the site itself is untouched, because the trial client works
 * from the typed values. EditSite's return value tells the caller whether a change was accepted.
 */
#include "SiteDialog.h"

#include "DialogParts.h"
#include "Guard.h"
#include "MFtp.h"
#include "Prompts.h"
#include "SiteList.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmConfigureSite::TfrmConfigureSite(std::function<void(TMFtp &)> ApplyProxy, QWidget *Parent)
    : QDialog(Parent), FApplyProxy(std::move(ApplyProxy))
{
    setObjectName(QStringLiteral("frmConfigureSite"));
    setWindowTitle(QStringLiteral("FTP Connection settings"));
    setModal(true);
    // With CustomizeWindowHint only the hints named here apply, which leaves a title bar and a
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);

    auto *group = Named(new QGroupBox(QStringLiteral("FTP Connection settings"), this), "GroupBox1");
    auto *form = new QFormLayout(group);
    edDisplayName = Named(new QLineEdit(group), "edDisplayName");
    form->addRow(QStringLiteral("Display Name:"), edDisplayName);
    edAddress = Named(new QLineEdit(group), "edAddress");
    form->addRow(QStringLiteral("Address:"), edAddress);
    edUserName = Named(new QLineEdit(group), "edUserName");
    form->addRow(QStringLiteral("User Name:"), edUserName);
    edPassword = Named(new QLineEdit(group), "edPassword");
    form->addRow(QStringLiteral("Password:"), edPassword);
    port = Named(new QLineEdit(QStringLiteral("21"), group), "port");
    form->addRow(QStringLiteral("Port"), port);
    auto *rootRow = new QHBoxLayout;
    edRootFolder = Named(new QLineEdit(group), "edRootFolder");
    btnSelect = Named(new QToolButton(group), "btnSelect");
    btnSelect->setText(QStringLiteral("Select"));
    rootRow->addWidget(edRootFolder, 1);
    rootRow->addWidget(btnSelect);
    form->addRow(new QLabel(QStringLiteral("Remote root folder  (e.g. public_html, www, web)"), group));
    form->addRow(rootRow);
    chboxpassive = Named(new QCheckBox(QStringLiteral("Passive mode"), group), "chboxpassive");
    chbascii = Named(new QCheckBox(QStringLiteral("ASCII"), group), "chbascii");
    form->addRow(chboxpassive);
    form->addRow(chbascii);
    button1 = Named(new QToolButton(group), "button1");
    button1->setText(QStringLiteral("Test Settings"));
    form->addRow(button1);
    layout->addWidget(group);

    cbMaskPassword = Named(new QCheckBox(QStringLiteral("Mask"), this), "cbMaskPassword");
    cbMaskPassword->setChecked(true);
    layout->addWidget(cbMaskPassword);

    // A centred row that follows the dialog's width.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addStretch(1);
    btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
    btnOk = Named(new QPushButton(QStringLiteral("Save"), this), "btnOk");
    btnOk->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The layout sets the dialog's size, so the user cannot resize it, and it adapts when the
    // contents need more room.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cbMaskPassword, &QCheckBox::toggled, this,
            [this](bool Mask) { edPassword->setEchoMode(Mask ? QLineEdit::Password : QLineEdit::Normal); });
    connect(button1, &QToolButton::clicked, this, [this] { app::Guarded("button1Click", [this] { button1Click(); }); });
    connect(btnSelect, &QToolButton::clicked, this, [this] { app::Guarded("SelectClick", [this] { SelectClick(); }); });
    // Save is the one button that checks the fields before closing. Delete and Cancel close at
    // once, so a half-filled form never holds the user back.
    connect(btnOk, &QPushButton::clicked, this, [this] { app::Guarded("btnOkClick", [&] { btnOkClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    MFtp1 = new TMFtp(this);
    MFtp1->setObjectName(QStringLiteral("MFtp1"));
    MFtp1->SetRetries(3);
    MFtp1->SetRetryInterval(15);
    MFtp1->SetCache(true);
    MFtp1->SetCacheExpire(7);
    MFtp1->SetTransferMode(TMFtp::tmBinary);
    MFtp1->SetProxyType(TMFtp::proxyNone);
    MFtp1->SetPort(21);
    MFtp1->SetTimeOut(20);
    using TNotify = TMFtp::TNotifyEvent;
    // Success is only announced; the connection stays open until the next test or until the dialog
    // closes.
    MFtp1->SetOnLoggedIn(Method<TNotify>("MFtp1LoggedIn", [](QObject *) {
        platform::Prompts().MessageDlg(QLatin1String(kConnectedMessage), mtInformation, mbOK);
    }));
    MFtp1->SetOnDirectoryChanged(Method<TNotify>("MFtp1DirectoryChanged", [this](QObject *) { MFtp1->List(); }));
    MFtp1->SetOnDirectoryCreated(Method<TNotify>("MFtp1DirectoryCreated", [this](QObject *) {
        // A new folder is not in the cached listing.
        MFtp1->SetCache(false);
        MFtp1->List();
        MFtp1->SetCache(true);
    }));
    MFtp1->SetOnFtpError(Method<TMFtp::TFtpErrorEvent>("MFtp1FtpError", [](QObject *, int, const QString &) {
        platform::Prompts().MessageDlg(QLatin1String(kFailedMessage), mtWarning, mbOK);
    }));
    // The Mask box was ticked before its handler was connected, so that tick did not reach the
    // field and the echo mode is set directly.
    edPassword->setEchoMode(QLineEdit::Password);
}

TfrmConfigureSite::~TfrmConfigureSite()
{
    CloseTestConnection();
}

void TfrmConfigureSite::FillFrom(const TFTPSiteInfo &Site)
{
    edAddress->setText(Site.Address);
    edDisplayName->setText(Site.Name);
    edUserName->setText(Site.UserName);
    edPassword->setText(Site.Password);
    edRootFolder->setText(Site.RootDir);
    port->setText(Site.Port);
    chboxpassive->setChecked(Site.Passive);
    chbascii->setChecked(Site.TransferAscii);
}

// Nothing is checked here: the port goes back as typed text, and btnOkClick has already vetted it
// on the way to mrOk.
void TfrmConfigureSite::CopyTo(TFTPSiteInfo &Site) const
{
    Site.Address = edAddress->text();
    Site.Name = edDisplayName->text();
    Site.UserName = edUserName->text();
    Site.Password = edPassword->text();
    Site.RootDir = edRootFolder->text();
    Site.Port = port->text();
    Site.Passive = chboxpassive->isChecked();
    Site.TransferAscii = chbascii->isChecked();
    // The field's text has just become the site's password, so the unreadable mark is dropped with
    // the old one.
    Site.PasswordUnreadable = false;
}

// Answers 0 for anything that is no usable port, which callers test for. " 21 " gives 21 because
// blanks are trimmed; "70000" is out of range and "abc" is no number, so both give 0.
int TfrmConfigureSite::PortNumber() const
{
    bool ok = false;
    const int number = port->text().trimmed().toInt(&ok);
    return ok && number >= 1 && number <= 65535 ? number : 0;
}

// The root folder is left out because a site may do without one. The password is not optional, so
// a site without one can be neither tested nor saved.
bool TfrmConfigureSite::RequiredFilled() const
{
    for (const QLineEdit *edit : {edDisplayName, edAddress, port, edUserName, edPassword})
        if (edit->text().isEmpty())
            return false;
    return true;
}

void TfrmConfigureSite::showEvent(QShowEvent *Event)
{
    // A password revealed earlier is masked again at each showing. The echo mode is set as well
    // because the box sends no toggled signal when it is already ticked.
    cbMaskPassword->setChecked(true);
    edPassword->setEchoMode(QLineEdit::Password);
    QDialog::showEvent(Event);
}

void TfrmConfigureSite::done(int Result)
{
    // Every way of closing passes here, so a test connection does not outlive the dialog's
    // showing.
    CloseTestConnection();
    QDialog::done(Result);
}

void TfrmConfigureSite::CloseTestConnection()
{
    if (MFtp1 && MFtp1->Connected())
        MFtp1->Quit();
}

void TfrmConfigureSite::btnOkClick()
{
    // A port that is no port would only fail at the first connection, far from this dialog.
    if (!RequiredFilled() || PortNumber() == 0) {
        platform::Prompts().MessageDlg(QLatin1String(kRequiredMessage), mtWarning, mbOK);
        return;
    }
    // Reached only with all required fields filled and a port from 1 to 65535, which is what
    // EditSite relies on when it copies the fields.
    done(mrOk);
}

void TfrmConfigureSite::button1Click()
{
    if (!RequiredFilled()) {
        platform::Prompts().MessageDlg(QLatin1String(kRequiredMessage), mtWarning, mbOK);
        return;
    }
    const int number = PortNumber();
    // Here a bad port gets the message of a failed connection, whereas saving answers it with the
    // one about required fields.
    if (number == 0) {
        platform::Prompts().MessageDlg(QLatin1String(kFailedMessage), mtWarning, mbOK);
        return;
    }
    // An earlier test may still be connected under the old values; it is closed so that the log-in
    // below uses the new ones.
    CloseTestConnection();
    MFtp1->SetServer(edAddress->text());
    MFtp1->SetUsername(edUserName->text());
    MFtp1->SetPassword(edPassword->text());
    MFtp1->SetPort(number);
    MFtp1->SetPassive(chboxpassive->isChecked());
    // Applied just before the log-in, so each test gets the proxy choice of that moment in place
    // of the constructor's proxyNone.
    if (FApplyProxy)
        FApplyProxy(*MFtp1);
    // The outcome is told by the logged-in or error event, not by this method.
    MFtp1->Login();
}

void TfrmConfigureSite::SelectClick()
{
    if (!OnSelectFolder)
        return;
    QString folder;
    // The handler gets the dialog itself, so it can read the values typed so far. When it answers
    // false, the root folder already entered stays.
    if (OnSelectFolder(*this, folder))
        edRootFolder->setText(folder);
}

// A negative Index asks for a new site. True means the site was saved or deleted; false means
// cancelled, or no site at that index.
bool EditSite(int Index, TFTPSiteList<TFTPSiteInfo> &List, std::function<void(TMFtp &)> ApplyProxy, QWidget *Parent,
              std::function<bool(TfrmConfigureSite &, QString &Folder)> SelectFolder)
{
    const bool isNew = Index < 0;
    if (isNew) {
        // A new site joins the list before the dialog opens, so both cases share the code below;
        // its index is looked up for a possible removal.
        TFTPSiteInfo *site = List.AddNew();
        site->Port = QStringLiteral("21");
        site->Passive = false;
        site->TransferAscii = false;
        Index = List.IndexOf(site);
    }
    TFTPSiteInfo *site = List.GetItem(Index);
    if (!site)
        return false;

    TfrmConfigureSite dialog(std::move(ApplyProxy), Parent);
    dialog.OnSelectFolder = std::move(SelectFolder);
    dialog.FillFrom(*site);
    dialog.btnDelete->setEnabled(!isNew);
    // The site pointer and Index are used again after the dialog closes, so the list must not be
    // rearranged while it is open.
    const TModalResult result = platform::Prompts().ShowModal(&dialog);
    if (result == mrOk) {
        dialog.CopyTo(*site);
        return true;
    }
    if (result == mrNo && !isNew) {
        List.Delete(Index);
        return true;
    }
    // Takes back the site added above: with three sites, a cancelled new one makes four and then
    // three again. An existing site needs nothing, as its fields were never written.
    if (isNew)
        List.Delete(Index);
    return false;
}
