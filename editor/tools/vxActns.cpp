// The action framework (list, update pass, target, execution order), the command actions and the
// actions on user ranges and synchronous editing. The search, print, export and customizing
// actions are in vxActnsTools.cpp.

#include "vxActns.h"

#include "vxKeyMap.h"
#include "vxNonPrinted.h"
#include "vxSyncEdit.h"
#include "vxUserRanges.h"

#include "Clock.h"
#include "Exception.h"
#include "Prompts.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <cstdio>

// ---- The action list --------------------------------------------------------------------------

TvxActionList::TvxActionList(QObject *Owner) : QObject(Owner), FIdleTimer(new QTimer(this))
{
    // Idle work in place of the message loop's idle event: a short timer is cheap enough, as one
    // pass costs well under a millisecond.
    FIdleTimer->setInterval(UpdateInterval);
    connect(FIdleTimer, &QTimer::timeout, this, &TvxActionList::UpdateActions);
    FIdleTimer->start();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) { FocusChanged(Now); });
    // The signal reports later changes only, so an editor that already has the focus has to be
    // picked up here.
    FocusChanged(QApplication::focusWidget());
}

// Actions can outlive the list. Without clearing the back pointer, their destructor would call
// Remove on a list that is gone.
TvxActionList::~TvxActionList()
{
    for (const QPointer<TvxBaseAction> &action : std::as_const(FActions))
        if (action)
            action->FActionList = nullptr;
}

// An action belongs to one list at most, so adding it here takes it out of its former list. Null
// and an action already present are ignored.
void TvxActionList::Add(TvxBaseAction *Action)
{
    if (!Action || FActions.contains(Action))
        return;
    if (Action->FActionList && Action->FActionList != this)
        Action->FActionList->Remove(Action);
    FActions.append(Action);
    Action->FActionList = this;
}

void TvxActionList::Remove(TvxBaseAction *Action)
{
    // Forgets the recorded failure as well; the key is a bare pointer, and a new action created at
    // the same address must not inherit it.
    FFailingUpdates.remove(Action);
    if (FActions.removeAll(Action) > 0 && Action->FActionList == this)
        Action->FActionList = nullptr;
}

// Climbs from the widget through its parents, so focus in a child of an editor counts as the
// editor. The climb ends at the first window: a dialog whose parent is an editor does not lead to
// that editor. Null gives null.
TCustomSyntaxMemo *TvxActionList::EditorOf(QWidget *Widget)
{
    for (QWidget *w = Widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto *memo = qobject_cast<TCustomSyntaxMemo *>(w))
            return memo;
    return nullptr;
}

void TvxActionList::FocusChanged(QWidget *Now)
{
    // A tool button or another panel taking the focus leaves the editor the actions work on.
    if (TCustomSyntaxMemo *memo = EditorOf(Now))
        FLastEditor = memo;
}

// The editor with the focus wins. Otherwise the last one that had it stays the target, which lets
// a click on a tool button still act on the text.
TCustomSyntaxMemo *TvxActionList::Target() const
{
    if (TCustomSyntaxMemo *focused = EditorOf(QApplication::focusWidget()))
        return focused;
    return FLastEditor;
}

