#pragma once
// TMFtp: an FTP client component on Qt's TCP sockets, working in the thread it lives in.
//
// Every operation starts one command and returns at once; its outcome arrives as an event when
// the client is idle again, so a handler may start the next command. Only one command runs at a
// time: a call while one runs is refused (it returns false, logs one line and sends nothing).
// OnFtpBusy fires when a command starts from idle, OnFtpReady after a completion whose handlers
// started nothing. Failures give OnFtpError; a lost connection (or a 421) gives OnFtpQuit.
//
// Names never carry CR, LF or NUL (they could smuggle in commands): such a call is refused with a
// log line and OnFtpError. Names travel as UTF-8 when the server offers it, else in the 8-bit code
// page setting, both losslessly.
//
// Uploads go to "." + name + ".part" beside the target and are renamed over it when complete,
// keeping the target's permission bits; downloads are written beside the local path and renamed
// onto it when complete. A failed or aborted transfer leaves neither temporary file behind.
//
// A queue of uploads (UploadFiles) fires OnFileStored per file, or OnFtpError for a file that
// failed, and goes on with the next; only the last file's event comes with the client idle.
// Abort stops the running transfer (and the rest of a queue) and fires OnAborted.
//
// Time (time-outs, retries, keep-alive NOOPs) is measured on the program's clock (Clock.h), which
// a heartbeat timer reads while the client is connected or connecting.
//
// The log (LogLine) holds every command and reply; passwords show as "****".

#include "Components.h"
#include "FtpDataChannel.h"
#include "FtpDownloadFile.h"
#include "FtpListing.h"
#include "FtpListingCache.h"
#include "FtpProxyLogin.h"
#include "FtpReply.h"
#include "Methods.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class TMFtp : public TComponent {
    Q_OBJECT
public:
    enum TTransferMode { tmBinary, tmAscii };
    Q_ENUM(TTransferMode)
    enum TProxyType {
        proxyNone = platform::ftp::proxyNone,
        proxyHost = platform::ftp::proxyHost,
        proxyHostUser = platform::ftp::proxyHostUser,
        proxyOpen = platform::ftp::proxyOpen,
        proxySite = platform::ftp::proxySite,
        proxyUserSite = platform::ftp::proxyUserSite
    };
    Q_ENUM(TProxyType)
    // Kept as set: every listing line is read by its own form, whatever the server's type.
    enum TServerType { stAutoDetect, stUnix, stWindows, stOther };
    Q_ENUM(TServerType)
    enum TFtpInfo { ftpDataTrace, ftpFileSize, ftpServerMessage };
    Q_ENUM(TFtpInfo)
    enum TFtpNeedInfo { niAccount };
    Q_ENUM(TFtpNeedInfo)

