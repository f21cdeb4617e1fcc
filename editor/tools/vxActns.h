#pragma once
// Editor actions: QActions that menus and tool buttons bind to. Each runs one editor command, a
// search, print, export or customizing step, or toggles a setting, on a fixed editor control
// (SyntMemo) or on the editor that has the focus, and enables and checks itself on every update.
//
//   TvxActionList          the actions of a window: runs the update pass on idle (a short timer)
//                          and before a bound menu shows, and knows the editor they follow: the
//                          focused one, else the one that had the focus last
//   TvxBaseAction          the published properties, the execute order (BeforeExecute, the work,
//                          AfterExecute), the link to another component
//   TvxBaseCompAction      actions on a linked component only (lexer library, auto-replace, tree)
//   TvxBaseMemoAction      actions on an editor control: a fixed one or the focused one
//   TvxCustomCommandAction one command number; the simple command classes only set theirs
//   TvxBaseSearchAction    find, replace, search again and the current-word searches
//   TvxBasePrintAction     print, preview and page setup
//   TvxUserRange...        delete the user range at the caret, or toggle one of its properties
//   TvxBaseExportAction    save the text as RTF or HTML
//   customizing actions    editor options, lexer styles and properties, key mapping, user styles
//   TvxSyncEditMode        synchronous editing on or off at the caret
//
// An action that follows the focus keeps no reference to a control: its SyntMemo is set for one
// run and cleared afterwards. A link to another component is a guarded pointer: it clears itself
// when that component is freed.

#include "vxAutoReplace.h"
#include "vxExports.h"
#include "vxMultRepl.h"
#include "vxPrint.h"
#include "vxPrintDialog.h"
#include "vxSyntDlg.h"
#include "vxSyntMemoControl.h"
#include "vxSyntTree.h"

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalStyles.h"

#include "Keys.h"
#include "Methods.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class QMenu;
class QTimer;
class TUserRange;
class TvxBaseAction;

// The handler of BeforeExecute, AfterExecute and OnExecuteOK.
using TActionNotifyEvent = void(QObject *Sender);
// May replace the printer a print action is about to use.
using TGetPrinterEvent = void(QObject *Sender, TvxCustomPrinter *&Printer);
// The hint about to be shown; CanShow false hides it (kept for the shell's hint display).
using TActionHintEvent = void(QString &HintStr, bool &CanShow);

// ---------------------------------------------------------------------------------------------
// The action list.

class TvxActionList : public QObject {
    Q_OBJECT
public:
    // The idle update runs this often (milliseconds).
    static constexpr int UpdateInterval = 100;

    explicit TvxActionList(QObject *Owner = nullptr);
    ~TvxActionList() override;

    // Takes Action into the list (once); it leaves when it is freed.
    void Add(TvxBaseAction *Action);
    void Remove(TvxBaseAction *Action);
    int Count() const { return int(FActions.size()); }
    TvxBaseAction *Actions(int Index) const { return FActions.at(Index); }

    // The editor the actions that follow the focus work on: the focused widget when it is (inside)
    // an editor control, else the editor control that had the focus last; null when there is none.
    TCustomSyntaxMemo *Target() const;
    // One update pass over the actions.
    void UpdateActions();
    // The pass runs right before Menu shows.
    void BindMenu(QMenu *Menu);
    QTimer *IdleTimer() const { return FIdleTimer; }

    // The editor control holding Widget (Widget itself or a parent within its window), else null.
    static TCustomSyntaxMemo *EditorOf(QWidget *Widget);

private:
    void FocusChanged(QWidget *Now);

    QList<QPointer<TvxBaseAction>> FActions;
    // The message each action's update last failed with, while it keeps failing: the pass runs
    // ten times a second, so a failure is logged when it starts or changes, not at every pass.
    QHash<const TvxBaseAction *, QString> FFailingUpdates;
    QPointer<TCustomSyntaxMemo> FLastEditor;
    QTimer *FIdleTimer;
};

// ---------------------------------------------------------------------------------------------
// The base action.

