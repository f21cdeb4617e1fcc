#pragma once
// What the debug-session tests share: a scripted IDE (a site proxy that records every call and
// answers as its script says, running the script's data operations from inside its break and
// error calls on the session thread, as an IDE does), a listener whose sessions use it, and the
// extension's side of the dialogue.

#include "CoreTestSupport.h"
#include "DebugSession.h"
#include "ExtensionClient.h"
#include "ExtensionPacket.h"
#include "LoopbackPorts.h"
#include "ServerModule.h"
#include "SiteProxy.h"
#include "WireCodes.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace listener::sessiontest {

using coretest::kPatientMs;
using testsupport::ExtensionClient;
using testsupport::ExtensionPacket;

// What the scripted IDE answers and what it saw. Shared by the test and the proxy.
struct IdeScript {
    HRESULT StartAnswer = S_OK;
    // Run modes answered by break and error calls, in order; 1 (continue) when used up.
    std::deque<std::int32_t> Modes;
    // HRESULTs answered by Poll, in order; S_OK when used up.
    std::deque<HRESULT> PollAnswers;
    HRESULT PingAnswer = S_OK;
    // Run on the session thread inside a break (reason given; 0 for an error) before the mode is
    // answered, and inside every log call.
    std::function<void(DebugSession &, std::int32_t)> InBreak;
    std::function<void(DebugSession &)> InLog;
    // When given, a break is this call's answer (an IDE call that may hang or be cancelled).
    std::function<HRESULT()> BreakCall;
    // Keeps a reference to the session from start-up on, as an IDE holds its requestor.
    bool HoldSession = false;

    std::mutex Lock;
    std::vector<std::string> Calls; // "start 533 banner", "break 4", "error 3 text", "log ...", "end", "ping"
    std::uint32_t StartVersion = 0;
    std::string StartBanner;
    int Ends = 0;
    int Pings = 0;
    int Polls = 0;
    DebugSession *Held = nullptr;

    void Note(std::string call)
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Calls.push_back(std::move(call));
    }
    std::vector<std::string> CallsSoFar()
    {
        const std::lock_guard<std::mutex> hold(Lock);
        return Calls;
    }
    int EndsSoFar()
    {
        const std::lock_guard<std::mutex> hold(Lock);
        return Ends;
    }
    int PingsSoFar()
    {
        const std::lock_guard<std::mutex> hold(Lock);
        return Pings;
    }
    std::int32_t NextMode()
    {
        const std::lock_guard<std::mutex> hold(Lock);
        if (Modes.empty())
            return 1;
        const std::int32_t mode = Modes.front();
        Modes.pop_front();
        return mode;
    }
};

class ScriptedSite final : public SiteProxy {
public:
    explicit ScriptedSite(std::shared_ptr<IdeScript> script) : FScript(std::move(script)) {}