private:
    Q_PROPERTY(QString Server READ Server WRITE SetServer)
    Q_PROPERTY(QString Username READ Username WRITE SetUsername)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(bool Passive READ Passive WRITE SetPassive)
    Q_PROPERTY(TTransferMode TransferMode READ TransferMode WRITE SetTransferMode)
    Q_PROPERTY(QString InitialDirectory READ InitialDirectory WRITE SetInitialDirectory)
    Q_PROPERTY(TProxyType ProxyType READ ProxyType WRITE SetProxyType)
    Q_PROPERTY(QString ProxyServer READ ProxyServer WRITE SetProxyServer)
    Q_PROPERTY(int ProxyPort READ ProxyPort WRITE SetProxyPort)
    Q_PROPERTY(QString ProxyUsername READ ProxyUsername WRITE SetProxyUsername)
    Q_PROPERTY(QString ProxyPassword READ ProxyPassword WRITE SetProxyPassword)
    Q_PROPERTY(int NoopInterval READ NoopInterval WRITE SetNoopInterval)
    Q_PROPERTY(int Retries READ Retries WRITE SetRetries)
    Q_PROPERTY(int RetryInterval READ RetryInterval WRITE SetRetryInterval)
    Q_PROPERTY(int TimeOut READ TimeOut WRITE SetTimeOut)
    Q_PROPERTY(bool Cache READ Cache WRITE SetCache)
    Q_PROPERTY(int CacheExpire READ CacheExpire WRITE SetCacheExpire)
    Q_PROPERTY(TServerType ServerType READ ServerType WRITE SetServerType)
    Q_PROPERTY(TMethod OnLoggedIn READ OnLoggedIn WRITE SetOnLoggedIn)
    Q_PROPERTY(TMethod OnDirectoryChanged READ OnDirectoryChanged WRITE SetOnDirectoryChanged)
    Q_PROPERTY(TMethod OnDirectoryCreated READ OnDirectoryCreated WRITE SetOnDirectoryCreated)
    Q_PROPERTY(TMethod OnDirectoryDeleted READ OnDirectoryDeleted WRITE SetOnDirectoryDeleted)
    Q_PROPERTY(TMethod OnFileDeleted READ OnFileDeleted WRITE SetOnFileDeleted)
    Q_PROPERTY(TMethod OnFileRenamed READ OnFileRenamed WRITE SetOnFileRenamed)
    Q_PROPERTY(TMethod OnAborted READ OnAborted WRITE SetOnAborted)
    Q_PROPERTY(TMethod OnFileReceived READ OnFileReceived WRITE SetOnFileReceived)
    Q_PROPERTY(TMethod OnFileStored READ OnFileStored WRITE SetOnFileStored)
    Q_PROPERTY(TMethod OnFtpQuit READ OnFtpQuit WRITE SetOnFtpQuit)
    Q_PROPERTY(TMethod OnFtpBusy READ OnFtpBusy WRITE SetOnFtpBusy)
    Q_PROPERTY(TMethod OnFtpReady READ OnFtpReady WRITE SetOnFtpReady)
    Q_PROPERTY(TMethod OnFtpInfo READ OnFtpInfo WRITE SetOnFtpInfo)
    Q_PROPERTY(TMethod OnFtpNeedInfo READ OnFtpNeedInfo WRITE SetOnFtpNeedInfo)
    Q_PROPERTY(TMethod OnFtpError READ OnFtpError WRITE SetOnFtpError)
    Q_CLASSINFO("default:Username", "'anonymous'")
    Q_CLASSINFO("default:Port", "21")
    Q_CLASSINFO("default:Passive", "False")
    Q_CLASSINFO("default:TransferMode", "tmBinary")
    Q_CLASSINFO("default:ProxyType", "proxyUserSite")
    Q_CLASSINFO("default:ProxyPort", "21")
    Q_CLASSINFO("default:NoopInterval", "30")
    Q_CLASSINFO("default:Retries", "1")
    Q_CLASSINFO("default:RetryInterval", "15")
    Q_CLASSINFO("default:TimeOut", "20")
    Q_CLASSINFO("default:Cache", "False")
    Q_CLASSINFO("default:CacheExpire", "7")
    Q_CLASSINFO("default:ServerType", "stAutoDetect")

