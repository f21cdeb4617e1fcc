#pragma once
// The publish dialog ("Publish Local Directory to FTP"): a local folder, optionally with its
// subfolders, goes to a remote folder in one run ("Upload Files"), or the run only lists what
// would go ("Check Upload"). The run works on a thread of its own; its events come back here as
// queued calls and fill the log, the delimited log and the progress label.
//
// The dialog keeps its own settings (PublishSettings.h): loaded when it is made, saved when it
// goes. The controls the user never sees are plain fields holding their stored values.
// "Exit" during a run asks the run to stop and waits for it (at most 5 s) before closing.

#include "PublishSettings.h"
#include "PublishWorker.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TfrmPublishDir : public QDialog {
    Q_OBJECT
public:
    // SettingsPath: the settings file; PassPhrase: the item-file cipher's pass phrase.
    TfrmPublishDir(const QString &SettingsPath, const QString &PassPhrase, QWidget *Parent = nullptr);
    ~TfrmPublishDir() override;

    QComboBox *FtpHost = nullptr;
    QLineEdit *FtpUsername = nullptr;
    QLineEdit *FtpPassword = nullptr;
    QCheckBox *FtpPassive = nullptr;
    QLineEdit *FtpPort = nullptr;
    QLineEdit *FtpPath = nullptr;
    QToolButton *SpeedButton1 = nullptr;   // "Select"
    QLineEdit *FtpLocDir = nullptr;
    QToolButton *FtpLocDirBrowse = nullptr;
    QLineEdit *FtpSrcFile = nullptr;
    QCheckBox *FtpCopyAllDir = nullptr;
    QCheckBox *FtpReplace = nullptr;
    QCheckBox *FtpSubdirs = nullptr;
    QCheckBox *FtpDelOldTar = nullptr;
    QPushButton *doFtpUpFiles = nullptr;
    QPushButton *doFtpUpCheck = nullptr;
    QPushButton *doFtpAbort = nullptr;
    QPushButton *doClear = nullptr;
    QPushButton *doExit = nullptr;
    QLabel *LabelProgress = nullptr;
    QPlainTextEdit *LogText = nullptr;
    QPlainTextEdit *LogDelim = nullptr;

    // The values of the controls kept out of sight.
    QString FtpBandWidth = QStringLiteral("0");   // KB per second, 0 for no limit
    QString FtpKeepAlive = QStringLiteral("30");  // seconds, 0 for none
    QString FtpPortSsl = QStringLiteral("990");
    int FtpServerType = 0;
    bool FtpNoFeatCmd = false;
    bool FtpNoZlib = false;
    bool FtpNoMd5Crc = false;
    bool ftpNoHost = false;
    bool FtpNoTmpFile = false;
    bool FtpNoUtf8 = false;
    bool ftpIgnoreUtf8 = false;
    bool FtpDelDone = false;
    bool ShowDiagsHigh = true;
    bool ShowDiagsLow = false;
    bool ShowDiagsSSL = false;
    QString LabelSslState;

    // The server-type names, index 0 the default.
    static QStringList ServerTypeNames();

    // "Select": asks for a remote folder; set by whoever opened the dialog for a site.
    std::function<bool(QString &Folder)> ChooseRemoteFolder;

    void LoadSettings();
    void SaveSettings();
    // Builds the run's job from the controls; true when that failed (the error is logged).
    bool SetUpTransfer(TPublishJob &Job);
    void CopyEvent(int Kind, const QString &Text);
    void AddLog(const QString &Line);
    void AddDelimLog(const QString &Line);
    void EnableTransferButtons(bool Enabled);

    void FtpUpload(bool CheckOnly);
    void doFtpAbortClick();
    void doExitClick();
    void doClearClick();
    void SpeedButton1Click();
    void FtpLocDirBrowseClick();

    bool TransferRunning() const { return FWorker.Running(); }

    static constexpr const char *kCompleted = "FTP Completed";

protected:
    void reject() override;

private:
    void TransferDone(const TPublishWorker::TOutcome &Outcome);
    void StopTransfer();
    TPublishSettings Settings() const;
    void Apply(const TPublishSettings &Settings);

    QString FSettingsPath;
    QString FPassPhrase;
    TPublishWorker FWorker;
    bool FClosing = false;
};
