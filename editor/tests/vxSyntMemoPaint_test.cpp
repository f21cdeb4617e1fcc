// Painting lines: on the recording canvas (runs, selection, fills, tabs, hidden text, borders,
// staples, markers, the focus frame, two passes, failures) and on the real widget offscreen
// (colours inside the cells the control computes).

#include "AnalysisTestSupport.h"
#include "PaintTestSupport.h"
#include "vxCommands.h"

#include "vxBookmarks.h"
#include "vxLineNumbers.h"
#include "vxMemoAppearance.h"
#include "vxNonPrinted.h"
#include "vxTabList.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"

#include "Exception.h"
#include "ScriptedPrompts.h"

#include <QFile>
#include <QPaintEvent>
#include <QTest>
#include <QMetaEnum>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using painttest::Fills;
using painttest::PaintLog;

using Library = synttest::ShippedLibrary;

// A style applied by OnGetStyleEntry over [From, To) of the text.
void StyleSpan(TCustomSyntaxMemo &Memo, TSyntaxFormat *Style, int From, int To)
{
    // The handler keeps the Style pointer, not a copy, so the format must stay alive for the
    // paints that follow. Next tells the caller where to ask again: for a span 5 to 10, position 0
    // gets no style and Next 5, position 5 gets the style and Next 10, and from 10 on Next is left
    // as it came.
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("Span"), std::function<TGetStyleEntryEvent>(
        [Style, From, To](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
            if (Pos < From)
                Next = From;
            else if (Pos < To) {
                // The entry covers the whole span whatever Pos was, so asking from the middle of
                // the span still yields its true start and end.
                AddStyleEntry(*List, Style, From, To);
                Next = To;
            }
        })));
}

// With fixed metrics, no gutter and no text margin, a cell is 10 pixels wide and column c starts
// at x = 10 * c, which is what the literal coordinates in these tests rest on. WithApp is the
// first base, so it is constructed before the Memo widget.
class PaintRecorded : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TRecordingCanvas Canvas;
    PaintRecorded()
    {
        painttest::Resize(Memo, 800, 200);
        layouttest::UseFixedMetrics(Memo);
        // The gutter and the text margin would both shift column 0 away from x = 0 and break the
        // literal x values below.
        Memo.Gutter()->SetVisible(false);
        Memo.SetTextMargin(0);
        Memo.SetShowRightMargin(false);
    }
    // The returned log also holds state changes such as Font.Color and Brush.Color, while
    // Canvas.Drawing() is read afterwards for the drawing calls. Tests that need the colour in
    // force at a call therefore use the log.
    QStringList Paint() { return PaintLog(Memo, Canvas); }
    // The OnDrawToken calls of a paint: (character index, line, count).
    QList<QList<int>> Tokens()
    {
        // The handler fills this local list by reference while Paint() runs, so the calls are
        // complete once Paint() returns.
        QList<QList<int>> tokens;
        Memo.SetOnDrawToken(TMethod(QStringLiteral("Tokens"), std::function<TDrawTokenEvent>(
            [&tokens](TCustomSyntaxMemo *, QRect, QPoint TextPos, int Count) {
                tokens << QList<int>{TextPos.x(), TextPos.y(), Count};
            })));
        Paint();
        // The handler must come off before returning, since it refers to the local list and a
        // later paint would write into a dead object.
        Memo.SetOnDrawToken(TMethod());
        return tokens;
    }
};

TEST_F(PaintRecorded, RunsAreCutAt256CharactersAndAtTheSelection)
{
    // 600 characters of 10 pixels need 6000 pixels, so at 6200 the whole line is in view and no
    // run is cut by the clip. The runs are then 256 + 256 + 88 = 600.
    painttest::Resize(Memo, 6200, 100);
    Memo.GetLines()->SetTextStr(QString(600, QLatin1Char('x')));
    EXPECT_EQ(Tokens(), (QList<QList<int>>{{0, 0, 256}, {256, 0, 256}, {512, 0, 88}}));

    // A selection that ends exactly at a style change still cuts the run there.
    painttest::Resize(Memo, 800, 100);
    TSyntaxFormat bold;
    bold.SetFormatType(TSyntaxFormat::ftFontAttr);
    bold.Font()->SetStyle(fsBold);
    Memo.GetLines()->SetTextStr(QStringLiteral("aaaaabbbbbccccc"));
    StyleSpan(Memo, &bold, 5, 10);
    // The memo has not been given the focus here, so the option that hides the selection is
    // cleared to have the selection drawn.
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soHideSelection));
    // Start 2 and length 3 end the selection at 5, exactly where the bold span begins. The cuts at
    // 2, 5 and 10 give runs of 2, 3, 5 and 5 characters.
    Memo.SetSelRange(2, 3);
    EXPECT_EQ(Tokens(), (QList<QList<int>>{{0, 0, 2}, {2, 0, 3}, {5, 0, 5}, {10, 0, 5}}));
    // Now the selection runs from 2 to 8 and ends inside the bold span, so the span is split at 8
    // into runs of 3 and 2.
    Memo.SetSelRange(2, 6);
    EXPECT_EQ(Tokens(), (QList<QList<int>>{{0, 0, 2}, {2, 0, 3}, {5, 0, 3}, {8, 0, 2}, {10, 0, 5}}));
}

