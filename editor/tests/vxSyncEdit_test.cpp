// Synchronous editing: word groups of a range, edits repeated in every occurrence as one undo
// step, edits that break a group, and the style entries that show ranges and words.

#include "SyntMemoTestSupport.h"

#include "vxCommands.h"
#include "vxSyncEdit.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalStyles.h"

#include "Collections.h"

#include <gtest/gtest.h>

namespace {

// WithApp is a base, and bases are built before members, so its set-up is done before the Memo
// widget is constructed.
class SyncEdit : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TSyntSyncEdit *Sync() { return Memo.SyncEditing(); }
    void Text(const char *Value) { Memo.GetLines()->SetTextStr(QString::fromUtf8(Value)); }
    QString Text() const { return Memo.GetText(); }
};

TEST_F(SyncEdit, OnlyRepeatedWholeWordsInsideTheRangeAreLinked)
{
    Text("abc def ghi");
    EXPECT_FALSE(Sync()->AddRange(0, 11)) << "no word repeats";
    EXPECT_EQ(Sync()->Count(), 0);

    Text("foo bar foo baz foo");
    ASSERT_TRUE(Sync()->AddRange(0, 19));
    ASSERT_EQ(Sync()->Count(), 1);
    ASSERT_EQ(Sync()->Ranges(0)->GroupCount(), 1) << "bar and baz occur once";
    EXPECT_EQ(Sync()->Ranges(0)->Group(0)->GetCount(), 3);

    // A range starting inside "foo" skips it; one ending inside the last "foo" leaves it out.
    Text("foo x foo x foo");
    // Of the words "foo" at 0, 6 and 12 just the middle one lies wholly between 1 and 14, and a
    // single word makes no group. The x's at 4 and 10 remain.
    ASSERT_TRUE(Sync()->AddRange(1, 14));
    ASSERT_EQ(Sync()->Count(), 1) << "the overlapping range replaced the old one";
    ASSERT_EQ(Sync()->Ranges(0)->GroupCount(), 1);
    EXPECT_EQ(Sync()->Ranges(0)->Group(0)->GetItems(0)->StartPos, 4) << "the group is x's";
    EXPECT_EQ(Sync()->Ranges(0)->Group(0)->GetCount(), 2);
    // The handler may refuse a group.
    Memo.SetOnCanSyncEdit(TMethod(QStringLiteral("Refuse"), std::function<TCanSyncEditEvent>(
                                                                  [](TCustomSyntaxMemo *, TRangeList *, bool &Can) { Can = false; })));
    // The range 0 to 15 overlaps the existing one, so this also checks that the old range is given
    // up only after the new one has been accepted.
    EXPECT_FALSE(Sync()->AddRange(0, 15));
    EXPECT_EQ(Sync()->Count(), 1) << "the refused range replaced nothing";
    Memo.SetOnCanSyncEdit(TMethod());
    Sync()->SetEnabled(false);
    EXPECT_EQ(Sync()->Count(), 0);
    EXPECT_FALSE(Sync()->AddRange(0, 15));
}

TEST_F(SyncEdit, TypingBehindAWordChangesEveryOccurrenceAsOneUndoStep)
{
    Text("foo = foo + foo;");
    ASSERT_TRUE(Sync()->AddRange(0, 16));
    // The caret stands at the word's end, offset 9, which still counts as inside it. The typed
    // character also goes into the "foo" at 0, in front of the caret, so the caret moves by two: 9
    // + 1 + 1 = 11.
    Memo.SetCaretPos(QPoint(9, 0)); // behind the second "foo"
    Memo.ExecuteCommand(cmdChar, QVariant(uint('d')));
    EXPECT_EQ(Text(), QStringLiteral("food = food + food;"));
    EXPECT_EQ(Memo.CaretPos(), QPoint(11, 0)) << "behind the typed character";
    Memo.ExecuteCommand(cmdDeleteLastChar); // Backspace is repeated too
    EXPECT_EQ(Text(), QStringLiteral("foo = foo + foo;"));
    // One Undo takes back the Backspace in the three words at once, the next one the typed "d".
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("food = food + food;"));
    Memo.Undo();
    EXPECT_EQ(Text(), QStringLiteral("foo = foo + foo;"));
}

