/*
 * Moves bytes from the device's thread to a file descriptor through a queue guarded by FMutex,
 * emptied by one thread that runs from constructor to destructor. Append adds pieces; Run swaps
 * the whole queue out, writes it unlocked and adds the total to FWritten. Post then queues Collect
 * on the device's thread, where FPending shrinks and the signals are emitted. Finish only sets a
 * flag, so the close and the last step wait until the queue is empty.
 */
#include "FtpFileWriter.h"

#include <QMetaObject>

#include <cerrno>
#include <unistd.h>

namespace platform::ftp {

namespace {

// Thread-safe, unlike strerror.
QString ErrnoText(int Error) { return qt_error_string(Error); }

// The whole piece, or the reason it could not be written.
QString WriteAll(int Fd, const QByteArray &Piece)
{
    const char *at = Piece.constData();
    qint64 left = Piece.size();
    while (left > 0) {
        const ssize_t n = ::write(Fd, at, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoText(errno);
        }
        // A write may take less than asked: if 40000 of 65536 bytes go, the next turn offers the
        // remaining 25536.
        at += n;
        left -= n;
    }
    return QString();
}

} // namespace

TFtpFileWriter::TFtpFileWriter(int Fd, QObject *Parent) : QIODevice(Parent), FFd(Fd)
{
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    FThread = std::thread([this] { Run(); });
}

TFtpFileWriter::~TFtpFileWriter()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FQueue.clear();
    }
    FWake.notify_one();
    // Joined before the close below, since the thread may still be writing to FFd; -1 there means
    // Run already closed it.
    FThread.join();
    if (FFd >= 0)
        ::close(FFd);
}

qint64 TFtpFileWriter::readData(char *, qint64) { return -1; }

qint64 TFtpFileWriter::writeData(const char *Data, qint64 Size)
{
    // Copied, because the caller may reuse Data once write returns.
    return Append(QByteArray(Data, Size)) ? Size : -1;
}

bool TFtpFileWriter::Append(const QByteArray &Bytes)
{
    {
        std::lock_guard lock(FMutex);
        if (FFailed || FFinishing) {
            if (FFailed)
                FPending = 0;   // dropped
            setErrorString(FFailed ? FError : QStringLiteral("The file is already complete"));
            return false;
        }
        if (!Bytes.isEmpty())
            FQueue.push_back(Bytes);
    }
    // Needs no lock: Collect, which subtracts, runs on this same thread, so it cannot come before
    // this addition.
    FPending += Bytes.size();
    FWake.notify_one();
    return true;
}

void TFtpFileWriter::Finish(TLastStep LastStep)
{
    {
        std::lock_guard lock(FMutex);
        FLastStep = std::move(LastStep);
        FFinishing = true;
    }
    FWake.notify_one();
}

void TFtpFileWriter::Run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || !FQueue.empty() || (FFinishing && !FFinished); });
        if (FStop)
            return;
        if (!FQueue.empty()) {
            // Everything queued so far, written without holding up the feeder.
            std::deque<QByteArray> pieces;
            pieces.swap(FQueue);
            lock.unlock();
            QString error;
            qint64 written = 0;
            for (const QByteArray &piece : pieces) {
                if (FStop)   // read without the lock: at worst one more piece is written
                    break;
                error = WriteAll(FFd, piece);
                if (!error.isEmpty())
                    break;
                written += piece.size();
            }
            lock.lock();
            FWritten += written;
            if (!error.isEmpty() && !FFailed) {
                FFailed = true;
                FError = error;
                // Pieces appended while the lock was released go too.
                FQueue.clear();
            }
            Post();
            continue;
        }
        // Finishing, with everything written.
        TLastStep step = std::move(FLastStep);
        const bool failed = FFailed;
        lock.unlock();
        QString error;
        // A close can report a late write error, so the last step runs only after it succeeds; an
        // earlier failure keeps its own reason.
        if (::close(FFd) != 0 && !failed)
            error = ErrnoText(errno);
        FFd = -1;
        if (failed)
            error.clear();
        else if (error.isEmpty() && step)
            error = step();
        lock.lock();
        if (!failed)
            FError = error;
        FFinished = true;
        Post();
    }
}

void TFtpFileWriter::Post()
{
    // One call pending at a time: it collects whatever came until it runs.
    if (FPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &TFtpFileWriter::Collect, Qt::QueuedConnection);
}

void TFtpFileWriter::Collect()
{
    // Cleared before the results are read: a report made after the read then posts a new call
    // instead of being lost.
    FPosted = false;
    qint64 written;
    bool failed = false, finished = false;
    QString error;
    {
        std::lock_guard lock(FMutex);
        written = std::exchange(FWritten, 0);
        failed = FFailed;
        finished = FFinished && !FFinishReported;
        error = FError;
    }
    FFinishReported = FFinishReported || finished;
    // With 192 KB pending and 128 KB written, 64 KB remain. The signals follow outside the lock,
    // as a slot may call Append, which takes it.
    FPending = failed ? 0 : FPending - written;
    // Also after a failure, so that a feeder waiting for room tries again and learns of it.
    emit bytesWritten(written);
    if (finished)
        emit Finished(error);
}

} // namespace platform::ftp
