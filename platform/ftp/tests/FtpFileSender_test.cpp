// The upload's file sender: the file from its offset reaches the peer whole and in order across
// piece boundaries, the connection ends only when the socket's owner closes it, failures of the
// file or the peer come back with a reason, and Stop ends a sending stuck on a peer that reads
// nothing, with little left waiting in the socket and no signal afterwards.
#include "FtpFileSender.h"
#include "FtpTestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform::ftp;
using namespace ftptest;

namespace {

QByteArray Pattern(qint64 Size)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    quint32 x = 7;
    for (char &c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

// A loopback connection: Ours is the client's end, Peer the server's.
struct TConnection {
    QTcpServer Server;
    QTcpSocket Ours;
    std::unique_ptr<QTcpSocket> Peer;

    bool Open()
    {
        App();
        if (!Server.listen(QHostAddress::LocalHost, 0))
            return false;
        Ours.connectToHost(QHostAddress::LocalHost, Server.serverPort());
        if (!WaitFor([&] { return Server.hasPendingConnections() && Ours.state() == QAbstractSocket::ConnectedState; },
                     "the connection"))
            return false;
        Peer.reset(Server.nextPendingConnection());
        Peer->setParent(nullptr);
        return true;
    }
    int Socket() const { return int(Ours.socketDescriptor()); }
};

struct TFileCase {
    const char *Name;
    qint64 Size;
    qint64 Offset;
};

TEST(FtpFileSender, SendsTheFileFromItsOffsetWholeAndInOrder)
{
    constexpr qint64 piece = TFtpFileSender::PieceBytes;
    const TFileCase cases[] = {
        {"empty", 0, 0},
        {"one byte", 1, 0},
        {"a byte short of a piece", piece - 1, 0},
        {"one piece", piece, 0},
        {"a byte past a piece", piece + 1, 0},
        {"from an offset inside the first piece", 3 * piece + 17, 5},
        {"from an offset past a piece", 3 * piece, piece + 3},
        {"from the end", 1000, 1000},
        {"larger than the socket buffers", 24 * piece * 16 + 9, 0},
    };
    QTemporaryDir dir;
    for (const TFileCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray content = Pattern(c.Size);
        QFile file(dir.filePath(QStringLiteral("source.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TConnection connection;
        ASSERT_TRUE(connection.Open());

        TFtpFileSender sender(connection.Socket(), file.handle(), c.Offset);
        std::vector<qint64> progress;
        int finished = 0;
        QString error = QStringLiteral("none");
        QObject::connect(&sender, &TFtpFileSender::Progress, [&](qint64 Bytes) { progress.push_back(Bytes); });
        QObject::connect(&sender, &TFtpFileSender::Finished, [&](const QString &Error) {
            ++finished;
            error = Error;
            // As the data channel does: the owner's close is what ends the connection.
            connection.Ours.disconnectFromHost();
        });
        QByteArray received;
        bool peerClosed = false;
        QObject::connect(connection.Peer.get(), &QTcpSocket::readyRead, [&] { received += connection.Peer->readAll(); });
        QObject::connect(connection.Peer.get(), &QTcpSocket::disconnected, [&] { peerClosed = true; });
        sender.Start();
        ASSERT_TRUE(WaitFor([&] { return peerClosed; }, "the end of the connection"));
        received += connection.Peer->readAll();

        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        EXPECT_TRUE(received == content.mid(c.Offset)) << "received " << received.size() << " of " << c.Size - c.Offset;
        EXPECT_EQ(sender.Sent(), c.Size - c.Offset);
        // A report after every ReportBytes and one for the rest: as many for a slow client's
        // thread as for an idle one, and a few even for a file that goes in one go.
        const qint64 sent = c.Size - c.Offset;
        std::vector<qint64> expected;
        for (qint64 at = TFtpFileSender::ReportBytes; at < sent; at += TFtpFileSender::ReportBytes)
            expected.push_back(at);
        if (sent > 0)
            expected.push_back(sent);
        EXPECT_EQ(progress, expected);
    }
}

TEST(FtpFileSender, AFileThatCannotBeReadOrAPeerThatHangsUpEndsWithTheReason)
{
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    ASSERT_TRUE(big.resize(qint64(256) << 20));   // sparse: reads as zeros, takes no disk

    // A folder opens, but reading it fails.
    {
        TConnection connection;
        ASSERT_TRUE(connection.Open());
        const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        TFtpFileSender sender(connection.Socket(), folder, 0);
        QString error;
        bool finished = false;
        QObject::connect(&sender, &TFtpFileSender::Finished, [&](const QString &Error) {
            finished = true;
            error = Error;
        });
        sender.Start();
        ASSERT_TRUE(WaitFor([&] { return finished; }, "the failure"));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(sender.Sent(), 0);
        ::close(folder);
    }
    // The peer reads a little, then resets the connection.
    {
        TConnection connection;
        ASSERT_TRUE(connection.Open());
        TFtpFileSender sender(connection.Socket(), big.handle(), 0);
        QString error;
        bool finished = false;
        QObject::connect(&sender, &TFtpFileSender::Finished, [&](const QString &Error) {
            finished = true;
            error = Error;
        });
        sender.Start();
        ASSERT_TRUE(WaitFor([&] { return connection.Peer->bytesAvailable() > 0; }, "the first bytes"));
        connection.Peer->abort();
        ASSERT_TRUE(WaitFor([&] { return finished; }, "the failure"));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_LT(sender.Sent(), big.size());
    }
}

TEST(FtpFileSender, StopEndsASendingStuckOnAPeerThatReadsNothing)
{
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    ASSERT_TRUE(big.resize(qint64(256) << 20));
    TConnection connection;
    ASSERT_TRUE(connection.Open());
    // The peer's socket object takes a byte and then reads nothing more.
    connection.Peer->setReadBufferSize(1);
    int reports = 0;
    qint64 lastProgress = 0;
    {
        TFtpFileSender sender(connection.Socket(), big.handle(), 0);
        QObject::connect(&sender, &TFtpFileSender::Progress, [&](qint64 Bytes) {
            ++reports;
            lastProgress = Bytes;
        });
        QObject::connect(&sender, &TFtpFileSender::Finished, [&](const QString &) { ++reports; });
        sender.Start();
        // Both buffers full: the sending waits for room that never comes.
        qint64 seen = -1;
        ASSERT_TRUE(WaitFor(
            [&] {
                const qint64 now = sender.Sent();
                const bool still = now > 0 && now == seen;
                seen = now;
                if (!still)
                    QThread::msleep(50);
                return still;
            },
            "the sending to stall"));
        EXPECT_LT(sender.Sent(), big.size());
        // What waits in our socket, not yet sent, stays about a piece: the rest of the file is
        // not piled into the kernel while the peer's window is shut.
        int notSent = -1;
        ASSERT_EQ(::ioctl(connection.Socket(), SIOCOUTQNSD, &notSent), 0);
        EXPECT_LE(notSent, TFtpFileSender::NotSentBytes + TFtpFileSender::PieceBytes);
        const int before = reports;
        sender.Stop();
        const qint64 stoppedAt = sender.Sent();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(reports, before) << "a signal came after Stop";
        EXPECT_EQ(sender.Sent(), stoppedAt);
        EXPECT_LE(lastProgress, stoppedAt);
    }
    // Our descriptor is still the owner's, and still connected.
    EXPECT_EQ(connection.Ours.state(), QAbstractSocket::ConnectedState);
    EXPECT_GE(::fcntl(connection.Socket(), F_GETFD), 0);
}

} // namespace