// Typing into one group moves the words of the other groups and of the ranges behind it: every
// word still covers its text afterwards.
TEST_F(SyncEdit, TypingMovesTheOtherGroupsAndLaterRanges)
{
    Text("ab cd ab cd ab;\nef ef ab;");
    ASSERT_TRUE(Sync()->AddRange(0, 15));
    // Groups are formed per range: "ab" occurs once in this one, so it makes no group here
    // although the first range has three.
    ASSERT_TRUE(Sync()->AddRange(16, 25));
    ASSERT_EQ(Sync()->Count(), 2);
    // Taken before typing, since the edit moves the ranges. Two x's go into the first range, both
    // in front of its end, so these three offsets must grow by 2.
    const int firstEnd = Sync()->Ranges(0)->EndPos;
    const int secondStart = Sync()->Ranges(1)->StartPos;
    const int secondEnd = Sync()->Ranges(1)->EndPos;
    Memo.SetCaretPos(QPoint(11, 0)); // behind the second "cd"
    Memo.ExecuteCommand(cmdChar, QVariant(uint('x')));
    ASSERT_EQ(Text(), QStringLiteral("ab cdx ab cdx ab;\nef ef ab;"));
    EXPECT_EQ(Sync()->Ranges(0)->EndPos, firstEnd + 2);
    EXPECT_EQ(Sync()->Ranges(1)->StartPos, secondStart + 2);
    EXPECT_EQ(Sync()->Ranges(1)->EndPos, secondEnd + 2);
    const QString text = Text();
    const struct {
        int range, group;
        const char *word;
        int count;
    } expected[] = {{0, 0, "ab", 3}, {0, 1, "cdx", 2}, {1, 0, "ef", 2}};
    for (const auto &e : expected) {
        ASSERT_LT(e.group, Sync()->Ranges(e.range)->GroupCount());
        const TRangeList &group = *Sync()->Ranges(e.range)->Group(e.group);
        ASSERT_EQ(group.GetCount(), e.count) << e.word;
        for (int i = 0; i < group.GetCount(); ++i) {
            const TRange *word = group.GetItems(i);
            // A word's EndPos is one more than the offset behind its last letter, so that 1 is
            // taken off for the length: "ab" at 0 has StartPos 0 and EndPos 3, and 3 - 1 - 0 = 2.
            EXPECT_EQ(text.mid(word->StartPos, word->EndPos - 1 - word->StartPos), QLatin1String(e.word)) << e.word << " " << i;
        }
    }
}

TEST_F(SyncEdit, ADeletionAcrossAWordsEndIsOrdinaryAndDropsTheGroup)
{
    Text("foo bar foo bar");
    ASSERT_TRUE(Sync()->AddRange(0, 15));
    ASSERT_EQ(Sync()->Ranges(0)->GroupCount(), 2);
    Memo.SetCaretPos(QPoint(2, 0));
    // Offsets 2 to 5 take the end of the first "foo" and the start of the first "bar", so the edit
    // cannot be repeated in the other occurrences of either word.
    Memo.DeleteText(3); // "o b"
    EXPECT_EQ(Text(), QStringLiteral("foar foo bar"));
    EXPECT_EQ(Sync()->Count(), 0) << "both groups were broken, so the range went with them";
    // Typing stays an ordinary edit now.
    Memo.InsertText(QStringLiteral("x"));
    EXPECT_EQ(Text(), QStringLiteral("foxar foo bar"));
}

