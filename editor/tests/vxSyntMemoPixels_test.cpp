// Conversions between caret positions and pixels, on fixed metrics and on a real variable font.

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

using layouttest::UseFixedMetrics;

// Converts between caret positions, written as character index and line, and pixels of the
// control, and checks that the two directions agree. Each test settles its metrics or font before
// the text, because the expected pixels rest on them. With fixed metrics a unit is 10 pixels wide
// and the numbers are exact; with the variable font only the order and the round trip are checked.
// SetMixedText supplies a line with tabs, a surrogate pair and a bold stretch, and CheckRoundTrip
// walks that line.
class Pixels : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TSyntaxFormat Bold;
    Pixels()
    {
        Memo.resize(800, 400);
        Bold.Font()->SetStyle(fsBold);
        Bold.SetFormatType(TSyntaxFormat::ftFontAttr);
    }
    // "\tab" + pair + "cd\tef" with "cd" bold.
    void SetMixedText()
    {
        const QString pair = QString::fromUcs4(U"\U0001F600", 1);
        Memo.GetLines()->SetTextStr(QStringLiteral("first\n\tab") + pair + QStringLiteral("cd\tef wide WWW\nlast"));
        const int start = Memo.LineIndex(1) + 5;
        Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("Bold"), std::function<TGetStyleEntryEvent>(
            [this, start](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
                if (Pos < start)
                    Next = start;
                else if (Pos < start + 2) {
                    AddStyleEntry(*List, &Bold, start, start + 2);
                    Next = start + 2;
                }
            })));
        Memo.MarkLinesDirty(true, 0, -1);
    }
    void CheckRoundTrip(const char *Where)
    {
        const int len = Memo.LineLength(1);
        const QString text = Memo.GetLines()->Get(1);
        int previousX = -1;
        for (int i = 0; i <= len; ++i) {
            // Index 4 of the mixed line is the second half of the pair and no place for the caret,
            // so it is skipped; previousX still holds the start of the pair.
            if (i < len && text[i].isLowSurrogate())
                continue;
            const QPoint pixel = Memo.CaretPosToPixel(QPoint(i, 1));
            EXPECT_GT(pixel.x(), previousX) << Where << " char " << i;
            previousX = pixel.x();
            EXPECT_EQ(Memo.PixelToCaretPos(pixel.x(), pixel.y()), QPoint(i, 1)) << Where << " char " << i;
            if (i == len)
                continue;
            const int n = text[i].isHighSurrogate() ? 2 : 1;
            const int right = Memo.CaretPosToPixel(QPoint(i + n, 1)).x();
            // Mode 2 on the right half of a character answers the index after it.
            EXPECT_EQ(Memo.PixelToCaretPos(right - 1, pixel.y()), QPoint(i + n, 1)) << Where << " char " << i;
            // One pixel in must still be in the left half: of 3 pixels it is, of 2 it is already
            // the middle, so narrower characters are left out.
            if (right - pixel.x() > 2) {
                EXPECT_EQ(Memo.PixelToCaretPos(pixel.x() + 1, pixel.y() + 1), QPoint(i, 1)) << Where << " char " << i;
            }
        }
    }
};

TEST_F(Pixels, CharacterToPixelToCharacterOnFixedMetrics)
{
    UseFixedMetrics(Memo);
    SetMixedText();
    const int left = Memo.TextLeft();
    // The tab reaches column 4: 'a' starts 40 pixels in; a pair is two units wide here.
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(1, 1)), QPoint(left + 40, Memo.TextTop() + 17));
    // The tab gives 40, a and b 10 each and the pair 20, so c at index 5 starts 80 pixels in.
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(5, 1)).x(), left + 80);
    CheckRoundTrip("fixed");
}

TEST_F(Pixels, CharacterToPixelToCharacterOnAVariableFont)
{
    Memo.Font()->SetName(QStringLiteral("DejaVu Sans"));
    Memo.Font()->SetSize(11);
    SetMixedText();
    const int w = Memo.CaretPosToPixel(QPoint(13, 1)).x() - Memo.CaretPosToPixel(QPoint(12, 1)).x();
    const int i = Memo.CaretPosToPixel(QPoint(9, 1)).x() - Memo.CaretPosToPixel(QPoint(8, 1)).x();
    EXPECT_GT(w, 0);
    Q_UNUSED(i);
    CheckRoundTrip("variable");
}

TEST_F(Pixels, PastTheLineEndAndBelowTheText)
{
    UseFixedMetrics(Memo);
    Memo.GetLines()->SetTextStr(QStringLiteral("abc\nde"));
    const int left = Memo.TextLeft();
    const int top = Memo.TextTop();
    // Without virtual positions the caret stays in the text.
    EXPECT_EQ(Memo.PixelToCaretPos(left + 95, top + 2), QPoint(3, 0));
    // Ten pixels in would be index 1, but below the last line the answer is the end of that line,
    // index 2 of "de".
    EXPECT_EQ(Memo.PixelToCaretPos(left + 10, top + 500), QPoint(2, 1));
    Memo.SetOptionsEx(Memo.OptionsEx() | soVirtualCaretPos);
    // Past the end the column is rounded to the nearest 10 pixels: 64 gives 6 and 66 gives 7.
    EXPECT_EQ(Memo.PixelToCaretPos(left + 64, top + 2), QPoint(6, 0));
    EXPECT_EQ(Memo.PixelToCaretPos(left + 66, top + 2), QPoint(7, 0));
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(6, 0)).x(), left + 60);
    const int lineHeight = Memo.DefaultLineHeight();
    const QPoint below = Memo.PixelToCaretPos(left + 41, top + 2 * lineHeight + 3 * lineHeight + 1);
    EXPECT_EQ(below, QPoint(4, 5));
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(4, 5)), QPoint(left + 40, top + 2 * lineHeight + 3 * lineHeight));
}