TEST_F(PaintRecorded, ALongLineScrolledSidewaysIsDrawnFromTheClipsLeftEdge)
{
    QString text;
    // Each word is five characters long, "w000 " to "w009 ", which makes 2000 characters. The
    // pattern repeats after 50 characters, so a run displaced by a smaller distance shows a
    // different text at pixel 0.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("w%1 ").arg(i % 10, 3, 10, QLatin1Char('0'));
    Memo.GetLines()->SetTextStr(text);
    // The position counts columns, not pixels: character 1500 is expected at the left edge of the
    // view.
    Memo.SetScrollPosX(1500);
    const QList<QList<int>> tokens = Tokens();
    ASSERT_FALSE(tokens.isEmpty());
    // The first run may begin up to ten characters before the view, but not at the start of the
    // line and not after the first visible character.
    EXPECT_GE(tokens.first()[0], 1490) << "no run left of the view is drawn";
    EXPECT_LE(tokens.first()[0], 1500);
    // The characters stand where a drawing from the line start would put them.
    const QString expected = text.mid(1500, 5);
    bool found = false;
    for (const QString &d : Canvas.Drawing())
        if (d.startsWith(QLatin1String("TextOut("))) {
            // An entry reads TextOut(x,y,'text'): x stands between the bracket and the first
            // comma, the text between the quotes. The words built above contain none of these
            // separators.
            const int x = d.section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0).toInt();
            const QString drawn = d.section(QLatin1Char('\''), 1, 1);
            // A run that starts left of the view has a negative x. Drawn at x = -100, it has its
            // character 10 at pixel 0, and the five characters from there must equal the expected
            // ones.
            const int at = (0 - x) / 10; // the character at pixel 0
            if (x <= 0 && at + 5 <= drawn.size() && drawn.mid(at, 5) == expected)
                found = true;
        }
    EXPECT_TRUE(found) << Canvas.Drawing().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PaintRecorded, SelectionFillsPastTheLineEnd)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("abc\nde\nfghij"));
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soHideSelection));
    const QString selection = TRecordingCanvas::ColorText(Memo.SelectionStyle()->BgColor());
    // Fills are matched to a line by their top edge, Line * lineHeight, which holds because no
    // line is wrapped or taller than the default here.
    const int lineHeight = Memo.DefaultLineHeight();
    // Fills in the selection colour right of a line's text.
    const auto rightOfText = [&](const QStringList &Log, int Line, int TextWidth) {
        // The left edge decides: a fill behind selected text starts before TextWidth and is not
        // counted, while one that starts at the text's end or beyond it is.
        int n = 0;
        for (const painttest::Fill &fill : Fills(Log))
            if (fill.Color == selection && fill.Rect.top() == Line * lineHeight && fill.Rect.left() >= TextWidth)
                ++n;
        return n;
    };
    // A stream selection from "b" to "g".
    Memo.SetSelRange(1, 8);
    QStringList log = Paint();
    EXPECT_EQ(rightOfText(log, 0, 30), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rightOfText(log, 1, 20), 1);
    EXPECT_EQ(rightOfText(log, 2, 10), 0);
    // With this option on, a stream selection stops at the end of the text, so the same range
    // leaves no fill beyond it.
    Memo.SetOptionsEx(Memo.OptionsEx() | soNormalSelToLineEnd);
    log = Paint();
    EXPECT_EQ(rightOfText(log, 0, 30), 0);
    EXPECT_EQ(rightOfText(log, 1, 20), 0);
    // A line selection still fills to the right edge.
    Memo.SetSelectionMode(msLine);
    Memo.SetSelRange(0, 7);
    ASSERT_EQ(Memo.SelectionMode(), msLine);
    log = Paint();
    bool toEdge = false;
    // QRect::right() is the last pixel inside the rectangle, hence width - 1 for a fill that
    // reaches the edge of the viewport.
    for (const painttest::Fill &fill : Fills(log))
        if (fill.Color == selection && fill.Rect.top() == 0 && fill.Rect.left() >= 30
            && fill.Rect.right() == Memo.viewport()->width() - 1)
            toEdge = true;
    EXPECT_TRUE(toEdge) << log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PaintRecorded, AColumnBlockRightOfAShortLineFillsOneBlankPerColumn)
{
    // Block selection is switched on before the rectangle is set, as SetSelRect below asks for a
    // column block.
    Memo.SetOptions(Memo.Options() | soEnableBlockSel);
    Memo.SetOptions(Memo.Options() & ~TSyntaxMemoOptions(soHideSelection));
    Memo.GetLines()->SetTextStr(QStringLiteral("abcdefgh\nab\nabcdefgh"));
    Memo.SetSelRect(QRect(QPoint(4, 0), QPoint(7, 2))); // columns 4 up to 7, lines 0 to 2
    const QString selection = TRecordingCanvas::ColorText(Memo.SelectionStyle()->BgColor());
    const int h = Memo.DefaultLineHeight();
    QList<QRect> onShortLine;
    for (const painttest::Fill &fill : Fills(Paint()))
        if (fill.Color == selection && fill.Rect.top() == h)
            onShortLine << fill.Rect;
    // One rectangle at x = 40 and 30 wide is columns 4 to 6. The gap between the end of "ab" at x
    // = 20 and the block at x = 40 must stay unfilled.
    ASSERT_EQ(onShortLine.size(), 1);
    EXPECT_EQ(onShortLine[0], QRect(40, h, 30, h)) << "columns 4, 5 and 6 beyond the text of \"ab\"";
}

