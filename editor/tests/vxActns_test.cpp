// Editor actions on real editor controls shown offscreen: enabling and checking after an update
// pass with two editors and the focus moving between them and to a tool button, the execute
// order, search actions with attached, linked and process-wide dialogs, the shortcut taken from
// the key mapping, synchronous editing, user ranges, export, print, preview and page setup, the
// customizing actions, and a menu and a tool bar bound to the actions.

#include "InputTestSupport.h"

#include "vxActns.h"

#include "vxKeyMap.h"
#include "vxNonPrinted.h"
#include "vxSyncEdit.h"
#include "vxToolDialogs.h"
#include "vxUserRanges.h"

#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalLexer.h"

#include "Clock.h"
#include "ScriptedPrompts.h"

#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using inputtest::TCommandRecorder;
using inputtest::TScrollingMemo;

namespace {

// A notify handler that appends Name to Log.
TMethod Logging(const char *Name, QStringList &Log)
{
    // Name is both the method's name and the logged text. Only the pointer and a reference to Log
    // are kept, so Name must be a literal or another lasting string, and Log must live as long as
    // the action can still run.
    return TMethod(QString::fromLatin1(Name),
                   std::function<TActionNotifyEvent>([Name, &Log](QObject *) { Log << QString::fromLatin1(Name); }));
}

// Two editors, a line edit and a tool bar whose buttons take the focus when clicked, in one
// shown window; the actions' list and a scripted prompts service.
class Actions : public memotest::WithApp, public ::testing::Test {
protected:
    QWidget Window;
    TScrollingMemo *A = nullptr;
    TScrollingMemo *B = nullptr;
    QLineEdit *Edit = nullptr;
    QToolBar *Bar = nullptr;
    // Goes before Window does, members being destroyed in reverse order, so the list is gone by
    // the time Window deletes the actions parented to it.
    TvxActionList List;
    TScriptedPrompts Prompts;
    // Stands after Prompts because it refers to it: the guard is destroyed first, while the
    // service still exists.
    platform::TPromptsGuard PromptsGuard{Prompts};

    void SetUp() override
    {
        InstallToolDialogs();
        auto *layout = new QVBoxLayout(&Window);
        Bar = new QToolBar(&Window);
        A = new TScrollingMemo(&Window);
        B = new TScrollingMemo(&Window);
        Edit = new QLineEdit(&Window);
        layout->addWidget(Bar);
        layout->addWidget(A);
        layout->addWidget(B);
        layout->addWidget(Edit);
        layouttest::UseFixedMetrics(*A);
        layouttest::UseFixedMetrics(*B);
        Window.resize(500, 500);
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Focus(A);
    }
    // Runs after each test, also those that script no answer, so a prompt problem fails a test
    // whose own checks passed.
    void TearDown() override { EXPECT_EQ(Prompts.Problems(), QStringList()); }

