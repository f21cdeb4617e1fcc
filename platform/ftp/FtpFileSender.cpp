#include "FtpFileSender.h"

#include <QMetaObject>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>
#include <vector>

namespace platform::ftp {

TFtpFileSender::TFtpFileSender(int Socket, int File, qint64 Offset, QObject *Parent)
    : QObject(Parent), FFile(File), FOffset(Offset)
{
    FSocket = ::fcntl(Socket, F_DUPFD_CLOEXEC, 0);
    if (FSocket >= 0)
        FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FSocket < 0 || FWake < 0)
        FError = qt_error_string(errno);
}

TFtpFileSender::~TFtpFileSender()
{
    Stop();
    if (FWake >= 0)
        ::close(FWake);
}

void TFtpFileSender::Start()
{
    if (FThread.joinable() || FStopped)
        return;
    if (FSocket < 0 || FWake < 0) {
        // Reported as any other failure: after the caller's turn.
        PostFinished(FError);
        return;
    }
    FThread = std::thread([this] { Run(); });
}

void TFtpFileSender::Stop()
{
    FStopped = true;
    FStop = true;
    if (FWake >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(FWake, &one, sizeof one);
    }
    if (FThread.joinable())
        FThread.join();
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
}

void TFtpFileSender::Run()
{
    // Without a bound, the socket would take megabytes while the window is shut, and the
    // receiver's own acknowledgements would then push them out: on loopback that work runs on
    // the receiver's processor. Kept to a piece, nearly every byte leaves on this thread. Where
    // the option is unknown, the transfer only goes slower.
    const int notSent = int(NotSentBytes);
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &notSent, sizeof notSent);
    std::vector<char> buffer(static_cast<std::size_t>(PieceBytes));
    QString error;
    qint64 reported = 0;
    while (!FStop) {
        const ssize_t n = ::pread(FFile, buffer.data(), buffer.size(), off_t(FOffset));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = qt_error_string(errno);
            break;
        }
        error = SendAll(buffer.data(), n);
        if (!error.isEmpty())
            break;
        FOffset += n;
        FSent += n;
        if (FSent - reported >= ReportBytes) {
            reported = FSent;
            PostProgress(reported);
        }
    }
    if (FSent != reported)
        PostProgress(FSent);
    // Ours closed first, so that the owner's close ends the connection.
    ::close(FSocket);
    FSocket = -1;
    PostFinished(error);
}

QString TFtpFileSender::SendAll(const char *Data, qint64 Size)
{
    while (Size > 0) {
        if (FStop)
            return QString();
        const ssize_t n = ::send(FSocket, Data, std::size_t(Size), MSG_NOSIGNAL);
        if (n > 0) {
            Data += n;
            Size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket is its owner's, non-blocking: wait for room here, or for Stop.
            pollfd fds[2] = {{FSocket, POLLOUT, 0}, {FWake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return qt_error_string(errno);
            continue;
        }
        return qt_error_string(n < 0 ? errno : EPIPE);
    }
    return QString();
}

void TFtpFileSender::PostProgress(qint64 Bytes)
{
    QMetaObject::invokeMethod(
        this,
        [this, Bytes] {
            if (!FStopped)
                emit Progress(Bytes);
        },
        Qt::QueuedConnection);
}

void TFtpFileSender::PostFinished(const QString &Error)
{
    QMetaObject::invokeMethod(
        this,
        [this, Error] {
            if (FStopped)
                return;
            if (FThread.joinable())
                FThread.join();   // it has nothing left to do
            emit Finished(Error);
        },
        Qt::QueuedConnection);
}

} // namespace platform::ftp