TEST_F(PaintRecorded, ATabIsOneCellAtColumnThreeAndItsMarkIsDrawnOnce)
{
    // The tab begins at column 3 and is expected as a single blank, which puts "d" in column 4.
    // The whole line is then one run of five cells.
    Memo.GetLines()->SetTextStr(QStringLiteral("abc\td"));
    QStringList drawing = Canvas.Drawing();
    Paint();
    drawing = Canvas.Drawing();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TextOut(0,0,'abc d')"))) << drawing.join(QLatin1Char('\n')).toStdString();
    Memo.NonPrinted()->SetVisible(true);
    Paint();
    drawing = Canvas.Drawing();
    EXPECT_EQ(drawing.filter(Memo.NonPrinted()->TabChar()).size(), 1);
    // The tab follows three characters, so its mark belongs at x = 30.
    EXPECT_EQ(drawing.filter(QStringLiteral("TextOut(30,")).filter(Memo.NonPrinted()->TabChar()).size(), 1)
        << "the mark stands at the tab's start";
    EXPECT_TRUE(drawing.filter(Memo.NonPrinted()->SpaceChar()).isEmpty()) << "the tab's blank is no blank";
}

TEST_F(PaintRecorded, HiddenTextShowsInTheNonPrintedColourOnlyWhileMarksAreShown)
{
    TSyntaxFormat hidden;
    hidden.SetFormatType(TSyntaxFormat::ftColor);
    hidden.SetFormatFlags(hidden.FormatFlags() | TSyntaxFormat::ffHidden);
    hidden.SetHidden(true);
    Memo.GetLines()->SetTextStr(QStringLiteral("ab<secret>cd"));
    // "<secret>" is the eight characters from 2 up to 10. With no room taken by them, "cd" moves
    // from column 10 to column 2, x = 20.
    StyleSpan(Memo, &hidden, 2, 10);
    // The style was installed after the text, and hiding characters changes the layout, so the
    // lines from 0 on are marked dirty before painting.
    Memo.MarkLinesDirty(true, 0, -1);
    QStringList log = Paint();
    EXPECT_TRUE(Canvas.Drawing().filter(QStringLiteral("secret")).isEmpty());
    EXPECT_TRUE(Canvas.Drawing().contains(QStringLiteral("TextOut(20,0,'cd')"))) << "hidden text takes no room";
    // A colour that nothing else in this test sets, so finding it proves where the text colour
    // came from.
    Memo.NonPrinted()->SetColor(clFuchsia);
    Memo.NonPrinted()->SetVisible(true);
    log = Paint();
    const int at = int(log.indexOf(QStringLiteral("TextOut(20,0,'<secret>')")));
    ASSERT_GE(at, 0) << log.join(QLatin1Char('\n')).toStdString();
    QString color;
    // The last Font.Color entry before the text is the one in force when it is drawn, so later
    // matches overwrite earlier ones. The 11 skipped characters are the prefix itself.
    for (int i = 0; i < at; ++i)
        if (log[i].startsWith(QLatin1String("Font.Color=")))
            color = log[i].mid(11);
    EXPECT_EQ(color, QStringLiteral("clFuchsia"));
}

