#pragma once
// The FTP side of documents that came from an FTP site: the shell asks through this seam whether
// a client is connected, hands it the documents to upload and waits for pending uploads at exit.
// The FTP panel installs the real one on the main window (TOrvishMain::FtpDocuments); without one
// no document can come from a site, and the shell treats every client as disconnected.

#include <QString>
#include <QStringList>

class TEditorFrame;

class IFtpDocuments {
public:
    virtual ~IFtpDocuments() = default;

    // True while the FTP panel's client or the remote open and save dialog's client is connected
    // (files opened then are not remembered among the recent files).
    virtual bool AnyClientConnected() const = 0;
    // The document's local copy has just been saved: upload it under its remote name, connecting
    // to the document's site first when the panel's client is elsewhere (the upload then waits for
    // the connection).
    virtual void SaveToSite(TEditorFrame *Frame) = 0;
    // Stores the local file LocalFile under the document's remote name on the connected client.
    virtual void UploadFrame(TEditorFrame *Frame, const QString &LocalFile) = 0;
    // Uploads waiting for their connection or running.
    virtual int PendingUploads() const = 0;
    // Ends every pending upload.
    virtual void AbortUploads() = 0;
    // The reasons of uploads that failed since the last call (cleared by reading).
    virtual QStringList TakeFailures() = 0;
};
