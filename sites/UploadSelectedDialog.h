#pragma once
// TfrmUploSel ("Upload Selected Project files"): made once, it works on the main window's FTP
// client. The user picks the remote folder in its list, then "Upload" sends the regular files
// selected on the Local disc page, one after another, into that folder; the progress bar follows
// each file and "Upload complete" follows each stored one. "Cancel" closes the connection and
// keeps the dialog; "Close" closes both.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TMFtp;
class TMFtpListView;
class TMFtpMessenger;

class TfrmUploSel : public QDialog {
    Q_OBJECT
public:
    TfrmUploSel(TMFtp &Client, QWidget *Parent = nullptr);

    TMFtpListView *List = nullptr;
    TMFtpMessenger *Log = nullptr;
    QPushButton *btnNewFolder = nullptr;
    QLabel *Label3 = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *btnUpload = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnClose = nullptr;

    // The full paths selected on the Local disc page, in list order, when "Upload" is pressed.
    std::function<QStringList()> SelectedLocalPaths;
    // True from ShowModal until it returns (the client's events drive the bar meanwhile).
    bool Showing = false;

    // The client's progress: bytes so far of the file, and the file's size.
    void Progress(qint64 Bytes);
    void FileSize(qint64 Size);
    void FileStored();

    void UploadClick();
    void CancelClick();
    void CloseClick();
    void NewFolderClick();
    void ListDblClick();

    // A name that is never uploaded: the run command's temporary copy of a document.
    static constexpr const char *kRunCopy = "123temp.php";

private:
    TMFtp &FClient;
};