TEST_F(PaintRecorded, AMultiLineBorderHasItsTopOnTheFirstLineAndItsBottomOnTheLast)
{
    TSyntaxFormat boxed;
    boxed.SetFormatType(TSyntaxFormat::ftColor);
    // Each side gets its own colour so that the log tells them apart by pen. Side 1 becomes
    // 0x010204, read below as the top, and side 3 becomes 0x010206, read as the bottom.
    for (int side = 0; side < 4; ++side) {
        boxed.SetBorderType(side, TSyntaxFormat::blSolid);
        boxed.SetBorderColor(side, TColor(0x010203 + side));
    }
    Memo.GetLines()->SetTextStr(QStringLiteral("ab\ncd\nef"));
    StyleSpan(Memo, &boxed, 1, 7); // "b", line break, "cd", line break, "e"
    const QStringList log = Paint();
    // Border lines drawn after each pen colour: side -> the lines' y values.
    QMap<QString, QList<int>> sides;
    QString pen;
    // The pen colour is remembered as the log is walked and each line start is filed under it.
    // From MoveTo(x,y) and from Polyline(x,y;...) alike, the y of the first point is taken.
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("Pen.Color=")))
            pen = line.mid(10);
        else if (line.startsWith(QLatin1String("MoveTo(")) || line.startsWith(QLatin1String("Polyline(")))
            sides[pen] << line.section(QLatin1Char(','), 1, 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(';'), 0, 0).toInt();
    }
    const int h = Memo.DefaultLineHeight();
    const QString top = TRecordingCanvas::ColorText(TColor(0x010204));
    const QString bottom = TRecordingCanvas::ColorText(TColor(0x010206));
    // The loop over the y values would pass on an empty list, so at least one top line has to be
    // there first.
    ASSERT_FALSE(sides[top].isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
    for (const int y : sides[top])
        EXPECT_LT(y, h) << "top border only on the first line";
    ASSERT_FALSE(sides[bottom].isEmpty());
    for (const int y : sides[bottom])
        EXPECT_GE(y, 2 * h) << "bottom border only on the last line";
}

TEST_F(PaintRecorded, AMarkerIsARedTriangle)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("abcdef"));
    auto marker = std::make_unique<TMarker>();
    marker->CaretX = 2;
    marker->CaretY = 0;
    // The list takes over the marker, which must not be used through the local pointer after the
    // move.
    Memo.Markers().push_back(std::move(marker));
    const QStringList log = Paint();
    const int y = Memo.DefaultLineHeight() - 1;
    // Caret column 2 is x = 20. The base runs from 16 to 24 on the line's last pixel row, and the
    // tip lies 4 pixels above it at x = 20.
    const int at = int(log.indexOf(QStringLiteral("Polygon(16,%1;24,%1;20,%2)").arg(y).arg(y - 4)));
    ASSERT_GE(at, 0) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.mid(0, at).lastIndexOf(QStringLiteral("Brush.Color=clRed")) >= 0);
}

