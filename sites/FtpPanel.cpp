/*
 * Drives one FTP client from the main window's remote page: the handlers turn clicks and menu
 * commands into client calls, and the client's events carry the results back to the list, the
 * upload dialog and the open documents. Connecting fills the client from the project's site and
 * logs in; login and folder changes then ask for a listing. A double-clicked file is downloaded,
 * opened on arrival and marked with its origin, from which SetUpForDocument can set the client up
 * again. These uses share the client, so a step that must wait for a running command is kept in
 * FAfterChange until the ready event.
 */
#include "FtpPanel.h"

#include "FileFilters.h"
#include "FtpDocumentUploads.h"
#include "FtpListCommands.h"
#include "FtpListView.h"
#include "FtpMessenger.h"
#include "FtpSiteConnection.h"
#include "Projects.h"
#include "ProgramFolders.h"
#include "RemoteCopyFile.h"
#include "ShellFolder.h"
#include "UploadSelectedDialog.h"

#include "EditorFrame.h"
#include "Guard.h"
#include "OrvishMain.h"

#include "IniFile.h"
#include "Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <utility>

namespace {

// Runs a handler of the panel under the program's guard (a failure is reported, never thrown on).
template <class F>
void Guarded(const char *Name, F &&Handler)
{
    app::Guarded(Name, std::forward<F>(Handler));
}

} // namespace

// The order matters: PlaceViews, Uploads and the upload dialog are all given MFtp1, so
// CreateClient runs first. Restore needs the filter box that PlaceViews finds and fills, so it
// comes after both.
TFtpPanel::TFtpPanel(TOrvishMain &Main, TProjects &Projects) : QObject(&Main), FMain(Main), FProjects(Projects)
{
    // FtpPanelOf looks the panel up by this name among the main form's direct children; name and
    // parent must both stay as they are.
    setObjectName(QStringLiteral("FtpPanel"));
    FPager = Main.findChild<QTabWidget *>(QStringLiteral("AdvOfficePager2"));
    CreateClient();
    PlaceViews();

    Uploads = new TFtpDocumentUploads(*MFtp1, this);
    Uploads->SetUpClient = [this](TEditorFrame *Frame) { SetUpForDocument(Frame); };
    Main.FtpDocuments = Uploads;

    frmUploSel = new TfrmUploSel(*MFtp1, &Main);
    frmUploSel->setWindowModality(Qt::ApplicationModal);
    frmUploSel->SelectedLocalPaths = [this] { return FProjects.LMDShellFolder1->SelectedPaths(false); };

    Projects.OnProjectChanged.push_back([this] { Guarded("cbprojectsChange", [this] { ProjectChanged(); }); });
    Restore();
    connect(&Main, &TOrvishMain::Closed, this, [this] { Guarded("cbFTPfilter", [this] { Store(); }); });
}

namespace {

// The section the window state keeps its control properties in.
const QString kPropsSection = QStringLiteral("SyntAutoReplace1");
const QString kFilterKey = QStringLiteral("cbFTPfilter.ItemIndex");

} // namespace

// Without a settings file, a filter box or a stored key, the choice made in PlaceViews stands. A
// stored index outside the box, such as -1 or 9 in a box of five, falls back to
// kRemoteStartChoice, so a shorter list of choices does not leave the box blank.
void TFtpPanel::Restore()
{
    TIniFile *ini = FMain.SettingsIni.get();
    if (!ini || !cbFTPfilter || !ini->ValueExists(kPropsSection, kFilterKey))
        return;
    const int index = ini->ReadInteger(kPropsSection, kFilterKey, kRemoteStartChoice);
    const QSignalBlocker blocker(cbFTPfilter);
    cbFTPfilter->setCurrentIndex(index >= 0 && index < cbFTPfilter->count() ? index : kRemoteStartChoice);
}

void TFtpPanel::Store()
{
    if (TIniFile *ini = FMain.SettingsIni.get(); ini && cbFTPfilter)
        ini->WriteInteger(kPropsSection, kFilterKey, cbFTPfilter->currentIndex());
}

