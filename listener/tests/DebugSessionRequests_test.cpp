// The IDE's questions to a debug session, asked from inside a break (on the session thread, as
// the IDE does), and the requests the extension (played over loopback TCP) receives for them.
#include "DebugSessionFixture.h"

#include <cstdio>

using namespace listener;
using namespace listener::sessiontest;
using testsupport::WireFrame;

namespace {

// What the operations inside the break gave, in order.
struct Outcomes {
    // Guards Lines: the session thread adds to it from inside the IDE's callbacks while the test
    // thread may be reading.
    std::mutex Lock;
    std::vector<std::string> Lines;
    void Add(std::string line)
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Lines.push_back(std::move(line));
    }
    // Returns a copy, so the caller can go through the lines after the lock is released.
    std::vector<std::string> All()
    {
        const std::lock_guard<std::mutex> hold(Lock);
        return Lines;
    }
};

// Eight hexadecimal digits: S_OK is 00000000, S_FALSE 00000001 and E_FAIL 80004005, as the
// expected lists below spell them.
std::string Hr(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(result));
    return text;
}

// A view without a closing NUL; it does not own the bytes, so the text must outlive its use.
std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// A missing chunk is sent as text number 0, while an empty chunk gets a number of its own with no
// bytes behind it. The session treats the two differently, so the tests need both.
ExtensionPacket SourceReply(std::uint32_t total, std::string_view name, std::optional<std::string_view> chunk)
{
    ExtensionPacket reply = ReplyPacket();
    const std::uint32_t nameId = reply.AddText(name);
    const std::uint32_t chunkId = chunk ? reply.AddRaw(Bytes(*chunk)) : 0;
    reply.AddFrame(kFrameSource, {0, 0, 0, total, nameId, chunkId});
    return reply;
}

// Puts the numbers of the file name and the condition into words 2 and 7 of the frame at the same
// position. Frames beyond the end of `texts` go out as given; a frame with texts needs at least
// eight words.
ExtensionPacket BreakpointReply(std::vector<std::vector<std::uint32_t>> frames,
                                std::vector<std::pair<std::string, std::string>> texts = {})
{
    ExtensionPacket reply = ReplyPacket();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i < texts.size()) {
            frames[i][2] = reply.AddText(texts[i].first);
            frames[i][7] = reply.AddText(texts[i].second);
        }
        reply.AddFrame(kFrameBreakpoint, frames[i]);
    }
    return reply;
}

// All three texts get a number, even empty ones, so a success is told by an empty error text and
// not by a missing one.
ExtensionPacket EvaluationReply(std::string_view expression, std::string_view result, std::string_view error)
{
    ExtensionPacket reply = ReplyPacket();
    const std::uint32_t e = reply.AddText(expression);
    const std::uint32_t r = reply.AddText(result);
    const std::uint32_t x = reply.AddText(error);
    reply.AddFrame(kFrameEvaluation, {e, r, x});
    return reply;
}

class RequestTest : public SessionTest {
protected:
    // Starts a session that breaks at the start; `inBreak` runs inside that first break.
    ExtensionClient BreakWith(std::function<void(DebugSession &)> inBreak, int timeoutMs = 2000)
    {
        // The flag is held by a shared pointer so that copies of the callback share it, and later
        // breaks do not repeat the questions. The callback runs on the session thread, which waits
        // inside `inBreak` for replies that the test thread sends as the extension.
        Script->InBreak = [inBreak, done = std::make_shared<bool>(false)](DebugSession &session, std::int32_t) {
            if (!*done) {
                *done = true;
                inBreak(session);
            }
        };
        // The callback must be set before this point, because the first break follows as soon as
        // StartUp has answered the options request.
        ExtensionClient client = Connect(kBreakOnLoad, timeoutMs);
        StartUp(client);
        return client;
    }
    Outcomes Out;
};

} // namespace

