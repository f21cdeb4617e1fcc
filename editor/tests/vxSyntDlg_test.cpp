// The find and replace components on a real editor control: the search commands, marks and
// stepping through them, the dialog's scopes and origins, replacing with and without asking, and
// the enabling of the search rows.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxSyntDlg.h"

#include "vxMemoStrings.h"
#include "ScriptedPrompts.h"

#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Find and Replace are attached to Memo and Guard refers to Prompts, so the declaration order
// matters: members are destroyed in reverse, and the users go before what they use. The guard
// makes questions and messages go to Prompts, where a test queues answers beforehand and reads the
// records afterwards.
class SyntDlg : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TSyntFindDialog Find;
    TSyntReplaceDialog Replace;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    void SetUp() override
    {
        Memo.resize(400, 300);
        Find.SetControl(&Memo);
        Replace.SetControl(&Memo);
    }
    void Text(const QString &Value) { Memo.GetLines()->SetTextStr(Value); }
    QList<QPair<int, int>> Marks()
    {
        QList<QPair<int, int>> list;
        for (int i = 0; i < Memo.SearchMarks().GetCount(); ++i)
            list.append({Memo.SearchMarks().GetItems(i)->StartPos, Memo.SearchMarks().GetItems(i)->EndPos});
        return list;
    }
    // The dialog "closes" with Result.
    void Answer(TSyntFindDialog &Dialog, TModalResult Result)
    {
        // The handler gives the result in place of a shown dialog. Result is captured by value
        // because the handler is called after Answer has returned.
        Dialog.SetOnShowDialog(TMethod(QStringLiteral("Show"), std::function<TOnShowFindDialog>(
                                                                   [Result](QObject *, TModalResult &R) { R = Result; })));
    }
};

TEST_F(SyntDlg, FindCommandsSearchFromTheCaretWithoutWrapping)
{
    // The matches are 1 to 3, 4 to 6 and 7 to 9. A forward search leaves the caret behind its
    // match and a backward search in front of it, so that repeating the command moves on to the
    // next one.
    Text(QStringLiteral("xab ab ab"));
    Find.SetFindText(QStringLiteral("ab"));
    Memo.SetCaretOffset(0);
    Memo.ExecuteCommand(cmdFindFirst); // first = forward from the caret
    EXPECT_EQ(Memo.GetCaretOffset(), 3) << "after the b of the first match";
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{1, 3}}));
    Memo.ExecuteCommand(cmdSearchAgain);
    EXPECT_EQ(Memo.GetCaretOffset(), 6);
    Memo.ExecuteCommand(cmdFindNext);
    EXPECT_EQ(Memo.GetCaretOffset(), 9);
    EXPECT_TRUE(Prompts.Messages().isEmpty());

    Prompts << mrOk;
    Memo.ExecuteCommand(cmdSearchAgain);
    EXPECT_EQ(Prompts.Messages(), QStringList{QStringLiteral("Search string 'ab' not found.")});
    EXPECT_EQ(Prompts.Records()[0].Type, mtInformation);
    EXPECT_EQ(Memo.GetCaretOffset(), 9) << "no wrap to the start";

    Memo.ExecuteCommand(cmdFindLast); // last = backward from the caret
    EXPECT_EQ(Memo.GetCaretOffset(), 7) << "before the last match";
    Memo.ExecuteCommand(cmdFindPrevious);
    EXPECT_EQ(Memo.GetCaretOffset(), 4) << "a backward match is not found again from its own start";
    // cmdSearchAgain follows the flags: with ftBackward it goes on from 4 to the match at 1.
    Find.SetFlags(ftBackward);
    Memo.ExecuteCommand(cmdSearchAgain);
    EXPECT_EQ(Memo.GetCaretOffset(), 1);

    // The caret is at 1 and no match lies before it, so this search fails as well, now without a
    // message.
    Find.SetNoSearchMsg(QString());
    Memo.ExecuteCommand(cmdSearchAgain);
    EXPECT_EQ(Prompts.Messages().size(), 1) << "an empty message stays silent";
    EXPECT_TRUE(Prompts.Problems().isEmpty());
}

