#pragma once
// Reading and decoding a big file on a worker thread, so that the window keeps painting while it
// loads. The worker gets the path and hands back the decoded text with its line index made, so
// that taking it walks nothing of the text on the GUI thread; the bytes read so far arrive
// as Progress on the GUI thread. The user has no cancel; the load belongs to its document, and
// closing the document stops the worker at the next chunk and drops the result.

#include "vxMemoStrings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class TBigFileLoader : public QObject {
    Q_OBJECT
public:
    // Files larger than this are loaded on the worker.
    static constexpr qint64 Threshold = 4 * 1024 * 1024;

    // Charset: the text storage's (the code page of a file that is no UTF).
    TBigFileLoader(QString FileName, int Charset, QObject *Parent = nullptr);
    ~TBigFileLoader() override;

    // Runs on the worker once the text is indexed, before Finished: the caller's own preparation
    // for taking the text (set before Start; it must touch nothing of the GUI).
    std::function<void(const TSyntMemoStrings::TDecoded &)> PrepareOnWorker;

    void Start();
    // Asks the worker to stop at its next chunk; Finished is not emitted afterwards.
    void Cancel();
    // After Finished: the decoded text, or the reason it could not be read (Error not empty).
    TSyntMemoStrings::TDecoded Result;
    QString Error;

signals:
    void Progress(qint64 BytesRead, qint64 Total);
    void Finished();

private:
    void Run();

    QString FFileName;
    int FCharset;
    std::atomic<bool> FCancelled{false};
    std::thread FWorker;
};

// Loads FileName with a loader owned by Owner while a nested event loop keeps the window alive;
// ShowProgress gets the bytes read and the total. When Owner is destroyed during the load (its
// document closed), the load is cancelled and nothing is returned: the caller must then touch
// nothing of Owner. Raises EFileError when the file cannot be read. PrepareOnWorker, when
// given, runs on the worker with the indexed text (see TBigFileLoader::PrepareOnWorker).
std::optional<TSyntMemoStrings::TDecoded> LoadBigFile(
    const QString &FileName, int Charset, QObject *Owner,
    const std::function<void(qint64 Read, qint64 Total)> &ShowProgress,
    std::function<void(const TSyntMemoStrings::TDecoded &)> PrepareOnWorker = {});