    static void Focus(QWidget *Widget)
    {
        // A failing ASSERT inside a helper leaves only the helper: the failure is recorded, but
        // the calling test goes on.
        Widget->setFocus();
        ASSERT_TRUE(memotest::WaitFor([Widget] { return Widget->hasFocus(); }, 5000));
    }
    // The action in the list and on a tool button that takes the focus when clicked.
    template <class T>
    T *Add(T *Action)
    {
        // The tool bar makes the button while the action is being added, so the focus policy can
        // only be set after addAction.
        List.Add(Action);
        Bar->addAction(Action);
        Button(Action)->setFocusPolicy(Qt::StrongFocus);
        return Action;
    }
    // Gives null for an action that is not on the tool bar, such as one put into List alone.
    QToolButton *Button(QAction *Action) { return qobject_cast<QToolButton *>(Bar->widgetForAction(Action)); }
    static void SetText(TCustomSyntaxMemo *Memo, const char *Text)
    {
        Memo->GetLines()->SetTextStr(QString::fromUtf8(Text));
    }
};

TEST_F(Actions, EnablingFollowsTheFocusedEditorAndStaysWithItWhenAToolButtonTakesTheFocus)
{
    auto *none = Add(new TvxCommandAction(&Window));
    auto *undo = Add(new TvxUndo(&Window));
    // Goes into the list without a tool button. It is tied to A, so it serves as the contrast to
    // undo, whose target changes with the focus.
    auto *fixed = new TvxUndo(&Window);
    fixed->SetSyntMemo(A);
    List.Add(fixed);

    List.UpdateActions();
    EXPECT_FALSE(none->isEnabled()) << "command 0 runs nothing";
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo yet";

    // Real key events leave A with something to undo while B stays untouched, so the enabled state
    // tells which of the two an action looks at.
    QTest::keyClicks(A, QStringLiteral("abc"));
    List.UpdateActions();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(none->isEnabled());

    Focus(B);
    List.UpdateActions();
    EXPECT_FALSE(undo->isEnabled()) << "B has nothing to undo";
    EXPECT_TRUE(fixed->isEnabled()) << "a fixed editor ignores the focus";

    Focus(Edit);
    List.UpdateActions();
    EXPECT_FALSE(undo->isEnabled()) << "still B, the editor that had the focus last";

    // Back in A, then the tool button takes the focus off the editor, and its click still undoes
    // A's typing.
    Focus(A);
    List.UpdateActions();
    ASSERT_TRUE(undo->isEnabled());
    Focus(Button(undo));
    // Noted from inside the run, because the focus after the click would not prove where it was
    // while the command ran. With the button focused, the editor to undo in can only be the
    // remembered one.
    QWidget *focusedDuringRun = nullptr;
    undo->SetBeforeExecute(TMethod(QStringLiteral("Focused"), std::function<TActionNotifyEvent>([&focusedDuringRun](QObject *) {
                                       focusedDuringRun = QApplication::focusWidget();
                                   })));
    QTest::mouseClick(Button(undo), Qt::LeftButton);
    EXPECT_EQ(focusedDuringRun, Button(undo));
    // One click removes the three typed letters together, which is also why undo is disabled after
    // the next update.
    EXPECT_EQ(A->GetText(), QString());
    EXPECT_EQ(undo->SyntMemo(), nullptr) << "the run's editor is not kept";
    List.UpdateActions();
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(Actions, TogglesAreCheckedAsTheEditorsPropertiesSay)
{
    // B gets the opposite of A in each of the three properties, so a check that still followed the
    // other editor would show. Folding runs the other way round: it is checked while
    // DisableFolding is false.
    auto *wrap = Add(new TvxToggleWordWrap(&Window));
    auto *marks = Add(new TvxToggleNonPrinted(&Window));
    auto *folding = Add(new TvxToggleFolding(&Window));
    SetText(A, "one\ntwo");
    B->SetWordWrap(true);
    B->NonPrinted()->SetVisible(true);
    B->SetDisableFolding(true);

    List.UpdateActions();
    EXPECT_FALSE(wrap->isChecked());
    EXPECT_FALSE(marks->isChecked());
    EXPECT_TRUE(folding->isChecked());

    Focus(B);
    List.UpdateActions();
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_TRUE(marks->isChecked());
    EXPECT_FALSE(folding->isChecked());

    // Run from the tool bar: the command toggles B and the buttons follow B, not their own click.
    for (QAction *action : {static_cast<QAction *>(wrap), static_cast<QAction *>(marks), static_cast<QAction *>(folding)})
        QTest::mouseClick(Button(action), Qt::LeftButton);
    // Each property of B was true before the clicks, so false here means that the command ran an
    // odd number of times, not twice through both the button and the action.
    EXPECT_FALSE(B->WordWrap());
    EXPECT_FALSE(B->NonPrinted()->Visible());
    EXPECT_FALSE(B->DisableFolding());
    // No update pass is called between the clicks and these checks: the checked state has to be
    // right as soon as the run is over.
    EXPECT_FALSE(wrap->isChecked());
    EXPECT_FALSE(marks->isChecked());
    EXPECT_TRUE(folding->isChecked());
    EXPECT_FALSE(A->WordWrap()) << "A was left alone";
}

TEST_F(Actions, BeforeTheWorkThenExecuteOkThenAfter)
{
    QStringList log;
    auto *select = Add(new TvxSelectAll(&Window));
    select->SetBeforeExecute(Logging("before", log));
    select->SetOnExecuteOK(Logging("ok", log));
    select->SetAfterExecute(Logging("after", log));
    // The editor logs the command number itself, which places the real work between the action's
    // own events. The expected log is before, 306, ok, after.
    A->SetOnExecuteCommand(TMethod(QStringLiteral("Heard"), std::function<TExecuteCommandEvent>(
                                                                [&log](TCustomSyntaxMemo *, int Command, const QVariant &, bool &) {
                                                                    log << QString::number(Command);
                                                                })));
    SetText(A, "some text");
    EXPECT_TRUE(select->Execute());
    EXPECT_EQ(log, QStringList({QStringLiteral("before"), QStringLiteral("306"), QStringLiteral("ok"), QStringLiteral("after")}));
    // The selection covers the nine characters of "some text", so the command did its work and was
    // not merely announced.
    EXPECT_EQ(A->SelLength(), 9);

    // Disabled, nothing runs and nothing fires.
    log.clear();
    auto *none = Add(new TvxCommandAction(&Window));
    none->SetBeforeExecute(Logging("before", log));
    // An action with command 0 is disabled, and Execute then returns false before even
    // BeforeExecute is fired.
    EXPECT_FALSE(none->Execute());
    EXPECT_TRUE(log.isEmpty());
}

// ---- Search ---------------------------------------------------------------------------------------------

TEST_F(Actions, SearchActionsTakeOnlyADialogOfExactlyTheirClass)
{
    TSyntFindDialog find;
    TSyntReplaceDialog replace;
    TvxReplace replaceAction;
    TvxSearch searchAction;
    // Runs a step and returns the message of the exception it throws, or an empty string when it
    // throws none. Comparing the result therefore checks both that the step failed and with which
    // words.
    const auto message = [](const std::function<void()> &Step) {
        try {
            Step();
        } catch (const Exception &error) {
            return error.Message();
        }
        return QString();
    };
    // Both wrong pairings compile, so only a check at run time can turn them down. A refused
    // dialog must leave the link empty, not half set.
    EXPECT_EQ(message([&] { replaceAction.SetDialog(&find); }), QStringLiteral("You have to assign TSyntReplaceDialog"));
    EXPECT_EQ(replaceAction.Dialog(), nullptr);
    EXPECT_EQ(message([&] { searchAction.SetDialog(&replace); }), QStringLiteral("You have to assign TSyntFindDialog"));
    EXPECT_EQ(searchAction.Dialog(), nullptr);
    replaceAction.SetDialog(&replace);
    searchAction.SetDialog(&find);
    EXPECT_EQ(replaceAction.Dialog(), &replace);
    EXPECT_EQ(searchAction.Dialog(), &find);
}

TEST_F(Actions, AnAttachedDialogGetsTheCommandAndAnEditorWithoutOneTheProcessWideDialog)
{
    auto *search = Add(new TvxSearch(&Window));
    QStringList shown;
    // Installs a handler that answers mrOk in place of the user and logs the dialog's name with
    // the editor it is bound to at that moment, as in "attached:A". The binding has to be read
    // here, since the shared dialog has it only during the run.
    const auto showing = [&shown](TSyntFindDialog *Dialog, const char *Name) {
        Dialog->SetOnShowDialog(TMethod(QString::fromLatin1(Name), std::function<TOnShowFindDialog>(
                                                                        [&shown, Dialog, Name](QObject *, TModalResult &Result) {
                                                                            shown << QString::fromLatin1(Name) + QLatin1Char(':')
                                                                                         + Dialog->Control()->objectName();
                                                                            Result = mrOk;
                                                                        })));
    };
    A->setObjectName(QStringLiteral("A"));
    B->setObjectName(QStringLiteral("B"));
    TSyntFindDialog attached;
    attached.SetControl(A);
    showing(&attached, "attached");
    showing(DefaultFindDialog(), "shared");
    SetText(A, "x");
    SetText(B, "x");
    attached.SetFindText(QStringLiteral("x"));
    DefaultFindDialog()->SetFindText(QStringLiteral("x"));

    // SetUp left the focus in A, which has a dialog of its own. The second run finds B without one
    // and turns to the shared dialog.
    EXPECT_TRUE(search->Execute());
    Focus(B);
    EXPECT_TRUE(search->Execute());
    EXPECT_EQ(shown, QStringList({QStringLiteral("attached:A"), QStringLiteral("shared:B")}));
    EXPECT_EQ(DefaultFindDialog()->Control(), nullptr) << "bound for the run only";
    // The shared dialog must leave nothing behind in B. If it stayed plugged in, B would count as
    // an editor with a dialog of its own from then on.
    EXPECT_EQ(B->FindPlugin(&TSyntFindDialog::staticMetaObject), nullptr);
    EXPECT_EQ(search->Dialog(), nullptr);
    // The shared dialog outlives this test, while its handler refers to the local list, so the
    // handler is taken off before the list goes.
    DefaultFindDialog()->SetOnShowDialog(TMethod());
}

TEST_F(Actions, CurrentWordSearchesKeepTheDialogsFlags)
{
    TSyntFindDialog dialog;
    dialog.SetControl(A);
    // Two flags that differ from an empty set, so a search that resets or replaces the flags is
    // noticed afterwards.
    const TSearchOptions flags = TSearchOptions(ftCaseSensitive) | ftWholeWordOnly;
    dialog.SetFlags(flags);
    dialog.SetFindText(QStringLiteral("old"));
    auto *next = Add(new TvxFindCurrentWordNextAction(&Window));
    auto *prior = Add(new TvxFindCurrentWordPriorAction(&Window));
    next->SetDialog(&dialog);
    prior->SetDialog(&dialog);
    QStringList log;
    next->SetOnExecuteOK(Logging("next", log));
    prior->SetOnExecuteOK(Logging("prior", log));
    //          0123456789012345678901
    SetText(A, "foo bar  foo bar foo");

    A->SetCaretOffset(8); // between the two blanks
    // There is no word at the caret, so the dialog keeps its old search text, the caret stays and
    // OnExecuteOK is not fired.
    next->Execute();
    EXPECT_EQ(dialog.FindText(), QStringLiteral("old"));
    EXPECT_EQ(A->GetCaretOffset(), 8);
    EXPECT_TRUE(log.isEmpty()) << "nothing was searched";

    A->SetCaretOffset(1);
    EXPECT_TRUE(next->Execute());
    EXPECT_EQ(dialog.FindText(), QStringLiteral("foo"));
    // The caret started in the foo at 0 to 3. The next one lies at 9 to 12, and a forward search
    // leaves the caret at its end.
    EXPECT_EQ(A->GetCaretOffset(), 12) << "behind the next foo";
    // The two actions search in opposite directions through the same dialog, so whatever one run
    // needs must not remain in Flags for the next.
    EXPECT_EQ(dialog.Flags(), flags);

    A->SetCaretOffset(18); // in the last "foo"
    EXPECT_TRUE(prior->Execute());
    // From the foo at 17 to 20 the search goes back to the one at 9 to 12. A backward search
    // leaves the caret at the start of the match, so the result is 9 and not 12.
    EXPECT_EQ(A->GetCaretOffset(), 9) << "at the start of the previous foo";
    EXPECT_EQ(dialog.Flags(), flags);
    EXPECT_EQ(log, QStringList({QStringLiteral("next"), QStringLiteral("prior")}));
}

TEST_F(Actions, AFailingSearchIsShownAndFiresNothing)
{
    TSyntFindDialog dialog;
    dialog.SetControl(A);
    // The open bracket makes this an invalid regular expression. Together with ftRegularExpr
    // below, it lets the dialog be accepted and the search itself fail.
    dialog.SetFindText(QStringLiteral("(unclosed"));
    dialog.SetFlags(TSearchOptions(ftRegularExpr) | ftEntireScope);
    dialog.SetOnShowDialog(TMethod(QStringLiteral("Ok"), std::function<TOnShowFindDialog>(
                                                            [](QObject *, TModalResult &Result) { Result = mrOk; })));
    auto *search = Add(new TvxSearch(&Window));
    search->SetDialog(&dialog);
    QStringList log;
    search->SetOnExecuteOK(Logging("ok", log));
    SetText(A, "text");
    // Answers the error message. The answer must be in place before the action runs, because the
    // prompt comes up within the run.
    Prompts << mrOk;
    // Goes through trigger, the way a click on a menu or button does, where no caller could take
    // an error. The failure has to end in a message of type mtError.
    search->trigger();
    ASSERT_EQ(Prompts.Records().size(), 1u);
    EXPECT_EQ(Prompts.Records()[0].Type, mtError);
    EXPECT_TRUE(log.isEmpty());
}

// ---- Shortcuts from the key mapping -------------------------------------------------------------------------

TEST_F(Actions, TheShortcutFollowsTheKeyMappingAtMostEveryTenSeconds)
{
    // Time moves only by Advance, so the ten-second limit can be tested to the millisecond without
    // waiting.
    platform::TTestClock clock(5000);
    platform::TClockGuard guard(clock);
    TSyntKeyMapping mapping;
    FillDefaultKeyMapping(&mapping);
    A->SetKeyMapping(&mapping);
    TvxCommandItem *item = mapping.FindCommand(525);
    ASSERT_NE(item, nullptr);
    // Replaces the item's key strokes with a single one. A chord holds its first key in the low 16
    // bits and its second in the high 16 bits; a plain shortcut leaves the high half zero.
    const auto bind = [item](std::uint32_t Chord) {
        item->KeyStrokes()->Clear();
        item->KeyStrokes()->AddChord(Chord);
    };
    auto *collapse = Add(new TvxCommandAction(&Window));
    collapse->SetCommand(525);
    collapse->SetCaption(QStringLiteral("Collapse Selection"));
    collapse->SetKeyMappingSync(true);
    // Makes the action's shortcut work in the whole window. If the first key of a chord were bound
    // to the action, it would be caught here before the editor saw it.
    Window.addAction(collapse);

    bind(platform::ShortCutOf('Q', scCtrl));
    List.UpdateActions();
    // The clock stands at 5000, less than one interval, so the first copy does not wait for the
    // limit.
    EXPECT_EQ(collapse->ShortCut(), platform::ShortCutOf('Q', scCtrl)) << "the first update copies";
    EXPECT_EQ(collapse->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    bind(platform::ShortCutOf('W', scCtrl));
    // The clock goes from 5000 to 15000, exactly the limit since the last copy, and the old
    // shortcut stays. One millisecond more, at 15001, the new one is taken.
    clock.Advance(10000);
    List.UpdateActions();
    EXPECT_EQ(collapse->ShortCut(), platform::ShortCutOf('Q', scCtrl)) << "10,000 ms are not more than 10,000";
    clock.Advance(1);
    List.UpdateActions();
    EXPECT_EQ(collapse->ShortCut(), platform::ShortCutOf('W', scCtrl));

    // Ctrl+K, X: the menu shows the chord, no key is bound, and the editor gets the whole chord.
    bind(platform::ShortCutOf('K', scCtrl) | (std::uint32_t(platform::ShortCutOf('X')) << 16));
    clock.Advance(10001);
    List.UpdateActions();
    // One shortcut value cannot hold two strokes, so the action is left without a key, and the
    // chord is shown as text behind a tab, where menus put their shortcuts.
    EXPECT_EQ(collapse->ShortCut(), 0);
    EXPECT_TRUE(collapse->shortcuts().isEmpty());
    EXPECT_EQ(collapse->text(), QStringLiteral("Collapse Selection\tCtrl+K · X"));
    // A tool button shows this text, so the chord must not get into it.
    EXPECT_EQ(collapse->iconText(), QStringLiteral("Collapse Selection"));

    TCommandRecorder recorder;
    // The command is recorded but kept from running, so the text can change only if one of the
    // keys was typed.
    recorder.Swallow = true;
    A->AddPlugin(&recorder);
    int triggered = 0;
    QObject::connect(collapse, &QAction::triggered, [&triggered] { ++triggered; });
    SetText(A, "abc");
    QTest::keyClick(A, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(A, Qt::Key_X);
    // Both keys together give one command, and it comes from the editor's key mapping: the
    // action's triggered signal stays silent.
    EXPECT_EQ(recorder.Commands(), std::vector<int>{525});
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(A->GetText(), QStringLiteral("abc")) << "the X did not type";
    // The recorder is a local and goes before A, which lives until the fixture is destroyed, so it
    // is unplugged here.
    A->RemovePlugin(&recorder);
}

// ---- Synchronous editing and user ranges -------------------------------------------------------------------

TEST_F(Actions, SyncEditModeMakesARangeFromTheSelectionAndRemovesTheOneAtTheCaret)
{
    auto *mode = Add(new TvxSyncEditMode(&Window));
    QStringList log;
    // The handler logs the number of ranges at the moment it is called. That fixes the order: 0 is
    // logged although the finished run leaves one range.
    mode->SetOnExecuteOK(TMethod(QStringLiteral("Ok"), std::function<TActionNotifyEvent>([&log, this](QObject *) {
                                     log << QStringLiteral("ok with %1 ranges").arg(A->SyncEditing()->Count());
                                 })));
    SetText(A, "foo bar foo");
    List.UpdateActions();
    EXPECT_FALSE(mode->isEnabled()) << "no selection and no range";

    A->SelectAll();
    List.UpdateActions();
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_FALSE(mode->isChecked());
    EXPECT_TRUE(mode->Execute());
    EXPECT_EQ(log, QStringList{QStringLiteral("ok with 0 ranges")}) << "OnExecuteOK comes first";
    ASSERT_EQ(A->SyncEditing()->Count(), 1);

    // Offset 5 lies inside the range made from the whole text, 0 to 11. The same action is now
    // checked, and running it again removes the range instead of making a second one.
    A->SetCaretOffset(5);
    List.UpdateActions();
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_TRUE(mode->isChecked());
    EXPECT_TRUE(mode->Execute());
    EXPECT_EQ(A->SyncEditing()->Count(), 0);

    // With synchronous editing switched off a selection is not enough, although the same selection
    // enabled the action before.
    A->SyncEditing()->SetEnabled(false);
    A->SelectAll();
    List.UpdateActions();
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_FALSE(mode->isChecked());
}

TEST_F(Actions, UserRangePropertiesCreateTheRangeOnceAndToggle)
{
    SetText(A, "first line\nsecond line\nthird line");
    auto *collapsable = Add(new TvxUserRangeCollapsable(&Window));
    auto *top = Add(new TvxUserRangeTopLine(&Window));
    auto *bottom = Add(new TvxUserRangeBottomLine(&Window));
    auto *highlight = Add(new TvxUserRangeLineHighlight(&Window));
    auto *remove = Add(new TvxUserRangeDelete(&Window));
    // This one may change a range that exists but not make one, so it stays disabled until another
    // action has created the range.
    top->SetAllowCreate(false);

    List.UpdateActions();
    EXPECT_FALSE(collapsable->isEnabled()) << "no range and no selection";

    // "first line" and its line break take 11 characters and "second line" another 11, so 22 is
    // the end of the second line. The range must take over both ends unchanged.
    A->SetSelection(0, 22);
    List.UpdateActions();
    EXPECT_TRUE(collapsable->isEnabled());
    EXPECT_FALSE(top->isEnabled()) << "may not create";
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(collapsable->Execute());
    ASSERT_EQ(A->UserRanges()->Count(), 1);
    // The pointer is used for the rest of the toggles. That works because they change properties
    // of this range and do not replace it.
    TUserRange *range = A->UserRanges()->Items(0);
    EXPECT_EQ(range->StartPos(), 0);
    EXPECT_EQ(range->EndPos(), 22);
    EXPECT_TRUE(range->Collapsable());
    List.UpdateActions();
    EXPECT_TRUE(collapsable->isChecked());
    EXPECT_TRUE(top->isEnabled()) << "now there is a range";

    // Pairs an action with a reader of the property it switches, so that one loop can cover
    // different kinds of property.
    struct Case {
        TvxUserRangeBaseProp *Action;
        std::function<bool()> Has;
    };
    for (const Case &c : {Case{top, [range] { return range->LineBreaks().testFlag(TUserRange::lbTop); }},
                          Case{bottom, [range] { return range->LineBreaks().testFlag(TUserRange::lbBottom); }},
                          Case{highlight, [range] { return range->HighlightLines(); }}}) {
        EXPECT_TRUE(c.Action->Execute());
        EXPECT_TRUE(c.Has()) << c.Action->metaObject()->className();
    }
    // The second run only takes back its own property. The range stays even so, because deleting
    // is a separate action and the other properties are still set.
    EXPECT_TRUE(collapsable->Execute());
    EXPECT_FALSE(range->Collapsable());
    EXPECT_EQ(A->UserRanges()->Count(), 1) << "the range stays";
    List.UpdateActions();
    EXPECT_FALSE(collapsable->isChecked());
    EXPECT_TRUE(top->isChecked());

    A->ResetSelection();
    // Without a selection the range is found by the caret, and offset 3 lies within 0 to 22.
    A->SetCaretOffset(3);
    List.UpdateActions();
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(remove->Execute());
    EXPECT_EQ(A->UserRanges()->Count(), 0);
    List.UpdateActions();
    // Without a range and without the right to create one, the action falls back to its state at
    // the start.
    EXPECT_FALSE(top->isEnabled());
    EXPECT_FALSE(top->isChecked()) << "disabled while checked: unchecked";
}

// ---- Export, print, preview and page setup ----------------------------------------------------------------

TEST_F(Actions, ExportsWriteTheFileChosenWithTheirDefaultFilters)
{
    QTemporaryDir dir;
    SetText(A, "<b>text</b>");
    // What one export action is expected to ask for, and the first bytes its file must have.
    struct Case {
        TvxBaseExportAction *Action;
        QString File;
        QString Filter;
        QString Ext;
        QByteArray Start;
    };
    const Case cases[] = {
        {Add(new TvxExportRTFAction(&Window)), dir.filePath(QStringLiteral("out.rtf")),
         QStringLiteral("Rich text files (*.rtf)|*.rtf|All files (*.*)|*.*"), QStringLiteral("RTF"), "{\\rtf"},
        {Add(new TvxExportHTMLAction(&Window)), dir.filePath(QStringLiteral("out.html")),
         QStringLiteral("HTML files (*.htm, *.html)|*.htm;*.html|All files (*.*)|*.*"), QStringLiteral("HTML"), "<"},
    };
    for (const Case &c : cases) {
        QStringList log;
        c.Action->SetOnExecuteOK(Logging("ok", log));
        Prompts.Add(TScriptedAnswer::Cancel());
        // A cancelled file dialog still counts as a run: Execute returns true, and only the
        // missing OnExecuteOK shows that nothing was exported.
        EXPECT_TRUE(c.Action->Execute());
        EXPECT_TRUE(log.isEmpty()) << "cancelled";
        Prompts.Add(TScriptedAnswer::Choose({c.File}));
        EXPECT_TRUE(c.Action->Execute());
        EXPECT_EQ(log, QStringList{QStringLiteral("ok")});
        // The last record belongs to the second run, the one that chose a file. The filter and
        // extension are the action's defaults, as the test sets neither.
        const TPromptRecord &asked = Prompts.Records().back();
        EXPECT_EQ(asked.Kind, TPromptKind::SaveFile);
        EXPECT_EQ(asked.Request.Filter, c.Filter);
        EXPECT_EQ(asked.Request.DefaultExt, c.Ext);
        QFile file(c.File);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(c.File);
        const QByteArray written = file.readAll();
        EXPECT_TRUE(written.startsWith(c.Start)) << written.left(40).constData();
        EXPECT_TRUE(written.contains("text"));
    }
}

// Adds a printer that writes a PDF into a temporary directory and a list of the page numbers it
// finished, so that a print run can be checked page by page without a system printer.
class PrintActions : public Actions {
protected:
    // Stands before Printer so that the directory still exists while the printer, whose output
    // file lies in it, is being destroyed.
    QTemporaryDir Dir;
    TvxSyntPrinter Printer;
    std::vector<int> Printed;

    void SetUp() override
    {
        // Must come first, since it creates the editor that is filled below.
        Actions::SetUp();
        QString text;
        for (int i = 1; i <= 600; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        A->GetLines()->SetTextStr(text);
        QPrinter *system = Printer.SystemPrinter();
        system->setOutputFormat(QPrinter::PdfFormat);
        system->setOutputFileName(Dir.filePath(QStringLiteral("out.pdf")));
        // A short page, so that the text runs over several of them.
        Printer.SetUnits(TvxCustomPrinter::puInch);
        Printer.SetMarginTop(0.5);
        Printer.SetMarginBottom(9.0);
        Printer.SetOnAfterPrintPage(TMethod(QStringLiteral("Count"), std::function<TPrintCanvasEvent>(
                                                                         [this](QObject *, TCanvas *) {
                                                                             // Called once for each finished page, so a page
                                                                             // printed twice is listed twice and the order of
                                                                             // printing is kept.
                                                                             Printed.push_back(Printer.PrintingPage());
                                                                         })));
    }
};

TEST_F(PrintActions, TwoCopiesPrintEveryPageOfTheRangeExactlyTwice)
{
    auto *print = Add(new TvxPrintAction(&Window));
    print->SetSyntPrinter(&Printer);
    print->SetSyntMemo(A);
    QStringList log;
    print->SetOnExecuteOK(Logging("ok", log));

    struct Case {
        int From, To; // 0: all pages
    };
    for (const Case c : {Case{0, 0}, Case{2, 3}}) {
        Printed.clear();
        log.clear();
        // Does what a user would do in the dialog. If some other kind of object comes, it cancels:
        // nothing is printed then, and the page count check below fails.
        Prompts.Add(TScriptedAnswer::Act([c](QObject *Dialog) {
            auto *form = qobject_cast<QPrintDialog *>(Dialog);
            if (!form)
                return mrCancel;
            if (c.From > 0) {
                form->setPrintRange(QAbstractPrintDialog::PageRange);
                form->setFromTo(c.From, c.To);
            }
            form->printer()->setCopyCount(2);
            return mrOk;
        }));
        ASSERT_TRUE(print->Execute());
        ASSERT_EQ(Printed.size() % 2, 0u);
        // The first half of the list is taken as one copy. For pages 2 to 3 the list is 2, 3, 2, 3
        // and one copy is 2, 3.
        const std::vector<int> once(Printed.begin(), Printed.begin() + std::ptrdiff_t(Printed.size() / 2));
        ASSERT_GE(once.size(), c.From > 0 ? 2u : 3u) << "the text runs over several pages";
        for (std::size_t i = 0; i < once.size(); ++i)
            EXPECT_EQ(once[i], (c.From > 0 ? c.From : 1) + int(i));
        if (c.From > 0) {
            EXPECT_EQ(once.back(), c.To);
        }
        // Building the expected list from one whole copy after the other also fixes the order: 2,
        // 2, 3, 3 would have the same pages and still fail.
        std::vector<int> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        EXPECT_EQ(Printed, twice);
        // The action makes the copies by repeating the pages. A printer left at two copies would
        // double them again and give four.
        EXPECT_EQ(Printer.SystemPrinter()->copyCount(), 1) << "the printer makes no copies of its own";
        EXPECT_EQ(log, QStringList{QStringLiteral("ok")});
        EXPECT_EQ(Printer.SyntMemo(), nullptr) << "the printer was A's for the run only";
    }

    Printed.clear();
    log.clear();
    Prompts.Add(TScriptedAnswer::Cancel());
    // Cancelling is a run without a result: Execute returns true, but no page is printed and
    // OnExecuteOK is not fired.
    EXPECT_TRUE(print->Execute());
    EXPECT_TRUE(Printed.empty());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(Prompts.Records().back().Text, QStringLiteral("PrintDialog"));
}

TEST_F(PrintActions, PreviewAndPageSetupRunTheirDialogs)
{
    auto *preview = Add(new TvxPreviewAction(&Window));
    auto *setup = Add(new TvxPageSetupAction(&Window));
    preview->SetSyntPrinter(&Printer);
    setup->SetSyntPrinter(&Printer);
    preview->SetSyntMemo(A);
    setup->SetSyntMemo(A);
    QStringList log;
    setup->SetOnExecuteOK(Logging("setup", log));
    preview->SetOnExecuteOK(Logging("preview", log));

    // The answers are used up in the order of the three runs below: the preview is closed, the
    // first page setup is cancelled and the second is accepted.
    Prompts.Add(TScriptedAnswer::Button(mrClose));
    Prompts.Add(TScriptedAnswer::Cancel());
    Prompts.Add(TScriptedAnswer::Button(mrOk));
    EXPECT_TRUE(preview->Execute());
    EXPECT_TRUE(setup->Execute());
    EXPECT_TRUE(setup->Execute());
    ASSERT_EQ(Prompts.Records().size(), 3u);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("SyntPreviewForm"));
    EXPECT_EQ(Prompts.Records()[1].Kind, TPromptKind::Dialog);
    // Closing the preview is its normal end and fires OnExecuteOK, while page setup needs an OK.
    // Two setup runs therefore leave one entry.
    EXPECT_EQ(log, QStringList({QStringLiteral("preview"), QStringLiteral("setup")}));

    // Page setup never takes the process-wide printer: without one of its own it is disabled.
    setup->SetSyntPrinter(nullptr);
    List.UpdateActions();
    EXPECT_FALSE(setup->isEnabled());
    // Preview can do without a printer of its own, so clearing the link does not disable it as it
    // does page setup.
    preview->SetSyntPrinter(nullptr);
    List.UpdateActions();
    EXPECT_TRUE(preview->isEnabled());
}

// ---- Customizing actions --------------------------------------------------------------------------------

TEST_F(Actions, CustomizingActionsFireOnlyWhenTheirDialogAnsweredOk)
{
    // The hooks are shared by the whole process. They are copied here and put back at the end,
    // because the ones set below refer to locals of this test.
    TLexerDialogHooks saved = LexerDialogHooks();
    // The hooks capture this by reference, so the loop below can switch their answer without
    // installing them again.
    bool answer = false;
    QStringList asked;
    LexerDialogHooks().CustomizeStyles = [&](TSyntAnalyzer &) { asked << QStringLiteral("styles"); return answer; };
    LexerDialogHooks().CustomizeLexer = [&](TSyntAnalyzer &) { asked << QStringLiteral("lexer"); return answer; };
    // Logs the flag along with the call, since the action has to ask for the dialog with its
    // panels.
    LexerDialogHooks().CustomizeStyleSet = [&](TSyntStyles &, bool Panels) {
        asked << (Panels ? QStringLiteral("user styles 1") : QStringLiteral("user styles 0"));
        return answer;
    };
    TSyntAnalyzer lexer;
    TSyntStyles styles;
    TSyntKeyMapping mapping;
    FillDefaultKeyMapping(&mapping);
    A->SetSyntaxAnalyzer(&lexer);
    A->SetUserStyles(&styles);
    A->SetKeyMapping(&mapping);

    // The order matters: the checks below use the index, and the expected log lists the actions in
    // this sequence.
    TvxBaseMemoAction *const actions[] = {
        Add(new TvxCustomizeSyntaxHighlightingAction(&Window)), Add(new TvxCustomizeLexerPropertiesAction(&Window)),
        Add(new TvxCustomizeUserStylesAction(&Window)),         Add(new TvxCustomizeKeyMappingAction(&Window)),
        Add(new TvxCustomizeEditorOptionsAction(&Window)),
    };
    QStringList log;
    for (TvxBaseMemoAction *action : actions)
        action->SetOnExecuteOK(Logging(action->metaObject()->className(), log));

    // Focus on B, which has no lexer, no style set and no key mapping of its own.
    Focus(B);
    List.UpdateActions();
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[3]->isEnabled());
    // The editor options need nothing but an editor, so this action is the only one B can serve.
    EXPECT_TRUE(actions[4]->isEnabled());

    Focus(A);
    // Runs the five actions twice, first with each dialog cancelled and then with each accepted.
    // The first three ask the hooks, the last two the scripted prompts, whose answers are queued
    // in the order the actions run.
    for (const bool ok : {false, true}) {
        answer = ok;
        Prompts.Add(TScriptedAnswer::Button(ok ? mrOk : mrCancel)); // key mapping
        Prompts.Add(TScriptedAnswer::Button(ok ? mrOk : mrCancel)); // editor options
        for (TvxBaseMemoAction *action : actions)
            EXPECT_TRUE(action->Execute()) << action->metaObject()->className();
        EXPECT_EQ(static_cast<TvxBaseLexerCustomize *>(actions[0])->SyntAnalyzer(), nullptr)
            << "the lexer was linked for the run only";
    }
    // Ten runs leave five entries, one for each action, so none of them came from the cancelled
    // round.
    EXPECT_EQ(log, QStringList({QStringLiteral("TvxCustomizeSyntaxHighlightingAction"),
                                QStringLiteral("TvxCustomizeLexerPropertiesAction"),
                                QStringLiteral("TvxCustomizeUserStylesAction"), QStringLiteral("TvxCustomizeKeyMappingAction"),
                                QStringLiteral("TvxCustomizeEditorOptionsAction")}));
    // One call from each round: the dialog is asked for whatever its answer will be.
    EXPECT_EQ(asked.count(QStringLiteral("user styles 1")), 2) << "with the list panels";
    EXPECT_EQ(asked.count(QStringLiteral("lexer")), 2);
    // The lexer is a local and goes before A, so A has to let go of it here.
    A->SetSyntaxAnalyzer(nullptr);
    LexerDialogHooks() = saved;
}

TEST_F(Actions, LinkedComponentActionsAreEnabledExactlyWhileTheLinkIsSet)
{
    TLexerDialogHooks saved = LexerDialogHooks();
    int libraryShown = 0;
    // This hook has no answer to give, unlike the others, so showing the library dialog is enough
    // for OnExecuteOK to fire.
    LexerDialogHooks().CustomizeLibrary = [&libraryShown](TSyntaxManager &) { ++libraryShown; };
    auto *library = Add(new TvxCustomizeLexerLib(&Window));
    auto *sync = Add(new TvxToggleSyntTreeSync(&Window));
    QStringList log;
    library->SetOnExecuteOK(Logging("library", log));
    List.UpdateActions();
    EXPECT_FALSE(library->isEnabled());
    EXPECT_FALSE(sync->isEnabled());

    // Both components are held by smart pointers so that they can be deleted below while the
    // actions linked to them live on.
    auto manager = std::make_unique<TSyntaxManager>();
    auto tree = std::make_unique<TSyntaxTreeView>(&Window);
    library->SetSyntaxManager(manager.get());
    sync->SetSyntaxTree(tree.get());
    List.UpdateActions();
    EXPECT_TRUE(library->isEnabled());
    EXPECT_TRUE(sync->isEnabled());
    EXPECT_FALSE(sync->isChecked());
    EXPECT_TRUE(library->Execute());
    EXPECT_EQ(libraryShown, 1);
    EXPECT_EQ(log, QStringList{QStringLiteral("library")});
    QTest::mouseClick(Button(sync), Qt::LeftButton);
    // The click changes the tree's own property, and the action shows it at once, without an
    // update pass.
    EXPECT_TRUE(tree->AutoSynchronize());
    EXPECT_TRUE(sync->isChecked());
    // The checked state takes the tree's enabled state into account as well, not just the property
    // that was switched on above.
    tree->setEnabled(false);
    List.UpdateActions();
    EXPECT_FALSE(sync->isChecked()) << "a disabled tree does not synchronise";

    // Deletes the components without clearing the links first. The links have to empty themselves,
    // or the next update pass would reach into deleted objects.
    manager.reset();
    tree.reset();
    List.UpdateActions();
    EXPECT_FALSE(library->isEnabled()) << "the link went with its component";
    EXPECT_FALSE(sync->isEnabled());
    LexerDialogHooks() = saved;
}

// ---- Menus and tool bars ----------------------------------------------------------------------------------

TEST_F(Actions, AMenuUpdatesItsActionsBeforeItShows)
{
    // With the idle pass stopped, the opening of the menu is all that can enable the action again.
    List.IdleTimer()->stop();
    auto *copy = new TvxCopy(&Window);
    auto *paste = new TvxPaste(&Window);
    copy->SetCaption(QStringLiteral("&Copy"));
    List.Add(copy);
    List.Add(paste);
    QMenu menu(&Window);
    menu.addAction(copy);
    menu.addAction(paste);
    List.BindMenu(&menu);

    SetText(A, "words");
    A->SelectAll();
    // Copy should be enabled with the text selected, so switching it off by hand gives a wrong
    // state that an update must correct.
    copy->setEnabled(false);
    // Opens the menu without blocking, unlike exec, so the test can go on and look at the action
    // while the menu is shown.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(memotest::WaitFor([&menu] { return menu.isVisible(); }, 5000));
    EXPECT_TRUE(copy->isEnabled()) << "updated when the menu opened";
    menu.close();

    // The idle pass catches up without a menu.
    copy->setEnabled(false);
    // WaitFor runs the event loop, which lets the restarted timer fire. The state was set wrong by
    // hand once more, so only the idle pass can put it right.
    List.IdleTimer()->start();
    EXPECT_TRUE(memotest::WaitFor([copy] { return copy->isEnabled(); }, 5000));
}

} // namespace