TEST_F(SyntDlg, NotFoundTextTakesTheSearchTextLiterally)
{
    Text(QStringLiteral("abc"));
    // The search text holds format signs of its own. It must be put in for the %s once and not be
    // read again as a format, and the lone % before the bracket must survive.
    Find.SetFindText(QStringLiteral("%d%s"));
    Find.SetNoSearchMsg(QStringLiteral("No %s here (100%)"));
    Prompts << mrOk;
    Memo.ExecuteCommand(cmdFindNext);
    EXPECT_EQ(Prompts.Messages(), QStringList{QStringLiteral("No %d%s here (100%)")});
}

TEST_F(SyntDlg, FindAllMarksEveryAcceptedMatch)
{
    Text(QStringLiteral("ab ab ab ab"));
    Find.SetFindText(QStringLiteral("ab"));
    // S counts from 1: the second match, at offset 3, arrives as 4. A refused match gets no mark
    // and the search goes on behind it.
    Find.SetOnFind(TMethod(QStringLiteral("OnFind"), std::function<TOnFindEvent>([](QObject *, int S, int, bool &Accept) {
                               Accept = S != 4; // refuses the second
                           })));
    Memo.ExecuteCommand(cmdFindAll);
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{0, 2}, {6, 8}, {9, 11}}));
    EXPECT_EQ(Memo.GetCaretOffset(), 2) << "the first match is the result";

    Find.SetOnFind(TMethod());
    // The first match is now shown by the selection and so gets no mark; three marks remain of
    // four matches.
    Find.SetSelectResult(true);
    Memo.ExecuteCommand(cmdFindAll);
    EXPECT_EQ(Memo.SelStart(), 0);
    EXPECT_EQ(Memo.SelLength(), 2);
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{3, 5}, {6, 8}, {9, 11}})) << "the others are marked";
}

TEST_F(SyntDlg, KeepSelectionKeepsTheSelectionWhileTheCaretMoves)
{
    Text(QStringLiteral("one two one"));
    Find.SetFindText(QStringLiteral("one"));
    Find.SetKeepSelection(true);
    Memo.SetCaretOffset(4);
    Memo.SetSelection(4, 3, true);
    ASSERT_EQ(Memo.SelLength(), 3);
    Memo.ExecuteCommand(cmdFindNext);
    EXPECT_EQ(Memo.GetCaretOffset(), 11);
    EXPECT_EQ(Memo.SelStart(), 4);
    EXPECT_EQ(Memo.SelLength(), 3);
    EXPECT_FALSE(Memo.Options().testFlag(soPersistentBlocks)) << "switched off again";
}

TEST_F(SyntDlg, FindSelectedTextOrWordAtTheCaret)
{
    Text(QStringLiteral("foo bar foo bar"));
    // The word around the caret becomes the find text. The search goes to the "bar" at 12, not to
    // the one the caret is in, and ends behind it at 15.
    Memo.SetCaretOffset(5); // in "bar"
    EXPECT_TRUE(Memo.CommandEnabled(607));
    Memo.ExecuteCommand(cmdFindWordNext);
    EXPECT_EQ(Find.FindText(), QStringLiteral("bar"));
    EXPECT_EQ(Memo.GetCaretOffset(), 15) << "the next bar";
    Memo.SetSelection(8, 3); // the second foo
    Memo.ExecuteCommand(cmdFindWordPrevious);
    EXPECT_EQ(Find.FindText(), QStringLiteral("foo"));
    EXPECT_EQ(Memo.GetCaretOffset(), 0) << "the previous foo";
}