class TvxBaseAction : public QAction {
    Q_OBJECT
public:
    enum THelpType { htKeyword, htContext };
    Q_ENUM(THelpType)

private:
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Category READ Category WRITE SetCategory)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(QString HelpKeyword READ HelpKeyword WRITE SetHelpKeyword)
    Q_PROPERTY(THelpType HelpType READ HelpType WRITE SetHelpType)
    Q_PROPERTY(QStringList SecondaryShortCuts READ SecondaryShortCuts WRITE SetSecondaryShortCuts)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(TShortCut ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TMethod OnHint READ OnHint WRITE SetOnHint)
    Q_PROPERTY(TMethod AfterExecute READ AfterExecute WRITE SetAfterExecute)
    Q_PROPERTY(TMethod BeforeExecute READ BeforeExecute WRITE SetBeforeExecute)
    Q_CLASSINFO("default:HelpContext", "0")
    Q_CLASSINFO("default:HelpType", "htKeyword")
    Q_CLASSINFO("default:ImageIndex", "-1")
    Q_CLASSINFO("default:ShortCut", "0")
    Q_CLASSINFO("default:Visible", "True")

public:
    explicit TvxBaseAction(QObject *AOwner = nullptr);
    ~TvxBaseAction() override;

    // ---- Published ---------------------------------------------------------------------------------
    // The menu text with its "&" accelerator.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    QString Category() const { return FCategory; }
    void SetCategory(const QString &Value) { FCategory = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    QString HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const QString &Value) { FHelpKeyword = Value; }
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType Value) { FHelpType = Value; }
    // Further keys that run the action, as shortcut texts ("Ctrl+Ins").
    QStringList SecondaryShortCuts() const { return FSecondaryShortCuts; }
    void SetSecondaryShortCuts(const QStringList &Value);
    // "Short|Long": the short part is the tool tip, the long one the status text.
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    // The 16-bit shortcut value; the action binds the key it stands for.
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool Visible() const { return isVisible(); }
    void SetVisible(bool Value) { setVisible(Value); }
    const TMethod &OnHint() const { return FOnHint; }
    void SetOnHint(const TMethod &Value) { FOnHint = Value; }
    const TMethod &AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(const TMethod &Value) { FAfterExecute = Value; }
    const TMethod &BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(const TMethod &Value) { FBeforeExecute = Value; }
    // Fired after the action did its work successfully (published by the editor actions).
    const TMethod &OnExecuteOK() const { return FOnExecuteOK; }
    void SetOnExecuteOK(const TMethod &Value) { FOnExecuteOK = Value; }

    // A keystroke of several keys cannot be an action's key (the window would take its first key
    // before the editor sees the rest): the menu shows its text beside the caption instead, and
    // nothing is bound. Empty: none.
    QString ChordText() const { return FChordText; }
    void SetChordText(const QString &Value);

    // ---- The framework -------------------------------------------------------------------------------
    // Brings the state up to date and, when enabled, does the work; true when it ran. The menu,
    // the tool button and the key run it through the guard, which shows what the work raises.
    virtual bool Execute();
    // Enables, disables and checks the action.
    virtual void Update() {}
    // Whether the action can work on Target (a focused widget); running and updating for it.
    virtual bool HandlesTarget(QObject *Target) { Q_UNUSED(Target); return false; }
    virtual void ExecuteTarget(QObject *Target) { Q_UNUSED(Target); }
    virtual void UpdateTarget(QObject *Target) { Q_UNUSED(Target); }
    // BeforeExecute, DoExecute, AfterExecute.
    void RunExecute();
    // Execute, with a failure shown to the user instead of raised.
    void ExecuteGuarded();

    // The list the action belongs to (it follows that list's target), else null.
    TvxActionList *ActionList() const { return FActionList; }

    // The component the action works with (the typed properties of the descendants read and write
    // this one link); cleared when that component is freed.
    QObject *Linked() const { return FLinked; }
    template <class T>
    T *LinkedAs() const
    {
        return qobject_cast<T *>(FLinked.data());
    }

protected:
    virtual void SetLinked(QObject *Value) { FLinked = Value; }
    // The work of the action; it fires OnExecuteOK when it succeeded.
    virtual void DoExecute() {}
    void FireExecuteOK();
    void SetEnabledIfChanged(bool Value);
    void SetCheckedIfChanged(bool Value);

private:
    friend class TvxActionList;
    void ApplyShortCuts();
    void ApplyText();

    QString FCaption;
    QString FCategory;
    int FHelpContext = 0;
    QString FHelpKeyword;
    THelpType FHelpType = htKeyword;
    QStringList FSecondaryShortCuts;
    QString FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    QString FChordText;
    TMethod FOnHint;
    TMethod FAfterExecute;
    TMethod FBeforeExecute;
    TMethod FOnExecuteOK;
    QPointer<QObject> FLinked;
    QPointer<TvxActionList> FActionList;
};

