// Debug sessions on loopback TCP with an in-process IDE that answers at once: how many break round
// trips one session (and ten at once) carries per second, how many requests the IDE can make
// inside one break, and how fast a 10 MB source arrives in 128 KB chunks.
#include "DebugSession.h"
#include "ExtensionClient.h"
#include "ExtensionPacket.h"
#include "WireCodes.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace listener;
using namespace listener::testsupport;

namespace {

// Plays both ends of a debugger connection. A Connection gives one end of a loopback socket pair
// to a session whose IDE is a QuickSite, and keeps the other end to act as the extension. Break()
// sends a break packet and answers requests until the continue arrives, while OnBreak runs the
// benchmark's callback on the session. The benchmarks differ in that callback and in the answers
// they hand to Break(). The start-up exchange in the constructor has to be over before the first
// Break().
constexpr int kPatientMs = 10000;

// The IDE: accepts the session, and runs `InBreak` inside every break before continuing.
class QuickSite final : public SiteProxy {
public:
    explicit QuickSite(std::function<void(DebugSession &)> inBreak) : FInBreak(std::move(inBreak)) {}
    HRESULT Start(SessionOperations &session, std::uint32_t, const std::string &) override
    {
        // The sessions this benchmark starts are all DebugSessions.
        FSession = static_cast<DebugSession *>(&session);
        return S_OK;
    }
    HRESULT OnError(std::int32_t, const std::optional<std::string> &, std::int32_t *mode) override
    {
        *mode = 1;
        return S_OK;
    }
    // The mode is set only after FInBreak has returned, so the requests made by the callback come
    // before the continue that ends Break(). An empty callback makes this a bare round trip.
    HRESULT OnBreak(std::int32_t, std::int32_t *mode) override
    {
        if (FInBreak)
            FInBreak(*FSession);
        *mode = 1;
        return S_OK;
    }
    HRESULT OnLog(std::int32_t, std::int32_t, const std::string &, std::int32_t, std::string_view) override
    {
        return S_OK;
    }
    void End() override {}
    HRESULT Poll() override { return S_OK; }
    HRESULT Ping() override { return S_OK; }

private:
    std::function<void(DebugSession &)> FInBreak;
    // Set by Start() and not deleted here; OnBreak() dereferences it unchecked, so Start() has to
    // come first.
    DebugSession *FSession = nullptr;
};

class BenchSession final : public DebugSession {
public:
    BenchSession() : DebugSession("bench listener") {}
};

// One session and the extension's end of its connection, past start-up.
struct Connection {
    explicit Connection(std::function<void(DebugSession &)> inBreak)
    {
        Session = new BenchSession;
        sockaddr_in peer{};
        // dup() gives the session a descriptor of its own on the same socket, so closing one does
        // not close the other.
        Session->StartSession(::dup(Pair.ListenerSide()), peer, 0, kPatientMs, new QuickSite(std::move(inBreak)),
                              nullptr);
        ExtensionPacket startup(kCmdStartup, kWaitsForAnswer);
        startup.AddFrame(kFrameVersion, {2, 0x15, startup.AddText("bench extension")});
        Pair.Extension.Send(startup);
        // Both reads of the start-up exchange are needed although their packets are dropped: a
        // continue left unread here would be taken by the first Break() as its own, and every
        // later count would be one packet off.
        Pair.Extension.ReadPacket(kPatientMs); // the options request
        Pair.Extension.Send(ExtensionPacket(kCmdRequest, kWaitsForAnswer));
        Pair.Extension.ReadPacket(kPatientMs); // continue
    }
    ~Connection()
    {
        // Closing the extension's end comes first, so the session loses its peer before its
        // reference is given up. The session is not deleted directly.
        Pair.Extension.Close();
        Session->ReleaseFromList();
    }