public:
    using TNotifyEvent = void(QObject *Sender);
    // ftpDataTrace: Message is empty, BytesTransferred() the bytes so far; ftpFileSize: Message
    // is the size of the file in bytes, as text.
    using TFtpInfoEvent = void(QObject *Sender, TFtpInfo Info, const QString &Message);
    // Value starts empty; left empty, the client uses what it has.
    using TFtpNeedInfoEvent = void(QObject *Sender, TFtpNeedInfo Info, QString &Value);
    // Code is the server's reply code, 0 for failures of our own (connection, files, names).
    using TFtpErrorEvent = void(QObject *Sender, int Code, const QString &Message);

    // What a view registers to hear about listings and messages.
    struct TViewNotifications {
        std::function<void(const QString &)> Message;
        std::function<void()> ListingDone;
        std::function<void()> IndexFileReceived;
    };

    explicit TMFtp(QObject *AOwner = nullptr);
    ~TMFtp() override;

    // Operations: false when refused (a command runs, a name is unsafe, not connected).
    bool Login();
    bool List();
    bool ChangeDirectory(const QString &Name);
    bool ChangeDirectoryUp();
    bool MakeDirectory(const QString &Name);
    bool RemoveDirectory(const QString &Name);
    bool DeleteFile(const QString &Name);
    bool Rename(const QString &OldName, const QString &NewName);
    bool Download(const QString &RemoteName, const QString &LocalPath);
    bool Upload(const QString &LocalPath, const QString &RemoteName);
    // The files of LocalPaths under the names of RemoteNames (same length), one after another.
    bool UploadFiles(const QStringList &LocalPaths, const QStringList &RemoteNames);
    // Stops the running transfer; the client stays logged in. False when nothing can be stopped.
    bool Abort();
    // Sends QUIT when idle and drops the connection; OnFtpQuit follows.
    void Quit();

    bool Connected() const;
    bool LoggedIn() const { return FLoggedIn; }
    bool Busy() const { return FBusy; }
    QString CurrentDirectory() const { return FCurrentDirectory; }
    qint64 BytesTransferred() const { return FBytesTransferred; }
    const QList<platform::ftp::TFtpListingEntry> &Folders() const { return FListing.Folders; }
    const QList<platform::ftp::TFtpListingEntry> &Files() const { return FListing.Files; }
    QString SystemName() const { return FSystem; }

    int RegisterView(TViewNotifications Notifications);
    void UnregisterView(int Handle);

    QString Server() const { return FServer; }
    void SetServer(const QString &Value) { FServer = Value; }
    QString Username() const { return FUsername; }
    void SetUsername(const QString &Value) { FUsername = Value; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString &Value) { FPassword = Value; }
    int Port() const { return FPort; }
    void SetPort(int Value) { FPort = Value; }
    bool Passive() const { return FPassive; }
    void SetPassive(bool Value) { FPassive = Value; }
    TTransferMode TransferMode() const { return FTransferMode; }
    void SetTransferMode(TTransferMode Value) { FTransferMode = Value; }
    QString InitialDirectory() const { return FInitialDirectory; }
    void SetInitialDirectory(const QString &Value) { FInitialDirectory = Value; }
    TProxyType ProxyType() const { return FProxyType; }
    void SetProxyType(TProxyType Value) { FProxyType = Value; }
    QString ProxyServer() const { return FProxyServer; }
    void SetProxyServer(const QString &Value) { FProxyServer = Value; }
    int ProxyPort() const { return FProxyPort; }
    void SetProxyPort(int Value) { FProxyPort = Value; }
    QString ProxyUsername() const { return FProxyUsername; }
    void SetProxyUsername(const QString &Value) { FProxyUsername = Value; }
    QString ProxyPassword() const { return FProxyPassword; }
    void SetProxyPassword(const QString &Value) { FProxyPassword = Value; }
    int NoopInterval() const { return FNoopInterval; }
    void SetNoopInterval(int Value) { FNoopInterval = Value; }
    int Retries() const { return FRetries; }
    void SetRetries(int Value) { FRetries = Value; }
    int RetryInterval() const { return FRetryInterval; }
    void SetRetryInterval(int Value) { FRetryInterval = Value; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int Value) { FTimeOut = Value; }
    bool Cache() const { return FCache; }
    void SetCache(bool Value) { FCache = Value; }
    int CacheExpire() const { return FCacheExpire; }
    void SetCacheExpire(int Value) { FCacheExpire = Value; }
    TServerType ServerType() const { return FServerType; }
    void SetServerType(TServerType Value) { FServerType = Value; }

    TMethod OnLoggedIn() const { return FOnLoggedIn; }
    void SetOnLoggedIn(const TMethod &Value) { FOnLoggedIn = Value; }
    TMethod OnDirectoryChanged() const { return FOnDirectoryChanged; }
    void SetOnDirectoryChanged(const TMethod &Value) { FOnDirectoryChanged = Value; }
    TMethod OnDirectoryCreated() const { return FOnDirectoryCreated; }
    void SetOnDirectoryCreated(const TMethod &Value) { FOnDirectoryCreated = Value; }
    TMethod OnDirectoryDeleted() const { return FOnDirectoryDeleted; }
    void SetOnDirectoryDeleted(const TMethod &Value) { FOnDirectoryDeleted = Value; }
    TMethod OnFileDeleted() const { return FOnFileDeleted; }
    void SetOnFileDeleted(const TMethod &Value) { FOnFileDeleted = Value; }
    TMethod OnFileRenamed() const { return FOnFileRenamed; }
    void SetOnFileRenamed(const TMethod &Value) { FOnFileRenamed = Value; }
    TMethod OnAborted() const { return FOnAborted; }
    void SetOnAborted(const TMethod &Value) { FOnAborted = Value; }
    TMethod OnFileReceived() const { return FOnFileReceived; }
    void SetOnFileReceived(const TMethod &Value) { FOnFileReceived = Value; }
    TMethod OnFileStored() const { return FOnFileStored; }
    void SetOnFileStored(const TMethod &Value) { FOnFileStored = Value; }
    TMethod OnFtpQuit() const { return FOnFtpQuit; }
    void SetOnFtpQuit(const TMethod &Value) { FOnFtpQuit = Value; }
    TMethod OnFtpBusy() const { return FOnFtpBusy; }
    void SetOnFtpBusy(const TMethod &Value) { FOnFtpBusy = Value; }
    TMethod OnFtpReady() const { return FOnFtpReady; }
    void SetOnFtpReady(const TMethod &Value) { FOnFtpReady = Value; }
    TMethod OnFtpInfo() const { return FOnFtpInfo; }
    void SetOnFtpInfo(const TMethod &Value) { FOnFtpInfo = Value; }
    TMethod OnFtpNeedInfo() const { return FOnFtpNeedInfo; }
    void SetOnFtpNeedInfo(const TMethod &Value) { FOnFtpNeedInfo = Value; }
    TMethod OnFtpError() const { return FOnFtpError; }
    void SetOnFtpError(const TMethod &Value) { FOnFtpError = Value; }