TEST_F(SyntDlg, MarkCommandsClearAndStepWithWrapping)
{
    Text(QStringLiteral("ab ab ab"));
    Memo.SetOptionsEx(Memo.OptionsEx() | soKeepSearchMarks);
    EXPECT_FALSE(Memo.CommandEnabled(641));
    Find.SetFindText(QStringLiteral("ab"));
    Memo.ExecuteCommand(cmdFindAll);
    ASSERT_EQ(Marks().size(), 3);
    // The marks start at 0, 3 and 6, and stepping puts the caret on a start in both directions.
    Memo.SetCaretOffset(4); // inside the second mark
    Memo.ExecuteCommand(cmdNextSearch);
    EXPECT_EQ(Memo.GetCaretOffset(), 6) << "the mark holding the caret is skipped";
    Memo.ExecuteCommand(cmdNextSearch);
    EXPECT_EQ(Memo.GetCaretOffset(), 0) << "after the last comes the first";
    Memo.ExecuteCommand(cmdPreviousSearch);
    EXPECT_EQ(Memo.GetCaretOffset(), 6) << "before the first comes the last";
    Memo.ExecuteCommand(cmdPreviousSearch);
    EXPECT_EQ(Memo.GetCaretOffset(), 3);
    Memo.ExecuteCommand(cmdResetSearches);
    EXPECT_TRUE(Marks().isEmpty());
    EXPECT_FALSE(Memo.CommandEnabled(640));
}

TEST_F(SyntDlg, ExecuteSearchesTheScopeFromTheOrigin)
{
    Text(QStringLiteral("ab ab ab"));
    Find.SetFindText(QStringLiteral("ab"));
    Answer(Find, mrCancel);
    Memo.ExecuteCommand(cmdFindDialog);
    EXPECT_TRUE(Marks().isEmpty()) << "cancel searches nothing";
    EXPECT_TRUE(Prompts.Messages().isEmpty());

    Answer(Find, mrAll);
    // The match at 3 to 5 begins before the caret, so searching from the cursor leaves it out, as
    // well as the one at 0.
    Memo.SetCaretOffset(4);
    Memo.ExecuteCommand(cmdFindDialog);
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{6, 8}})) << "from the cursor: after the caret only";
    Find.SetFlags(ftEntireScope);
    Memo.ExecuteCommand(cmdFindDialog);
    EXPECT_EQ(Marks().size(), 3) << "entire scope";
    // With the entire scope the caret at 0 does not count: the backward search starts at the end
    // of the text and stops in front of the match at 6 to 8.
    Find.SetFlags(ftEntireScope | ftBackward);
    Answer(Find, mrOk);
    Memo.SetCaretOffset(0);
    Memo.ExecuteCommand(cmdFindDialog);
    EXPECT_EQ(Memo.GetCaretOffset(), 6) << "backward over the entire scope ends before the last";
}

TEST_F(SyntDlg, SelectionScopeNeverReportsAMatchOutsideIt)
{
    Text(QStringLiteral("abc abc abc"));
    Answer(Find, mrAll);
    Find.SetFindText(QStringLiteral("b\\w+"));
    Find.SetFlags(ftSelectedText | ftEntireScope | ftRegularExpr);
    Memo.SetSelection(1, 6); // "bc abc" minus the last c
    Memo.ExecuteCommand(cmdFindDialog);
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{1, 3}, {5, 7}})) << "the second match stops at the selection end";
    EXPECT_EQ(Memo.GetCaretOffset(), 3);

    Find.SetFindText(QStringLiteral("abc"));
    Find.SetFlags(ftSelectedText | ftEntireScope);
    // The selection runs from 1 to 10 and cuts the first and the last "abc"; the one at 4 to 7 is
    // left.
    Memo.SetSelection(1, 9);
    Memo.ExecuteCommand(cmdFindDialog);
    EXPECT_EQ(Memo.GetCaretOffset(), 7) << "only the abc lying wholly inside";
    EXPECT_TRUE(Marks().size() == 1);
}

