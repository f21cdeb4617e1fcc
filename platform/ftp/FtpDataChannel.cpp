#include "FtpDataChannel.h"

#include "FtpFileSender.h"
#include "FtpFileWriter.h"

#include <QFile>

namespace platform::ftp {

TFtpDataChannel::TFtpDataChannel(QObject *Parent) : QObject(Parent) {}

TFtpDataChannel::~TFtpDataChannel() { Close(); }

bool TFtpDataChannel::SameHost(const QHostAddress &A, const QHostAddress &B)
{
    return A.isEqual(B, QHostAddress::TolerantConversion);
}

void TFtpDataChannel::ConnectTo(const QHostAddress &Peer, quint16 Port)
{
    auto *socket = new QTcpSocket(this);
    Adopt(socket);
    connect(socket, &QTcpSocket::connected, this, [this] {
        emit Connected();
        Pump();
    });
    socket->connectToHost(Peer, Port);
}

quint16 TFtpDataChannel::Listen(const QHostAddress &Local, const QHostAddress &ExpectedPeer)
{
    FExpectedPeer = ExpectedPeer;
    FServer = new QTcpServer(this);
    FServer->setMaxPendingConnections(4);
    connect(FServer, &QTcpServer::newConnection, this, &TFtpDataChannel::Accept);
    if (!FServer->listen(Local, 0))
        return 0;
    return FServer->serverPort();
}

void TFtpDataChannel::Accept()
{
    while (FServer && FServer->hasPendingConnections()) {
        QTcpSocket *socket = FServer->nextPendingConnection();
        if (FSocket || !SameHost(socket->peerAddress(), FExpectedPeer)) {
            const QHostAddress caller = socket->peerAddress();
            socket->abort();
            socket->deleteLater();
            emit Refused(caller);
            continue;
        }
        socket->setParent(this);
        Adopt(socket);
        // One connection per transfer: nobody else may come in.
        FServer->close();
        emit Connected();
        Pump();
    }
}

void TFtpDataChannel::Adopt(QTcpSocket *Socket)
{
    FSocket = Socket;
    // Bounded: a slow disk makes the server wait instead of the client's memory grow. Small, so
    // that each piece is still in the cache when the writer's thread copies it to the file.
    Socket->setReadBufferSize(ReadBytes);
    connect(Socket, &QTcpSocket::readyRead, this, [this] { ReadSome(); });
    connect(Socket, &QTcpSocket::bytesWritten, this, &TFtpDataChannel::Pump);
    connect(Socket, &QTcpSocket::disconnected, this, &TFtpDataChannel::Finish);
    connect(Socket, &QTcpSocket::errorOccurred, this, &TFtpDataChannel::SocketError);
}

void TFtpDataChannel::Receive(QIODevice *Sink, bool Ascii)
{
    FSink = Sink;
    FAscii = Ascii;
    // A sink that writes behind our back says when it has room again.
    connect(Sink, &QIODevice::bytesWritten, this, [this] { ReadSome(); });
    if (IsConnected())
        ReadSome();
}

void TFtpDataChannel::Send(QIODevice *Source, bool Ascii)
{
    FSource = Source;
    FAscii = Ascii;
    // A file sent as it is goes on a thread of its own: this thread only hears of progress.
    if (auto *file = qobject_cast<QFile *>(Source); file && !Ascii && file->handle() >= 0) {
        FSendFile = file->handle();
        FSendOffset = file->pos();
    }
    Pump();
}

void TFtpDataChannel::SendFromFile()
{
    if (FSender)
        return;
    FSender = new TFtpFileSender(int(FSocket->socketDescriptor()), FSendFile, FSendOffset, this);
    connect(FSender, &TFtpFileSender::Progress, this, [this](qint64 Sent) {
        FBytes = Sent;
        emit Progress(FBytes);
    });
    connect(FSender, &TFtpFileSender::Finished, this, [this](const QString &Error) {
        if (FDone || !FSocket)
            return;
        if (!Error.isEmpty()) {
            Close();
            emit Failed(Error);
            return;
        }
        FSourceEnded = true;
        // Closing after the last byte tells the server the file is complete.
        FSocket->disconnectFromHost();
    });
    FSender->Start();
}

void TFtpDataChannel::ReadSome(bool All)
{
    if (!FSink || !FSocket || FDone)
        return;
    // While the sink holds enough unwritten, the socket's bounded buffer fills and the server
    // waits: memory stays flat however slow the disk.
    if (!All && FSink->bytesToWrite() >= SinkBytes)
        return;
    auto *writer = qobject_cast<TFtpFileWriter *>(FSink);
    bool any = false;
    while (FSocket->bytesAvailable() > 0 && (All || FSink->bytesToWrite() < SinkBytes)) {
        const QByteArray piece = NextPiece();
        if (piece.isEmpty())
            break;
        any = true;
        FBytes += piece.size();
        const QByteArray out = FAscii ? FInbound.Convert(piece) : piece;
        // The download's writer takes the piece as it is; other sinks copy it.
        if (writer ? !writer->Append(out) : FSink->write(out) != out.size()) {
            const QString reason = FSink->errorString();
            Close();
            emit Failed(reason);
            return;
        }
    }
    if (any)
        emit Progress(FBytes);
}

QByteArray TFtpDataChannel::NextPiece()
{
    // The sink lets go of pieces in the order it got them: the oldest is reused as soon as it
    // is written. Fresh memory would cost a page fault every few kilobytes, more than the copy.
    constexpr qint64 pieceBytes = 64 * 1024;
    QByteArray piece;
    if (!FPieces.empty() && FPieces.front().isDetached()) {
        piece = std::move(FPieces.front());
        FPieces.pop_front();
    }
    piece.resize(pieceBytes);
    const qint64 n = FSocket->read(piece.data(), pieceBytes);
    if (n <= 0)
        return QByteArray();
    piece.resize(n);
    FPieces.push_back(piece);
    return piece;
}

void TFtpDataChannel::Pump()
{
    if (!FSource || !IsConnected() || FSourceEnded || FDone)
        return;
    if (FSendFile >= 0) {
        SendFromFile();
        return;
    }
    while (FSocket && FSocket->bytesToWrite() < QueuedBytes) {
        const QByteArray piece = FSource->read(SliceBytes);
        if (piece.isEmpty()) {
            if (FSource->atEnd() || piece.isNull()) {
                FSourceEnded = true;
                // Closing after the last byte tells the server the file is complete.
                FSocket->disconnectFromHost();
            }
            return;
        }
        FBytes += piece.size();
        FSocket->write(FAscii ? FOutbound.Convert(piece) : piece);
        emit Progress(FBytes);
    }
}

void TFtpDataChannel::Finish()
{
    if (FDone)
        return;
    if (FSink) {
        ReadSome(true);
        if (FDone || !FSocket)
            return;
        if (FAscii)
            FSink->write(FInbound.Finish());
    } else if (FSource && !FSourceEnded) {
        FDone = true;
        emit Failed(QStringLiteral("The data connection closed before the file was sent"));
        return;
    }
    FDone = true;
    emit Done();
}

void TFtpDataChannel::SocketError()
{
    if (!FSocket || FDone)
        return;
    // The normal end of a download is the peer closing: that is not a failure.
    if (FSocket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    const QString reason = FSocket->errorString();
    FDone = true;
    emit Failed(reason);
}

void TFtpDataChannel::Close()
{
    FDone = true;
    if (FSender) {
        // Stopped before the socket it writes to closes; deleted later, as this may run in its
        // signal.
        FSender->Stop();
        FSender->deleteLater();
        FSender = nullptr;
    }
    if (FServer) {
        FServer->close();
        FServer->deleteLater();
        FServer = nullptr;
    }
    if (FSocket) {
        QTcpSocket *socket = FSocket;
        FSocket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace platform::ftp