// ---------------------------------------------------------------------------------------------
// Actions on a linked component: enabled exactly when the link is set.

class TvxBaseCompAction : public TvxBaseAction {
    Q_OBJECT
public:
    using TvxBaseAction::TvxBaseAction;
    void Update() override;
};

class TvxCustomizeLexerLib : public TvxBaseCompAction {
    Q_OBJECT
    Q_PROPERTY(TSyntaxManager *SyntaxManager READ SyntaxManager WRITE SetSyntaxManager)
public:
    explicit TvxCustomizeLexerLib(QObject *AOwner = nullptr);
    TSyntaxManager *SyntaxManager() const { return LinkedAs<TSyntaxManager>(); }
    void SetSyntaxManager(TSyntaxManager *Value) { SetLinked(Value); }

protected:
    void DoExecute() override;
};

class TvxCustomizeAutoReplace : public TvxBaseCompAction {
    Q_OBJECT
    Q_PROPERTY(TSyntAutoReplace *AutoReplace READ AutoReplace WRITE SetAutoReplace)
public:
    explicit TvxCustomizeAutoReplace(QObject *AOwner = nullptr);
    TSyntAutoReplace *AutoReplace() const { return LinkedAs<TSyntAutoReplace>(); }
    void SetAutoReplace(TSyntAutoReplace *Value) { SetLinked(Value); }

protected:
    void DoExecute() override;
};

// Flips the code tree's AutoSynchronize; checked while the tree is enabled and synchronises.
class TvxToggleSyntTreeSync : public TvxBaseCompAction {
    Q_OBJECT
    Q_PROPERTY(TCustomSyntaxTreeView *SyntaxTree READ SyntaxTree WRITE SetSyntaxTree)
public:
    explicit TvxToggleSyntTreeSync(QObject *AOwner = nullptr);
    TCustomSyntaxTreeView *SyntaxTree() const { return LinkedAs<TCustomSyntaxTreeView>(); }
    void SetSyntaxTree(TCustomSyntaxTreeView *Value) { SetLinked(Value); }
    void Update() override;

protected:
    void DoExecute() override;
};

// ---------------------------------------------------------------------------------------------
// Actions on an editor control.

class TvxBaseMemoAction : public TvxBaseAction {
    Q_OBJECT
    Q_PROPERTY(TCustomSyntaxMemo *SyntMemo READ SyntMemo WRITE SetSyntMemo)
    Q_PROPERTY(TMethod OnExecuteOK READ OnExecuteOK WRITE SetOnExecuteOK)
public:
    using TvxBaseAction::TvxBaseAction;

    // The fixed editor control; null: the action follows the focus.
    TCustomSyntaxMemo *SyntMemo() const { return FSyntMemo; }
    void SetSyntMemo(TCustomSyntaxMemo *Value) { FSyntMemo = Value; }

    bool Execute() override;
    void Update() override;
    // Only editor controls.
    bool HandlesTarget(QObject *Target) override;
    // SyntMemo is Target for the run and cleared afterwards.
    void ExecuteTarget(QObject *Target) override;
    void UpdateTarget(QObject *Target) override;

    // What the action works on for Memo: the control itself, its lexer, key mapping or style set;
    // null when there is nothing to work on (the action is disabled).
    virtual QObject *GetTarget(TCustomSyntaxMemo *Memo);
    // Enables (and checks) the action for Memo.
    virtual void UpdateFor(TCustomSyntaxMemo *Memo);
    // True without SyntMemo and without a link.
    virtual bool FollowsFocus() const;
    // The command number the action runs; 0 none.
    virtual int GetCommand() const { return 0; }

    // The editor that the focus offers: the action list's target, else the focused editor.
    TCustomSyntaxMemo *FocusTarget() const;

protected:
    // Runs on SyntMemo: with a link directly, else linked for the run to what GetTarget answers
    // (unless that is the control itself).
    void RunOnTarget();

private:
    QPointer<TCustomSyntaxMemo> FSyntMemo;
};

// ---------------------------------------------------------------------------------------------
// Command actions.