TEST_F(SyntDlg, ColumnBlockIsSearchedLineByLine)
{
    Text(QStringLiteral("ab ab\nab ab\nab ab"));
    Memo.SetOptions(Memo.Options() | soEnableBlockSel);
    Answer(Find, mrAll);
    Find.SetFindText(QStringLiteral("ab"));
    Find.SetFlags(ftSelectedText);
    // The block takes columns 2 to 5 of the first two lines, which start at offsets 0 and 6. The
    // "ab" at 6 lies between the two matches in the text but outside the columns, so a search
    // through one continuous range would wrongly mark it.
    Memo.SetSelRect(QRect(QPoint(2, 0), QPoint(5, 1)));
    ASSERT_EQ(Memo.SelectionMode(), msColumn);
    Memo.ExecuteCommand(cmdFindDialog);
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{3, 5}, {9, 11}}));
}

TEST_F(SyntDlg, ReplaceAllReplacesEachOriginalMatchOnce)
{
    Answer(Replace, mrAll);
    for (const bool backward : {false, true}) {
        Text(QStringLiteral("a-a-a"));
        Replace.SetFindText(QStringLiteral("a"));
        Replace.SetReplaceText(QStringLiteral("aa"));
        Replace.SetFlags(ftEntireScope | (backward ? TSearchOptions(ftBackward) : TSearchOptions()));
        Memo.ExecuteCommand(cmdReplaceDialog);
        EXPECT_EQ(Memo.GetText(), QStringLiteral("aa-aa-aa")) << backward;
    }
    Text(QStringLiteral("a=b, cd=ef"));
    Replace.SetFindText(QStringLiteral("(\\w+)=(\\w+)"));
    // \1 and \2 stand for the bracketed parts: in "a=b" they are a and b, so it becomes "b=a".
    Replace.SetReplaceText(QStringLiteral("\\2=\\1"));
    Replace.SetFlags(ftRegularExpr | ftReplaceTemplate);
    Memo.ExecuteCommand(cmdReplaceAll);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("b=a, ef=cd"));
}

TEST_F(SyntDlg, ReplaceAllBackwardGivesWhatForwardGives)
{
    // Backwards the search reads the text only up to a little past the range it searches, while
    // forwards it reads on to the end: the results must not differ.
    const QString text = QStringLiteral("The fox follows a form.\r\nfo Fox, foxes: FOX fox\r\nab abc ab\r\n");
    // Replacements longer and shorter than the match shift the text behind them, and one expected
    // text serves both directions. In "growing" the case-sensitive search leaves Fox and FOX alone
    // but turns "foxes" into "wolf!es".
    const struct {
        const char *Name;
        QString Find, Replacement;
        TSearchOptions Flags;
        // The last line starts at offset 49, 25 for the first line and 24 for the second with
        // their line ends, so 49 and 5 select "ab ab" there. For whole words the second "ab" is
        // refused because "c" follows it outside the selection; the expression matches just the
        // "ab" inside and leaves the "c", giving "xc".
        int SelStart, SelLength; // a selection searched alone, or none
        QString Expected;
    } cases[] = {
        {"growing", "fox", "wolf!", ftCaseSensitive, 0, 0,
         "The wolf! follows a form.\r\nfo Fox, wolf!es: FOX wolf!\r\nab abc ab\r\n"},
        {"deleting, ignoring case", "fox", "", {}, 0, 0, "The  follows a form.\r\nfo , es:  \r\nab abc ab\r\n"},
        {"whole words", "ab", "x", ftCaseSensitive | ftWholeWordOnly, 0, 0,
         "The fox follows a form.\r\nfo Fox, foxes: FOX fox\r\nx abc x\r\n"},
        {"expression with a template", "\\b(fo\\w*)", "[\\1]", ftCaseSensitive | ftRegularExpr | ftReplaceTemplate, 0, 0,
         "The [fox] [follows] a [form].\r\n[fo] Fox, [foxes]: FOX [fox]\r\nab abc ab\r\n"},
        // "ab ab" of the last line selected: the word goes on behind the selection's end.
        {"whole words in a selection", "ab", "x", ftWholeWordOnly | ftSelectedText, 49, 5,
         "The fox follows a form.\r\nfo Fox, foxes: FOX fox\r\nx abc ab\r\n"},
        {"expression in a selection", "a\\w*", "x", ftRegularExpr | ftSelectedText, 49, 5,
         "The fox follows a form.\r\nfo Fox, foxes: FOX fox\r\nx xc ab\r\n"},
    };
    Answer(Replace, mrAll);
    for (const auto &c : cases) {
        for (const bool backward : {false, true}) {
            // The text is set anew and before the selection: the previous run has changed it, and
            // the offsets are counted in the original.
            Text(text);
            Memo.SetSelection(c.SelStart, c.SelLength);
            Replace.SetFindText(c.Find);
            Replace.SetReplaceText(c.Replacement);
            Replace.SetFlags(c.Flags | ftEntireScope | (backward ? TSearchOptions(ftBackward) : TSearchOptions()));
            Memo.ExecuteCommand(cmdReplaceDialog);
            EXPECT_EQ(Memo.GetText(), c.Expected) << c.Name << (backward ? " backwards" : " forwards");
        }
    }
}