void TFtpPanel::CreateClient()
{
    // These are starting values. SetUpSiteConnection and SetUpForDocument later put a site's or a
    // document's own user name, port and modes over them, while the retry, time-out and noop
    // settings are not touched again in this class.
    MFtp1 = new TMFtp(this);
    MFtp1->setObjectName(QStringLiteral("MFtp1"));
    MFtp1->SetNoopInterval(30);
    MFtp1->SetUsername(QStringLiteral("anonymous"));
    MFtp1->SetRetries(1);
    MFtp1->SetRetryInterval(15);
    MFtp1->SetServerType(TMFtp::stAutoDetect);
    // Off only until the first listing: ListBypassingCache leaves the cache switched on.
    MFtp1->SetCache(false);
    MFtp1->SetCacheExpire(7);
    MFtp1->SetTransferMode(TMFtp::tmBinary);
    MFtp1->SetProxyType(TMFtp::proxyUserSite);
    MFtp1->SetProxyPort(21);
    MFtp1->SetPassive(false);
    MFtp1->SetPort(21);
    MFtp1->SetTimeOut(20);

    using TNotify = TMFtp::TNotifyEvent;
    // A login also ends in a folder that has not been listed yet, so it shares the handler of a
    // folder change.
    const auto directoryChanged = Method<TNotify>("MFtp1DirectoryChanged", [this](QObject *) {
        Guarded("MFtp1DirectoryChanged", [this] { MFtp1DirectoryChanged(); });
    });
    MFtp1->SetOnLoggedIn(directoryChanged);
    MFtp1->SetOnDirectoryChanged(directoryChanged);
    // Each of these events can leave the shown listing out of date, so one handler reads the
    // folder again. This is also how a rename or delete started here reaches the list: the command
    // handlers do not refresh it themselves.
    const auto contentChanged = Method<TNotify>("MFtp1ContentChanged", [this](QObject *) {
        Guarded("MFtp1ContentChanged", [this] { MFtp1ContentChanged(); });
    });
    MFtp1->SetOnDirectoryCreated(contentChanged);
    MFtp1->SetOnDirectoryDeleted(contentChanged);
    MFtp1->SetOnFileDeleted(contentChanged);
    MFtp1->SetOnFileRenamed(contentChanged);
    MFtp1->SetOnAborted(contentChanged);
    MFtp1->SetOnFileReceived(Method<TNotify>("MFtp1FileReceived", [this](QObject *) {
        Guarded("MFtp1FileReceived", [this] { MFtp1FileReceived(); });
    }));
    MFtp1->SetOnFileStored(Method<TNotify>("MFtp1FileStored", [this](QObject *) {
        Guarded("MFtp1FileStored", [this] { MFtp1FileStored(); });
    }));
    MFtp1->SetOnFtpQuit(Method<TNotify>("MFtp1FtpQuit", [this](QObject *) { Guarded("MFtp1FtpQuit", [this] { MFtp1FtpQuit(); }); }));
    MFtp1->SetOnFtpBusy(Method<TNotify>("MFtp1FtpBusy", [this](QObject *) { Guarded("MFtp1FtpBusy", [this] { MFtp1FtpBusy(); }); }));
    MFtp1->SetOnFtpReady(Method<TNotify>("MFtp1FtpReady", [this](QObject *) { Guarded("MFtp1FtpReady", [this] { MFtp1FtpReady(); }); }));
    MFtp1->SetOnFtpInfo(Method<TMFtp::TFtpInfoEvent>("MFtp1FtpInfo", [this](QObject *, TMFtp::TFtpInfo Info, const QString &Message) {
        Guarded("MFtp1FtpInfo", [&] { MFtp1FtpInfo(Info, Message); });
    }));
    MFtp1->SetOnFtpNeedInfo(Method<TMFtp::TFtpNeedInfoEvent>("MFtp1FtpNeedInfo", [this](QObject *, TMFtp::TFtpNeedInfo Info, QString &Value) {
        MFtp1FtpNeedInfo(Info, Value);
    }));
    MFtp1->SetOnFtpError(Method<TMFtp::TFtpErrorEvent>("MFtp1FtpError", [this](QObject *, int Code, const QString &Message) {
        Guarded("MFtp1FtpError", [&] { MFtp1FtpError(Code, Message); });
    }));
}

