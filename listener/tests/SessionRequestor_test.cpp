// The session's requestor faces and the enumerators they hand out, called as the IDE calls them:
// from inside a break on the session thread (the IDE's process is left out; the channel between
// them is covered by the IDE site tests).
#include "DebugSessionFixture.h"

#include "ListEnumerator.h"
#include "SessionRequestor.h"

using namespace listener;
using namespace listener::sessiontest;

namespace {

// Counts how often a hold is taken and given back. The hold's two functions capture this object,
// so it has to outlive every enumerator made with it.
struct Counter {
    std::atomic<int> Taken{0};
    std::atomic<int> Given{0};
    ProcessHold Hold()
    {
        return ProcessHold{[this] { ++Taken; }, [this] { ++Given; }};
    }
};

std::vector<StackRecord> TwoLevels()
{
    return {{2, 12, 0, "f()"}, {1, 30, 7, "main"}};
}

} // namespace

TEST(ListEnumeratorTest, WalkingEmptyAndTwoRecordLists)
{
    // Declared outside the block below, so that both enumerators are gone when the final counts
    // are compared.
    Counter counter;
    {
        ComPtr<IPhpWqdStackRequestor> empty;
        ASSERT_EQ(MakeEnumerator<StackEnumerator>(std::vector<StackRecord>(), counter.Hold(), empty.Out()), S_OK);
        EXPECT_EQ(counter.Taken, 1);
        LONG module = 0, line = 0, value = 0, last = 0;
        TBstr text;
        // The second round shows that Reset on an empty list succeeds but leaves nothing to read.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(empty->Next(&module, &line, &value, &last, text.Out()), E_FAIL);
            EXPECT_EQ(empty->Skip(), E_FAIL);
            EXPECT_EQ(empty->Reset(), S_OK);
        }
        EXPECT_EQ(empty->IsAlive(), S_OK);
        // The missing out pointer is reported ahead of the end of the list, which would give
        // E_FAIL.
        EXPECT_EQ(empty->Next(&module, &line, nullptr, &last, text.Out()), E_POINTER);

        ComPtr<IPhpWqdStackRequestor> two;
        ASSERT_EQ(MakeEnumerator<StackEnumerator>(TwoLevels(), counter.Hold(), two.Out()), S_OK);
        ASSERT_EQ(two->Next(&module, &line, &value, &last, text.Out()), S_OK);
        // The fourth value is 0 while more records follow and 1 with the final one, so a caller
        // can stop without running into the failing Next.
        EXPECT_EQ((std::vector<LONG>{module, line, value, last}), (std::vector<LONG>{2, 12, 0, 0}));
        EXPECT_EQ(text.ToQString(), QStringLiteral("f()"));
        ASSERT_EQ(two->Next(&module, &line, &value, &last, text.Out()), S_OK);
        EXPECT_EQ((std::vector<LONG>{module, line, value, last}), (std::vector<LONG>{1, 30, 7, 1}));
        EXPECT_EQ(two->Next(&module, &line, &value, &last, text.Out()), E_FAIL);

        // Skip stops at the end and keeps the position there.
        EXPECT_EQ(two->Reset(), S_OK);
        EXPECT_EQ(two->Skip(), S_OK);
        EXPECT_EQ(two->Skip(), S_OK);
        EXPECT_EQ(two->Skip(), E_FAIL);
        EXPECT_EQ(two->Next(&module, &line, &value, &last, text.Out()), E_FAIL);
        EXPECT_EQ(two->Reset(), S_OK);
        ASSERT_EQ(two->Next(&module, &line, &value, &last, text.Out()), S_OK);
        EXPECT_EQ(module, 2);
        // Reaching the end does not give the hold back. That happens when the enumerator's last
        // reference goes, at the end of this block.
        EXPECT_EQ(counter.Given, 0);
    }
    EXPECT_EQ(counter.Taken, 2);
    EXPECT_EQ(counter.Given, 2);
}