class TvxCustomCommandAction : public TvxBaseMemoAction {
    Q_OBJECT
    Q_PROPERTY(bool KeyMappingSync READ KeyMappingSync WRITE SetKeyMappingSync)
    Q_CLASSINFO("default:KeyMappingSync", "False")
public:
    // Copying a changed key from the key mapping waits at least this long after the last copy.
    static constexpr std::uint32_t SyncInterval = 10000;

    using TvxBaseMemoAction::TvxBaseMemoAction;

    // The action's shortcut follows the key mapping of its command (see SyncShortCut).
    bool KeyMappingSync() const { return FKeyMappingSync; }
    void SetKeyMappingSync(bool Value) { FKeyMappingSync = Value; }
    // Stores the command number (0: none).
    void SetCommandNumber(int Value) { FCommand = Value; }
    int GetCommand() const override { return FCommand; }

    // The control itself when the command is enabled there.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
    void UpdateFor(TCustomSyntaxMemo *Memo) override;
    // With KeyMappingSync, at most once per SyncInterval: the first key of the command's first
    // keystroke in Memo's key mapping (or the default one) becomes the shortcut; a keystroke of
    // several keys becomes the chord text instead.
    void SyncShortCut(TCustomSyntaxMemo *Memo);

protected:
    // Runs the command on SyntMemo.
    void DoExecute() override;

private:
    int FCommand = 0;
    bool FKeyMappingSync = false;
    bool FSynced = false;
    std::uint32_t FLastSync = 0;
};

class TvxCommandAction : public TvxCustomCommandAction {
    Q_OBJECT
    Q_PROPERTY(int Command READ Command WRITE SetCommand)
    Q_CLASSINFO("default:Command", "0")
public:
    using TvxCustomCommandAction::TvxCustomCommandAction;
    int Command() const { return GetCommand(); }
    void SetCommand(int Value) { SetCommandNumber(Value); }
};

class TvxCopy : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxCopy(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(301); }
};

class TvxCopyAsRTF : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxCopyAsRTF(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(308); }
};

class TvxCut : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxCut(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(302); }
};

class TvxPaste : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxPaste(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(303); }
};

class TvxClear : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxClear(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(307); }
};

class TvxSelectAll : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxSelectAll(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(306); }
};

class TvxUndo : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxUndo(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(304); }
};

class TvxLowerCase : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxLowerCase(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(366); }
};

class TvxUpperCase : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxUpperCase(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(365); }
};

class TvxToggleCase : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxToggleCase(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(367); }
};

class TvxToggleCollapse : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxToggleCollapse(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(520); }
};

class TvxFullCollapse : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxFullCollapse(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(523); }
};

class TvxFullExpand : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxFullExpand(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(524); }
};

class TvxIncrementalSearch : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxIncrementalSearch(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner)
    {
        SetCommandNumber(550);
    }
};

// Checked while the non-printed characters show.
class TvxToggleNonPrinted : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxToggleNonPrinted(QObject *AOwner = nullptr);
    void UpdateFor(TCustomSyntaxMemo *Memo) override;
};

// Checked while the control wraps words.
class TvxToggleWordWrap : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxToggleWordWrap(QObject *AOwner = nullptr);
    void UpdateFor(TCustomSyntaxMemo *Memo) override;
};

// Checked while folding is not disabled.
class TvxToggleFolding : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxToggleFolding(QObject *AOwner = nullptr);
    void UpdateFor(TCustomSyntaxMemo *Memo) override;
};

class TvxCommentLines : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxCommentLines(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(560); }
};

class TvxUnCommentLines : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxUnCommentLines(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(561); }
};

class TvxSortAscending : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxSortAscending(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(562); }
};

class TvxSortDescending : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxSortDescending(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(563); }
};

class TvxGotoLine : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxGotoLine(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(564); }
};

class TvxInSelCollapse : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxInSelCollapse(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(527); }
};

class TvxInSelExpand : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxInSelExpand(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(528); }
};

class TvxMacroRecord : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxMacroRecord(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(570); }
};

class TvxMacroStop : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxMacroStop(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(571); }
};

class TvxMacroCancel : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxMacroCancel(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(572); }
};

class TvxMacroPlay : public TvxCustomCommandAction {
    Q_OBJECT
public:
    explicit TvxMacroPlay(QObject *AOwner = nullptr) : TvxCustomCommandAction(AOwner) { SetCommandNumber(573); }
};

// ---------------------------------------------------------------------------------------------
// Search actions.