// Slanted letters can reach into the neighbouring cell, so a background painted after the text
// would cut them off. The yellow span in the middle of the line gives such a neighbour on both
// sides.
TEST_F(PaintRecorded, EveryBackgroundOfASubLineComesBeforeItsText)
{
    TSyntaxFormat italic;
    italic.SetFormatType(TSyntaxFormat::ftCustomFont);
    italic.Font()->SetStyle(fsItalic);
    italic.SetBgColor(clYellow);
    Memo.GetLines()->SetTextStr(QStringLiteral("plain slanted plain\nsecond line"));
    StyleSpan(Memo, &italic, 6, 13);
    Memo.MarkLinesDirty(true, 0, -1);
    // The comma operator makes the paint run before the drawing list is read.
    const QStringList drawing = (Paint(), Canvas.Drawing());
    const int h = Memo.DefaultLineHeight();
    for (int line = 0; line < 2; ++line) {
        // A line with no counted fill keeps -1, which lies before any text. A line with no text
        // keeps INT_MAX and is stopped by the assertion instead of passing.
        int lastFill = -1;
        int firstText = INT_MAX;
        for (int i = 0; i < drawing.size(); ++i) {
            const QString &d = drawing[i];
            const bool onLine = d.contains(QStringLiteral(",%1,").arg(line * h)) || d.contains(QStringLiteral(",%1)").arg(line * h));
            if (d.startsWith(QLatin1String("FillRect(")) && onLine && !d.startsWith(QLatin1String("FillRect(0,")))
                lastFill = i;
            if (d.startsWith(QLatin1String("TextOut(")) && d.section(QLatin1Char(','), 1, 1).toInt() >= line * h
                && d.section(QLatin1Char(','), 1, 1).toInt() < (line + 1) * h)
                firstText = std::min(firstText, i);
        }
        ASSERT_NE(firstText, INT_MAX) << drawing.join(QLatin1Char('\n')).toStdString();
        EXPECT_LT(lastFill, firstText) << "line " << line << "\n" << drawing.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(PaintRecorded, AFailingLineHandlerEndsThatPaintOnly)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("one\ntwo\nthree"));
    // Captured by reference, so clearing it later lets the same handler succeed without being
    // installed again.
    bool fail = true;
    Memo.SetOnBeforeLineDraw(TMethod(QStringLiteral("Fail"), std::function<TLineDrawEvent>(
        [&fail](TCustomSyntaxMemo *, QRect, int Line) {
            if (fail && Line == 1)
                throw Exception(QStringLiteral("broken style"));
        })));
    Paint();
    EXPECT_TRUE(Canvas.Drawing().contains(QStringLiteral("TextOut(0,0,'one')")));
    EXPECT_TRUE(Canvas.Drawing().filter(QStringLiteral("three")).isEmpty());
    EXPECT_FALSE(Canvas.ClipRect().has_value()) << "the clip is given back";
    fail = false;
    // The second paint has to draw the lines the first one missed, so the failure may leave
    // nothing behind that blocks painting.
    Paint();
    const int h = Memo.DefaultLineHeight();
    EXPECT_TRUE(Canvas.Drawing().contains(QStringLiteral("TextOut(0,%1,'two')").arg(h)));
    EXPECT_TRUE(Canvas.Drawing().contains(QStringLiteral("TextOut(0,%1,'three')").arg(2 * h)));
}

TEST_F(PaintRecorded, AStapleIsDrawnOncePerCrossedLineAndDroppedWhereTextCrossesIt)
{
    Library lib;
    Memo.GetLines()->SetTextStr(QStringLiteral("<?php\n  if ($a) {\n    $b = 1;\nx;\n    $c = 2;\n  }\n?>\n"));
    Memo.SetSyntaxAnalyzer(lib.Lexer(QStringLiteral("SyntAnal16")));
    Memo.GetClientAnalyzer()->CompleteAnalysis();
    // The staples come from the analysis, so the test waits until there is one; painting earlier
    // would count none.
    ASSERT_TRUE(memotest::WaitFor([&] { return Memo.GetClientAnalyzer()->Staples().GetCount() > 0; }, 10000));
    int staples = 0;
    Memo.SetOnBeforeDrawStaple(TMethod(QStringLiteral("Staple"), std::function<TBeforeDrawStaple>(
        [&](TCustomSyntaxMemo *, TCanvas *, TBlockStaple *, int) { ++staples; })));
    const QStringList log = Paint();
    // Lines 1 to 5 are crossed; on line 3 "x;" stands in the staple's column and drops it.
    EXPECT_EQ(staples, 4) << log.join(QLatin1Char('\n')).toStdString();
    const int h = Memo.DefaultLineHeight();
    const int x = 20 - Memo.StapleOffset(); // two blanks in
    EXPECT_TRUE(log.contains(QStringLiteral("LineTo(%1,%2)").arg(x + 10).arg(h))) << "the start tick";
    EXPECT_TRUE(log.contains(QStringLiteral("LineTo(%1,%2)").arg(x + 10).arg(6 * h - 1))) << "the end tick";
    EXPECT_FALSE(log.contains(QStringLiteral("MoveTo(%1,%2)").arg(x).arg(3 * h))) << "dropped on line 3";
}

