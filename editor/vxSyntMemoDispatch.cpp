// The plug-in list and the command dispatch frame.

#include "vxSyntMemoControl.h"
#include "vxSyntMemoPluginBase.h"

#include "vxKeyMap.h"

// ---- Plug-ins -----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::AddPlugin(QObject *Component)
{
    // A null component is ignored here and in RemovePlugin, so callers need not test for it.
    if (!Component)
        return;
    // A component is listed once however often it is added; a second entry would run its hooks
    // twice for one command and connect the signal again.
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

void TCustomSyntaxMemo::RemovePlugin(QObject *Component)
{
    if (!Component)
        return;
    for (int i = 0; i < FPlugins.size(); ++i) {
        if (FPlugins[i] == Component) {
            // Without this the lambda would stay connected, and adding the component again would
            // connect a second one.
            disconnect(Component, &QObject::destroyed, this, nullptr);
            FPlugins.removeAt(i);
            return;
        }
    }
}

QObject *TCustomSyntaxMemo::FindPlugin(const QMetaObject *AClass) const
{
    // Plug-ins are searched in the order they were added and the first match wins. Derived classes
    // match too, and entries whose object is gone are skipped.
    for (const QPointer<QObject> &plugin : FPlugins)
        if (plugin && plugin->metaObject()->inherits(AClass))
            return plugin;
    return nullptr;
}

TSyntMemoPlugin::TSyntMemoPlugin(QObject *AOwner) : TComponent(AOwner) {}

TSyntMemoPlugin::~TSyntMemoPlugin()
{
    // FSyntMemo is null here when the control went first, because Notification has cleared it.
    if (FSyntMemo)
        FSyntMemo->RemovePlugin(this);
}

void TSyntMemoPlugin::SetSyntMemo(TCustomSyntaxMemo *Value)
{
    if (Value == FSyntMemo)
        return;
    // The old control is left completely before the new one is stored, so the plug-in is not
    // listed in both.
    if (FSyntMemo) {
        FSyntMemo->RemovePlugin(this);
        RemoveFreeNotification(FSyntMemo);
    }
    FSyntMemo = Value;
    if (Value) {
        FreeNotification(Value);
        Value->AddPlugin(this);
    }
}

void TSyntMemoPlugin::Notification(QObject *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The control is being removed, so the pointer is just forgotten; calling RemovePlugin from
    // here would reach into an object that is going away.
    if (Operation == opRemove && AComponent == FSyntMemo)
        FSyntMemo = nullptr;
}

// ---- Commands -----------------------------------------------------------------------------------------

// Commands from this number up run only while enabled.
static constexpr int FirstCheckedCommand = 600;

// Offers the command to the event, the key mapping and the plug-ins' BeforeCommand in turn. Each
// can end it, in which case AfterCommand is not run either.
void TCustomSyntaxMemo::ExecuteCommand(int Command, const QVariant &Data)
{
    // Handlers may delete the control. The weak pointer then expires, and the function returns
    // without touching a member again.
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

    // Command 599 runs without a question, 600 runs if CommandEnabled agrees. The question is put
    // with an empty value, not with Data.
    if (Command < FirstCheckedCommand || CommandEnabled(Command, QVariant()))
        RunCommand(Command, Data);
    if (alive.expired())
        return;

    handled = false;
    ForEachPlugin<IvxCommandHook>([&](IvxCommandHook *Hook) {
        Hook->AfterCommand(Command, Data, handled);
        return handled;
    });
}

// The control's own answer passes through the hooks and then the event; each may overwrite it, so
// the event has the last word.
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

// The first group that returns true claims the command and the later ones are not asked, so the
// order matters when two groups know the same number.
bool TCustomSyntaxMemo::RunCommand(int Command, const QVariant &Data)
{
    return RunNavigationCommand(Command, Data) || RunEditCommand(Command, Data) || RunFoldingCommand(Command, Data)
           || RunScrollCommand(Command) || RunTypingCommand(Command, Data);
}

bool TCustomSyntaxMemo::OwnCommandEnabled(int Command, const QVariant &Data)
{
    bool known = false;
    const bool enabled = NavigationCommandEnabled(Command, Data, known);
    if (known)
        return enabled;
    const bool scrollEnabled = ScrollCommandEnabled(Command, known);
    if (known)
        return scrollEnabled;
    const bool editEnabled = EditCommandEnabled(Command, known);
    if (known)
        return editEnabled;
    const bool foldEnabled = FoldingCommandEnabled(Command, known);
    if (known)
        return foldEnabled;
    const bool typingEnabled = TypingCommandEnabled(Command, Data, known);
    // When no group knows the command, the answer the edit group gave along with its "not known"
    // is used.
    return known ? typingEnabled : editEnabled;
}
