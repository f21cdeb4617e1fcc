// The dialogue of a debug session with the extension (played over loopback TCP) and a scripted
// IDE: start-up, breaks, errors, log output, script end, and what ends a session.
#include "DebugSessionFixture.h"

using namespace listener;
using namespace listener::sessiontest;

namespace {

// Drops the calls that begin with the prefix; rfind with position 0 matches only at the start, so
// a prefix found later in a call does not count. The list is taken by value, leaving the caller's
// untouched.
std::vector<std::string> Without(std::vector<std::string> calls, const std::string &prefix)
{
    std::erase_if(calls, [&](const std::string &call) { return call.rfind(prefix, 0) == 0; });
    return calls;
}

} // namespace

TEST_F(SessionTest, StartUpWithVersionAndBreakOnLoadAsksTheIdeFirst)
{
    // Each break or error uses up the next mode, here 2 for the break on load; once the list is
    // used up, the script is continued.
    Script->Modes = {2};
    ExtensionClient client = Connect(kBreakOnLoad | kBreakOnFinish);
    ASSERT_TRUE(client.Send(StartupPacket(true, "extension 2.15")));
    const ExtensionPacket options = Answer(client, ReplyPacket());
    EXPECT_EQ(options.Flags, 4u);
    ASSERT_EQ(options.Frames.size(), 1u) << "only the options frame, no version request";
    ASSERT_NE(options.Find(kFrameOptions), nullptr);
    EXPECT_EQ(options.Find(kFrameOptions)->Word(0), 3u);
    ExpectCommand(client, kCmdRunMode2, 1);
    EXPECT_EQ(Script->CallsSoFar(), (std::vector<std::string>{"start", "break 4103"}));
    EXPECT_EQ(Script->StartVersion, 0x215u);
    EXPECT_EQ(Script->StartBanner, "extension 2.15");
}

TEST_F(SessionTest, StartUpWithoutVersionAsksTheExtensionForIt)
{
    ExtensionClient client = Connect(0);
    ASSERT_TRUE(client.Send(StartupPacket(false)));
    Answer(client, ReplyPacket());
    ExtensionPacket reply = ReplyPacket();
    const std::uint32_t text = reply.AddText("older extension");
    // The two numbers are joined as major times 256 plus minor: 2 and 0x14 become 0x214.
    reply.AddFrame(kFrameVersion, {2, 0x14, text});
    const ExtensionPacket version = Answer(client, reply);
    EXPECT_EQ(version.Flags, 5u);
    const testsupport::WireFrame *frame = version.Find(kFrameVersion);
    ASSERT_NE(frame, nullptr);
    // The request carries the listener's own version: 2 and 21 (0x15), then text 1, its banner.
    EXPECT_EQ(frame->Words, (std::vector<std::uint32_t>{2, 21, 1, 0}));
    EXPECT_EQ(version.Text(1), kTestBanner);
    ExpectCommand(client, kCmdContinue, 1);
    EXPECT_EQ(Script->StartVersion, 0x214u);
    EXPECT_EQ(Script->StartBanner, "older extension");
}

TEST_F(SessionTest, IdeDecliningLetsTheScriptRunUntilItWaitsAgain)
{
    // S_FALSE declines the session but lets the script go on, while a failure code stops it at
    // once, as the next test shows.
    Script->StartAnswer = S_FALSE;
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    // The flags are 0 because the IDE did not take the session; after an accepted start the same
    // command carries 1.
    ExpectCommand(client, kCmdContinue, 0);
    ExtensionPacket log(kCmdLog, 0);
    log.AddFrame(kFrameLog, {log.AddText("ignored"), 0, 0, 0, 0, 0});
    ASSERT_TRUE(client.Send(log));
    // Waits longer than two read slices, so the session has gone round its loop with the log
    // packet and still sent nothing.
    EXPECT_FALSE(client.ReadBytes(1, 2 * DebugSession::kSliceMs + 200).has_value())
        << "the script runs on, still connected";
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdBreak, kWaits)));
    ExpectCommand(client, kCmdStop, 0);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
    // Neither the log nor the break was passed on, and a declined IDE gets no end call either.
    EXPECT_EQ(Script->CallsSoFar(), (std::vector<std::string>{"start"}));
}

TEST_F(SessionTest, IdeFailingToStartStopsTheScript)
{
    Script->StartAnswer = E_FAIL;
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    ExpectCommand(client, kCmdStop, 0);
}

TEST_F(SessionTest, BreakCommandsReachTheIdeWithTheirReasons)
{
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    // Pairs of wire command and the reason the IDE receives; the two numberings differ, so command
    // 3 arrives as reason 4 and command 4 as reason 1.
    const std::pair<std::uint32_t, int> table[] = {{3, 4}, {4, 1}, {5, 2}, {6, 3}, {7, 5}};
    for (const auto &[command, reason] : table) {
        ExtensionPacket packet(command, kWaits);
        packet.AddStackFrame(2, 10 + command, 0, "level");
        ASSERT_TRUE(client.Send(packet));
        ExpectCommand(client, kCmdContinue, 1);
        // Can be read without waiting: the command just received is the session's answer to this
        // break, so the IDE has already been called.
        EXPECT_EQ(Script->CallsSoFar().back(), "break " + std::to_string(reason)) << "command " << command;
    }
}

