#pragma once
// Documents that came from an FTP site go back to it through the FTP panel's client.
//
// Each save joins a queue of documents; the head is stored once the client is logged in to the
// document's own site and stands in the document's remote folder (the client is moved or
// reconnected for it), then the next follows. A document counts as modified until the server
// has confirmed its upload; a refused upload says so and leaves it modified. One save makes one
// STOR: a document already waiting is not queued twice.

#include "FtpDocuments.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>

class QComboBox;
class TMFtp;

class TFtpDocumentUploads : public QObject, public IFtpDocuments {
    Q_OBJECT
public:
    TFtpDocumentUploads(TMFtp &Client, QObject *Parent = nullptr);

    // Sets the client up for a document's site (the proxy settings included); the panel owns how.
    std::function<void(TEditorFrame *Frame)> SetUpClient;
    // Other clients whose connection counts (the remote open and save dialog's).
    std::function<bool()> OtherClientConnected;

    bool AnyClientConnected() const override;
    void SaveToSite(TEditorFrame *Frame) override;
    void UploadFrame(TEditorFrame *Frame, const QString &LocalFile) override;
    int PendingUploads() const override { return int(FQueue.size()); }
    void AbortUploads() override;
    QStringList TakeFailures() override { return std::exchange(FFailures, {}); }

    // The panel passes on the client's events.
    void Ready();
    void Stored();
    void Failed(int Code, const QString &Message);
    void Quit();

private:
    enum class TStep { Idle, Connecting, Moving, Storing };
    struct TUpload {
        QPointer<TEditorFrame> Frame;
        QString LocalFile;
        QString RemoteName;
        size_t TextHash = 0;      // of the text saved, to know whether the document still holds it
        bool KeepsModified = false;
        bool Connected = false;   // a connection was made for it
        bool Moved = false;       // the client was sent to its folder
    };

    void Pump();
    void PumpLater();
    void FailHead(const QString &Reason);
    bool AtSite(const TEditorFrame &Frame) const;

    TMFtp &FClient;
    std::deque<TUpload> FQueue;
    TStep FStep = TStep::Idle;
    QStringList FFailures;
    bool FPumpQueued = false;
};