TEST(ListEnumeratorTest, TheSecondBreakpointInterfaceGivesTheWholeRecord)
{
    Counter counter;
    BreakpointRecord first{3, 7, 1, "/srv/t.php", "$a > 1", true, 9, 4, 2, true};
    // Differs from the first record in nearly every field, so values that were swapped or left
    // over from the other record are noticed.
    BreakpointRecord second{4, 8, 1, "/srv/u.php", "", false, 0, 0, 0x100, false};
    ComPtr<IPhpWqdBreakpointRequestor2> breakpoints;
    ASSERT_EQ(MakeEnumerator<BreakpointEnumerator>(std::vector<BreakpointRecord>{first, second}, counter.Hold(),
                                                   breakpoints.Out()),
              S_OK);
    // The first interface is the same object.
    ComPtr<IPhpWqdBreakpointRequestor> plain = breakpoints.As<IPhpWqdBreakpointRequestor>();
    // Both pointers share one position. Next on this one uses up the first record, so the first
    // NextFull below returns the second.
    ASSERT_TRUE(plain);
    LONG line = 0, module = 0, last = 0;
    WqdBreakpointState state{};
    TBstr file;
    ASSERT_EQ(plain->Next(&line, &module, file.Out(), &state, &last), S_OK);
    // The short form leaves out the number, the condition and the flags; 7, 1 and 2 are the first
    // record's line, module and state.
    EXPECT_EQ((std::vector<LONG>{line, module, state, last}), (std::vector<LONG>{7, 1, 2, 0}));
    EXPECT_EQ(file.ToQString(), QStringLiteral("/srv/t.php"));

    LONG number = 0, addFlag = 0, ideValue = 0, reported = 0, reportedFlag = 0;
    TBstr condition;
    ASSERT_EQ(breakpoints->NextFull(&number, &line, &module, file.Out(), condition.Out(), &addFlag, &ideValue,
                                    &reported, &state, &reportedFlag, &last),
              S_OK);
    EXPECT_EQ((std::vector<LONG>{number, line, module, addFlag, ideValue, reported, state, reportedFlag, last}),
              (std::vector<LONG>{4, 8, 1, 0, 0, 0, 0x100, 0, 1}));
    EXPECT_EQ(file.ToQString(), QStringLiteral("/srv/u.php"));
    EXPECT_EQ(condition.ToQString(), QString(""));
    EXPECT_EQ(breakpoints->Reset(), S_OK);
    // After Reset the walk starts over, and the out values still hold the second record, so each
    // of them has to be written again.
    ASSERT_EQ(breakpoints->NextFull(&number, &line, &module, file.Out(), condition.Out(), &addFlag, &ideValue,
                                    &reported, &state, &reportedFlag, &last),
              S_OK);
    EXPECT_EQ((std::vector<LONG>{number, addFlag, ideValue, reported, reportedFlag, last}),
              (std::vector<LONG>{3, 1, 9, 4, 1, 0}));
    EXPECT_EQ(condition.ToQString(), QStringLiteral("$a > 1"));
    EXPECT_EQ(breakpoints->NextFull(&number, &line, &module, file.Out(), nullptr, &addFlag, &ideValue, &reported,
                                    &state, &reportedFlag, &last),
              E_POINTER);
}