    HRESULT Start(SessionOperations &session, std::uint32_t version, const std::string &banner) override
    {
        // The sessions these tests start are all DebugSessions.
        FSession = static_cast<DebugSession *>(&session);
        {
            const std::lock_guard<std::mutex> hold(FScript->Lock);
            FScript->StartVersion = version;
            FScript->StartBanner = banner;
        }
        FScript->Note("start");
        // Like an IDE's proxy, one that was not accepted lets its object go.
        FEnded = FScript->StartAnswer != S_OK;
        if (FScript->StartAnswer == S_OK && FScript->HoldSession && !FScript->Held) {
            session.AddRef();
            FScript->Held = FSession;
        }
        return FScript->StartAnswer;
    }
    HRESULT OnError(std::int32_t type, const std::optional<std::string> &message, std::int32_t *mode) override
    {
        FScript->Note("error " + std::to_string(type) + (message ? " " + *message : std::string(" <none>")));
        if (FScript->InBreak)
            FScript->InBreak(*FSession, 0);
        *mode = FScript->NextMode();
        return S_OK;
    }
    HRESULT OnBreak(std::int32_t reason, std::int32_t *mode) override
    {
        FScript->Note("break " + std::to_string(reason));
        if (FScript->InBreak)
            FScript->InBreak(*FSession, reason);
        if (FScript->BreakCall)
            return FScript->BreakCall();
        *mode = FScript->NextMode();
        return *mode < 0 ? E_FAIL : S_OK;
    }
    HRESULT OnLog(std::int32_t a, std::int32_t b, const std::string &name, std::int32_t c,
                  std::string_view text) override
    {
        FScript->Note("log " + std::to_string(a) + " " + std::to_string(b) + " " + name + " " + std::to_string(c)
                      + " [" + std::string(text) + "] stack " + std::to_string(FSession->GetStack().size()));
        if (FScript->InLog)
            FScript->InLog(*FSession);
        return S_OK;
    }
    void End() override
    {
        {
            const std::lock_guard<std::mutex> hold(FScript->Lock);
            ++FScript->Ends;
        }
        FScript->Note("end");
        FEnded = true;
    }
    HRESULT Poll() override
    {
        const std::lock_guard<std::mutex> hold(FScript->Lock);
        ++FScript->Polls;
        if (FEnded)
            return E_FAIL;
        if (FScript->PollAnswers.empty())
            return S_OK;
        const HRESULT answer = FScript->PollAnswers.front();
        FScript->PollAnswers.pop_front();
        return answer;
    }
    HRESULT Ping() override
    {
        {
            const std::lock_guard<std::mutex> hold(FScript->Lock);
            ++FScript->Pings;
        }
        return FScript->PingAnswer;
    }

private:
    std::shared_ptr<IdeScript> FScript;
    DebugSession *FSession = nullptr;
    bool FEnded = false;
};

inline constexpr char kTestBanner[] = "listener banner for tests";

class ScriptedSession final : public DebugSession {
public:
    ScriptedSession(std::shared_ptr<IdeScript> script, ServerModule &module)
        : DebugSession(kTestBanner, ProcessHold{[&module] { module.Lock(); }, [&module] { module.Unlock(); }}),
          FScript(std::move(script))
    {
    }

protected:
    SiteProxy *CreateSiteProxy() override { return FScript ? new ScriptedSite(FScript) : nullptr; }

private:
    std::shared_ptr<IdeScript> FScript;
};

// A listener whose sessions talk to scripted IDEs: each new session takes the next script.
class SessionListener : public ListenerCore {
public:
    SessionListener(LogSink *log, const QString &settingsFile, ServerModule &module)
        : ListenerCore(log, settingsFile), FModule(module)
    {
    }
    ~SessionListener() override { StopAll(true); }

    ListenerSession *CreateSession() override
    {
        std::shared_ptr<IdeScript> script = Scripts ? Scripts(Made) : std::make_shared<IdeScript>();
        ++Made;
        return new ScriptedSession(std::move(script), FModule);
    }

    std::function<std::shared_ptr<IdeScript>(int)> Scripts;
    int Made = 0;

private:
    ServerModule &FModule;
};

// ---- The extension's side ----------------------------------------------------------------------

inline constexpr std::uint32_t kWaits = testsupport::kWaitsForAnswer;
inline constexpr std::uint32_t kExtensionVersionMajor = 2;
inline constexpr std::uint32_t kExtensionVersionMinor = 0x15;

inline ExtensionPacket StartupPacket(bool withVersion, std::string_view banner = "extension 2.15")
{
    ExtensionPacket packet(kCmdStartup, kWaits);
    if (withVersion) {
        const std::uint32_t text = packet.AddText(banner);
        packet.AddFrame(kFrameVersion, {kExtensionVersionMajor, kExtensionVersionMinor, text});
    }
    packet.AddStackFrame(1, 1, 0, "main");
    return packet;
}

// A reply to a request: the extension still waits.
inline ExtensionPacket ReplyPacket()
{
    return ExtensionPacket(kCmdRequest, kWaits);
}

} // namespace listener::sessiontest
