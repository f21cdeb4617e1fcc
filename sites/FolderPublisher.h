#pragma once
// TFolderPublisher: sends a local folder (with its subfolders) to a remote folder, or only lists
// what such a run would send. It runs on a worker thread with a bulk session of its own and reads
// nothing but the job it was given; what it does reaches the caller as copy events.
//
// A file goes up as "." + name + ".part" and is renamed over the target when complete and
// checked (the server's size after a compressed upload, its digest where it offers one), so the
// target never shows half a file or a damaged one. The temporary name does not vary: a later
// run that finds one shorter than the local file appends the rest. A lost connection is met with
// reconnecting and resuming the file where the server's copy ends.

#include "FtpBulkSession.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <atomic>
#include <functional>

// The copy events: kinds 0 to 5.
enum TPublishEventKind {
    pekInfo = 0,        // a message for the log and the progress label
    pekFile = 1,        // a file sent (or, checking, one that would be)
    pekProgress = 2,    // how far the current file is
    pekDiagnostic = 3,  // the session's commands and replies
    pekDelimFile = 4,   // one record per file: path, bytes, outcome
    pekDelimTotal = 5   // the totals at the end
};

enum class TPublishResult { Completed, Checked, Aborted, Failed };
QString PublishResultName(TPublishResult Result);

// Everything a run needs, copied from the dialog before the thread starts.
struct TPublishJob {
    platform::ftp::TFtpBulkOptions Connection;
    int ServerType = 0;
    QString SourceDir;
    QString TargetDir = QStringLiteral("/");
    QString SourceMask = QStringLiteral("*.*");
    bool CopyAll = true;         // every file of the folders; else those matching SourceMask
    bool Replace = true;         // every file; else only those that differ from the remote copy
    bool SubDirs = true;
    bool DeleteOldTargets = false;
    bool DeleteAfter = false;    // remove a local file once it is safely on the server
    bool NoTmpFile = false;
    bool CheckOnly = false;
    int AttemptDelayMs = 5000;
    int MaxAttempts = 2;          // reconnects after a lost connection
    qint64 MinResumeSize = 65535; // smaller files start again rather than resume
    int MaxResumeAttempts = 10;
    int StampToleranceMins = 62;  // for times read from LIST lines, whose zone is unknown
};

class TFolderPublisher {
public:
    using TCopyEvent = std::function<void(int Kind, const QString &Text)>;

    TFolderPublisher(TPublishJob Job, const std::atomic<bool> &Abort, TCopyEvent Event);

    // Runs the whole job. Failures that end the run throw platform::ftp::EFtpBulk.
    TPublishResult Run();

    int FilesSent() const { return FFilesSent; }
    int FilesFailed() const { return FFilesFailed; }
    QString LastReply() const { return FSession.LastReply(); }

    // The name a file travels under until it is complete.
    static QString TemporaryName(const QString &Name) { return u'.' + Name + QStringLiteral(".part"); }

private:
    struct TLocalFile {
        QString Path;       // on disk
        QString Relative;   // "sub/name"
        qint64 Size = 0;
        QDateTime Modified; // UTC, whole seconds
    };
    struct TFolderPlan {
        QString Relative;   // "" for the top folder
        QList<TLocalFile> Files;
        QStringList LocalNames;   // every name of the folder, sent or not
        bool RemoteExists = false;
        QHash<QString, platform::ftp::TFtpRemoteEntry> Remote;
    };

    void Info(const QString &Text) const;
    void Connect();
    void Reconnect(const platform::ftp::EFtpBulk &Why);
    void WaitDelay();
    void CheckAbort() const;
    void Walk(const QString &Folder, const QString &Relative);
    bool Wanted(const QString &Name) const;
    void ListRemote(TFolderPlan &Plan);
    bool NeedsSending(const TFolderPlan &Plan, const TLocalFile &File);
    QString RemotePath(const QString &Relative) const;
    void SendFile(TFolderPlan &Plan, const TLocalFile &File);
    bool ArrivedWhole(const QString &Remote, const TLocalFile &File);
    void MakeFolders(const QString &Relative);
    void DeleteOldTargets(const TFolderPlan &Plan);

    TPublishJob FJob;
    const std::atomic<bool> &FAbort;
    TCopyEvent FEvent;
    platform::ftp::TFtpBulkSession FSession;
    QList<TFolderPlan> FPlans;
    int FFilesSent = 0;
    int FFilesFailed = 0;
    qint64 FBytesSent = 0;
    QString FCurrent;
    qint64 FCurrentSize = 0;
    qint64 FLastProgressMs = -1;
};