TEST_F(SessionTest, TheFacesShareTheSessionsIdentityAndReferences)
{
    // Has the script put the session in Held, so the test can call its faces from its own thread
    // and still do so after the session has stopped.
    Script->HoldSession = true;
    ExtensionClient client = Connect(0);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ASSERT_NE(Script->Held, nullptr);
    DebugSession &session = *Script->Held;
    IPhpWqdRequestor2 *requestor = session.Requestor();

    // COM asks that a query for IUnknown give the same pointer from whichever face it is made,
    // since callers compare those pointers to tell objects apart. The loop below checks this for
    // the three faces.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(requestor->QueryInterface(IUnknown::Iid, identity.OutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown *>(requestor));
    ComPtr<IPhpWqdDocRequestor> doc;
    ComPtr<IPhpWqdExpressionRequestor> expression;
    ComPtr<IPhpWqdProfRequestor> profile;
    ASSERT_EQ(requestor->GetDocRequestor(doc.Out()), S_OK);
    ASSERT_EQ(requestor->GetExpressionRequestor(expression.Out()), S_OK);
    ASSERT_EQ(requestor->GetProfRequestor(profile.Out()), S_OK);
    for (IUnknown *face : {static_cast<IUnknown *>(doc.Get()), static_cast<IUnknown *>(expression.Get()),
                           static_cast<IUnknown *>(profile.Get())}) {
        ComPtr<IUnknown> same;
        ASSERT_EQ(face->QueryInterface(IUnknown::Iid, same.OutVoid()), S_OK);
        EXPECT_EQ(same.Get(), identity.Get());
        // The way back works too: from each face the caller can reach the first requestor
        // interface.
        ComPtr<IPhpWqdRequestor> first;
        EXPECT_EQ(face->QueryInterface(IPhpWqdRequestor::Iid, first.OutVoid()), S_OK);
    }
    // Declared but not served.
    void *none = &none;
    EXPECT_EQ(requestor->QueryInterface(IPhpWqdRequestor3::Iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(requestor->QueryInterface(IPhpWqdDSrcEnum::Iid, &none), E_NOINTERFACE);

    // One count: every face's AddRef is the session's.
    const ULONG before = requestor->AddRef();
    EXPECT_EQ(doc->AddRef(), before + 1);
    EXPECT_EQ(profile->Release(), before);
    requestor->Release();

    // Not supported, whatever the session does.
    LONG value = 0;
    // The call fails but still writes its out value, -1, so a caller that ignores the result does
    // not read a stale number.
    EXPECT_EQ(doc->GetModuleValue(1, &value), E_FAIL);
    EXPECT_EQ(value, -1);

    EXPECT_EQ(requestor->IsAlive(), S_OK);
    // The faces hold references, so the object outlives its thread and can still answer. S_FALSE
    // is a success code, so callers must compare with S_OK and not merely test for failure.
    session.StopThread(true);
    EXPECT_EQ(requestor->IsAlive(), S_FALSE);
    EXPECT_EQ(expression->IsAlive(), S_FALSE);
    // The faces are let go first and the session's own reference last; the session is not touched
    // after that.
    identity = nullptr;
    doc = nullptr;
    expression = nullptr;
    profile = nullptr;
    session.Release();
}

TEST_F(SessionTest, RequestorsAtABreak)
{
    // Shared by the session thread, which runs the break handler, and the test thread, which
    // compares the lines at the end. Lock guards both the lines and the kept requestor.
    struct Seen {
        std::mutex Lock;
        std::vector<std::string> Lines;
        ComPtr<IPhpWqdStackRequestor> Kept;
    };
    auto seen = std::make_shared<Seen>();
    // Takes the lock itself, so it must not be called while the lock is held: a std::mutex cannot
    // be locked twice by one thread.
    auto note = [seen](std::string line) {
        const std::lock_guard<std::mutex> hold(seen->Lock);
        seen->Lines.push_back(std::move(line));
    };
    // Eight hex digits make the codes readable in the expected lines: S_OK is 00000000, S_FALSE
    // 00000001 and E_FAIL 80004005.
    auto hr = [](HRESULT result) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", unsigned(result));
        return std::string(text);
    };
    int breaks = 0;
    // Runs on the session thread, once for each break. It refers to locals of this test, so the
    // breaks must be over before the test returns.
    Script->InBreak = [&, seen](DebugSession &session, std::int32_t) {
        IPhpWqdRequestor2 *requestor = session.Requestor();
        // The first break only stores its stack requestor, unread, and lets the script go on. The
        // checks need a second break with a different stack.
        if (++breaks == 1) {
            ComPtr<IPhpWqdStackRequestor> stack;
            requestor->GetStackRequestor(stack.Out());
            const std::lock_guard<std::mutex> hold(seen->Lock);
            seen->Kept = stack;
            return;
        }
        // The stack requestor of the first break still holds the first break's stack.
        {
            LONG module = 0, line = 0, value = 0, last = 0;
            TBstr text;
            ComPtr<IPhpWqdStackRequestor> kept = seen->Kept;
            HRESULT got = kept->Next(&module, &line, &value, &last, text.Out());
            note("kept " + hr(got) + " " + std::to_string(line) + " " + text.ToQString().toStdString());
            ComPtr<IPhpWqdStackRequestor> now;
            requestor->GetStackRequestor(now.Out());
            got = now->Next(&module, &line, &value, &last, text.Out());
            note("now " + hr(got) + " " + std::to_string(line) + " " + text.ToQString().toStdString());
        }
        // An unknown breakpoint number reads as a breakpoint nowhere.
        {
            // The four numbers start at 5 and the state at a real value, so a sum of 0 shows that
            // the call overwrote them. The line and the module come back as -1.
            LONG line = 0, module = 0, addFlag = 5, ideValue = 5, reported = 5, reportedFlag = 5;
            WqdBreakpointState state = WqdBreakpointAdded;
            TBstr file, condition;
            const HRESULT got = requestor->GetBreakpoint(42, &line, &module, file.Out(), condition.Out(), &addFlag,
                                                         &ideValue, &reported, &state, &reportedFlag);
            note("get " + hr(got) + " " + std::to_string(line) + " " + std::to_string(module) + " "
                 + std::to_string(addFlag + ideValue + reported + reportedFlag + state) + " ["
                 + file.ToQString().toStdString() + "]");
            // A null out pointer gives E_POINTER even though the number is unknown.
            EXPECT_EQ(requestor->GetBreakpoint(42, &line, nullptr, file.Out(), condition.Out(), &addFlag, &ideValue,
                                               &reported, &state, &reportedFlag),
                      E_POINTER);
        }
        // Toggling: nothing to remove sends nothing; an unknown kind fails; 2 adds.
        const TBstr file(QStringLiteral("/srv/t.php"));
        // Nothing to remove counts as success, S_FALSE, while the unknown kind on the next line is
        // refused with E_FAIL.
        note("remove " + hr(requestor->SetBreakpointInFile(RequestorLocation{WqdLocationRemove, 9, 1}, file.Get())));
        note("kind7 " + hr(requestor->SetBreakpointInFile(RequestorLocation{WqdLocationKind(7), 9, 1}, file.Get())));
        // Waits for the extension's answer, which the test thread sends further down. The handler
        // and the client have to run in step, or both would wait.
        note("add " + hr(requestor->SetBreakpointAt(RequestorLocation{WqdLocationAdd, 9, 1})));
    };

    // Asks for a break on load, which becomes the handler's first break; the packet sent below
    // causes the second.
    ExtensionClient client = Connect(kBreakOnLoad);
    StartUp(client);
    ExpectCommand(client, kCmdContinue, 1);
    ExtensionPacket second(kCmdBreak, kWaits);
    second.AddStackFrame(3, 44, 0, "g()");
    ASSERT_TRUE(client.Send(second));
    // The breakpoint list (empty), then the add.
    EXPECT_NE(Answer(client, ReplyPacket()).Find(kFrameBreakpoint), nullptr);
    ExtensionPacket added = ReplyPacket();
    // Repeats the request's words except for the ninth, which is 5 where the request has 0.
    added.AddFrame(kFrameBreakpoint, {1, 9, 0, 2, 0, 0, 0, 0, 5, 0});
    const ExtensionPacket add = Answer(client, added);
    ASSERT_NE(add.Find(kFrameSetBreakpoint), nullptr);
    EXPECT_EQ(add.Find(kFrameSetBreakpoint)->Words, (std::vector<std::uint32_t>{1, 9, 0, 2, 0, 0, 0, 0, 0, 0}));
    // The continue is sent after the handler has returned, so all the lines have been noted before
    // they are compared.
    ExpectCommand(client, kCmdContinue, 1);

    const std::lock_guard<std::mutex> hold(seen->Lock);
    EXPECT_EQ(seen->Lines, (std::vector<std::string>{"kept 00000000 1 main", "now 00000000 44 g()",
                                                      "get 80004005 -1 -1 0 []", "remove 00000001",
                                                      "kind7 80004005", "add 00000000"}));
    // The script's handler holds a share of this state too, so the requestor is released here and
    // not whenever the script goes away.
    seen->Kept = nullptr;
}
