// The caret and the selection: SetCaretPos and its validation, the selection following the caret
// in each mode, the navigation commands of the three ranges, word positions and the enabling of
// the navigation rows.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalStyles.h"

#include <gtest/gtest.h>

namespace {

// A view of a fixed size: five text lines and ten columns.
class FixedView : public TSyntaxMemo {
protected:
    int VisibleLineCount() const override { return 5; }
    // Commands 11 and 12 move by this many columns: from column 1 to 11 and back.
    int VisibleColumnCount() const override { return 10; }
};

// Fixture for the navigation tests. Run executes a command by its number and returns the caret.
// The numbers come in three ranges: the plain one moves, plus 100 extends the selection, plus 200
// extends a column block, so 4, 104 and 204 are the same step down. The two counters are raised by
// the editor's events and are reset by the test that reads them.
class SyntMemoNavigation : public memotest::WithApp, public ::testing::Test {
private:
    // Must stay declared ahead of Memo: members are destroyed in reverse order, and the handler
    // set by HiddenRun gives the editor this object's address.
    TSyntaxFormat FHidden; // outlives the control that asks for it

protected:
    FixedView Memo;
    int CaretEvents = 0;
    int SelectionEvents = 0;

    void SetUp() override
    {
        // The column commands of the 200 range are tested on this fixture, so block selection is
        // allowed from the start.
        Memo.SetOptions(Memo.Options() | soEnableBlockSel);
        Memo.SetOnCaretPosChanged(TMethod(QStringLiteral("Caret"), std::function<TMemoNotifyEvent>([this](TCustomSyntaxMemo *) {
                                              ++CaretEvents;
                                          })));
        Memo.SetOnSelectionChanged(TMethod(QStringLiteral("Sel"), std::function<TMemoNotifyEvent>([this](TCustomSyntaxMemo *) {
                                               ++SelectionEvents;
                                           })));
    }
    void Text(const char *Value) { Memo.GetLines()->SetTextStr(QString::fromUtf8(Value)); }
    // Adds first and removes second, so a flag passed in both ends up off.
    void Options(TSyntaxMemoOptions Add, TSyntaxMemoOptions Remove = {})
    {
        Memo.SetOptions((Memo.Options() | Add) & ~Remove);
    }
    QPoint Run(int Command, const QVariant &Data = QVariant())
    {
        Memo.ExecuteCommand(Command, Data);
        return Memo.CaretPos();
    }
    // Characters in [From, To) have a hidden style.
    void HiddenRun(int From, int To)
    {
        FHidden.SetFormatFlags(TSyntaxFormat::ffHidden);
        FHidden.SetHidden(true);
        Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("Hidden"), std::function<TGetStyleEntryEvent>(
                                                                      [this, From, To](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
                                                                          // Pos is an offset in the text. Inside the range the
                                                                          // handler adds the style and sets Next to the end of
                                                                          // the run; outside it leaves both arguments as they
                                                                          // came.
                                                                          if (Pos >= From && Pos < To) {
                                                                              AddStyleEntry(*List, &FHidden, From, To);
                                                                              Next = To;
                                                                          }
                                                                      })));
    }
};

TEST_F(SyntMemoNavigation, SetCaretPosValidatesItsTarget)
{
    Text("short\r\na longer line\r\n\r\nend");
    struct Case {
        QPoint Target;
        TSyntaxMemoOptions Options;
        bool Virtual;
        QPoint Expected;
    } cases[] = {
        {{-3, -2}, {}, false, {0, 0}},
        {{2, 9}, {}, false, {2, 3}},           // a line past the last becomes the last
        {{2, 9}, {}, true, {2, 9}},            // unless the caret may stand anywhere
        {{40, 1}, {}, false, {40, 1}},         // columns past the end are kept
        {{40, 1}, soKeepCaretInText, false, {13, 1}},
        {{4, 2}, soKeepCaretInText, false, {0, 2}},
    };
    for (const Case &c : cases) {
        // The flag is cleared before the row's own options are added, so no row inherits it from
        // the one before.
        Memo.SetOptions((Memo.Options() & ~TSyntaxMemoOptions(soKeepCaretInText)) | c.Options);
        Memo.SetOptionsEx(c.Virtual ? Memo.OptionsEx() | soVirtualCaretPos : Memo.OptionsEx() & ~TSyntaxMemoOptionsEx(soVirtualCaretPos));
        // Starts each row from the origin, so that the result depends on the target alone and not
        // on where the previous row ended.
        Memo.SetCaretPos(QPoint(0, 0));
        Memo.SetCaretPos(c.Target);
        EXPECT_EQ(Memo.CaretPos(), c.Expected) << c.Target.x() << "," << c.Target.y();
    }
    Memo.SetOptionsEx(Memo.OptionsEx() & ~TSyntaxMemoOptionsEx(soVirtualCaretPos));
    Memo.SetMultiLine(false);
    Memo.SetCaretPos(QPoint(1, 2));
    EXPECT_EQ(Memo.CaretPos().y(), 0);
}

