// Selected text, column blocks, trimming, copying settings between controls and the text area.

#include "SyntMemoTestSupport.h"

#include "vxMemoStrings.h"

#include <gtest/gtest.h>

namespace {

// Sets up a bare memo with no lexer and checks what its public calls answer: text taken from
// stream and block selections, edits to the text and its undo records, and settings that affect
// one another. Positions are character offsets in which CR LF counts as two, while points hold a
// column in x and a line in y, both from 0. Handlers are installed on the same memo within a test,
// so later steps run with whatever the earlier ones left set.
class SyntMemoText : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
};

TEST_F(SyntMemoText, ColumnBlocksTakeEveryLinePartWithALineBreak)
{
    // Tab stop 4: "\tab" shows as columns 0-3 for the tab, then a at 4, b at 5.
    Memo.GetLines()->SetTextStr(QStringLiteral("abcdefgh\r\n\tabcd\r\nab\r\n\r\nxy\tz"));
    struct Case {
        QRect Block;
        const char *Expected;
    } cases[] = {
        // Columns 1 to 5 of each line: a tab straddling the left edge is taken whole.
        {QRect(QPoint(1, 0), QPoint(5, 4)), "bcde\r\n\ta\r\nb\r\n\r\ny\tz\r\n"},
        // Past every line end: empty parts, each followed by CR LF.
        {QRect(QPoint(10, 1), QPoint(12, 3)), "\r\n\r\n\r\n"},
        // Columns inside the tab of line 4 ("xy" then a tab to 4): the tab.
        {QRect(QPoint(3, 4), QPoint(4, 4)), "\t\r\n"},
    };
    for (const Case &c : cases) {
        Memo.SetSelRect(c.Block);
        EXPECT_EQ(Memo.SelectionMode(), msColumn);
        EXPECT_EQ(Memo.GetSelText(), QString::fromLatin1(c.Expected)) << c.Block.left() << "," << c.Block.top();
    }
}

TEST_F(SyntMemoText, SetSelRectSwapsReversedCorners)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("abcdef\r\nabcdef\r\nabcdef"));
    int changes = 0;
    Memo.SetOnSelectionChanged(TMethod(QStringLiteral("Sel"), std::function<TMemoNotifyEvent>([&](TCustomSyntaxMemo *) { ++changes; })));
    QRect reversed;
    // The corners go in as left 5, top 2, right 1, bottom 0, and setCoords keeps them in that
    // reversed order.
    reversed.setCoords(5, 2, 1, 0);
    Memo.SetSelRect(reversed);
    EXPECT_EQ(Memo.SelRect().left(), 1);
    EXPECT_EQ(Memo.SelRect().right(), 5);
    EXPECT_EQ(Memo.SelRect().top(), 0);
    EXPECT_EQ(Memo.SelRect().bottom(), 2);
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("bcde\r\nbcde\r\nbcde\r\n"));
    // Swapping the corners and switching to column mode must reach the handler as one change, and
    // the update count must be back at 0 afterwards.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Memo.UpdateCount(), 0);

    // Without block selection the mode is refused.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soEnableBlockSel));
    EXPECT_EQ(Memo.SelectionMode(), msNone);
    Memo.SetSelRect(reversed);
    EXPECT_EQ(Memo.SelectionMode(), msNone);
    EXPECT_EQ(Memo.GetSelText(), QString());
}

TEST_F(SyntMemoText, StreamSelectionText)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(Memo.GetSelText(), QString());
    // The arguments are start and length: four characters from offset 2 are e, CR, LF and t.
    Memo.SetSelection(2, 4);
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("e\r\nt"));
    // The text is 8 characters long, so from offset 6 only 2 of the 100 remain.
    Memo.SetSelection(6, 100); // cut to the text
    EXPECT_EQ(Memo.SelLength(), 2);
}

