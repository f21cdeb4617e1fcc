// Many extensions at once against one fake IDE process: every session attaches to the IDE, every
// answer goes to its own connection, and nothing is left behind on either side.
//
// An IDE that evaluates inside its break calls serves the next session's break nested inside its
// own call to the previous one (its apartment has one thread), and new sessions activate its class
// while those waits are nested: a hundred sessions evaluating at every break take all of that.
#include "IdeSiteFixture.h"

#include "ChannelStatistics.h"

#include <atomic>
#include <thread>

using namespace listener;
using namespace listener::idetest;

namespace {

constexpr int kBreaks = 20;

// One extension: start-up, breaks (with an evaluation each when `evaluate`), script end. Returns
// what went wrong.
std::string PlayExtension(std::uint16_t port, int index, bool evaluate)
{
    ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", port);
    if (!client.IsConnected())
        return "no connection";
    const auto next = [&client]() { return client.ReadPacket(30000); };
    ExtensionPacket startup(kCmdStartup, kWaits);
    const std::uint32_t banner = startup.AddText("extension 2.15");
    startup.AddFrame(kFrameVersion, {2, 0x15, banner});
    client.Send(startup);
    std::optional<ExtensionPacket> packet = next();
    if (!packet || packet->Command != kCmdRequest)
        return "no options request";
    client.Send(ExtensionPacket(kCmdRequest, kWaits));
    if (!(packet = next()) || packet->Command != kCmdContinue)
        return "start-up not answered";
    for (int i = 0; i < kBreaks; ++i) {
        ExtensionPacket stop(kCmdBreak, kWaits);
        stop.AddStackFrame(1, std::uint32_t(index * 1000 + i), 0, "main");
        client.Send(stop);
        if (!evaluate) {
            if (!(packet = next()) || packet->Command != kCmdContinue)
                return "break " + std::to_string(i) + " not answered";
            continue;
        }
        if (!(packet = next()) || packet->Command != kCmdRequest || !packet->Find(kFrameEvaluation))
            return "no evaluation at break " + std::to_string(i);
        // The value names the connection and the break, so a reply on a wrong connection shows.
        ExtensionPacket reply(kCmdRequest, kWaits);
        const std::uint32_t expression = reply.AddText("$a");
        const std::uint32_t value = reply.AddText(std::to_string(index) + "." + std::to_string(i));
        reply.AddFrame(kFrameEvaluation, {expression, value, 0});
        client.Send(reply);
        if (!(packet = next()) || packet->Command != kCmdContinue)
            return "break " + std::to_string(i) + " not answered";
    }
    client.Send(ExtensionPacket(kCmdScriptEnd, kWaits));
    if (!(packet = next()) || packet->Command != kCmdContinue)
        return "script end not answered";
    if (!client.WaitForClose(30000))
        return "connection not closed";
    return {};
}

class IdeCrowdTest : public IdeSiteTest {
protected:
    // Runs `clients` extensions at once, the IDE evaluating "$a" inside each break when `evaluate`.
    void Crowd(int clients, bool evaluate)
    {
        Fake->Configure(evaluate ? QStringLiteral("break eval") : QStringLiteral("break mode 1"));
        Settings.BreakOnLoad = false;
        Settings.BreakOnFinish = false;
        ASSERT_TRUE(Core.Reconfigure(Settings, &General));
        std::vector<std::string> outcomes(static_cast<std::size_t>(clients));
        std::vector<std::thread> extensions;
        for (int i = 0; i < clients; ++i)
            extensions.emplace_back([&, i] { outcomes[std::size_t(i)] = PlayExtension(Port, i, evaluate); });
        std::atomic<bool> done{false};
        std::thread joiner([&] {
            for (std::thread &extension : extensions)
                extension.join();
            done = true;
        });
        // The main thread accepts, as the listener window's timer does.
        EXPECT_TRUE(WaitUntil([&] {
            Core.RegularAccept();
            return done.load();
        }, 180000));
        joiner.join();
        for (int i = 0; i < clients; ++i)
            EXPECT_EQ(outcomes[std::size_t(i)], "") << "extension " << i;
        EXPECT_TRUE(ListEmpties(30000));

        const QStringList journal = Fake->Journal();
        EXPECT_EQ(journal.count(QStringLiteral("start2 215 extension 2.15")), clients);
        EXPECT_EQ(journal.count(QStringLiteral("end")), clients);
        EXPECT_EQ(journal.count(QStringLiteral("break 4")), clients * kBreaks);
        if (evaluate) {
            for (int i = 0; i < clients; ++i)
                for (int b = 0; b < kBreaks; ++b)
                    EXPECT_TRUE(journal.contains(QStringLiteral("eval 00000000 %1.%2").arg(i).arg(b))) << i << "." << b;
        }
        EXPECT_TRUE(WaitUntil([&] { return Fake->Sites() == 0; }));
        EXPECT_EQ(Module.LockCount(), 0);
        // Across the channel only the control object is left: the IDE exports it, this process
        // holds its proxy.
        EXPECT_TRUE(WaitUntil([&] { return Fake->ChannelObjects() == std::pair<LONG, LONG>(1, 0); }))
            << Fake->ChannelObjects().first << " exported, " << Fake->ChannelObjects().second << " imported by the IDE";
        EXPECT_TRUE(WaitUntil([&] { return com::ExportedObjects() == 0 && com::ImportedObjects() == 1; }))
            << com::ExportedObjects() << " exported, " << com::ImportedObjects() << " imported by the listener";
    }
};

} // namespace

TEST_F(IdeCrowdTest, AHundredSessionsAttachAnswerAndEnd)
{
    Crowd(100, false);
}

TEST_F(IdeCrowdTest, AHundredSessionsEvaluateAtEveryBreak)
{
    Crowd(100, true);
}