void TvxActionList::UpdateActions()
{
    // The pass works on a copy because an update may add or remove actions and so change FActions
    // during the loop. An action deleted meanwhile shows up as a null QPointer and is skipped.
    const QList<QPointer<TvxBaseAction>> snapshot = FActions;
    for (const QPointer<TvxBaseAction> &action : snapshot) {
        if (!action)
            continue;
        // Idle work must not bother the user: a failing update only leaves a trace, once.
        QString failure;
        try {
            action->Update();
        } catch (const std::exception &error) {
            failure = QString::fromLocal8Bit(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        if (failure.isEmpty()) {
            // A successful update clears the record, so the same failure is logged again if it
            // comes back later.
            FFailingUpdates.remove(action.data());
        } else if (auto known = FFailingUpdates.find(action.data()); known == FFailingUpdates.end() || *known != failure) {
            // Keeping the text is what limits the output: a failure repeated on each timer pass is
            // logged once, and a different message from the same action is logged anew.
            FFailingUpdates.insert(action.data(), failure);
            qWarning("action %s, update: %s", qPrintable(action->objectName()), qPrintable(failure));
        }
    }
}

// Refreshes the states right before the menu opens, so the user does not see a state left over
// from the last timer pass.
void TvxActionList::BindMenu(QMenu *Menu)
{
    if (Menu)
        connect(Menu, &QMenu::aboutToShow, this, &TvxActionList::UpdateActions);
}

// ---- The base action ----------------------------------------------------------------------------

TvxBaseAction::TvxBaseAction(QObject *AOwner) : QAction(AOwner)
{
    // The checked value that comes with the signal is dropped, as ExecuteGuarded reads the state
    // back from the editor afterwards.
    connect(this, &QAction::triggered, this, [this] { ExecuteGuarded(); });
}

TvxBaseAction::~TvxBaseAction()
{
    // Remove still finds the entry at this point, because a QPointer is cleared only later, in the
    // QObject destructor.
    if (FActionList)
        FActionList->Remove(this);
}

void TvxBaseAction::SetCaption(const QString &Value)
{
    FCaption = Value;
    ApplyText();
}

void TvxBaseAction::SetChordText(const QString &Value)
{
    // SyncShortCut calls this again and again with the same text, and the early return spares the
    // menu a rebuild.
    if (FChordText == Value)
        return;
    FChordText = Value;
    ApplyText();
}

void TvxBaseAction::ApplyText()
{
    // A menu shows what follows a tab in the shortcut column; tool buttons take the caption alone.
    if (FChordText.isEmpty()) {
        setText(FCaption);
        // With an empty icon text QAction derives one from the text, which is right here since
        // there is no tab in it.
        setIconText(QString());
    } else {
        // For the caption "&Save" and the chord "Ctrl+K S" the menu text is "&Save", a tab and
        // "Ctrl+K S", while the icon text becomes plain "Save".
        setText(FCaption + QLatin1Char('\t') + FChordText);
        setIconText(QString(FCaption).remove(QLatin1Char('&')));
    }
}

void TvxBaseAction::SetHint(const QString &Value)
{
    FHint = Value;
    // The part before the first bar is the tool tip and the rest the status text: "Copy|Copies the
    // selection" gives "Copy" and "Copies the selection". Without a bar both get the whole hint.
    const qsizetype bar = Value.indexOf(QLatin1Char('|'));
    setToolTip(bar < 0 ? Value : Value.left(bar));
    setStatusTip(bar < 0 ? Value : Value.mid(bar + 1));
}

void TvxBaseAction::SetShortCut(TShortCut Value)
{
    FShortCut = Value;
    ApplyShortCuts();
}

void TvxBaseAction::SetSecondaryShortCuts(const QStringList &Value)
{
    FSecondaryShortCuts = Value;
    ApplyShortCuts();
}

// Rebuilds the whole list from both sources, because setShortcuts replaces what was there. The
// main shortcut goes first, as Qt treats the first one as primary. A value of 0 means no key, so a
// secondary text that converts to 0 is skipped.
void TvxBaseAction::ApplyShortCuts()
{
    QList<QKeySequence> keys;
    if (FShortCut != 0)
        keys << platform::ShortCutToKeySequence(FShortCut);
    for (const QString &text : std::as_const(FSecondaryShortCuts)) {
        const TShortCut value = platform::TextToShortCut(text);
        if (value != 0)
            keys << platform::ShortCutToKeySequence(value);
    }
    setShortcuts(keys);
}

bool TvxBaseAction::Execute()
{
    // The state on display may be as old as the last timer pass, so it is worked out afresh before
    // it decides whether to run.
    Update();
    if (!isEnabled())
        return false;
    RunExecute();
    return true;
}

// An exception from DoExecute leaves this method at once, so the handler for after the run is
// called only when the run came to its end.
void TvxBaseAction::RunExecute()
{
    FBeforeExecute.Invoke<TActionNotifyEvent>(this);
    DoExecute();
    FAfterExecute.Invoke<TActionNotifyEvent>(this);
}

void TvxBaseAction::ExecuteGuarded()
{
    // The action may delete itself or its owner while running, and the guarded pointer tells
    // whether there is still something to update.
    QPointer<TvxBaseAction> self(this);
    try {
        Execute();
    } catch (const Exception &error) {
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
    } catch (const std::exception &error) {
        platform::Prompts().MessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
    }
    // A checkable action flips itself when clicked; the state it shows is the editor's.
    if (self)
        self->Update();
}

void TvxBaseAction::FireExecuteOK()
{
    FOnExecuteOK.Invoke<TActionNotifyEvent>(this);
}

// The update pass comes here over and over, so a state that already fits is left untouched.
void TvxBaseAction::SetEnabledIfChanged(bool Value)
{
    if (isEnabled() != Value)
        setEnabled(Value);
}

void TvxBaseAction::SetCheckedIfChanged(bool Value)
{
    if (isChecked() != Value)
        setChecked(Value);
}

// ---- Actions on a linked component ------------------------------------------------------------

void TvxBaseCompAction::Update()
{
    SetEnabledIfChanged(Linked() != nullptr);
}

// ---- Actions on an editor control -----------------------------------------------------------------

TCustomSyntaxMemo *TvxBaseMemoAction::FocusTarget() const
{
    if (TvxActionList *list = ActionList())
        return list->Target();
    return TvxActionList::EditorOf(QApplication::focusWidget());
}

// True while the action has neither an editor nor a linked component of its own. ExecuteTarget
// sets FSyntMemo for the length of a run, so during that time this is false and Update looks at
// the editor being worked on.
bool TvxBaseMemoAction::FollowsFocus() const
{
    return !FSyntMemo && !Linked();
}

bool TvxBaseMemoAction::HandlesTarget(QObject *Target)
{
    return qobject_cast<TCustomSyntaxMemo *>(Target) != nullptr;
}

bool TvxBaseMemoAction::Execute()
{
    Update();
    if (!isEnabled())
        return false;
    // The target is looked up again after Update and handed over for this run. An action bound to
    // an editor or a component skips this and runs directly.
    if (FollowsFocus()) {
        TCustomSyntaxMemo *target = FocusTarget();
        if (!target || !HandlesTarget(target))
            return false;
        ExecuteTarget(target);
        return true;
    }
    RunOnTarget();
    return true;
}

void TvxBaseMemoAction::ExecuteTarget(QObject *Target)
{
    // The control is the action's for this run only; whatever happens, the action keeps no
    // reference to it afterwards.
    struct TRelease {
        TvxBaseMemoAction *Action;
        // A destructor does the release so that it also happens when the run throws. An editor
        // left behind would bind the action to it and stop it from following the focus.
        ~TRelease() { Action->FSyntMemo = nullptr; }
    } release{this};
    FSyntMemo = qobject_cast<TCustomSyntaxMemo *>(Target);
    if (FSyntMemo)
        RunOnTarget();
}

void TvxBaseMemoAction::RunOnTarget()
{
    // With a component already linked, or no editor to ask, there is nothing to look up.
    if (Linked() || !FSyntMemo) {
        RunExecute();
        return;
    }
    // GetTarget may name a part of the editor to work on. That part is linked for this run only;
    // null or the editor itself needs no link.
    QObject *target = GetTarget(FSyntMemo);
    if (!target || target == FSyntMemo) {
        RunExecute();
        return;
    }
    struct TUnlink {
        TvxBaseMemoAction *Action;
        // Unlinks on an exception too. A link left behind would make FollowsFocus false from then
        // on.
        ~TUnlink() { Action->SetLinked(nullptr); }
    } unlink{this};
    SetLinked(target);
    RunExecute();
}

// The action's own editor comes first, then a linked component, which simply enables the action,
// and last the editor that Target finds. With none of these the action is disabled and unchecked.
void TvxBaseMemoAction::Update()
{
    if (FSyntMemo) {
        UpdateFor(FSyntMemo);
        return;
    }
    if (!FollowsFocus()) {
        SetEnabledIfChanged(true);
        return;
    }
    if (TCustomSyntaxMemo *target = FocusTarget()) {
        UpdateTarget(target);
        return;
    }
    SetEnabledIfChanged(false);
    SetCheckedIfChanged(false);
}

void TvxBaseMemoAction::UpdateTarget(QObject *Target)
{
    if (auto *memo = qobject_cast<TCustomSyntaxMemo *>(Target))
        UpdateFor(memo);
}

// Accepts any editor. Derived actions return null to say that they cannot work on this one, and
// UpdateFor turns that answer into the enabled state.
QObject *TvxBaseMemoAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    return Memo;
}

void TvxBaseMemoAction::UpdateFor(TCustomSyntaxMemo *Memo)
{
    SetEnabledIfChanged(GetTarget(Memo) != nullptr);
}

// ---- Command actions ----------------------------------------------------------------------------

QObject *TvxCustomCommandAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    // Command 0 means that none is assigned; for others the editor itself decides whether the
    // command can run now.
    if (!Memo || FCommand == 0 || !Memo->CommandEnabled(FCommand))
        return nullptr;
    return Memo;
}