TEST_F(SyntMemoText, TrimTrailingBlanksWithAndWithoutUndo)
{
    const QString text = QStringLiteral("a  \r\nb\t\r\n   \r\nc");
    Memo.GetLines()->SetTextStr(text);
    Memo.GetLines()->AddUndo(ukInsert, QStringLiteral("x"), QString(), 0, false); // history to keep or lose
    Memo.TrimTrailingBlanks(true);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("a\r\nb\r\n\r\nc"));
    // The record added by hand plus one deletion for each of the three lines that end in blanks;
    // "c" has none and adds no record.
    ASSERT_EQ(Memo.GetLines()->UndoCount(), 4);
    // Last line first, each a delete record of its blanks, all in one group.
    EXPECT_EQ(Memo.GetLines()->UndoItem(1).Kind, ukDelete);
    EXPECT_EQ(Memo.GetLines()->UndoItem(1).DeletedText, QStringLiteral("   "));
    EXPECT_EQ(Memo.GetLines()->UndoItem(3).DeletedText, QStringLiteral("  "));
    EXPECT_EQ(Memo.GetLines()->UndoItem(3).Position, 1);
    // One shared group lets the three deletions be undone as a single step.
    EXPECT_EQ(Memo.GetLines()->UndoItem(1).Group, Memo.GetLines()->UndoItem(3).Group);

    Memo.GetLines()->SetTextStr(text);
    Memo.GetLines()->AddUndo(ukInsert, QStringLiteral("x"), QString(), 0, false);
    Memo.TrimTrailingBlanks(false);
    EXPECT_EQ(Memo.GetText(), QStringLiteral("a\r\nb\r\n\r\nc"));
    // Without undo the earlier record is lost too. Its offset was taken from a text that has since
    // changed.
    EXPECT_EQ(Memo.GetLines()->UndoCount(), 0);

    Memo.GetLines()->SetTextStr(text);
    // Read-only stops the trimming even when no undo is asked for, and the text keeps its blanks.
    Memo.SetReadOnly(true);
    Memo.TrimTrailingBlanks(false);
    EXPECT_EQ(Memo.GetText(), text);
}

