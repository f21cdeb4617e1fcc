/*
 * Drives a modal dialog that browses an FTP site, opens a remote file in the editor or uploads the
 * current document. Picking a site sets up the client and logs in; the client's events then
 * refresh the listing, the buttons and the transfer state. A download goes into a reserved local
 * copy, which the received event opens in the main window. FDownloading and FUploading mark the
 * transfers this dialog began, and their end handlers clear them first. The entry points at the
 * end prepare the upload file and run the dialog, which a holder object keeps for the main
 * window's lifetime.
 */
#include "RemoteFileDialog.h"

#include "DialogParts.h"
#include "FileFilters.h"
#include "FtpListCommands.h"
#include "FtpListModel.h"
#include "FtpListView.h"
#include "FtpMessenger.h"
#include "FtpSiteConnection.h"
#include "ProgramFolders.h"
#include "RemoteCopyFile.h"

#include "EditorFrame.h"
#include "Guard.h"
#include "OrvishMain.h"
#include "vxPropManager.h"

#include "IniFile.h"
#include "MFtp.h"
#include "Prompts.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace {

// Binds a name to a handler and gives a callable without arguments, the form that signals and
// callbacks below can take directly.
template <class F>
auto Guard(const char *Name, F Handler)
{
    return [Name, Handler = std::move(Handler)] { app::Guarded(Name, Handler); };
}

} // namespace