TEST_F(SyntMemoNavigation, HiddenTextAndSurrogatePairsAreSteppedOver)
{
    Memo.GetLines()->SetTextStr(QString::fromUtf8("ab😀cdefgh"));
    // Into a pair: forward past it, backward in front of it.
    Memo.SetCaretPos(QPoint(0, 0));
    // The pair takes columns 2 and 3, so column 3 lies between its halves. The way out depends on
    // where the caret comes from: from 0 it goes on to 4, and from 4, below, back to 2.
    Memo.SetCaretPos(QPoint(3, 0));
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 0));
    Memo.SetCaretPos(QPoint(3, 0));
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 0));
    EXPECT_EQ(Run(2), QPoint(4, 0)) << "Right steps over the pair";
    EXPECT_EQ(Run(1), QPoint(2, 0)) << "Left steps over the pair";

    HiddenRun(5, 8); // "def": the caret never stands in front of a hidden character
    Memo.SetCaretPos(QPoint(5, 0));
    EXPECT_EQ(Memo.CaretPos(), QPoint(8, 0));
    // Columns 7, 6 and 5 each stand in front of a hidden character, so one step left from 8 ends
    // at 4.
    EXPECT_EQ(Run(1), QPoint(4, 0)) << "backward over the hidden run";
    EXPECT_EQ(Run(2), QPoint(8, 0)) << "forward over it";
}

TEST_F(SyntMemoNavigation, TheSelectionFollowsTheCaretInEachMode)
{
    Text("abcdef\r\nab\r\nabcdefgh");
    Memo.SetCaretPos(QPoint(2, 0));
    // Placing the caret raised the counters already. Reset here, they show that one command tells
    // each event once.
    CaretEvents = SelectionEvents = 0;
    Run(104); // Shift+Down
    EXPECT_EQ(CaretEvents, 1);
    EXPECT_EQ(SelectionEvents, 1);
    EXPECT_EQ(Memo.SelectionMode(), msNormal);
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("cdef\r\nab"));
    Run(4); // a plain move drops it
    EXPECT_FALSE(Memo.HasSelection());

    // A column block from the anchor to the caret, past a short line.
    Memo.SetCaretPos(QPoint(1, 0));
    Run(202);
    Run(202);
    Run(204);
    Run(204);
    EXPECT_EQ(Memo.SelectionMode(), msColumn);
    EXPECT_EQ(Memo.SelRect(), QRect(QPoint(1, 0), QPoint(3, 2)));
    // Columns 1 to 3 of each line: "ab" has only its b there, so that row is shorter. Each row
    // ends with a line break, the last one too.
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("bc\r\nb\r\nbc\r\n"));
    Options(soGreedySelect);
    Run(202);
    // The caret stands at column 4 after this step; greedy selection takes the character under it
    // as well, which gives 5.
    EXPECT_EQ(Memo.SelRect().right(), 5) << "the column under the caret is included";
    Options({}, soGreedySelect);

    // With soKeepSelMode, after the column mode is chosen plain arrows extend the block.
    Options(soKeepSelMode);
    Memo.ExecuteCommand(cmdResetSelection);
    Memo.SetCaretPos(QPoint(0, 0));
    Memo.ExecuteCommand(cmdColumnSelect);
    Run(2);
    Run(4);
    EXPECT_EQ(Memo.SelectionMode(), msColumn);
    EXPECT_EQ(Memo.SelRect(), QRect(QPoint(0, 0), QPoint(1, 1)));
    Options({}, soKeepSelMode);

    // Line mode selects whole lines.
    Memo.ExecuteCommand(cmdNormalSelect);
    Memo.ExecuteCommand(cmdLineSelect);
    Memo.SetCaretPos(QPoint(1, 0));
    Options(soKeepSelMode);
    Run(4);
    EXPECT_EQ(Memo.SelStart(), 0);
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("abcdef\r\n"));
    Options({}, soKeepSelMode);

    // Persistent blocks survive a plain move.
    Memo.ExecuteCommand(cmdNormalSelect);
    Options(soPersistentBlocks);
    Memo.SetSelection(0, 3);
    Run(4);
    EXPECT_EQ(Memo.SelLength(), 3);
}

