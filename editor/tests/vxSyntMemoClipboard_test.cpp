// Copy, cut and paste through the real clipboard (offscreen), with the block type that lets a
// column block come back as a block, and the clipboard and undo rows of the dispatcher.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

class SyntMemoClipboard : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;

    void SetUp() override
    {
        Memo.SetOptions(Memo.Options() | soEnableBlockSel);
        QGuiApplication::clipboard()->clear();
    }
    void Text(const char *Value) { Memo.GetLines()->SetTextStr(QString::fromUtf8(Value)); }
    QString Text() const { return Memo.GetText(); }
    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(SyntMemoClipboard, AColumnBlockGoesOutWithItsTypeAndComesBackAsABlock)
{
    Text("abcd\r\nefgh\r\nij");
    Memo.SetSelRect(QRect(QPoint(1, 0), QPoint(3, 1)));
    Memo.ExecuteCommand(cmdCopy);
    EXPECT_EQ(ClipboardText(), QStringLiteral("bc\r\nfg\r\n"));
    EXPECT_EQ(GetClipboardBlockType(), 2);

    Memo.ResetSelection();
    Memo.SetCaretPos(QPoint(1, 1));
    Memo.ExecuteCommand(cmdPaste);
    EXPECT_EQ(Text(), QStringLiteral("abcd\r\nebcfgh\r\nifgj"));

    // Text from elsewhere (no block type) pastes as a stream.
    QGuiApplication::clipboard()->setText(QStringLiteral("X\r\nY"));
    EXPECT_EQ(GetClipboardBlockType(), 0);
    Text("ab");
    Memo.SetCaretPos(QPoint(1, 0));
    Memo.PasteFromClipboard();
    EXPECT_EQ(Text(), QStringLiteral("aX\r\nYb"));

    // A stream selection goes out as type 3.
    Memo.SetSelection(0, 2);
    Memo.CopyToClipboard();
    EXPECT_EQ(GetClipboardBlockType(), 3);
}

TEST_F(SyntMemoClipboard, PastedTabsKeepTheirDisplayColumnsAsBlanks)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb"));
    Text("xy");
    Memo.SetCaretPos(QPoint(1, 0)); // the tab's column is 2, its stop 4
    Memo.PasteFromClipboard();
    EXPECT_EQ(Text(), QStringLiteral("xa  by"));
    Memo.SetTabMode(tmTabChar);
    Text("xy");
    Memo.SetCaretPos(QPoint(1, 0));
    Memo.PasteFromClipboard();
    EXPECT_EQ(Text(), QStringLiteral("xa\tby"));
}

// Pasting tab-indented text: the tabs become the blanks up to the stops they meet where the text
// lands (stops every 4 columns), in one edit that undoes and redoes in one step; the edits and
// undo records are counted, since one per tab each cost a pass over the whole text.
TEST_F(SyntMemoClipboard, APasteIsOneEditAndOneUndoStepWhateverItHolds)
{
    int edits = 0;
    Memo.SetOnBeforeInsert(TMethod(QStringLiteral("Count"), std::function<TBeforeInsertEvent>(
        [&edits](TCustomSyntaxMemo *, int &, QString &, bool &) { ++edits; })));
    Memo.SetOnBeforeDelete(TMethod(QStringLiteral("Count"), std::function<TBeforeDeleteEvent>(
        [&edits](TCustomSyntaxMemo *, int &, int &, bool &) { ++edits; })));
    struct Case {
        const char *Before;
        int SelStart;
        int SelLength;
        const char *Pasted;
        const char *After;
        int Edits;
    };
    const Case cases[] = {
        // Lines of the paste start again at column 0; the first goes on from the caret's column.
        {"\tx = 1;\r\nend", 2, 0, "if (a) {\r\n\tb();\r\n\t\tc();\r\n}", "\txif (a) {\r\n    b();\r\n        c();\r\n} = 1;\r\nend", 1},
        // The caret line's own tab, before the paste, counts for the columns and stays a tab.
        {"ab\tcd", 4, 0, "1\t2", "ab\tc1  2d", 1},
        // A replaced selection: one deletion and one insertion, kept as one record.
        {"one two three", 4, 3, "\tX", "one     X three", 2},
        {"", 0, 0, "\t\t\r\n\t", "        \r\n    ", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Pasted);
        Text(c.Before);
        Memo.ClearUndo();
        Memo.SetCaretPos(Memo.PosToCaret(c.SelStart));
        if (c.SelLength > 0)
            Memo.SetSelection(c.SelStart, c.SelLength);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Pasted));
        edits = 0;
        Memo.PasteFromClipboard();
        EXPECT_EQ(Text(), QString::fromUtf8(c.After));
        EXPECT_EQ(edits, c.Edits);
        EXPECT_EQ(Memo.GetLines()->UndoCount(), 1);
        Memo.Undo();
        EXPECT_EQ(Text(), QString::fromUtf8(c.Before));
        EXPECT_FALSE(Memo.CanUndo());
        Memo.Redo();
        EXPECT_EQ(Text(), QString::fromUtf8(c.After));
        EXPECT_FALSE(Memo.CanRedo());
    }

    // A column block's tabs, and those of the text between its parts, go in one replacement.
    Text("ab\t\r\ncd\t|\r\nef");
    QGuiApplication::clipboard()->setText(QStringLiteral("\t1\r\n\t2\r\n"));
    SetClipboardBlockType(2);
    ASSERT_EQ(GetClipboardBlockType(), 2);
    Memo.ClearUndo();
    Memo.SetCaretPos(QPoint(1, 0));
    edits = 0;
    Memo.PasteFromClipboard();
    EXPECT_EQ(Text(), QStringLiteral("a   1b  \r\nc   2d\t|\r\nef"));
    EXPECT_EQ(Memo.GetLines()->UndoCount(), 3); // two parts, one replacement
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("ab\t\r\ncd\t|\r\nef"));
    EXPECT_FALSE(Memo.CanUndo());
}

