// Line layout: word-wrap break lists, the layout cache across edits, and the visual-line index.

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

namespace {

using layouttest::UseFixedMetrics;
using layouttest::WrapAt;

class LineLayout : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    LineLayout()
    {
        Memo.resize(600, 400);
        UseFixedMetrics(Memo);
    }
    std::vector<int> Breaks(const QString &Text, int Columns)
    {
        Memo.GetLines()->SetTextStr(Text);
        WrapAt(Memo, Columns);
        // Returns a copy, which stays as it is when a later layout rewrites the line's record.
        // Other lines of the text are not laid out here.
        return Memo.GetLineLayout(0)->WordBreaks;
    }
};

TEST_F(LineLayout, BreakListsWithTenPixelCharacters)
{
    // This character lies outside the basic plane, so QString stores it as two units, and break
    // positions count units. After "ab" the pairs start at 2, 4 and 6; a break at 3 or 5 would cut
    // one in half.
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    // Each expected number is the index of the first character of the next sub-line. "aaa bbb ccc"
    // at five columns gives 4 and 8: "aaa " ends before 4, "bbb " before 8, and "ccc" is the rest.
    struct Case {
        QString Text;
        int Columns;
        std::vector<int> Expected;
        const char *Why;
    } cases[] = {
        {QStringLiteral("abcdefghijklmnop"), 5, {5, 10, 15}, "an over-long word splits before the character that reaches the limit"},
        {QStringLiteral("aaa bbb ccc"), 5, {4, 8}, "breaks fall after blanks"},
        {QStringLiteral("foo.bar.baz"), 6, {4, 8}, "breaks fall at non-word characters"},
        {QStringLiteral("ab\tcd"), 5, {3}, "a tab takes its expanded width"},
        {QStringLiteral("\tx"), 2, {1}, "every sub-line holds at least one character"},
        {QStringLiteral("ab") + pair + pair + pair, 3, {2, 4, 6}, "no break inside a surrogate pair"},
        {QStringLiteral("ab") + pair + pair, 1, {1, 2, 4}, "a pair wider than the limit stays whole"},
        {QStringLiteral("short"), 10, {}, "a fitting line has no breaks"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Breaks(c.Text, c.Columns), c.Expected) << c.Why << ": " << c.Text.toStdString();
}

TEST_F(LineLayout, RightMarginWrapsAndMarginZeroDoesNot)
{
    EXPECT_EQ(Breaks(QStringLiteral("aaaa bbbb cccc"), 5).size(), 2u);
    Memo.SetRightMargin(0);
    Memo.MarkLinesDirty(true, 0, -1);
    EXPECT_TRUE(Memo.GetLineLayout(0)->WordBreaks.empty());
    // Without the right-margin option the window width decides.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soBreakOnRightMargin));
    // 200 characters take 2000 pixels, far more than the 600 of the memo, so the line has to wrap
    // at the window's edge.
    Memo.GetLines()->SetTextStr(QString(200, QLatin1Char('a')));
    Memo.MarkLinesDirty(true, 0, -1);
    const TLineInfo *info = Memo.GetLineLayout(0);
    ASSERT_FALSE(info->WordBreaks.empty());
    // Only whole characters fit, hence the integer division of the width right of TextLeft by ten.
    EXPECT_EQ(info->WordBreaks[0], (Memo.viewport()->width() - Memo.TextLeft()) / 10);
}

TEST_F(LineLayout, ALayoutReproducingOldBreaksStopsAfterSixSubLines)
{
    const auto breaks = Breaks(QString(100, QLatin1Char('a')), 5);
    ASSERT_EQ(breaks.size(), 19u);
    // 100 characters in fives give breaks at 5, 10 and so on up to 95, so entry 10 is 55. It is
    // overwritten with 52 through the cached record to see whether a new layout gets that far.
    TLineInfo *info = Memo.LineInfos()[0].get();
    // A stale value past the sixth sub-line survives a re-layout that keeps the breaks ...
    info->WordBreaks[10] = 52;
    // With false the line is laid out again but keeps its old breaks to compare with. The first
    // sub-lines come out the same, so the layout stops early and the planted 52 remains.
    Memo.MarkLinesDirty(false, 0, -1);
    EXPECT_EQ(Memo.GetLineLayout(0)->WordBreaks[10], 52);
    // ... and goes once the breaks are dropped.
    Memo.MarkLinesDirty(true, 0, -1);
    EXPECT_EQ(Memo.GetLineLayout(0)->WordBreaks, breaks);
    EXPECT_EQ(Memo.GetLineLayout(0)->GetSubLineCount(), 20);
}

TEST_F(LineLayout, SubLineHeightsCarryTheLineSpacing)
{
    Memo.SetLineSpacing(2);
    Memo.SetLineSpacingBefore(3);
    Memo.SetLineSpacingAfter(4);
    Breaks(QString(12, QLatin1Char('a')), 5);
    const TLineInfo *info = Memo.GetLineLayout(0);
    // Twelve characters make three sub-lines. The spacing of 2 goes to each of them, the 3 before
    // to the first and the 4 after to the last: 21, 18 and 22, which add up to the 61 checked
    // next.
    EXPECT_EQ(info->SubLineHeights, (std::vector<int>{16 + 2 + 3, 16 + 2, 16 + 2 + 4}));
    EXPECT_EQ(info->GetHeight(), 3 * 16 + 3 * 2 + 3 + 4);
    EXPECT_EQ(Memo.DefaultLineHeight(), 16 + 2 + 3 + 4);
}

TEST_F(LineLayout, InsertingLinesInsideAWrappedLineKeepsTheRecordsBelow)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << (i == 5 ? QString(60, QLatin1Char('w')) : QStringLiteral("line %1 with some words").arg(i));
    Memo.GetLines()->SetTextStr(lines.join(QStringLiteral("\r\n")));
    WrapAt(Memo, 8);
    // Every line is laid out first, so that each has a clean record. Otherwise the checks for
    // dirty or missing records below would prove nothing.
    for (int i = 0; i < 10; ++i)
        Memo.GetLineLayout(i);
    std::vector<TLineInfo *> below;
    std::vector<std::vector<int>> belowBreaks;
    for (int i = 6; i < 10; ++i) {
        below.push_back(Memo.LineInfos()[std::size_t(i)].get());
        belowBreaks.push_back(below.back()->WordBreaks);
    }
    Memo.GetLines()->InsertText(QStringLiteral("x\r\ny\r\n"), Memo.LineIndex(5) + 30);
    ASSERT_EQ(Memo.LineCount(), 12);
    ASSERT_EQ(int(Memo.LineInfos().size()), 12);
    EXPECT_TRUE(Memo.LineInfos()[5]->Dirty);
    EXPECT_FALSE(Memo.LineInfos()[6]);
    EXPECT_FALSE(Memo.LineInfos()[7]);
    for (int i = 0; i < 4; ++i) {
        // Compares pointers, so the records must be moved and not rebuilt with equal contents.
        EXPECT_EQ(Memo.LineInfos()[std::size_t(i) + 8].get(), below[std::size_t(i)]);
        EXPECT_FALSE(below[std::size_t(i)]->Dirty);
        EXPECT_EQ(below[std::size_t(i)]->WordBreaks, belowBreaks[std::size_t(i)]);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Memo.LineInfos()[std::size_t(i)]->Dirty) << i;
}