TEST_F(SyntMemoNavigation, AColumnBlockMayTakeTheCaretPastALineEnd)
{
    Text("abcdef\r\nab\r\nabcdef");
    Options(soKeepCaretInText);
    Memo.SetCaretPos(QPoint(4, 0));
    // soKeepCaretInText is on and "ab" ends at column 2, yet the caret keeps column 4. A block
    // must be able to pass a shorter line without losing its width.
    EXPECT_EQ(Run(204), QPoint(4, 1)) << "extending a column block";
    EXPECT_EQ(Memo.SelRect(), QRect(QPoint(4, 0), QPoint(4, 1)));
    EXPECT_EQ(Run(104), QPoint(4, 2)) << "the remembered column";
    Memo.SetCaretPos(QPoint(4, 0));
    // A plain Down is held to the text: column 4 becomes 2, the end of "ab".
    EXPECT_EQ(Run(4), QPoint(2, 1)) << "so does a plain move";
}

TEST_F(SyntMemoNavigation, SearchMarksGoWithACaretMoveUnlessKept)
{
    Text("abc abc");
    Memo.SearchMarks().Add(std::make_unique<TRange>(0, 3));
    Memo.SetOptionsEx(Memo.OptionsEx() | soKeepSearchMarks);
    Memo.SetCaretPos(QPoint(2, 0));
    EXPECT_EQ(Memo.SearchMarks().GetCount(), 1);
    Memo.SetOptionsEx(Memo.OptionsEx() & ~TSyntaxMemoOptionsEx(soKeepSearchMarks));
    // A move to another column, 2 to 3, so the caret really changes. The move before it was just
    // as real, but the marks were to be kept.
    Memo.SetCaretPos(QPoint(3, 0));
    EXPECT_EQ(Memo.SearchMarks().GetCount(), 0);
}

TEST_F(SyntMemoNavigation, EachMoveOnAFixtureOfLines)
{
    // The lines are 12, 2, 0, 23 and 5 characters long. The tab, the empty line and the trailing
    // blanks are there for the cases that need them.
    Text("  first line\r\n\tx\r\n\r\na much longer line here\r\nend  ");
    Options(soKeepCaretInText);
    // Some rows show two stages of one command. 18 goes from column 6 to the first non-blank at 2,
    // and from there to 0; 19 goes behind the last non-blank at 3, then to the line end at 5. Rows
    // whose From equals To show that a command with nowhere to go leaves the caret alone.
    struct Case {
        QPoint From;
        int Command;
        QPoint To;
    } cases[] = {
        {{3, 0}, 1, {2, 0}},   {{0, 1}, 1, {12, 0}},  {{0, 0}, 1, {0, 0}},  {{12, 0}, 2, {0, 1}},  {{3, 4}, 2, {4, 4}},
        {{5, 4}, 2, {5, 4}},   {{5, 0}, 3, {5, 0}},   {{5, 0}, 4, {2, 1}} /* display column 5: behind the x */,
        {{8, 0}, 5, {2, 0}},   {{2, 0}, 5, {0, 0}},   {{0, 3}, 5, {0, 2}},  {{2, 0}, 6, {8, 0}},  {{8, 0}, 6, {12, 0}}, {{12, 0}, 6, {1, 1}},
        {{4, 4}, 6, {5, 4}},   {{5, 4}, 6, {5, 4}},   {{6, 3}, 7, {0, 3}},  {{0, 3}, 8, {23, 3}},
        {{0, 4}, 10, {0, 4}},  {{0, 0}, 10, {0, 4}},  {{0, 4}, 9, {0, 0}},
        {{1, 3}, 11, {11, 3}}, {{11, 3}, 12, {1, 3}}, {{5, 4}, 16, {5, 4}}, {{3, 3}, 15, {0, 0}},
        {{6, 0}, 18, {2, 0}},  {{2, 0}, 18, {0, 0}},  {{0, 4}, 19, {3, 4}}, {{3, 4}, 19, {5, 4}},
        {{0, 1}, 20, {12, 0}}, {{0, 3}, 17, {0, 3}},
    };
    for (const Case &c : cases) {
        Memo.SetCaretPos(c.From);
        EXPECT_EQ(Run(c.Command), c.To) << "command " << c.Command << " from " << c.From.x() << "," << c.From.y();
    }
    // Command 17 takes its target from Data. Without Data, as in the last row of the table, the
    // caret stays.
    EXPECT_EQ(Run(17, QPoint(2, 1)), QPoint(2, 1));
    // 1 and 20 at column 1: one left.
    Memo.SetCaretPos(QPoint(1, 1));
    EXPECT_EQ(Run(20), QPoint(0, 1));
}