TEST_F(SyncEdit, RemoveRangeRefusesABadIndex)
{
    Text("a a");
    ASSERT_TRUE(Sync()->AddRange(0, 3));
    // The list has one range, so 1 is the first index past the end. ADD_FAILURE is reached if
    // nothing was thrown; an exception of an unrelated type is not caught here and fails the test
    // too.
    for (int index : {-1, 1, 7}) {
        try {
            Sync()->RemoveRange(index);
            ADD_FAILURE() << index;
        } catch (const EListError &Error) {
            EXPECT_EQ(Error.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    }
    EXPECT_EQ(Sync()->Count(), 1);
    Sync()->RemoveRange(0);
    EXPECT_EQ(Sync()->Count(), 0);
}

TEST_F(SyncEdit, TheActiveWordsHaveTheirOwnStyle)
{
    Text("ab x ab x");
    ASSERT_TRUE(Sync()->AddRange(0, 9));
    Memo.SetCaretPos(QPoint(1, 0));
    EXPECT_EQ(Sync()->ActiveGroup(), 0);
    TStyleEntries list;
    // The result is the offset where the style next changes: the word "ab" ends at 2. The entry of
    // the range comes first and that of the word after it.
    EXPECT_EQ(Sync()->GetStyleEntries(0, list), 2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItems(0)->Style, Sync()->SyncRangeStyle());
    EXPECT_EQ(list.GetItems(1)->Style, Sync()->ActiveWordsStyle());
    list.Clear();
    EXPECT_EQ(Sync()->GetStyleEntries(3, list), 4) << "x's word at 3 is inactive and ends at 4";
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItems(1)->Style, Sync()->InactiveWordsStyle());
    EXPECT_EQ(Sync()->ActiveWordsStyle()->BorderColorTop(), clBlue);
}

TEST_F(SyncEdit, TheShellAddsTheSelectionAndFindsARangeByItsLastLine)
{
    Text("a = b;\r\nb = a;\r\nc");
    Memo.SetSelection(0, 16);
    ASSERT_TRUE(Sync()->AddSelection());
    EXPECT_EQ(Memo.SelLength(), 0) << "the selection is dropped";
    EXPECT_EQ(Sync()->RangeEndingAtLine(1), 0);
    EXPECT_EQ(Sync()->RangeEndingAtLine(0), -1);
    EXPECT_EQ(Sync()->RangeEndingAtLine(2), -1);
    // A whole new text drops the ranges.
    Text("x x");
    EXPECT_EQ(Sync()->Count(), 0);
}

TEST_F(SyncEdit, AColumnBlockIsNoRangeToAdd)
{
    Text("a a\r\nb b");
    Memo.SetOptions(Memo.Options() | soEnableBlockSel);
    Memo.SetSelectionMode(msColumn);
    Memo.SetSelRect(QRect(QPoint(0, 0), QPoint(3, 1)));
    ASSERT_EQ(Memo.SelectionMode(), msColumn);
    EXPECT_FALSE(Sync()->AddSelection());
    EXPECT_EQ(Sync()->Count(), 0);
    EXPECT_EQ(Memo.SelectionMode(), msColumn) << "the block stays selected";
}

// The handler asked about a group may free the control, and the ranges with it: the add ends
// there without touching either (the sanitizer sees any use after the free).
TEST(SyncEditFreed, AHandlerThatFreesTheControlEndsTheAdd)
{
    memotest::WithApp app;
    // Created on the heap because the handler deletes it; there is no delete here, and memo must
    // not be used after AddRange returns.
    auto *memo = new TSyntaxMemo;
    memo->GetLines()->SetTextStr(QStringLiteral("a b a b"));
    int asked = 0;
    memo->SetOnCanSyncEdit(TMethod(QStringLiteral("Free"), std::function<TCanSyncEditEvent>(
                                                               [&](TCustomSyntaxMemo *Sender, TRangeList *, bool &) {
                                                                   ++asked;
                                                                   delete Sender;
                                                               })));
    // The text has two groups, a and b, so going on after the first question would raise asked to
    // 2.
    EXPECT_FALSE(memo->SyncEditing()->AddRange(0, 7));
    EXPECT_EQ(asked, 1) << "the second group is not asked about";
}

} // namespace