TEST_F(SyntDlg, ReplaceForwardAndBackwardMovesTheCaretPastTheReplacement)
{
    Text(QStringLiteral("x a a"));
    Replace.SetFindText(QStringLiteral("a"));
    Replace.SetReplaceText(QStringLiteral("bbb"));
    Memo.SetCaretOffset(0);
    Memo.ExecuteCommand(cmdReplaceNext);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("x bbb a"));
    EXPECT_EQ(Memo.GetCaretOffset(), 5);
    // The last "a" is now at 6. Going backward, the caret ends at the start of the replacement, so
    // that another backward search goes on in front of the new text.
    Memo.SetCaretOffset(7);
    Memo.ExecuteCommand(cmdReplacePrevious);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("x bbb bbb"));
    EXPECT_EQ(Memo.GetCaretOffset(), 6);
}

TEST_F(SyntDlg, PromptAnswersDecideEachReplacement)
{
    struct Case {
        const char *Name;
        QList<TModalResult> Answers;
        const char *Result;
        int Asked;
    };
    // The last number counts the questions asked. After "cancel" the text already replaced stays;
    // "all" also replaces the match being asked about, so "no, all" changes three of four with two
    // questions.
    const Case cases[] = {
        {"yes, no, yes, yes", {mrYes, mrNo, mrYes, mrYes}, "X a X X", 4},
        {"cancel stops", {mrYes, mrCancel}, "X a a a", 2},
        {"all stops asking", {mrNo, mrAll}, "a X X X", 2},
    };
    for (const Case &c : cases) {
        // A new list for the case, so that Records starts from zero; its guard takes over from the
        // fixture's until the end of the round.
        TScriptedPrompts prompts;
        platform::TPromptsGuard guard(prompts);
        for (TModalResult answer : c.Answers)
            prompts << answer;
        Text(QStringLiteral("a a a a"));
        Replace.SetFindText(QStringLiteral("a"));
        Replace.SetReplaceText(QStringLiteral("X"));
        Replace.SetFlags(ftPromtOnReplace);
        Memo.SetCaretOffset(0);
        Memo.ExecuteCommand(cmdReplaceAll);
        EXPECT_EQ(Memo.GetText(), QString::fromUtf8(c.Result)) << c.Name;
        ASSERT_EQ(int(prompts.Records().size()), c.Asked) << c.Name;
        EXPECT_EQ(prompts.Records()[0].Text, QStringLiteral("Replace this occurence of 'a'?"));
        EXPECT_EQ(prompts.Records()[0].Buttons, mbYes | mbNo | mbCancel | mbAll);
        EXPECT_TRUE(prompts.Problems().isEmpty()) << c.Name;
    }
}

