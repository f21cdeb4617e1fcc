// Many debug sessions at once, each on its own thread with its own scripted IDE: every answer
// must reach its own connection, and everything must be given back at the end.
#include "DebugSessionFixture.h"

#include <atomic>
#include <thread>

using namespace listener;
using namespace listener::sessiontest;

namespace {

// Serves both as the number of client threads and as the highest client number, counted from 1;
// 100 clients with 10 breaks each must give 1000 breaks.
constexpr int kClients = 100;
constexpr int kBreaksEach = 10;

// Both ends build the name with this function, the client from its own number and the scripted IDE
// from the module it is told, so a crossed answer shows as a difference.
std::string ClientName(std::uint32_t number)
{
    return "client " + std::to_string(number);
}

// The extension of client `number`: start-up, ten breaks with a question each, script end.
bool RunClient(std::uint16_t port, std::uint32_t number)
{
    ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", port);
    if (!client.IsConnected())
        return false;
    ExtensionPacket startup = StartupPacket(true);
    if (!client.Send(startup))
        return false;
    // Gives the packet only if it came in time and has the wanted command; a wrong command is
    // consumed and reported as a failure, like a time-out.
    auto expect = [&](std::uint32_t command) {
        const std::optional<ExtensionPacket> packet = client.ReadPacket(20000);
        return packet && packet->Command == command ? packet : std::nullopt;
    };
    if (!expect(kCmdRequest) || !client.Send(ReplyPacket()) || !expect(kCmdContinue))
        return false;
    for (std::uint32_t line = 1; line <= kBreaksEach; ++line) {
        ExtensionPacket stop(kCmdBreak, kWaits);
        stop.AddStackFrame(number, line, 0, ClientName(number));
        if (!client.Send(stop))
            return false;
        const std::optional<ExtensionPacket> question = expect(kCmdRequest);
        // The IDE asks for the context of the module in its top frame, which is this client's
        // number; another number means a question went to the wrong connection.
        if (!question || !question->Find(kFrameContext) || question->Find(kFrameContext)->Word(0) != number)
            return false;
        ExtensionPacket reply = ReplyPacket();
        reply.AddFrame(kFrameContext, {number, line, reply.AddText(ClientName(number))});
        if (!client.Send(reply) || !expect(kCmdContinue))
            return false;
    }
    if (!client.Send(ExtensionPacket(kCmdScriptEnd, kWaits)) || !expect(kCmdContinue))
        return false;
    return client.WaitForClose(20000);
}

} // namespace

TEST_F(SessionTest, HundredSessionsAtOnceEachAnswerReachesItsOwnConnection)
{
    ListenerSettings settings = Core.Settings();
    settings.BreakOnLoad = false;
    settings.BreakOnFinish = false;
    ASSERT_TRUE(Core.Reconfigure(settings));
    std::atomic<int> mismatches{0};
    std::atomic<int> breaks{0};
    // Each session gets a script of its own here, while the fixture's default hands one shared
    // script to all.
    Core.Scripts = [&](int) {
        auto script = std::make_shared<IdeScript>();
        script->InBreak = [&](DebugSession &session, std::int32_t) {
            std::int32_t line = 0, module = 0;
            std::string description;
            std::vector<ContextRecord> context;
            // The size check must come before context[0] is read, since the conditions are
            // evaluated from left to right.
            if (FAILED(session.GetTopFrame(&line, &module, &description)) || FAILED(session.GetContext(module, &context))
                || context.size() != 1 || context[0].Name != description || description != ClientName(module)
                || context[0].Second != line)
                ++mismatches;
            ++breaks;
        };
        return script;
    };
    std::atomic<int> succeeded{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    for (std::uint32_t number = 1; number <= kClients; ++number)
        clients.emplace_back([&, number] {
            if (RunClient(Port, number))
                ++succeeded;
            // Counted after a failed client too, so one failure does not hold up the wait below.
            ++finished;
        });
    // The test thread runs the listener itself: this loop has to go on accepting while the clients
    // talk, and it ends once the list of sessions is empty.
    const bool done = coretest::WaitUntil(
        [&] {
            Core.RegularAccept();
            return finished == kClients && Core.Sessions().empty();
        },
        120000);
    for (std::thread &client : clients)
        client.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(succeeded.load(), kClients);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(breaks.load(), kClients * kBreaksEach);
    EXPECT_EQ(Core.Made, kClients);
    EXPECT_EQ(Module.LockCount(), 0) << "every session destroyed, its thread joined";
}