TEST_F(RequestTest, VersionOptionsAndTheCachedSourceList)
{
    ExtensionClient client = BreakWith([this](DebugSession &session) {
        std::int32_t version = 0;
        std::string banner;
        {
            // The call has a statement of its own because the operands of + may be evaluated in
            // any order; in one expression, the version and banner could be read before they are
            // filled in.
            const HRESULT got = session.ExchangeVersion(&version, &banner);
            Out.Add(Hr(got) + " " + std::to_string(version) + " " + banner);
        }
        Out.Add(Hr(session.SendOptions(7)));
        std::vector<SourceRecord> sources;
        {
            const HRESULT got = session.GetSourceList(&sources);
            Out.Add(Hr(got) + " " + std::to_string(sources.size()));
        }
        {
            // The extension's side below has no answer for this call: a second request here would
            // upset the order of its replies.
            const HRESULT got = session.GetSourceList(&sources);
            Out.Add(Hr(got) + " cached");
        }
        std::string name;
        {
            // Looked up in the cached list, also without a request.
            const HRESULT got = session.GetSourceName(2, &name);
            Out.Add(Hr(got) + " " + name);
        }
        {
            // An unknown module fails and clears the name, which still held b.php from the call
            // before.
            const HRESULT got = session.GetSourceName(9, &name);
            Out.Add(Hr(got) + " [" + name + "]");
        }
        std::string result;
        session.Evaluate("$x", 0, &result, nullptr);
        {
            const HRESULT got = session.GetSourceList(&sources);
            Out.Add(Hr(got) + " " + sources.back().FileName);
        }
    });
    ExtensionPacket version = ReplyPacket();
    version.AddFrame(kFrameVersion, {2, 0x14, version.AddText("old")});
    const ExtensionPacket asked = Answer(client, version);
    EXPECT_EQ(asked.Text(1), kTestBanner);
    const ExtensionPacket options = Answer(client, ReplyPacket());
    ASSERT_NE(options.Find(kFrameOptions), nullptr);
    EXPECT_EQ(options.Find(kFrameOptions)->Word(0), 7u);
    ExtensionPacket tree = ReplyPacket();
    // The third word is the module number and the fourth the file name, so module 2 is b.php.
    tree.AddFrame(kFrameSourceTree, {0, 0, 1, tree.AddText("a.php")});
    tree.AddFrame(kFrameSourceTree, {0, 0, 2, tree.AddText("b.php")});
    const ExtensionPacket treeAsked = Answer(client, tree);
    ASSERT_NE(treeAsked.Find(kFrameSourceTree), nullptr);
    EXPECT_TRUE(treeAsked.Find(kFrameSourceTree)->Words.empty());
    Answer(client, EvaluationReply("$x", "1", ""));
    Answer(client, tree); // asked again: the evaluation emptied the cache
    ExpectCommand(client, kCmdContinue, 1);
    // The banner line shows 532, which is 0x214, from major 2 and minor 0x14.
    EXPECT_EQ(Out.All(), (std::vector<std::string>{"00000000 532 old", "00000000", "00000000 2", "00000000 cached",
                                                   "00000000 b.php", "80004005 []", "00000000 b.php"}));
}