TEST_F(SessionTest, ErrorsReachTheIdeWithTypeAndMessage)
{
    Script->Modes = {3};
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ExtensionPacket error(kCmdError, kWaits);
    error.AddFrame(kFrameError, {8, error.AddText("Undefined variable")});
    ASSERT_TRUE(client.Send(error));
    ExpectCommand(client, kCmdRunMode3, 1);
    ExtensionPacket bare(kCmdError, kWaits);
    bare.AddFrame(kFrameError, {2, 0});
    ASSERT_TRUE(client.Send(bare));
    ExpectCommand(client, kCmdContinue, 1);
    EXPECT_EQ(Script->CallsSoFar().back(), "error 2 <none>");
    // Position 0 holds the start call, so the first error is at 1.
    EXPECT_EQ(Script->CallsSoFar().at(1), "error 8 Undefined variable");
    // Without its frame an error report is not understood: the script is stopped.
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdError, kWaits)));
    ExpectCommand(client, kCmdStop, 1);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
}

TEST_F(SessionTest, LogFramesReachTheIdeInOrderAndAWaitingLogStopsTheScript)
{
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ExtensionPacket log(kCmdLog, 0);
    const std::uint32_t first = log.AddText("first line");
    const std::uint32_t name = log.AddText("file.php");
    log.AddFrame(kFrameLog, {first, 0x12, 7, 8, name, 0x3});
    // The second text comes without its NUL: every byte of it counts.
    const std::string second = "second";
    const std::uint32_t raw = log.AddRaw(std::span(reinterpret_cast<const std::uint8_t *>(second.data()), second.size()));
    log.AddFrame(kFrameLog, {raw, 1, 2, 3, 0, 0});
    ASSERT_TRUE(client.Send(log));
    // A log packet without the waiting flag gets no answer to synchronise on, so the test polls
    // until the start call and both logs are recorded.
    ASSERT_TRUE(coretest::WaitUntil([&] { return Script->CallsSoFar().size() >= 3; }));
    const std::vector<std::string> calls = Script->CallsSoFar();
    // The last word goes into the upper 16 bits above the second: 0x3 and 0x12 give 0x30012, which
    // is 196626.
    EXPECT_EQ(calls.at(1), "log 7 8 file.php 196626 [first line] stack 0");
    // A file name of text number 0 arrives as an empty string, hence the two spaces before the 1.
    EXPECT_EQ(calls.at(2), "log 2 3  1 [second] stack 0");
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdLog, kWaits)));
    ExpectCommand(client, kCmdStop, 1);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
}

TEST_F(SessionTest, ScriptEndWithBreakOnFinishAlwaysContinuesAndCloses)
{
    // Mode 0 in answer to the break on finish still gives a plain continue, since the script is
    // over anyway.
    Script->Modes = {0, 0};
    ExtensionClient client = Connect(kBreakOnFinish);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdScriptEnd, kWaits)));
    ExpectCommand(client, kCmdContinue, 1);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
    // Must come before the calls are read: once the session has left the list, its end call has
    // been recorded.
    EXPECT_TRUE(ListEmpties());
    EXPECT_EQ(Script->CallsSoFar(), (std::vector<std::string>{"start", "break 4104", "end"}));
}

TEST_F(SessionTest, UnknownCommandIsIgnoredBeforeStartUpAndEndsTheSessionAfter)
{
    ExtensionClient client = Connect(0);
    // Sent without the waiting flag and ahead of the start-up packet; the normal start-up that
    // follows proves it was skipped.
    ASSERT_TRUE(client.Send(ExtensionPacket(99, 0)));
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ASSERT_TRUE(client.Send(ExtensionPacket(99, kWaits)));
    ExpectCommand(client, kCmdStop, 1);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
}

TEST_F(SessionTest, SecondStartUpClosesTheSession)
{
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ASSERT_TRUE(client.Send(StartupPacket(true)));
    ExpectCommand(client, kCmdStop, 1);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
}

TEST_F(SessionTest, UndecidedIdeIsPingedAndAskedAgain)
{
    // Mode 5 leaves the break undecided: the session pings the IDE and repeats the break. With 5,
    // 5, 3 that makes three break calls and two pings before the one command to the extension.
    Script->Modes = {5, 5, 3};
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    ExpectCommand(client, kCmdRunMode3, 1);
    EXPECT_EQ(Script->PingsSoFar(), 2);
    EXPECT_EQ(Without(Script->CallsSoFar(), "start"),
              (std::vector<std::string>{"break 4103", "break 4103", "break 4103"}));
}