// Settings on the source are moved away from what a new memo has, for example gutter width 44
// against 30, so that a setting Assign leaves out shows up as a failed check.
TEST_F(SyntMemoText, AssignCopiesTheSettingsOfAnotherControl)
{
    TSyntAnalyzer lexer;
    TSyntaxMemo source;
    source.SetReplaceMode(true);
    source.SetUndoLimit(55);
    source.SetSyntaxAnalyzer(&lexer);
    source.TabList()->SetAsString(QStringLiteral("3 7"));
    source.SetTabMode(tmTabChar);
    source.LineNumbers()->SetFirstLineNumber(0);
    source.Gutter()->SetWidth(44);
    source.SetShowRightMargin(false);
    source.SetRightMargin(100);
    source.SetRightMarginColor(clRed);
    source.NonPrinted()->SetVisible(true);
    source.SetScrollBars(ssVertical);
    // Replaces the whole option set, so the comparison after Assign also shows that options the
    // target had before are gone.
    source.SetOptions(TSyntaxMemoOptions(soGroupUndo));
    source.SetCursor(-3);
    source.SetColor(clYellow);
    source.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    source.SetWordWrap(true); // not in the list: stays

    Memo.Assign(&source);
    EXPECT_TRUE(Memo.ReplaceMode());
    EXPECT_EQ(Memo.UndoLimit(), 55);
    EXPECT_EQ(Memo.SyntaxAnalyzer(), &lexer);
    // Asserted first because a control without a client analyzer would also differ from the
    // source's and so pass the next check.
    ASSERT_NE(Memo.GetClientAnalyzer(), nullptr);
    EXPECT_NE(Memo.GetClientAnalyzer(), source.GetClientAnalyzer()) << "a client analyzer of its own";
    EXPECT_EQ(Memo.TabList()->AsString(), QStringLiteral("3 7"));
    EXPECT_EQ(Memo.TabMode(), tmTabChar);
    EXPECT_EQ(Memo.LineNumbers()->FirstLineNumber(), 0);
    EXPECT_EQ(Memo.Gutter()->Width(), 44);
    EXPECT_FALSE(Memo.ShowRightMargin());
    EXPECT_EQ(Memo.RightMargin(), 100);
    EXPECT_EQ(Memo.RightMarginColor(), clRed);
    EXPECT_TRUE(Memo.NonPrinted()->Visible());
    EXPECT_EQ(Memo.ScrollBars(), ssVertical);
    EXPECT_EQ(Memo.Options(), TSyntaxMemoOptions(soGroupUndo));
    EXPECT_EQ(Memo.Cursor(), -3);
    EXPECT_EQ(Memo.Color(), clYellow);
    EXPECT_EQ(Memo.Font()->Name(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_FALSE(Memo.WordWrap());

    QObject stranger;
    try {
        Memo.Assign(&stranger);
        // Reached only if Assign returns normally. A source of an unsupported class has to raise
        // EConvertError instead.
        ADD_FAILURE() << "assigned from a QObject";
    } catch (const EConvertError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot assign"))) << error.Message().toStdString();
    }
}

TEST_F(SyntMemoText, TheTextAreaStartsRightOfMarginAndGutterAndBelowTheRuler)
{
    // Text margin 2, gutter 30 with its 2-pixel separator.
    EXPECT_EQ(Memo.TextLeft(), 34);
    EXPECT_EQ(Memo.TextTop(), 0);
    // Left is the text margin plus the gutter width plus 2 for the separator: 5 + 30 + 2 = 37. A
    // hidden gutter or one of width 0 takes its separator with it, leaving 5. The ruler's height
    // counts only while it is visible.
    struct Case {
        int TextMargin, GutterWidth;
        bool GutterVisible, Separator, Ruler;
        int RulerHeight, Left, Top;
    } cases[] = {
        {5, 30, true, true, false, 17, 37, 0},
        {5, 30, true, false, false, 17, 35, 0},
        {5, 30, false, true, false, 17, 5, 0},
        {5, 0, true, true, false, 17, 5, 0},
        {2, 20, true, true, true, 17, 24, 17},
        {2, 20, true, true, true, 25, 24, 25},
    };
    // The same memo serves all the cases, so each one sets every value instead of relying on
    // defaults.
    for (const Case &c : cases) {
        Memo.SetTextMargin(c.TextMargin);
        Memo.Gutter()->SetWidth(c.GutterWidth);
        Memo.Gutter()->SetVisible(c.GutterVisible);
        Memo.Gutter()->SetShowSeparator(c.Separator);
        Memo.HorzRuler()->SetVisible(c.Ruler);
        Memo.HorzRuler()->SetHeight(c.RulerHeight);
        EXPECT_EQ(Memo.TextLeft(), c.Left);
        EXPECT_EQ(Memo.TextTop(), c.Top);
    }
}

TEST_F(SyntMemoText, OptionsThatChangeTheSelection)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("abc\r\ndef"));
    Memo.SetSelRect(QRect(QPoint(0, 0), QPoint(2, 1)));
    ASSERT_EQ(Memo.SelectionMode(), msColumn);
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soEnableBlockSel));
    EXPECT_EQ(Memo.SelectionMode(), msNone);

    Memo.SetOptions(Memo.Options() | soDisableSelection);
    Memo.SetSelection(1, 3);
    // The call is ignored without an error, and the selection stays empty.
    EXPECT_EQ(Memo.SelLength(), 0);

    // Keeping the caret in the text clamps it at once.
    Memo.SetCaretPos(QPoint(10, 1));
    EXPECT_EQ(Memo.CaretPos(), QPoint(10, 1));
    Memo.SetOptions(Memo.Options() | soKeepCaretInText);
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 1));
}

TEST_F(SyntMemoText, ReadOnlyLivesWithTheDocument)
{
    TSyntTextSource source;
    Memo.SetTextSource(&source);
    // With a source attached the flag is stored in the source, so any memo on that document is
    // bound by it.
    Memo.SetReadOnly(true);
    EXPECT_TRUE(source.ReadOnly());
    EXPECT_FALSE(Memo.CanInsertText(0));
    EXPECT_FALSE(Memo.CanDeleteText(0, 1));
    int pos = 0;
    QString text = QStringLiteral("x");
    EXPECT_FALSE(Memo.DoBeforeInsert(pos, text));
    // Detaching takes the read-only state away with the document, and it also happens before the
    // local source is destroyed.
    Memo.SetTextSource(nullptr);
    EXPECT_FALSE(Memo.ReadOnly());

    // OnBeforeInsert sees the preset answer and may change all of it.
    Memo.SetOnBeforeInsert(TMethod(QStringLiteral("Before"), std::function<TBeforeInsertEvent>(
                                                                 [](TCustomSyntaxMemo *, int &Pos, QString &S, bool &Accept) {
                                                                     EXPECT_TRUE(Accept);
                                                                     Pos = 7;
                                                                     S = S.toUpper();
                                                                 })));
    // The same pos and text go in again, now accepted. The handler's changes come back through the
    // references, and 7 is passed on as it is although the call started from 0.
    EXPECT_TRUE(Memo.DoBeforeInsert(pos, text));
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(text, QStringLiteral("X"));
}