// The list and its log take the place of the form's stand-ins: list above log in a splitter,
// the log 3 pixels high until the user drags it open.
void TFtpPanel::PlaceViews()
{
    MFtpListView1 = new TMFtpListView;
    MFtpListView1->setObjectName(QStringLiteral("MFtpListView1"));
    MFtpListView1->SortType = TMFtpListView::stName;
    MFtpListView1->SetReadOnly(false);
    MFtpListView1->SetAccept(false);
    MFtpListView1->SetClient(MFtp1);
    MFtpListView1->OnDblClick = [this] { Guarded("MFtpListView1DblClick", [this] { MFtpListView1DblClick(); }); };
    MFtpListView1->OnEdited = [this](const QString &OldName, const QString &NewName) {
        Guarded("MFtpListView1Edited", [&] { MFtpListView1Edited(OldName, NewName); });
    };
    MFtpMessenger1 = new TMFtpMessenger;
    MFtpMessenger1->setObjectName(QStringLiteral("MFtpMessenger1"));
    MFtpMessenger1->SetClient(MFtp1);

    // The new views carry the same object names as the form's widgets. They have no place under
    // the main form yet, so these searches find the form's own widgets; searching after the
    // splitter is inserted could find the new ones.
    QWidget *listStandIn = FMain.findChild<QWidget *>(QStringLiteral("MFtpListView1"));
    QWidget *logStandIn = FMain.findChild<QWidget *>(QStringLiteral("MFtpMessenger1"));
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("MFtpSplitter"));
    splitter->addWidget(MFtpListView1);
    splitter->addWidget(MFtpMessenger1);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({400, 3});
    if (listStandIn && listStandIn->parentWidget() && listStandIn->parentWidget()->layout()) {
        // replaceWidget hands back the layout item of the replaced widget, which the caller owns,
        // and leaves the widget itself alive. Both therefore need their own delete. The log's
        // widget may be null, which delete accepts.
        delete listStandIn->parentWidget()->layout()->replaceWidget(listStandIn, splitter);
        delete listStandIn;
        delete logStandIn;
    } else {
        // With no layout to go into, the splitter stays hidden under the main form. The views then
        // still exist and have an owner, and the handlers can use them without null checks.
        splitter->setParent(&FMain);
        splitter->hide();
    }

    cbFTPfilter = FMain.findChild<QComboBox *>(QStringLiteral("cbFTPfilter"));
    if (cbFTPfilter) {
        const QSignalBlocker blocker(cbFTPfilter);
        cbFTPfilter->clear();
        for (const TRemoteFileChoice &choice : RemoteFileChoices())
            cbFTPfilter->addItem(QString::fromUtf8(choice.Caption));
        cbFTPfilter->setCurrentIndex(kRemoteStartChoice);
        connect(cbFTPfilter, &QComboBox::activated, this,
                [this](int Index) { Guarded("cbFTPfilterChange", [&] { cbFTPfilterChange(Index); }); });
    }

    ftpPopup = FMain.findChild<QMenu *>(QStringLiteral("ftpPopup"));
    if (ftpPopup) {
        for (const char *name : {"ftpOpen", "ftpNewFolder", "ftpRename", "ftpDelete", "", "ftpDisconect"}) {
            if (!*name)
                ftpPopup->addSeparator();
            else if (QAction *action = FMain.Action(QLatin1String(name)))
                ftpPopup->addAction(action);
        }
        for (QWidget *view : {static_cast<QWidget *>(MFtpListView1->ReportView()), static_cast<QWidget *>(MFtpListView1->IconView())}) {
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &At) {
                // Brings the actions up to date first, so that the menu opens with their present
                // enabled states.
                FMain.updateActions();
                ftpPopup->popup(view->mapToGlobal(At));
            });
        }
    }
}

// A connection alone is not enough. When a document's site name is not in the address box,
// SetUpForDocument leaves the box without a choice, and the remote commands stay unavailable even
// while the client is connected.
bool TFtpPanel::FtpActionsEnabled() const
{
    return FMain.cbFTPAddress && FMain.cbFTPAddress->currentIndex() >= 0 && MFtp1->Connected();
}

void TFtpPanel::UpdateFtpActions()
{
    FMain.RequestUpdate();
}

void TFtpPanel::ShowPage(int Index)
{
    if (FPager)
        FPager->setCurrentIndex(Index);
}

void TFtpPanel::ApplyProxySettings(TMFtp &Client) const
{
    // The leading :: picks the free function; without it the name would resolve to this member,
    // which takes other arguments. With no settings file the client keeps the proxy values it has.
    if (FMain.SettingsIni)
        ::ApplyProxySettings(Client, *FMain.SettingsIni, FMain.ItemPassPhrase());
}

void TFtpPanel::SetUpSiteConnection(TMFtp &Client, const TFTPSiteInfo &Site) const
{
    if (FMain.SettingsIni)
        ::SetUpSiteConnection(Client, Site, *FMain.SettingsIni, FMain.ItemPassPhrase());
}

