// Tools attach as plug-ins and hear caret moves, text changes and commands in list order; a
// plug-in freed during a walk is not called again.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxMemoStrings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Log = QStringList;

// A plug-in implementing every interface; what it answers and does is set per test.
class Tool : public QObject, public IvxCommandHook, public IvxCaretListener, public IvxTextClient, public IvxSyntClient {
    Q_OBJECT
public:
    Tool(QString Name, Log &Out) : FName(std::move(Name)), FLog(Out) {}

    bool CaretAnswer = false;
    bool HandleBefore = false;
    bool HandleAfter = false;
    int EnableAnswer = -1; // -1 leaves the answer, else sets it
    std::function<void()> OnHook; // runs inside every hook

    void BeforeCommand(int Command, const QVariant &, bool &Handled) override
    {
        // Hear must stay on the left. When it returns false this tool no longer exists, and &&
        // then keeps HandleBefore from being read.
        if (Hear(QStringLiteral("before %1").arg(Command)) && HandleBefore)
            Handled = true;
    }
    void AfterCommand(int Command, const QVariant &, bool &Handled) override
    {
        if (Hear(QStringLiteral("after %1").arg(Command)) && HandleAfter)
            Handled = true;
    }
    void CommandEnabled(int Command, const QVariant &, bool &Enabled) override
    {
        // Enabled arrives with the answer reached so far, and -1 leaves it as it is for the next
        // hook.
        if (Hear(QStringLiteral("enabled %1").arg(Command)) && EnableAnswer >= 0)
            Enabled = EnableAnswer != 0;
    }
    bool CaretPosChanged() override
    {
        return Hear(QStringLiteral("caret")) && CaretAnswer;
    }
    void TextChanged(TSyntMemoStrings *, int Pos, int Count, int) override { Hear(QStringLiteral("text %1 %2").arg(Pos).arg(Count)); }
    void FormatChanged() override { Hear(QStringLiteral("format")); }
    void Finished() override { Hear(QStringLiteral("finished")); }

private:
    // False when the hook freed this tool.
    bool Hear(const QString &What)
    {
        // The entry is written before the hook runs, because FName and FLog are gone if the hook
        // frees this tool.
        FLog << FName + QLatin1Char(' ') + What;
        if (!OnHook)
            return true;
        // A QPointer turns null when its object is destroyed. Being a local, it can still be read
        // after this tool is gone.
        const QPointer<Tool> self(this);
        // A copy is called, since freeing the tool would also destroy OnHook while it is running.
        auto hook = OnHook;
        hook();
        return !self.isNull();
    }

    QString FName;
    Log &FLog;
};

// WithApp comes first among the bases, so it is set up before the control, a member, is built.
class SyntMemoHooks : public memotest::WithApp, public ::testing::Test {
protected:
    Tool *AddTool(const QString &Name)
    {
        auto *tool = new Tool(Name, Heard);
        Memo.AddPlugin(tool);
        Owned.append(tool);
        return tool;
    }
    void TearDown() override
    {
        // A tool already freed inside a hook has left a null pointer here, and deleting null does
        // nothing.
        for (const QPointer<Tool> &tool : Owned)
            delete tool.data();
    }

    // The caller names the event's signature and the code's type is deduced, so a lambda is stored
    // as a std::function of exactly the event's type.
    template <class Signature, class Code>
    static TMethod Handler(Code &&Fn)
    {
        return TMethod(QStringLiteral("Handler"), std::function<Signature>(std::forward<Code>(Fn)));
    }

    // Declared before the control and so destroyed after it; the tools write into it by reference.
    Log Heard;
    TSyntaxMemo Memo;
    QList<QPointer<Tool>> Owned;
};

TEST_F(SyntMemoHooks, ACaretListenerAnsweringTrueStopsTheLaterOnes)
{
    Tool *a = AddTool(QStringLiteral("a"));
    AddTool(QStringLiteral("b"));
    Memo.SetOnCaretPosChanged(Handler<TMemoNotifyEvent>([&](TCustomSyntaxMemo *) { Heard << QStringLiteral("event"); }));
    Memo.GetLines()->SetTextStr(QStringLiteral("one\r\ntwo\r\n"));
    // Setting the text is itself heard by the tools, as they are text clients too, so the log
    // starts again here.
    Heard.clear();
    Memo.SetCaretPos(QPoint(1, 1));
    EXPECT_EQ(Heard, (Log{"a caret", "b caret", "event"}));
    a->CaretAnswer = true;
    Heard.clear();
    Memo.SetCaretPos(QPoint(2, 1));
    // The answer of a cuts off b, but the control's own event still follows.
    EXPECT_EQ(Heard, (Log{"a caret", "event"}));
    Heard.clear();
    Memo.SetCaretPos(QPoint(2, 1)); // no move, nothing heard
    EXPECT_TRUE(Heard.isEmpty());
}