TEST_F(PaintRecorded, TheFocusFrameFramesTheCaretLineWithTheFocus)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("one\ntwo\nthree"));
    Memo.SetCaretPos(QPoint(1, 1));
    Memo.SetOptions(Memo.Options() | soDrawCurLineFocus);
    Paint();
    EXPECT_TRUE(Canvas.Drawing().filter(QStringLiteral("FocusRect")).isEmpty()) << "no focus, no frame";
    painttest::ShowFocused(Memo);
    ASSERT_TRUE(Memo.hasFocus());
    Paint();
    const int h = Memo.DefaultLineHeight();
    // Comparing the whole filtered list also proves that the frame is drawn just once.
    EXPECT_EQ(Canvas.Drawing().filter(QStringLiteral("FocusRect")),
              QStringList{QStringLiteral("FocusRect(0,%1,%2,%3)").arg(h).arg(Memo.viewport()->width()).arg(2 * h)});
}

// ---- On the real widget ---------------------------------------------------------------------------------

class PaintOnScreen : public memotest::WithApp, public ::testing::Test {
protected:
    // Declared before Memo, so the memo is destroyed first and the library that supplied its lexer
    // after it.
    Library Lib;
    TSyntaxMemo Memo;
    const QString Php = QStringLiteral("<?php\nfunction hello($name) {\n  return $name;\n}\n?>\n");
    PaintOnScreen()
    {
        Memo.resize(600, 300);
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.Font()->SetSize(12);
    }
    void LoadPhp()
    {
        Memo.GetLines()->SetTextStr(Php);
        Memo.SetSyntaxAnalyzer(Lib.Lexer(QStringLiteral("SyntAnal16")));
        Memo.GetClientAnalyzer()->CompleteAnalysis();
        // The lexer's styles name their own font; only their colours matter here.
        Memo.SetMonoFontMode(mfFixed);
    }
    QColor Q(TColor Color) const { return platform::ColorToQColor(Color); }
};

TEST_F(PaintOnScreen, TokensShowTheirLexersColours)
{
    LoadPhp();
    painttest::ShowFocused(Memo);
    const QImage picture = painttest::Picture(Memo);
    // In "function hello($name) {" the keyword takes columns 0 up to 8 and "$name" columns 15 up
    // to 20. A few pixels in the exact colour are enough, because glyph edges blend with the
    // background.
    EXPECT_GT(painttest::CountIn(picture, painttest::Cells(Memo, 1, 0, 8), Q(clNavy)), 5) << "function";
    EXPECT_GT(painttest::CountIn(picture, painttest::Cells(Memo, 1, 15, 20), Q(clTeal)), 5) << "$name";
    EXPECT_EQ(painttest::CountIn(picture, painttest::Cells(Memo, 1, 15, 20), Q(clNavy)), 0);
}

TEST_F(PaintOnScreen, SelectionCurrentLineAndSearchMarksWinOverTokens)
{
    LoadPhp();
    painttest::ShowFocused(Memo);
    ASSERT_TRUE(Memo.hasFocus());
    const QRect keyword = painttest::Cells(Memo, 1, 0, 8);
    // A selected keyword takes the colours of the lexer's marked block.
    Memo.SetSelRange(Memo.LineIndex(1), 8);
    QImage picture = painttest::Picture(Memo);
    const TSyntaxFormat *marked = Memo.SelectionStyle();
    EXPECT_GT(painttest::CountIn(picture, keyword, Q(marked->BgColor())), keyword.width() * keyword.height() / 3);
    EXPECT_GT(painttest::CountIn(picture, keyword, Q(marked->Font()->Color()), 40), 5);
    // No navy left in the cells shows that the selection replaces the token's text colour and not
    // just its background.
    EXPECT_EQ(painttest::CountIn(picture, keyword, Q(clNavy), 4), 0);
    // The selection is emptied so that its colours cannot mix into the checks that follow.
    Memo.SetSelRange(0, 0);

    // The current line's background on the caret line.
    Memo.DefaultStyles()->CurrentLine()->SetEnabled(true);
    Memo.DefaultStyles()->CurrentLine()->SetBgColor(TColor(0x00E0FFE0));
    Memo.SetCaretPos(QPoint(3, 2));
    const TSyntaxFormat *current = Memo.CurrentLineStyle();
    ASSERT_TRUE(current->Enabled());
    picture = painttest::Picture(Memo);
    const QRect caretLine = painttest::Cells(Memo, 2, 0, 2);
    EXPECT_GT(painttest::CountIn(picture, caretLine, Q(current->BgColor())), caretLine.width() * caretLine.height() / 2);
    EXPECT_EQ(painttest::CountIn(picture, painttest::Cells(Memo, 3, 0, 1), Q(current->BgColor())), 0);

    // A search mark: white on black over the keyword.
    Memo.SetCaretPos(QPoint(0, 4));
    Memo.SearchMarks().Add(std::make_unique<TRange>(Memo.LineIndex(1), Memo.LineIndex(1) + 8));
    // The range goes straight into the list of marks, so the repaint is asked for explicitly.
    Memo.viewport()->update();
    picture = painttest::Picture(Memo);
    EXPECT_GT(painttest::CountIn(picture, keyword, Q(clBlack)), keyword.width() * keyword.height() / 3);
    EXPECT_GT(painttest::CountIn(picture, keyword, Q(clWhite), 40), 5);
    EXPECT_EQ(painttest::CountIn(picture, keyword, Q(clNavy), 4), 0);
}

