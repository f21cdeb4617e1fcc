/*
 * Sends editor documents to their sites one at a time through a single shared client. SaveToSite
 * queues an upload, and Pump looks at the head of FQueue and starts the one step it needs next:
 * login, change of folder or store. FStep names the step under way; Ready, Stored, Failed and Quit
 * end it and have Pump scheduled again. A document's modified mark is cleared in Stored alone, so
 * an upload that fails or is dropped leaves it set.
 */
#include "FtpDocumentUploads.h"

#include "EditorFrame.h"

#include "vxSyntMemo.h"

#include "MFtp.h"
#include "Prompts.h"

#include <QTimer>

namespace {

size_t TextHashOf(TEditorFrame &Frame)
{
    return qHash(Frame.EditorMaster->GetText());
}

} // namespace

TFtpDocumentUploads::TFtpDocumentUploads(TMFtp &Client, QObject *Parent) : QObject(Parent), FClient(Client) {}

bool TFtpDocumentUploads::AnyClientConnected() const
{
    return FClient.Connected() || (OtherClientConnected && OtherClientConnected());
}

void TFtpDocumentUploads::SaveToSite(TEditorFrame *Frame)
{
    if (!Frame || Frame->FFtpRemoteFile.isEmpty())
        return;
    // Until the server has the new text, closing or exiting must not take the edits for saved.
    Frame->SetModified(true);
    const size_t hash = TextHashOf(*Frame);
    for (size_t i = 0; i < FQueue.size(); ++i) {
        TUpload &waiting = FQueue[i];
        // The head may be on its way already; anything behind it still sends the file as it is now.
        if (waiting.Frame == Frame && !(i == 0 && FStep == TStep::Storing) && waiting.LocalFile == Frame->FFileName) {
            // The waiting entry will send the newer text, so Stored must compare against that
            // text's hash.
            waiting.TextHash = hash;
            return;
        }
    }
    TUpload upload;
    upload.Frame = Frame;
    upload.LocalFile = Frame->FFileName;
    upload.RemoteName = Frame->FFtpRemoteFile;
    upload.TextHash = hash;
    upload.KeepsModified = true;
    FQueue.push_back(upload);
    Pump();
}

void TFtpDocumentUploads::UploadFrame(TEditorFrame *Frame, const QString &LocalFile)
{
    if (!Frame || Frame->FFtpRemoteFile.isEmpty())
        return;
    // Only on a client that is ready: while it connects or works the client refuses (and logs) it.
    if (!FClient.Upload(LocalFile, Frame->FFtpRemoteFile))
        return;
    TUpload upload;
    upload.Frame = Frame;
    upload.LocalFile = LocalFile;
    upload.RemoteName = Frame->FFtpRemoteFile;
    // Goes to the front because its transfer has already begun, and Stored and FailHead take the
    // head for the one under way.
    FQueue.push_front(upload);
    FStep = TStep::Storing;
}

void TFtpDocumentUploads::AbortUploads()
{
    if (FStep == TStep::Storing)
        FClient.Abort();
    // With the queue empty and the step Idle, a late Stored or Failed for the aborted transfer
    // returns without effect.
    FQueue.clear();
    FStep = TStep::Idle;
}

bool TFtpDocumentUploads::AtSite(const TEditorFrame &Frame) const
{
    return FClient.LoggedIn() && FClient.Connected() && FClient.Server() == Frame.FFtpServer
        && FClient.Port() == int(Frame.FFtpPort) && FClient.Username() == Frame.FFtpUserName;
}

// Merges several requests into one Pump, run from the event loop after the current handler has
// returned.
void TFtpDocumentUploads::PumpLater()
{
    if (FPumpQueued)
        return;
    FPumpQueued = true;
    QTimer::singleShot(0, this, [this] {
        FPumpQueued = false;
        Pump();
    });
}

// Called again after each step, so one upload may pass through here three times: login, change of
// folder, store. Connected and Moved allow each of the first two once per upload; if the client is
// still not at the site or in the folder afterwards, the upload fails instead of trying forever.
void TFtpDocumentUploads::Pump()
{
    while (!FQueue.empty() && !FQueue.front().Frame)
        FQueue.pop_front();
    if (FStep != TStep::Idle || FQueue.empty() || FClient.Busy())
        return;
    TUpload &head = FQueue.front();
    TEditorFrame &frame = *head.Frame;
    if (AtSite(frame)) {
        // An empty FFtpRemoteDir accepts whatever folder the client is in.
        if (FClient.CurrentDirectory() == frame.FFtpRemoteDir || frame.FFtpRemoteDir.isEmpty()) {
            if (FClient.Upload(head.LocalFile, head.RemoteName))
                FStep = TStep::Storing;
            else
                FailHead(QStringLiteral("the client refused to send it"));
            return;
        }
        if (head.Moved) {
            FailHead(QStringLiteral("cannot change to the folder ") + frame.FFtpRemoteDir);
            return;
        }
        head.Moved = true;
        if (FClient.ChangeDirectory(frame.FFtpRemoteDir))
            FStep = TStep::Moving;
        else
            FailHead(QStringLiteral("cannot change to the folder ") + frame.FFtpRemoteDir);
        return;
    }
    if (head.Connected) {
        FailHead(QStringLiteral("cannot connect to ") + frame.FFtpServer);
        return;
    }
    head.Connected = true;
    if (SetUpClient)
        SetUpClient(&frame);
    if (FClient.Login())
        FStep = TStep::Connecting;
    else
        FailHead(QStringLiteral("cannot connect to ") + frame.FFtpServer);
}

void TFtpDocumentUploads::FailHead(const QString &Reason)
{
    if (FQueue.empty())
        return;
    // Copied, since pop_front destroys the entry while its name and frame are still needed. The
    // uploads behind it stay queued and get their turn.
    const TUpload head = FQueue.front();
    FQueue.pop_front();
    FStep = TStep::Idle;
    if (head.Frame && head.KeepsModified)
        head.Frame->SetModified(true);
    FFailures << head.RemoteName + QStringLiteral(": ") + Reason;
    const QString message = QStringLiteral("File %1 could not be uploaded: %2").arg(head.RemoteName, Reason);
    // Shown once the client's event has returned: a dialog must not run inside its handler.
    QTimer::singleShot(0, this, [message] { platform::Prompts().MessageDlg(message, mtError, mbOK); });
    PumpLater();
}

void TFtpDocumentUploads::Ready()
{
    // Storing is left alone: a transfer ends through Stored or a failure, not by the client
    // becoming ready.
    if (FStep == TStep::Connecting || FStep == TStep::Moving)
        FStep = TStep::Idle;
    PumpLater();
}

void TFtpDocumentUploads::Stored()
{
    if (FStep != TStep::Storing || FQueue.empty())
        return;
    const TUpload head = FQueue.front();
    FQueue.pop_front();
    FStep = TStep::Idle;
    // Edits made while it travelled keep the document modified.
    if (head.Frame && head.KeepsModified && TextHashOf(*head.Frame) == head.TextHash)
        head.Frame->SetModified(false);
    PumpLater();
}

void TFtpDocumentUploads::Failed(int Code, const QString &Message)
{
    Q_UNUSED(Code);
    if (FStep == TStep::Idle || FQueue.empty())
        return;
    FailHead(Message);
}

void TFtpDocumentUploads::Quit()
{
    // Fails just the upload under way. Entries waiting while Idle are kept, and a later Pump logs
    // in again for them.
    if (FStep != TStep::Idle && !FQueue.empty())
        FailHead(QStringLiteral("the connection was closed"));
}