TEST_F(LineLayout, AnEditFarIntoALongWrappedLineEqualsAFullLayout)
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("word%1 ").arg(i % 37) + (i % 9 == 0 ? QStringLiteral("\t") : QString());
    Memo.GetLines()->SetTextStr(text);
    WrapAt(Memo, 23);
    Memo.GetLineLayout(0);
    // The fixed seed repeats the same edits in each run, so a failing round can be reproduced.
    QRandomGenerator random(7);
    for (int round = 0; round < 30; ++round) {
        const int len = Memo.LineLength(0);
        const int at = random.bounded(len);
        if (round % 3 == 2)
            Memo.GetLines()->DeleteText(at, std::min(3, len - at));
        else
            Memo.GetLines()->InsertText(round % 2 ? QStringLiteral("x") : QStringLiteral("long insertion "), at);
        // Copied by value, because the full layout that follows may write into the same record.
        const TLineInfo incremental = *Memo.GetLineLayout(0);
        Memo.MarkLinesDirty(true, 0, -1);
        const TLineInfo *full = Memo.GetLineLayout(0);
        for (std::size_t k = 0; k < std::min(incremental.WordBreaks.size(), full->WordBreaks.size()); ++k)
            ASSERT_EQ(incremental.WordBreaks[k], full->WordBreaks[k]) << "round " << round << " break " << k << " of " << full->WordBreaks.size() << " at " << at
                << " prev " << incremental.WordBreaks[k - 1] << "/" << full->WordBreaks[k - 1] << " next " << incremental.WordBreaks[k + 1] << "/" << full->WordBreaks[k + 1]
                << " text " << Memo.GetLines()->Get(0).mid(full->WordBreaks[k - 1], 40).toStdString();
        // The loop above ends with the shorter list, so this comparison is what catches a missing
        // or extra break.
        ASSERT_EQ(incremental.WordBreaks, full->WordBreaks) << "round " << round;
        ASSERT_EQ(incremental.SubLineHeights, full->SubLineHeights) << "round " << round;
        ASSERT_EQ(incremental.Widest, full->Widest) << "round " << round;
    }
}

// The Part's walk from line 0, as the index must answer.
int WalkedVisualIndex(TCustomSyntaxMemo &Memo, int Line, int SubLine)
{
    int index = 0;
    Memo.ForEachShownLine(0, true, false, [&](int L, TLineInfo *Info, bool &Stop) {
        if (L >= Line) {
            Stop = true;
            return;
        }
        index += Info ? Info->GetSubLineCount() : 1;
    });
    const TLineInfo *info = Memo.LineInfoAt(Line);
    const int count = info ? info->VisualCount() : 1;
    // A sub-line the line does not have falls back to its first one, and VisualIndexOf must do the
    // same.
    return index + (SubLine < count ? SubLine : 0);
}

