#include "FtpDataChannel.h"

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
    // Bounded: a slow disk makes the server wait instead of the client's memory grow.
    Socket->setReadBufferSize(QueuedBytes);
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
    Pump();
}

void TFtpDataChannel::ReadSome(bool All)
{
    if (!FSink || !FSocket || FDone)
        return;
    // While the sink holds enough unwritten, the socket's bounded buffer fills and the server
    // waits: memory stays flat however slow the disk.
    if (!All && FSink->bytesToWrite() >= QueuedBytes)
        return;
    const QByteArray piece = FSocket->readAll();
    if (piece.isEmpty())
        return;
    FBytes += piece.size();
    const QByteArray out = FAscii ? FInbound.Convert(piece) : piece;
    if (FSink->write(out) != out.size()) {
        const QString reason = FSink->errorString();
        Close();
        emit Failed(reason);
        return;
    }
    emit Progress(FBytes);
}

void TFtpDataChannel::Pump()
{
    if (!FSource || !IsConnected() || FSourceEnded || FDone)
        return;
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