// The position depends on its arguments alone, so no control is needed. The box goes above the
// line when its top, match y minus 100, is greater than 0: at y 101 it stands at 1, at y 100 it
// goes below to 100 + 16 = 116. Across, x is held between the screen's left edge and its right
// edge minus 300, so 701 becomes 700.
TEST(SyntReplacePrompt, PositionFollowsTheMatchAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize box(300, 100);
    struct Case {
        const char *Name;
        QPoint Match;
        QPoint Expected;
    } cases[] = {
        {"room above: the box stands on the line's top", {200, 400}, {200, 300}},
        {"no room above: below the line", {200, 100}, {200, 116}},
        {"at the screen's top: below the line", {200, 0}, {200, 16}},
        {"one pixel of room above", {200, 101}, {200, 1}},
        {"at the right edge: flush with it", {750, 400}, {700, 300}},
        {"fitting to the right with a pixel to spare", {699, 400}, {699, 300}},
        {"a pixel short on the right: flush with the edge", {701, 400}, {700, 300}},
        {"left of the screen: at its edge", {-20, 400}, {0, 300}},
        {"near the top: below the line", {200, 50}, {200, 66}},
    };
    // 16 is the height of the line, added when the box goes below. On the short screen after the
    // loop that gives 50 + 16 = 66, too low for a box of 100 in a height of 150, so the box is
    // moved up to 50.
    for (const Case &c : cases)
        EXPECT_EQ(TSyntReplaceDialog::PromptPosition(c.Match, 16, box, screen), c.Expected) << c.Name;

    // A line so low that the box below it would run off the bottom edge, on a short screen.
    EXPECT_EQ(TSyntReplaceDialog::PromptPosition({10, 50}, 16, box, QRect(0, 0, 1000, 150)), QPoint(10, 50));
    // A second screen to the right keeps the box on that screen.
    EXPECT_EQ(TSyntReplaceDialog::PromptPosition({1900, 400}, 16, box, QRect(1000, 0, 1000, 800)),
              QPoint(1700, 300));
}

TEST_F(SyntDlg, PromptIsPlacedBesideTheMatchOnlyWithAutoPosPrompt)
{
    Text(QStringLiteral("x a\ny a\n"));
    Replace.SetFindText(QStringLiteral("a"));
    Replace.SetReplaceText(QStringLiteral("b"));
    Replace.SetFlags(ftPromtOnReplace | ftEntireScope);
    Prompts << mrNo << mrNo;
    Memo.SetCaretOffset(0);
    Memo.ExecuteCommand(cmdReplaceAll);
    ASSERT_EQ(Prompts.Records().size(), 2u);
    const QRect screen = Memo.screen()->geometry();
    for (int i = 0; i < 2; ++i) {
        const QPoint caret(2, i);
        const QPoint expected = TSyntReplaceDialog::PromptPosition(
            Memo.viewport()->mapToGlobal(Memo.CaretPosToPixel(caret)), Memo.GetSubLineHeightAt(caret),
            Prompts.PlacedSize(), screen);
        ASSERT_TRUE(Prompts.Records()[size_t(i)].Position.has_value());
        EXPECT_EQ(*Prompts.Records()[size_t(i)].Position, expected) << i;
    }

    Replace.SetAutoPosPrompt(false);
    Prompts << mrCancel;
    Memo.SetCaretOffset(0);
    Memo.ExecuteCommand(cmdReplaceNext);
    ASSERT_EQ(Prompts.Records().size(), 3u);
    EXPECT_FALSE(Prompts.Records()[2].Position.has_value()) << "centred by the service";
    EXPECT_EQ(Prompts.Records()[2].Text, QStringLiteral("Replace this occurence of 'a'?"));
    EXPECT_TRUE(Prompts.Problems().isEmpty());
}

TEST_F(SyntDlg, RefusedReplacementLeavesThatTextAndGoesOn)
{
    Text(QStringLiteral("a a a"));
    // Pos counts from 0 here. The first replacement makes "bb a a", which puts the second "a" at
    // 3; the third is then at 5 and is still replaced.
    Memo.SetOnBeforeDelete(TMethod(QStringLiteral("NoDelete"),
                                   std::function<TBeforeDeleteEvent>([](TCustomSyntaxMemo *, int &Pos, int &, bool &Accept) {
                                       if (Pos == 3) // the second a, after the first grew
                                           Accept = false;
                                   })));
    Replace.SetFindText(QStringLiteral("a"));
    Replace.SetReplaceText(QStringLiteral("bb"));
    Memo.ExecuteCommand(cmdReplaceAll);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("bb a bb"));
}