TEST_F(SyntMemoText, TheAnswersOfAnEditControl)
{
    Memo.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    EXPECT_EQ(Memo.LineCount(), 3);
    EXPECT_EQ(Memo.LineIndex(2), 10);
    EXPECT_EQ(Memo.LineIndex(3), 0);
    EXPECT_EQ(Memo.LineFromPos(6), 1);
    Memo.SetCaretPos(QPoint(1, 2));
    EXPECT_EQ(Memo.LineFromPos(-1), 2);
    EXPECT_EQ(Memo.LineIndex(-1), 10);
    EXPECT_EQ(Memo.GetCaretOffset(), 11);
    Memo.SetCaretOffset(5);
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 1));
    Memo.SelectAll();
    EXPECT_EQ(Memo.GetSelText(), Memo.GetText());
}

TEST_F(SyntMemoText, OverridableStepsAskTheirEvents)
{
    EXPECT_TRUE(Memo.IsWordChar(QLatin1Char('a')));
    EXPECT_FALSE(Memo.IsWordChar(QLatin1Char('-')));
    // The handler receives the built-in answer in IsWord and combines it with its own, so letters
    // stay word characters while the dash is added.
    Memo.SetOnCheckChar(TMethod(QStringLiteral("Dash"), std::function<void(QObject *, char16_t, bool &)>(
                                                            [](QObject *, char16_t C, bool &IsWord) { IsWord = IsWord || C == u'-'; })));
    EXPECT_TRUE(Memo.IsWordChar(QLatin1Char('-')));

    Memo.SetOnGetGutterImage(TMethod(QStringLiteral("Images"), std::function<TGetGutterImageEvent>(
                                                                   [](TCustomSyntaxMemo *, int Line, TGutterObjectList &List) {
                                                                       auto *object = new TGutterObject;
                                                                       object->SetImageIndex(Line);
                                                                       List.Add(object);
                                                                   })));
    {
        TGutterObjectList list;
        Memo.DoGetGutterImage(3, list);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->ImageIndex(), 3);
    } // the list frees the object it was handed

    // Line numbers by style; the handler has the last word.
    Memo.SetText(QString(QStringLiteral("x\r\n")).repeated(30));
    // Lines count from 0 and the shown numbers from 1. lsBDS writes 10 in full, puts "-" at 5 and
    // "." at 4; lsEach5 writes 5 and puts "." at 6.
    struct Case {
        TLineNumbers::TLineNumberingStyle Style;
        int Line;
        const char *Text;
    } cases[] = {
        {TLineNumbers::lsDefault, 3, "4"}, {TLineNumbers::lsBDS, 3, "."},  {TLineNumbers::lsBDS, 4, "-"},
        {TLineNumbers::lsBDS, 9, "10"},   {TLineNumbers::lsBDS, 0, "1"},  {TLineNumbers::lsEach5, 4, "5"},
        {TLineNumbers::lsEach5, 5, "."},  {TLineNumbers::lsOnlyCurent, 5, ""}, {TLineNumbers::lsOnlyCurent, 0, "1"},
    };
    Memo.SetCaretPos(QPoint(0, 0));
    for (const Case &c : cases) {
        Memo.LineNumbers()->SetNumberingStyle(c.Style);
        QString text;
        Memo.GetLineNumberStr(c.Line, text);
        EXPECT_EQ(text, QString::fromLatin1(c.Text)) << c.Style << " line " << c.Line;
    }
    Memo.LineNumbers()->SetNumberingStyle(TLineNumbers::lsDefault);
    // Numbering starts at the fifth line, so index 3 gets an empty string and index 4 shows "1".
    Memo.LineNumbers()->SetNumberingStart(5);
    QString text;
    Memo.GetLineNumberStr(3, text);
    EXPECT_EQ(text, QString());
    Memo.GetLineNumberStr(4, text);
    EXPECT_EQ(text, QStringLiteral("1"));
    Memo.SetOnGetLineNumberStr(TMethod(QStringLiteral("Roman"), std::function<TGetLineNumberStringEvent>(
                                                                    [](TCustomSyntaxMemo *, int, QString &Number) { Number = QStringLiteral("i"); })));
    // The handler runs after the built-in number has been worked out and replaces the "1" seen
    // just before.
    Memo.GetLineNumberStr(4, text);
    EXPECT_EQ(text, QStringLiteral("i"));
}

} // namespace
