// Every position-bearing object of the control follows every edit by one rule: an offset at or
// before the edit stays, a later one moves by the count but never below the edit position.

#include "SyntMemoTestSupport.h"

#include "vxCollapsedRanges.h"
#include "vxMemoStrings.h"

#include <gtest/gtest.h>

namespace {

class SyntMemoShift : public memotest::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        memotest::App();
        // Ten lines of "line N\r\n": 8 characters each, line L starts at 8 * L.
        QString text;
        for (int i = 0; i < 10; ++i)
            text += QStringLiteral("line %1\r\n").arg(i);
        Memo.GetLines()->SetTextStr(text);
    }

    TBookmark *AddBookmark(int Index, int Pos, bool Removable)
    {
        TBookmark *bookmark = Memo.Bookmarks()->Add();
        bookmark->SetBmIndex(Index);
        bookmark->SetPosition(Pos);
        bookmark->SetRemovable(Removable);
        return bookmark;
    }
    TMarker *AddMarker(int Pos)
    {
        Memo.Markers().push_back(std::make_unique<TMarker>());
        Memo.Markers().back()->Position = Pos;
        return Memo.Markers().back().get();
    }
    QList<QPair<int, int>> Marks()
    {
        QList<QPair<int, int>> marks;
        for (int i = 0; i < Memo.SearchMarks().GetCount(); ++i)
            marks.append({Memo.SearchMarks().GetItems(i)->StartPos, Memo.SearchMarks().GetItems(i)->EndPos});
        return marks;
    }

    TSyntaxMemo Memo;
};

TEST_F(SyntMemoShift, OffsetsFollowInsertionsAndDeletions)
{
    // Pos: the edit; Insert: text inserted, or Delete: characters deleted; then an object at
    // Before is at After.
    struct Case {
        int Pos;
        const char *Insert;
        int Delete;
        int Before;
        int After;
    } cases[] = {
        {20, "abc", 0, 20, 20},  // exactly at the insertion point: stays before the new text
        {20, "abc", 0, 21, 24},  // after it: moves by the count
        {20, "abc", 0, 19, 19},  // before it: stays
        {20, nullptr, 5, 20, 20}, // at the start of a deleted stretch
        {20, nullptr, 5, 23, 20}, // inside it: collapses onto its start
        {20, nullptr, 5, 25, 20}, // at its end: moves back to the start
        {20, nullptr, 5, 30, 25}, // after it
        {20, nullptr, 5, 10, 10}, // before it
    };
    for (const Case &c : cases) {
        SetUp();
        Memo.Bookmarks()->Clear();
        Memo.Markers().clear();
        TBookmark *kept = AddBookmark(1, c.Before, false);
        TMarker *marker = AddMarker(c.Before);
        if (c.Insert)
            Memo.DoInsertText(c.Pos, QString::fromLatin1(c.Insert));
        else
            Memo.DoDeleteText(c.Pos, c.Delete);
        EXPECT_EQ(kept->Position(), c.After) << "edit at " << c.Pos << ", object at " << c.Before;
        EXPECT_EQ(kept->Line(), Memo.PosToCaret(c.After).y());
        EXPECT_EQ(marker->Position, c.After) << "edit at " << c.Pos << ", marker at " << c.Before;
    }
}

TEST_F(SyntMemoShift, RemovableBookmarksInADeletionGoUnlessTheHandlerKeepsThem)
{
    TBookmark *removable = AddBookmark(0, 22, true);
    TBookmark *fixed = AddBookmark(1, 23, false);
    TBookmark *outside = AddBookmark(2, 40, true);
    QPointer<TBookmark> removableGuard(removable);
    QList<int> offered;
    Memo.SetOnDeleteBookmark(TMethod(QStringLiteral("Ask"), std::function<TBookmarkDeleteEvent>(
                                                               [&](TCustomSyntaxMemo *, TBookmark *Bookmark, bool &AllowDelete) {
                                                                   offered << Bookmark->BmIndex();
                                                                   EXPECT_TRUE(AllowDelete);
                                                               })));
    Memo.DoDeleteText(20, 5);
    EXPECT_EQ(offered, QList<int>{0});
    EXPECT_TRUE(removableGuard.isNull());
    EXPECT_EQ(fixed->Position(), 20);
    EXPECT_EQ(outside->Position(), 35);
    EXPECT_EQ(Memo.Bookmarks()->Count(), 2);

    // A handler that refuses: the bookmark moves to the deletion point.
    TBookmark *second = AddBookmark(3, 12, true);
    Memo.SetOnDeleteBookmark(TMethod(QStringLiteral("Keep"), std::function<TBookmarkDeleteEvent>(
                                                                [](TCustomSyntaxMemo *, TBookmark *, bool &AllowDelete) {
                                                                    AllowDelete = false;
                                                                })));
    Memo.DoDeleteText(10, 4);
    EXPECT_EQ(second->Position(), 10);
    EXPECT_TRUE(second->Moved());
    EXPECT_EQ(Memo.Bookmarks()->Count(), 3);
}

TEST_F(SyntMemoShift, SearchMarksAreClearedOrShiftedByTheOption)
{
    auto mark = [this](int Start, int End) { Memo.SearchMarks().Add(std::make_unique<TRange>(Start, End)); };
    mark(2, 4);
    mark(20, 22);
    mark(30, 33);
    Memo.DoInsertText(0, QStringLiteral("x"));
    EXPECT_EQ(Memo.SearchMarks().GetCount(), 0) << "without soKeepSearchMarks any edit clears them";

    Memo.SetOptionsEx(Memo.OptionsEx() | soKeepSearchMarks);
    mark(2, 4);
    mark(20, 22);
    mark(24, 26);
    mark(30, 33);
    Memo.DoInsertText(20, QStringLiteral("ab")); // at the start of a mark: the mark grows
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{2, 4}, {20, 24}, {26, 28}, {32, 35}}));
    Memo.DoDeleteText(19, 10); // swallows [20,24) and [26,28), cuts into [32,35)
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{2, 4}, {22, 25}}));
}