class TvxBaseSearchAction : public TvxCustomCommandAction {
    Q_OBJECT
    Q_PROPERTY(TSyntFindDialog *Dialog READ Dialog WRITE SetDialog)
public:
    using TvxCustomCommandAction::TvxCustomCommandAction;

    TSyntFindDialog *Dialog() const { return LinkedAs<TSyntFindDialog>(); }
    // Raises "You have to assign <class>" for a dialog that is not exactly of DialogClass (the
    // link stays as it was).
    void SetDialog(TSyntFindDialog *Value);
    // TSyntFindDialog; TSyntReplaceDialog for the replace action.
    virtual const QMetaObject *DialogClass() const;

    // Also without a Control of the dialog.
    bool FollowsFocus() const override;
    // The command's answer when Memo has a dialog of the class attached; otherwise the action
    // brings its own dialog (or the process-wide one) and CanSearch answers.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;

protected:
    void DoExecute() override;
    // The search step on Dialog(); true when it found something.
    virtual bool DoSearch() = 0;
    // Whether the step can run on Memo with Dialog.
    virtual bool CanSearch(TCustomSyntaxMemo *Memo, TSyntFindDialog *Dialog);
    // The process-wide dialog of DialogClass.
    TSyntFindDialog *SharedDialog() const;
};

class TvxSearch : public TvxBaseSearchAction {
    Q_OBJECT
public:
    explicit TvxSearch(QObject *AOwner = nullptr) : TvxBaseSearchAction(AOwner) { SetCommandNumber(600); }

protected:
    bool DoSearch() override;
};

class TvxReplace : public TvxSearch {
    Q_OBJECT
public:
    explicit TvxReplace(QObject *AOwner = nullptr) : TvxSearch(AOwner) { SetCommandNumber(610); }
    const QMetaObject *DialogClass() const override;
};

class TvxSearchAgain : public TvxBaseSearchAction {
    Q_OBJECT
public:
    explicit TvxSearchAgain(QObject *AOwner = nullptr) : TvxBaseSearchAction(AOwner) { SetCommandNumber(606); }

protected:
    bool DoSearch() override;
    bool CanSearch(TCustomSyntaxMemo *Memo, TSyntFindDialog *Dialog) override;
};

class TvxFindCurrentWordNextAction : public TvxBaseSearchAction {
    Q_OBJECT
public:
    explicit TvxFindCurrentWordNextAction(QObject *AOwner = nullptr) : TvxBaseSearchAction(AOwner)
    {
        SetCommandNumber(607);
    }

protected:
    bool DoSearch() override;
    bool CanSearch(TCustomSyntaxMemo *Memo, TSyntFindDialog *Dialog) override;
    // The word around the caret of the dialog's control becomes the search text; the caret goes
    // to its end (Forward) or start and the search runs that way. False when there is no word.
    bool FindCurrentWord(bool Forward);
};

class TvxFindCurrentWordPriorAction : public TvxFindCurrentWordNextAction {
    Q_OBJECT
public:
    explicit TvxFindCurrentWordPriorAction(QObject *AOwner = nullptr) : TvxFindCurrentWordNextAction(AOwner)
    {
        SetCommandNumber(608);
    }

protected:
    bool DoSearch() override;
};

// ---------------------------------------------------------------------------------------------
// Print actions.

class TvxBasePrintAction : public TvxCommandAction {
    Q_OBJECT
    Q_PROPERTY(TvxCustomPrinter *SyntPrinter READ SyntPrinter WRITE SetSyntPrinter)
    Q_PROPERTY(TMethod OnGetPrinter READ OnGetPrinter WRITE SetOnGetPrinter)
public:
    using TvxCommandAction::TvxCommandAction;

    TvxCustomPrinter *SyntPrinter() const { return LinkedAs<TvxCustomPrinter>(); }
    void SetSyntPrinter(TvxCustomPrinter *Value) { SetLinked(Value); }
    const TMethod &OnGetPrinter() const { return FOnGetPrinter; }
    void SetOnGetPrinter(const TMethod &Value) { FOnGetPrinter = Value; }

    // The command's answer when Memo has a printer attached; otherwise whether a printer is to hand.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
    // The linked printer; OnGetPrinter may replace it; else the process-wide one when the action
    // may use it.
    virtual TvxCustomPrinter *GetPrinter();

protected:
    void DoExecute() override;
    // The step on Printer; true when it was done (not cancelled).
    virtual bool RunPrinter(TvxCustomPrinter *Printer) = 0;
    // Whether the process-wide printer serves when no other is given.
    bool FUseSharedPrinter = true;

private:
    TMethod FOnGetPrinter;
};