TEST_F(RequestTest, SourcesComeInChunks)
{
    ExtensionClient client = BreakWith([this](DebugSession &session) {
        for (const std::int32_t module : {5, 6, 7, 8}) {
            // Filled beforehand to show that a failed call empties both strings.
            std::string name = "x", text = "x";
            const HRESULT result = session.GetSource(module, &name, &text);
            Out.Add(Hr(result) + " [" + name + "] [" + text + "]");
        }
    });
    // Ten bytes in chunks of 4, 4 and 2, each asked for at its offset.
    const char *chunks[] = {"0123", "4567", "89"};
    // The offset asked for is the number of bytes received so far: 0, 4 and 8. After the third
    // chunk the total of 10 is reached and the asking stops.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const ExtensionPacket asked = Answer(client, SourceReply(10, "ten.php", chunks[i]));
        ASSERT_NE(asked.Find(kFrameSource), nullptr);
        EXPECT_EQ(asked.Find(kFrameSource)->Words, (std::vector<std::uint32_t>{5, i * 4}));
    }
    // A named empty file.
    Answer(client, SourceReply(0, "empty.php", std::nullopt));
    // No source frame, four times.
    for (int i = 0; i < 4; ++i)
        Answer(client, ReplyPacket());
    // Chunks that are there but empty, four times.
    for (int i = 0; i < 4; ++i)
        Answer(client, SourceReply(10, "stuck.php", std::string_view()));
    // Also proves the limit of four tries: a fifth request for module 7 or 8 would shift the
    // replies or arrive here in place of the continue.
    ExpectCommand(client, kCmdContinue, 1);
    // Modules 5 and 6 succeed with three requests and one; 7 and 8 fail after four each, and the
    // name from the stuck replies is not handed out.
    EXPECT_EQ(Out.All(), (std::vector<std::string>{"00000000 [ten.php] [0123456789]", "00000000 [empty.php] []",
                                                   "80004005 [] []", "80004005 [] []"}));
}

TEST_F(RequestTest, LineInfoContextAndProfileData)
{
    ExtensionClient client = BreakWith([this](DebugSession &session) {
        std::vector<LineInfoRecord> lines;
        {
            const HRESULT got = session.GetLineInfo(3, &lines);
            Out.Add(Hr(got) + " " + std::to_string(lines.size()) + " "
                + std::to_string(lines.at(1).Values[3]));
        }
        std::vector<ContextRecord> context;
        {
            const HRESULT got = session.GetContext(4, &context);
            Out.Add(Hr(got) + " " + context.at(0).Name + " "
                + std::to_string(context.at(0).Second));
        }
        std::vector<ProfileRecord> profile;
        {
            const HRESULT got = session.GetProfileData(5, &profile);
            Out.Add(Hr(got) + " " + std::to_string(profile.at(0).Counts[0]) + " "
                + std::to_string(profile.at(0).Counts[1]) + " " + std::to_string(profile.at(0).Counts[2]));
        }
        std::int64_t frequency = 0;
        std::int32_t value = 0;
        {
            const HRESULT got = session.GetProfileFrequency(&frequency, &value);
            Out.Add(Hr(got) + " " + std::to_string(frequency) + " "
                + std::to_string(value));
        }
        // A null output pointer is refused before anything is sent, so the extension's side has no
        // reply for it.
        Out.Add(Hr(session.GetProfileFrequency(nullptr, &value)));
    });
    ExtensionPacket lines = ReplyPacket();
    lines.AddFrame(kFrameLineInfo, {1, 2, 3, 4});
    lines.AddFrame(kFrameLineInfo, {5, 6, 7, 8});
    // The request names the module, 3, followed by 0.
    EXPECT_EQ(Answer(client, lines).Find(kFrameLineInfo)->Words, (std::vector<std::uint32_t>{3, 0}));
    ExtensionPacket context = ReplyPacket();
    context.AddFrame(kFrameContext, {1, 2, context.AddText("local")});
    EXPECT_EQ(Answer(client, context).Find(kFrameContext)->Word(0), 4u);
    ExtensionPacket profile = ReplyPacket();
    // Each count comes as a low and a high word: 0x80000000 and 1 give 4294967296 + 2147483648 =
    // 6442450944. Low words with the top bit set show that they are not widened as negative
    // numbers.
    profile.AddFrame(kFrameProfileData, {1, 2, 3, 0x80000000u, 1, 5, 0, 0xFFFFFFFFu, 0});
    EXPECT_EQ(Answer(client, profile).Find(kFrameProfileData)->Word(0), 5u);
    ExtensionPacket frequency = ReplyPacket();
    // Low word 0x80000001 and high word 2 give 8589934592 + 2147483649 = 10737418241; the last
    // word, 9, is the separate value.
    frequency.AddFrame(kFrameProfileFrequency, {0x80000001u, 2, 0, 0, 9});
    EXPECT_EQ(Answer(client, frequency).Find(kFrameProfileFrequency)->Word(0), 1000u);
    ExpectCommand(client, kCmdContinue, 1);
    EXPECT_EQ(Out.All(), (std::vector<std::string>{"00000000 2 8", "00000000 local 2",
                                                   "00000000 6442450944 5 4294967295",
                                                   "00000000 10737418241 9", "80004005"}));
}

