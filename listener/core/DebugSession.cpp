/*
 * Runs a debug session on a thread of its own: it reads packets from the extension's socket, turns
 * them into calls to the IDE's site proxy and sends the IDE's decision back. ThreadRun takes the
 * first packet, then loops over ReadSlice; Dispatch hands each packet to its handler, such as
 * OnStartup or OnBreak. While the script waits, the IDE's questions go out through Request, which
 * uses FRequest for both question and reply. FLastFlags records whether the extension waits, which
 * commands and requests depend on. StopThread ends the thread from outside, and Close releases
 * what it used.
 */
#include "DebugSession.h"

#include "CallBatch.h"
#include "Com.h"
#include "ComSiteProxy.h"
#include "FirstPacket.h"
#include "ListenerCore.h"
#include "SessionRequestor.h"
#include "WireCodes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace listener {

namespace {

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The IDE's process or connection is gone for good.
bool IdeVanished(HRESULT result)
{
    // The mask drops the upper half of the code, so the same error is known in any wrapping:
    // 0x800706BA has the low part 0x06BA, which is 1722.
    return result == RPC_E_DISCONNECTED || (std::uint32_t(result) & 0xFFFF) == 1722;
}

} // namespace

// Take here and Give at the end of the destructor bracket the object's life. If the stop event
// cannot be made, FStopEvent stays negative and StartSession refuses to run.
DebugSession::DebugSession(std::string banner, ProcessHold hold)
    : FBanner(std::move(banner)), FHold(std::move(hold)), FFaces(std::make_unique<SessionRequestor>(*this))
{
    if (FHold.Take)
        FHold.Take();
    // Sessions are made on the listener's thread, so its settings in force are read here.
    if (const ListenerCore *core = ListenerCore::Instance())
        GuidFromString(core->General().SiteClass.toString(QUuid::WithBraces), FSiteClass);
    FStopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Waits for the session thread, so the last Release must come from another thread. The event is
// closed after StopThread, which still writes to it, and Give comes last, when nothing of the
// session is left running.
DebugSession::~DebugSession()
{
    StopThread(true);
    Close();
    if (FStopEvent >= 0)
        ::close(FStopEvent);
    if (FHold.Give)
        FHold.Give();
}

SiteProxy *DebugSession::CreateSiteProxy()
{
    return new ComSiteProxy(FSiteClass);
}

IPhpWqdRequestor2 *DebugSession::Requestor()
{
    return FFaces->Requestor();
}

void DebugSession::DetachIde()
{
    if (FSite)
        FSite->Detach();
}

unsigned long DebugSession::AddRef()
{
    return ++FReferences;
}

unsigned long DebugSession::Release()
{
    const unsigned long left = --FReferences;
    if (left == 0)
        delete this;
    return left;
}

// ---- Life --------------------------------------------------------------------------------------

bool DebugSession::StartSession(Socket socket, const sockaddr_in &peer, std::uint32_t flags, int timeoutMs,
                                SiteProxy *siteProxy, CgiProcess *launch)
{
    // An object runs one session at a time: anything left of an earlier start refuses the new one,
    // and the caller keeps what it passed in.
    if (FSocket != kNoSocket || FSite || FLaunch || FThread.joinable() || FStopEvent < 0)
        return false;
    {
        // FSocket is changed under FEndLock, since StopThread may use it from another thread at
        // the same moment.
        const std::lock_guard<std::mutex> hold(FEndLock);
        FSocket = socket;
    }
    FPeer = peer;
    FFlags = flags;
    FTimeoutMs = timeoutMs;
    FStop = false;
    // Everything the thread reads is in place before it starts.
    FSite.reset(siteProxy);
    FLaunch.reset(launch);
    try {
        FThread = std::thread([this] { ThreadRun(); });
    } catch (const std::system_error &error) {
        if (ListenerCore *core = ListenerCore::Instance())
            core->LogOsError("Failed to start thread. %s.", error.code().value());
        // The caller still owns the socket and the proxy.
        [[maybe_unused]] SiteProxy *const callers = FSite.release();
        [[maybe_unused]] CgiProcess *const callersLaunch = FLaunch.release();
        const std::lock_guard<std::mutex> hold(FEndLock);
        FSocket = kNoSocket;
        return false;
    }
    return true;
}

// Asks the thread to end in three ways: the flag is seen between steps, the event wakes its poll,
// and the shutdown breaks off a blocked read or write on the socket. With `wait` it returns after
// the thread has been joined.
void DebugSession::StopThread(bool wait)
{
    FStop = true;
    if (FStopEvent >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(FStopEvent, &one, sizeof one);
    }
    std::unique_lock<std::mutex> hold(FEndLock);
    // The socket is shut down, not closed: its number stays taken until the session thread closes
    // it in Close, so no other connection can get it meanwhile.
    if (FSocket != kNoSocket)
        ::shutdown(FSocket, SHUT_RDWR);
    if (!wait || !FThread.joinable())
        return;
    // A thread that waits in a call to a hung IDE is freed by cancelling its calls: first after a
    // second's patience, then again until it has ended (closing may call the IDE once more).
    auto patience = std::chrono::milliseconds(kStopPatienceMs);
    // The wait gives up FEndLock while it sleeps; the ending thread needs that lock in Close and
    // to set kStateEnded.
    while (!FEndWake.wait_for(hold, patience, [this] { return HasEnded(); })) {
        if (const unsigned long thread = FThreadId.load())
            CoCancelCall(DWORD(thread));
        patience = std::chrono::milliseconds(100);
    }
    hold.unlock();
    // The ended state is set before the notify, so the join is what makes sure the thread no
    // longer touches this object.
    FThread.join();
}

void DebugSession::ReleaseFromList()
{
    StopThread(true);
    Release();
}

// May run more than once: each part is empty after the first time. The socket goes first, so
// nothing more can be sent while the IDE is told and the launched child is ended.
void DebugSession::Close()
{
    {
        const std::lock_guard<std::mutex> hold(FEndLock);
        if (FSocket != kNoSocket)
            ::close(FSocket);
        FSocket = kNoSocket;
    }
    FStack.clear();
    FBreakpoints.clear();
    if (FIdeStarted && FSite) {
        // Cleared before End, so a Close reached during that call does not end the IDE's session
        // twice.
        FIdeStarted = false;
        FSite->End();
    }
    FIdeStarted = false;
    FSite.reset();
    FLaunch.reset();
    FLastFlags = 0;
    FState &= ~kStateRequest;
}

// Reads and throws away what the launched child has written, without waiting, so that it does not
// block on a full pipe. A result of -1 closes that reader; any other end of the loop leaves it
// open for the next round.
void DebugSession::DrainPipes()
{
    if (!FLaunch)
        return;
    char scrap[8192];
    for (PipeReader *reader : {&FLaunch->Output, &FLaunch->Error}) {
        int got = 0;
        while ((got = reader->Read(scrap, sizeof scrap, 0)) > 0) {
        }
        if (got == -1)
            reader->Close();
    }
}

// ---- The thread --------------------------------------------------------------------------------

void DebugSession::ThreadRun()
{
    // CoUninitialize must balance a successful CoInitialize and not a failed one. Close runs
    // before it, because the IDE's objects have to be released while the apartment still exists.
    const bool inApartment = SUCCEEDED(CoInitialize());
    FThreadId = CoGetCurrentThreadId();
    FNextLiveness = NowMs() + kLivenessMs;
    ReadFirst();
    while (!FQuit && !FStop && FSocket != kNoSocket) {
        // Each slice waits for the connection itself, serving the IDE's calls meanwhile.
        ReadSlice();
    }
    Close();
    if (inApartment)
        CoUninitialize();
    {
        const std::lock_guard<std::mutex> hold(FEndLock);
        FState |= kStateEnded;
    }
    FEndWake.notify_all();
}

void DebugSession::ReadFirst()
{
    // A connection that stays silent for the whole first-packet time-out is given up: it would
    // otherwise keep its thread for ever.
    const FirstPacket first = ReadFirstPacket(FSocket, FPacket, FTimeoutMs);
    if (!first.Arrived()) {
        Close();
        return;
    }
    if (!first.IsPacketToDispatch())
        return;
    FHeader = first.Header;
    FLastFlags = FHeader.Flags;
    AfterDispatch(Dispatch(FHeader.Command));
}

void DebugSession::ReadSlice()
{
    if (ExtensionWaits() && SendCommand(kCmdContinue) < 0)
        return;
    if (FSocket == kNoSocket)
        return;
    std::int64_t result = 0;
    // Counts slices, not measured time: with a slice of 100 ms and a time-out of 250 ms the loop
    // would give up after the third slice, at 300.
    int waited = 0;
    for (;;) {
        if (WaitForConnection(kSliceMs)) {
            // A body may take the session's whole time-out to arrive, but no longer.
            result = ReceivePacket(FHeader, FPacket, FSocket, kSliceMs, FTimeoutMs);
            if (result != 0)
                break;
        }
        if (FQuit || FStop || FSocket == kNoSocket)
            return;
        DrainPipes();
        // Between packets the IDE is asked whether it wants a pause; a failing poll ends the
        // session through AfterDispatch.
        result = CheckPause();
        if (result != 0)
            break;
        waited += kSliceMs;
        if (waited >= FTimeoutMs) {
            // Nothing came: a waiting script is stopped; a running one is waited for again.
            if (ExtensionWaits()) {
                SendCommand(kCmdStop);
                Close();
            }
            return;
        }
    }
    if (result > 0) {
        FLastFlags = FHeader.Flags;
        result = Dispatch(FHeader.Command);
    }
    AfterDispatch(result);
}

// A handler that answered leaves nothing waiting, and the session goes on. An extension that still
// waits got no answer, for example after an error packet without its frame: it is stopped and the
// connection closed. A negative result closes the connection too.
void DebugSession::AfterDispatch(std::int64_t result)
{
    if (result >= 0 && !ExtensionWaits())
        return;
    if (ExtensionWaits())
        SendCommand(kCmdStop);
    Close();
}

// True when the socket has something to report; false at the deadline, on a stop, or once the
// socket is closed. Meanwhile it drains the pipes, serves the IDE's calls and checks that the IDE
// is alive.
bool DebugSession::WaitForConnection(int ms)
{
    const std::int64_t deadline = NowMs() + ms;
    const int apartment = CoApartmentDescriptor();
    for (;;) {
        if (FStop || FSocket == kNoSocket) {
            FQuit = FQuit || FStop;
            return false;
        }
        const std::int64_t now = NowMs();
        if (now >= FNextLiveness) {
            CheckLiveness();
            if (FQuit)
                return false;
        }
        const std::int64_t until = std::min(deadline, FNextLiveness);
        // poll takes a negative time-out as no limit, so a moment already passed becomes 0: being
        // 40 ms late must not turn into an endless wait.
        const int wait = int(std::max<std::int64_t>(0, until - NowMs()));
        // The launched page's pipes are watched too: a child that writes much between packets is
        // drained as it writes, never left stuck on a full pipe until the next slice.
        const int output = FLaunch ? FLaunch->Output.Fd() : -1;
        const int error = FLaunch ? FLaunch->Error.Fd() : -1;
        // poll skips entries with a negative descriptor and leaves their revents 0, so absent
        // pipes or a missing apartment need no other layout and the indexes below stay fixed.
        pollfd fds[5] = {{FSocket, POLLIN, 0}, {FStopEvent, POLLIN, 0}, {apartment, POLLIN, 0},
                         {output, POLLIN, 0}, {error, POLLIN, 0}};
        const int count = ::poll(fds, 5, wait);
        if (count < 0 && errno != EINTR) {
            Close();
            return false;
        }
        if (count > 0 && ((fds[3].revents | fds[4].revents) != 0)) {
            DrainPipes();
            if (fds[0].revents == 0) {
                // A child that writes without pause must not stretch the slice past its deadline.
                if (NowMs() >= deadline)
                    return false;
                continue;
            }
        }
        if (count > 0 && apartment >= 0 && (fds[2].revents & POLLIN)) {
            // The IDE's calls between packets are served here, never in the middle of a read.
            CoDispatchApartment();
            // The call served may have closed the socket or asked for a stop, so the poll results
            // are stale and the loop starts afresh.
            continue;
        }
        if (count > 0 && fds[0].revents != 0)
            return true;
        if (NowMs() >= deadline)
            return false;
    }
}

void DebugSession::CheckLiveness()
{
    FNextLiveness = NowMs() + kLivenessMs;
    if (!FSite || !FIdeStarted)
        return;
    if (!IdeVanished(FSite->Poll()))
        return;
    // Nobody is left to decide: the connection is closed without a command.
    FSite->End();
    FIdeStarted = false;
    FSite.reset();
    FLastFlags = 0;
    Close();
    FQuit = true;
}

// ---- Packets -----------------------------------------------------------------------------------

std::int64_t DebugSession::SendCommand(std::uint32_t command)
{
    DrainPipes();
    if (!ExtensionWaits())
        return 0;
    // The script runs on and may load more files, so the cached source list is dropped. The
    // waiting bit goes before the send, so a failed send is not tried again by the next caller.
    FSources.clear();
    FLastFlags &= ~kFlagWaitingBit;
    FState &= ~kStateRequest;
    return SendPacket(command, nullptr, FSocket, FState.load() & ~kStateEnded);
}

// Modes without a case of their own are sent as continue. False means no command went out: the IDE
// has not decided, nobody waits or the send failed.
bool DebugSession::AnswerIde(std::int32_t mode)
{
    std::uint32_t command;
    switch (mode) {
    case 0: command = kCmdStop; break;
    case 2: command = kCmdRunMode2; break;
    case 3: command = kCmdRunMode3; break;
    case 4: command = kCmdRunMode4; break;
    case kModeUndecided: return false;
    default: command = kCmdContinue; break;
    }
    return SendCommand(command) > 0;
}

std::int64_t DebugSession::Dispatch(std::uint32_t command)
{
    FStack.clear();
    for (const FrameView &frame : FPacket.Frames(kFrameStack))
        FStack.push_back({frame.SignedWord(0), frame.SignedWord(1), frame.SignedWord(2),
                          FPacket.RawText(frame.SignedWord(3))});

    if (command == kCmdStartup) {
        if (FState & kStateAttached)
            return -1;
        SendOptions(std::int32_t(FFlags));
        OnStartup();
        return 0;
    }
    // Nothing is handled before startup or after the IDE declined; if the extension waits for an
    // answer, AfterDispatch stops it.
    if (!(FState & kStateAttached) || !FSite)
        return 0;
    switch (command) {
    case kCmdScriptEnd: OnEnd(); return 0;
    case kCmdBreak: OnBreak(4); return 0;
    case kCmdBreakReason1: OnBreak(1); return 0;
    case kCmdBreakReason2: OnBreak(2); return 0;
    case kCmdBreakReason3: OnBreak(3); return 0;
    case kCmdBreakReason5: OnBreak(5); return 0;
    case kCmdError: OnError(); return 0;
    case kCmdLog: return OnLog();
    default: return -1;
    }
}

// Attaches the IDE: the version comes from the packet or, when it has no version frame, from a
// request, and the proxy is started with it. If the request fails the version stays 0, which
// ComSiteProxy::Start refuses.
void DebugSession::OnStartup()
{
    FState |= kStateAttached;
    std::int32_t version = 0;
    std::string banner;
    if (const FrameView frame = FPacket.FindFrame(kFrameVersion)) {
        // Major 2 and minor 0x15 give 2 * 256 + 21 = 533, which is 0x215.
        version = std::int32_t(frame.Word(0) * 256 + (frame.Word(1) & 0xFF));
        banner = FPacket.RawText(frame.SignedWord(2));
    } else {
        ExchangeVersion(&version, &banner);
    }
    if (!FSite)
        FSite.reset(CreateSiteProxy());
    if (!FIdeStarted) {
        const HRESULT started = FSite ? FSite->Start(*this, std::uint32_t(version), banner) : E_FAIL;
        if (started != S_OK) {
            // Declined: the script runs on undebugged; failed: it is stopped.
            FState &= ~kStateAttached;
            SendCommand(started > 0 ? kCmdContinue : kCmdStop);
            return;
        }
        FIdeStarted = true;
    }
    if (FFlags & kBreakOnLoad)
        OnBreak(kReasonScriptStart);
    else
        SendCommand(kCmdContinue);
}

// The IDE may still inspect the script during the final break, so the command goes out after it
// and Close comes last. With the socket gone, the loop in ThreadRun ends.
void DebugSession::OnEnd()
{
    if (FFlags & kBreakOnFinish)
        OnBreak(kReasonScriptEnd);
    else
        SendCommand(kCmdContinue);
    FState &= ~kStateAttached;
    Close();
}

// Repeats the question while the IDE answers kModeUndecided. A failed question, a failed ping, a
// lost proxy or a stop request all come out as kModeStop.
std::int32_t DebugSession::AskUntilDecided(const std::function<HRESULT(std::int32_t *)> &ask)
{
    std::int32_t mode = kModeContinue;
    HRESULT result = ask(&mode);
    while (SUCCEEDED(result) && mode == kModeUndecided) {
        // An IDE that never decides must not keep a stopping session.
        if (FStop || !FSite || FAILED(FSite->Ping()))
            return kModeStop;
        // The mode is also the starting value the IDE sees, so it is set back before each new
        // question; a left-over undecided value could otherwise look like an answer.
        mode = kModeContinue;
        result = ask(&mode);
    }
    return FAILED(result) ? kModeStop : mode;
}

void DebugSession::OnBreak(std::int32_t reason)
{
    ReadBreakpointFrames(FPacket);
    std::int32_t mode = AskUntilDecided([&](std::int32_t *out) { return FSite ? FSite->OnBreak(reason, out) : E_FAIL; });
    if (reason == kReasonScriptEnd)
        mode = kModeContinue;
    AnswerIde(mode);
}

void DebugSession::OnError()
{
    ReadBreakpointFrames(FPacket);
    const FrameView frame = FPacket.FindFrame(kFrameError);
    if (!frame)
        return;
    const std::int32_t type = frame.SignedWord(0);
    std::optional<std::string> message;
    const std::uint8_t *bytes = nullptr;
    std::uint32_t length = 0;
    // The message stays unset when no data is found, which keeps a missing text apart from one
    // that was sent.
    if (FPacket.FindRawData(frame.SignedWord(1), &bytes, &length) > 0)
        message = FPacket.RawText(frame.SignedWord(1));
    const std::int32_t mode =
        AskUntilDecided([&](std::int32_t *out) { return FSite ? FSite->OnError(type, message, out) : E_FAIL; });
    AnswerIde(mode);
}

std::int64_t DebugSession::OnLog()
{
    if (!FSite)
        return 1;
    // The IDE's log calls answer nothing the session needs before the next one: they go out
    // together with the pause poll that follows them, and are all answered before the next read.
    com::TCallBatch batch;
    HandLogFrames(FPacket);
    CheckPause();
    return 1;
}

void DebugSession::HandLogFrames(const PacketBuffer &buffer)
{
    for (const FrameView &frame : buffer.Frames(kFrameLog)) {
        if (!FSite)
            return;
        const std::string text = buffer.RawText(frame.SignedWord(0));
        // Word 1 holds the low 16 bits of the value and word 5 the upper ones: 5 and 1 give 5 +
        // 65536 = 65541.
        FSite->OnLog(frame.SignedWord(2), frame.SignedWord(3), buffer.RawText(frame.SignedWord(4)),
                     std::int32_t(frame.Word(1) | (frame.Word(5) << 16)), text);
        DrainPipes();
    }
}

std::int64_t DebugSession::CheckPause()
{
    // Only an IDE that took the session can ask for a pause; one that declined has let go of its
    // object, and its poll failing must not end a session that stays connected.
    if (!FSite || !FIdeStarted)
        return 0;
    const HRESULT answer = FSite->Poll();
    if (answer == S_FALSE) {
        // Goes out while the script runs, so it bypasses SendCommand, which sends nothing unless
        // the extension waits.
        const std::int64_t sent = SendPacket(kCmdPause, nullptr, FSocket, 0);
        return sent > 0 ? 0 : sent;
    }
    return answer == S_OK ? 0 : -1;
}

// ---- Requests ----------------------------------------------------------------------------------

std::int64_t DebugSession::Request()
{
    // A positive result means a reply now stands in FRequest in place of the question; 0 or less
    // means none came, and callers must not read frames then.
    DrainPipes();
    if (!ExtensionWaits() || FSocket == kNoSocket) {
        FRequest.Clear();
        return 0;
    }
    // The bit is off while the question is out, so nothing else is sent in between; the reply's
    // flags say whether the extension waits again.
    FLastFlags &= ~kFlagWaitingBit;
    FState |= kStateRequest;
    std::int64_t result = SendPacket(kCmdRequest, &FRequest, FSocket, FState.load() & ~kStateEnded);
    if (result > 0) {
        FRequest.Clear();
        PacketHeader reply;
        result = ReceivePacket(reply, FRequest, FSocket, FTimeoutMs, FTimeoutMs);
        if (result > 0)
            FLastFlags = reply.Flags;
    }
    if (result <= 0)
        FLastFlags = 2;
    FState &= ~kStateRequest;
    return result;
}

bool DebugSession::IsGone() const
{
    if (FSocket == kNoSocket)
        return true;
    pollfd p{FSocket, POLLIN, 0};
    return ::poll(&p, 1, 0) < 0 || (p.revents & (POLLERR | POLLNVAL)) != 0;
}

HRESULT DebugSession::GetPeerAddress(sockaddr_in *address) const
{
    if (!address)
        return E_POINTER;
    *address = FPeer;
    return S_OK;
}

// Sends the listener's own version and banner and reads the extension's from the same kind of
// frame. On failure the outputs stay 0 and empty.
HRESULT DebugSession::ExchangeVersion(std::int32_t *version, std::string *banner)
{
    if (!version || !banner)
        return E_POINTER;
    banner->clear();
    *version = 0;
    if (!ExtensionWaits())
        return E_FAIL;
    FRequest.Clear();
    const std::int32_t id = FRequest.AddString(FBanner);
    FRequest.AddWords(kFrameVersion, {kListenerMajorVersion, kListenerMinorVersion, std::uint32_t(id)});
    if (Request() <= 0)
        return E_FAIL;
    const FrameView frame = FRequest.FindFrame(kFrameVersion);
    if (!frame)
        return E_FAIL;
    *version = std::int32_t(frame.Word(0) * 256 + (frame.Word(1) & 0xFF));
    *banner = FRequest.RawText(frame.SignedWord(2));
    return S_OK;
}

HRESULT DebugSession::SendOptions(std::int32_t value)
{
    if (!ExtensionWaits())
        return E_FAIL;
    FRequest.Clear();
    FRequest.AddWords(kFrameOptions, {std::uint32_t(value)});
    return Request() > 0 ? S_OK : E_FAIL;
}

// Fetches the text in chunks, each request naming the offset reached so far. With a total of 10000
// and chunks of 4096 bytes the offset goes 4096, 8192, 10000, and the loop ends.
HRESULT DebugSession::GetSource(std::int32_t module, std::string *fileName, std::string *text)
{
    if (!fileName || !text)
        return E_POINTER;
    fileName->clear();
    text->clear();
    if (!ExtensionWaits())
        return E_FAIL;
    std::uint32_t offset = 0;
    std::uint32_t total = 0;
    int failures = 0;
    bool first = true;
    for (;;) {
        FRequest.Clear();
        FRequest.AddWords(kFrameSource, {std::uint32_t(module), offset});
        const FrameView frame = Request() > 0 ? FRequest.FindFrame(kFrameSource) : FrameView();
        // A chunk that is missing or empty moves nothing: it counts as a failed attempt.
        const std::span<const std::uint8_t> chunk = frame ? FRequest.RawData(frame.SignedWord(5))
                                                          : std::span<const std::uint8_t>();
        if (frame && first) {
            first = false;
            *fileName = FRequest.RawText(frame.SignedWord(4));
            total = frame.Word(3);
            // A named file of size 0 is an empty file, not a failure.
            if (total == 0 && !fileName->empty())
                return S_OK;
        }
        if (chunk.empty()) {
            // The count starts again with each chunk that arrives, so the fourth failure in a row
            // gives up and the part already read is dropped.
            if (++failures > 3) {
                fileName->clear();
                text->clear();
                return E_FAIL;
            }
            continue;
        }
        // The chunk points into FRequest, so it is copied before the next round clears the buffer.
        text->append(reinterpret_cast<const char *>(chunk.data()), chunk.size());
        offset += std::uint32_t(chunk.size());
        failures = 0;
        if (offset >= total)
            return S_OK;
    }
}

HRESULT DebugSession::GetModuleValue(std::int32_t, std::int32_t *)
{
    return E_FAIL;
}

HRESULT DebugSession::GetSourceList(std::vector<SourceRecord> *list)
{
    if (!list)
        return E_POINTER;
    // The list is fetched once and kept until SendCommand or Evaluate clears it.
    if (FSources.empty()) {
        if (!ExtensionWaits())
            return E_FAIL;
        FRequest.Clear();
        FRequest.AddFrame(kFrameSourceTree, nullptr, 0);
        if (Request() > 0)
            for (const FrameView &frame : FRequest.Frames(kFrameSourceTree))
                FSources.push_back({frame.SignedWord(2), FRequest.RawText(frame.SignedWord(3))});
        if (FSources.empty())
            return E_FAIL;
    }
    // GetSourceName passes FSources itself, which is then already filled.
    if (list != &FSources)
        *list = FSources;
    return S_OK;
}

HRESULT DebugSession::GetSourceName(std::int32_t module, std::string *fileName)
{
    if (!fileName)
        return E_POINTER;
    GetSourceList(&FSources);
    fileName->clear();
    const auto found = std::find_if(FSources.begin(), FSources.end(),
                                    [&](const SourceRecord &record) { return record.Module == module; });
    if (found == FSources.end())
        return E_FAIL;
    *fileName = found->FileName;
    return S_OK;
}

// Serves the lists asked for by module: the reply's frames have the kind of the question, and each
// becomes a record. No frames is a success with an empty list. makeRecord runs while FRequest
// still holds the reply, so it may read texts from there.
template <class Record, class MakeRecord>
HRESULT DebugSession::RequestModuleList(std::uint32_t frameKind, std::int32_t module, std::vector<Record> *list,
                                        MakeRecord makeRecord)
{
    if (!list)
        return E_POINTER;
    list->clear();
    if (!ExtensionWaits())
        return E_FAIL;
    FRequest.Clear();
    FRequest.AddWords(frameKind, {std::uint32_t(module)});
    if (Request() <= 0)
        return E_FAIL;
    for (const FrameView &frame : FRequest.Frames(frameKind))
        list->push_back(makeRecord(frame));
    return S_OK;
}

HRESULT DebugSession::GetLineInfo(std::int32_t module, std::vector<LineInfoRecord> *list)
{
    return RequestModuleList(kFrameLineInfo, module, list, [](const FrameView &frame) {
        return LineInfoRecord{{frame.SignedWord(0), frame.SignedWord(1), frame.SignedWord(2), frame.SignedWord(3)}};
    });
}

HRESULT DebugSession::GetContext(std::int32_t module, std::vector<ContextRecord> *list)
{
    return RequestModuleList(kFrameContext, module, list, [this](const FrameView &frame) {
        return ContextRecord{frame.SignedWord(0), frame.SignedWord(1), FRequest.RawText(frame.SignedWord(2))};
    });
}

HRESULT DebugSession::GetTopFrame(std::int32_t *line, std::int32_t *module, std::string *description) const
{
    if (!line || !module || !description)
        return E_POINTER;
    if (FStack.empty())
        return E_FAIL;
    *line = FStack.front().Line;
    *module = FStack.front().Module;
    *description = FStack.front().Description;
    return S_OK;
}

// ---- Breakpoints -------------------------------------------------------------------------------

namespace {

// Reads the word layout that SetBreakpoint writes: module, line, file, state, add flag, a reported
// value, IDE value, condition, number and a last flag, in words 0 to 9.
BreakpointRecord BreakpointFrom(const PacketBuffer &buffer, const FrameView &frame)
{
    BreakpointRecord record;
    record.Number = frame.SignedWord(8);
    record.Line = frame.SignedWord(1);
    record.Module = frame.SignedWord(0);
    record.FileName = buffer.RawText(frame.SignedWord(2));
    record.Condition = buffer.RawText(frame.SignedWord(7));
    record.AddFlag = frame.Word(4) != 0;
    record.IdeValue = frame.SignedWord(6);
    record.ReportedValue = frame.SignedWord(5);
    record.State = frame.SignedWord(3);
    record.Reported = frame.Word(9) != 0;
    return record;
}

bool IsRemovedState(std::int32_t state)
{
    return state == kBreakpointRemoved || state == kBreakpointDeleted;
}

} // namespace

// Frames in a packet replace the whole list; a packet without them leaves the known list as it
// was.
void DebugSession::ReadBreakpointFrames(const PacketBuffer &buffer)
{
    const std::vector<FrameView> frames = buffer.Frames(kFrameBreakpoint);
    if (frames.empty())
        return;
    FBreakpoints.clear();
    for (const FrameView &frame : frames)
        FBreakpoints.push_back(BreakpointFrom(buffer, frame));
    FBreakpointsValid = true;
}

// Brings the list in line with one record, matched by number: a new one is added, a known one
// replaced, and one reported removed is erased.
void DebugSession::UpdateBreakpoint(const BreakpointRecord &record)
{
    const auto found = std::find_if(FBreakpoints.begin(), FBreakpoints.end(),
                                    [&](const BreakpointRecord &known) { return known.Number == record.Number; });
    if (found == FBreakpoints.end()) {
        // A breakpoint reported gone is never listed.
        if (!IsRemovedState(record.State))
            FBreakpoints.push_back(record);
    } else if (IsRemovedState(record.State)) {
        FBreakpoints.erase(found);
    } else {
        *found = record;
    }
}

// Does the work for adding, changing and deleting: the number is 0 for a new breakpoint and the
// state tells what is wanted. S_FALSE means the extension answered without giving a positive
// number.
HRESULT DebugSession::SetBreakpoint(std::int32_t number, std::int32_t line, std::int32_t module,
                                    const std::string &file, const std::string &condition, bool addFlag,
                                    std::int32_t ideValue, std::int32_t state, std::int32_t *numberOut)
{
    if (!numberOut)
        return E_POINTER;
    if (!ExtensionWaits())
        return E_FAIL;
    *numberOut = 0;
    FRequest.Clear();
    const std::int32_t fileId = FRequest.AddString(file);
    const std::int32_t conditionId = FRequest.AddString(condition);
    FRequest.AddWords(kFrameSetBreakpoint,
                      {std::uint32_t(module), std::uint32_t(line), std::uint32_t(fileId), std::uint32_t(state),
                       addFlag ? 1u : 0u, 0u, std::uint32_t(ideValue), std::uint32_t(conditionId),
                       std::uint32_t(number), 0u});
    if (Request() <= 0)
        return E_FAIL;
    const FrameView frame = FRequest.FindFrame(kFrameBreakpoint);
    if (!frame)
        return E_FAIL;
    // The reply is what goes into the list, not the values sent, so the list shows the breakpoint
    // as the extension reports it.
    const BreakpointRecord record = BreakpointFrom(FRequest, frame);
    if (record.Number != 0)
        UpdateBreakpoint(record);
    *numberOut = record.Number;
    return record.Number > 0 ? S_OK : S_FALSE;
}

HRESULT DebugSession::AddBreakpoint(std::int32_t line, std::int32_t module, const std::string &file,
                                    const std::string &condition, bool addFlag, std::int32_t ideValue,
                                    std::int32_t *number)
{
    return SetBreakpoint(0, line, module, file, condition, addFlag, ideValue, kBreakpointToAdd, number);
}

HRESULT DebugSession::ChangeBreakpoint(const BreakpointRecord &record)
{
    std::int32_t number = 0;
    return SetBreakpoint(record.Number, record.Line, 0, std::string(), record.Condition, false, record.IdeValue,
                         record.State, &number);
}

HRESULT DebugSession::DeleteBreakpoint(std::int32_t number)
{
    std::int32_t out = 0;
    return SetBreakpoint(number, 0, 0, std::string(), std::string(), false, 0, kBreakpointRemoved, &out);
}

HRESULT DebugSession::GetBreakpointList(std::vector<BreakpointRecord> *list)
{
    // Once valid, the list is served from memory, even when empty, and kept up to date by
    // ReadBreakpointFrames and UpdateBreakpoint. With a null `list` the call just fills it.
    if (!FBreakpointsValid) {
        if (!ExtensionWaits())
            return E_FAIL;
        FRequest.Clear();
        FRequest.AddWords(kFrameBreakpoint, {0u});
        // Only an answer is the truth about the list; a failed request leaves it unknown.
        if (Request() <= 0)
            return E_FAIL;
        FBreakpoints.clear();
        for (const FrameView &frame : FRequest.Frames(kFrameBreakpoint))
            FBreakpoints.push_back(BreakpointFrom(FRequest, frame));
        FBreakpointsValid = true;
    }
    if (list)
        *list = FBreakpoints;
    return S_OK;
}

HRESULT DebugSession::FindBreakpoint(std::int32_t line, std::int32_t module, const std::string &file,
                                     const std::string &condition, std::int32_t *number)
{
    if (!number)
        return E_POINTER;
    GetBreakpointList(nullptr);
    for (const BreakpointRecord &record : FBreakpoints) {
        if (record.State == 0 || record.Line != line)
            continue;
        // Module 0 matches no record by itself, so the file name decides; module 7 matches a
        // record of module 7 whatever its file name.
        const bool place = (module != 0 && record.Module == module) || record.FileName == file;
        if (place && record.Condition == condition) {
            *number = record.Number;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT DebugSession::GetBreakpoint(std::int32_t number, BreakpointRecord *record)
{
    if (!record)
        return E_POINTER;
    GetBreakpointList(nullptr);
    const auto found = std::find_if(FBreakpoints.begin(), FBreakpoints.end(),
                                    [&](const BreakpointRecord &known) { return known.Number == number; });
    if (found == FBreakpoints.end())
        return E_FAIL;
    *record = *found;
    return S_OK;
}

// ---- Evaluation and profiling ------------------------------------------------------------------

HRESULT DebugSession::Evaluate(const std::string &expression, std::int32_t scope, std::string *result,
                               std::string *error)
{
    if (!result)
        return E_POINTER;
    result->clear();
    if (error)
        error->clear();
    if (!ExtensionWaits())
        return E_FAIL;
    FRequest.Clear();
    const std::int32_t id = FRequest.AddString(expression);
    FRequest.AddWords(kFrameEvaluation, {std::uint32_t(id), std::uint32_t(scope)});
    const std::int64_t sent = Request();
    HRESULT answer = E_FAIL;
    // A lost connection is reported like a failed evaluation, with S_FALSE and a text the IDE can
    // show.
    if (sent < 0) {
        if (error)
            *error = "Debug Session has been terminated";
        answer = S_FALSE;
    } else if (sent > 0) {
        const std::vector<FrameView> frames = FRequest.Frames(kFrameEvaluation);
        for (const FrameView &frame : frames) {
            const std::string said = FRequest.RawText(frame.SignedWord(0));
            if (said != expression)
                continue;
            const std::string errorText = FRequest.RawText(frame.SignedWord(2));
            // With an error text and nowhere to put it the call fails, so the caller cannot take
            // the result for a good one.
            if (!errorText.empty()) {
                if (!error) {
                    answer = E_FAIL;
                    break;
                }
                *error = errorText;
            }
            *result = FRequest.RawText(frame.SignedWord(1));
            answer = frame.Word(2) != 0 ? S_FALSE : S_OK;
            break;
        }
        // A reply without any evaluation frame may still carry log output, which goes to the IDE;
        // the answer stays E_FAIL.
        if (frames.empty())
            HandLogFrames(FRequest);
    }
    // Evaluated code may load files, so the source list has to be asked for again.
    FSources.clear();
    return answer;
}

HRESULT DebugSession::GetProfileFrequency(std::int64_t *frequency, std::int32_t *value)
{
    if (!frequency || !value)
        return E_FAIL;
    *frequency = 0;
    *value = 0;
    if (!ExtensionWaits())
        return E_FAIL;
    FRequest.Clear();
    FRequest.AddWords(kFrameProfileFrequency, {1000u});
    if (Request() <= 0)
        return E_FAIL;
    // A reply without the frame is still a success and leaves both values 0.
    if (const FrameView frame = FRequest.FindFrame(kFrameProfileFrequency)) {
        *frequency = frame.Word64(0);
        *value = frame.SignedWord(4);
    }
    return S_OK;
}

HRESULT DebugSession::GetProfileData(std::int32_t module, std::vector<ProfileRecord> *list)
{
    if (!list)
        return E_FAIL;
    list->clear();
    if (!ExtensionWaits())
        return E_FAIL;
    FRequest.Clear();
    FRequest.AddWords(kFrameProfileData, {std::uint32_t(module)});
    if (Request() <= 0)
        return E_FAIL;
    // Each 64-bit value takes two words, so the three start at words 3, 5 and 7.
    for (const FrameView &frame : FRequest.Frames(kFrameProfileData))
        list->push_back({{frame.SignedWord(0), frame.SignedWord(1), frame.SignedWord(2)},
                         {frame.Word64(3), frame.Word64(5), frame.Word64(7)}});
    return S_OK;
}

} // namespace listener