signals:
    // One line of the session log: a command sent, a reply line, or a message of the client.
    void LogLine(const QString &Line);

private:
    using TReplyHandler = std::function<void(const platform::ftp::TFtpReply &)>;
    using TStep = std::function<void()>;
    struct TUploadItem {
        QString Local;
        QString Remote;
    };

    // Starting and ending commands.
    bool Begin(const char *What);
    bool CheckName(const QString &Name);
    void Complete(const TMethod &Event);
    void Fail(int Code, const QString &Message);
    void Log(const QString &Line);
    bool RaiseNotify(const TMethod &Event);
    void RaiseInfo(TFtpInfo Info, const QString &Message);
    void RaiseError(int Code, const QString &Message);

    // The control connection.
    void ConnectAttempt();
    void ConnectFailed(const QString &Reason);
    void ControlConnected();
    void ControlReadable();
    void ControlClosed();
    void ConnectionLost(const QString &Reason);
    void DropConnection();
    void Send(const QString &Command, const QString &Argument, TReplyHandler OnReply, bool Secret = false);
    void SendRaw(const QString &Command, const QByteArray &Argument, const QString &Shown, TReplyHandler OnReply);
    void Heartbeat();
    void Touch();
    QByteArray Encode(const QString &Name) const;
    QString Decode(const QByteArray &Bytes) const;

    // Log-in.
    void Greeted(const platform::ftp::TFtpReply &Reply);
    void SendLoginLine(int Index);
    void AfterLogin();
    void AskFeatures();
    void EnterInitialDirectory();
    void PrintDirectory(const TMethod &Event);

    // Transfers.
    bool Start(TStep Step);
    bool RequireLogin(const char *What);
    void SetType(bool Ascii, TStep Then);
    void NewDataChannel();
    void OpenData(const QString &Command, const QString &Argument);
    void OpenPassive(const QString &Command, const QString &Argument, bool Extended);
    void OpenActive(const QString &Command, const QString &Argument, bool Extended);
    void SendTransferCommand(const QString &Command, const QString &Argument);
    void TransferStep();
    void TransferFailed(int Code, const QString &Message);
    void ListDone();
    void DownloadDone();
    void NextUpload();
    void StoreUpload(bool ViaTemporary);
    void UploadSent();
    void RenameIntoPlace(bool SecondTry);
    void RestoreMode();
    void UploadFinished();
    void UploadFailed(int Code, const QString &Message);
    void EndTransfer();
    void AbortDone();

    platform::ftp::TFtpCacheKey CacheKey(const QString &Folder) const;
    void DropCache() { FCache_.Drop(CacheKey(FCurrentDirectory)); }
    void NotifyListing();
    int KnownMode(const QString &Name) const;

    // Settings.
    QString FServer;
    QString FUsername = QStringLiteral("anonymous");
    QString FPassword;
    int FPort = 21;
    bool FPassive = false;
    TTransferMode FTransferMode = tmBinary;
    QString FInitialDirectory;
    TProxyType FProxyType = proxyUserSite;
    QString FProxyServer;
    int FProxyPort = 21;
    QString FProxyUsername;
    QString FProxyPassword;
    int FNoopInterval = 30;
    int FRetries = 1;
    int FRetryInterval = 15;
    int FTimeOut = 20;
    bool FCache = false;
    int FCacheExpire = 7;
    TServerType FServerType = stAutoDetect;

    TMethod FOnLoggedIn, FOnDirectoryChanged, FOnDirectoryCreated, FOnDirectoryDeleted, FOnFileDeleted,
        FOnFileRenamed, FOnAborted, FOnFileReceived, FOnFileStored, FOnFtpQuit, FOnFtpBusy, FOnFtpReady, FOnFtpInfo,
        FOnFtpNeedInfo, FOnFtpError;

    // Connection state.
    QTcpSocket *FControl = nullptr;
    platform::ftp::TFtpReplyReader FReader;
    TReplyHandler FOnReply;
    QTimer FHeartbeat{this};   // a child, so that it moves with the client to another thread
    bool FBusy = false;
    bool FLoggedIn = false;
    bool FConnecting = false;
    bool FWaitingRetry = false;
    bool FInternalNoop = false;
    TStep FAfterNoop;
    int FAttempt = 0;
    quint32 FActivityTick = 0;
    quint32 FRetryTick = 0;
    quint32 FIdleTick = 0;
    QList<platform::ftp::TFtpLoginLine> FLoginLines;
    bool FSkipSitePass = false;
    // What the session found out.
    bool FUtf8 = false;
    bool FMlst = false;
    bool FNoEpsv = false;
    bool FNoEprt = false;
    int FTypeSent = -1;   // 0 binary, 1 ascii, -1 unknown
    QString FSystem;
    QString FHost;        // the site's host, lower case (cache key)
    QString FCurrentDirectory;
    platform::ftp::TFtpListing FListing;
    QString FListingFolder;
    platform::ftp::TFtpListingCache FCache_;

    // The running transfer.
    enum class TTransfer { None, List, Download, Upload };
    TTransfer FTransfer = TTransfer::None;
    platform::ftp::TFtpDataChannel *FData = nullptr;
    bool FDataDone = false;
    bool FReplyDone = false;
    int FTransferCode = 0;
    QString FTransferError;
    bool FAborting = false;
    bool FTransferStarted = false;   // a 1xx came for the transfer command
    bool FDataFailed = false;
    bool FQuitting = false;
    quint64 FSession = 0;            // counts dropped connections, so late callbacks know
    std::unique_ptr<QBuffer> FListBuffer;
    qint64 FBytesTransferred = 0;
    QByteArray FListBytes;
    std::unique_ptr<platform::ftp::TFtpDownloadFile> FDownload;
    std::unique_ptr<QFile> FUploadFile;
    QList<TUploadItem> FUploads;
    TUploadItem FUploadItem;
    QString FUploadTemp;   // the temporary name while it exists on the server
    bool FUploadDirect = false;
    int FUploadMode = -1;

    std::map<int, TViewNotifications> FViews;
    int FNextView = 1;
};
