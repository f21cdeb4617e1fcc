/*
 * Collects the settings of an upload, runs it in a worker and shows its log. The widgets hold most
 * settings and plain members the rest; Settings and Apply copy between these and a
 * TPublishSettings, which is what gets loaded and saved. An upload goes from FtpUpload through
 * SetUpTransfer to the worker, whose reports arrive in CopyEvent and whose end arrives in
 * TransferDone. One run is allowed at a time. Closing and destruction both stop the worker before
 * anything else, since its callbacks use the dialog.
 */
#include "PublishDialog.h"

#include "Exception.h"
#include "Guard.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Files of these kinds are compressed already: MODE Z would only cost time.
const QStringList &NoCompressExtensions()
{
    // Built once, on the first call. The closing semicolon would add an empty thirteenth entry if
    // empty parts were not skipped.
    static const QStringList list = QStringLiteral(".zip;.rar;.7z;.cab;.lzh;.gz;.avi;.wmv;.mpg;.mp3;.jpg;.png;")
                                        .split(u';', Qt::SkipEmptyParts);
    return list;
}

QCheckBox *Check(const char *Name, const char *Caption, QWidget *Parent)
{
    auto *box = new QCheckBox(QString::fromUtf8(Caption), Parent);
    box->setObjectName(QLatin1String(Name));
    return box;
}

QLineEdit *Edit(const char *Name, const char *Text, QWidget *Parent)
{
    auto *edit = new QLineEdit(QString::fromUtf8(Text), Parent);
    edit->setObjectName(QLatin1String(Name));
    return edit;
}