TEST_F(SyntMemoNavigation, VerticalMovesKeepTheirDisplayColumn)
{
    Text("a long line\r\nab\r\n\r\nanother line");
    Options(soKeepCaretInText);
    Memo.SetCaretPos(QPoint(8, 0));
    // The remembered column is 8, but the caret can stand only where the line has text: 2 on "ab",
    // 0 on the empty line.
    EXPECT_EQ(Run(4), QPoint(2, 1));
    EXPECT_EQ(Run(4), QPoint(0, 2));
    EXPECT_EQ(Run(4), QPoint(8, 3)) << "the column of the first line comes back";
    EXPECT_EQ(Run(3), QPoint(0, 2));
    Run(1); // any other move forgets it
    Memo.SetCaretPos(QPoint(1, 1));
    // Up gives column 1, where the caret was put, and not the 8 remembered earlier.
    EXPECT_EQ(Run(3), QPoint(1, 0));

    // Page moves go by the visible lines - 1 and take the view with them.
    Text("0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11");
    Memo.SetCaretPos(QPoint(0, 0));
    EXPECT_EQ(Run(10), QPoint(0, 4));
    // The view moves by the same four lines as the caret, so the caret keeps its place on the
    // screen.
    EXPECT_EQ(Memo.TopLine(), 4);
    EXPECT_EQ(Run(10), QPoint(0, 8));
    EXPECT_EQ(Run(9), QPoint(0, 4));
    EXPECT_EQ(Memo.TopLine(), 4);
    EXPECT_EQ(Run(13), QPoint(0, 4));
    EXPECT_EQ(Run(14), QPoint(0, 8));
}

TEST_F(SyntMemoNavigation, SelectingRangesExtendAndFirstCharToggles)
{
    Text("    text here");
    Memo.SetCaretPos(QPoint(9, 0));
    Run(118);
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 0));
    // The anchor is column 9, where the caret was set. It stays there through the three commands,
    // so the first two select to its left and the last one selects to its right, up to column 13.
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("text "));
    Run(118);
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 0));
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("    text "));
    Run(119); // from the anchor to behind the last non-blank
    EXPECT_EQ(Memo.GetSelText(), QStringLiteral("here"));
}

TEST_F(SyntMemoNavigation, WordPositionsAcrossLineEnds)
{
    Text("foo bar\r\n  baz\r\nq");
    struct Case {
        QPoint From, Left, Right;
    } cases[] = {
        {{0, 0}, {0, 0}, {4, 0}},
        {{5, 0}, {4, 0}, {7, 0}},
        {{7, 0}, {4, 0}, {2, 1}},
        {{2, 1}, {7, 0}, {5, 1}},
        {{5, 1}, {2, 1}, {0, 2}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Memo.WordLeftPos(c.From), c.Left) << c.From.x() << "," << c.From.y();
        EXPECT_EQ(Memo.WordRightPos(c.From), c.Right) << c.From.x() << "," << c.From.y();
    }
    Text("one two");
    EXPECT_EQ(Memo.WordRightPos(QPoint(7, 0)), QPoint(7, 0)) << "the end of the last line stays";
    Text("");
    // A position outside the text is accepted; with no text at all the answer is the origin.
    EXPECT_EQ(Memo.WordLeftPos(QPoint(3, 3)), QPoint(0, 0));
}

TEST_F(SyntMemoNavigation, TheEnablingOfTheNavigationRows)
{
    Text("abc\r\nde\r\nf");
    struct Case {
        QPoint Caret;
        bool KeepInText;
        int Command;
        bool Enabled;
    } cases[] = {
        {{0, 1}, true, 1, true},  // Left goes to the previous line's end
        {{0, 1}, false, 1, false}, {{0, 0}, true, 1, false}, {{1, 0}, false, 1, true},
        {{0, 0}, false, 3, false}, {{0, 1}, false, 9, true},  {{0, 2}, false, 4, false}, {{0, 1}, false, 10, true},
        {{0, 1}, false, 14, true}, {{0, 2}, false, 16, false}, {{0, 1}, false, 7, false}, {{1, 1}, false, 11, true},
        {{1, 1}, false, 13, true}, {{1, 1}, false, 15, true},
        {{2, 0}, false, 8, true},  // one character before the end: End still moves
        {{3, 0}, false, 8, false}, {{0, 0}, false, 17, false}, {{0, 0}, false, 5, true},
    };
    for (const Case &c : cases) {
        Options(c.KeepInText ? TSyntaxMemoOptions(soKeepCaretInText) : TSyntaxMemoOptions(),
                c.KeepInText ? TSyntaxMemoOptions() : TSyntaxMemoOptions(soKeepCaretInText));
        Memo.SetCaretPos(c.Caret);
        // The moving, selecting and column-selecting forms of a command must be enabled together.
        for (int range : {0, 100, 200})
            EXPECT_EQ(Memo.CommandEnabled(c.Command + range), c.Enabled) << "command " << c.Command + range;
    }
    // The table has 17 disabled without Data; with a target it can be carried out.
    EXPECT_TRUE(Memo.CommandEnabled(17, QPoint(1, 1)));
}

} // namespace