void TvxCustomCommandAction::UpdateFor(TCustomSyntaxMemo *Memo)
{
    TvxBaseMemoAction::UpdateFor(Memo);
    SyncShortCut(Memo);
}

void TvxCustomCommandAction::SyncShortCut(TCustomSyntaxMemo *Memo)
{
    if (!FKeyMappingSync || FCommand == 0)
        return;
    const platform::TTickCount now = platform::GetTickCount();
    // Looking up the key mapping on each pass is not needed, so it happens again only once more
    // than SyncInterval has gone by. FSynced lets the first call through, when there is no earlier
    // time to compare with.
    if (FSynced && platform::TicksBetween(FLastSync, now) <= SyncInterval)
        return;
    FSynced = true;
    FLastSync = now;
    // An editor's own key mapping takes precedence over the shared default.
    TSyntKeyMapping *mapping = Memo && Memo->KeyMapping() ? Memo->KeyMapping() : DefaultKeyMapping();
    const TvxCommandItem *item = mapping->FindCommand(FCommand);
    // A command missing from the mapping yields 0, which removes a shortcut set by an earlier
    // pass.
    TShortCut shortCut = item ? item->GetShortCut() : TShortCut(0);
    QString chord;
    // A window shortcut runs before the editor sees the key, so the first key of a chord bound
    // here would make the chord impossible to type: a chord is only shown.
    if (item && item->KeyStrokes()->Count() > 0 && item->KeyStrokes()->GetItem(0)->KeyDefs()->Count() > 1) {
        // With two keys in the first stroke the name of the chord goes into the menu text and the
        // real shortcut is cleared.
        chord = item->KeyStrokes()->GetItem(0)->DisplayName();
        shortCut = 0;
    }
    if (shortCut != ShortCut())
        SetShortCut(shortCut);
    // Called for an empty chord as well, so that the text of a chord that has since been unbound
    // disappears.
    SetChordText(chord);
}

