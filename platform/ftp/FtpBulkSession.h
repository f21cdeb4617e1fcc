#pragma once
// TFtpBulkSession: the client's bulk side, for a worker thread that sends many files in one go.
//
// Unlike TMFtp, which works through events in the GUI thread, every call here blocks until the
// server answered, and throws EFtpBulk when it did not go through. The session reads only the
// options it was given and checks the caller's abort flag at least every 64 KB or 100 ms of a
// transfer; an abort sends ABOR and throws with Aborted set.
//
// What the server offers (FEAT) drives the set-up: HOST before the log-in, OPTS UTF8 ON, MLSD
// listings (else LIST), MODE Z per file, MFMT to keep modification times and a digest check of
// each stored file (HASH, XMD5 or XCRC). The control connection keeps itself alive with TCP
// keep-alive probes, so nothing is sent on it while a file travels.

#include "FtpReply.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

class QFile;
class QTcpSocket;

namespace platform::ftp {

struct TFtpBulkOptions {
    QString Host;
    int Port = 21;
    QString User;
    QString Password;
    bool Passive = true;
    bool NoFeat = false;      // do not ask what the server offers: plain commands only
    bool NoZlib = false;      // never MODE Z
    bool NoDigest = false;    // no HASH/XMD5/XCRC check after a store
    bool NoHost = false;      // no HOST command
    bool NoUtf8 = false;      // do not switch the server to UTF-8 names
    bool IgnoreUtf8 = false;  // keep names 8-bit even when the server offers UTF-8
    int KeepAliveSeconds = 30;           // TCP keep-alive idle time of the control connection, 0 for none
    qint64 BandwidthBytesPerSecond = 0;  // 0: no limit
    int TimeOutSeconds = 600;
    // Extensions (with the dot, lower case) that are sent uncompressed: they are compressed already.
    QStringList NoCompressExtensions{QStringLiteral(".zip"), QStringLiteral(".rar"), QStringLiteral(".7z"),
                                     QStringLiteral(".cab"), QStringLiteral(".lzh"), QStringLiteral(".gz"),
                                     QStringLiteral(".avi"), QStringLiteral(".wmv"), QStringLiteral(".mpg"),
                                     QStringLiteral(".mp3"), QStringLiteral(".jpg"), QStringLiteral(".png")};
    qint64 MaxCompressSize = 500000000;
};

class EFtpBulk : public std::runtime_error {
public:
    EFtpBulk(const QString &Message, int Code, bool Lost, bool Aborted = false)
        : std::runtime_error(Message.toStdString()), FMessage(Message), FCode(Code), FLost(Lost), FAborted(Aborted)
    {
    }
    QString Message() const { return FMessage; }
    int Code() const { return FCode; }        // the server's reply code, 0 for our own failures
    bool Lost() const { return FLost; }       // the connection is gone
    bool Aborted() const { return FAborted; }

private:
    QString FMessage;
    int FCode;
    bool FLost;
    bool FAborted;
};

struct TFtpRemoteEntry {
    QString Name;
    bool IsFolder = false;
    bool IsLink = false;
    qint64 Size = -1;
    QDateTime Modified;      // UTC when ExactTime, else the server's wall clock
    bool ExactTime = false;  // from MLSD (or MDTM): a true UTC time
};

class TFtpBulkSession {
public:
    using TLog = std::function<void(const QString &)>;
    // Bytes of the current file sent so far.
    using TProgress = std::function<void(qint64)>;

    TFtpBulkSession(TFtpBulkOptions Options, const std::atomic<bool> *Abort, TLog Log, TProgress Progress = {});
    ~TFtpBulkSession();
    TFtpBulkSession(const TFtpBulkSession &) = delete;
    TFtpBulkSession &operator=(const TFtpBulkSession &) = delete;

    // Connects, asks FEAT, sends HOST, logs in, switches to UTF-8 names and binary type.
    void Open();
    // QUIT when connected; never throws.
    void Close();
    bool IsOpen() const;

    bool Offers(const char *Feature) const;   // a FEAT line, upper case ("MODE Z", "MFMT", ...)
    bool CanCompress(const QString &LocalPath, qint64 Size) const;

    // The entries of a folder; an empty list for a folder that does not exist (Exists false).
    QList<TFtpRemoteEntry> ListFolder(const QString &Path, bool *Exists = nullptr);
    bool ListsExactTimes() const { return FMlsd; }
    qint64 Size(const QString &Path);          // -1 when unknown
    QDateTime Modified(const QString &Path);   // UTC, null when unknown
    // Sets a file's modification time (MFMT); false when the server cannot.
    bool SetModified(const QString &Path, const QDateTime &Utc);
    void MakeFolder(const QString &Path);      // a folder that exists already is fine
    void Delete(const QString &Path);
    bool TryDelete(const QString &Path);       // never throws
    void Rename(const QString &From, const QString &To);

    // Sends LocalPath to RemotePath. From > 0 resumes at that offset: APPE, or REST + STOR when
    // Append is false. Compress asks for MODE Z (only where CanCompress allows and From is 0).
    // Answers the bytes sent in this call.
    qint64 Store(const QString &LocalPath, const QString &RemotePath, qint64 From, bool Append, bool Compress);
    // Whether the last Store went under MODE Z.
    bool LastStoreCompressed() const { return FLastStoreCompressed; }
    // Compares a stored file with the local one by the server's digest; true when the server
    // offers none (or the check is off), false on a mismatch.
    bool Verify(const QString &LocalPath, const QString &RemotePath);

    QString LastReply() const { return FLastReply; }
    qint64 BytesSent() const { return FBytesSent; }   // all files of the session

private:
    TFtpReply Command(const QString &Verb, const QString &Argument = {}, bool Secret = false);
    TFtpReply ReadReply(int TimeOutMs = -1);
    // Reads a reply that may or may not come; false when none came within TimeOutMs.
    bool WaitForReply(int TimeOutMs);
    TFtpReply Expect(const QString &Verb, const QString &Argument, int Class, bool Secret = false);
    void SendLine(const QString &Line, const QString &Shown);
    [[noreturn]] void Lost(const QString &Why);
    void CheckAbort();
    void ReadFeatures(const TFtpReply &Reply);
    void SetMode(bool Compressed);
    std::unique_ptr<QTcpSocket> OpenData(const QString &Verb, const QString &Argument);
    void SendData(QTcpSocket &Data, QFile &Source, bool Compressed);
    // The plain mode straight from the file to the socket; false when the system cannot.
    bool SendFileDirect(QTcpSocket &Data, QFile &Source);
    void DrainData(QTcpSocket &Data, qint64 Left);
    qint64 PieceBytes() const;
    void Throttle(qint64 Sent, qint64 ElapsedMs);
    QByteArray Encode(const QString &Name) const;
    QString Decode(const QByteArray &Bytes) const;
    int TimeOutMs() const { return FOptions.TimeOutSeconds * 1000; }

    TFtpBulkOptions FOptions;
    const std::atomic<bool> *FAbort;
    TLog FLog;
    TProgress FProgress;
    std::unique_ptr<QTcpSocket> FControl;
    TFtpReplyReader FReader;
    QList<TFtpReply> FPending;
    QStringList FFeatures;
    bool FUtf8 = false;
    bool FMlsd = false;
    bool FCompressed = false;   // MODE Z in force
    bool FTypeSent = false;
    bool FLastStoreCompressed = false;
    QString FLastReply;
    qint64 FBytesSent = 0;
};

} // namespace platform::ftp
