// The plug-in list and the command dispatch frame.

#include "vxSyntMemoControl.h"
#include "vxSyntMemoPluginBase.h"

#include "vxCommands.h"
#include "vxKeyMap.h"

// ---- Plug-ins -----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::AddPlugin(QObject *Component)
{
    // AddPlugin also runs from SetSyntMemo, so a plug-in that names its memo needs no separate
    // registration.
    if (!Component)
        return;
    // A component is listed at most once; a second entry would also bring a second destroyed
    // connection and make the hooks run twice per command.
    for (const QPointer<QObject> &plugin : FPlugins)
        if (plugin == Component)
            return;
    FPlugins.append(Component);
    connect(Component, &QObject::destroyed, this, [this](QObject *Gone) {
        // The guarded pointer is already null; drop every empty entry.
        Q_UNUSED(Gone);
        FPlugins.removeAll(QPointer<QObject>());
    });
}

// Matches by object identity and does nothing for a component that is not in the list.
void TCustomSyntaxMemo::RemovePlugin(QObject *Component)
{
    if (!Component)
        return;
    for (int i = 0; i < FPlugins.size(); ++i) {
        if (FPlugins[i] == Component) {
            // Adding the same component again later makes a new connection, so the old one has to
            // go with the entry.
            disconnect(Component, &QObject::destroyed, this, nullptr);
            FPlugins.removeAt(i);
            // AddPlugin keeps entries unique, so the first match is the only one, and the loop
            // must not go on over a list that has just shrunk.
            return;
        }
    }
}

// Returns the first match in the order of adding. Classes derived from AClass match too, so asking
// for a base class can yield any of its descendants.
QObject *TCustomSyntaxMemo::FindPlugin(const QMetaObject *AClass) const
{
    for (const QPointer<QObject> &plugin : FPlugins)
        if (plugin && plugin->metaObject()->inherits(AClass))
            return plugin;
    return nullptr;
}

TSyntMemoPlugin::TSyntMemoPlugin(QObject *AOwner) : TComponent(AOwner) {}

// The QObject part still exists here, so the guarded pointer in the memo's list is not yet null
// and RemovePlugin can still find this entry.
TSyntMemoPlugin::~TSyntMemoPlugin()
{
    if (FSyntMemo)
        FSyntMemo->RemovePlugin(this);
}

void TSyntMemoPlugin::SetSyntMemo(TCustomSyntaxMemo *Value)
{
    if (Value == FSyntMemo)
        return;
    // The old memo is left completely before the new one is joined, so the plug-in is never in two
    // lists. Null for Value just detaches it.
    if (FSyntMemo) {
        FSyntMemo->RemovePlugin(this);
        RemoveFreeNotification(FSyntMemo);
    }
    FSyntMemo = Value;
    if (Value) {
        // Asks to be told when the memo goes away; Notification then clears FSyntMemo, which keeps
        // the destructor and a later SetSyntMemo from calling a memo that is gone.
        FreeNotification(Value);
        Value->AddPlugin(this);
    }
}

void TSyntMemoPlugin::Notification(QObject *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSyntMemo)
        FSyntMemo = nullptr;
}

// ---- Commands -----------------------------------------------------------------------------------------

// Commands from the find dialog up run only while enabled.
static constexpr int FirstCheckedCommand = cmdFindDialog;