void TvxCustomCommandAction::DoExecute()
{
    if (TCustomSyntaxMemo *memo = SyntMemo())
        memo->ExecuteCommand(FCommand);
    FireExecuteOK();
}

TvxToggleNonPrinted::TvxToggleNonPrinted(QObject *AOwner) : TvxCustomCommandAction(AOwner)
{
    SetCommandNumber(530);
    setCheckable(true);
}

void TvxToggleNonPrinted::UpdateFor(TCustomSyntaxMemo *Memo)
{
    TvxCustomCommandAction::UpdateFor(Memo);
    // An editor without the non-printed object counts as unchecked.
    SetCheckedIfChanged(Memo->NonPrinted() && Memo->NonPrinted()->Visible());
}

TvxToggleWordWrap::TvxToggleWordWrap(QObject *AOwner) : TvxCustomCommandAction(AOwner)
{
    SetCommandNumber(531);
    setCheckable(true);
}

void TvxToggleWordWrap::UpdateFor(TCustomSyntaxMemo *Memo)
{
    TvxCustomCommandAction::UpdateFor(Memo);
    SetCheckedIfChanged(Memo->WordWrap());
}

TvxToggleFolding::TvxToggleFolding(QObject *AOwner) : TvxCustomCommandAction(AOwner)
{
    SetCommandNumber(532);
    setCheckable(true);
}

