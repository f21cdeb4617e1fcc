/*
 * Opens the listening socket, turns accepted connections into listed sessions, and takes sessions
 * off the list once their threads end. A timer-like caller drives RegularAccept, which runs
 * AcceptTurn; that calls AcceptOne per connection and then RemoveEndedSession until nothing is
 * left to remove. Start, Stop and Reconfigure share the socket, status and settings with that
 * path, so a closed socket simply makes AcceptOne return without accepting. Messages are formatted
 * as 8-bit text in the conversion code page and decoded with the same page just before they reach
 * the sink.
 */
#include "ListenerCore.h"

#include "CodePage.h"
#include "ConversionCodePage.h"
#include "FirstPacket.h"
#include "OsError.h"
#include "SettingsFile.h"
#include "WaitCursor.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>

namespace listener {

namespace {

// Read by session threads (to log), set and cleared by the main thread.
std::atomic<ListenerCore *> gInstance{nullptr};

// The bind addresses compared the way they are meant: "all addresses" (empty) is an address of
// its own; names and dotted addresses compare ignoring case.
bool SameAddress(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A text cut at `limit` bytes may end inside a UTF-8 character; drop the broken tail.
void DropBrokenUtf8Tail(std::string &text)
{
    // Steps back over continuation bytes to the lead byte, then compares how many followed with
    // how many it needs. A text ending in E2 82 has one follower where E2 needs two, so both bytes
    // go; E2 82 AC is complete and stays.
    std::size_t end = text.size();
    std::size_t back = 0;
    while (back < 4 && end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) {
        --end;
        ++back;
    }
    if (end == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
    const std::size_t needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (lead >= 0xC0 && back < needed)
        text.resize(end - 1);
}

} // namespace

ListenerCore::ListenerCore(LogSink *log, QString settingsFile, QObject *parent)
    : QObject(parent), FLog(log), FSettingsFile(settingsFile.isEmpty() ? SettingsFilePath() : std::move(settingsFile))
{
    if (!FLog) {
        FOwnLog = LogSink::CreateDefault();
        FLog = FOwnLog.get();
    }
    FSettings.AcceptWait = kInitialAcceptWaitMs;
    gInstance = this;
}

ListenerCore::~ListenerCore()
{
    // Ends what is left, in the core's own terms: a subclass is gone by now.
    ListenerCore::StopAll(true);
    CloseListenSocket();
    ListenerCore *self = this;
    // Clears the pointer only while it still names this core, so a core constructed later keeps
    // its registration.
    gInstance.compare_exchange_strong(self, nullptr);
}

ListenerCore *ListenerCore::Instance()
{
    return gInstance;
}

void ListenerCore::ReleaseSession(ListenerSession *session)
{
    // The peer's address is read first, because the session may be gone once the list's reference
    // is released.
    const std::string peer = DottedAddress(session->PeerAddress());
    session->ReleaseFromList();
    Log(kLogInfo, "%s client disconnected", peer.c_str());
}

void ListenerCore::StopAll(bool endSessions)
{
    Stop();
    if (!endSessions)
        return;
    // Every thread is told first, so that they wind down together; then each is waited for.
    for (ListenerSession *session : FSessions)
        session->StopThread(false);
    for (ListenerSession *session : FSessions)
        session->StopThread(true);
    while (!FSessions.empty()) {
        ListenerSession *session = FSessions.front();
        // The session leaves the list before its release, so the list never holds a pointer to a
        // released session.
        FSessions.erase(FSessions.begin());
        ReleaseSession(session);
    }
}

bool ListenerCore::Start(const ListenerSettings &settings, const GeneralSettings *general)
{
    const platform::TWaitCursor busy;
    if (general)
        FGeneral = *general;
    FSettings = settings;
    // The old socket must go first, or listening again on the same address and port could fail
    // against the core's own socket.
    CloseListenSocket();
    const ListenResult listening = ListenOn(FSettings.Address, FSettings.Port);
    bool started = listening.Ok();
    if (started) {
        FListenSocket = listening.ListenSocket;
        FStatus = ListenerStatus::Running;
        FLastError = 0;
        Log(kLogInfo, "Listener is started");
        WarnWhenReachable(listening);
        SaveSettings();
    } else {
        FStatus = ListenerStatus::Failed;
        FLastError = listening.Error;
        if (listening.Failure == ListenFailure::Resolve) {
            // The text is encoded to match what LogMessage decodes, and the named array keeps the
            // bytes alive while the log call uses them.
            const QByteArray address = platform::EncodeCodePage(FSettings.Address, ConversionCodePage());
            Log(kLogError, "Address '%s' does not resolve: %s", address.constData(), listening.ResolveError.c_str());
        }
        LogOsError("Listener is not started, %s", FLastError);
    }
    UpdateTray();
    return started;
}

bool ListenerCore::Reconfigure(const ListenerSettings &settings, const GeneralSettings *general)
{
    if (general)
        FGeneral = *general;
    bool result;
    // A change of time-outs or flags alone keeps the socket open, so waiting connections are not
    // dropped. An address that differs only in case counts as unchanged, but a host name and its
    // dotted form count as different and cause a restart.
    if (FListenSocket == kNoSocket || settings.Port != FSettings.Port
        || !SameAddress(settings.Address, FSettings.Address)) {
        Stop();
        result = Start(settings);
    } else {
        FSettings = settings;
        result = FListenSocket != kNoSocket;
    }
    if (result) {
        FSettings = settings;
        SaveSettings();
    }
    return result;
}

void ListenerCore::Stop()
{
    const platform::TWaitCursor busy;
    CloseListenSocket();
    // The end of the program stops the listener on every way out (the main loop, the class
    // object's shutdown, the core's destructor): the log tells of the stop once.
    const bool wasStopped = FStatus == ListenerStatus::Stopped;
    FStatus = ListenerStatus::Stopped;
    FLastError = 0;
    if (!wasStopped)
        Log(kLogInfo, "Listener is stopped");
}

HRESULT ListenerCore::AcceptConnection(Socket listenSocket, int acceptWaitMs, int firstPacketTimeoutMs,
                                       const char *expectedId, std::uint32_t sessionFlags, ListenerSession *session,
                                       SiteProxy *siteProxy, CgiProcess *launch)
{
    return AcceptOne(listenSocket, acceptWaitMs, firstPacketTimeoutMs, expectedId, sessionFlags, session, siteProxy,
                     launch)
        .Result;
}

ListenerCore::AcceptOutcome ListenerCore::AcceptOne(Socket listenSocket, int acceptWaitMs, int firstPacketTimeoutMs,
                                                    const char *expectedId, std::uint32_t sessionFlags,
                                                    ListenerSession *session, SiteProxy *siteProxy,
                                                    CgiProcess *launch)
{
    AcceptOutcome outcome;
    if (listenSocket == kNoSocket)
        listenSocket = FListenSocket;
    if (listenSocket == kNoSocket)
        return outcome;

    sockaddr_in peer{};
    Socket connection = kNoSocket;
    // A time-out and an error end alike here: E_FAIL with Accepted false, which is what tells
    // AcceptTurn to stop.
    if (AcceptWithTimeout(listenSocket, &peer, acceptWaitMs, &connection) != 1)
        return outcome;
    outcome.Accepted = true;
    const std::string peerText = DottedAddress(peer);
    Log(kLogInfo, "%s client connected", peerText.c_str());

    ListenerSession *created = nullptr;
    if (!session) {
        created = session = CreateSession();
        if (!session) {
            CloseConnection(connection);
            outcome.Result = E_HANDLE;
            return outcome;
        }
    }

    // The check comes before StartSession because both read the same connection: the id packet is
    // consumed here, and the session's first read gets the packet after it. A null `expectedId`
    // skips the check, as in the regular accept.
    if (expectedId && !PresentsSessionId(connection, peerText, firstPacketTimeoutMs, expectedId)) {
        outcome.Result = S_FALSE;
    } else if (session->StartSession(connection, peer, sessionFlags, firstPacketTimeoutMs, siteProxy, launch)) {
        // A session passed in by the caller is listed too, and from here it is released in the
        // same way as one made here.
        FSessions.push_back(session);
        outcome.Result = S_OK;
        return outcome;
    } else {
        outcome.Result = E_FAIL;
    }

    // Only a session made in this call is released; one passed in stays with its caller. The S_OK
    // path has returned by now, so the connection closed below belongs to no running session.
    if (created)
        created->ReleaseFromList();
    CloseConnection(connection);
    return outcome;
}

bool ListenerCore::PresentsSessionId(Socket connection, const std::string &peer, int timeoutMs,
                                     const char *expectedId)
{
    // The read ends at the deadline whatever the peer does: a trickled packet cannot hold the
    // main thread longer than the time-out.
    ConnectionDeadline deadline(connection, std::chrono::milliseconds(std::max(timeoutMs, 0)));
    PacketBuffer buffer;
    const FirstPacket first = ReadFirstPacket(connection, buffer, timeoutMs);
    // Cancel must come before the verdict: once the deadline has fired the connection is shut
    // down, so even a matching id that was read in full is refused.
    const bool late = deadline.Cancel();
    // The id must be there and equal, byte for byte: a peer that leaves it out does not pass.
    if (!late && first.WasSessionIdPacket && first.SessionId && *first.SessionId == expectedId)
        return true;
    const char *why = late || !first.Arrived() ? "no session id in time"
        : !first.WasSessionIdPacket             ? "no session id packet"
        : !first.SessionId                      ? "no session id"
                                                : "another session id";
    Log(kLogInfo, "%s client refused, %s", peer.c_str(), why);
    return false;
}

bool ListenerCore::RemoveEndedSession()
{
    const auto ended = std::find_if(FSessions.begin(), FSessions.end(),
                                    [](const ListenerSession *session) { return session->HasEnded(); });
    if (ended == FSessions.end())
        return false;
    ListenerSession *session = *ended;
    FSessions.erase(ended);
    ReleaseSession(session);
    return true;
}

void ListenerCore::UpdateTray()
{
    emit TrayChanged();
}

bool ListenerCore::RegularAccept()
{
    return AcceptTurn(FSettings.AcceptWait);
}

bool ListenerCore::AcceptTurn(int firstWaitMs)
{
    bool changed = false;
    bool acceptedAny = false;
    bool turnOver = false;
    int wait = firstWaitMs;
    const auto turnEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAcceptTurnMs);
    for (int taken = 0; taken < kMostAcceptsAtOnce; ++taken) {
        // The clock is checked only after one accept, so a first wait longer than the turn still
        // gets its try. With a 10 ms wait and an 8 ms turn, a connection arriving at 9 ms is
        // taken, and the turn then ends and posts another.
        if (acceptedAny && std::chrono::steady_clock::now() >= turnEnds) {
            turnOver = true;
            break;
        }
        const AcceptOutcome outcome = AcceptOne(kNoSocket, wait, FSettings.Timeout, nullptr, FSettings.SessionFlags(),
                                                nullptr, nullptr, nullptr);
        if (!outcome.Accepted)
            break;
        acceptedAny = true;
        // A connection whose session could not be made or started does not count as a change,
        // though the loop still goes on to the next one.
        changed = changed || outcome.Result == S_OK || outcome.Result == S_FALSE;
        wait = 0; // the rest are taken only when already waiting
    }
    // The flag keeps at most one follow-up turn queued, even if the regular accept runs again
    // first. It is cleared before the next turn starts, so that turn can post its own successor.
    // With this object as context, the timer does not run once the core is destroyed.
    if (turnOver && !FAcceptTurnPosted) {
        FAcceptTurnPosted = true;
        QTimer::singleShot(0, this, [this] {
            FAcceptTurnPosted = false;
            AcceptTurn(0);
        });
    }
    // Every ended session goes at once: taking one a tick let a crowd of short connections
    // pile up ended sessions, each holding its descriptors, until none were left for a real one.
    while (RemoveEndedSession())
        changed = true;
    if (changed)
        emit TrayRefreshWanted(kTrayRefreshSoonMs);
    return changed;
}

void ListenerCore::LoadSettings()
{
    QString error;
    if (!LoadSaveSettingsIn(FSettingsFile, FSettings, FGeneral, true, &error)) {
        const QByteArray text = platform::EncodeCodePage(error, ConversionCodePage());
        Log(kLogError, "Can not write the settings file: %s", text.constData());
    }
}

bool ListenerCore::SaveSettings()
{
    QString error;
    if (LoadSaveSettingsIn(FSettingsFile, FSettings, FGeneral, false, &error))
        return true;
    const QByteArray text = platform::EncodeCodePage(error, ConversionCodePage());
    Log(kLogError, "Can not write the settings file: %s", text.constData());
    return false;
}

void ListenerCore::LogOsError(LogFormat<const char *> format, int code)
{
    // The thread's error number is read before anything else here can change it; callers passing 0
    // must likewise make no other system call beforehand.
    if (code == 0)
        code = errno;
    if (code == 0)
        return;
    const std::string error = OsErrorString(code);
    LogMessage(kLogError, FormatStringCut(kLongestLogText, format.Text() ? format.Text() : " ", error.c_str()));
}

void ListenerCore::LogMessage(int level, std::string text) const
{
    const int codePage = ConversionCodePage();
    // Only a text that reached the limit can have been cut. One that is exactly 999 bytes long and
    // ends in a whole character passes through unchanged.
    if (text.size() >= kLongestLogText && codePage == platform::CP_UTF8)
        DropBrokenUtf8Tail(text);
    FLog->Write(level, platform::DecodeCodePage(QByteArrayView(text.data(), qsizetype(text.size())), codePage));
}

void ListenerCore::CloseListenSocket()
{
    CloseSocket(FListenSocket);
    FListenSocket = kNoSocket;
}

void ListenerCore::WarnWhenReachable(const ListenResult &listening)
{
    if (!ReachableFromOtherMachines(listening.Bound))
        return;
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &listening.Bound, dotted, sizeof dotted);
    // The dotted address is added in brackets only when the configured text differs from it, so a
    // host name shows what it resolved to and a dotted setting is not printed twice.
    const QByteArray address = FSettings.Address.isEmpty()
        ? QByteArray("* (all addresses)")
        : platform::EncodeCodePage(FSettings.Address, ConversionCodePage())
            + (SameAddress(FSettings.Address, QLatin1String(dotted)) ? QByteArray() : " (" + QByteArray(dotted) + ")");
    Log(kLogWarning, "Listener is bound to %s: other machines can open debug sessions", address.constData());
}

} // namespace listener