TEST_F(SyntMemoShift, PersistentSelectionsFollowTheTextOthersAreDropped)
{
    Memo.SetSelection(20, 10);
    Memo.DoInsertText(5, QStringLiteral("abc"));
    EXPECT_EQ(Memo.SelLength(), 0) << "without soPersistentBlocks the selection goes";

    Memo.SetOptions(Memo.Options() | soPersistentBlocks);
    Memo.SetSelection(20, 10);
    Memo.DoInsertText(5, QStringLiteral("abc"));
    EXPECT_EQ(Memo.SelStart(), 23);
    EXPECT_EQ(Memo.SelLength(), 10);
    Memo.DoDeleteText(25, 20); // takes the end of the selection with it
    EXPECT_EQ(Memo.SelStart(), 23);
    EXPECT_EQ(Memo.SelLength(), 2);

    // A column block moves by the line change when it lies at or below the edited line.
    Memo.SetSelRect(QRect(QPoint(1, 4), QPoint(3, 6)));
    Memo.DoInsertText(8, QStringLiteral("new\r\nlines\r\n")); // on line 1
    EXPECT_EQ(Memo.SelectionMode(), msColumn);
    EXPECT_EQ(Memo.SelRect().top(), 6);
    EXPECT_EQ(Memo.SelRect().bottom(), 8);
    Memo.DoInsertText(Memo.GetTextLength(), QStringLiteral("\r\nend")); // below it: stays
    EXPECT_EQ(Memo.SelRect().top(), 6);
}

TEST_F(SyntMemoShift, TopLineStaysOnTheText)
{
    Memo.SetTopLine(9);
    EXPECT_EQ(Memo.TopLine(), 9);
    Memo.DoDeleteText(16, Memo.GetTextLength() - 16);
    EXPECT_EQ(Memo.TopLine(), Memo.LineCount() - 1);
}

TEST_F(SyntMemoShift, UserRangesFollowAndEmptyOnesGo)
{
    TUserRange *range = Memo.UserRanges()->Add();
    range->SetStartPos(16);
    range->SetEndPos(32);
    EXPECT_EQ(range->StartLine(), 2);
    EXPECT_EQ(range->EndLine(), 3) << "an end at column 0 belongs to the line before";
    Memo.DoInsertText(16, QStringLiteral("12345")); // at its start: the text joins the range
    EXPECT_EQ(range->StartPos(), 16);
    EXPECT_EQ(range->EndPos(), 37);
    Memo.DoInsertText(15, QStringLiteral("\r\n")); // before it: both ends and the lines move
    EXPECT_EQ(range->StartPos(), 18);
    EXPECT_EQ(range->StartLine(), 3);
    QPointer<TUserRange> guard(range);
    Memo.DoDeleteText(17, 30);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Memo.UserRanges()->Count(), 0);
}

TEST_F(SyntMemoShift, CollapsedRangesOpenWhenTheirTextIsEdited)
{
    Memo.CollapsedRanges()->Add(std::make_unique<TCollapsedRange>(2, 16, 40, 4));
    EXPECT_FALSE(Memo.CollapsedRanges()->IsLineVisible(3));
    Memo.DoInsertText(0, QStringLiteral("x\r\n")); // before it: moves a line down
    ASSERT_EQ(Memo.CollapsedRanges()->Count(), 1);
    EXPECT_EQ(Memo.CollapsedRanges()->Items(0)->Line, 3);
    EXPECT_EQ(Memo.CollapsedRanges()->Items(0)->StartPos, 19);
    EXPECT_FALSE(Memo.CollapsedRanges()->Items(0)->Valid);
    EXPECT_TRUE(Memo.CollapsedRanges()->IsLineVisible(3));
    EXPECT_FALSE(Memo.CollapsedRanges()->IsLineVisible(4));
    Memo.DoInsertText(30, QStringLiteral("y")); // inside the folded text: it opens
    EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);
    EXPECT_TRUE(Memo.CollapsedRanges()->IsLineVisible(4));
}

TEST_F(SyntMemoShift, ReplacingTheWholeTextResetsSelectionAndScrolling)
{
    Memo.SetOptions(Memo.Options() | soPersistentBlocks);
    Memo.SetSelection(10, 5);
    Memo.SetScrollPosX(7);
    Memo.SetTopLine(5);
    Memo.SetBlockStartMark(12);
    QList<int> positions;
    Memo.SetOnTextChanged(TMethod(QStringLiteral("Changed"), std::function<TMemoTextChangedEvent>(
                                                                  [&](TCustomSyntaxMemo *, int Pos, int, int) { positions << Pos; })));
    Memo.GetLines()->SetTextStr(QStringLiteral("short\r\ntext"));
    EXPECT_EQ(positions, QList<int>{-1});
    EXPECT_EQ(Memo.SelStart(), 0);
    EXPECT_EQ(Memo.SelLength(), 0);
    EXPECT_EQ(Memo.ScrollPosX(), 0);
    EXPECT_EQ(Memo.TopLine(), 0);
    EXPECT_EQ(Memo.BlockStartMark(), -1);
    EXPECT_EQ(Memo.LineInfos().size(), 2u);
}

} // namespace
