// Incremental search driven by keys on the shown control: Ctrl+E starts it, typing finds each
// prefix from the same start, Backspace shortens, navigation keys, clicks and the loss of focus end
// it.

#include "SyntMemoTestSupport.h"
#include "InputTestSupport.h"
#include "vxStrUtils.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using inputtest::ShownMemo;

// Drives a memo in a window by keys, clicks and direct calls, and checks the caret, the search
// text, the marks and the order of events. Watch fills States through the memo's callback and
// records only what is reported after the call, so its place in a test decides what the list
// holds. Marks copies the current match positions out of the memo. The last test calls the search
// directly and takes FindSubStr as the reference for several prefixes, directions and starts.
class IncSearch : public ShownMemo {
protected:
    QList<TIncSearchState> States;
    void Watch()
    {
        Memo->SetOnIncSearchChange(TMethod(QStringLiteral("Inc"), std::function<TIncSearchChangeEvent>(
                                                                      [this](TCustomSyntaxMemo *, TIncSearchState S) {
                                                                          States << S;
                                                                      })));
    }
    QList<QPair<int, int>> Marks()
    {
        QList<QPair<int, int>> list;
        for (int i = 0; i < Memo->SearchMarks().GetCount(); ++i)
            list.append({Memo->SearchMarks().GetItems(i)->StartPos, Memo->SearchMarks().GetItems(i)->EndPos});
        return list;
    }
};

// The matches are a at [1, 2), ab at [3, 5) and abc at [6, 9), and the caret goes to the end of
// each. Backspace goes back to ab at 5, because the shorter text is searched from the start again.
TEST_F(IncSearch, TypingFindsEachPrefixFromTheSameStart)
{
    Text("xa ab abc abd");
    Watch();
    QTest::keyClick(Memo, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(Memo->IncSearchActive());
    QTest::keyClick(Memo, Qt::Key_A);
    EXPECT_EQ(Memo->GetCaretOffset(), 2) << "the a of xa";
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{1, 2}}));
    QTest::keyClick(Memo, Qt::Key_B);
    EXPECT_EQ(Memo->GetCaretOffset(), 5);
    QTest::keyClick(Memo, Qt::Key_C);
    EXPECT_EQ(Memo->GetCaretOffset(), 9);
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{6, 9}}));
    QTest::keyClick(Memo, Qt::Key_Z);
    EXPECT_EQ(Memo->IncSearchText(), QStringLiteral("abc")) << "an unfindable letter is ignored";
    EXPECT_EQ(Memo->GetCaretOffset(), 9);
    QTest::keyClick(Memo, Qt::Key_Backspace);
    EXPECT_EQ(Memo->IncSearchText(), QStringLiteral("ab"));
    EXPECT_EQ(Memo->GetCaretOffset(), 5);
    EXPECT_EQ(Text(), QStringLiteral("xa ab abc abd")) << "nothing was typed or deleted";
    QTest::keyClick(Memo, Qt::Key_Right);
    EXPECT_FALSE(Memo->IncSearchActive());
    EXPECT_EQ(Memo->GetCaretOffset(), 5) << "the ending key does not move the caret";
    // Four changes for a, b, c and Backspace; the ignored Z reports none.
    EXPECT_EQ(States, (QList<TIncSearchState>{isStart, isStrChange, isStrChange, isStrChange, isStrChange, isStop}));
}

TEST_F(IncSearch, BackwardAndOptionsAndEnds)
{
    Text("ab AB ab");
    Memo->SetCaretOffset(8);
    Memo->SetIncSearchBack(true);
    Memo->StartIncSearch();
    QTest::keyClick(Memo, Qt::Key_B);
    EXPECT_EQ(Memo->GetCaretOffset(), 7) << "backwards from the end, at the last character";
    // Watching begins after the start, so isStop is the only event expected.
    Watch();
    Memo->SetIncSearchIgnoreCase(false);
    EXPECT_FALSE(Memo->IncSearchActive()) << "changing an option stops the search";
    EXPECT_EQ(States, (QList<TIncSearchState>{isStop}));

    Memo->StartIncSearch(0);
    QTest::mouseClick(View(), Qt::LeftButton, {}, At(1, 0));
    EXPECT_FALSE(Memo->IncSearchActive()) << "a click ends it";
    Memo->StartIncSearch(0);
    Next->setFocus();
    // Focus can change with a delay, so the test waits for it before it checks the search.
    ASSERT_TRUE(memotest::WaitFor([this] { return !Memo->hasFocus(); }, 5000));
    EXPECT_FALSE(Memo->IncSearchActive()) << "so does the loss of focus";
}

TEST_F(IncSearch, AnEmptyTextDoesNotFail)
{
    Text("");
    // The start 5 lies beyond the empty text. The letter finds nothing, so the search stays active
    // with no text.
    Memo->StartIncSearch(5);
    QTest::keyClick(Memo, Qt::Key_A);
    EXPECT_TRUE(Memo->IncSearchActive());
    EXPECT_TRUE(Memo->IncSearchText().isEmpty());
    EXPECT_EQ(Text(), QString());
}

TEST_F(IncSearch, TypingOnFindsWhatAFreshSearchFinds)
{
    // Prefixes that match early and their longer forms only later, in both cases, both ways.
    const QString text = QStringLiteral("ab Abx aBc xabcd ABCDE abcx abcdef ab");
    const QString word = QStringLiteral("abcdef");
    Memo->GetLines()->SetTextStr(text);
    struct Mode {
        bool Back;
        bool IgnoreCase;
        int Start;
    };
    for (const Mode &m : {Mode{false, true, 0}, Mode{false, false, 0}, Mode{false, true, 10}, Mode{true, true, int(text.size())},
                          Mode{true, false, int(text.size())}, Mode{true, true, 25}}) {
        SCOPED_TRACE(testing::Message() << "back " << m.Back << " ignore case " << m.IgnoreCase << " start " << m.Start);
        // Options are set before the start, because changing one during a search can end it.
        Memo->SetIncSearchBack(m.Back);
        Memo->SetIncSearchIgnoreCase(m.IgnoreCase);
        Memo->StartIncSearch(m.Start);
        // A start at the text's end is pulled back to the last character. FindSubStr counts from
        // 1, hence start + 1 in the call and fresh - 1 for the offset.
        const int start = std::min(m.Start, int(text.size()) - 1);
        // Holds the longest prefix found so far, since the memo keeps its text when a longer one
        // fails. Backwards from 25, abcdef at 28 is out of reach, so abcde stays.
        QString shown;
        for (int i = 1; i <= word.size(); ++i) {
            const QString prefix = word.left(i);
            Memo->IncSearch(prefix);
            const int fresh = FindSubStr(text, prefix, start + 1, m.Back, m.IgnoreCase);
            if (fresh > 0)
                shown = prefix;
            EXPECT_EQ(Memo->IncSearchText(), shown) << prefix.toStdString();
            if (fresh > 0) {
                // The caret goes to the front of a match when searching backwards, to its end
                // otherwise.
                EXPECT_EQ(Memo->GetCaretOffset(), m.Back ? fresh - 1 : fresh - 1 + int(prefix.size())) << prefix.toStdString();
            }
        }
        Memo->StopIncSearch();
    }
}

} // namespace