TEST_F(PaintOnScreen, APlainControlShowsItsFontColourOnItsColour)
{
    // No lexer is set here, so the two colours on the picture can come only from the control and
    // its font.
    Memo.SetColor(TColor(0x00204020));
    Memo.Font()->SetColor(TColor(0x0000C0FF));
    Memo.GetLines()->SetTextStr(QStringLiteral("MMMM plain text"));
    painttest::ShowFocused(Memo);
    const QImage picture = painttest::Picture(Memo);
    const QRect cells = painttest::Cells(Memo, 0, 0, 4);
    EXPECT_GT(painttest::CountIn(picture, cells, Q(TColor(0x00204020))), cells.width() * cells.height() / 4);
    EXPECT_GT(painttest::CountIn(picture, cells, Q(TColor(0x0000C0FF)), 24), 10);
}

// ---- A real file in every font mode ---------------------------------------------------------------------

QString RealPhpFile()
{
    QFile file(QStringLiteral(PENDREL_TEST_SOURCE_DIR "/editor/tests/data/order-service.php"));
    // A file that cannot be opened gives an empty text; the line count check at the start of the
    // test turns that into a clear failure.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

class RealFilePicture : public memotest::WithApp, public ::testing::TestWithParam<TMonoFontMode> {
protected:
    Library Lib;
    TSyntaxMemo Memo;
    RealFilePicture()
    {
        Memo.resize(900, 640);
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.Font()->SetSize(10);
        Memo.GetLines()->SetTextStr(RealPhpFile());
        Memo.SetSyntaxAnalyzer(Lib.Lexer(QStringLiteral("SyntAnal16")));
        // A constructor cannot use ASSERT macros, because they return from the function, so a
        // failed analysis is recorded and construction goes on.
        EXPECT_TRUE(memotest::Analyzed(Memo));
        Memo.SetMonoFontMode(GetParam());
        // No caret: it blinks.
        Memo.setFocusPolicy(Qt::NoFocus);
        Memo.show();
        Memo.clearFocus();
    }
    // The text area right of the gutter, Width pixels wide.
    QImage TextArea(int Width)
    {
        // The cut starts at the current TextLeft(), so it follows the text when the gutter changes
        // width, and pictures with and without numbers line up.
        Memo.viewport()->update();
        const QImage picture = painttest::Picture(Memo);
        return picture.copy(Memo.TextLeft(), 0, Width, picture.height());
    }
    // Rows of pixels that differ between A and B, as "y1 y2 ..." for the message.
    static QString DifferentRows(const QImage &A, const QImage &B)
    {
        QStringList rows;
        // The row length of A is used for both images, so they must share width and pixel format.
        // If the heights differ, only the common rows are compared.
        for (int y = 0; y < std::min(A.height(), B.height()); ++y)
            if (std::memcmp(A.constScanLine(y), B.constScanLine(y), std::size_t(A.bytesPerLine())) != 0)
                rows << QString::number(y);
        return rows.join(QLatin1Char(' '));
    }
};

// The gutter draws its numbers in a smaller font between the lines of text; the text must not
// pick that font up, whichever font mode lays it out.
TEST_P(RealFilePicture, TextIsDrawnInTheEditorsFontWithAndWithoutLineNumbers)
{
    ASSERT_GT(Memo.LineCount(), 50) << "the PHP fixture is missing";
    // One width serves both pictures, although switching the numbers can move the left edge of the
    // text.
    const int width = Memo.viewport()->width() - Memo.TextLeft() - 1;
    Memo.LineNumbers()->SetVisible(false);
    const QImage without = TextArea(width);
    Memo.LineNumbers()->SetVisible(true);
    const QImage with = TextArea(width);
    EXPECT_EQ(DifferentRows(without, with), QString());

    // A line drawn first in the view looks as it does drawn after twenty others.
    const int line = 22;
    const int height = Memo.DefaultLineHeight();
    // The position is read before the scroll below, which moves the line; for the second picture
    // it is asked for again.
    const int inView = Memo.CaretPosToPixel(QPoint(0, line)).y();
    const QImage below = with.copy(0, inView, width, height);
    Memo.SetTopLine(line);
    const QImage onTop = TextArea(width).copy(0, Memo.CaretPosToPixel(QPoint(0, line)).y(), width, height);
    EXPECT_EQ(DifferentRows(below, onTop), QString());
    // The pictures are written to the working directory only on failure, with the mode's number in
    // the name so that the modes do not overwrite each other.
    if (HasFailure()) {
        with.save(QStringLiteral("RealFilePicture-%1-with-numbers.png").arg(int(GetParam())));
        without.save(QStringLiteral("RealFilePicture-%1-without-numbers.png").arg(int(GetParam())));
    }
}

INSTANTIATE_TEST_SUITE_P(FontModes, RealFilePicture, ::testing::Values(mfAuto, mfFixed, mfVariable),
                         [](const ::testing::TestParamInfo<TMonoFontMode> &Info) {
                             // The enumerator's own name becomes the test's suffix, such as
                             // mfFixed, which is unique and has only the characters GoogleTest
                             // accepts.
                             return std::string(QMetaEnum::fromType<TMonoFontMode>().valueToKey(Info.param));
                         });

// ---- What a key repaints --------------------------------------------------------------------------------

// The rectangles the viewport is asked to paint.
class PaintedRects : public QObject {
public:
    QList<QRect> Rects;
    // Returning false passes the event on, so the viewport still paints while its rectangles are
    // being recorded.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            Rects << static_cast<QPaintEvent *>(Event)->rect();
        return false;
    }
};

