#pragma once
// A write-only device that puts bytes into a file on a thread of its own, in the order they were
// written. The kernel may hold a writer for seconds when dirty pages pile up; the thread that
// feeds the device (the FTP client's, often the GUI's) never waits for that.
//
// write() only queues and returns at once. bytesToWrite() tells how much is queued and not yet
// in the file, so a feeder can stop taking data past a bound; bytesWritten is emitted on the
// device's own thread as pieces reach the file. The first failed write ends the writing: what is
// queued is dropped, and every later write() fails with the reason.
//
// Finish closes the file once every queued byte is in it, runs a last step on the writer's thread
// (a rename, say) and reports the outcome with Finished, again on the device's own thread.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::ftp {

class TFtpFileWriter : public QIODevice {
    Q_OBJECT
public:
    // Takes over the open descriptor Fd and opens the device for writing.
    explicit TFtpFileWriter(int Fd, QObject *Parent = nullptr);
    // Stops after the piece being written, drops the rest and closes the file.
    ~TFtpFileWriter() override;

    bool isSequential() const override { return true; }
    qint64 bytesToWrite() const override { return FPending; }

    // As write(), without copying the bytes: false when the writing has failed or finished
    // (errorString tells why).
    bool Append(const QByteArray &Bytes);

    // The last step, run after the file is closed when nothing failed; it answers an error text,
    // empty for success.
    using TLastStep = std::function<QString()>;
    void Finish(TLastStep LastStep);

signals:
    // The file was written and closed and the last step ran: Error is empty, or tells what failed.
    void Finished(const QString &Error);

protected:
    qint64 readData(char *Data, qint64 MaxSize) override;
    qint64 writeData(const char *Data, qint64 Size) override;

private:
    void Run();
    // On the device's thread: what the writer thread reported since the last call.
    void Collect();
    void Post();

    int FFd;
    qint64 FPending = 0;   // the device's thread's view: queued, not yet reported written

    // Shared with the writer thread, under FMutex.
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<QByteArray> FQueue;
    TLastStep FLastStep;
    bool FFinishing = false;
    std::atomic<bool> FStop{false};
    bool FFailed = false;
    QString FError;
    qint64 FWritten = 0;        // written since the last Collect
    bool FFinished = false;     // the last step ran, FError is its outcome
    std::atomic<bool> FPosted{false};
    bool FFinishReported = false;   // the device's thread's own

    std::thread FThread;
};

} // namespace platform::ftp
