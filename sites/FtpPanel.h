#pragma once
// The Remote view page of the main window: the FTP client MFtp1, the remote list MFtpListView1
// with its session log MFtpMessenger1 and filter box cbFTPfilter, and the handlers of the
// connect button, the list's menu (open, new folder, rename, delete, disconnect) and the
// client's events. It also uploads the files selected on the Local disc page (TfrmUploSel) and
// sends documents that came from a site back to it (TFtpDocumentUploads, the main form's
// FtpDocuments).
//
// One TFtpPanel lives beside the main form (its child, found with FtpPanelOf).

#include "MFtp.h"

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QMenu;
class QTabWidget;
class TEditorFrame;
class TFTPSiteInfo;
class TFtpDocumentUploads;
class TMFtpListView;
class TMFtpMessenger;
class TOrvishMain;
class TProjects;
class TfrmUploSel;

class TFtpPanel : public QObject {
    Q_OBJECT
public:
    TFtpPanel(TOrvishMain &Main, TProjects &Projects);

    TMFtp *MFtp1 = nullptr;
    TMFtpListView *MFtpListView1 = nullptr;
    TMFtpMessenger *MFtpMessenger1 = nullptr;
    QComboBox *cbFTPfilter = nullptr;
    QMenu *ftpPopup = nullptr;
    TfrmUploSel *frmUploSel = nullptr;
    TFtpDocumentUploads *Uploads = nullptr;

    // The last download asked for from the list: "[ site ]/" and the folder, the remote name and
    // the local copy.
    QString FFtpTitle;
    QString FFtpRemoteFile;
    QString FFtpLocalFile;

    // Handlers.
    void actConnectDisconnectExecute();
    void MFtp1DirectoryChanged();
    void MFtp1ContentChanged();
    void MFtp1FtpQuit();
    void MFtp1FtpBusy();
    void MFtp1FtpReady();
    void MFtp1FtpNeedInfo(TMFtp::TFtpNeedInfo Info, QString &Value);
    void MFtp1FtpInfo(TMFtp::TFtpInfo Info, const QString &Message);
    void MFtp1FtpError(int Code, const QString &Message);
    void MFtp1FileStored();
    void MFtp1FileReceived();
    void MFtpListView1DblClick();
    void ftpOpenExecute() { MFtpListView1DblClick(); }
    void ftpNewFolderExecute();
    void ftpDeleteExecute();
    void ftpRenameExecute();
    void MFtpListView1Edited(const QString &OldName, const QString &NewName);
    void ftpDisconectExecute();
    void UpdateFtpActions();
    void cbFTPfilterChange(int Index);
    // The project box chose another project: a connection open is closed.
    void ProjectChanged();
    void prUploadSelExecute();

    // The filter box's choice across runs (the list's masks and style are the window state's).
    void Restore();
    void Store();

    // Open, New Folder, Rename, Delete and Disconnect are available: a site shown and connected.
    bool FtpActionsEnabled() const;
    void SetUpSiteConnection(TMFtp &Client, const TFTPSiteInfo &Site) const;
    void ApplyProxySettings(TMFtp &Client) const;

private:
    void CreateClient();
    void PlaceViews();
    void ListBypassingCache();
    void ShowPage(int Index);
    void SetUpForDocument(TEditorFrame *Frame);

    TOrvishMain &FMain;
    TProjects &FProjects;
    QTabWidget *FPager = nullptr; // AdvOfficePager2
    bool FDownloading = false;
    // The second half of a rename or delete of a file and a folder, run when the client is ready.
    std::function<void()> FAfterChange;
};

// The FTP panel of the main form, or null before the feature joined it.
TFtpPanel *FtpPanelOf(const TOrvishMain &Main);
