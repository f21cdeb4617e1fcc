/*
 * Runs an FTP client without blocking: a public command checks that it may run, marks the object
 * busy and sends its first line, and each reply calls the one handler in FOnReply, which sends the
 * next. A transfer ends when both the final reply and the data channel are done, in either order.
 * Complete or Fail then clears the busy state and raises the events. FSession changes whenever a
 * connection is given up, so late callbacks can tell they are stale, and since event handlers may
 * destroy the object, QPointer guards stand around many of the calls.
 */
#include "MFtp.h"

#include "Clock.h"
#include "CodePage.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcFtp, "pendrel.ftp")

using namespace platform::ftp;
using platform::ftp::TFtpDataChannel;
using platform::ftp::TFtpDownloadFile;

namespace {

// Of a multi-line reply only the last line is shown; it still carries the code.
QString ReplyMessage(const TFtpReply &Reply) { return QString::fromUtf8(Reply.Text).section(u'\n', -1); }

// The folder of a 257 reply: "path" with doubled quotes for quotes in it.
QByteArray QuotedPath(const QByteArray &Text)
{
    const qsizetype open = Text.indexOf('"');
    if (open < 0)
        return {};
    QByteArray path;
    for (qsizetype i = open + 1; i < Text.size(); ++i) {
        if (Text[i] == '"') {
            // A doubled quote is one quote of the path and a single one ends it: 257 "/a ""b"""
            // gives /a "b". Text that runs out before the closing quote gives an empty result.
            if (i + 1 < Text.size() && Text[i + 1] == '"') {
                path += '"';
                ++i;
                continue;
            }
            return path;
        }
        path += Text[i];
    }
    return {};
}

// The port of "229 Entering Extended Passive Mode (|||6446|)"; 0 when malformed.
quint16 ExtendedPassivePort(const QByteArray &Text)
{
    const qsizetype open = Text.indexOf('(');
    const qsizetype close = Text.indexOf(')', open);
    // At least four characters must stand between the brackets, which also makes inner[0] below
    // valid.
    if (open < 0 || close < open + 5)
        return 0;
    const QByteArray inner = Text.mid(open + 1, close - open - 1);
    const char d = inner[0];
    // The separator is whatever character comes first. "|||6446|" splits into five parts, three
    // empty, then 6446, then empty, so the port is part 3.
    const QList<QByteArray> parts = inner.split(d);
    if (parts.size() != 5)
        return 0;
    bool ok = false;
    const uint port = parts[3].toUInt(&ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : 0;
}

// The port of "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" and the host it names.
quint16 PassivePort(const QByteArray &Text, QString &NamedHost)
{
    // The brackets are not part of the pattern, so a reply that leaves them out is read too.
    static const QRegularExpression numbers(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
    const QRegularExpressionMatch m = numbers.match(QString::fromLatin1(Text));
    if (!m.hasMatch())
        return 0;
    NamedHost = QStringLiteral("%1.%2.%3.%4").arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
    const uint hi = m.captured(5).toUInt(), lo = m.captured(6).toUInt();
    if (hi > 255 || lo > 255 || (hi == 0 && lo == 0))
        return 0;
    // The port comes as two bytes: 6,78 is 6 * 256 + 78 = 1614.
    return quint16(hi * 256 + lo);
}

// "150 Opening BINARY mode data connection for x (1234 bytes)."
QString SizeInPreliminary(const QByteArray &Text)
{
    static const QRegularExpression bytes(QStringLiteral("\\((\\d+) bytes\\)"));
    const QRegularExpressionMatch m = bytes.match(QString::fromLatin1(Text));
    // Servers word this line freely; an empty result means no size was given, and the caller then
    // raises no size event.
    return m.hasMatch() ? m.captured(1) : QString();
}

// Makes line breaks and NUL visible, so a refused name still takes one line in the log.
QString Shown(const QString &Value)
{
    QString v = Value;
    v.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n")).replace(QChar(0), QStringLiteral("\\0"));
    return v;
}

} // namespace

TMFtp::TMFtp(QObject *AOwner) : TComponent(AOwner)
{
    // This timer drives the timeouts, the wait between connection attempts and the keep-alive.
    // ConnectAttempt starts it, and ConnectFailed without retries left or DropConnection stops it.
    FHeartbeat.setInterval(50);
    connect(&FHeartbeat, &QTimer::timeout, this, &TMFtp::Heartbeat);
}

TMFtp::~TMFtp()
{
    // The views go first, so nothing below can call into them. The socket is disconnected before
    // abort, whose signals would otherwise reach an object already being destroyed.
    FViews.clear();
    FSession++;
    EndTransfer();
    if (FControl) {
        FControl->disconnect(this);
        FControl->abort();
    }
}

bool TMFtp::Connected() const { return FControl && FControl->state() == QAbstractSocket::ConnectedState; }

int TMFtp::RegisterView(TViewNotifications Notifications)
{
    // Handles count up and are not reused, so an old handle cannot remove a later view.
    const int handle = FNextView++;
    FViews.emplace(handle, std::move(Notifications));
    return handle;
}

void TMFtp::UnregisterView(int Handle) { FViews.erase(Handle); }

// ---------------------------------------------------------------- events and log

void TMFtp::Log(const QString &Line)
{
    // A slot on LogLine may destroy this object. After the check the listeners are copied, and the
    // loop works on the copy alone, so a listener may unregister itself or others; one removed
    // meanwhile still gets this line.
    const QPointer<TMFtp> self(this);
    emit LogLine(Line);
    if (!self)
        return;
    std::vector<std::function<void(const QString &)>> listeners;
    for (const auto &[handle, view] : FViews)
        if (view.Message)
            listeners.push_back(view.Message);
    for (const auto &listener : listeners)
        listener(Line);
}

// False means that the handler destroyed this object, and the caller must then return without
// touching a member. An exception from a handler is logged and does not stop the command in
// progress.
bool TMFtp::RaiseNotify(const TMethod &Event)
{
    const QPointer<TMFtp> self(this);
    try {
        Event.Invoke<TNotifyEvent>(this);
    } catch (const std::exception &e) {
        qCWarning(lcFtp, "%s failed: %s", qPrintable(Event.Name()), e.what());
    } catch (...) {
        qCWarning(lcFtp, "%s failed", qPrintable(Event.Name()));
    }
    return !self.isNull();
}

void TMFtp::RaiseInfo(TFtpInfo Info, const QString &Message)
{
    try {
        FOnFtpInfo.Invoke<TFtpInfoEvent>(this, Info, Message);
    } catch (const std::exception &e) {
        qCWarning(lcFtp, "%s failed: %s", qPrintable(FOnFtpInfo.Name()), e.what());
    }
}

void TMFtp::RaiseError(int Code, const QString &Message)
{
    // Gives no sign when the handler destroyed the object, which is why Fail, ConnectionLost and
    // UploadFailed hold a QPointer across the call.
    try {
        FOnFtpError.Invoke<TFtpErrorEvent>(this, Code, Message);
    } catch (const std::exception &e) {
        qCWarning(lcFtp, "%s failed: %s", qPrintable(FOnFtpError.Name()), e.what());
    }
}

void TMFtp::NotifyListing()
{
    // Copied for the same reason as in Log: a listener may register or unregister views while the
    // others are being called.
    std::vector<std::function<void()>> listeners;
    for (const auto &[handle, view] : FViews)
        if (view.ListingDone)
            listeners.push_back(view.ListingDone);
    const QPointer<TMFtp> self(this);
    for (const auto &listener : listeners) {
        listener();
        if (!self)
            return;
    }
}

// ---------------------------------------------------------------- starting and ending commands

bool TMFtp::Begin(const char *What)
{
    // A keep-alive on its way is not a reason to refuse; Start makes the command wait for its
    // reply.
    if (FBusy || FConnecting || FWaitingRetry) {
        Log(QStringLiteral("Refused %1: another command is running").arg(QLatin1String(What)));
        return false;
    }
    return true;
}

bool TMFtp::RequireLogin(const char *What)
{
    // Both are asked: a socket can be connected during log-in, and the flag stays set until the
    // loss of the socket has been handled.
    if (FLoggedIn && Connected())
        return true;
    Log(QStringLiteral("Refused %1: not connected").arg(QLatin1String(What)));
    return false;
}

bool TMFtp::CheckName(const QString &Name)
{
    // A line break would end the command line early and make the server read the rest of the name
    // as a command of its own.
    if (!Name.contains(u'\r') && !Name.contains(u'\n') && !Name.contains(QChar(0)))
        return true;
    const QString message = QStringLiteral("Refused the name \"%1\": it holds a line break or NUL").arg(Shown(Name));
    Log(message);
    RaiseError(0, message);
    return false;
}

bool TMFtp::Start(TStep Step)
{
    FBusy = true;
    // True still means that the command was accepted, even if the handler destroyed the object.
    if (!RaiseNotify(FOnFtpBusy))
        return true;
    // There is a single reply handler. Sending now would overwrite the NOOP's, and the NOOP's
    // reply would then be taken for this command's answer.
    if (FInternalNoop)
        FAfterNoop = std::move(Step);   // the keep-alive's reply comes first
    else
        Step();
    return true;
}

void TMFtp::Complete(const TMethod &Event)
{
    // The busy flag falls before the event, so the handler can start the next command at once. If
    // it did, FBusy is set again and the ready event is left to that command.
    EndTransfer();
    FBusy = false;
    Touch();
    if (!RaiseNotify(Event))
        return;
    if (!FBusy)
        RaiseNotify(FOnFtpReady);
}

void TMFtp::Fail(int Code, const QString &Message)
{
    Log(Message);
    EndTransfer();
    // Queued uploads go with the failed command. UploadFailed comes here only when the queue is
    // already empty, so one bad file does not cancel the others.
    FUploads.clear();
    FBusy = false;
    Touch();
    const QPointer<TMFtp> self(this);
    RaiseError(Code, Message);
    if (self && !FBusy)
        RaiseNotify(FOnFtpReady);
}

// ---------------------------------------------------------------- the control connection

void TMFtp::Touch() { FActivityTick = platform::GetTickCount(); }

QByteArray TMFtp::Encode(const QString &Name) const
{
    // Names go out as UTF-8 once FEAT has named it, and before that in the ANSI code page. Decode
    // uses the same rule, so a name from the server is sent back in the same form.
    return FUtf8 ? platform::EncodeUtf8Lossless(Name) : platform::EncodeCodePage(Name, platform::AnsiCodePage());
}

QString TMFtp::Decode(const QByteArray &Bytes) const
{
    return FUtf8 ? platform::DecodeUtf8Lossless(Bytes) : platform::DecodeCodePage(Bytes, platform::AnsiCodePage());
}

bool TMFtp::Login()
{
    if (!Begin("log-in"))
        return false;
    // The values are checked before an existing connection is dropped, so a refused log-in leaves
    // that connection standing.
    for (const QString *value : {&FServer, &FUsername, &FInitialDirectory, &FProxyServer, &FProxyUsername})
        if (!CheckName(*value))
            return false;
    for (const QString *secret : {&FPassword, &FProxyPassword}) {
        if (secret->contains(u'\r') || secret->contains(u'\n') || secret->contains(QChar(0))) {
            // The message leaves the value out, unlike CheckName's, because it goes to the log.
            const QString message = QStringLiteral("Refused the password: it holds a line break or NUL");
            Log(message);
            RaiseError(0, message);
            return false;
        }
    }
    if (FControl)
        DropConnection();
    FAttempt = 0;
    // Stays set through retries, greeting and log-in until Complete or Fail, so Begin refuses
    // other commands for that time.
    FBusy = true;
    if (!RaiseNotify(FOnFtpBusy))
        return true;
    ConnectAttempt();
    return true;
}

void TMFtp::ConnectAttempt()
{
    // A proxy needs both a kind and a server name; otherwise the site is called directly.
    const bool viaProxy = FProxyType != proxyNone && !FProxyServer.trimmed().isEmpty();
    const QString host = viaProxy ? FProxyServer.trimmed() : FServer.trimmed();
    const int port = viaProxy ? FProxyPort : FPort;
    // The site's name and not the proxy's, in lower case because it becomes part of the cache key,
    // which compares hosts exactly.
    FHost = FServer.trimmed().toLower();
    // What an earlier server supported says nothing about this one: features, refused commands and
    // the transfer type are learned anew with each connection.
    FUtf8 = FMlst = FNoEpsv = FNoEprt = false;
    FTypeSent = -1;
    FSystem.clear();
    FCurrentDirectory.clear();
    // Half a reply left from an earlier socket must not run into the new greeting.
    FReader = TFtpReplyReader();
    FControl = new QTcpSocket(this);
    // The error callback keeps the number of its own attempt and does nothing once another session
    // has begun.
    const quint64 session = FSession;
    connect(FControl, &QTcpSocket::connected, this, &TMFtp::ControlConnected);
    connect(FControl, &QTcpSocket::readyRead, this, &TMFtp::ControlReadable);
    connect(FControl, &QTcpSocket::disconnected, this, &TMFtp::ControlClosed);
    connect(FControl, &QTcpSocket::errorOccurred, this, [this, session] {
        if (session != FSession || !FControl)
            return;
        // Before the connection stands, an error may lead to a retry. After that, a close by the
        // server is left to the disconnected signal, so it is not reported here as well.
        if (FConnecting)
            ConnectFailed(FControl->errorString());
        else if (FControl->error() != QAbstractSocket::RemoteHostClosedError)
            ConnectionLost(FControl->errorString());
    });
    FConnecting = true;
    Touch();
    FHeartbeat.start();
    Log(QStringLiteral("Connecting to %1:%2%3").arg(host).arg(port).arg(viaProxy ? QStringLiteral(" (proxy)") : QString()));
    FControl->connectToHost(host, quint16(port));
}

void TMFtp::ConnectFailed(const QString &Reason)
{
    // An error, a close and the timeout can each report the same attempt; the first one clears the
    // flag and later ones end here.
    if (!FConnecting)
        return;
    FConnecting = false;
    FSession++;
    if (FControl) {
        // Disconnected first, so abort cannot call back into this function. deleteLater because
        // the socket may be the sender of the signal being handled.
        FControl->disconnect(this);
        FControl->abort();
        FControl->deleteLater();
        FControl = nullptr;
    }
    Log(QStringLiteral("Cannot connect: %1").arg(Reason));
    // With 3 retries there are up to four attempts: the first, then one each for FAttempt at 1, 2
    // and 3. The heartbeat keeps running during the wait, as it starts the next attempt.
    if (FAttempt < FRetries) {
        ++FAttempt;
        FWaitingRetry = true;
        FRetryTick = platform::GetTickCount();
        Log(QStringLiteral("Retrying in %1 s (%2 of %3)").arg(FRetryInterval).arg(FAttempt).arg(FRetries));
        return;
    }
    FHeartbeat.stop();
    Fail(0, QStringLiteral("Cannot connect to %1: %2").arg(FServer, Reason));
}

void TMFtp::ControlConnected()
{
    FConnecting = false;
    // Commands are short lines that wait for an answer, so they should leave at once and not be
    // gathered into bigger packets.
    FControl->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Touch();
    // The greeting comes without a command, so its handler is set here and not through Send.
    FOnReply = [this](const TFtpReply &Reply) { Greeted(Reply); };
}

void TMFtp::ControlReadable()
{
    if (!FControl)
        return;
    // One read may bring several replies, and a handler or log listener may end the session in
    // between. The remaining ones then belong to a dead connection and are dropped.
    const quint64 session = FSession;
    const QPointer<TMFtp> self(this);
    const QList<TFtpReply> replies = FReader.Feed(FControl->readAll());
    for (const TFtpReply &reply : replies) {
        Touch();
        for (const QByteArray &line : reply.Text.split('\n'))
            Log(Decode(line));
        if (!self || session != FSession)
            return;
        // 421 may come at any time, whether or not a command is waiting, so it is handled before
        // the waiting handler is looked at.
        if (reply.Code == 421) {
            ConnectionLost(QStringLiteral("The server closed the session: %1").arg(ReplyMessage(reply)));
            return;
        }
        // A 1xx reply does not use up the handler; the final reply to the same command still has
        // to come.
        if (reply.Preliminary()) {
            if (FTransfer != TTransfer::None) {
                // Servers read an upload only once they have said so.
                if (FTransfer == TTransfer::Upload && FData && !FTransferStarted)
                    FData->Send(FUploadFile.get(), FTransferMode == tmAscii);
                // TransferFailed reads this flag: once the server has begun an upload, a failure
                // is no longer taken for a refusal of the temporary name.
                FTransferStarted = true;
                const QString size = FTransfer == TTransfer::Download ? SizeInPreliminary(reply.Text) : QString();
                if (!size.isEmpty())
                    RaiseInfo(ftpFileSize, size);
            }
            continue;
        }
        if (!FOnReply)
            continue;   // nothing asked for it
        // Taken out before the call, because the handler usually sends the next command and so
        // sets a new FOnReply. Clearing it after the call would lose that one.
        TReplyHandler handler = std::move(FOnReply);
        FOnReply = nullptr;
        handler(reply);
        if (!self || session != FSession)
            return;
    }
}

void TMFtp::ControlClosed()
{
    if (FConnecting) {
        ConnectFailed(QStringLiteral("the connection was closed"));
        return;
    }
    ConnectionLost(QStringLiteral("The server closed the connection"));
}

void TMFtp::ConnectionLost(const QString &Reason)
{
    // Does nothing when the connection has already been dropped, so one loss is reported once.
    if (!FControl)
        return;
    // Both flags are read before DropConnection clears them. After QUIT a close by the server is
    // the expected end, so it is neither logged nor raised as an error.
    const bool quitting = FQuitting;
    const bool wasBusy = FBusy && !quitting;
    if (!quitting)
        Log(Reason);
    DropConnection();
    const QPointer<TMFtp> self(this);
    if (wasBusy) {
        RaiseError(0, Reason);
        if (!self)
            return;
    }
    // Raised for an idle connection too, where no command exists to fail.
    RaiseNotify(FOnFtpQuit);
}

void TMFtp::DropConnection()
{
    // Callbacks that hold the old number become stale from here on.
    FSession++;
    FHeartbeat.stop();
    // A running reply handler may call this function: ControlReadable has moved it out, so
    // clearing FOnReply does not destroy code that is still executing.
    FOnReply = nullptr;
    FConnecting = FWaitingRetry = FInternalNoop = FQuitting = false;
    FAfterNoop = nullptr;
    EndTransfer();
    FUploads.clear();
    if (FControl) {
        FControl->disconnect(this);
        // Discards what is unsent and closes at once. The signals are already cut off, so
        // ControlClosed is not entered.
        FControl->abort();
        FControl->deleteLater();
        FControl = nullptr;
    }
    FReader = TFtpReplyReader();
    FLoggedIn = false;
    FBusy = false;
    FTypeSent = -1;
}

void TMFtp::Send(const QString &Command, const QString &Argument, TReplyHandler OnReply, bool Secret)
{
    // The server gets the encoded argument, and the log the readable one or stars for a secret.
    SendRaw(Command, Encode(Argument), Secret ? QStringLiteral("****") : Argument, std::move(OnReply));
}

void TMFtp::SendRaw(const QString &Command, const QByteArray &Argument, const QString &ShownArgument, TReplyHandler OnReply)
{
    QByteArray line = Command.toLatin1();
    // No blank follows a command without an argument.
    if (!Argument.isEmpty())
        line += ' ' + Argument;
    line += "\r\n";
    Log(ShownArgument.isEmpty() ? Command : Command + u' ' + ShownArgument);
    // Replaces whatever handler was set, so the reply to the previous command must have arrived.
    // Abort is the exception and sends two lines whose replies share one handler.
    FOnReply = std::move(OnReply);
    Touch();
    if (FControl)
        FControl->write(line);
}

void TMFtp::Heartbeat()
{
    const platform::TTickCount now = platform::GetTickCount();
    if (FWaitingRetry) {
        // Ticks are milliseconds and the settings seconds: an interval of 5 waits for 5000 ticks.
        if (platform::TicksBetween(FRetryTick, now) >= quint32(FRetryInterval) * 1000u) {
            FWaitingRetry = false;
            ConnectAttempt();
        }
        return;
    }
    // A data channel that is still open counts as waiting, and each Progress signal calls Touch,
    // so a long transfer times out only when no bytes move.
    const bool transferring = FTransfer != TTransfer::None && FData && !FDataDone;
    const bool waiting = FConnecting || FOnReply || transferring;
    // The time runs from the last activity and not from the start of the command; 0 turns the
    // timeout off.
    if (waiting && FTimeOut > 0 && platform::TicksBetween(FActivityTick, now) >= quint32(FTimeOut) * 1000u) {
        const QString reason = QStringLiteral("No answer within %1 s").arg(FTimeOut);
        if (FConnecting)
            ConnectFailed(reason);
        else
            ConnectionLost(reason);
        return;
    }
    // The keep-alive goes out only on an idle, logged-in connection, where no reply handler can be
    // overwritten.
    if (FLoggedIn && !FBusy && !FInternalNoop && !waiting && FNoopInterval > 0
        && platform::TicksBetween(FActivityTick, now) >= quint32(FNoopInterval) * 1000u) {
        FInternalNoop = true;
        Send(QStringLiteral("NOOP"), QString(), [this](const TFtpReply &) {
            // Cleared before the held step runs, since that step sends commands of its own.
            FInternalNoop = false;
            if (FAfterNoop) {
                // Emptied before the call, so that the step does not stay behind and run again
                // after the next keep-alive.
                TStep step = std::move(FAfterNoop);
                FAfterNoop = nullptr;
                step();
            }
        });
    }
}

// ---------------------------------------------------------------- log-in

void TMFtp::Greeted(const TFtpReply &Reply)
{
    if (!Reply.Completed()) {
        // Dropped before Fail raises its events, so that a handler can call Login straight away. A
        // refused greeting is not retried, unlike a connection that could not be made.
        DropConnection();
        Fail(Reply.Code, QStringLiteral("The server refused the connection: %1").arg(ReplyMessage(Reply)));
        return;
    }
    // The same test as in ConnectAttempt, so the dialogue matches the host that was called.
    const bool viaProxy = FProxyType != proxyNone && !FProxyServer.trimmed().isEmpty();
    TFtpLoginSite site{FServer.trimmed(), FPort, FUsername, FPassword, FProxyUsername, FProxyPassword};
    FLoginLines = ProxyLoginLines(viaProxy ? platform::ftp::TProxyType(FProxyType) : platform::ftp::proxyNone, site);
    FSkipSitePass = false;
    SendLoginLine(0);
}

void TMFtp::SendLoginLine(int Index)
{
    if (Index >= FLoginLines.size()) {
        AfterLogin();
        return;
    }
    // A copy, because the reply handler outlives this call and the list may be rebuilt meanwhile.
    const TFtpLoginLine line = FLoginLines[Index];
    if (line.SitePass && FSkipSitePass) {
        SendLoginLine(Index + 1);
        return;
    }
    // Reset by the next line that is sent, so a 230 from the proxy's own USER does not skip the
    // site's PASS later on.
    FSkipSitePass = false;
    Send(line.Command, line.Argument, [this, Index, line](const TFtpReply &Reply) {
        // 332 asks for an account name. The event may supply one, and without it the password is
        // tried; the reply to ACCT then decides.
        if (Reply.Code == 332) {
            QString account;
            try {
                FOnFtpNeedInfo.Invoke<TFtpNeedInfoEvent>(this, niAccount, account);
            } catch (const std::exception &e) {
                qCWarning(lcFtp, "%s failed: %s", qPrintable(FOnFtpNeedInfo.Name()), e.what());
            }
            if (account.isEmpty())
                account = FPassword;   // what the client has
            Send(QStringLiteral("ACCT"), account, [this, Index](const TFtpReply &R) {
                if (!R.Positive()) {
                    DropConnection();
                    Fail(R.Code, QStringLiteral("Log-in failed: %1").arg(ReplyMessage(R)));
                    return;
                }
                // 230 means logged in already, so a site PASS that comes next is left out.
                FSkipSitePass = R.Code == 230;
                SendLoginLine(Index + 1);
            }, true);
            return;
        }
        if (!Reply.Positive()) {
            DropConnection();
            Fail(Reply.Code, QStringLiteral("Log-in failed: %1").arg(ReplyMessage(Reply)));
            return;
        }
        if (Reply.Code == 230 && line.Command == u"USER")
            FSkipSitePass = true;
        SendLoginLine(Index + 1);
    }, line.Secret);
}

void TMFtp::AfterLogin()
{
    // FBusy is still set, so commands are refused until the folder is known and PrintDirectory
    // calls Complete.
    FLoggedIn = true;
    Send(QStringLiteral("SYST"), QString(), [this](const TFtpReply &Reply) {
        // mid(4) cuts off the code and the blank; a server that refuses SYST just leaves the text
        // empty.
        if (Reply.Completed())
            FSystem = QString::fromLatin1(Reply.Text.mid(4)).trimmed();
        AskFeatures();
    });
}

// The log-in goes on from here as a chain of replies: FEAT, then OPTS MLST and OPTS UTF8 where
// needed, TYPE, CWD and PWD. A refused FEAT or OPTS does not stop it.
void TMFtp::AskFeatures()
{
    Send(QStringLiteral("FEAT"), QString(), [this](const TFtpReply &Reply) {
        QStringList wantedFacts;
        // Starts as true, meaning that there is nothing to switch on.
        bool modeShown = true;
        if (Reply.Completed()) {
            const QList<QByteArray> lines = Reply.Text.split('\n');
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray feature = lines[i].trimmed();
                const QByteArray upper = feature.toUpper();
                if (upper == "UTF8") {
                    FUtf8 = true;
                } else if (upper.startsWith("MLST")) {
                    FMlst = true;
                    // The facts a listing needs; the permission bits are often offered but off.
                    static const QStringList used = {QStringLiteral("type"), QStringLiteral("size"), QStringLiteral("modify"),
                                                     QStringLiteral("perm"), QStringLiteral("unix.mode"), QStringLiteral("unix.owner"),
                                                     QStringLiteral("unix.group")};
                    for (const QByteArray &fact : feature.mid(4).trimmed().split(';')) {
                        QString name = QString::fromLatin1(fact).trimmed();
                        // A star marks a fact that is on already. "type*;size*;UNIX.mode;" leaves
                        // modeShown false and leads to "OPTS MLST type;size;UNIX.mode;".
                        const bool on = name.endsWith(u'*');
                        if (on)
                            name.chop(1);
                        if (name.compare(QStringLiteral("unix.mode"), Qt::CaseInsensitive) == 0)
                            modeShown = on;
                        // Facts that are already on are collected too, because OPTS MLST replaces
                        // the whole selection and does not add to it.
                        if (used.contains(name, Qt::CaseInsensitive))
                            wantedFacts << name;
                    }
                    if (!wantedFacts.join(u' ').contains(QStringLiteral("unix.mode"), Qt::CaseInsensitive))
                        modeShown = true;   // not offered: nothing to ask for
                }
            }
        }
        // The steps are captured by value, as they run from later replies when this handler's
        // locals are gone.
        const TStep typeAndFolder = [this] {
            SetType(FTransferMode == tmAscii, [this] { EnterInitialDirectory(); });
        };
        const TStep utf8 = [this, typeAndFolder] {
            if (!FUtf8) {
                typeAndFolder();
                return;
            }
            Send(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"), [typeAndFolder](const TFtpReply &) { typeAndFolder(); });
        };
        // Without MLST, or with the mode already shown, there is no selection to change.
        if (!FMlst || modeShown) {
            utf8();
            return;
        }
        Send(QStringLiteral("OPTS"), QStringLiteral("MLST ") + wantedFacts.join(u';') + u';',
             [utf8](const TFtpReply &) { utf8(); });
    });
}

void TMFtp::EnterInitialDirectory()
{
    // Without a starting folder the server's own choice stands, and PWD finds out which it is.
    if (FInitialDirectory.isEmpty()) {
        PrintDirectory(FOnLoggedIn);
        return;
    }
    Send(QStringLiteral("CWD"), FInitialDirectory, [this](const TFtpReply &Reply) {
        // A missing starting folder is reported but does not undo the log-in: the session goes on
        // in the folder the server chose.
        if (!Reply.Completed()) {
            const QString message = QStringLiteral("Cannot change to %1: %2").arg(FInitialDirectory, ReplyMessage(Reply));
            Log(message);
            RaiseError(Reply.Code, message);
        }
        PrintDirectory(FOnLoggedIn);
    });
}

void TMFtp::PrintDirectory(const TMethod &Event)
{
    Send(QStringLiteral("PWD"), QString(), [this, Event](const TFtpReply &Reply) {
        // The server's own spelling of the path is stored; it serves as the folder part of the
        // cache key and tells KnownMode whether the listing still applies.
        if (Reply.Code == 257) {
            const QByteArray path = QuotedPath(Reply.Text);
            if (!path.isEmpty())
                FCurrentDirectory = Decode(path);
        }
        // PWD is extra information, so the event is raised whatever the reply was.
        Complete(Event);
    });
}

// ---------------------------------------------------------------- simple commands

bool TMFtp::ChangeDirectory(const QString &Name)
{
    // Nothing is sent and no state changes until all three checks pass. Begin comes first, so a
    // second command is refused as busy even during log-in.
    if (!Begin("CWD") || !RequireLogin("CWD") || !CheckName(Name))
        return false;
    return Start([this, Name] {
        Send(QStringLiteral("CWD"), Name, [this, Name](const TFtpReply &Reply) {
            // The event waits for PWD, so its handler finds FCurrentDirectory up to date.
            if (Reply.Completed())
                PrintDirectory(FOnDirectoryChanged);
            else
                Fail(Reply.Code, QStringLiteral("Cannot change to %1: %2").arg(Name, ReplyMessage(Reply)));
        });
    });
}

bool TMFtp::ChangeDirectoryUp()
{
    if (!Begin("CDUP") || !RequireLogin("CDUP"))
        return false;
    return Start([this] {
        Send(QStringLiteral("CDUP"), QString(), [this](const TFtpReply &Reply) {
            if (Reply.Completed())
                PrintDirectory(FOnDirectoryChanged);
            else
                Fail(Reply.Code, QStringLiteral("Cannot change to the parent folder: %1").arg(ReplyMessage(Reply)));
        });
    });
}

bool TMFtp::MakeDirectory(const QString &Name)
{
    if (!Begin("MKD") || !RequireLogin("MKD") || !CheckName(Name))
        return false;
    return Start([this, Name] {
        Send(QStringLiteral("MKD"), Name, [this, Name](const TFtpReply &Reply) {
            if (!Reply.Completed()) {
                Fail(Reply.Code, QStringLiteral("Cannot make the folder %1: %2").arg(Name, ReplyMessage(Reply)));
                return;
            }
            // Comes before Complete, so a List called from the event's handler does not get the
            // listing from before the change. RMD, DELE and the rename keep the same order.
            DropCache();
            Complete(FOnDirectoryCreated);
        });
    });
}

bool TMFtp::RemoveDirectory(const QString &Name)
{
    if (!Begin("RMD") || !RequireLogin("RMD") || !CheckName(Name))
        return false;
    return Start([this, Name] {
        Send(QStringLiteral("RMD"), Name, [this, Name](const TFtpReply &Reply) {
            if (!Reply.Completed()) {
                Fail(Reply.Code, QStringLiteral("Cannot remove the folder %1: %2").arg(Name, ReplyMessage(Reply)));
                return;
            }
            DropCache();
            Complete(FOnDirectoryDeleted);
        });
    });
}

bool TMFtp::DeleteFile(const QString &Name)
{
    if (!Begin("DELE") || !RequireLogin("DELE") || !CheckName(Name))
        return false;
    return Start([this, Name] {
        Send(QStringLiteral("DELE"), Name, [this, Name](const TFtpReply &Reply) {
            if (!Reply.Completed()) {
                Fail(Reply.Code, QStringLiteral("Cannot delete %1: %2").arg(Name, ReplyMessage(Reply)));
                return;
            }
            DropCache();
            Complete(FOnFileDeleted);
        });
    });
}

bool TMFtp::Rename(const QString &OldName, const QString &NewName)
{
    if (!Begin("rename") || !RequireLogin("rename") || !CheckName(OldName) || !CheckName(NewName))
        return false;
    return Start([this, OldName, NewName] {
        Send(QStringLiteral("RNFR"), OldName, [this, OldName, NewName](const TFtpReply &Reply) {
            // 350 is the one answer that lets RNTO follow; other codes, even positive ones, end
            // the rename here.
            if (Reply.Code != 350) {
                Fail(Reply.Code, QStringLiteral("Cannot rename %1: %2").arg(OldName, ReplyMessage(Reply)));
                return;
            }
            Send(QStringLiteral("RNTO"), NewName, [this, OldName](const TFtpReply &R) {
                if (!R.Completed()) {
                    Fail(R.Code, QStringLiteral("Cannot rename %1: %2").arg(OldName, ReplyMessage(R)));
                    return;
                }
                DropCache();
                Complete(FOnFileRenamed);
            });
        });
    });
}

void TMFtp::Quit()
{
    // Without a socket there may still be a retry waiting, which must be called off.
    if (!FControl) {
        if (FConnecting || FWaitingRetry) {
            DropConnection();
            RaiseNotify(FOnFtpQuit);
        }
        return;
    }
    // QUIT is sent only on an idle connection. During a command its reply could not be told from
    // the command's, so the connection is simply dropped.
    if (FBusy || !FLoggedIn || FInternalNoop || !Connected()) {
        DropConnection();
        RaiseNotify(FOnFtpQuit);
        return;
    }
    // Tells ConnectionLost that a close or a timeout from now on is no error, in case the server
    // closes without answering.
    FQuitting = true;
    FBusy = true;
    Send(QStringLiteral("QUIT"), QString(), [this](const TFtpReply &) {
        DropConnection();
        RaiseNotify(FOnFtpQuit);
    });
}

// ---------------------------------------------------------------- listing and cache

TFtpCacheKey TMFtp::CacheKey(const QString &Folder) const { return {FHost, FPort, FUsername, Folder}; }

int TMFtp::KnownMode(const QString &Name) const
{
    // The listing says something about a name only while the session is still in the folder it was
    // taken from.
    if (FListingFolder != FCurrentDirectory)
        return -1;
    for (const TFtpListingEntry &entry : FListing.Files)
        if (entry.Name == Name)
            return entry.Mode;
    return -1;
}

bool TMFtp::List()
{
    if (!Begin("list") || !RequireLogin("list"))
        return false;
    return Start([this] {
        // FCache governs only the lookup; ListDone stores a fresh listing either way.
        if (FCache) {
            if (const TFtpListing *cached = FCache_.Find(CacheKey(FCurrentDirectory), FCacheExpire)) {
                // Copied, because the listeners called below may change the cache that the pointer
                // leads into.
                FListing = *cached;
                FListingFolder = FCurrentDirectory;
                Log(QStringLiteral("Listing of %1 from the cache").arg(FCurrentDirectory));
                const QPointer<TMFtp> self(this);
                NotifyListing();
                if (self)
                    Complete(TMethod());
                return;
            }
        }
        // Set before OpenData, because NewDataChannel reads it to choose where the received bytes
        // go.
        FTransfer = TTransfer::List;
        FListBuffer = std::make_unique<QBuffer>();
        FListBuffer->open(QIODevice::WriteOnly);
        OpenData(FMlst ? QStringLiteral("MLSD") : QStringLiteral("LIST"), QString());
    });
}

void TMFtp::ListDone()
{
    const bool mlsd = FMlst;
    // Parsed before EndTransfer, which frees the buffer.
    FListing = ParseListing(FListBuffer->data(), mlsd, FUtf8, platform::AnsiCodePage());
    FListingFolder = FCurrentDirectory;
    FCache_.Store(CacheKey(FCurrentDirectory), FListing);
    // Ended before the listeners run, so they see no open transfer; Complete calls it again
    // without effect.
    EndTransfer();
    const QPointer<TMFtp> self(this);
    NotifyListing();
    if (self)
        Complete(TMethod());
}

// ---------------------------------------------------------------- data connections

void TMFtp::SetType(bool Ascii, TStep Then)
{
    const int want = Ascii ? 1 : 0;
    // The server keeps its type between transfers, so TYPE is sent only for a change. FTypeSent is
    // -1 after connecting, which matches neither type and forces the first one.
    if (FTypeSent == want) {
        Then();
        return;
    }
    Send(QStringLiteral("TYPE"), Ascii ? QStringLiteral("A") : QStringLiteral("I"), [this, want, Then](const TFtpReply &Reply) {
        if (!Reply.Completed()) {
            Fail(Reply.Code, QStringLiteral("The server refused the transfer type: %1").arg(ReplyMessage(Reply)));
            return;
        }
        // Recorded only once accepted; after a refusal the next transfer asks again.
        FTypeSent = want;
        Then();
    });
}

void TMFtp::NewDataChannel()
{
    if (FData) {
        FData->Close();
        FData->deleteLater();
    }
    FData = new TFtpDataChannel(this);
    // The marks of the last attempt must go: an upload can open a second channel without passing
    // through EndTransfer.
    FDataDone = FReplyDone = FDataFailed = FTransferStarted = false;
    FTransferError.clear();
    FTransferCode = 0;
    // Each callback compares its own channel with FData, so a late signal from a replaced or
    // closed one is ignored.
    TFtpDataChannel *data = FData;
    connect(data, &TFtpDataChannel::Progress, this, [this, data](qint64 Bytes) {
        if (data != FData)
            return;
        FBytesTransferred = Bytes;
        Touch();
        RaiseInfo(ftpDataTrace, QString());
    });
    connect(data, &TFtpDataChannel::Done, this, [this, data] {
        if (data != FData)
            return;
        FDataDone = true;
        TransferStep();
    });
    connect(data, &TFtpDataChannel::Failed, this, [this, data](const QString &Reason) {
        if (data != FData)
            return;
        // A failed channel counts as finished. TransferStep reports the failure together with the
        // final reply, so that reply is not taken for the answer to a later command.
        FDataDone = FDataFailed = true;
        FTransferError = Reason;
        TransferStep();
    });
    connect(data, &TFtpDataChannel::Refused, this, [this](const QHostAddress &Caller) {
        Log(QStringLiteral("Refused a data connection from %1: only the server may connect").arg(Caller.toString()));
    });
    const bool ascii = FTransferMode == tmAscii;
    // Listings are received unconverted, since ParseListing copes with CR LF itself. An upload has
    // nothing to set up here: ControlReadable starts sending at the preliminary reply.
    if (FTransfer == TTransfer::List)
        data->Receive(FListBuffer.get(), false);
    else if (FTransfer == TTransfer::Download)
        data->Receive(FDownload->Device(), ascii);
}

void TMFtp::OpenData(const QString &Command, const QString &Argument)
{
    // A refused EPSV or EPRT is remembered for the session, so later transfers begin with PASV or
    // PORT.
    if (FPassive)
        OpenPassive(Command, Argument, !FNoEpsv);
    else
        OpenActive(Command, Argument, !FNoEprt);
}

void TMFtp::OpenPassive(const QString &Command, const QString &Argument, bool Extended)
{
    Send(Extended ? QStringLiteral("EPSV") : QStringLiteral("PASV"), QString(),
         [this, Command, Argument, Extended](const TFtpReply &Reply) {
             if (!Reply.Completed()) {
                 if (Extended) {
                     // Set before the second call, and Extended is false there, so the fallback
                     // happens once and a refused PASV ends the transfer.
                     FNoEpsv = true;
                     OpenPassive(Command, Argument, false);
                 } else {
                     TransferFailed(Reply.Code, QStringLiteral("The server refused passive mode: %1").arg(ReplyMessage(Reply)));
                 }
                 return;
             }
             QString named;
             const quint16 port = Extended ? ExtendedPassivePort(Reply.Text) : PassivePort(Reply.Text, named);
             if (!port) {
                 TransferFailed(Reply.Code, QStringLiteral("The server's passive reply names no port"));
                 return;
             }
             const QHostAddress peer = FControl->peerAddress();
             // The server may name any host; the data goes to the host we are talking to.
             if (!named.isEmpty() && !QHostAddress(named).isEqual(peer, QHostAddress::TolerantConversion))
                 Log(QStringLiteral("The server named %1 for the data connection; connecting to %2").arg(named, peer.toString()));
             // The channel is made only when the port is known, so a refused EPSV leaves none to
             // clear away.
             NewDataChannel();
             const quint64 session = FSession;
             TFtpDataChannel *data = FData;
             // The transfer command waits for the data connection, which by then is ready to take
             // the data.
             connect(data, &TFtpDataChannel::Connected, this, [this, session, data, Command, Argument] {
                 if (session == FSession && data == FData)
                     SendTransferCommand(Command, Argument);
             });
             data->ConnectTo(peer, port);
         });
}

void TMFtp::OpenActive(const QString &Command, const QString &Argument, bool Extended)
{
    NewDataChannel();
    const QHostAddress local = FControl->localAddress();
    // Listening has to come first, because the command tells the server the port. The peer address
    // is passed along so that the channel can turn away other callers.
    const quint16 port = FData->Listen(local, FControl->peerAddress());
    if (!port) {
        TransferFailed(0, QStringLiteral("Cannot listen for the data connection on %1").arg(local.toString()));
        return;
    }
    bool isV4 = false;
    // An IPv4 address in its IPv6-mapped form is recognised as well, so a dual-stack socket can
    // still use PORT.
    const quint32 v4 = local.toIPv4Address(&isV4);
    const auto sendPort = [this, Command, Argument, isV4, v4, port] {
        // PORT has room for four address bytes only, so IPv6 depends on EPRT.
        if (!isV4) {
            TransferFailed(0, QStringLiteral("The server supports no active mode over IPv6"));
            return;
        }
        // The address goes out byte by byte and the port as two: 5001 becomes 19,137, as 19 * 256
        // + 137 = 5001.
        const QString arg = QStringLiteral("%1,%2,%3,%4,%5,%6")
                                .arg(v4 >> 24).arg((v4 >> 16) & 255).arg((v4 >> 8) & 255).arg(v4 & 255)
                                .arg(port >> 8).arg(port & 255);
        Send(QStringLiteral("PORT"), arg, [this, Command, Argument](const TFtpReply &Reply) {
            if (!Reply.Completed()) {
                TransferFailed(Reply.Code, QStringLiteral("The server refused active mode: %1").arg(ReplyMessage(Reply)));
                return;
            }
            SendTransferCommand(Command, Argument);
        });
    };
    if (!Extended) {
        sendPort();
        return;
    }
    const QString address = isV4 ? QHostAddress(v4).toString() : local.toString();
    // The first field is the address family, 1 for IPv4 and 2 for IPv6.
    const QString arg = QStringLiteral("|%1|%2|%3|").arg(isV4 ? 1 : 2).arg(address).arg(port);
    Send(QStringLiteral("EPRT"), arg, [this, Command, Argument, sendPort](const TFtpReply &Reply) {
        if (!Reply.Completed()) {
            // The channel is already listening, so PORT names the same port and no new channel is
            // needed.
            FNoEprt = true;
            sendPort();
            return;
        }
        SendTransferCommand(Command, Argument);
    });
}

void TMFtp::SendTransferCommand(const QString &Command, const QString &Argument)
{
    Send(Command, Argument, [this](const TFtpReply &Reply) {
        if (Reply.Completed()) {
            // This marks the server's side as finished; data may still be on its way, which
            // TransferStep waits for.
            FReplyDone = true;
            TransferStep();
            return;
        }
        TransferFailed(Reply.Code, ReplyMessage(Reply));
    });
}

void TMFtp::TransferStep()
{
    // Called after each of the two events. The 226 may overtake the last data bytes, or the data
    // may end first; the first call returns here and the second goes on.
    if (!FReplyDone || !FDataDone)
        return;
    if (FDataFailed) {
        // Code 0 marks a failure on this side, which TransferFailed does not take for a refusal by
        // the server.
        TransferFailed(0, FTransferError);
        return;
    }
    switch (FTransfer) {
    case TTransfer::List: ListDone(); break;
    case TTransfer::Download: DownloadDone(); break;
    case TTransfer::Upload: UploadSent(); break;
    case TTransfer::None: break;
    }
}

void TMFtp::TransferFailed(int Code, const QString &Message)
{
    // Closed and cleared first, so later signals of this channel no longer match FData.
    if (FData) {
        FData->Close();
        FData->deleteLater();
        FData = nullptr;
    }
    if (FTransfer == TTransfer::Upload) {
        // A server that will not create the temporary file may still let the user overwrite
        // the file itself.
        if (!FUploadDirect && !FTransferStarted && Code >= 400) {
            Log(QStringLiteral("The temporary file was refused; storing %1 directly").arg(FUploadItem.Remote));
            // No temporary file was created, so its name must not stay behind for a later DELE.
            // StoreUpload(false) sets FUploadDirect, which keeps this branch from running twice.
            FUploadTemp.clear();
            StoreUpload(false);
            return;
        }
        UploadFailed(Code, QStringLiteral("Cannot store %1: %2").arg(FUploadItem.Remote, Message));
        return;
    }
    Fail(Code, FTransfer == TTransfer::Download ? QStringLiteral("Cannot download: %1").arg(Message)
                                                : QStringLiteral("Cannot list: %1").arg(Message));
}

void TMFtp::EndTransfer()
{
    // May be called when nothing is open. It leaves FUploadTemp and the queue alone: AbortDone
    // still needs the name after this call, and Fail and DropConnection empty the queue
    // themselves.
    if (FData) {
        FData->Close();
        FData->deleteLater();
        FData = nullptr;
    }
    FDownload.reset();   // a download that was not committed leaves nothing
    FUploadFile.reset();
    FListBuffer.reset();
    FTransfer = TTransfer::None;
    FAborting = false;
    FDataDone = FReplyDone = FDataFailed = FTransferStarted = false;
}

// ---------------------------------------------------------------- downloads

bool TMFtp::Download(const QString &RemoteName, const QString &LocalPath)
{
    if (!Begin("download") || !RequireLogin("download") || !CheckName(RemoteName))
        return false;
    return Start([this, RemoteName, LocalPath] {
        FTransfer = TTransfer::Download;
        FBytesTransferred = 0;
        FDownload = std::make_unique<TFtpDownloadFile>(LocalPath);
        // Opened before the server is asked, so a local path that cannot be written costs no
        // transfer.
        if (!FDownload->Open()) {
            Fail(0, QStringLiteral("Cannot write %1: %2").arg(LocalPath, FDownload->ErrorString()));
            return;
        }
        const bool ascii = FTransferMode == tmAscii;
        SetType(ascii, [this, RemoteName, ascii] {
            // In ASCII mode the line ends change on the way, so a byte count would not match what
            // arrives, and SIZE is left out.
            if (ascii) {
                OpenData(QStringLiteral("RETR"), RemoteName);
                return;
            }
            Send(QStringLiteral("SIZE"), RemoteName, [this, RemoteName](const TFtpReply &Reply) {
                // "213 1234" gives "1234". A server that refuses SIZE still gets the RETR, just
                // without the size event.
                if (Reply.Code == 213)
                    RaiseInfo(ftpFileSize, QString::fromLatin1(Reply.Text.mid(4)).trimmed());
                if (FTransfer == TTransfer::Download)
                    OpenData(QStringLiteral("RETR"), RemoteName);
            });
        });
    });
}

void TMFtp::DownloadDone()
{
    // The last bytes may still be on their way to the disk: the event waits for the file to be
    // in place. An abort meanwhile drops FDownload, and this callback with it.
    FDownload->Commit([this](const QString &Error) {
        if (!Error.isEmpty()) {
            Fail(0, QStringLiteral("Cannot write %1: %2").arg(FDownload->FileName(), Error));
            return;
        }
        Complete(FOnFileReceived);
    });
}

// ---------------------------------------------------------------- uploads

bool TMFtp::Upload(const QString &LocalPath, const QString &RemoteName)
{
    return UploadFiles({LocalPath}, {RemoteName});
}

bool TMFtp::UploadFiles(const QStringList &LocalPaths, const QStringList &RemoteNames)
{
    if (!Begin("upload") || !RequireLogin("upload"))
        return false;
    // The two lists belong together by position; empty ones are refused as well, since NextUpload
    // takes the first item without asking.
    if (LocalPaths.size() != RemoteNames.size() || LocalPaths.isEmpty()) {
        Log(QStringLiteral("Refused upload: the lists of local and remote names differ"));
        return false;
    }
    // The whole set is checked before the first file starts, so a bad name cannot stop the job
    // halfway.
    for (const QString &name : RemoteNames)
        if (!CheckName(name))
            return false;
    return Start([this, LocalPaths, RemoteNames] {
        FUploads.clear();
        for (qsizetype i = 0; i < LocalPaths.size(); ++i)
            FUploads.append({LocalPaths[i], RemoteNames[i]});
        NextUpload();
    });
}

void TMFtp::NextUpload()
{
    // The queue must not be empty here; the callers have just filled it or tested it.
    FUploadItem = FUploads.takeFirst();
    FTransfer = TTransfer::Upload;
    FBytesTransferred = 0;
    // Cleared before the first possible failure, or UploadFailed would send a DELE for the
    // previous file's temporary name.
    FUploadTemp.clear();
    FUploadFile = std::make_unique<QFile>(FUploadItem.Local);
    if (!FUploadFile->open(QIODevice::ReadOnly)) {
        UploadFailed(0, QStringLiteral("Cannot read %1: %2").arg(FUploadItem.Local, FUploadFile->errorString()));
        return;
    }
    // Looked up in the last listing before anything changes: the new file gets the server's
    // default permissions, and RestoreMode brings these back. -1 when the name was not listed.
    FUploadMode = KnownMode(FUploadItem.Remote);
    RaiseInfo(ftpFileSize, QString::number(FUploadFile->size()));
    SetType(FTransferMode == tmAscii, [this] { StoreUpload(true); });
}

void TMFtp::StoreUpload(bool ViaTemporary)
{
    FUploadDirect = !ViaTemporary;
    // "report.txt" is stored as ".report.txt.part" until it is complete, so a broken upload does
    // not damage the file already there.
    FUploadTemp = ViaTemporary ? u'.' + FUploadItem.Remote + QStringLiteral(".part") : QString();
    FBytesTransferred = 0;
    // The second attempt, under the real name, uses the same open file and has to start again from
    // its beginning.
    if (!FUploadFile || !FUploadFile->seek(0)) {
        UploadFailed(0, QStringLiteral("Cannot read %1").arg(FUploadItem.Local));
        return;
    }
    FTransfer = TTransfer::Upload;
    OpenData(QStringLiteral("STOR"), ViaTemporary ? FUploadTemp : FUploadItem.Remote);
}

void TMFtp::UploadSent()
{
    if (FData) {
        FData->Close();
        FData->deleteLater();
        FData = nullptr;
    }
    // A direct upload is already under its final name; the other kind still has to be renamed, and
    // its permissions restored.
    if (FUploadDirect)
        UploadFinished();
    else
        RenameIntoPlace(false);
}

void TMFtp::RenameIntoPlace(bool SecondTry)
{
    Send(QStringLiteral("RNFR"), FUploadTemp, [this, SecondTry](const TFtpReply &Reply) {
        // RNTO has to follow its RNFR directly, so the second attempt repeats the pair from the
        // start.
        if (Reply.Code != 350) {
            UploadFailed(Reply.Code, QStringLiteral("Cannot rename the uploaded file into place: %1").arg(ReplyMessage(Reply)));
            return;
        }
        Send(QStringLiteral("RNTO"), FUploadItem.Remote, [this, SecondTry](const TFtpReply &R) {
            if (R.Completed()) {
                // The temporary name no longer exists on the server, so nothing may try to delete
                // it.
                FUploadTemp.clear();
                RestoreMode();
                return;
            }
            // SecondTry ends what would otherwise go round without end: RNTO refused, DELE, RNTO
            // refused again.
            if (SecondTry) {
                UploadFailed(R.Code, QStringLiteral("Cannot rename the uploaded file into place: %1").arg(ReplyMessage(R)));
                return;
            }
            // Some servers will not rename over an existing file: the old one goes first.
            Send(QStringLiteral("DELE"), FUploadItem.Remote, [this](const TFtpReply &) { RenameIntoPlace(true); });
        });
    });
}

void TMFtp::RestoreMode()
{
    // Without known permissions the server's default stays.
    if (FUploadMode < 0) {
        UploadFinished();
        return;
    }
    // The number goes out in octal with four digits: 0644, which is 420 in decimal, becomes
    // "0644".
    const QString mode = QString::number(FUploadMode, 8).rightJustified(4, u'0');
    const auto chmod = [this, mode] {
        Send(QStringLiteral("SITE"), QStringLiteral("CHMOD %1 %2").arg(mode, FUploadItem.Remote), [this](const TFtpReply &Reply) {
            // The file itself is stored, so a refused CHMOD is logged and the upload still counts
            // as done.
            if (!Reply.Completed())
                Log(QStringLiteral("The permissions of %1 could not be restored").arg(FUploadItem.Remote));
            UploadFinished();
        });
    };
    if (!FMlst) {
        chmod();
        return;
    }
    Send(QStringLiteral("MLST"), FUploadItem.Remote, [this, chmod](const TFtpReply &Reply) {
        static const QRegularExpression modeFact(QStringLiteral("(?i)UNIX\\.mode=(?:0o)?([0-7]+)"));
        const QRegularExpressionMatch m = modeFact.match(QString::fromLatin1(Reply.Text));
        // When the server already shows the wanted bits, CHMOD is saved. A failed MLST or a reply
        // without the fact falls through to CHMOD.
        if (Reply.Completed() && m.hasMatch() && m.captured(1).toInt(nullptr, 8) == FUploadMode) {
            UploadFinished();
            return;
        }
        chmod();
    });
}

void TMFtp::UploadFinished()
{
    DropCache();
    FUploadFile.reset();
    // The last file ends the whole command through Complete. The earlier ones raise the stored
    // event here while FBusy stays set, so the ready event comes once for the set.
    if (FUploads.isEmpty()) {
        Complete(FOnFileStored);
        return;
    }
    if (!RaiseNotify(FOnFileStored))
        return;
    // The handler may have ended the session, which clears both the busy flag and the queue;
    // NextUpload must not run then.
    if (FBusy && FTransfer == TTransfer::Upload)
        NextUpload();
}

void TMFtp::UploadFailed(int Code, const QString &Message)
{
    if (FData) {
        FData->Close();
        FData->deleteLater();
        FData = nullptr;
    }
    FUploadFile.reset();
    const auto next = [this, Code, Message] {
        // Only a failure of the last file ends the command. With files still queued the error is
        // raised and the next one starts.
        if (FUploads.isEmpty()) {
            Fail(Code, Message);
            return;
        }
        Log(Message);
        const QPointer<TMFtp> self(this);
        RaiseError(Code, Message);
        if (self && FBusy)
            NextUpload();
    };
    if (FUploadTemp.isEmpty()) {
        next();
        return;
    }
    // Emptied as it is read, so the same temporary file is not deleted a second time.
    const QString temp = std::exchange(FUploadTemp, QString());
    // The next file waits for this reply but does not look at it: the upload has failed whether or
    // not the remains could be removed.
    Send(QStringLiteral("DELE"), temp, [next](const TFtpReply &) { next(); });
}

// ---------------------------------------------------------------- abort

bool TMFtp::Abort()
{
    if (FTransfer == TTransfer::None || !FControl || FAborting) {
        Log(QStringLiteral("Nothing to abort"));
        return false;
    }
    FAborting = true;
    // An abort ends the whole set and not just the current file.
    FUploads.clear();
    if (FData) {
        FData->Close();
        FData->deleteLater();
        // With FData empty, signals still coming from the old channel match nothing and are
        // ignored.
        FData = nullptr;
    }
    FDownload.reset();
    // ABOR may be answered once or twice (the transfer's 426 and ABOR's 225/226); the NOOP
    // behind it marks the end of whatever comes.
    const QPointer<TMFtp> self(this);
    // The handler must be able to put itself back, because ControlReadable takes FOnReply out for
    // each reply; hence the shared pointer to itself.
    std::shared_ptr<TReplyHandler> drain = std::make_shared<TReplyHandler>();
    *drain = [this, drain](const TFtpReply &Reply) {
        // Only the NOOP's 200 ends the wait. A 426, 225 or 226 before it sets the handler again.
        if (Reply.Code != 200) {
            FOnReply = *drain;
            return;
        }
        *drain = nullptr;   // break the cycle
        AbortDone();
    };
    // No handler of its own: the NOOP line sent right behind sets the one that takes the replies
    // to both.
    SendRaw(QStringLiteral("ABOR"), QByteArray(), QString(), nullptr);
    SendRaw(QStringLiteral("NOOP"), QByteArray(), QString(), *drain);
    return true;
}

void TMFtp::AbortDone()
{
    // Read first, because EndTransfer resets FTransfer.
    const bool upload = FTransfer == TTransfer::Upload;
    EndTransfer();
    if (upload && !FUploadTemp.isEmpty()) {
        // An aborted upload leaves a partial temporary file on the server. The aborted event waits
        // until the DELE for it has been answered.
        const QString temp = std::exchange(FUploadTemp, QString());
        Send(QStringLiteral("DELE"), temp, [this](const TFtpReply &) {
            DropCache();
            Complete(FOnAborted);
        });
        return;
    }
    Complete(FOnAborted);
}