TEST_F(PaintOnScreen, AKeyRepaintsTheLinesItChangedAcrossTheGutter)
{
    layouttest::UseFixedMetrics(Memo);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("line %1 of some text").arg(i);
    Memo.GetLines()->SetTextStr(lines.join(QStringLiteral("\r\n")));
    painttest::ShowFocused(Memo);
    ASSERT_TRUE(Memo.hasFocus());
    Memo.SetCaretPos(QPoint(4, 5));
    // Paints still pending from the setup are handled before the filter is installed, so they are
    // not counted for the first step.
    QApplication::processEvents();
    PaintedRects painted;
    Memo.viewport()->installEventFilter(&painted);
    const int top = Memo.CaretPosToPixel(QPoint(0, 5)).y();
    const int height = Memo.DefaultLineHeight();
    const int width = Memo.viewport()->width();

    struct Step {
        const char *What;
        std::function<void()> Do;
        int Bottom; // -1: down to the bottom of the view
    };
    const Step steps[] = {
        {"a character", [&] { QTest::keyClick(&Memo, Qt::Key_X); }, top + height - 1},
        {"its undo", [&] { Memo.ExecuteCommand(cmdUndo); }, top + height - 1},
        {"its redo", [&] { Memo.ExecuteCommand(cmdRedo); }, top + height - 1},
        {"Backspace", [&] { QTest::keyClick(&Memo, Qt::Key_Backspace); }, top + height - 1},
        {"a caret move along the line", [&] { QTest::keyClick(&Memo, Qt::Key_Right); }, top + height - 1},
        {"Enter", [&] { QTest::keyClick(&Memo, Qt::Key_Return); }, -1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.What);
        painted.Rects.clear();
        step.Do();
        // Updates are queued and merged by Qt, so the paint events arrive while the event loop
        // runs, not during the step itself.
        QApplication::processEvents();
        ASSERT_FALSE(painted.Rects.isEmpty());
        // A default QRect is null, and uniting it with another rectangle gives that rectangle, so
        // the result is the bounds of the recorded ones.
        QRect all;
        for (const QRect &rect : painted.Rects)
            all |= rect;
        // An exact top means that not even Enter may repaint the line above the caret's.
        EXPECT_EQ(all.top(), top);
        if (step.Bottom >= 0)
            EXPECT_EQ(all.bottom(), step.Bottom);
        else
            EXPECT_GE(all.bottom(), Memo.viewport()->height() - height);
        EXPECT_EQ(all.left(), 0) << "the gutter's band for the line too";
        EXPECT_EQ(all.right(), width - 1);
    }
    // The filter is a local object that dies before the memo, so it is taken off while both still
    // exist.
    Memo.viewport()->removeEventFilter(&painted);
}

} // namespace