TEST_F(Pixels, LinesWithoutARecordCountTheDefaultHeight)
{
    UseFixedMetrics(Memo);
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i);
    Memo.GetLines()->SetTextStr(lines.join(QLatin1Char('\n')));
    Memo.SetTopLine(2);
    for (std::size_t i = 0; i < Memo.LineInfos().size(); ++i)
        Memo.LineInfos()[i].reset();
    const QPoint p = Memo.CaretPosToPixel(QPoint(1, 5));
    EXPECT_EQ(p, QPoint(Memo.TextLeft() + 10, Memo.TextTop() + 3 * Memo.DefaultLineHeight()));
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(0, 0)).y(), Memo.TextTop() - 2 * Memo.DefaultLineHeight());
    EXPECT_EQ(Memo.PixelToCaretPos(p.x(), p.y()), QPoint(1, 5));
}

TEST_F(Pixels, WrappedSubLinesAndGeometry)
{
    UseFixedMetrics(Memo);
    Memo.GetLines()->SetTextStr(QStringLiteral("aaaa bbbb cccc\nz"));
    // The breaks leave sub-lines starting at 0, 5 and 10, so index 11 is the second character of
    // the third one.
    layouttest::WrapAt(Memo, 5);
    const int left = Memo.TextLeft();
    const int top = Memo.TextTop();
    const int h = Memo.DefaultLineHeight();
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(5, 0)), QPoint(left, top + h));
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(11, 0)), QPoint(left + 10, top + 2 * h));
    EXPECT_EQ(Memo.PixelToCaretPos(left + 12, top + h + 1), QPoint(6, 0));
    // Right of a wrapped sub-line: the character before the break.
    EXPECT_EQ(Memo.PixelToCaretPos(left + 300, top + 1), QPoint(4, 0));
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(0, 1)).y(), top + 3 * h);
    EXPECT_EQ(Memo.GetSubLineHeightAt(QPoint(6, 0)), h);
    EXPECT_EQ(Memo.TextAreaRect().left(), left);
    EXPECT_EQ(Memo.VisibleColumns(), Memo.TextAreaRect().width() / 10);
    EXPECT_FALSE(Memo.IsOverCollapseMark(left + 5, top + 2));
}

TEST_F(Pixels, MonoFontHitTestsCountCellsAndStillSeeHiddenText)
{
    Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    Memo.SetMonoFontMode(mfFixed);
    ASSERT_TRUE(Memo.IsMonoFont());
    const QString line = QStringLiteral("ab\tcd\te") + QString(5000, QLatin1Char('z'));
    Memo.GetLines()->SetTextStr(line + QStringLiteral("\nnext"));
    const int cell = Memo.MonoCell().width();
    const int left = Memo.TextLeft();
    const int top = Memo.TextTop();
    // Display columns: a 0, b 1, tab 2-3, c 4, d 5, tab 6-7, e 8, then one each.
    struct Case {
        // The two tabs fill two cells each, so from index 6 on the column is the index plus 2.
        // Index 5007 is the line's end, after 7 characters and 5000 z.
        int Char, Column;
    } cases[] = {{0, 0}, {2, 2}, {3, 4}, {5, 6}, {6, 8}, {4000, 4002}, {5007, 5009}};
    for (const Case &c : cases) {
        EXPECT_EQ(Memo.CaretPosToPixel(QPoint(c.Char, 0)), QPoint(left + c.Column * cell, top)) << c.Char;
        EXPECT_EQ(Memo.PixelToCaretPos(left + c.Column * cell + 1, top + 1), QPoint(c.Char, 0)) << c.Char;
    }
    EXPECT_EQ(Memo.PixelToCaretPos(left + 4002 * cell + cell - 1, top + 1), QPoint(4001, 0)) << "right half";
    // Hidden text takes no cells: the conversions then follow the styles.
    TSyntaxFormat hidden;
    hidden.SetFormatFlags(hidden.FormatFlags() | TSyntaxFormat::ffHidden);
    hidden.SetHidden(true);
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("Hide"), std::function<TGetStyleEntryEvent>(
        [&hidden](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
            if (Pos < 10)
                Next = 10;
            else if (Pos < 20) {
                AddStyleEntry(*List, &hidden, 10, 20);
                Next = 20;
            }
        })));
    Memo.MarkLinesDirty(true, 0, -1);
    // Character 4000 moves ten cells left, from column 4002 to 3992, and the same pixel must find
    // it again.
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(4000, 0)).x(), left + (4002 - 10) * cell);
    EXPECT_EQ(Memo.PixelToCaretPos(left + (4002 - 10) * cell + 1, top + 1), QPoint(4000, 0));
}

} // namespace