TEST_F(SyntMemoClipboard, CutIsCopyThenDeleteAndOneUndoStepEach)
{
    Text("hello world");
    Memo.SetSelection(0, 6);
    Memo.ExecuteCommand(cmdCut);
    EXPECT_EQ(ClipboardText(), QStringLiteral("hello "));
    EXPECT_EQ(Text(), QStringLiteral("world"));
    Memo.SetCaretPos(QPoint(5, 0));
    Memo.ExecuteCommand(cmdPaste);
    EXPECT_EQ(Text(), QStringLiteral("worldhello "));
    Memo.ExecuteCommand(cmdUndo);
    EXPECT_EQ(Text(), QStringLiteral("world"));
    Memo.ExecuteCommand(cmdUndo);
    EXPECT_EQ(Text(), QStringLiteral("hello world"));
    Memo.ExecuteCommand(cmdRedo);
    EXPECT_EQ(Text(), QStringLiteral("world"));
}

TEST_F(SyntMemoClipboard, CanPasteFollowsTheClipboard)
{
    Text("abc");
    EXPECT_FALSE(Memo.CanPaste());
    EXPECT_FALSE(Memo.CommandEnabled(303));
    QGuiApplication::clipboard()->setText(QStringLiteral("z"));
    EXPECT_TRUE(Memo.CanPaste());
    Memo.SetReadOnly(true);
    EXPECT_FALSE(Memo.CanPaste());
    Memo.SetReadOnly(false);
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(Memo.CanPaste());
}

TEST_F(SyntMemoClipboard, CopyAsRichTextLeavesTheOptionAsItWas)
{
    Text("abc");
    Memo.SetSelection(0, 2);
    Memo.ExecuteCommand(cmdCopyAsRtf);
    EXPECT_EQ(ClipboardText(), QStringLiteral("ab"));
    EXPECT_FALSE(Memo.Options().testFlag(soCopyAsRTF));
}

TEST_F(SyntMemoClipboard, TheRowsAreEnabledByWhatTheyNeed)
{
    Text("abc\r\ndef");
    struct Row {
        int Command;
        bool Empty, Selected, SelectedReadOnly;
    } rows[] = {
        {301, false, true, true},  {302, false, true, false}, {304, false, true, false}, {305, false, false, false},
        {306, true, true, true},   {307, false, true, false}, {308, false, true, true},
    };
    Memo.GetLines()->ClearUndo();
    for (const Row &row : rows) {
        Memo.SetReadOnly(false);
        Memo.ResetSelection();
        Memo.GetLines()->ClearUndo();
        EXPECT_EQ(Memo.CommandEnabled(row.Command), row.Empty) << row.Command;
        Memo.SetCaretPos(QPoint(3, 1));
        Memo.InsertText(QStringLiteral("!")); // something to undo
        Memo.SetSelection(0, 2);
        EXPECT_EQ(Memo.CommandEnabled(row.Command), row.Selected) << row.Command;
        Memo.SetReadOnly(true);
        if (row.Command != 304) {
            EXPECT_EQ(Memo.CommandEnabled(row.Command), row.SelectedReadOnly) << row.Command;
        }
        Memo.SetReadOnly(false);
        Memo.ResetSelection();
        Memo.Undo();
    }
}

TEST_F(SyntMemoClipboard, ClearDropsTheTextAndWhatHangsOnIt)
{
    Text("abc\r\ndef");
    Memo.Bookmarks()->Add()->SetPosition(5);
    Memo.UserRanges()->Add()->SetStartPos(1);
    Memo.Markers().push_back(std::make_unique<TMarker>());
    Memo.SetCaretPos(QPoint(2, 1));
    Memo.Clear();
    EXPECT_EQ(Text(), QString());
    EXPECT_TRUE(Memo.Markers().empty());
    EXPECT_EQ(Memo.Bookmarks()->Count(), 0);
    EXPECT_EQ(Memo.UserRanges()->Count(), 0);
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 0));
}

} // namespace