TEST_F(RequestTest, BreakpointsAreAddedChangedFoundAndDeleted)
{
    // Only the list, the addition, the change and the two deletions reach the extension; the finds
    // and gets are answered from the list the session keeps up to date from the replies.
    ExtensionClient client = BreakWith([this](DebugSession &session) {
        std::vector<BreakpointRecord> list;
        {
            const HRESULT got = session.GetBreakpointList(&list);
            Out.Add(Hr(got) + " " + std::to_string(list.size()));
        }
        std::int32_t number = 0;
        {
            const HRESULT got = session.AddBreakpoint(30, 1, "a.php", "", true, 9, &number);
            Out.Add(Hr(got) + " " + std::to_string(number));
        }
        // Fields not set here travel as 0, so the request below names no module and no file, only
        // breakpoint 5 with its new line, condition, value and state.
        BreakpointRecord change;
        change.Number = 5;
        change.Line = 31;
        change.Condition = "c";
        change.IdeValue = 9;
        change.State = 2;
        Out.Add(Hr(session.ChangeBreakpoint(change)));
        // Number 7 is not in the list, yet the request is sent and the extension's reply decides
        // the result.
        Out.Add(Hr(session.DeleteBreakpoint(7)));
        Out.Add(Hr(session.DeleteBreakpoint(3)));
        const struct {
            std::int32_t Module;
            const char *File;
            const char *Condition;
        } finds[] = {{2, "", "$x>1"}, {0, "b.php", "$x>1"}, {9, "b.php", "$x>1"}, {9, "B.php", "$x>1"}, {2, "", ""}};
        // The line is 20 in all five finds. A breakpoint matches by module or by file name, so
        // module 9 with b.php still finds number 4. B.php fails because case counts, and the last
        // one fails because the condition must be equal too.
        for (const auto &find : finds) {
            // Reset so that a failed find shows 0 and not the number from the find before.
            number = 0;
            const HRESULT found = session.FindBreakpoint(20, find.Module, find.File, find.Condition, &number);
            Out.Add("find " + Hr(found) + " " + std::to_string(number));
        }
        BreakpointRecord record;
        Out.Add(Hr(session.GetBreakpoint(99, &record)));
        {
            const HRESULT got = session.GetBreakpoint(5, &record);
            Out.Add(Hr(got) + " " + std::to_string(record.Line) + " " + record.Condition);
        }
        session.GetBreakpointList(&list);
        std::string numbers;
        // Of 3 and 4 from the list plus the added 5, deleting 3 leaves 4 and 5.
        for (const BreakpointRecord &known : list)
            numbers += std::to_string(known.Number) + " ";
        Out.Add(numbers);
    });
    const ExtensionPacket listAsked = Answer(client, BreakpointReply({{1, 10, 0, 2, 1, 0, 5, 0, 3, 1},
                                                                      {2, 20, 0, 2, 0, 0, 0, 0, 4, 0}},
                                                                     {{"a.php", ""}, {"b.php", "$x>1"}}));
    EXPECT_EQ(listAsked.Find(kFrameBreakpoint)->Words, (std::vector<std::uint32_t>{0, 0}));
    // The ninth word of the reply is the number the extension gave the new breakpoint;
    // AddBreakpoint hands this 5 back.
    const ExtensionPacket add = Answer(client, BreakpointReply({{1, 30, 0, 2, 1, 0, 9, 0, 5, 0}}, {{"a.php", ""}}));
    // The number in the ninth word is 0 because the breakpoint is new, and the empty condition is
    // text number 0.
    EXPECT_EQ(add.Find(kFrameSetBreakpoint)->Words, (std::vector<std::uint32_t>{1, 30, 1, 2, 1, 0, 9, 0, 0, 0}));
    EXPECT_EQ(add.Text(1), "a.php");
    const ExtensionPacket change = Answer(client, BreakpointReply({{1, 31, 0, 2, 1, 0, 9, 0, 5, 0}}, {{"a.php", "c"}}));
    EXPECT_EQ(change.Find(kFrameSetBreakpoint)->Words, (std::vector<std::uint32_t>{0, 31, 0, 2, 0, 0, 9, 1, 5, 0}));
    EXPECT_EQ(change.Text(1), "c");
    const ExtensionPacket remove7 = Answer(client, BreakpointReply({{0, 0, 0, 0, 0, 0, 0, 0, 7, 0}}));
    // A deletion is a set request in which everything but the number is 0.
    EXPECT_EQ(remove7.Find(kFrameSetBreakpoint)->Words, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 7, 0}));
    Answer(client, BreakpointReply({{0, 0, 0, 0, 0, 0, 0, 0, 3, 0}}));
    ExpectCommand(client, kCmdContinue, 1);
    EXPECT_EQ(Out.All(), (std::vector<std::string>{"00000000 2", "00000000 5", "00000000", "00000000", "00000000",
                                                   "find 00000000 4", "find 00000000 4", "find 00000000 4",
                                                   "find 80004005 0", "find 80004005 0", "80004005",
                                                   "00000000 31 c", "4 5 "}));
}