    // One break; answers every request with `answer` until the session continues. False on failure.
    bool Break(const std::function<ExtensionPacket(const ExtensionPacket &)> &answer = {})
    {
        ExtensionPacket stop(kCmdBreak, kWaitsForAnswer);
        stop.AddStackFrame(1, 1, 0, "main");
        if (!Pair.Extension.Send(stop))
            return false;
        for (;;) {
            const std::optional<ExtensionPacket> packet = Pair.Extension.ReadPacket(kPatientMs);
            if (!packet)
                return false;
            if (packet->Command == kCmdContinue)
                return true;
            // A request with no answer function counts as a failure, as does a command that is
            // neither request nor continue.
            if (packet->Command != kCmdRequest || !answer || !Pair.Extension.Send(answer(*packet)))
                return false;
        }
    }

    LoopbackPair Pair;
    BenchSession *Session = nullptr;
};

void BM_BreakRoundTrips(benchmark::State &state)
{
    const int sessions = int(state.range(0));
    constexpr int kBreaks = 200;
    std::vector<std::unique_ptr<Connection>> connections;
    for (int i = 0; i < sessions; ++i)
        connections.push_back(std::make_unique<Connection>(nullptr));
    for (auto _ : state) {
        // The threads are started and joined inside the timed loop; 200 breaks per thread spread
        // that cost thin.
        std::vector<std::thread> extensions;
        for (auto &connection : connections)
            extensions.emplace_back([&connection] {
                for (int i = 0; i < kBreaks; ++i)
                    if (!connection->Break())
                        return;
            });
        for (std::thread &extension : extensions)
            extension.join();
    }
    // With ten sessions, one iteration counts 10 * 200 = 2,000 round trips.
    state.SetItemsProcessed(state.iterations() * sessions * kBreaks);
}
// The work is done on other threads, so wall time is used rather than the CPU time of the
// benchmark's thread.
BENCHMARK(BM_BreakRoundTrips)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RequestsInOneBreak(benchmark::State &state)
{
    constexpr int kRequests = 1000;
    Connection connection([](DebugSession &session) {
        std::string result, error;
        for (int i = 0; i < kRequests; ++i)
            session.Evaluate("$i", 0, &result, &error);
    });
    // Built once and copied for each request, which works because the callback always evaluates
    // the same expression.
    ExtensionPacket reply(kCmdRequest, kWaitsForAnswer);
    reply.AddFrame(kFrameEvaluation, {reply.AddText("$i"), reply.AddText("42"), 0});
    for (auto _ : state)
        connection.Break([&](const ExtensionPacket &) { return reply; });
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_RequestsInOneBreak)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetSourceOf10MB(benchmark::State &state)
{
    constexpr std::uint32_t kTotal = 10 * 1024 * 1024;
    constexpr std::uint32_t kChunk = 128 * 1024;
    const std::vector<std::uint8_t> source(kTotal, 'x');
    // Written by the callback during the break and read once Break() has returned.
    std::size_t received = 0;
    Connection connection([&](DebugSession &session) {
        std::string name, text;
        session.GetSource(1, &name, &text);
        received = text.size();
    });
    for (auto _ : state) {
        connection.Break([&](const ExtensionPacket &request) {
            // Word 1 of the request's source frame is the offset wanted; a request without that
            // frame is served from the start.
            const std::uint32_t offset = request.Find(kFrameSource) ? request.Find(kFrameSource)->Word(1) : 0;
            // The inner min keeps the unsigned subtraction from wrapping, and an offset at the end
            // gives size 0. The total is 80 chunks of 131,072 bytes, so the last one starts at
            // 10,354,688 and is still full.
            const std::uint32_t size = std::min(kChunk, kTotal - std::min(offset, kTotal));
            ExtensionPacket reply(kCmdRequest, kWaitsForAnswer);
            const std::uint32_t name = reply.AddText("big.php");
            const std::uint32_t chunk = reply.AddRaw(std::span(source.data() + offset, size));
            // The name and the chunk have to be added before this frame, since it refers to them
            // by the values those calls returned.
            reply.AddFrame(kFrameSource, {0, 0, 0, kTotal, name, chunk});
            return reply;
        });
        if (received != kTotal)
            state.SkipWithError("the source did not arrive whole");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kTotal);
}
BENCHMARK(BM_GetSourceOf10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