TfrmFTP2::TfrmFTP2(TOrvishMain &Main, QWidget *Parent) : QDialog(Parent), FMain(Main)
{
    setObjectName(QStringLiteral("frmFTP2"));
    setWindowTitle(QStringLiteral("Upload or Open file to/from FTP"));
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    // The client has to exist before the list view and the messenger are attached to it below.
    CreateClient();

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Connect to :"), this));
    cbFTP = Named(new QComboBox(this), "cbFTP");
    cbFTP->setEditable(true);
    // Typed text must not become an item: an item's index is also used to look up the site and to
    // select it in the main window's box.
    cbFTP->setInsertPolicy(QComboBox::NoInsert);
    cbFTP->installEventFilter(this);
    top->addWidget(cbFTP, 1);
    ToolBar1 = Named(new QToolBar(this), "ToolBar1");
    actCreateFolder = Named(ToolBar1->addAction(QStringLiteral("New folder")), "actCreateFolder");
    actDeleteFileFolder = Named(ToolBar1->addAction(QStringLiteral("Delete")), "actDeleteFileFolder");
    disconnect = Named(ToolBar1->addAction(QStringLiteral("Disconnect")), "disconnect");
    for (QAction *action : {actCreateFolder, actDeleteFileFolder, disconnect})
        action->setEnabled(false);
    // The main window's own action is shown here if it exists, so both places trigger the same
    // command.
    if (QAction *configure = Main.findChild<QAction *>(QStringLiteral("vxnewconnection")))
        ToolBar1->addAction(configure);
    top->addWidget(ToolBar1);
    layout->addLayout(top);

    MFtpListView1 = Named(new TMFtpListView, "MFtpListView1");
    MFtpListView1->SortType = TMFtpListView::stName;
    MFtpListView1->SetViewStyle(TMFtpListView::vsReport);
    MFtpListView1->SetClient(MFtp1);
    MFtpListView1->OnDblClick = Guard("MFtpListView1DblClick", [this] { Button2Click(); });
    MFtpMessenger1 = Named(new TMFtpMessenger, "MFtpMessenger1");
    MFtpMessenger1->SetClient(MFtp1);
    auto *splitter = Named(new QSplitter(Qt::Vertical, this), "Splitter1");
    splitter->addWidget(MFtpListView1);
    splitter->addWidget(MFtpMessenger1);
    splitter->setStretchFactor(0, 1);
    layout->addWidget(splitter, 1);

    auto *form = new QFormLayout;
    edFilename = Named(new QLineEdit(this), "edFilename");
    form->addRow(QStringLiteral("File name"), edFilename);
    cbFTPfilter = Named(new TFilterBox(this), "cbFTPfilter");
    for (const TRemoteFileChoice &choice : RemoteFileChoices())
        cbFTPfilter->addItem(QString::fromUtf8(choice.Caption));
    cbFTPfilter->setCurrentIndex(kRemoteStartChoice);
    form->addRow(QStringLiteral("Filter:"), cbFTPfilter);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    Button1 = Named(new QPushButton(QStringLiteral("Upload current file"), this), "Button1");
    Button1->setEnabled(false);
    Button2 = Named(new QPushButton(QStringLiteral("Open selected file"), this), "Button2");
    Button3 = Named(new QPushButton(QStringLiteral("Close"), this), "Button3");
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    layout->addLayout(buttons);

    // QComboBox emits activated only for a choice made by the user, so refilling the box or
    // restoring its index does not log in.
    connect(cbFTP, &QComboBox::activated, this, [this](int Index) { app::Guarded("cbFTPChange", [&] { cbFTPChange(Index); }); });
    connect(cbFTP, &QComboBox::editTextChanged, this, [this] {
        // A typed name chooses no site.
        if (cbFTP->currentIndex() >= 0 && cbFTP->currentText() != cbFTP->itemText(cbFTP->currentIndex()))
            cbFTP->setCurrentIndex(-1);
    });
    connect(actCreateFolder, &QAction::triggered, this, Guard("actCreateFolderExecute", [this] { actCreateFolderExecute(); }));
    connect(actDeleteFileFolder, &QAction::triggered, this,
            Guard("actDeleteFileFolderExecute", [this] { actDeleteFileFolderExecute(); }));
    connect(disconnect, &QAction::triggered, this, Guard("disconnectExecute", [this] { disconnectExecute(); }));
    connect(edFilename, &QLineEdit::textChanged, this, [this] { app::Guarded("UpdateActions", [&] { UpdateActions(); }); });
    connect(Button1, &QPushButton::clicked, this, Guard("Button1Click", [this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guard("Button2Click", [this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(cbFTPfilter, &QComboBox::activated, this,
            [this](int Index) { app::Guarded("cbFTPfilterClick", [&] { cbFTPfilterClick(Index); }); });

    // The stored filter: the template only names the section, the paths start at the dialog.
    FTemplate = new QObject(this);
    FTemplate->setObjectName(QStringLiteral("SyntAutoReplace1"));
    PropsManager1 = Named(new TPropsManager(this), "PropsManager1");
    PropsManager1->SetUseRegistry(false);
    // Index and masks are stored separately because setting the index from code does not emit
    // activated, so cbFTPfilterClick would not run to set the masks.
    PropsManager1->Properties()->Add(QStringLiteral("cbFTPfilter.ItemIndex"));
    PropsManager1->Properties()->Add(QStringLiteral("MFtpListView1.Filter"));
    PropsManager1->SetTemplate(FTemplate);

    RefillSites();
}

TfrmFTP2::~TfrmFTP2()
{
    // The list unregisters from the client while both still exist.
    MFtpListView1->SetClient(nullptr);
}

void TfrmFTP2::CreateClient()
{
    MFtp1 = Named(new TMFtp(this), "MFtp1");
    MFtp1->SetNoopInterval(30);
    MFtp1->SetRetries(3);
    MFtp1->SetRetryInterval(15);
    MFtp1->SetCache(true);
    MFtp1->SetCacheExpire(7);
    MFtp1->SetTransferMode(TMFtp::tmBinary);
    MFtp1->SetProxyType(TMFtp::proxyNone);
    MFtp1->SetPort(21);
    MFtp1->SetTimeOut(20);

    using TNotify = TMFtp::TNotifyEvent;
    // Serves both the log-in and a change of directory, since each calls for a new listing and a
    // new state of the buttons.
    const auto changed = Method<TNotify>("MFtp1DirectoryChanged", [this](QObject *) {
        app::Guarded("MFtp1DirectoryChanged", [this] {
            ListBypassingCache();
            UpdateActions();
        });
    });
    MFtp1->SetOnLoggedIn(changed);
    MFtp1->SetOnDirectoryChanged(changed);
    // Shared by the events after which the remote folder may look different. An abort can arrive
    // without a connection, hence the check before listing.
    const auto content = Method<TNotify>("MFtp1DirectoryCreated", [this](QObject *) {
        app::Guarded("MFtp1DirectoryCreated", [this] {
            if (MFtp1->Connected())
                ListBypassingCache();
        });
    });
    MFtp1->SetOnDirectoryCreated(content);
    MFtp1->SetOnDirectoryDeleted(content);
    MFtp1->SetOnFileDeleted(content);
    MFtp1->SetOnFileRenamed(content);
    MFtp1->SetOnAborted(content);
    MFtp1->SetOnFileReceived(Method<TNotify>("MFtp1FileReceived", [this](QObject *) {
        app::Guarded("MFtp1FileReceived", [this] { MFtp1FileReceived(); });
    }));
    MFtp1->SetOnFileStored(Method<TNotify>("MFtp1FileStored", [this](QObject *) {
        app::Guarded("MFtp1FileStored", [this] { MFtp1FileStored(); });
    }));
    MFtp1->SetOnFtpQuit(Method<TNotify>("MFtp1FtpQuit", [this](QObject *) { app::Guarded("MFtp1FtpQuit", [this] { MFtp1FtpQuit(); }); }));
    MFtp1->SetOnFtpBusy(Method<TNotify>("MFtp1FtpBusy", [this](QObject *) {
        unsetCursor();
        MFtpListView1->SetAccept(false);
    }));
    // FAfterChange is emptied before it is called, so it runs once, and a follow-up step that it
    // stores itself is kept for the next ready event.
    MFtp1->SetOnFtpReady(Method<TNotify>("MFtp1FtpReady", [this](QObject *) {
        MFtpListView1->SetAccept(true);
        if (FAfterChange)
            app::Guarded("MFtp1FtpReady", std::exchange(FAfterChange, nullptr));
    }));
    // Failures stay in the session log; a transfer that failed ends here.
    MFtp1->SetOnFtpError(Method<TMFtp::TFtpErrorEvent>("MFtp1FtpError", [this](QObject *, int, const QString &) {
        app::Guarded("MFtp1FtpError", [this] { MFtp1FtpError(); });
    }));
}

// Getting the focus is the moment to pick up sites changed in the main window. The event is still
// passed on, so the box handles it as usual.
bool TfrmFTP2::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == cbFTP && Event->type() == QEvent::FocusIn)
        app::Guarded("remote file, sites", [this] { RefillSites(); });
    return QDialog::eventFilter(Watched, Event);
}

// Copies the main window's sites in their order while keeping the choice by index, not by name.
// With site 2 chosen and only two sites left, nothing is chosen and the text is emptied; a text
// typed with no site chosen survives.
void TfrmFTP2::RefillSites()
{
    // Clearing and filling would otherwise emit editTextChanged and run the handler that resets
    // the index.
    const QSignalBlocker blocker(cbFTP);
    const int index = cbFTP->currentIndex();
    const QString text = cbFTP->currentText();
    cbFTP->clear();
    if (QComboBox *sites = FMain.cbFTPAddress)
        for (int i = 0; i < sites->count(); ++i)
            cbFTP->addItem(sites->itemText(i));
    // Qt selects the first item added to an empty box, so the index is set even when it was -1
    // before.
    cbFTP->setCurrentIndex(index < cbFTP->count() ? index : -1);
    if (cbFTP->currentIndex() < 0)
        cbFTP->setEditText(index < 0 ? text : QString());
}

// Derives the enabled states from the connection, the chosen site, the file name and the upload
// file. Code that changes one of these has to call it afterwards. The upload button does not
// depend on a chosen site, only on a connection.
void TfrmFTP2::UpdateActions()
{
    const bool connected = MFtp1->Connected();
    const bool site = cbFTP->currentIndex() >= 0 && connected;
    actCreateFolder->setEnabled(site);
    actDeleteFileFolder->setEnabled(site);
    disconnect->setEnabled(site);
    Button1->setEnabled(!edFilename->text().isEmpty() && !FFtpUploadFile.isEmpty() && connected);
}

// An answer from the cache could show the folder as it was before a change. The cache is off just
// for this one request and on again for ordinary browsing.
void TfrmFTP2::ListBypassingCache()
{
    MFtp1->SetCache(false);
    MFtp1->List();
    MFtp1->SetCache(true);
}

// Index addresses the main window's box and its site list alike, so the two must stay in the same
// order.
void TfrmFTP2::cbFTPChange(int Index)
{
    if (QComboBox *sites = FMain.cbFTPAddress) {
        // The site becomes the main window's current site too.
        const QSignalBlocker blocker(sites);
        sites->setCurrentIndex(Index < sites->count() ? Index : -1);
    }
    const TFTPSiteInfo *site = FMain.FFtpSites.GetItem(Index);
    if (Index < 0 || !site)
        return;
    // The old site's entries go before the log-in, so they are not on show if it fails.
    MFtpListView1->Clear();
    if (FMain.SettingsIni)
        ::SetUpSiteConnection(*MFtp1, *site, *FMain.SettingsIni, FMain.ItemPassPhrase());
    // Logging in drops a connection that is open (a polite QUIT would keep the client busy and
    // refuse the log-in).
    MFtp1->Login();
    UpdateActions();
}

void TfrmFTP2::MFtp1FtpQuit()
{
    MFtpListView1->Clear();
    UpdateActions();
}

void TfrmFTP2::MFtp1FtpError()
{
    // A download that failed leaves its reserved copy empty: it goes.
    if (std::exchange(FDownloading, false))
        QFile::remove(FtpDialogDownloadPath);
    FUploading = false;
    UpdateActions();
}

// Folders take precedence over files, and just the first selected entry is used. A folder is
// entered; a file is downloaded and opened once the received event arrives.
void TfrmFTP2::Button2Click()
{
    const QStringList folders = MFtpListView1->SelectedFolders();
    if (!folders.isEmpty()) {
        // Only the top row is the way up; a folder of that name elsewhere is entered.
        if (folders.first() == TFtpListModel::kParentDirectory && MFtpListView1->Model()->FHasParentEntry
            && MFtpListView1->Selection()->isRowSelected(0, QModelIndex()))
            MFtp1->ChangeDirectoryUp();
        else
            MFtp1->ChangeDirectory(folders.first());
        return;
    }
    const QStringList files = MFtpListView1->SelectedFiles();
    // One download at a time, because the local path and the remote name are each held in a single
    // field.
    if (files.isEmpty() || FDownloading)
        return;
    const QString name = files.first();
    QString error;
    const QString local = CreateLocalCopy(platform::ProfileFile(QStringLiteral("tmp")), name, &error);
    if (local.isEmpty()) {
        MFtpMessenger1->AddLine(error);
        return;
    }
    // Path and name are stored before the download starts, since the received and error handlers
    // read them.
    FtpDialogDownloadPath = local;
    FFtpRemoteFile = name;
    FFtpTitle = QStringLiteral("[ ") + (FMain.cbFTPAddress ? FMain.cbFTPAddress->currentText() : QString())
        + QStringLiteral(" ]/") + MFtp1->CurrentDirectory();
    FDownloading = MFtp1->Download(name, local);
    // A download that did not start leaves the reserved empty file behind, so it is removed here.
    if (!FDownloading)
        QFile::remove(local);
}

void TfrmFTP2::MFtp1FileReceived()
{
    // Ends here unless this dialog asked for the file.
    if (!std::exchange(FDownloading, false))
        return;
    FFtpTitle = QStringLiteral("[ ") + cbFTP->currentText() + QStringLiteral(" ]/") + MFtp1->CurrentDirectory();
    TEditorFrame *frame = FMain.OpenFile(FtpDialogDownloadPath);
    if (!frame)
        return;
    // The document takes over the connection's details and the remote folder and name, so it knows
    // where it came from after the dialog has moved on to another site.
    frame->FFtpSiteName = cbFTP->currentText();
    frame->FFtpServer = MFtp1->Server();
    frame->FFtpUserName = MFtp1->Username();
    frame->FFtpPassword = MFtp1->Password();
    frame->FFtpPort = quint16(MFtp1->Port());
    frame->FFtpPassive = MFtp1->Passive();
    frame->FFtpTransferMode = MFtp1->TransferMode();
    frame->FFtpRemoteDir = MFtp1->CurrentDirectory();
    frame->FFromProject = 0;
    frame->FFtpRemoteFile = FFtpRemoteFile;
    frame->FFtpTitle = FFtpTitle;
    // Comes after the FTP title has been set, so that the caption is built with the frame's new
    // values.
    frame->UpdateCaption();
    FMain.UpdateActiveDocument();
    done(mrOk);
}

void TfrmFTP2::Button1Click()
{
    if (edFilename->text().isEmpty()) {
        platform::Prompts().MessageDlg(QLatin1String(kEnterFilename), mtWarning, mbOK);
        return;
    }
    if (FFtpUploadFile.isEmpty() || FUploading)
        return;
    // The flag holds what Upload answered: a refused upload leaves it false, so the button can be
    // used again at once.
    FUploading = MFtp1->Upload(FFtpUploadFile, edFilename->text());
}

void TfrmFTP2::MFtp1FileStored()
{
    // The exchange stands first so that the flag is cleared even when the connection is already
    // gone.
    if (!std::exchange(FUploading, false) || !MFtp1->Connected())
        return;
    // The listing is requested before the message box, so it does not have to wait for the user to
    // close it.
    ListBypassingCache();
    platform::Prompts().MessageDlg(QStringLiteral("File ") + edFilename->text() + QStringLiteral(" succesfully uploaded."),
                                   mtInformation, mbOK);
}

void TfrmFTP2::actCreateFolderExecute()
{
    NewRemoteFolder(*MFtp1);
}

void TfrmFTP2::actDeleteFileFolderExecute()
{
    DeleteSelectedRemote(MFtp1, *MFtpListView1, FAfterChange);
}

void TfrmFTP2::disconnectExecute()
{
    MFtp1->Quit();
    // Brings the buttons up to date at once; the quit event does so again when it arrives and also
    // clears the list.
    UpdateActions();
}

void TfrmFTP2::cbFTPfilterClick(int Index)
{
    const auto choices = RemoteFileChoices();
    if (Index < 0 || Index >= int(choices.size()))
        return;
    QStringList masks;
    for (const char *mask : choices[size_t(Index)].Masks)
        masks << QLatin1String(mask);
    // The masks take effect even without a connection, so a folder opened later is filtered by
    // them.
    MFtpListView1->SetFilter(masks);
    // The folder is listed again (the cache may answer); a busy client still holds its listing.
    if (MFtp1->Connected() && !MFtp1->List())
        MFtpListView1->RefreshFromClient();
}

// One modal round of the dialog, used for opening and for uploading. The stored filter is loaded
// before the list is filled from the client, and it is saved again after the dialog closes,
// whichever way that happens.
void TfrmFTP2::Execute()
{
    RefillSites();
    if (FMain.SettingsIni)
        PropsManager1->LoadProps(FMain.SettingsIni.get());
    MFtpListView1->RefreshFromClient();
    UpdateActions();
    platform::Prompts().ShowModal(this);
    hide();
    if (FMain.SettingsIni)
        PropsManager1->SaveProps(FMain.SettingsIni.get());
}

void TfrmFTP2::ftpOpenfromExecute()
{
    // With no upload file, UpdateActions keeps the upload button disabled for this round.
    FFtpUploadFile.clear();
    edFilename->clear();
    Execute();
}

// Decides what would be uploaded before showing the dialog. A modified or untitled document brings
// up a question first: yes saves it, no takes the file on disk as it is, and other answers leave
// without opening the dialog.
void TfrmFTP2::ftpSavetoExecute()
{
    if (TEditorFrame *frame = FMain.GetActiveFrame()) {
        // Reads the file name when called, not here, because saving an untitled document can give
        // it a new one.
        const auto prepare = [this, frame] {
            edFilename->setText(QFileInfo(frame->FFileName).fileName());
            FFtpUploadFile = frame->FFileName;
        };
        if (frame->GetModified() || frame->IsUntitled()) {
            const TModalResult answer = FMain.AskSaveBeforeUpload(frame, false);
            if (answer == mrYes || answer == mrYesToAll) {
                // A save that did not happen (cancelled, failed) leaves nothing to upload.
                if (!FMain.SaveDocument(frame, false))
                    return;
                prepare();
            } else if (answer == mrNo) {
                // Without a save only the version on disk can go up, so a document that has none
                // stops here.
                if (frame->IsUntitled() || !QFileInfo::exists(frame->FFileName))
                    return;
                prepare();
            } else {
                return;
            }
        } else if (QFileInfo::exists(frame->FFileName)) {
            edFilename->setText(frame->GetDisplayName());
            FFtpUploadFile = frame->FFileName;
        }
    }
    Execute();
}

namespace {

// Beside the main window, owning the dialog: the dialog goes with the window.
class TRemoteFileDialogHolder : public QObject {
public:
    TRemoteFileDialogHolder(TOrvishMain &Main) : QObject(&Main), Dialog(new TfrmFTP2(Main))
    {
        setObjectName(QStringLiteral("frmFTP2Holder"));
    }
    // The dialog is created without a parent widget, so Qt would not delete it; the holder does.
    ~TRemoteFileDialogHolder() override { delete Dialog; }
    TfrmFTP2 *Dialog;
};

} // namespace

TfrmFTP2 *CreateRemoteFileDialog(TOrvishMain &Main)
{
    return (new TRemoteFileDialogHolder(Main))->Dialog;
}

// Finds the holder by its object name among the window's direct children; null when no dialog was
// created. The cast is unchecked, so no other direct child may carry that name.
TfrmFTP2 *RemoteFileDialogOf(const TOrvishMain &Main)
{
    auto *holder = static_cast<TRemoteFileDialogHolder *>(
        Main.findChild<QObject *>(QStringLiteral("frmFTP2Holder"), Qt::FindDirectChildrenOnly));
    return holder ? holder->Dialog : nullptr;
}