TEST_F(LineLayout, RandomEditsKeepTheCacheAndTheVisualIndexAligned)
{
    QStringList lines;
    // The lengths run from 0 to 29, so at six columns the text mixes empty lines, short ones and
    // lines of up to five sub-lines.
    for (int i = 0; i < 40; ++i)
        lines << QString((i * 7) % 30, QLatin1Char('a' + i % 26));
    Memo.GetLines()->SetTextStr(lines.join(QStringLiteral("\n")));
    WrapAt(Memo, 6);
    QRandomGenerator random(11);
    for (int round = 0; round < 200; ++round) {
        const int length = Memo.GetTextLength();
        const int pos = length ? random.bounded(length) : 0;
        switch (random.bounded(4)) {
        case 0:
            Memo.GetLines()->InsertText(QStringLiteral("bb\nccccccccccccc\n"), pos);
            break;
        case 1:
            Memo.GetLines()->DeleteText(pos, random.bounded(20));
            break;
        case 2:
            Memo.GetLines()->InsertText(QStringLiteral("dddddddddd"), pos);
            break;
        default:
            // Lays out a few lines at random, so that the next edits meet a cache in which some
            // records are clean, some dirty and some not there yet.
            for (int k = 0; k < 5; ++k)
                Memo.GetLineLayout(random.bounded(std::max(Memo.LineCount(), 1)));
        }
        ASSERT_EQ(int(Memo.LineInfos().size()), Memo.LineCount()) << round;
        int fresh = 0;
        Memo.ForEachShownLine(0, true, false, [&](int, TLineInfo *Info, bool &) { fresh += Info ? Info->GetSubLineCount() : 1; });
        ASSERT_EQ(Memo.VisualLinesTotal(), fresh) << round;
        const int line = Memo.LineCount() ? random.bounded(Memo.LineCount()) : 0;
        const int sub = random.bounded(3);
        const int walked = WalkedVisualIndex(Memo, line, sub);
        ASSERT_EQ(Memo.VisualIndexOf(line, sub), walked) << round;
        const QPoint back = Memo.VisualToLine(walked);
        // Only the line is compared, since the random sub-line may not exist and the index then
        // stands for the line's first one.
        ASSERT_EQ(back.x(), line) << round;
    }
    EXPECT_EQ(Memo.CountVisualLines(), Memo.VisualLinesTotal());
}

TEST_F(LineLayout, HiddenTextHasNoVisualLinesAndTheSpareRecordAnswersOutside)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("one\ntwo\nthree"));
    TSyntaxFormat hidden;
    hidden.SetHidden(true);
    const int start = Memo.LineIndex(1);
    // Hides exactly the three characters of "two". For a position before them it adds no style and
    // just sets Next to their start, so the memo asks again there.
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("Hide"), std::function<TGetStyleEntryEvent>(
        [&](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
            if (Pos < start)
                Next = start;
            else if (Pos < start + 3) {
                AddStyleEntry(*List, &hidden, start, start + 3);
                Next = start + 3;
            }
        })));
    Memo.MarkLinesDirty(true, 0, -1);
    // A line without a record counts as one visual line, so the hidden line drops out of the index
    // only after it has been laid out.
    for (int i = 0; i < 3; ++i)
        Memo.GetLineLayout(i);
    EXPECT_TRUE(Memo.GetLineLayout(1)->Hidden);
    EXPECT_EQ(Memo.VisualLinesTotal(), 2);
    EXPECT_EQ(Memo.VisualIndexOf(2, 0), 1);
    EXPECT_EQ(Memo.VisualToLine(1), QPoint(2, 0));

    // Before the first line, just past the last, and far beyond it: each must give a usable record
    // of one sub-line with the default text height, not null.
    for (int line : {-1, 3, 100}) {
        const TLineInfo *spare = Memo.GetLineLayout(line);
        EXPECT_EQ(spare->GetSubLineCount(), 1);
        EXPECT_EQ(spare->GetHeight(), Memo.DefTextExt().height());
    }
}

TEST(LineInfo, WordBreakSettingIsInOrder)
{
    TLineInfo info;
    EXPECT_EQ(info.GetWordBreak(0), -1);
    info.SetWordBreak(0, 5);
    info.SetWordBreak(1, 9);
    // Setting an index below the count replaces the entry, and setting the index equal to the
    // count appends one. The breaks go from 5 to 5, 9 and then to 4, 9.
    info.SetWordBreak(0, 4);
    EXPECT_EQ(info.GetWordBreak(2), INT_MAX);
    EXPECT_EQ(info.SubLineOf(3), 0);
    EXPECT_EQ(info.SubLineOf(4), 1);
    EXPECT_EQ(info.SubLineOf(100), 2);
    try {
        // Two breaks exist, so 2 is the highest index allowed; 3 would leave a hole and has to
        // throw.
        info.SetWordBreak(3, 20);
        ADD_FAILURE() << "a gap accepted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid wordbreak setting"));
    }
    EXPECT_EQ(info.GetSubLineHeight(7), 0);
}

} // namespace
