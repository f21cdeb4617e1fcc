#pragma once
// Sends the rest of an open file over a connected socket, on a thread of its own.
//
// Each piece is read into a small buffer and written to the socket from there. Handing the file
// to the kernel instead (sendfile) saves our copy, but then the receiver copies straight out of
// our page cache — memory no processor has touched lately — and on loopback that receiver is a
// server often running a single thread: it spent about twice the CPU per byte that way, and the
// upload went at its pace. A piece copied here is still warm in the cache when the receiver
// reads it, and the copy costs our thread, not the client's: that one only sees progress.
// Little is left waiting in the socket, so that the kernel's work of sending it is done here too.
//
// The socket is duplicated, so whatever its owner does with its own descriptor meanwhile, this
// one stays valid until the sending ends; it is closed before Finished, so closing the owner's
// descriptor then ends the connection. Progress (after every ReportBytes, and at the end) and
// Finished arrive on the object's own thread, in order.

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace platform::ftp {

class TFtpFileSender : public QObject {
    Q_OBJECT
public:
    // Socket: a connected stream socket; File: readable, sent from Offset to its end. Neither
    // is taken over.
    TFtpFileSender(int Socket, int File, qint64 Offset, QObject *Parent = nullptr);
    // Stops as Stop does.
    ~TFtpFileSender() override;

    void Start();
    // Ends the sending, waiting only for a piece being read; no signal comes afterwards.
    void Stop();

    // Bytes on the socket so far.
    qint64 Sent() const { return FSent; }

    // A piece: small enough to stay in the processor's cache until the receiver copies it.
    static constexpr qint64 PieceBytes = 64 * 1024;
    // At most about this much waits in the socket, not yet sent (TCP_NOTSENT_LOWAT).
    static constexpr qint64 NotSentBytes = PieceBytes;
    // Progress comes this often: a thousand reports for a gigabyte, a few for a small file.
    static constexpr qint64 ReportBytes = 16 * PieceBytes;

signals:
    void Progress(qint64 Bytes);
    // Everything up to the file's end was sent (Error empty), or why not.
    void Finished(const QString &Error);

private:
    void Run();
    QString SendAll(const char *Data, qint64 Size);
    // From the sending thread: the signals, queued to the object's thread.
    void PostProgress(qint64 Bytes);
    void PostFinished(const QString &Error);

    int FSocket = -1;   // our duplicate
    int FFile;
    qint64 FOffset;
    int FWake = -1;     // an eventfd: readable once Stop is asked

    QString FError;     // why the sending could not start
    std::atomic<qint64> FSent{0};
    std::atomic<bool> FStop{false};
    bool FStopped = false;   // the object's thread's own: no signal any more

    std::thread FThread;
};

} // namespace platform::ftp
