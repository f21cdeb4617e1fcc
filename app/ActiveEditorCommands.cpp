// The commands on the active editor, installed into the main form.
#include "ActiveEditorCommands.h"

#include "CharsetActions.h"
#include "EditorContextMenu.h"
#include "EditorFrame.h"
#include "EncodingActions.h"
#include "Guard.h"
#include "LexerActions.h"
#include "MainDrops.h"
#include "OrvishMain.h"
#include "StatusBarUpdates.h"
#include "TextConversions.h"

#include "vxAutoReplace.h"
#include "vxMacroRec.h"
#include "vxSyntMemo.h"

#include "Methods.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>

namespace {

TStatusBarUpdates *StatusBarUpdates(TOrvishMain &Main)
{
    // Searches only the direct children of Main, by type and object name. The result is null if
    // there is none, so both callers test it before use.
    return Main.findChild<TStatusBarUpdates *>(QStringLiteral("StatusBarUpdates"), Qt::FindDirectChildrenOnly);
}

// Gives the keyboard focus back to the current editor when the application becomes active. It does
// nothing without an editor or while BuiltInServerActive is set and returns true.
void ApplicationEvents1Activate(TOrvishMain &Main)
{
    TCustomSyntaxMemo *memo = Main.CurrentMemo();
    if (!memo || (Main.BuiltInServerActive && Main.BuiltInServerActive()))
        return;
    memo->setFocus();
}

} // namespace

void InstallActiveEditorCommands(TOrvishMain &Main)
{
    // Has to exist before AttachActiveEditorCommands runs for a frame: that function looks the
    // updater up once, and a frame attached earlier would keep a null pointer in its handlers.
    new TStatusBarUpdates(Main);
    new TMainDrops(Main);
    InstallEncodingActions(Main);
    InstallCharsetActions(Main);
    InstallTextConversions(Main);
    InstallEditorContextMenu(Main);
    InstallLexerActions(Main);

    if (QAction *links = Main.Action(QStringLiteral("actShowHyperlinks")))
        links->setCheckable(true);
    // Flips the setting in Main; the check mark is copied from it in UpdateActiveEditorCommands.
    Main.BindAction(QStringLiteral("actShowHyperlinks"), [&Main] { Main.SetHyperlinkHlt(!Main.HyperlinkHlt()); });

    Main.vxMacroRecorder1->SetOnChange(TMethod(QStringLiteral("vxMacroRecorder1Change"), std::function<void(QObject *)>([&Main](QObject *) {
        Main.UpdateStatusBar(Main.CurrentMemo());
    })));
    // Calls and their arguments are replaced as one word: "(" and ")" belong to it.
    Main.SyntAutoReplace1->SetOnCheckChar(
        TMethod(QStringLiteral("SyntAutoReplace1CheckChar"), std::function<TAutoReplaceCheckCharEvent>([](QObject *, char16_t C, bool &IsWord) {
            // Only widens the set of word characters and never clears IsWord, so characters
            // already accepted stay accepted. "foo(" then counts as one word.
            if (!IsWord && (C == u'(' || C == u')'))
                IsWord = true;
        })));

    // Main is the context object, so Qt drops the connection when Main is destroyed and the
    // captured reference is not used after that.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &Main, [&Main](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive)
            app::Guarded("ApplicationEvents1Activate", [&Main] { ApplicationEvents1Activate(Main); });
    });
}

void AttachActiveEditorCommands(TOrvishMain &Main, TEditorFrame &Frame)
{
    // A document still reporting while the window takes itself apart finds the updater gone.
    const QPointer<TStatusBarUpdates> status = StatusBarUpdates(Main);
    // The handlers are set on this frame's editor, so the function is needed once for each new
    // frame. They pass on Sender, the editor that reports.
    TCustomSyntaxMemo *memo = Frame.EditorMaster;
    memo->SetOnCaretPosChanged(TMethod(QStringLiteral("EditorMasterCaretPosChanged"),
                                       std::function<TMemoNotifyEvent>([status](TCustomSyntaxMemo *Sender) {
                                           if (status)
                                               status->Request(Sender);
                                       })));
    memo->SetOnIncSearchChange(TMethod(QStringLiteral("SyntaxMemo1IncSearchChange"),
                                       std::function<TIncSearchChangeEvent>([status](TCustomSyntaxMemo *Sender, TIncSearchState State) {
                                           if (status)
                                               status->IncSearchChange(Sender, State);
                                       })));
    AttachEditorContextMenu(Main, *memo);
}

// Brings menus, check marks and status panels in line with the current editor; it can be called
// repeatedly.
void UpdateActiveEditorCommands(TOrvishMain &Main)
{
    UpdateEncodingMenus(Main);
    UpdateCharsetMenu(Main);
    if (QAction *links = Main.Action(QStringLiteral("actShowHyperlinks")))
        links->setChecked(Main.HyperlinkHlt());
    TEditorFrame *frame = Main.GetActiveFrame();
    // This only turns the action on. Without a handler, a frame or a selection its state is left
    // as it was.
    if (QAction *snippet = Main.Action(QStringLiteral("savesnippet")); snippet && Main.IsBuilt(QStringLiteral("savesnippet"))
                                                                      && frame && frame->EditorMaster->HasSelection())
        snippet->setEnabled(true);
    // Key presses that change no caret (Insert switching the typing mode) reach the panels here.
    if (TStatusBarUpdates *status = StatusBarUpdates(Main))
        status->Request(Main.CurrentMemo());
}