// The print dialog, then the chosen pages once per copy.
class TvxPrintAction : public TvxBasePrintAction {
    Q_OBJECT
    Q_PROPERTY(TPrintDialog *PrintDialog READ PrintDialog WRITE SetPrintDialog)
public:
    explicit TvxPrintAction(QObject *AOwner = nullptr);
    ~TvxPrintAction() override;
    TPrintDialog *PrintDialog() const;
    void SetPrintDialog(TPrintDialog *Value);

protected:
    bool RunPrinter(TvxCustomPrinter *Printer) override;

private:
    QPointer<QObject> FPrintDialog;
};

class TvxPreviewAction : public TvxBasePrintAction {
    Q_OBJECT
public:
    explicit TvxPreviewAction(QObject *AOwner = nullptr) : TvxBasePrintAction(AOwner) { SetCommandNumber(632); }

protected:
    bool RunPrinter(TvxCustomPrinter *Printer) override;
};

class TvxPageSetupAction : public TvxBasePrintAction {
    Q_OBJECT
public:
    explicit TvxPageSetupAction(QObject *AOwner = nullptr);

protected:
    bool RunPrinter(TvxCustomPrinter *Printer) override;
};

// ---------------------------------------------------------------------------------------------
// User-range actions.

class TvxUserRangeBaseAction : public TvxBaseMemoAction {
    Q_OBJECT
public:
    using TvxBaseMemoAction::TvxBaseMemoAction;
    // The control when a user range lies at its caret.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
};

class TvxUserRangeDelete : public TvxUserRangeBaseAction {
    Q_OBJECT
public:
    explicit TvxUserRangeDelete(QObject *AOwner = nullptr) : TvxUserRangeBaseAction(AOwner) {}

protected:
    void DoExecute() override;
};

// Toggles one property of the user range at the caret; with AllowCreate a selection without a
// range first becomes one.
class TvxUserRangeBaseProp : public TvxUserRangeBaseAction {
    Q_OBJECT
    Q_PROPERTY(bool AllowCreate READ AllowCreate WRITE SetAllowCreate)
    Q_CLASSINFO("default:AllowCreate", "True")
public:
    explicit TvxUserRangeBaseProp(QObject *AOwner = nullptr);

    bool AllowCreate() const { return FAllowCreate; }
    void SetAllowCreate(bool Value) { FAllowCreate = Value; }

    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
    void UpdateFor(TCustomSyntaxMemo *Memo) override;
    virtual void ToggleProp(TUserRange *Range) = 0;
    virtual bool HasProp(TUserRange *Range) = 0;

protected:
    void DoExecute() override;

private:
    bool FAllowCreate = true;
};

class TvxUserRangeCollapsable : public TvxUserRangeBaseProp {
    Q_OBJECT
public:
    using TvxUserRangeBaseProp::TvxUserRangeBaseProp;
    void ToggleProp(TUserRange *Range) override;
    bool HasProp(TUserRange *Range) override;
};

class TvxUserRangeTopLine : public TvxUserRangeBaseProp {
    Q_OBJECT
public:
    using TvxUserRangeBaseProp::TvxUserRangeBaseProp;
    void ToggleProp(TUserRange *Range) override;
    bool HasProp(TUserRange *Range) override;
};

class TvxUserRangeBottomLine : public TvxUserRangeBaseProp {
    Q_OBJECT
public:
    using TvxUserRangeBaseProp::TvxUserRangeBaseProp;
    void ToggleProp(TUserRange *Range) override;
    bool HasProp(TUserRange *Range) override;
};

class TvxUserRangeLineHighlight : public TvxUserRangeBaseProp {
    Q_OBJECT
public:
    using TvxUserRangeBaseProp::TvxUserRangeBaseProp;
    void ToggleProp(TUserRange *Range) override;
    bool HasProp(TUserRange *Range) override;
};

// ---------------------------------------------------------------------------------------------
// Export actions.