QPushButton *Button(const char *Name, const char *Caption, QWidget *Parent)
{
    auto *button = new QPushButton(QString::fromUtf8(Caption), Parent);
    button->setObjectName(QLatin1String(Name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then press one of them and could start an upload.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The position of a name is the stored server type, so 0 means "Auto-detect". New names belong at
// the end, and Apply takes its upper limit from this list.
QStringList TfrmPublishDir::ServerTypeNames()
{
    return {QStringLiteral("Auto-detect"), QStringLiteral("Unix"),      QStringLiteral("Windows"),
            QStringLiteral("MS-DOS"),      QStringLiteral("VMS"),       QStringLiteral("Mainframe"),
            QStringLiteral("Other")};
}

// Each widget gets its default here. LoadSettings reads those defaults back through Settings, so
// it has to come after all the widgets have been made.
TfrmPublishDir::TfrmPublishDir(const QString &SettingsPath, const QString &PassPhrase, QWidget *Parent)
    : QDialog(Parent), FSettingsPath(SettingsPath), FPassPhrase(PassPhrase)
{
    setObjectName(QStringLiteral("frmPublishDir"));
    setWindowTitle(QStringLiteral("Publish Local Directory to FTP"));

    FtpHost = new QComboBox(this);
    FtpHost->setObjectName(QStringLiteral("FtpHost"));
    FtpHost->setEditable(true);
    // Enter in the host field adds nothing to the list; SetUpTransfer adds a host when a transfer
    // is started.
    FtpHost->setInsertPolicy(QComboBox::NoInsert);
    FtpUsername = Edit("FtpUsername", "", this);
    FtpPassword = Edit("FtpPassword", "", this);
    FtpPassword->setEchoMode(QLineEdit::Password);
    FtpPassive = Check("FtpPassive", "Passive Mode", this);
    FtpPassive->setChecked(true);
    FtpPort = Edit("FtpPort", "21", this);
    FtpPath = Edit("FtpPath", "/", this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Select"));
    // Stays off until the caller has a site to browse: prPublishExecute enables it and sets
    // ChooseRemoteFolder.
    SpeedButton1->setEnabled(false);
    FtpLocDir = Edit("FtpLocDir", "", this);
    FtpLocDirBrowse = new QToolButton(this);
    FtpLocDirBrowse->setObjectName(QStringLiteral("FtpLocDirBrowse"));
    FtpLocDirBrowse->setText(QStringLiteral("..."));
    FtpSrcFile = Edit("FtpSrcFile", "*.*", this);
    FtpCopyAllDir = Check("FtpCopyAllDir", "Copy All Directory ", this);
    FtpCopyAllDir->setChecked(true);
    FtpReplace = Check("FtpReplace", "Replace", this);
    FtpReplace->setChecked(true);
    FtpSubdirs = Check("FtpSubdirs", "Include Sub Directories", this);
    FtpSubdirs->setChecked(true);
    FtpDelOldTar = Check("FtpDelOldTar", "Delete Old Target Files", this);
    doFtpUpFiles = Button("doFtpUpFiles", "Upload Files", this);
    doFtpUpCheck = Button("doFtpUpCheck", "Check Upload", this);
    doFtpAbort = Button("doFtpAbort", "Abort", this);
    doFtpAbort->setEnabled(false);
    doClear = Button("doClear", "Clear Log", this);
    doExit = Button("doExit", "Exit", this);
    LabelProgress = new QLabel(QStringLiteral("Progress:"), this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LogText = new QPlainTextEdit(this);
    LogText->setObjectName(QStringLiteral("LogText"));
    LogText->setReadOnly(true);
    LogDelim = new QPlainTextEdit(this);
    LogDelim->setObjectName(QStringLiteral("LogDelim"));
    LogDelim->setReadOnly(true);
    LogDelim->setMaximumHeight(80);

    auto *form = new QGridLayout;
    // A field without a companion spans both right-hand columns; with one, each takes a single
    // column.
    const auto row = [form](int Row, const char *Caption, QWidget *Field, QWidget *Extra = nullptr) {
        form->addWidget(new QLabel(QString::fromUtf8(Caption)), Row, 0);
        form->addWidget(Field, Row, 1, 1, Extra ? 1 : 2);
        if (Extra)
            form->addWidget(Extra, Row, 2);
    };
    row(0, "FTP Host", FtpHost);
    row(1, "Login", FtpUsername);
    row(2, "Password", FtpPassword);
    row(3, "FTP Port", FtpPort, FtpPassive);
    row(4, "Remote folder", FtpPath, SpeedButton1);
    row(5, "Local Directory", FtpLocDir, FtpLocDirBrowse);
    row(6, "Source File Mask", FtpSrcFile);
    auto *options = new QHBoxLayout;
    for (QWidget *box : {FtpCopyAllDir, FtpReplace, FtpSubdirs, FtpDelOldTar})
        options->addWidget(box);
    auto *buttons = new QHBoxLayout;
    for (QWidget *button : {doFtpUpFiles, doFtpUpCheck, doFtpAbort, doClear, doExit})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addLayout(buttons);
    layout->addWidget(LabelProgress);
    layout->addWidget(LogText, 1);
    layout->addWidget(LogDelim);
    resize(640, 560);

    // Both buttons run the same method, and only the flag makes the second a check.
    connect(doFtpUpFiles, &QPushButton::clicked, this, [this] { app::Guarded("FtpUpload", [&] { FtpUpload(false); }); });
    connect(doFtpUpCheck, &QPushButton::clicked, this, [this] { app::Guarded("FtpUpload", [&] { FtpUpload(true); }); });
    connect(doFtpAbort, &QPushButton::clicked, this, &TfrmPublishDir::doFtpAbortClick);
    connect(doClear, &QPushButton::clicked, this, &TfrmPublishDir::doClearClick);
    connect(doExit, &QPushButton::clicked, this, &TfrmPublishDir::doExitClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmPublishDir::SpeedButton1Click);
    connect(FtpLocDirBrowse, &QToolButton::clicked, this, &TfrmPublishDir::FtpLocDirBrowseClick);

    LoadSettings();
    LabelSslState = QStringLiteral("SSL Disabled, ASCII GUI");
}

TfrmPublishDir::~TfrmPublishDir()
{
    // Must come first: the worker's callbacks hold this dialog, and its widgets are about to go.
    StopTransfer();
    // An exception leaving a destructor would end the program, so a failed save is only logged.
    // The fields are saved however the dialog was closed, as it has no way to discard them.
    try {
        SaveSettings();
    } catch (const std::exception &error) {
        qWarning("Cannot save the publish settings: %s", error.what());
    }
}

// Takes a snapshot of the widgets and members. A new setting has to be added here and in Apply, or
// it is lost on the way to or from the file.
TPublishSettings TfrmPublishDir::Settings() const
{
    TPublishSettings s;
    s.FtpBandWidth = FtpBandWidth;
    s.FtpCopyAllDir = FtpCopyAllDir->isChecked();
    s.FtpDelDone = FtpDelDone;
    s.FtpDelOldTar = FtpDelOldTar->isChecked();
    s.FtpHost = FtpHost->currentText();
    s.FtpKeepAlive = FtpKeepAlive;
    s.FtpLocDir = FtpLocDir->text();
    s.FtpNoFeatCmd = FtpNoFeatCmd;
    s.FtpNoMd5Crc = FtpNoMd5Crc;
    s.FtpNoTmpFile = FtpNoTmpFile;
    s.FtpNoZlib = FtpNoZlib;
    s.FtpPassive = FtpPassive->isChecked();
    s.FtpPassword = FtpPassword->text();
    s.FtpPath = FtpPath->text();
    s.FtpPort = FtpPort->text();
    s.FtpPortSsl = FtpPortSsl;
    s.FtpReplace = FtpReplace->isChecked();
    s.FtpServerType = FtpServerType;
    s.FtpSrcFile = FtpSrcFile->text();
    s.FtpSubdirs = FtpSubdirs->isChecked();
    s.FtpUsername = FtpUsername->text();
    s.ShowDiagsHigh = ShowDiagsHigh;
    s.ShowDiagsLow = ShowDiagsLow;
    s.ShowDiagsSSL = ShowDiagsSSL;
    s.FtpNoUtf8 = FtpNoUtf8;
    s.ftpNoHost = ftpNoHost;
    s.ftpIgnoreUtf8 = ftpIgnoreUtf8;
    for (int i = 0; i < FtpHost->count(); ++i)
        s.FtpHostItems << FtpHost->itemText(i);
    return s;
}

void TfrmPublishDir::Apply(const TPublishSettings &s)
{
    FtpBandWidth = s.FtpBandWidth;
    FtpCopyAllDir->setChecked(s.FtpCopyAllDir);
    FtpDelDone = s.FtpDelDone;
    FtpDelOldTar->setChecked(s.FtpDelOldTar);
    // Adding items to an empty combo box selects the first one and shows its text, so the stored
    // host is set after them.
    FtpHost->clear();
    FtpHost->addItems(s.FtpHostItems);
    FtpHost->setEditText(s.FtpHost);
    FtpKeepAlive = s.FtpKeepAlive;
    FtpLocDir->setText(s.FtpLocDir);
    FtpNoFeatCmd = s.FtpNoFeatCmd;
    FtpNoMd5Crc = s.FtpNoMd5Crc;
    FtpNoTmpFile = s.FtpNoTmpFile;
    FtpNoZlib = s.FtpNoZlib;
    FtpPassive->setChecked(s.FtpPassive);
    FtpPassword->setText(s.FtpPassword);
    FtpPath->setText(s.FtpPath);
    FtpPort->setText(s.FtpPort);
    FtpPortSsl = s.FtpPortSsl;
    FtpReplace->setChecked(s.FtpReplace);
    // Seven names make 0 to 6 valid; a stored 7 or -1 becomes 0, "Auto-detect".
    FtpServerType = s.FtpServerType >= 0 && s.FtpServerType < ServerTypeNames().size() ? s.FtpServerType : 0;
    FtpSrcFile->setText(s.FtpSrcFile);
    FtpSubdirs->setChecked(s.FtpSubdirs);
    FtpUsername->setText(s.FtpUsername);
    ShowDiagsHigh = s.ShowDiagsHigh;
    ShowDiagsLow = s.ShowDiagsLow;
    ShowDiagsSSL = s.ShowDiagsSSL;
    FtpNoUtf8 = s.FtpNoUtf8;
    ftpNoHost = s.ftpNoHost;
    ftpIgnoreUtf8 = s.ftpIgnoreUtf8;
}

void TfrmPublishDir::LoadSettings()
{
    // Starts from the current values, so whatever the load leaves untouched keeps its default. If
    // the load reports false, the widgets are not changed at all.
    TPublishSettings s = Settings();
    if (LoadPublishSettings(FSettingsPath, FPassPhrase, s))
        Apply(s);
}

void TfrmPublishDir::SaveSettings()
{
    SavePublishSettings(FSettingsPath, FPassPhrase, Settings());
}

// Lines that arrive while the application is shutting down are dropped, as the widget should no
// longer be touched then.
void TfrmPublishDir::AddLog(const QString &Line)
{
    if (!QCoreApplication::closingDown())
        LogText->appendPlainText(Line);
}

void TfrmPublishDir::AddDelimLog(const QString &Line)
{
    if (!QCoreApplication::closingDown())
        LogDelim->appendPlainText(Line);
}

// Abort is the opposite of the two start buttons, so it can be pressed only during a run.
void TfrmPublishDir::EnableTransferButtons(bool Enabled)
{
    doFtpUpFiles->setEnabled(Enabled);
    doFtpUpCheck->setEnabled(Enabled);
    doFtpAbort->setEnabled(!Enabled);
}

// Sorts the worker's reports by kind. Messages and file names go to the log and the progress
// label, while progress goes to the label alone, or the log would fill with it. Diagnostics need
// one of the two ShowDiags switches, and the delimited lists have a box of their own. Unknown
// kinds are ignored.
void TfrmPublishDir::CopyEvent(int Kind, const QString &Text)
{
    switch (Kind) {
    case pekInfo:
    case pekFile:
        AddLog(Text);
        LabelProgress->setText(Text);
        break;
    case pekProgress:
        LabelProgress->setText(QStringLiteral("Progress: ") + Text);
        break;
    case pekDiagnostic:
        if (ShowDiagsLow || ShowDiagsHigh)
            AddLog(Text);
        break;
    case pekDelimFile:
    case pekDelimTotal:
        AddDelimLog(Text);
        break;
    default:
        break;
    }
}

// Returns true when the transfer can NOT start, with the reason already in the log, and false when
// Job is ready. Job may be only partly filled after a failure and must not be used then.
bool TfrmPublishDir::SetUpTransfer(TPublishJob &Job)
{
    AddLog(QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("dd-MMM-yyyy hh:mm:ss")));
    const QString host = FtpHost->currentText().trimmed();
    // The host is remembered before the checks below, so it stays in the list even when the port
    // is refused. Clearing the box also clears its text, which is why the host is put back at the
    // end.
    if (!host.isEmpty() && FtpHost->findText(host, Qt::MatchExactly) < 0) {
        const QStringList items = RememberHost(Settings().FtpHostItems, host);
        FtpHost->clear();
        FtpHost->addItems(items);
        FtpHost->setEditText(host);
    }
    const auto fail = [this](const QString &Message) {
        AddLog(QStringLiteral("FTP Error - ") + Message);
        return true;
    };
    if (QHostInfo::localHostName().isEmpty())
        return fail(QStringLiteral("Cannot find this computer's host name"));
    if (host.isEmpty())
        return fail(QStringLiteral("No FTP host given"));
    bool ok = false;
    const int port = FtpPort->text().trimmed().toInt(&ok);
    // Text that is empty or not a number fails the conversion. " 21 " is accepted as 21, while "0"
    // and "70000" are refused by the range.
    if (!ok || port < 1 || port > 65535)
        return fail(QStringLiteral("Invalid FTP port: ") + FtpPort->text());
    platform::ftp::TFtpBulkOptions &c = Job.Connection;
    c.Host = host;
    c.Port = port;
    c.User = FtpUsername->text();
    c.Password = FtpPassword->text();
    c.Passive = FtpPassive->isChecked();
    // Text that isn't a number counts as 0, and a negative number is raised to 0.
    c.KeepAliveSeconds = std::max(0, FtpKeepAlive.trimmed().toInt());
    c.TimeOutSeconds = 600;
    c.NoFeat = FtpNoFeatCmd;
    c.NoZlib = FtpNoZlib;
    c.NoDigest = FtpNoMd5Crc;
    c.NoUtf8 = FtpNoUtf8;
    c.IgnoreUtf8 = ftpIgnoreUtf8;
    c.NoHost = ftpNoHost;
    c.NoCompressExtensions = NoCompressExtensions();
    c.MaxCompressSize = 500000000;
    const int bandwidth = FtpBandWidth.trimmed().toInt();
    // The entry is in units of 1024 bytes: 50 gives 51200. It is widened before multiplying
    // because 3000000 would already overflow a 32-bit int. Blank, invalid or negative text gives
    // 0.
    c.BandwidthBytesPerSecond = bandwidth >= 1 ? qint64(bandwidth) * 1024 : 0;
    Job.ServerType = FtpServerType;
    Job.AttemptDelayMs = 5000;
    Job.MaxAttempts = 2;
    Job.MinResumeSize = 65535;
    Job.MaxResumeAttempts = 10;
    Job.StampToleranceMins = 62;
    Job.SourceDir = FtpLocDir->text();
    // A blank remote folder means the root, so the target is never empty.
    Job.TargetDir = FtpPath->text().trimmed().isEmpty() ? QStringLiteral("/") : FtpPath->text().trimmed();
    Job.CopyAll = FtpCopyAllDir->isChecked();
    Job.SourceMask = FtpSrcFile->text();
    Job.DeleteAfter = FtpDelDone;
    Job.DeleteOldTargets = FtpDelOldTar->isChecked();
    Job.SubDirs = FtpSubdirs->isChecked();
    Job.Replace = FtpReplace->isChecked();
    Job.NoTmpFile = FtpNoTmpFile;
    return false;
}

// The buttons are switched before the set-up, and both outcomes end in TransferDone, which
// switches them back. A click during a run is ignored.
void TfrmPublishDir::FtpUpload(bool CheckOnly)
{
    if (FWorker.Running())
        return;
    EnableTransferButtons(false);
    TPublishJob job;
    if (SetUpTransfer(job)) {
        // SetUpTransfer has already logged the reason. With Failed, no files and empty texts,
        // TransferDone skips its result lines and writes only the closing one.
        TransferDone({TPublishResult::Failed, 0, QString(), QString()});
        return;
    }
    job.CheckOnly = CheckOnly;
    FWorker.Start(
        job, this, [this](int Kind, const QString &Text) { CopyEvent(Kind, Text); },
        [this](const TPublishWorker::TOutcome &Outcome) { TransferDone(Outcome); });
}

// Common end of each attempt. An error text takes precedence and is logged with the number of
// files sent; otherwise the result and the last server reply are shown if there is something to
// tell. The buttons come back in either case.
void TfrmPublishDir::TransferDone(const TPublishWorker::TOutcome &Outcome)
{
    if (!Outcome.Error.isEmpty()) {
        AddLog(QStringLiteral("FTP Error - %1 (%2 files sent)").arg(Outcome.Error).arg(Outcome.FilesSent));
    } else if (Outcome.Result != TPublishResult::Failed || Outcome.FilesSent > 0 || !Outcome.LastReply.isEmpty()) {
        AddLog(QStringLiteral("Task Result: ") + PublishResultName(Outcome.Result));
        if (!Outcome.LastReply.isEmpty())
            AddLog(Outcome.LastReply);
    }
    LabelProgress->setText(QLatin1String(kCompleted));
    AddLog(QLatin1String(kCompleted));
    EnableTransferButtons(true);
}

// Asks for the abort before waiting, or the wait would sit through the running transfer. It blocks
// the caller for up to five seconds and is also called when nothing is running.
void TfrmPublishDir::StopTransfer()
{
    FWorker.Abort();
    // The run checks the flag often; five seconds is room for the server to answer ABOR.
    FWorker.Wait(5000);
}

// Only asks for the abort and returns at once. The buttons change back when the worker reports its
// end to TransferDone.
void TfrmPublishDir::doFtpAbortClick()
{
    FWorker.Abort();
}

void TfrmPublishDir::doClearClick()
{
    LogText->clear();
    LogDelim->clear();
}

void TfrmPublishDir::doExitClick()
{
    if (FWorker.Running())
        AddLog(QStringLiteral("Aborting the transfer"));
    StopTransfer();
    // Set before closing, so a further reject finds it and does nothing. It is not cleared again
    // here, so one dialog object serves for one showing.
    FClosing = true;
    // Calls the base class directly, because this class's own reject would lead back here.
    QDialog::reject();
}

void TfrmPublishDir::reject()
{
    // Escape and the window's close box go the way of "Exit".
    if (!FClosing)
        doExitClick();
}

void TfrmPublishDir::SpeedButton1Click()
{
    if (!ChooseRemoteFolder)
        return;
    // The chooser works on a copy, so the field keeps its text when the choice is cancelled.
    QString folder = FtpPath->text();
    if (ChooseRemoteFolder(folder))
        FtpPath->setText(folder);
}

void TfrmPublishDir::FtpLocDirBrowseClick()
{
    // The current folder goes in with the call, and the field changes only if a folder was chosen.
    QString folder = FtpLocDir->text();
    if (platform::Prompts().SelectFolder(QStringLiteral("Select Directory"), folder))
        FtpLocDir->setText(folder);
}
