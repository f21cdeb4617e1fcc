/*
 * Lets the user walk a server's folders in a modal dialog and keeps the last one entered as the
 * answer. Showing the dialog starts from nothing: an open connection is closed, the list and label
 * are emptied and a log-in begins. The rest is driven by the client's events: the log-in brings
 * the first listing, a double click asks for a folder change, and the change event lists the new
 * folder and fills the label. The caller has to set up MFtp1 before the dialog is shown.
 */
#include "RemoteFolderChooser.h"

#include "DialogParts.h"
#include "FtpListModel.h"
#include "FtpListView.h"

#include "Guard.h"
#include "MFtp.h"
#include "Prompts.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelFolder::TfrmSelFolder(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmSelFolder"));
    setWindowTitle(QStringLiteral("Select FTP folder"));
    setModal(true);

    MFtp1 = new TMFtp(this);
    MFtp1->setObjectName(QStringLiteral("MFtp1"));
    MFtp1->SetNoopInterval(30);
    MFtp1->SetRetries(3);
    MFtp1->SetRetryInterval(15);
    MFtp1->SetCache(true);
    MFtp1->SetCacheExpire(7);
    MFtp1->SetTransferMode(TMFtp::tmBinary);
    MFtp1->SetProxyType(TMFtp::proxyNone);
    MFtp1->SetPort(21);
    MFtp1->SetTimeOut(20);

    auto *layout = new QVBoxLayout(this);
    auto *current = new QHBoxLayout;
    Label1 = Named(new QLabel(QStringLiteral("Current directory"), this), "Label1");
    Label2 = Named(new QLabel(this), "Label2");
    current->addWidget(Label1);
    current->addWidget(Label2, 1);
    layout->addLayout(current);
    MFtpListView1 = Named(new TMFtpListView(this), "MFtpListView1");
    MFtpListView1->SortType = TMFtpListView::stName;
    MFtpListView1->SetViewStyle(TMFtpListView::vsReport);
    MFtpListView1->SetClient(MFtp1);
    MFtpListView1->OnDblClick = [this] { app::Guarded("MFtpListView1DblClick", [this] { MFtpListView1DblClick(); }); };
    layout->addWidget(MFtpListView1, 1);
    Label3 = Named(new QLabel(QStringLiteral("Double click to select category"), this), "Label3");
    layout->addWidget(Label3);
    auto *buttons = new QHBoxLayout;
    Button1 = Named(new QPushButton(QStringLiteral("Make New Folder"), this), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("OK"), this), "Button2");
    Button3 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { app::Guarded("Button1Click", [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(mrCancel); });

    using TNotify = TMFtp::TNotifyEvent;
    MFtp1->SetOnLoggedIn(Method<TNotify>("MFtp1LoggedIn", [this](QObject *) { ListAfresh(); }));
    // Changing the folder brings no listing by itself, so it is asked for here. The cache setting
    // stays as it is, unlike after a log-in or a new folder.
    MFtp1->SetOnDirectoryChanged(Method<TNotify>("MFtp1DirectoryChanged", [this](QObject *) {
        MFtp1->List();
        Label2->setText(MFtp1->CurrentDirectory());
    }));
    MFtp1->SetOnDirectoryCreated(Method<TNotify>("MFtp1DirectoryCreated", [this](QObject *) {
        if (MFtp1->Connected())
            ListAfresh();
    }));
    MFtp1->SetOnFtpError(Method<TMFtp::TFtpErrorEvent>("MFtp1FtpError", [this](QObject *, int, const QString &) {
        // One failure often brings more (retries, the listing after it): the user hears of it once.
        if (FWarned)
            return;
        // Set before the message appears: the box can let further client events in while it is
        // open, and those must already find the flag up.
        FWarned = true;
        platform::Prompts().MessageDlg(QLatin1String(kErrorMessage), mtWarning, mbOK);
    }));
}

TfrmSelFolder::~TfrmSelFolder()
{
    CloseConnection();
}

QString TfrmSelFolder::Folder() const
{
    return Label2->text();
}

void TfrmSelFolder::ListAfresh()
{
    // The bypass covers this one listing. The earlier setting is put back rather than forced on,
    // so a caller's own choice survives.
    const bool cache = MFtp1->Cache();
    MFtp1->SetCache(false);
    MFtp1->List();
    MFtp1->SetCache(cache);
}

void TfrmSelFolder::showEvent(QShowEvent *Event)
{
    app::Guarded("remote folder, show", [&] {
        QDialog::showEvent(Event);
        // The old connection has to go before the new log-in, and FWarned is cleared before it so
        // that a failing log-in is reported in this showing too.
        CloseConnection();
        MFtpListView1->Clear();
        Label2->clear();
        FWarned = false;
        MFtp1->Login();
    });
}

void TfrmSelFolder::done(int Result)
{
    // Escape and the close box end here as well as the buttons. Label2 is left alone, so Folder()
    // still answers after closing.
    CloseConnection();
    QDialog::done(Result);
}

void TfrmSelFolder::CloseConnection()
{
    if (MFtp1 && MFtp1->Connected())
        MFtp1->Quit();
}

void TfrmSelFolder::MFtpListView1DblClick()
{
    const QStringList folders = MFtpListView1->SelectedFolders();
    if (folders.isEmpty())
        return;
    // The name alone does not prove that the parent entry was meant: the model must have one and
    // its row, row 0, must be selected. Otherwise the first selected folder is entered by name.
    if (folders.first() == TFtpListModel::kParentDirectory && MFtpListView1->Model()->FHasParentEntry
        && MFtpListView1->Selection()->isRowSelected(0, QModelIndex()))
        MFtp1->ChangeDirectoryUp();
    else
        MFtp1->ChangeDirectory(folders.first());
}

void TfrmSelFolder::Button1Click()
{
    QString name;
    if (!platform::Prompts().InputQuery(QStringLiteral("New folder"), QStringLiteral("Please enter new Directory Name"), name)
        || name.isEmpty())
        return;
    // The list is not touched here; it is refreshed when the client reports the folder as created.
    MFtp1->MakeDirectory(name);
}