TEST_F(SyntDlg, ReplaceAllUndoesInOneStep)
{
    QString original;
    for (int i = 0; i < 1500; ++i)
        original += QStringLiteral("e-");
    Text(original);
    // The limit is lower than the 1500 replacements, so if they were undo steps of their own, the
    // text could not be brought back in full. A replacement adds one character, hence the size
    // plus 1500.
    Memo.SetUndoLimit(1000);
    Replace.SetFindText(QStringLiteral("e"));
    Replace.SetReplaceText(QStringLiteral("ee"));
    Memo.ExecuteCommand(cmdReplaceAll);
    EXPECT_EQ(Memo.GetText().size(), original.size() + 1500);
    Memo.Undo();
    EXPECT_EQ(Memo.GetText(), original);
    Memo.Redo();
    EXPECT_EQ(Memo.GetText().size(), original.size() + 1500);
}

TEST_F(SyntDlg, AnInvalidExpressionIsShownAndChangesNothing)
{
    Text(QStringLiteral("abc"));
    Replace.SetFindText(QStringLiteral("(ab"));
    Replace.SetReplaceText(QStringLiteral("x"));
    // As plain text "(ab" would merely not be found; as an expression its bracket is not closed,
    // and the error is shown through the prompts instead of leaving the command as an exception.
    Replace.SetFlags(ftRegularExpr);
    Memo.ExecuteCommand(cmdReplaceAll);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("abc"));
    EXPECT_EQ(Prompts.Messages(), QStringList{QStringLiteral("Do not closed sub expression")});
}

TEST_F(SyntDlg, HistoryKeepsOneCopyNewestFirst)
{
    Find.AddToHistory(QStringLiteral("one"));
    Find.AddToHistory(QStringLiteral("Two"));
    // "ONE" equals "one" without regard to case: the old entry goes and the new spelling is put in
    // front of "Two".
    Find.AddToHistory(QStringLiteral("ONE"));
    EXPECT_EQ(Find.History(), (QStringList{QStringLiteral("ONE"), QStringLiteral("Two")}));
}

TEST_F(SyntDlg, SearchRowsAreEnabledAsTheirComponentsAllow)
{
    Text(QStringLiteral("word"));
    EXPECT_TRUE(Memo.CommandEnabled(600));
    EXPECT_TRUE(Memo.CommandEnabled(610));
    EXPECT_FALSE(Memo.CommandEnabled(601)) << "no find text";
    EXPECT_FALSE(Memo.CommandEnabled(611));
    Find.SetFindText(QStringLiteral("w"));
    Replace.SetFindText(QStringLiteral("w"));
    EXPECT_TRUE(Memo.CommandEnabled(606));
    EXPECT_TRUE(Memo.CommandEnabled(616));
    Memo.SetReadOnly(true);
    EXPECT_FALSE(Memo.CommandEnabled(613)) << "read-only";
    EXPECT_TRUE(Memo.CommandEnabled(603));
    Memo.SetCaretOffset(0);
    EXPECT_TRUE(Memo.CommandEnabled(607));
    Text(QStringLiteral("  "));
    Memo.SetCaretOffset(1);
    EXPECT_FALSE(Memo.CommandEnabled(608)) << "no word, no selection";
    EXPECT_FALSE(Memo.CommandEnabled(640));
    // Without a control the components no longer serve the memo, so even the rows that needed no
    // find text are disabled.
    Find.SetControl(nullptr);
    Replace.SetControl(nullptr);
    EXPECT_FALSE(Memo.CommandEnabled(600));
    EXPECT_FALSE(Memo.CommandEnabled(610));
}

} // namespace
