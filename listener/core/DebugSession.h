#pragma once
// One connection of the PHP debugger extension, from its first packet to the end of the script,
// served on a thread of its own. The thread reads the extension's packets, tells the IDE about
// start-up, breaks, errors and log output through the site proxy, turns the IDE's run modes into
// commands, and serves the IDE's questions (versions, sources, stack, breakpoints, evaluation,
// line info, context, profile data) by requests to the waiting extension.
//
// Threads: the session thread runs in an apartment of its own and waits on the connection, that
// apartment (so the IDE's calls between packets are served on the thread), a stop event and the
// IDE's liveness deadline. The data operations run on the session thread only: called by the IDE
// from inside a break or error call, or between reads. Packet reads and requests never overlap.
// The main thread only starts and stops the thread, reads the ended bit and drops the list's
// reference.
//
// A session started for a debugged page also owns the page's launch record (CgiProcess.h) and
// drains what the CGI child or the web server writes, so that the page never blocks on a full pipe.
//
// Life: made with one reference (the list's) and one hold of the process (the server module's
// lock) that is given back when the last reference goes.

#include "CgiProcess.h"
#include "Guid.h"
#include "HResult.h"
#include "ListenerSession.h"
#include "ListenerSettings.h"
#include "PacketBuffer.h"
#include "PacketHeader.h"
#include "PacketSocket.h"
#include "ProcessHold.h"
#include "SessionOperations.h"
#include "SessionRecords.h"
#include "SiteProxy.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class IPhpWqdRequestor2;

namespace listener {

class SessionRequestor;

// Reasons the IDE is told besides those of the break commands.
inline constexpr std::int32_t kReasonScriptStart = 4103;
inline constexpr std::int32_t kReasonScriptEnd = 4104;

class DebugSession : public ListenerSession, public SessionOperations {
public:
    // How often the IDE is asked whether it is still there.
    static constexpr int kLivenessMs = 3000;
    // Reads are cut into slices of this length so that the pause poll is served in between.
    static constexpr int kSliceMs = 300;
    // After a stop, how long the main thread waits before it cancels the thread's IDE calls.
    static constexpr int kStopPatienceMs = 1000;

    // `banner` is what the listener tells the extension about itself. A session made while a
    // listener exists (on its thread) hands itself to the IDE class of the listener's settings.
    DebugSession(std::string banner, ProcessHold hold = {});

    // ListenerSession.
    bool StartSession(Socket socket, const sockaddr_in &peer, std::uint32_t flags, int timeoutMs,
                      SiteProxy *siteProxy, CgiProcess *launch) override;
    void StopThread(bool wait) override;
    void ReleaseFromList() override;
    bool HasEnded() const override { return (FState.load() & kStateEnded) != 0; }
    sockaddr_in PeerAddress() const override { return FPeer; }

    // SessionOperations (what they do is told there).
    unsigned long AddRef() override;
    unsigned long Release() override;
    IPhpWqdRequestor2 *Requestor() override;
    const ProcessHold &Hold() const override { return FHold; }
    void DetachIde() override;
    bool IsGone() const override;
    bool StopRequested() const override { return FStop.load(); }
    bool BreakpointListValid() const override { return FBreakpointsValid; }
    HRESULT ExchangeVersion(std::int32_t *version, std::string *banner) override;
    HRESULT SendOptions(std::int32_t value) override;
    HRESULT GetSource(std::int32_t module, std::string *fileName, std::string *text) override;
    HRESULT GetSourceName(std::int32_t module, std::string *fileName) override;
    HRESULT GetLineInfo(std::int32_t module, std::vector<LineInfoRecord> *list) override;
    HRESULT GetContext(std::int32_t module, std::vector<ContextRecord> *list) override;
    std::vector<StackRecord> GetStack() const override { return FStack; }
    HRESULT AddBreakpoint(std::int32_t line, std::int32_t module, const std::string &file,
                          const std::string &condition, bool addFlag, std::int32_t ideValue,
                          std::int32_t *number) override;
    HRESULT ChangeBreakpoint(const BreakpointRecord &record) override;
    HRESULT FindBreakpoint(std::int32_t line, std::int32_t module, const std::string &file,
                           const std::string &condition, std::int32_t *number) override;
    HRESULT GetBreakpoint(std::int32_t number, BreakpointRecord *record) override;
    HRESULT DeleteBreakpoint(std::int32_t number) override;
    HRESULT GetBreakpointList(std::vector<BreakpointRecord> *list) override;
    HRESULT Evaluate(const std::string &expression, std::int32_t scope, std::string *result,
                     std::string *error) override;
    HRESULT GetProfileFrequency(std::int64_t *frequency, std::int32_t *value) override;
    HRESULT GetProfileData(std::int32_t module, std::vector<ProfileRecord> *list) override;