TEST_F(SessionTest, UndecidedIdeThatStopsAnsweringPingsStopsTheScript)
{
    Script->Modes = {5, 5, 3};
    // The ping after the first 5 fails, so the later modes are not reached and the script is
    // stopped instead of getting run mode 3.
    Script->PingAnswer = RPC_E_DISCONNECTED;
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    ExpectCommand(client, kCmdStop, 1);
}

// ---- Pause and faults --------------------------------------------------------------------------

TEST_F(SessionTest, PauseAskedByTheIdeReachesTheRunningScript)
{
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    {
        // The session thread is already polling this script, so its answers may only be changed
        // under the lock; settings made before Connect need none.
        const std::lock_guard<std::mutex> hold(Script->Lock);
        Script->PollAnswers = {S_FALSE};
    }
    // The poll comes with every read slice (300 ms): the pause arrives well within 400 ms of it.
    const std::optional<ExtensionPacket> pause = client.ReadPacket(DebugSession::kSliceMs + 300);
    ASSERT_TRUE(pause.has_value());
    EXPECT_EQ(pause->Command, std::uint32_t(kCmdPause));
    // The pause is not an answer to a waiting script, and it carries no flags.
    EXPECT_EQ(pause->Flags, 0u);
}

TEST_F(SessionTest, ExtensionDyingInMidPacketEndsTheSessionOnce)
{
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ExtensionPacket half(kCmdBreak, kWaits);
    half.AddStackFrame(1, 2, 3, "a level of the stack");
    std::vector<std::uint8_t> bytes = half.Encode();
    // Half a packet leaves the session in the middle of a read when the connection closes.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(client.SendBytes(bytes));
    client.Close();
    EXPECT_TRUE(ListEmpties());
    // Checked after the session has left the list, so a second end call would have been counted by
    // now.
    EXPECT_EQ(Script->EndsSoFar(), 1);
    EXPECT_TRUE(Log.Contains({kLogInfo, QStringLiteral("127.0.0.1 client disconnected")}));
    EXPECT_EQ(Without(Script->CallsSoFar(), "start"), (std::vector<std::string>{"end"}));
}

TEST_F(SessionTest, BadBytesCloseTheConnection)
{
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    std::vector<std::uint8_t> bytes = ExtensionPacket(kCmdBreak, kWaits).Encode();
    // Spoils one byte near the start of an otherwise valid packet; unlike an unknown command, this
    // closes the connection without a stop command.
    bytes[2] = 0x13;
    ASSERT_TRUE(client.SendBytes(bytes));
    ExpectClosedQuietly(client);
    EXPECT_TRUE(ListEmpties());
    EXPECT_EQ(Script->EndsSoFar(), 1);
}

TEST_F(SessionTest, SilentConnectionIsClosedAfterTheFirstPacketTimeOut)
{
    // Connects but sends nothing, so the 300 ms limit for the first packet runs out.
    ExtensionClient client = Connect(0, 300);
    EXPECT_TRUE(client.WaitForClose(kPatientMs));
    EXPECT_TRUE(ListEmpties());
}

TEST_F(SessionTest, VanishedIdeEndsTheSessionWithoutACommand)
{
    for (const HRESULT gone : {RPC_E_DISCONNECTED, HRESULT(0x800706BAu)}) {
        SCOPED_TRACE(gone);
        // A new script for each result keeps the end calls and poll answers of one round out of
        // the next. It has to be in place before Connect, because the listener fetches the current
        // script for the new session.
        Script = std::make_shared<IdeScript>();
        ExtensionClient client = Connect(0);
        StartUp(client);
        ExpectCommand(client, kCmdContinue, 1);
        {
            const std::lock_guard<std::mutex> hold(Script->Lock);
            Script->PollAnswers = {gone};
        }
        // No stop command is sent when the IDE is gone; the extension just sees the connection
        // end.
        ExpectClosedQuietly(client);
        EXPECT_TRUE(ListEmpties());
    }
}

TEST_F(SessionTest, LastReleaseDestroysTheSessionAndGivesBackTheModuleLock)
{
    // Makes the scripted IDE keep its own reference to the session in Held.
    Script->HoldSession = true;
    ExtensionClient client = Connect(0);
    EXPECT_EQ(Module.LockCount(), 1);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdScriptEnd, kWaits)));
    ExpectCommand(client, kCmdContinue, 1);
    // Leaving the list drops the listener's hold on the session but does not destroy it while the
    // IDE still has a reference.
    EXPECT_TRUE(ListEmpties());
    ASSERT_NE(Script->Held, nullptr);
    EXPECT_EQ(Module.LockCount(), 1) << "the IDE's reference keeps the session";
    EXPECT_TRUE(Script->Held->HasEnded());
    EXPECT_TRUE(Script->Held->IsGone());
    // Gives up the last reference. The session is destroyed within this call, so the count is 0 at
    // once and Held must not be used afterwards.
    Script->Held->Release();
    EXPECT_EQ(Module.LockCount(), 0);
}
