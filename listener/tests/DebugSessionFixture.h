#pragma once
// A listener on a loopback port whose sessions talk to one scripted IDE, and the steps of the
// extension's side that most debug-session tests share.

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

namespace listener::sessiontest {

class SessionTest : public ::testing::Test {
protected:
    SessionTest() : Core(Log.Sink.get(), Log.Folder.filePath(QStringLiteral("Harwick.ini")), Module)
    {
        Core.Scripts = [this](int) { return Script; };
    }

    void SetUp() override
    {
        Port = testsupport::FreeLoopbackPort();
        ASSERT_NE(Port, 0);
        ListenerSettings settings;
        settings.Port = Port;
        settings.Address = QStringLiteral("127.0.0.1");
        settings.AcceptWait = 10;
        settings.Timeout = 2000;
        ASSERT_TRUE(Core.Start(settings));
    }

    // Connects an extension and starts its session with `flags` and `timeoutMs`.
    ExtensionClient Connect(std::uint32_t flags, int timeoutMs = 2000)
    {
        ExtensionClient client = ExtensionClient::ConnectTo("127.0.0.1", Port);
        EXPECT_TRUE(client.IsConnected());
        EXPECT_EQ(Core.AcceptConnection(kNoSocket, kPatientMs, timeoutMs, nullptr, flags, nullptr, nullptr, nullptr),
                  S_OK);
        return client;
    }

    // The next packet from the listener; a packet of command 0 when none came.
    static ExtensionPacket Next(ExtensionClient &client, int timeoutMs = kPatientMs)
    {
        std::optional<ExtensionPacket> packet = client.ReadPacket(timeoutMs);
        EXPECT_TRUE(packet.has_value()) << "no packet from the listener";
        return packet ? *packet : ExtensionPacket(0);
    }

    // Expects a command without a body and with these flags.
    static void ExpectCommand(ExtensionClient &client, std::uint32_t command, std::uint32_t flags)
    {
        const ExtensionPacket packet = Next(client);
        EXPECT_EQ(packet.Command, command);
        EXPECT_EQ(packet.Flags, flags);
        EXPECT_TRUE(packet.Frames.empty());
    }

    // Expects a request and answers it with `reply`; returns the request.
    static ExtensionPacket Answer(ExtensionClient &client, const ExtensionPacket &reply)
    {
        ExtensionPacket request = Next(client);
        EXPECT_EQ(request.Command, kCmdRequest);
        client.Send(reply);
        return request;
    }

    // Sends the start-up packet (with a version frame) and answers the options request.
    void StartUp(ExtensionClient &client)
    {
        ASSERT_TRUE(client.Send(StartupPacket(true)));
        const ExtensionPacket options = Answer(client, ReplyPacket());
        ASSERT_NE(options.Find(kFrameOptions), nullptr);
    }

    // Nothing more arrives and the listener ends the connection.
    static void ExpectClosedQuietly(ExtensionClient &client)
    {
        EXPECT_FALSE(client.ReadBytes(1, kPatientMs).has_value()) << "a byte came before the end";
        EXPECT_TRUE(client.WaitForClose(100));
    }

    // Removes ended sessions until the list is empty.
    bool ListEmpties()
    {
        return coretest::WaitUntil([&] {
            Core.RemoveEndedSession();
            return Core.Sessions().empty();
        });
    }

    coretest::TestLog Log;
    ServerModule Module;
    SessionListener Core;
    std::shared_ptr<IdeScript> Script = std::make_shared<IdeScript>();
    std::uint16_t Port = 0;
};

} // namespace listener::sessiontest