void TvxToggleFolding::UpdateFor(TCustomSyntaxMemo *Memo)
{
    TvxCustomCommandAction::UpdateFor(Memo);
    // The property is the negative one, so the check mark is its opposite: checked means that
    // folding works.
    SetCheckedIfChanged(!Memo->DisableFolding());
}

// ---- User ranges ----------------------------------------------------------------------------------

QObject *TvxUserRangeBaseAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    return Memo && Memo->UserRangeAtCaret() ? Memo : nullptr;
}

void TvxUserRangeDelete::DoExecute()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    // Looked up again at the time of the run; if there is no range at the caret, nothing is
    // deleted and no success is reported.
    TUserRange *range = memo ? memo->UserRangeAtCaret() : nullptr;
    if (!range)
        return;
    // The range is gone after this line, so the rest touches only the editor, which is repainted
    // without it.
    delete range;
    memo->viewport()->update();
    FireExecuteOK();
}

TvxUserRangeBaseProp::TvxUserRangeBaseProp(QObject *AOwner) : TvxUserRangeBaseAction(AOwner)
{
    setCheckable(true);
}

QObject *TvxUserRangeBaseProp::GetTarget(TCustomSyntaxMemo *Memo)
{
    if (!Memo)
        return nullptr;
    // A selection is enough only where creating is allowed, since DoExecute can then make the
    // range it lacks.
    if (Memo->UserRangeAtCaret() || (FAllowCreate && Memo->HasSelection()))
        return Memo;
    return nullptr;
}

void TvxUserRangeBaseProp::UpdateFor(TCustomSyntaxMemo *Memo)
{
    TvxUserRangeBaseAction::UpdateFor(Memo);
    TUserRange *range = Memo->UserRangeAtCaret();
    // Enabled through a selection alone there is no range yet, so the action shows unchecked.
    SetCheckedIfChanged(isEnabled() && range && HasProp(range));
}

void TvxUserRangeBaseProp::DoExecute()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return;
    TUserRange *range = memo->UserRangeAtCaret();
    // A range at the caret is used even if text is selected; a new one is made only when there is
    // none. SelStart 10 with SelLength 5 becomes a range from 10 to 15, with the end just behind
    // the last selected character.
    if (!range && FAllowCreate && memo->HasSelection()) {
        const int start = memo->SelStart();
        const int end = start + memo->SelLength();
        range = memo->UserRanges()->Add();
        range->SetStartPos(start);
        range->SetEndPos(end);
    }
    if (!range)
        return;
    // Toggling serves both ways: the same action sets the property on a range without it and takes
    // it away from one that has it.
    ToggleProp(range);
    memo->viewport()->update();
    FireExecuteOK();
}

void TvxUserRangeCollapsable::ToggleProp(TUserRange *Range)
{
    Range->SetCollapsable(!Range->Collapsable());
}

bool TvxUserRangeCollapsable::HasProp(TUserRange *Range)
{
    return Range->Collapsable();
}