// A document goes back over a connection made from its own origin fields.
void TFtpPanel::SetUpForDocument(TEditorFrame *Frame)
{
    if (FMain.cbFTPAddress) {
        // The choice only shows where the document belongs, so the box's signals are held back.
        // The name is matched without regard to case, and an unknown one gives -1, which clears
        // the choice.
        const QSignalBlocker blocker(FMain.cbFTPAddress);
        FMain.cbFTPAddress->setCurrentIndex(FMain.cbFTPAddress->findText(Frame->FFtpSiteName, Qt::MatchFixedString));
    }
    MFtp1->SetServer(Frame->FFtpServer);
    MFtp1->SetUsername(Frame->FFtpUserName);
    MFtp1->SetPassword(Frame->FFtpPassword);
    MFtp1->SetPort(Frame->FFtpPort);
    MFtp1->SetPassive(Frame->FFtpPassive);
    MFtp1->SetTransferMode(Frame->FFtpTransferMode == TMFtp::tmAscii ? TMFtp::tmAscii : TMFtp::tmBinary);
    MFtp1->SetInitialDirectory(Frame->FFtpRemoteDir);
    ApplyProxySettings(*MFtp1);
}

// Checks what a connection needs in turn, first a project and then its site. A missing one is
// reported and page 0 is shown; for a missing site the project editor is opened in between. Only
// then is the client set up and logged in.
void TFtpPanel::actConnectDisconnectExecute()
{
    QComboBox *box = FMain.cbprojects;
    const TFTPSiteInfo2 *project = FMain.FProjects.GetItem(box ? box->currentIndex() : -1);
    if (!project) {
        platform::Prompts().MessageDlg(QStringLiteral("Please select project"), mtWarning, mbOK);
        ShowPage(0);
        return;
    }
    const TFTPSiteInfo *site = FMain.FFtpSites.GetItem(project->Server);
    if (project->Server == -1 || !site) {
        platform::Prompts().MessageDlg(QStringLiteral("Please select FTP server or add new"), mtInformation, mbOK);
        FProjects.prEditExecute();
        ShowPage(0);
        return;
    }
    ShowPage(1);
    if (FMain.cbFTPAddress) {
        const QSignalBlocker blocker(FMain.cbFTPAddress);
        // project->Server indexes both FFtpSites and this box, so the two must keep the same
        // order.
        FMain.cbFTPAddress->setCurrentIndex(project->Server);
    }
    // MFtp1FileReceived later copies this text into each document opened from the list, as its
    // FProjectUrl.
    if (FMain.edftpurl)
        FMain.edftpurl->setText(project->RemoteUrl);
    SetUpSiteConnection(*MFtp1, *site);
    if (!MFtp1->Login())
        platform::Prompts().MessageDlg(QStringLiteral("Cannot connect to webserver,please check FTP connection settings"),
                                       mtInformation, mbOK);
    UpdateFtpActions();
}

// Each folder change lists its folder afresh; later lists (filter changes) may use the cache.
void TFtpPanel::ListBypassingCache()
{
    MFtp1->SetCache(false);
    MFtp1->List();
    MFtp1->SetCache(true);
}

void TFtpPanel::MFtp1DirectoryChanged()
{
    ListBypassingCache();
    UpdateFtpActions();
}

// An event that arrives after the connection has gone asks for no listing.
void TFtpPanel::MFtp1ContentChanged()
{
    if (MFtp1->Connected())
        ListBypassingCache();
}

// Clears the list here, on the client's event, so ftpDisconectExecute need not do it.
void TFtpPanel::MFtp1FtpQuit()
{
    MFtpListView1->Clear();
    UpdateFtpActions();
    Uploads->Quit();
}

void TFtpPanel::MFtp1FtpBusy()
{
    MFtpListView1->SetAccept(false);
}

void TFtpPanel::MFtp1FtpReady()
{
    MFtpListView1->SetAccept(true);
    if (FAfterChange) {
        // The step is taken out of FAfterChange before it runs. It starts a command of its own,
        // and the ready event of that command must not run it a second time. Uploads hears nothing
        // of this ready event, since the client is about to be busy again.
        std::exchange(FAfterChange, nullptr)();
        return;
    }
    Uploads->Ready();
}

void TFtpPanel::MFtp1FtpNeedInfo(TMFtp::TFtpNeedInfo, QString &)
{
    // Nothing to add: the client goes on with what it has.
}