TEST_F(RequestTest, EvaluationAnswers)
{
    ExtensionClient client = BreakWith([this](DebugSession &session) {
        // One expression for each kind of reply, in the order in which the extension answers
        // below; the last gets none because the connection closes.
        for (const char *expression : {"$a", "", "$b", "$c", "$d", "$e"}) {
            std::string result = "x", error = "x";
            const HRESULT answer = session.Evaluate(expression, 2, &result, &error);
            Out.Add(Hr(answer) + " [" + result + "] [" + error + "]");
        }
    });
    const ExtensionPacket first = Answer(client, EvaluationReply("$a", "1", ""));
    EXPECT_EQ(first.Find(kFrameEvaluation)->Words, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(first.Text(1), "$a");
    // An empty expression goes out as text number 0, not as an empty text.
    EXPECT_EQ(Answer(client, EvaluationReply("", "2", "")).Find(kFrameEvaluation)->Word(0), 0u);
    Answer(client, EvaluationReply("$b", "", "Parse error"));
    // The reply names another expression than the $c that was asked, so it is refused with E_FAIL
    // and its result is dropped.
    Answer(client, EvaluationReply("$other", "3", ""));
    ExtensionPacket logged = ReplyPacket();
    logged.AddFrame(kFrameLog, {logged.AddText("notice"), 0, 0, 0, 0, 0});
    Answer(client, logged);
    // The question for $e is read first, so the connection closes while the session is waiting for
    // the reply.
    ASSERT_EQ(Next(client).Command, std::uint32_t(kCmdRequest));
    client.Close();
    // Also makes sure that all six outcomes are recorded before they are compared.
    EXPECT_TRUE(ListEmpties());
    // An error reported by the extension and a lost connection both give S_FALSE with an error
    // text; a reply that does not fit gives E_FAIL and empties both strings.
    EXPECT_EQ(Out.All(), (std::vector<std::string>{"00000000 [1] []", "00000000 [2] []", "00000001 [] [Parse error]",
                                                   "80004005 [] []", "80004005 [] []",
                                                   "00000001 [] [Debug Session has been terminated]"}));
    const std::vector<std::string> calls = Script->CallsSoFar();
    // The recorded line ends in stack 1 because the log came during a break; logs from a running
    // script are recorded with stack 0.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "log 0 0  0 [notice] stack 1"), calls.end())
        << "log frames in place of an answer reach the IDE";
}

TEST_F(RequestTest, NothingIsAskedWhileTheScriptRuns)
{
    // A log packet without the waiting flag calls the IDE while the script is running, the state
    // in which questions must be refused.
    Script->InLog = [this](DebugSession &session) {
        std::int32_t value = 0, number = 0;
        std::int64_t wide = 0;
        std::string a, b;
        std::vector<SourceRecord> sources;
        std::vector<LineInfoRecord> lines;
        std::vector<ContextRecord> context;
        std::vector<ProfileRecord> profile;
        std::vector<BreakpointRecord> breakpoints;
        BreakpointRecord record;
        // The calls run in the order written, as the elements of a braced list do.
        const HRESULT results[] = {session.ExchangeVersion(&value, &a), session.SendOptions(1),
                                   session.GetSource(1, &a, &b), session.GetSourceName(1, &a),
                                   session.GetSourceList(&sources), session.GetLineInfo(1, &lines),
                                   session.GetContext(1, &context), session.AddBreakpoint(1, 1, "f", "", false, 0, &number),
                                   session.ChangeBreakpoint(record), session.DeleteBreakpoint(1),
                                   session.FindBreakpoint(1, 1, "f", "", &number), session.GetBreakpoint(1, &record),
                                   session.GetBreakpointList(&breakpoints), session.Evaluate("$x", 0, &a, &b),
                                   session.GetProfileFrequency(&wide, &value), session.GetProfileData(1, &profile),
                                   session.GetModuleValue(1, &value)};
        for (const HRESULT result : results)
            Out.Add(Hr(result));
    };
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ExtensionPacket log(kCmdLog, 0);
    log.AddFrame(kFrameLog, {log.AddText("running"), 0, 0, 0, 0, 0});
    ASSERT_TRUE(client.Send(log));
    // The session thread adds the outcomes one by one, so the test waits for all 17, one for each
    // call above.
    ASSERT_TRUE(coretest::WaitUntil([&] { return Out.All().size() == 17; }));
    for (const std::string &result : Out.All())
        EXPECT_EQ(result, "80004005");
    EXPECT_FALSE(client.ReadBytes(1, 300).has_value()) << "no traffic";
}

TEST_F(RequestTest, ReplyThatNeverComesFailsLaterRequestsUntilTheNextPacket)
{
    int breaks = 0;
    // Set directly and not through BreakWith, because the questions have to run in the second
    // break as well.
    Script->InBreak = [&](DebugSession &session, std::int32_t) {
        std::vector<BreakpointRecord> list;
        std::vector<LineInfoRecord> lines;
        ++breaks;
        {
            const HRESULT got = session.GetBreakpointList(&list);
            Out.Add(Hr(got) + (session.BreakpointListValid() ? " valid" : " unknown"));
        }
        // Asked only in the first break, right after the list request timed out; it fails without
        // being sent while that reply is still outstanding.
        if (breaks == 1)
            Out.Add(Hr(session.GetLineInfo(1, &lines)));
    };
    ExtensionClient client = Connect(kBreakOnLoad, 500);
    StartUp(client);
    ASSERT_EQ(Next(client).Command, std::uint32_t(kCmdRequest)); // the list: never answered
    // Waits twice the 500 ms time-out, so the line-info request or an answer to the break would
    // have shown up.
    EXPECT_FALSE(client.ReadBytes(1, 1000).has_value()) << "nothing more is asked or answered";
    // The next packet from the extension ends the failed state and starts a second break, in which
    // requests are sent again.
    ASSERT_TRUE(client.Send(ExtensionPacket(kCmdBreak, kWaits)));
    // The failed list was not taken as the truth: it is asked for again.
    Answer(client, BreakpointReply({{1, 10, 0, 2, 0, 0, 0, 0, 3, 0}}));
    ExpectCommand(client, kCmdContinue, 1);
    EXPECT_EQ(Out.All(), (std::vector<std::string>{"80004005 unknown", "80004005", "00000000 valid"}));
}
