#pragma once
// "Upload or Open file to/from FTP": one dialog for Open from FTP and Save to FTP, made once at
// start-up. It has its own client, kept connected between showings, and its own remote list:
// the user picks a site, browses, and either opens a remote file as a document (a private copy
// in tmp/, then opened with the site as its origin) or uploads the current document's file under
// a chosen name into the folder shown. Open mode and upload mode differ only in FFtpUploadFile.
//
// Its filter shares the stored choice and mask list with the main window's remote list (same
// keys, same section of the settings file): whichever saved last is what the other loads.

#include <QComboBox>
#include <QDialog>

#include <functional>

class QAction;
class QLineEdit;
class QPushButton;
class QToolBar;
class TMFtp;
class TMFtpListView;
class TMFtpMessenger;
class TOrvishMain;
class TPropsManager;

// The filter box, with its choice as a stored property.
class TFilterBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ currentIndex WRITE SetItemIndex)
public:
    using QComboBox::QComboBox;
    void SetItemIndex(int Index) { setCurrentIndex(Index >= 0 && Index < count() ? Index : -1); }
};

class TfrmFTP2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFTP2(TOrvishMain &Main, QWidget *Parent = nullptr);
    ~TfrmFTP2() override;

    QComboBox *cbFTP = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QAction *actCreateFolder = nullptr;
    QAction *actDeleteFileFolder = nullptr;
    QAction *disconnect = nullptr;
    TMFtpListView *MFtpListView1 = nullptr;
    QLineEdit *edFilename = nullptr;
    QPushButton *Button1 = nullptr; // Upload current file
    QPushButton *Button2 = nullptr; // Open selected file
    QPushButton *Button3 = nullptr; // Close
    TFilterBox *cbFTPfilter = nullptr;
    TMFtpMessenger *MFtpMessenger1 = nullptr;
    TMFtp *MFtp1 = nullptr;
    TPropsManager *PropsManager1 = nullptr;

    // The local file to upload; empty: the dialog is in open mode.
    QString FFtpUploadFile;
    // The download asked for last: "[ site ]/" and the folder, the remote name, the local copy.
    QString FFtpTitle;
    QString FFtpRemoteFile;
    QString FtpDialogDownloadPath;

    // Open from FTP: open mode, then the dialog.
    void ftpOpenfromExecute();
    // Save to FTP: the active document saved or declined as the user answers, then the dialog.
    void ftpSavetoExecute();
    // Shows the dialog modally: the stored filter loaded before, saved after.
    void Execute();

    // The site names, copied from the main window's site box (the choice kept by position).
    void RefillSites();
    void cbFTPChange(int Index);
    void UpdateActions();
    void Button1Click();
    void Button2Click();
    void actCreateFolderExecute();
    void actDeleteFileFolderExecute();
    void disconnectExecute();
    void cbFTPfilterClick(int Index);

    static constexpr const char *kEnterFilename = "Please enter filename";

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateClient();
    void ListBypassingCache();
    void MFtp1FileReceived();
    void MFtp1FileStored();
    void MFtp1FtpQuit();
    void MFtp1FtpError();

    TOrvishMain &FMain;
    QObject *FTemplate = nullptr; // SyntAutoReplace1: names the stored section
    bool FDownloading = false;
    bool FUploading = false;
    // The second half of a delete of a file and a folder, run when the client is ready.
    std::function<void()> FAfterChange;
};

// Makes the dialog for the main window's whole life. It is a window of its own, no child of the
// main window, so its list and filter box (named like the main window's) never stand in for those
// when the main window looks up its own by name.
TfrmFTP2 *CreateRemoteFileDialog(TOrvishMain &Main);
// The dialog made for the main window, or null.
TfrmFTP2 *RemoteFileDialogOf(const TOrvishMain &Main);