// A command passes through five stages: the OnExecuteCommand event, the key mapping, the
// BeforeCommand hooks, the memo's own RunCommand and the AfterCommand hooks. Any of the first
// three can take it, and then none of the later stages runs.
void TCustomSyntaxMemo::ExecuteCommand(int Command, const QVariant &Data)
{
    // Handlers, hooks and the command itself may delete the memo. The weak pointer lives on the
    // stack, so it can be tested after each stage without touching a member.
    const std::weak_ptr<bool> alive = FAlive;
    bool handled = false;
    FOnExecuteCommand.Invoke<TExecuteCommandEvent>(this, Command, Data, handled);
    if (handled || alive.expired())
        return;
    if (FKeyMapping && FKeyMapping->DoExecuteCommand(this, Command, Data))
        return;
    if (alive.expired())
        return;

    if (!ForEachPlugin<IvxCommandHook>([&](IvxCommandHook *Hook) {
            Hook->BeforeCommand(Command, Data, handled);
            return handled;
        }))
        return;
    if (handled)
        return;

    // Lower command numbers run unasked and rely on the checks inside the operations themselves.
    // The question is put without Data, so the enabling rule of a checked command must not depend
    // on it.
    if (Command < FirstCheckedCommand || CommandEnabled(Command, QVariant()))
        RunCommand(Command, Data);
    if (alive.expired())
        return;

    handled = false;
    // The result of RunCommand is not looked at: these hooks also hear of commands that were
    // disabled or that no topic knows.
    ForEachPlugin<IvxCommandHook>([&](IvxCommandHook *Hook) {
        Hook->AfterCommand(Command, Data, handled);
        return handled;
    });
}

// The answer is built in layers: the memo's own rule first, then the plug-in hooks, then
// OnEnableCommand. Each gets the current value by reference and may turn it round, so the event
// has the last word.
bool TCustomSyntaxMemo::CommandEnabled(int Command, const QVariant &Data)
{
    const std::weak_ptr<bool> alive = FAlive;
    bool enabled = OwnCommandEnabled(Command, Data);
    if (!ForEachPlugin<IvxCommandHook>([&](IvxCommandHook *Hook) {
            Hook->CommandEnabled(Command, Data, enabled);
            return false;
        }))
        return enabled;
    FOnEnableCommand.Invoke<TExecuteCommandEvent>(this, Command, Data, enabled);
    return enabled;
}

std::span<const TCustomSyntaxMemo::TCommandTopic> TCustomSyntaxMemo::CommandTopics()
{
    // Each topic unit knows its own rows; the sets are disjoint, so the order only decides speed.
    static constexpr TCommandTopic topics[] = {
        {[](TCustomSyntaxMemo &m, int c, const QVariant &d) { return m.RunNavigationCommand(c, d); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &d, bool &k) { return m.NavigationCommandEnabled(c, d, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &d) { return m.RunEditCommand(c, d); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.EditCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &d) { return m.RunFoldingCommand(c, d); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.FoldingCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &) { return m.RunScrollCommand(c); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.ScrollCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &d) { return m.RunTypingCommand(c, d); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &d, bool &k) { return m.TypingCommandEnabled(c, d, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &) { return m.RunLineCommand(c); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.LineCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &) { return m.RunBlockCommand(c); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.BlockCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &d) { return m.RunSearchCommand(c, d); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.SearchCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &d) { return m.RunBookmarkCommand(c, d); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.BookmarkCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &) { return m.RunDialogCommand(c); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.DialogCommandEnabled(c, k); }},
        {[](TCustomSyntaxMemo &m, int c, const QVariant &) { return m.RunPrintCommand(c); },
         [](TCustomSyntaxMemo &m, int c, const QVariant &, bool &k) { return m.PrintCommandEnabled(c, k); }},
    };
    // The table has static storage, so the span stays valid after the return.
    return topics;
}

// True means a topic recognised the command, not that something changed: command 564 returns true
// even when the user cancels its dialog.
bool TCustomSyntaxMemo::RunCommand(int Command, const QVariant &Data)
{
    for (const TCommandTopic &topic : CommandTopics())
        if (topic.Run(*this, Command, Data))
            return true;
    return false;
}

bool TCustomSyntaxMemo::OwnCommandEnabled(int Command, const QVariant &Data)
{
    for (const TCommandTopic &topic : CommandTopics()) {
        // Starts false for each topic, because a topic that does not know the command may still
        // return true. With one line of text, command 564 gets known = true and enabled = false
        // from the dialog topic, and that false is final.
        bool known = false;
        const bool enabled = topic.Enabled(*this, Command, Data, known);
        if (known)
            return enabled;
    }
    // A command unknown to the topics counts as enabled, which leaves the decision to the hooks
    // and the event in CommandEnabled.
    return true;
}