    // More of the session's data, read by its own side.
    HRESULT GetPeerAddress(sockaddr_in *address) const;
    HRESULT GetModuleValue(std::int32_t module, std::int32_t *value);
    HRESULT GetSourceList(std::vector<SourceRecord> *list);
    HRESULT GetTopFrame(std::int32_t *line, std::int32_t *module, std::string *description) const;

    // Whether the extension now waits for an answer.
    bool ExtensionWaits() const { return (FLastFlags & kFlagWaitingBit) != 0; }

protected:
    ~DebugSession() override;
    // Makes the proxy that reaches the IDE, for a session started without one: by default one
    // that creates an object of the IDE class the session was made with.
    virtual SiteProxy *CreateSiteProxy();

private:
    static constexpr std::uint32_t kStateAttached = 1;
    static constexpr std::uint32_t kStateEnded = 2;
    static constexpr std::uint32_t kStateRequest = 4;
    static constexpr std::uint32_t kFlagWaitingBit = 4;

    // The thread.
    void ThreadRun();
    void ReadFirst();
    void ReadSlice();
    // Waits up to `ms` for the connection, serving the apartment and the liveness check; true when
    // the connection is readable. Sets FQuit when the session must end.
    bool WaitForConnection(int ms);
    void CheckLiveness();
    void AfterDispatch(std::int64_t result);

    // Packets.
    std::int64_t SendCommand(std::uint32_t command);
    bool AnswerIde(std::int32_t mode);
    std::int64_t Dispatch(std::uint32_t command);
    void OnStartup();
    void OnEnd();
    void OnBreak(std::int32_t reason);
    void OnError();
    std::int64_t OnLog();
    void HandLogFrames(const PacketBuffer &buffer);
    std::int64_t CheckPause();
    void Close();
    // Reads and discards what the launched page's child (or web server) has written, so that it
    // never blocks on a full pipe; a reader at its end is closed.
    void DrainPipes();
    // Asks the IDE until it decides; mode 0 when a call fails.
    std::int32_t AskUntilDecided(const std::function<HRESULT(std::int32_t *)> &ask);

    // Requests: sends FRequest, reads the reply into it.
    std::int64_t Request();
    // Asks the extension for the records of one module: one frame of `frameKind` per record.
    template <class Record, class MakeRecord>
    HRESULT RequestModuleList(std::uint32_t frameKind, std::int32_t module, std::vector<Record> *list,
                              MakeRecord makeRecord);
    HRESULT SetBreakpoint(std::int32_t number, std::int32_t line, std::int32_t module, const std::string &file,
                          const std::string &condition, bool addFlag, std::int32_t ideValue, std::int32_t state,
                          std::int32_t *numberOut);
    void UpdateBreakpoint(const BreakpointRecord &record);
    void ReadBreakpointFrames(const PacketBuffer &buffer);

    const std::string FBanner;
    ProcessHold FHold;
    GUID FSiteClass{};
    std::unique_ptr<SessionRequestor> FFaces;
    std::atomic<unsigned long> FReferences{1};

    Socket FSocket = kNoSocket;
    sockaddr_in FPeer{};
    std::uint32_t FFlags = 0;
    int FTimeoutMs = 0;
    std::atomic<std::uint32_t> FState{0};
    bool FIdeStarted = false;
    std::uint32_t FLastFlags = 0;
    std::unique_ptr<SiteProxy> FSite;
    std::unique_ptr<CgiProcess> FLaunch; // a launched page's child or request, when there is one

    PacketHeader FHeader;
    PacketBuffer FPacket;  // the packet being dispatched
    PacketBuffer FRequest; // a request and its reply
    std::vector<StackRecord> FStack;
    std::vector<BreakpointRecord> FBreakpoints;
    std::vector<SourceRecord> FSources;
    bool FBreakpointsValid = false;

    std::thread FThread;
    std::atomic<bool> FStop{false};
    bool FQuit = false;
    int FStopEvent = -1;
    std::atomic<unsigned long> FThreadId{0};
    std::int64_t FNextLiveness = 0;
    std::mutex FEndLock;
    std::condition_variable FEndWake;
};

} // namespace listener