void TvxUserRangeTopLine::ToggleProp(TUserRange *Range)
{
    // The exclusive or flips the top line alone and leaves the bottom line as it is.
    Range->SetLineBreaks(Range->LineBreaks() ^ TUserRange::lbTop);
}

bool TvxUserRangeTopLine::HasProp(TUserRange *Range)
{
    return Range->LineBreaks().testFlag(TUserRange::lbTop);
}

void TvxUserRangeBottomLine::ToggleProp(TUserRange *Range)
{
    Range->SetLineBreaks(Range->LineBreaks() ^ TUserRange::lbBottom);
}

bool TvxUserRangeBottomLine::HasProp(TUserRange *Range)
{
    return Range->LineBreaks().testFlag(TUserRange::lbBottom);
}

void TvxUserRangeLineHighlight::ToggleProp(TUserRange *Range)
{
    Range->SetHighlightLines(!Range->HighlightLines());
}

bool TvxUserRangeLineHighlight::HasProp(TUserRange *Range)
{
    return Range->HighlightLines();
}

// ---- Synchronous editing --------------------------------------------------------------------------

TvxSyncEditMode::TvxSyncEditMode(QObject *AOwner) : TvxBaseMemoAction(AOwner)
{
    setCheckable(true);
}

QObject *TvxSyncEditMode::GetTarget(TCustomSyntaxMemo *Memo)
{
    TSyntSyncEdit *sync = Memo ? Memo->SyncEditing() : nullptr;
    if (!sync || !sync->Enabled())
        return nullptr;
    // Either case gives the action something to do: a selection can be added, and a range under
    // the caret can be removed.
    if (Memo->HasSelection() || sync->IndexAt(Memo->GetCaretOffset()) >= 0)
        return Memo;
    return nullptr;
}

void TvxSyncEditMode::UpdateFor(TCustomSyntaxMemo *Memo)
{
    TvxBaseMemoAction::UpdateFor(Memo);
    // Enabled without a selection can only mean that the caret is in a range, so the check mark
    // shows exactly that.
    SetCheckedIfChanged(isEnabled() && !Memo->HasSelection());
}

void TvxSyncEditMode::DoExecute()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || !memo->SyncEditing())
        return;
    // Success is announced before the ranges change here, whereas the user range actions announce
    // it afterwards; a handler still sees the old state.
    FireExecuteOK();
    TSyntSyncEdit *sync = memo->SyncEditing();
    if (memo->HasSelection()) {
        // A selection takes precedence, so a range under the caret is removed only when nothing is
        // selected.
        sync->AddSelection();
        return;
    }
    const int index = sync->IndexAt(memo->GetCaretOffset());
    if (index >= 0)
        sync->RemoveRange(index);
}

// ---- Multi-replace ----------------------------------------------------------------------------------

TvxMultiReplace *TvxBaseMultiReplaceAction::MultiReplace() const
{
    return qobject_cast<TvxMultiReplace *>(FMultiReplace.data());
}

void TvxBaseMultiReplaceAction::SetMultiReplace(TvxMultiReplace *Value)
{
    FMultiReplace = Value;
}

// Enabled only with both a tool and an editor; the tool is not returned as the target, so
// RunOnTarget links nothing.
QObject *TvxBaseMultiReplaceAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    return MultiReplace() ? Memo : nullptr;
}

TvxMultiReplaceSelectExecuteAction::TvxMultiReplaceSelectExecuteAction(QObject *AOwner)
    : TvxBaseMultiReplaceAction(AOwner)
{
}

void TvxMultiReplaceSelectExecuteAction::DoExecute()
{
    // Both are needed: the tool set on the action and the editor, which ExecuteTarget supplies for
    // the run when the action follows the focus.
    if (TvxMultiReplace *tool = MultiReplace(); tool && SyntMemo())
        tool->SelectAndExecute(SyntMemo());
}