class TvxBaseExportAction : public TvxBaseMemoAction {
    Q_OBJECT
public:
    // The save chooser's options, kept as stored values.
    enum TOpenOption {
        ofReadOnly = 1 << 0, ofOverwritePrompt = 1 << 1, ofHideReadOnly = 1 << 2, ofNoChangeDir = 1 << 3,
        ofShowHelp = 1 << 4, ofNoValidate = 1 << 5, ofAllowMultiSelect = 1 << 6, ofExtensionDifferent = 1 << 7,
        ofPathMustExist = 1 << 8, ofFileMustExist = 1 << 9, ofCreatePrompt = 1 << 10, ofShareAware = 1 << 11,
        ofNoReadOnlyReturn = 1 << 12, ofNoTestFileCreate = 1 << 13, ofNoNetworkButton = 1 << 14,
        ofNoLongNames = 1 << 15, ofOldStyleDialog = 1 << 16, ofNoDereferenceLinks = 1 << 17,
        ofEnableIncludeNotify = 1 << 18, ofEnableSizing = 1 << 19, ofDontAddToRecent = 1 << 20,
        ofForceShowHidden = 1 << 21,
    };
    Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
    Q_FLAG(TOpenOptions)
    enum TOpenOptionEx { ofExNoPlacesBar = 1 << 0 };
    Q_DECLARE_FLAGS(TOpenOptionsEx, TOpenOptionEx)
    Q_FLAG(TOpenOptionsEx)
    using TExportType = TPlainTextSyntExport::TExportType;

private:
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(TPlainTextSyntExport::TExportType ExportType READ ExportType WRITE SetExportType)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(TOpenOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TOpenOptionsEx OptionsEx READ OptionsEx WRITE SetOptionsEx)
    Q_PROPERTY(bool UseCaseFormatting READ UseCaseFormatting WRITE SetUseCaseFormatting)
    Q_CLASSINFO("default:ExportType", "etAllText")
    Q_CLASSINFO("default:InitialDir", "''")
    Q_CLASSINFO("default:Options", "[ofHideReadOnly, ofEnableSizing]")
    Q_CLASSINFO("default:OptionsEx", "[]")
    Q_CLASSINFO("default:UseCaseFormatting", "False")

public:
    using TvxBaseMemoAction::TvxBaseMemoAction;

    // With its dot (".RTF"); the chooser adds it without the dot to a name that has none.
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString &Value) { FDefaultExt = Value; }
    TExportType ExportType() const { return FExportType; }
    void SetExportType(TExportType Value) { FExportType = Value; }
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &Value) { FFilter = Value; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &Value) { FInitialDir = Value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }
    TOpenOptionsEx OptionsEx() const { return FOptionsEx; }
    void SetOptionsEx(TOpenOptionsEx Value) { FOptionsEx = Value; }
    bool UseCaseFormatting() const { return FUseCaseFormatting; }
    void SetUseCaseFormatting(bool Value) { FUseCaseFormatting = Value; }

    // The control itself.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
    virtual std::unique_ptr<TPlainTextSyntExport> CreateExporter() = 0;

protected:
    void DoExecute() override;

private:
    QString FDefaultExt;
    TExportType FExportType = TPlainTextSyntExport::etAllText;
    QString FFilter;
    QString FInitialDir;
    TOpenOptions FOptions = TOpenOptions(ofHideReadOnly | ofEnableSizing);
    TOpenOptionsEx FOptionsEx;
    bool FUseCaseFormatting = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TvxBaseExportAction::TOpenOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TvxBaseExportAction::TOpenOptionsEx)

class TvxExportRTFAction : public TvxBaseExportAction {
    Q_OBJECT
public:
    explicit TvxExportRTFAction(QObject *AOwner = nullptr);
    std::unique_ptr<TPlainTextSyntExport> CreateExporter() override;
};

class TvxExportHTMLAction : public TvxBaseExportAction {
    Q_OBJECT
public:
    explicit TvxExportHTMLAction(QObject *AOwner = nullptr);
    std::unique_ptr<TPlainTextSyntExport> CreateExporter() override;
};

// ---------------------------------------------------------------------------------------------
// Customizing actions: each fires OnExecuteOK only when its dialog answered OK.

class TvxCustomizeEditorOptionsAction : public TvxBaseMemoAction {
    Q_OBJECT
public:
    explicit TvxCustomizeEditorOptionsAction(QObject *AOwner = nullptr);
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;

protected:
    void DoExecute() override;
};

