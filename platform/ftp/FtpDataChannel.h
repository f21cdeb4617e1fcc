#pragma once
// One data connection of an FTP transfer, and the bytes that cross it.
//
// Passive: connects to the control connection's peer, on the port the server named; the address
// a server names is never used, since it could send the client to another host. Active: listens
// on the control connection's local address and takes one connection, from the control peer's
// address only; any other caller is closed and reported.
//
// Receiving writes into a device (a listing buffer or a download file) as data comes, pausing
// while the device holds QueuedBytes not yet written (bytesToWrite); sending
// reads the device in slices and writes the next slice only when the socket has room, so memory
// stays flat for any file size; a file sent in binary goes from a thread of its own
// (TFtpFileSender), so that this thread only hears of progress. With Ascii, line ends are
// converted on the way.

#include "FtpLineEnds.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <memory>
#include <sys/types.h>

namespace platform::ftp {

class TFtpFileSender;

class TFtpDataChannel : public QObject {
    Q_OBJECT
public:
    explicit TFtpDataChannel(QObject *Parent = nullptr);
    ~TFtpDataChannel() override;

    // Passive: connects at once.
    void ConnectTo(const QHostAddress &Peer, quint16 Port);
    // Active: listens and answers the port, 0 when listening failed.
    quint16 Listen(const QHostAddress &Local, const QHostAddress &ExpectedPeer);

    // What to do with the connection once it is up (may be set before or after).
    void Receive(QIODevice *Sink, bool Ascii);
    void Send(QIODevice *Source, bool Ascii);

    bool IsConnected() const { return FSocket && FSocket->state() == QAbstractSocket::ConnectedState; }
    bool IsDone() const { return FDone; }
    qint64 Bytes() const { return FBytes; }
    // Drops the connection without a signal.
    void Close();

    // Reads of the file, and how much may wait in the socket's buffer: enough that a busy
    // machine need not wake the client often, little enough that memory stays flat.
    static constexpr qint64 SliceBytes = 1024 * 1024;
    static constexpr qint64 QueuedBytes = 4 * SliceBytes;
    static constexpr qint64 ReadBytes = SliceBytes / 4;
    // How much a download's file may hold unwritten before the socket is left to fill: room for
    // the disk to stall a while without the transfer stopping.
    static constexpr qint64 SinkBytes = 16 * SliceBytes;

signals:
    void Connected();
    // Bytes so far, after every piece.
    void Progress(qint64 Bytes);
    // Everything was received (the peer closed) or sent (and the connection closed).
    void Done();
    void Failed(const QString &Reason);
    // A caller other than the control peer was turned away (active mode).
    void Refused(const QHostAddress &Caller);

private:
    void Accept();
    void Adopt(QTcpSocket *Socket);
    void Pump();
    void SendFromFile();
    // The next piece of received data, in a buffer the sink has let go of when there is one.
    QByteArray NextPiece();
    // All: also when the sink is full (the peer closed, nothing more will come).
    void ReadSome(bool All = false);
    void Finish();
    void SocketError();
    static bool SameHost(const QHostAddress &A, const QHostAddress &B);

    QPointer<QTcpSocket> FSocket;
    QTcpServer *FServer = nullptr;
    QHostAddress FExpectedPeer;
    QIODevice *FSink = nullptr;
    QIODevice *FSource = nullptr;
    std::deque<QByteArray> FPieces;     // handed to the sink, oldest first
    int FSendFile = -1;                 // the source's descriptor when sent by FSender
    off_t FSendOffset = 0;
    TFtpFileSender *FSender = nullptr;
    bool FAscii = false;
    bool FSourceEnded = false;
    bool FDone = false;
    qint64 FBytes = 0;
    TAsciiInbound FInbound;
    TAsciiOutbound FOutbound;
};

} // namespace platform::ftp
