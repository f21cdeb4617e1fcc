/*
 * Uploads files and manages remote folders over FTP with blocking Qt sockets. Open must succeed
 * first: it resets the session state, logs in and records what the server offers, and those
 * records later decide listing format, compression, time stamps and digest checks. Commands go out
 * through SendLine, and their replies queue in FPending until ReadReply hands them out one at a
 * time, so a reply left unread would be taken as the answer to the next command. Transfers add a
 * second socket from OpenData; its closing marks the end of the data, and the final reply is read
 * from the control connection after that.
 */
#include "FtpBulkSession.h"

#include "FtpListing.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>

namespace platform::ftp {

namespace {

// Upper limit for one piece of a file. SendData also lets up to four of these, 256 KB, wait in the
// socket's buffer.
constexpr qint64 kChunk = 64 * 1024;
// Long waits are cut into slices of this length, so that the loops around them can look at the
// abort flag, the connection state and their own time-out in between.
constexpr int kSliceMs = 100;

// For logs and error messages only: it reads the reply as UTF-8 whatever FUtf8 says, while names
// sent to the server go through Encode.
QString Shown(const TFtpReply &Reply)
{
    return QString::fromUtf8(Reply.Text);
}

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" -> port; the address is the control peer's.
int PassivePort(const QByteArray &Text)
{
    // The pattern is not tied to the brackets, so a reply without them works too. The last two
    // numbers are the high and low byte of the port: "(10,0,0,5,195,80)" gives 195 * 256 + 80 =
    // 50000. The numbers are not range-checked here; OpenData refuses a port above 65535.
    static const QRegularExpression numbers(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
    const auto match = numbers.match(QString::fromLatin1(Text));
    if (!match.hasMatch())
        return -1;
    return match.captured(5).toInt() * 256 + match.captured(6).toInt();
}

// "229 Entering Extended Passive Mode (|||port|)" -> port.
int ExtendedPassivePort(const QByteArray &Text)
{
    // The first character after the bracket is the delimiter, any non-digit, and the back
    // references demand the same one in the other three places. "(|||50000|)" gives 50000; a reply
    // of another shape gives -1, which lets OpenData try PASV on IPv4.
    static const QRegularExpression port(QStringLiteral("\\(([^\\d])\\1\\1(\\d+)\\1\\)"));
    const auto match = port.match(QString::fromLatin1(Text));
    return match.hasMatch() ? match.captured(2).toInt() : -1;
}

void SetKeepAlive(QTcpSocket &Socket, int Seconds)
{
    if (Seconds <= 0)
        return;
    Socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // The descriptor exists only once the socket is connected, so Open calls this after the
    // connection stands.
    const int fd = int(Socket.socketDescriptor());
    if (fd < 0)
        return;
    int idle = Seconds;
    // Probes repeat at a third of the idle time: 30 seconds idle gives one every 10 seconds. For 1
    // or 2 seconds the division gives 0, so the interval is raised to 1.
    int interval = std::max(1, Seconds / 3);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}

// The digest a server answers for a file: the hex text in its reply.
QByteArray HexIn(const QByteArray &Text, int Length)
{
    // The word boundaries on both sides make the length exact: with 40 asked for, a run of 64 hex
    // digits does not match in part.
    const QRegularExpression hex(QStringLiteral("\\b([0-9A-Fa-f]{%1})\\b").arg(Length));
    QRegularExpressionMatchIterator it = hex.globalMatch(QString::fromLatin1(Text));
    // When several runs fit, the last one counts. The result is lower case, to compare with Qt's
    // hex output, and stays empty when nothing fits.
    QByteArray last;
    while (it.hasNext())
        last = it.next().captured(1).toLatin1().toLower();
    return last;
}

} // namespace

// Nothing is connected yet. Abort is kept as a pointer, so the flag has to outlive the session; it
// may be null, which turns the abort checks off.
TFtpBulkSession::TFtpBulkSession(TFtpBulkOptions Options, const std::atomic<bool> *Abort, TLog Log, TProgress Progress)
    : FOptions(std::move(Options)), FAbort(Abort), FLog(std::move(Log)), FProgress(std::move(Progress))
{
}

TFtpBulkSession::~TFtpBulkSession()
{
    // Drops the connection without QUIT, so destruction does not wait for a server. Close is the
    // orderly way out.
    if (FControl)
        FControl->abort();
}

bool TFtpBulkSession::IsOpen() const
{
    return FControl && FControl->state() == QAbstractSocket::ConnectedState;
}

void TFtpBulkSession::Lost(const QString &Why)
{
    // Queued replies and a half-read one belong to the dead connection; if they stayed, they could
    // answer commands on the next one. This method does not return: it throws with Lost set and
    // code 0, even when a 421 reply led here.
    if (FControl)
        FControl->abort();
    FControl.reset();
    FPending.clear();
    FReader = TFtpReplyReader();
    throw EFtpBulk(Why, 0, true);
}

void TFtpBulkSession::CheckAbort()
{
    // Lost stays false in this exception, as the control connection is still usable. Store relies
    // on that to send ABOR.
    if (FAbort && FAbort->load())
        throw EFtpBulk(QStringLiteral("Aborted by the user"), 0, false, true);
}

QByteArray TFtpBulkSession::Encode(const QString &Name) const
{
    return FUtf8 ? Name.toUtf8() : Name.toLatin1();
}

QString TFtpBulkSession::Decode(const QByteArray &Bytes) const
{
    return FUtf8 ? QString::fromUtf8(Bytes) : QString::fromLatin1(Bytes);
}

void TFtpBulkSession::SendLine(const QString &Line, const QString &ShownLine)
{
    if (!IsOpen())
        Lost(QStringLiteral("Not connected"));
    if (FLog)
        FLog(QStringLiteral("> ") + ShownLine);
    // Only the verb, up to the first space, is plain Latin-1; the rest goes through Encode with
    // its further spaces kept. "STOR a b.txt" splits into "STOR" and "a b.txt".
    QByteArray bytes = Line.left(Line.indexOf(u' ') < 0 ? Line.size() : Line.indexOf(u' ')).toLatin1();
    if (Line.indexOf(u' ') >= 0)
        bytes += ' ' + Encode(Line.mid(Line.indexOf(u' ') + 1));
    bytes += "\r\n";
    FControl->write(bytes);
    // A false answer alone does not prove a failure, as it also comes when nothing was left to
    // write. Only bytes still waiting make it one.
    if (!FControl->waitForBytesWritten(TimeOutMs()) && FControl->bytesToWrite() > 0)
        Lost(QStringLiteral("Connection lost while sending: ") + FControl->errorString());
}

TFtpReply TFtpBulkSession::ReadReply(int TimeOut)
{
    // A negative TimeOut stands for the session's own time-out.
    const int limit = TimeOut < 0 ? TimeOutMs() : TimeOut;
    QElapsedTimer waited;
    waited.start();
    // One read can complete several replies, say a 150 and its 226. They are queued, and a later
    // call then answers from the queue without touching the socket. The abort flag is not checked
    // here, which lets Store read the replies to ABOR while the flag is still set.
    while (FPending.isEmpty()) {
        if (!FControl)
            Lost(QStringLiteral("Not connected"));
        // waitForReadyRead reports only new data, so bytes already buffered have to be asked for
        // first or they could sit there until the time-out.
        if (FControl->bytesAvailable() == 0 && !FControl->waitForReadyRead(kSliceMs)) {
            if (FControl->state() != QAbstractSocket::ConnectedState)
                Lost(QStringLiteral("Connection closed by the server"));
            if (waited.elapsed() > limit)
                Lost(QStringLiteral("No answer from the server within %1 seconds").arg(limit / 1000));
            continue;
        }
        FPending += FReader.Feed(FControl->readAll());
    }
    const TFtpReply reply = FPending.takeFirst();
    FLastReply = Shown(reply).section(u'\n', -1);
    if (FLog)
        for (const QString &line : Shown(reply).split(u'\n'))
            FLog(QStringLiteral("< ") + line);
    // With 421 the server announces that it is closing the control connection, so the session is
    // dropped whatever command was waiting for an answer.
    if (reply.Code == 421)
        Lost(Shown(reply));
    return reply;
}

bool TFtpBulkSession::WaitForReply(int TimeOutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (FPending.isEmpty() && FControl && waited.elapsed() < TimeOutMs) {
        if (FControl->bytesAvailable() > 0 || FControl->waitForReadyRead(kSliceMs))
            FPending += FReader.Feed(FControl->readAll());
        else if (FControl->state() != QAbstractSocket::ConnectedState)
            break;
    }
    // Silence and a closed connection both give false instead of an exception. A reply that did
    // come is taken off the queue by ReadReply, which logs it and still throws on 421.
    if (FPending.isEmpty())
        return false;
    ReadReply();
    return true;
}

TFtpReply TFtpBulkSession::Command(const QString &Verb, const QString &Argument, bool Secret)
{
    // A line break in a file name would end the command early and turn the rest into a second
    // command. The check comes before anything is sent, so the connection stays in step.
    if (Argument.contains(u'\r') || Argument.contains(u'\n') || Argument.contains(QChar(0)))
        throw EFtpBulk(QStringLiteral("Refused a name with a line break: ") + Argument.simplified(), 0, false);
    const QString line = Argument.isEmpty() ? Verb : Verb + u' ' + Argument;
    SendLine(line, Secret ? Verb + QStringLiteral(" ****") : line);
    return ReadReply();
}

TFtpReply TFtpBulkSession::Expect(const QString &Verb, const QString &Argument, int Class, bool Secret)
{
    const TFtpReply reply = Command(Verb, Argument, Secret);
    // The first digit is the class: 226 / 100 = 2 for done, 350 / 100 = 3 for "go on with the next
    // command".
    if (reply.Code / 100 != Class)
        throw EFtpBulk(Shown(reply), reply.Code, false);
    return reply;
}

void TFtpBulkSession::Open()
{
    Close();
    FControl = std::make_unique<QTcpSocket>();
    FPending.clear();
    // All that was learned from the last server is forgotten. FCompressed matters most: a new
    // connection starts in stream mode, and a stale true would make SetMode skip a MODE Z that is
    // needed.
    FReader = TFtpReplyReader();
    FFeatures.clear();
    FUtf8 = FMlsd = FCompressed = FTypeSent = false;
    if (FLog)
        FLog(QStringLiteral("Connecting to %1:%2").arg(FOptions.Host).arg(FOptions.Port));
    FControl->connectToHost(FOptions.Host, quint16(FOptions.Port));
    QElapsedTimer waited;
    waited.start();
    while (!FControl->waitForConnected(kSliceMs)) {
        CheckAbort();
        if (FControl->state() == QAbstractSocket::UnconnectedState || waited.elapsed() > TimeOutMs()) {
            const QString why = FControl->errorString();
            FControl.reset();
            throw EFtpBulk(QStringLiteral("Cannot connect to %1:%2 - %3").arg(FOptions.Host).arg(FOptions.Port).arg(why), 0, true);
        }
    }
    SetKeepAlive(*FControl, FOptions.KeepAliveSeconds);
    // A server may send a preliminary 120 before its 220, so greetings are read until one is not
    // preliminary.
    TFtpReply greeting = ReadReply();
    while (greeting.Preliminary())
        greeting = ReadReply();
    if (!greeting.Completed())
        throw EFtpBulk(Shown(greeting), greeting.Code, false);
    // Without FEAT the feature list stays empty and Offers answers false throughout. That alone
    // gives LIST instead of MLSD and no HOST, UTF-8 switch, MODE Z, MFMT or digest check.
    if (!FOptions.NoFeat) {
        const TFtpReply features = Command(QStringLiteral("FEAT"));
        if (features.Completed())
            ReadFeatures(features);
    }
    if (Offers("HOST") && !FOptions.NoHost) {
        // A server that will not take the name still serves its default host.
        const TFtpReply host = Command(QStringLiteral("HOST"), FOptions.Host);
        if (FLog && host.Code >= 500)
            FLog(QStringLiteral("HOST refused, going on: ") + Shown(host));
    }
    TFtpReply user = Command(QStringLiteral("USER"), FOptions.User);
    // A server that needs no password completes the log-in at USER; PASS is sent only when it asks
    // for more with a 3xx reply.
    if (user.Intermediate())
        user = Command(QStringLiteral("PASS"), FOptions.Password, true);
    if (!user.Completed())
        throw EFtpBulk(Shown(user), user.Code, false);
    if (Offers("UTF8") && !FOptions.NoUtf8) {
        const TFtpReply utf8 = Command(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"));
        // With IgnoreUtf8 the command is still sent, but names stay Latin-1 on our side. The user
        // name and password went out before this point, so they are Latin-1 in either case.
        FUtf8 = utf8.Completed() && !FOptions.IgnoreUtf8;
    }
    // FEAT announces MLSD under the name MLST; there is no separate line for it.
    FMlsd = Offers("MLST");
    // Binary type keeps the server from converting line ends, which would upset sizes, resume
    // offsets and digests.
    Expect(QStringLiteral("TYPE"), QStringLiteral("I"), 2);
    FTypeSent = true;
}

void TFtpBulkSession::ReadFeatures(const TFtpReply &Reply)
{
    const QList<QByteArray> lines = Reply.Text.split('\n');
    // The first and last lines are the "211" frame, so a reply of four lines yields two features.
    // A reply of one or two lines yields none.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        FFeatures << QString::fromLatin1(lines[i]).trimmed().toUpper();
}

bool TFtpBulkSession::Offers(const char *Feature) const
{
    const QString wanted = QLatin1String(Feature);
    for (const QString &line : FFeatures)
        if (line == wanted || line.startsWith(wanted + u' '))
            return true;
    return false;
}

bool TFtpBulkSession::CanCompress(const QString &LocalPath, qint64 Size) const
{
    if (FOptions.NoZlib || FOptions.NoFeat || !Offers("MODE Z") || Size > FOptions.MaxCompressSize)
        return false;
    const QString suffix = QFileInfo(LocalPath).suffix().toLower();
    // Only the part after the last dot counts: "a.tar.gz" is looked up as ".gz" and goes
    // uncompressed. A name without a suffix may be compressed.
    return suffix.isEmpty() || !FOptions.NoCompressExtensions.contains(u'.' + suffix);
}

void TFtpBulkSession::Close()
{
    if (IsOpen()) {
        // A failing QUIT is of no interest here, but it may have gone through Lost and reset
        // FControl, hence the second test below.
        try {
            Command(QStringLiteral("QUIT"));
        } catch (const EFtpBulk &) {
        }
    }
    if (FControl)
        FControl->abort();
    FControl.reset();
}

std::unique_ptr<QTcpSocket> TFtpBulkSession::OpenData(const QString &Verb, const QString &Argument)
{
    auto data = std::make_unique<QTcpSocket>();
    const QHostAddress peer = FControl->peerAddress();
    std::unique_ptr<QTcpServer> listener;
    if (FOptions.Passive) {
        int port = -1;
        const bool v6 = peer.protocol() == QAbstractSocket::IPv6Protocol;
        // EPSV works for both address families and comes first. PASV can only describe an IPv4
        // address, so on IPv6 there is no second try.
        const TFtpReply epsv = Command(QStringLiteral("EPSV"));
        if (epsv.Code == 229)
            port = ExtendedPassivePort(epsv.Text);
        if (port < 0 && !v6) {
            const TFtpReply pasv = Expect(QStringLiteral("PASV"), {}, 2);
            port = PassivePort(pasv.Text);
        }
        // Also stops a 0, which toInt gives for a number too large to hold.
        if (port <= 0 || port > 65535)
            throw EFtpBulk(QStringLiteral("The server gave no data port"), 0, false);
        // The data goes to the control connection's peer, whatever address a reply names.
        data->connectToHost(peer, quint16(port));
        if (!data->waitForConnected(TimeOutMs()))
            throw EFtpBulk(QStringLiteral("Cannot open the data connection: ") + data->errorString(), 0, false);
    } else {
        // Port 0 lets the system pick a free one. The address is the local end of the control
        // connection, which the server can already reach.
        listener = std::make_unique<QTcpServer>();
        const QHostAddress local = FControl->localAddress();
        if (!listener->listen(local, 0))
            throw EFtpBulk(QStringLiteral("Cannot listen for the data connection: ") + listener->errorString(), 0, false);
        const quint16 port = listener->serverPort();
        TFtpReply reply;
        if (local.protocol() == QAbstractSocket::IPv4Protocol) {
            const quint32 a = local.toIPv4Address();
            reply = Command(QStringLiteral("PORT"), QStringLiteral("%1,%2,%3,%4,%5,%6")
                                                        .arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255)
                                                        .arg(port >> 8).arg(port & 255));
        } else {
            reply = Command(QStringLiteral("EPRT"), QStringLiteral("|2|%1|%2|").arg(local.toString()).arg(port));
        }
        if (!reply.Completed())
            throw EFtpBulk(Shown(reply), reply.Code, false);
    }
    // The listener or the passive connection is in place before the transfer command, since the
    // server uses it as soon as it accepts. Only a 1xx reply counts as a start; the closing reply
    // is left for the caller to read after the data has ended.
    const TFtpReply start = Command(Verb, Argument);
    if (!start.Preliminary())
        throw EFtpBulk(Shown(start), start.Code, false);
    if (listener) {
        QElapsedTimer waited;
        waited.start();
        while (!listener->waitForNewConnection(kSliceMs)) {
            CheckAbort();
            if (waited.elapsed() > TimeOutMs())
                throw EFtpBulk(QStringLiteral("The server did not open the data connection"), 0, false);
        }
        QTcpSocket *accepted = listener->nextPendingConnection();
        // The tolerant comparison treats an IPv4 address and its IPv6-mapped form as the same
        // peer.
        if (accepted->peerAddress().isEqual(peer, QHostAddress::TolerantConversion)) {
            // The socket is a child of the listener, which is destroyed on return. Without this it
            // would be deleted there and once more by the unique_ptr.
            accepted->setParent(nullptr);
            data.reset(accepted);
        } else {
            throw EFtpBulk(QStringLiteral("A data connection came from a stranger: ") + accepted->peerAddress().toString(), 0,
                           false);
        }
    }
    return data;
}

QList<TFtpRemoteEntry> TFtpBulkSession::ListFolder(const QString &Path, bool *Exists)
{
    if (Exists)
        *Exists = false;
    QByteArray bytes;
    {
        SetMode(false);   // listings are read as they come
        std::unique_ptr<QTcpSocket> data;
        try {
            data = OpenData(FMlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST"), Path);
        } catch (const EFtpBulk &error) {
            // A 5xx from OpenData becomes an empty list with Exists false. Other errors, such as a
            // 4xx or a lost connection with code 0, go on to the caller.
            if (error.Code() / 100 == 5)
                return {};   // no such folder (yet)
            throw;
        }
        QElapsedTimer idle;
        idle.start();
        // The server marks the end of a listing by closing the connection, so the loop runs until
        // it is closed and the buffer is empty. The timer restarts with each arrival and so limits
        // silence, not the total time.
        while (data->state() == QAbstractSocket::ConnectedState || data->bytesAvailable() > 0) {
            CheckAbort();
            if (data->waitForReadyRead(kSliceMs) || data->bytesAvailable() > 0) {
                bytes += data->readAll();
                idle.restart();
            } else if (idle.elapsed() > TimeOutMs()) {
                throw EFtpBulk(QStringLiteral("The listing stalled"), 0, false);
            }
        }
        bytes += data->readAll();
    }
    // The closing reply has to be taken even though the listing is complete, or the next command
    // would read it as its own answer.
    const TFtpReply done = ReadReply();
    if (!done.Completed())
        throw EFtpBulk(Shown(done), done.Code, false);
    if (Exists)
        *Exists = true;
    const TFtpListing listing = ParseListing(bytes, FMlsd, FUtf8, 0);
    QList<TFtpRemoteEntry> entries;
    const auto add = [&](const TFtpListingEntry &Entry) {
        TFtpRemoteEntry entry;
        entry.Name = Entry.Name;
        entry.IsFolder = Entry.IsFolder;
        entry.IsLink = Entry.IsLink;
        bool ok = false;
        // Text that is not a number, an empty one included, becomes -1, which stands for an
        // unknown size.
        entry.Size = Entry.Size.toLongLong(&ok);
        if (!ok)
            entry.Size = -1;
        entry.Modified = Entry.Modified;
        // MLSD gives its times in UTC, while the times of a LIST are the server's wall clock.
        entry.ExactTime = FMlsd && Entry.Modified.isValid();
        entries << entry;
    };
    for (const TFtpListingEntry &folder : listing.Folders)
        add(folder);
    for (const TFtpListingEntry &file : listing.Files)
        add(file);
    return entries;
}

qint64 TFtpBulkSession::Size(const QString &Path)
{
    const TFtpReply reply = Command(QStringLiteral("SIZE"), Path);
    if (reply.Code != 213)
        return -1;
    bool ok = false;
    // Skips the code and its space: "213 1048576" gives 1048576.
    const qint64 size = reply.Text.mid(4).trimmed().toLongLong(&ok);
    return ok ? size : -1;
}

QDateTime TFtpBulkSession::Modified(const QString &Path)
{
    const TFtpReply reply = Command(QStringLiteral("MDTM"), Path);
    if (reply.Code != 213)
        return {};
    // Takes exactly the 14 digits after "213 ", so a fraction of a second behind them is dropped.
    QDateTime time = QDateTime::fromString(QString::fromLatin1(reply.Text.mid(4, 14)), QStringLiteral("yyyyMMddHHmmss"));
    // The parsed time counts as local at first; this relabels the same digits as UTC without
    // shifting them.
    time.setTimeSpec(Qt::UTC);
    return time;
}

bool TFtpBulkSession::SetModified(const QString &Path, const QDateTime &Utc)
{
    if (!Offers("MFMT"))
        return false;
    // Time and path travel as one argument, time first. Spaces in the path do no harm, as SendLine
    // splits only at the first one.
    return Command(QStringLiteral("MFMT"), Utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + u' ' + Path).Completed();
}

void TFtpBulkSession::MakeFolder(const QString &Path)
{
    const TFtpReply reply = Command(QStringLiteral("MKD"), Path);
    if (reply.Completed())
        return;
    // It may be there already: a folder we can enter is good enough.
    const TFtpReply cwd = Command(QStringLiteral("CWD"), Path);
    // The error reported is that of MKD, which tells why the folder could not be made. When CWD
    // succeeds, it has also made this folder the working directory, from which the server resolves
    // relative paths.
    if (!cwd.Completed())
        throw EFtpBulk(Shown(reply), reply.Code, false);
}

void TFtpBulkSession::Delete(const QString &Path)
{
    Expect(QStringLiteral("DELE"), Path, 2);
}

bool TFtpBulkSession::TryDelete(const QString &Path)
{
    try {
        return IsOpen() && Command(QStringLiteral("DELE"), Path).Completed();
    } catch (const EFtpBulk &) {
        return false;
    }
}

void TFtpBulkSession::Rename(const QString &From, const QString &To)
{
    // The server holds the old name only for the command that directly follows, so nothing may be
    // sent between these two.
    Expect(QStringLiteral("RNFR"), From, 3);
    Expect(QStringLiteral("RNTO"), To, 2);
}

void TFtpBulkSession::SetMode(bool Compressed)
{
    if (Compressed == FCompressed)
        return;
    // The mode lasts across files, so it is sent only on a change. FCompressed follows after the
    // server agreed; if it refuses, Expect throws and the flag still matches the server.
    Expect(QStringLiteral("MODE"), Compressed ? QStringLiteral("Z") : QStringLiteral("S"), 2);
    FCompressed = Compressed;
}

// With a limit, pieces of a tenth of a second's worth keep the pace even.
qint64 TFtpBulkSession::PieceBytes() const
{
    // A limit of 100,000 bytes a second gives pieces of 10,000. At 1,000,000 the tenth is 100,000
    // and is cut to 65,536; at 1,000 it is 100 and is raised to 512.
    return FOptions.BandwidthBytesPerSecond > 0 ? std::clamp<qint64>(FOptions.BandwidthBytesPerSecond / 10, 512, kChunk)
                                                : kChunk;
}

void TFtpBulkSession::Throttle(qint64 Sent, qint64 ElapsedMs)
{
    if (FOptions.BandwidthBytesPerSecond <= 0)
        return;
    // Compares the time the bytes should have taken with the time they took: 50,000 bytes at
    // 100,000 a second are due at 500 ms, so after 420 ms it sleeps 80. Both arguments are totals,
    // so a sleep that overruns shortens later ones. One sleep lasts a slice at most, so the caller
    // soon gets back to its abort check.
    const qint64 dueMs = Sent * 1000 / FOptions.BandwidthBytesPerSecond;
    if (dueMs > ElapsedMs)
        QThread::msleep(quint64(std::min<qint64>(dueMs - ElapsedMs, kSliceMs)));
}

// The kernel copies the file's pages to the socket itself: no copy through our buffers, which
// keeps a large plain upload at the pace of the link.
bool TFtpBulkSession::SendFileDirect(QTcpSocket &Data, QFile &Source)
{
    const int socket = int(Data.socketDescriptor());
    const int file = Source.handle();
    // Bytes still in Qt's buffer would be overtaken by writes made straight to the descriptor, so
    // such a socket is left to the buffered path.
    if (socket < 0 || file < 0 || Data.bytesToWrite() > 0)
        return false;
    const qint64 piece = PieceBytes();
    // sendfile cannot be told to leave SIGPIPE out, as send can: this thread holds the signal
    // back while it sends, and takes away the one a broken connection raised.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    // Runs on exceptions too. The pending signal is taken before the old mask returns; the other
    // way round it would be delivered at that moment, and by default that ends the process.
    const auto restore = qScopeGuard([&] {
        const timespec none{};
        while (sigtimedwait(&pipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    });
    // sendfile advances this variable and not the file's own position. It starts at the position
    // Store may have set for a resume, and the buffered path can still begin at the same place
    // after a false. fileBytes counts from 0 even then.
    off_t offset = off_t(Source.pos());
    qint64 fileBytes = 0;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer stalled;
    stalled.start();
    for (;;) {
        CheckAbort();
        const ssize_t n = ::sendfile(socket, file, &offset, size_t(piece));
        if (n > 0) {
            fileBytes += n;
            FBytesSent += n;
            if (FProgress)
                FProgress(fileBytes);
            Throttle(fileBytes, clock.elapsed());
            stalled.restart();
            continue;
        }
        if (n == 0)
            return true;   // the end of the file
        // Kept at once, as later calls may overwrite errno.
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // The socket's send buffer is full: wait for room, one slice at most, then check for
            // an abort and for a stall.
            pollfd ready{socket, POLLOUT, 0};
            ::poll(&ready, 1, kSliceMs);
            if (stalled.elapsed() > TimeOutMs())
                throw EFtpBulk(QStringLiteral("The data connection stalled"), 0, false);
            continue;
        }
        // Falling back is possible only while nothing was sent. After that, SendData would start
        // from the old position and send the same bytes twice.
        if ((error == EINVAL || error == ENOSYS) && fileBytes == 0)
            return false;   // a file the kernel cannot send this way
        throw EFtpBulk(QStringLiteral("The data connection broke: ") + QString::fromLocal8Bit(std::strerror(error)), 0, false);
    }
}

void TFtpBulkSession::SendData(QTcpSocket &Data, QFile &Source, bool Compressed)
{
    if (!Compressed && SendFileDirect(Data, Source))
        return;
    const qint64 piece = PieceBytes();
    // The fastest level: on a link fast enough for the compression time to matter, it keeps
    // the transfer at the network's pace; level 6 packs text about a fifth tighter at three
    // times the CPU time.
    z_stream zs{};
    if (Compressed && deflateInit(&zs, Z_BEST_SPEED) != Z_OK)
        throw EFtpBulk(QStringLiteral("Cannot start compression"), 0, false);
    const auto endStream = qScopeGuard([&] {
        if (Compressed)
            deflateEnd(&zs);
    });
    QByteArray buffer(piece, Qt::Uninitialized);
    // Sized for the worst case of one piece, so a single pass of the deflate loop is normally
    // enough.
    QByteArray packed(int(deflateBound(&zs, uLong(piece)) + 64), Qt::Uninitialized);
    QElapsedTimer clock;
    clock.start();
    qint64 fileBytes = 0;
    const auto write = [&](const char *Bytes, qint64 Length) {
        qint64 done = 0;
        while (done < Length) {
            const qint64 n = Data.write(Bytes + done, Length - done);
            if (n < 0)
                throw EFtpBulk(QStringLiteral("The data connection broke: ") + Data.errorString(), 0, false);
            done += n;
            // QTcpSocket takes any amount into its own buffer, so without this wait a slow link
            // would pull much of the file into memory.
            DrainData(Data, 4 * kChunk);
        }
    };
    bool finished = false;
    while (!finished) {
        CheckAbort();
        const qint64 n = Source.read(buffer.data(), piece);
        if (n < 0)
            throw EFtpBulk(QStringLiteral("Cannot read ") + Source.fileName() + QStringLiteral(": ") + Source.errorString(), 0,
                           false);
        // A file that is an exact multiple of the piece shows its end only by a read of 0 bytes.
        // With pieces of 65,536 a file of 131,072 takes three passes, the last one empty. That
        // pass is still needed under compression, as Z_FINISH writes the end of the stream; the
        // same holds for an empty file.
        finished = n < piece && Source.atEnd();
        if (n == 0)
            finished = true;
        fileBytes += n;
        if (Compressed) {
            zs.next_in = reinterpret_cast<Bytef *>(buffer.data());
            zs.avail_in = uInt(n);
            do {
                zs.next_out = reinterpret_cast<Bytef *>(packed.data());
                zs.avail_out = uInt(packed.size());
                deflate(&zs, finished ? Z_FINISH : Z_NO_FLUSH);
                // A full output buffer means deflate may hold more, so it is called again until
                // room is left over. A call that produced nothing writes nothing.
                write(packed.constData(), packed.size() - qint64(zs.avail_out));
            } while (zs.avail_out == 0);
        } else {
            write(buffer.constData(), n);
        }
        // Progress, totals and the bandwidth limit count bytes of the file, before compression.
        FBytesSent += n;
        if (FProgress)
            FProgress(fileBytes);
        Throttle(fileBytes, clock.elapsed());
    }
    // Errors on the last buffered bytes have to show up here, before Store closes the connection.
    DrainData(Data, 0);
}

// Waits until at most Left bytes wait to be written. A peer that takes nothing for the whole
// time-out is taken for gone, as a dead host sends no reset.
void TFtpBulkSession::DrainData(QTcpSocket &Data, qint64 Left)
{
    QElapsedTimer stalled;
    stalled.start();
    // Holds the lowest backlog seen so far. Only a drop below it counts as progress and restarts
    // the stall timer.
    qint64 waiting = Data.bytesToWrite();
    while (Data.bytesToWrite() > Left) {
        CheckAbort();
        if (!Data.waitForBytesWritten(kSliceMs) && Data.state() != QAbstractSocket::ConnectedState)
            throw EFtpBulk(QStringLiteral("The data connection broke: ") + Data.errorString(), 0, false);
        if (Data.bytesToWrite() < waiting) {
            waiting = Data.bytesToWrite();
            stalled.restart();
        } else if (stalled.elapsed() > TimeOutMs()) {
            throw EFtpBulk(QStringLiteral("The data connection stalled"), 0, false);
        }
    }
}

qint64 TFtpBulkSession::Store(const QString &LocalPath, const QString &RemotePath, qint64 From, bool Append, bool Compress)
{
    QFile source(LocalPath);
    if (!source.open(QIODevice::ReadOnly))
        throw EFtpBulk(QStringLiteral("Cannot open ") + LocalPath + QStringLiteral(": ") + source.errorString(), 0, false);
    const bool compressed = Compress && From == 0 && CanCompress(LocalPath, source.size());
    FLastStoreCompressed = compressed;
    // Called for plain files as well, to leave MODE Z if the file before this one used it.
    SetMode(compressed);
    if (From > 0 && !source.seek(From))
        throw EFtpBulk(QStringLiteral("Cannot seek in ") + LocalPath, 0, false);
    if (From > 0 && !Append)
        Expect(QStringLiteral("REST"), QString::number(From), 3);
    const qint64 before = FBytesSent;
    std::unique_ptr<QTcpSocket> data =
        OpenData(From > 0 && Append ? QStringLiteral("APPE") : QStringLiteral("STOR"), RemotePath);
    try {
        SendData(*data, source, compressed);
    } catch (const EFtpBulk &error) {
        // Closing the data connection makes the server end the transfer and send its reply. That
        // reply is read below to keep the control connection in step for the next file.
        data->abort();
        if (!IsOpen())
            throw;
        if (error.Aborted()) {
            // ABOR ends the transfer at once; the server answers 426 and then 226, or only 226.
            // Two replies follow: the store's end (426, or 226 when the server took the closed
            // connection for the end of the file) and ABOR's own.
            SendLine(QStringLiteral("ABOR"), QStringLiteral("ABOR"));
            ReadReply();
            // The second reply gets only five seconds, as it may not come at all.
            WaitForReply(5000);
            throw;
        }
        ReadReply();
        throw;
    }
    // In stream mode the close is the end-of-file mark. Reading the reply first would leave both
    // sides waiting for each other.
    data->disconnectFromHost();
    if (data->state() != QAbstractSocket::UnconnectedState)
        data->waitForDisconnected(TimeOutMs());
    const TFtpReply done = ReadReply();
    if (!done.Completed())
        throw EFtpBulk(Shown(done), done.Code, false);
    return FBytesSent - before;
}

bool TFtpBulkSession::Verify(const QString &LocalPath, const QString &RemotePath)
{
    if (FOptions.NoDigest)
        return true;
    QCryptographicHash::Algorithm algorithm;
    QString verb;
    int length = 0;
    // The first method offered wins. Its digest length tells HexIn what to look for and, when it
    // is 8, selects the CRC further down.
    if (Offers("HASH")) {
        verb = QStringLiteral("HASH");
        algorithm = QCryptographicHash::Sha1;   // the default of the HASH extension
        length = 40;
    } else if (Offers("XMD5")) {
        verb = QStringLiteral("XMD5");
        algorithm = QCryptographicHash::Md5;
        length = 32;
    } else if (Offers("XCRC")) {
        verb = QStringLiteral("XCRC");
        length = 8;
    } else {
        return true;
    }
    const TFtpReply reply = Command(verb, RemotePath);
    if (!reply.Completed())
        return true;   // the server could not tell: nothing to compare with
    if (verb == QLatin1String("HASH")) {
        // The reply names the algorithm the server chose.
        const QByteArray text = reply.Text.toUpper();
        if (text.contains("SHA-256")) {
            algorithm = QCryptographicHash::Sha256;
            length = 64;
        } else if (text.contains("SHA-512")) {
            algorithm = QCryptographicHash::Sha512;
            length = 128;
        } else if (text.contains("MD5")) {
            algorithm = QCryptographicHash::Md5;
            length = 32;
        } else if (text.contains("CRC32")) {
            length = 8;
        }
    }
    QFile file(LocalPath);
    // A local file that cannot be read counts as a mismatch.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray local;
    if (length == 8) {
        uLong crc = crc32(0, nullptr, 0);
        QByteArray piece;
        while (!(piece = file.read(kChunk)).isEmpty())
            crc = crc32(crc, reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size()));
        // Leading zeros are put back to match an eight-digit answer: 1a2b becomes 00001a2b.
        local = QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0');
    } else {
        QCryptographicHash hash(algorithm);
        hash.addData(&file);
        local = hash.result().toHex();
    }
    const QByteArray remote = HexIn(reply.Text, length);
    // A reply without a digest of the expected length passes, so true means that no difference was
    // found, not that a comparison took place.
    return remote.isEmpty() || remote == local;
}

} // namespace platform::ftp