// Feeds the upload dialog, and only while it is open. The size comes as text: \" 2048 \" is
// trimmed and gives 2048, while text that is no number gives 0.
void TFtpPanel::MFtp1FtpInfo(TMFtp::TFtpInfo Info, const QString &Message)
{
    if (!frmUploSel->Showing)
        return;
    if (Info == TMFtp::ftpDataTrace)
        frmUploSel->Progress(MFtp1->BytesTransferred());
    else if (Info == TMFtp::ftpFileSize)
        frmUploSel->FileSize(Message.trimmed().toLongLong());
}

void TFtpPanel::MFtp1FtpError(int Code, const QString &Message)
{
    // A download that failed leaves its reserved copy empty: it goes.
    if (FDownloading) {
        FDownloading = false;
        QFile::remove(FFtpLocalFile);
    }
    // Uploads gets each error, also one that came from a download or another command.
    Uploads->Failed(Code, Message);
}

// Serves both kinds of upload. The dialog hears of a stored file only while it is showing, whereas
// Uploads is told each time, also about files the dialog sent.
void TFtpPanel::MFtp1FileStored()
{
    if (MFtp1->Connected())
        ListBypassingCache();
    if (frmUploSel->Showing)
        frmUploSel->FileStored();
    Uploads->Stored();
}

void TFtpPanel::MFtp1FileReceived()
{
    // Cleared before anything else: from here the local copy belongs to the editor, and a later
    // error must no longer delete it in MFtp1FtpError.
    FDownloading = false;
    TEditorFrame *frame = FMain.OpenFile(FFtpLocalFile);
    if (!frame)
        return;
    // Records the connection as it is now, because the client may be set up for another site
    // before the document is saved. SetUpForDocument reads the site, server, log-in, port, modes
    // and folder back from these fields, so a new connection setting has to be added in both
    // places.
    frame->FFtpSiteName = FMain.cbFTPAddress ? FMain.cbFTPAddress->currentText() : QString();
    frame->FFtpServer = MFtp1->Server();
    frame->FFtpUserName = MFtp1->Username();
    frame->FFtpPassword = MFtp1->Password();
    frame->FFtpPort = quint16(MFtp1->Port());
    frame->FFtpPassive = MFtp1->Passive();
    frame->FFtpTransferMode = MFtp1->TransferMode();
    frame->FFtpRemoteDir = MFtp1->CurrentDirectory();
    frame->FFromProject = 1;
    frame->FProjectUrl = FMain.edftpurl ? FMain.edftpurl->text() : QString();
    frame->FProjectIndex = FMain.cbprojects ? FMain.cbprojects->currentIndex() : -1;
    frame->FProjectName = FMain.cbprojects ? FMain.cbprojects->currentText() : QString();
    frame->FFtpRemoteFile = FFtpRemoteFile;
    frame->FFtpTitle = FFtpTitle;
    frame->UpdateCaption();
    FMain.UpdateActiveDocument();
}

// Acts on the first selected folder, and on the first selected file only when no folder is
// selected. The menu's Open command comes here too.
void TFtpPanel::MFtpListView1DblClick()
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
    if (files.isEmpty())
        return;
    const QString name = files.first();
    QString error;
    // Reserves a local file under the profile's tmp folder before the transfer starts. An empty
    // path means that failed, and the reason goes to the session log.
    const QString local = CreateLocalCopy(platform::ProfileFile(QStringLiteral("tmp")), name, &error);
    if (local.isEmpty()) {
        MFtpMessenger1->AddLine(error);
        return;
    }
    // These three fields must be set before the download starts, since MFtp1FileReceived takes the
    // file to open and its origin from them. Site Demo and folder docs give the title \"[ Demo
    // ]/docs\".
    FFtpTitle = QStringLiteral("[ ") + (FMain.cbFTPAddress ? FMain.cbFTPAddress->currentText() : QString())
        + QStringLiteral(" ]/") + MFtp1->CurrentDirectory();
    FFtpLocalFile = local;
    FFtpRemoteFile = name;
    FDownloading = MFtp1->Download(name, local);
    // A download that did not start has no use for its reserved file, so it is removed at once.
    if (!FDownloading)
        QFile::remove(local);
}

void TFtpPanel::ftpNewFolderExecute()
{
    NewRemoteFolder(*MFtp1);
}