TEST_F(SyntMemoHooks, TextClientsHearChangesInListOrderThenTheEvent)
{
    AddTool(QStringLiteral("a"));
    AddTool(QStringLiteral("b"));
    Memo.AddPlugin(Owned.first()); // once only
    Memo.AddPlugin(nullptr);
    // Adding the same plug-in twice or adding null leaves the list unchanged.
    EXPECT_EQ(Memo.PluginCount(), 2);
    Memo.SetOnTextChanged(Handler<TMemoTextChangedEvent>(
        [&](TCustomSyntaxMemo *, int Pos, int Count, int) { Heard << QStringLiteral("event %1 %2").arg(Pos).arg(Count); }));
    Memo.SetOnChange(Handler<TMemoNotifyEvent>([&](TCustomSyntaxMemo *) { Heard << QStringLiteral("change"); }));
    Memo.DoInsertText(0, QStringLiteral("abc"));
    EXPECT_EQ(Heard, (Log{"a text 0 3", "b text 0 3", "event 0 3", "change"}));
    Heard.clear();
    Memo.RemovePlugin(Owned.first());
    Memo.DoDeleteText(1, 1);
    // A deletion is told with a negative count, here -1 at position 1. The removed tool hears
    // nothing of it.
    EXPECT_EQ(Heard, (Log{"b text 1 -1", "event 1 -1", "change"}));
}

// The event comes first, then the before-hooks in list order, the command and the after-hooks.
// Whoever sets Handled ends the part that follows.
TEST_F(SyntMemoHooks, CommandsGoThroughEventHooksAndAfterHooksInOrder)
{
    Tool *a = AddTool(QStringLiteral("a"));
    Tool *b = AddTool(QStringLiteral("b"));
    bool handleInEvent = false;
    Memo.SetOnExecuteCommand(Handler<TExecuteCommandEvent>([&](TCustomSyntaxMemo *, int Command, const QVariant &, bool &Handled) {
        Heard << QStringLiteral("event %1").arg(Command);
        // handleInEvent is captured by reference, so each case changes the answer without setting
        // the handler again.
        Handled = handleInEvent;
    }));
    struct Case {
        bool Event, BeforeA, AfterA;
        Log Expected;
    } cases[] = {
        {false, false, false, {"event 5", "a before 5", "b before 5", "a after 5", "b after 5"}},
        {true, false, false, {"event 5"}},                   // the handler suppresses everything
        {false, true, false, {"event 5", "a before 5"}},      // skips later hooks, the row, all after-hooks
        {false, false, true, {"event 5", "a before 5", "b before 5", "a after 5"}}, // first Handled stops
    };
    for (const Case &c : cases) {
        handleInEvent = c.Event;
        a->HandleBefore = c.BeforeA;
        a->HandleAfter = c.AfterA;
        Heard.clear();
        Memo.ExecuteCommand(cmdWordLeft);
        EXPECT_EQ(Heard, c.Expected);
    }
    Q_UNUSED(b);
}

TEST_F(SyntMemoHooks, TheKeyMappingsHandlerComesAfterTheEventAndBeforeTheHooks)
{
    AddTool(QStringLiteral("a"));
    TSyntKeyMapping mapping;
    bool handled = true;
    mapping.SetOnExecuteCommand(TMethod(QStringLiteral("Mapped"),
                                        std::function<void(QObject *, int, const QVariant &, bool &)>(
                                            [&](QObject *Sender, int Command, const QVariant &Data, bool &Handled) {
                                                EXPECT_EQ(Sender, &Memo);
                                                EXPECT_EQ(Data, QVariant(QPoint(3, 4)));
                                                Heard << QStringLiteral("mapping %1").arg(Command);
                                                Handled = handled;
                                            })));
    Memo.SetKeyMapping(&mapping);
    Memo.ExecuteCommand(cmdGotoXY, QPoint(3, 4));
    // Once the mapping has handled the command, neither the before-hooks nor the after-hooks are
    // called.
    EXPECT_EQ(Heard, (Log{"mapping 17"}));
    handled = false;
    Heard.clear();
    Memo.ExecuteCommand(cmdGotoXY, QPoint(3, 4));
    EXPECT_EQ(Heard, (Log{"mapping 17", "a before 17", "a after 17"}));
}