class TvxBaseLexerCustomize : public TvxBaseMemoAction {
    Q_OBJECT
    Q_PROPERTY(TSyntAnalyzer *SyntAnalyzer READ SyntAnalyzer WRITE SetSyntAnalyzer)
public:
    using TvxBaseMemoAction::TvxBaseMemoAction;
    TSyntAnalyzer *SyntAnalyzer() const { return LinkedAs<TSyntAnalyzer>(); }
    void SetSyntAnalyzer(TSyntAnalyzer *Value) { SetLinked(Value); }
    // The lexer of the control's document.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;

protected:
    void DoExecute() override;
    virtual bool Customize(TSyntAnalyzer &Lexer) = 0;
};

class TvxCustomizeSyntaxHighlightingAction : public TvxBaseLexerCustomize {
    Q_OBJECT
public:
    explicit TvxCustomizeSyntaxHighlightingAction(QObject *AOwner = nullptr);

protected:
    bool Customize(TSyntAnalyzer &Lexer) override;
};

// The lexer properties dialog, reached through the engine's customize-lexer hook.
class TvxCustomizeLexerPropertiesAction : public TvxBaseLexerCustomize {
    Q_OBJECT
public:
    explicit TvxCustomizeLexerPropertiesAction(QObject *AOwner = nullptr);

protected:
    bool Customize(TSyntAnalyzer &Lexer) override;
};

class TvxBaseKeyMappingCustomize : public TvxBaseMemoAction {
    Q_OBJECT
    Q_PROPERTY(TSyntKeyMapping *KeyMapping READ KeyMapping WRITE SetKeyMapping)
public:
    using TvxBaseMemoAction::TvxBaseMemoAction;
    TSyntKeyMapping *KeyMapping() const { return LinkedAs<TSyntKeyMapping>(); }
    void SetKeyMapping(TSyntKeyMapping *Value) { SetLinked(Value); }
    // The control's key mapping.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
};

class TvxCustomizeKeyMappingAction : public TvxBaseKeyMappingCustomize {
    Q_OBJECT
public:
    explicit TvxCustomizeKeyMappingAction(QObject *AOwner = nullptr);

protected:
    void DoExecute() override;
};

class TvxBaseUserStylesCustomize : public TvxBaseMemoAction {
    Q_OBJECT
    Q_PROPERTY(TSyntStyles *UserStyles READ UserStyles WRITE SetUserStyles)
public:
    using TvxBaseMemoAction::TvxBaseMemoAction;
    TSyntStyles *UserStyles() const { return LinkedAs<TSyntStyles>(); }
    void SetUserStyles(TSyntStyles *Value) { SetLinked(Value); }
    // The control's user style set.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
};

class TvxCustomizeUserStylesAction : public TvxBaseUserStylesCustomize {
    Q_OBJECT
public:
    explicit TvxCustomizeUserStylesAction(QObject *AOwner = nullptr);

protected:
    void DoExecute() override;
};

// ---------------------------------------------------------------------------------------------
// Synchronous editing and multi-replace.

// With a selection: makes it a synchronous range; without: removes the range at the caret.
// Checked while it is enabled without a selection.
class TvxSyncEditMode : public TvxBaseMemoAction {
    Q_OBJECT
public:
    explicit TvxSyncEditMode(QObject *AOwner = nullptr);
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;
    void UpdateFor(TCustomSyntaxMemo *Memo) override;

protected:
    void DoExecute() override;
};

class TvxBaseMultiReplaceAction : public TvxBaseMemoAction {
    Q_OBJECT
    Q_PROPERTY(TvxMultiReplace *MultiReplace READ MultiReplace WRITE SetMultiReplace)
public:
    using TvxBaseMemoAction::TvxBaseMemoAction;
    TvxMultiReplace *MultiReplace() const;
    void SetMultiReplace(TvxMultiReplace *Value);
    // The control, when the multi-replace tool is set.
    QObject *GetTarget(TCustomSyntaxMemo *Memo) override;

private:
    QPointer<QObject> FMultiReplace;
};

class TvxMultiReplaceSelectExecuteAction : public TvxBaseMultiReplaceAction {
    Q_OBJECT
public:
    explicit TvxMultiReplaceSelectExecuteAction(QObject *AOwner = nullptr);

protected:
    void DoExecute() override;
};

// ---------------------------------------------------------------------------------------------
// The process-wide objects for actions without a linked one: made on first need, freed with the
// application object.

TSyntFindDialog *DefaultFindDialog();
TSyntReplaceDialog *DefaultReplaceDialog();
TvxSyntPrinter *DefaultSyntPrinter();