void TFtpPanel::ftpDeleteExecute()
{
    // FAfterChange goes along to take the step that has to wait for MFtp1FtpReady.
    DeleteSelectedRemote(MFtp1, *MFtpListView1, FAfterChange);
}

// Renames the first selected file and the first selected folder, asking for each name separately.
// Cancelling the first question ends the whole command; cancelling the second leaves the file's
// rename in force.
void TFtpPanel::ftpRenameExecute()
{
    const QStringList files = MFtpListView1->SelectedFiles();
    const QStringList folders = MFtpListView1->SelectedFolders();
    QString name;
    if (!files.isEmpty()) {
        if (!platform::Prompts().InputQuery(QStringLiteral("Rename"), QStringLiteral("Please enter new Name"), name))
            return;
        MFtp1->Rename(files.first(), name);
    }
    if (!folders.isEmpty()) {
        if (!platform::Prompts().InputQuery(QStringLiteral("Rename"), QStringLiteral("Please enter new Name"), name))
            return;
        const QString folder = folders.first();
        if (files.isEmpty())
            MFtp1->Rename(folder, name);
        else
            FAfterChange = [this, folder, name] { MFtp1->Rename(folder, name); };
    }
}

// An edit made in the list itself becomes a rename on the server; the listing follows through the
// client's renamed event.
void TFtpPanel::MFtpListView1Edited(const QString &OldName, const QString &NewName)
{
    MFtp1->Rename(OldName, NewName);
}

void TFtpPanel::ftpDisconectExecute()
{
    MFtp1->Quit();
    UpdateFtpActions();
}

void TFtpPanel::cbFTPfilterChange(int Index)
{
    const auto choices = RemoteFileChoices();
    if (Index < 0 || Index >= int(choices.size()))
        return;
    QStringList masks;
    for (const char *mask : choices[size_t(Index)].Masks)
        masks << QLatin1String(mask);
    // Set before the listing is asked for, so that the new entries meet the new masks. Without a
    // connection only the masks change.
    MFtpListView1->SetFilter(masks);
    // The folder is listed again (the cache may answer); a busy client still holds its listing.
    if (MFtp1->Connected() && !MFtp1->List())
        MFtpListView1->RefreshFromClient();
}

// The open connection belongs to the former project's site, so it is closed and page 0 comes to
// the front. Without a connection nothing happens, not even a change of page.
void TFtpPanel::ProjectChanged()
{
    if (!MFtp1->Connected())
        return;
    MFtp1->Quit();
    MFtpListView1->Clear();
    ShowPage(0);
}

// Needs selected local files, a project and a site for it. A missing selection or site is
// reported, while a missing project ends the command without a message.
void TFtpPanel::prUploadSelExecute()
{
    if (FProjects.LMDShellFolder1->SelectedPaths(false).isEmpty()) {
        platform::Prompts().MessageDlg(QStringLiteral("Please select at least one file"), mtWarning, mbOK);
        ShowPage(0);
        return;
    }
    const TFTPSiteInfo2 *project = FMain.FProjects.GetItem(FMain.cbprojects ? FMain.cbprojects->currentIndex() : -1);
    if (!project)
        return;
    const TFTPSiteInfo *site = FMain.FFtpSites.GetItem(project->Server);
    if (!site) {
        platform::Prompts().MessageDlg(QStringLiteral("Please select FTP server or add new"), mtInformation, mbOK);
        FProjects.prEditExecute();
        ShowPage(0);
        return;
    }
    if (FMain.cbFTPAddress) {
        const QSignalBlocker blocker(FMain.cbFTPAddress);
        FMain.cbFTPAddress->setCurrentIndex(project->Server);
    }
    SetUpSiteConnection(*MFtp1, *site);
    // Logging in drops a connection that is open.
    MFtp1->Login();
    UpdateFtpActions();
    // MFtp1FtpInfo and MFtp1FileStored pass events to the dialog only while this is set, so it
    // must cover the whole modal run and be dropped afterwards.
    frmUploSel->Showing = true;
    // The one dialog is used again for each upload, so the progress and text of the last run are
    // wiped first.
    frmUploSel->pb->setValue(0);
    frmUploSel->Label3->clear();
    platform::Prompts().ShowModal(frmUploSel);
    frmUploSel->Showing = false;
}

TFtpPanel *FtpPanelOf(const TOrvishMain &Main)
{
    return Main.findChild<TFtpPanel *>(QStringLiteral("FtpPanel"), Qt::FindDirectChildrenOnly);
}