TEST_F(SyntMemoHooks, CommandEnabledAsksEveryHookThenTheEvent)
{
    Tool *a = AddTool(QStringLiteral("a"));
    Tool *b = AddTool(QStringLiteral("b"));
    // Copy is enabled by a selection of its own; the hooks may change that answer.
    Memo.GetLines()->SetTextStr(QStringLiteral("abc"));
    Memo.SetSelection(0, 2);
    Heard.clear();
    Memo.SetOnEnableCommand(Handler<TExecuteCommandEvent>([&](TCustomSyntaxMemo *, int Command, const QVariant &, bool &Enabled) {
        Heard << QStringLiteral("event %1 %2").arg(Command).arg(Enabled);
    }));
    EXPECT_TRUE(Memo.CommandEnabled(301));
    // The hooks are asked first, and the event sees the answer they leave, here still 1 from the
    // selection.
    EXPECT_EQ(Heard, (Log{"a enabled 301", "b enabled 301", "event 301 1"}));
    a->EnableAnswer = 0;
    Heard.clear();
    EXPECT_FALSE(Memo.CommandEnabled(301));
    // a turns the command off, b with -1 leaves that alone, and so the event is told 0.
    EXPECT_EQ(Heard, (Log{"a enabled 301", "b enabled 301", "event 301 0"}));
    b->EnableAnswer = 1; // a later hook may turn it on again
    EXPECT_TRUE(Memo.CommandEnabled(301));

    // From 600 up a command runs only while enabled; its hooks are told either way.
    b->EnableAnswer = 0;
    Heard.clear();
    Memo.ExecuteCommand(cmdResetSearches);
    // The question whether 640 is enabled comes between the before-hooks and the after-hooks.
    // Command 5 in the test above brings no such entries.
    EXPECT_EQ(Heard, (Log{"a before 640", "b before 640", "a enabled 640", "b enabled 640", "event 640 0",
                          "a after 640", "b after 640"}));
}

TEST_F(SyntMemoHooks, APluginFreedDuringAWalkIsNotCalledAgain)
{
    Tool *a = AddTool(QStringLiteral("a"));
    AddTool(QStringLiteral("b"));
    Tool *c = AddTool(QStringLiteral("c"));
    // a frees b in every hook: b is never heard after that, c still is.
    a->OnHook = [this] { delete Owned[1].data(); };
    Memo.DoInsertText(0, QStringLiteral("x"));
    // The log shows the walk stepping over the freed b without losing c.
    EXPECT_EQ(Heard, (Log{"a text 0 1", "c text 0 1"}));
    // A destroyed plug-in also leaves the control's list.
    EXPECT_EQ(Memo.PluginCount(), 2);
    Heard.clear();
    // c frees itself inside a command hook: the after-hooks go on without it.
    c->OnHook = [this] { delete Owned[2].data(); };
    a->OnHook = nullptr;
    Memo.ExecuteCommand(cmdLineStart);
    // c is heard once before the command. It frees itself there, so only a is left for the
    // after-hooks.
    EXPECT_EQ(Heard, (Log{"a before 7", "c before 7", "a after 7"}));
    EXPECT_EQ(Memo.PluginCount(), 1);
}

// The tools live on the stack and outlast the control, which a deletes inside its own before-hook.
// The walk must notice this and touch neither the list nor the control again, so b and the
// after-hooks stay silent.
TEST_F(SyntMemoHooks, AControlFreedInsideAHookEndsTheWalk)
{
    auto *memo = new TSyntaxMemo;
    Tool a(QStringLiteral("a"), Heard);
    Tool b(QStringLiteral("b"), Heard);
    memo->AddPlugin(&a);
    memo->AddPlugin(&b);
    a.OnHook = [&] { delete memo; };
    memo->ExecuteCommand(cmdPageUp);
    EXPECT_EQ(Heard, (Log{"a before 9"}));
}

TEST_F(SyntMemoHooks, PluginBaseFollowsItsEditor)
{
    auto *memo = new TSyntaxMemo;
    TSyntMemoPlugin plugin;
    plugin.SetSyntMemo(memo);
    EXPECT_EQ(memo->FindPlugin(&TSyntMemoPlugin::staticMetaObject), &plugin);
    // The search goes by Qt's class information and accepts a base class, so TComponent finds the
    // plug-in too, while an unrelated class gives null.
    EXPECT_EQ(memo->FindPlugin(&TComponent::staticMetaObject), &plugin);
    EXPECT_EQ(memo->FindPlugin(&TSyntKeyMapping::staticMetaObject), nullptr);
    delete memo;
    // The link is undone from both ends: deleting the editor clears the plug-in's pointer, and
    // below, a plug-in that goes out of scope leaves the editor's list.
    EXPECT_EQ(plugin.SyntMemo(), nullptr);

    TSyntaxMemo other;
    {
        TSyntMemoPlugin shortLived;
        shortLived.SetSyntMemo(&other);
        EXPECT_EQ(other.PluginCount(), 1);
    }
    EXPECT_EQ(other.PluginCount(), 0);
}

} // namespace

#include "vxSyntMemoHooks_test.moc"
