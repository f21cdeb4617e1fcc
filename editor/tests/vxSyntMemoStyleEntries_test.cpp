// Which styles apply where: the sources of GetStyleEntries and their order, and the canvas
// settings a run ends up with.

#include "LayoutTestSupport.h"

#include "vxMemoAppearance.h"
#include "vxNonPrinted.h"
#include "vxUserRanges.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"

#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using namespace stylegather;

// Checks two stages on a memo holding a short PHP text. GetStyleEntries fills a list with the
// styles that cover a position and returns where that set next changes; PrepareRunCanvas turns
// such a list, together with the line's own styles, into font and brush settings. PrepareCanvasAt
// sets up the canvas for a position and returns the next change as well. The fixture finishes the
// lexer's analysis before a test body starts, so token styles can be read at once.
const QString kPhp = QStringLiteral("<?php\nfunction answer($x) {\n  return $x + 42;\n}\n?>\n");

using Library = synttest::ShippedLibrary;

// A plugin that offers one borrowed style over one fixed range. While From and To are both 0 it
// adds nothing at any position from 0 up.
class StyleProvider : public QObject, public IvxStyleProvider {
public:
    TSyntaxFormat *Style = nullptr;
    int From = 0, To = 0;
    // The range is half open. With From 10 and To 14, position 9 adds nothing and proposes 10,
    // position 13 adds the entry and proposes 14, and position 14 answers -1 because no change
    // lies ahead.
    int GetStyleEntries(int CurPos, TStyleEntries &List) override
    {
        if (CurPos < From)
            return From;
        if (CurPos < To) {
            AddStyleEntry(List, Style, From, To);
            return To;
        }
        return -1;
    }
    void PrepareTo(int) override {}
};

// Keeps the list's order, which the tests compare, and appends "!" to the name of an entry with a
// non-zero priority.
QStringList Names(TStyleEntries &List)
{
    QStringList names;
    for (int i = 0; i < List.GetCount(); ++i)
        names << List.GetItems(i)->Style->DisplayName() + (List.GetItems(i)->Priority ? QStringLiteral("!") : QString());
    return names;
}

// The caller never deletes the style. The collection passed as Owner has to outlive each list,
// event or plugin that still points to it.
TSyntaxFormat *Named(TCollection *Owner, const QString &Name)
{
    auto *style = new TSyntaxFormat(Owner);
    style->SetDisplayName(Name);
    return style;
}

// Lib is declared before Memo, so the lexer it supplies is destroyed after the memo that uses it.
// WithApp comes first among the bases, so its setup is done before either member is built.
class StyleEntries : public memotest::WithApp, public ::testing::Test {
protected:
    Library Lib;
    TSyntaxMemo Memo;
    StyleEntries()
    {
        layouttest::UseFixedMetrics(Memo);
        Memo.GetLines()->SetTextStr(kPhp);
        Memo.SetSyntaxAnalyzer(Lib.Lexer(QStringLiteral("SyntAnal16")));
        // Runs the analysis to its end here; otherwise the token and range styles a test reads
        // would depend on how far it had got.
        Memo.GetClientAnalyzer()->CompleteAnalysis();
    }
};

TEST_F(StyleEntries, TheKeywordAndItsEndAtTheStartOfFunction)
{
    const int at = int(kPhp.indexOf(QLatin1String("function")));
    TStyleEntries list;
    const int next = Memo.GetStyleEntries(at, list, sfTokens, false);
    EXPECT_EQ(Names(list), QStringList{QStringLiteral("Keyword")});
    // "function" covers 6 to 14, so the next change is the end of the token, eight characters on.
    EXPECT_EQ(next, at + 8);
    list.Clear();
    EXPECT_EQ(Memo.GetStyleEntries(at, list, 0, false), Memo.GetTextLength()) << "no source, no change";
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(StyleEntries, EachFlagSwitchesItsSource)
{
    TStylesCollection own;
    TSyntaxFormat *user = Named(&own, QStringLiteral("User"));
    TSyntaxFormat *event = Named(&own, QStringLiteral("Event"));
    TSyntStyles styles;
    // The set holds its own item filled from user, and the user range below refers to it by the
    // name "User", not by pointer.
    styles.Styles()->Add()->Assign(user);
    Memo.SetUserStyles(&styles);
    TUserRange *range = Memo.UserRanges()->Add();
    range->SetStartPos(6);
    range->SetEndPos(20);
    range->SetStyle(QStringLiteral("User"));
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("E"), std::function<TGetStyleEntryEvent>(
        [&](TCustomSyntaxMemo *, int, TStyleEntries *List, int &Next) {
            AddStyleEntry(*List, event, 0, 100);
            // The handler proposes its own next change, apart from the entry's end at 100. Here 17
            // loses to the search mark's end at 12.
            Next = 17;
        })));
    Memo.SearchMarks().Add(std::make_unique<TRange>(8, 12));

    // Position 9 lies inside every source at once: the token 6 to 14, the user range 6 to 20, the
    // event's entry 0 to 100 and the search mark 8 to 12. Each flag can therefore be tried at the
    // same place.
    const int at = 9;
    // The lexer's ranges at `at`, as the analysis answers them, are the oracle for flags 2 and 8.
    TStyleEntries lexerStatic, lexerDynamic;
    Memo.GetClientAnalyzer()->GetRangeStyles(at, lexerStatic, false);
    Memo.GetClientAnalyzer()->GetRangeStyles(at, lexerDynamic, true);

    struct Case {
        int Flags;
        int Expected;
    } cases[] = {
        {sfTokens, 1}, {sfRanges, lexerStatic.GetCount()}, {sfRanges | sfDynamic, lexerDynamic.GetCount()},
        {sfUserRanges, 1}, {sfEvent, 1}, {sfSearchMarks, 1}, {0, 0},
    };
    // A fresh list per case is needed, since GetStyleEntries adds to the list it is given.
    for (const Case &c : cases) {
        TStyleEntries list;
        Memo.GetStyleEntries(at, list, c.Flags, false);
        EXPECT_EQ(list.GetCount(), c.Expected) << "flags " << c.Flags;
    }
    TStyleEntries all;
    const int next = Memo.GetStyleEntries(at, all, sfOwnCanvas, false);
    EXPECT_EQ(next, 12) << "the search mark's end is the nearest change";
    const QStringList names = Names(all);
    // Pins User and Event by name, in that order, just before the last entry. The third slot is
    // filled from the list itself, so the last entry is judged only by its priority sign in the
    // next check.
    EXPECT_EQ(names.mid(names.size() - 3), (QStringList{QStringLiteral("User"), QStringLiteral("Event"), QStringLiteral("Search mark!")}.mid(0, 2) << names.last()));
    EXPECT_TRUE(names.last().endsWith(QLatin1Char('!')));
}

TEST_F(StyleEntries, SearchMarksAreFoundBySearchAndWinOverTokens)
{
    const int at = int(kPhp.indexOf(QLatin1String("function")));
    for (int i = 0; i < 1000; ++i)
        Memo.SearchMarks().Add(std::make_unique<TRange>(100 + i * 3, 101 + i * 3));
    // Added last although it lies before the thousand others, so the lookup has to go by position
    // and not by the order of adding.
    Memo.SearchMarks().Add(std::make_unique<TRange>(at + 2, at + 4));
    TStyleEntries before;
    EXPECT_EQ(Memo.GetStyleEntries(at, before, sfSearchMarks, false), at + 2) << "a later mark proposes its start";
    EXPECT_EQ(before.GetCount(), 0);

    Memo.DefaultStyles()->SearchMark()->Font()->SetColor(clYellow);
    // static_cast checks nothing at run time: the memo's measuring canvas must really be a
    // TRecordingCanvas.
    TRecordingCanvas &canvas = static_cast<TRecordingCanvas &>(Memo.MeasureCanvas());
    // The mark ends at 10, before the token does at 14, so the run is cut at the mark's end.
    EXPECT_EQ(Memo.PrepareCanvasAt(canvas, at + 2), at + 4);
    EXPECT_EQ(canvas.Font().Color(), clYellow);
    EXPECT_EQ(canvas.Brush().Color(), clBlack);
    // Prepares the same canvas again, two characters before the mark, to show that the yellow font
    // does not carry over to the plain keyword.
    const TColor keyword = [&] {
        Memo.PrepareCanvasAt(canvas, at);
        return canvas.Font().Color();
    }();
    EXPECT_NE(keyword, clYellow);
}

TEST_F(StyleEntries, LineStylesPluginsAndEventsTakePartInOrder)
{
    TStylesCollection own;
    TSyntaxFormat *plugin = Named(&own, QStringLiteral("Plugin"));
    TSyntaxFormat *lineStyle = Named(&own, QStringLiteral("LineStyle"));
    StyleProvider provider;
    provider.Style = plugin;
    provider.From = 10;
    provider.To = 14;
    Memo.AddPlugin(&provider);
    Memo.SetOnGetLineStyle(TMethod(QStringLiteral("L"), std::function<TGetLineStyleEvent>(
        [&](TCustomSyntaxMemo *, int Line, TSyntaxFormat *&Style) {
            if (Line == 1)
                Style = lineStyle;
        })));
    Memo.SetCaretPos(QPoint(3, 1));
    const int lineStart = Memo.LineIndex(1);
    TStyleEntries list;
    // With no source flags and the last argument true, the plugin and the line styles still take
    // part. Position 11 is inside the plugin's range, whose end at 14 comes before the end of the
    // line.
    const int next = Memo.GetStyleEntries(lineStart + 5, list, 0, true);
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("Plugin"), Memo.DefaultStyles()->CurrentLine()->DisplayName(), QStringLiteral("LineStyle")}));
    EXPECT_EQ(list.GetItems(1)->StartPos, lineStart);
    EXPECT_EQ(list.GetItems(1)->EndPos, Memo.LineIndex(2));
    EXPECT_EQ(next, 14);
    TStyleEntries other;
    Memo.GetStyleEntries(2, other, 0, true);
    EXPECT_EQ(other.GetCount(), 0) << "line 0 is not the caret line and has no line style";
    // The provider is a local and the memo belongs to the fixture, so it must be unregistered
    // before it goes out of scope.
    Memo.RemovePlugin(&provider);
}

TEST_F(StyleEntries, TheOrderOfCanvasSettings)
{
    TStylesCollection own;
    // A colour left at clNone does not override what an earlier style set: a line style with no
    // font colour leaves the red font of normal in place.
    const auto bg = [&](const QString &Name, TColor Colour, TColor Font = clNone) {
        TSyntaxFormat *style = Named(&own, Name);
        style->SetFormatType(TSyntaxFormat::ftColor);
        style->SetBgColor(Colour);
        style->Font()->SetColor(Font);
        return style;
    };
    TSyntaxFormat *normal = bg(QStringLiteral("normal"), clYellow, clRed);
    TSyntaxFormat *lineStyle = bg(QStringLiteral("line"), clAqua);
    TSyntaxFormat *priority = bg(QStringLiteral("priority"), clBlack, clWhite);
    TSyntaxFormat *none = bg(QStringLiteral("none"), clNone);
    Memo.DefaultStyles()->CurrentLine()->SetEnabled(true);
    Memo.DefaultStyles()->CurrentLine()->SetBgColor(clLime);
    TSyntaxFormat *nameLine = nullptr;
    Memo.SetOnGetLineStyle(TMethod(QStringLiteral("L"), std::function<TGetLineStyleEvent>(
        [&](TCustomSyntaxMemo *, int, TSyntaxFormat *&Style) { Style = nameLine; })));

    // Each later layer replaces the brush of the one before: normal yellow, line style aqua,
    // current line lime, priority black. Font clNone in a case means the font is not checked.
    struct Case {
        bool Normal, Line, Current, Priority;
        TColor Brush, Font;
    } cases[] = {
        {true, false, false, false, clYellow, clRed},   {true, true, false, false, clAqua, clRed},
        {true, true, true, false, clLime, clRed},       {true, true, true, true, clBlack, clWhite},
        {false, false, true, false, clLime, clNone},    {true, false, false, true, clBlack, clWhite},
    };
    TRecordingCanvas &canvas = static_cast<TRecordingCanvas &>(Memo.MeasureCanvas());
    for (const Case &c : cases) {
        TStyleEntries list;
        if (c.Normal)
            AddStyleEntry(list, normal, 0, 5);
        if (c.Priority)
            AddStyleEntry(list, priority, 0, 5, 1);
        nameLine = c.Line ? lineStyle : nullptr;
        Memo.SetCaretPos(QPoint(0, c.Current ? 0 : 2));
        Memo.PrepareRunCanvas(canvas, 0, 1, list, nullptr);
        EXPECT_EQ(canvas.Brush().Color(), c.Brush) << c.Normal << c.Line << c.Current << c.Priority;
        if (c.Font != clNone) {
            EXPECT_EQ(canvas.Font().Color(), c.Font);
        }
        EXPECT_EQ(canvas.Brush().Style(), bsSolid);
    }
    // A brush left at clNone (double buffering draws over the background) becomes clear.
    nameLine = nullptr;
    // Caret and line style are both out of the way, so the clNone entry alone decides the brush.
    Memo.SetCaretPos(QPoint(0, 2));
    TStyleEntries clear;
    AddStyleEntry(clear, none, 0, 5);
    Memo.PrepareRunCanvas(canvas, 0, 1, clear, nullptr);
    EXPECT_EQ(canvas.Brush().Style(), bsSolid);
    Memo.SetDoubleBuffered(true);
    Memo.PrepareRunCanvas(canvas, 0, 1, clear, nullptr);
    EXPECT_EQ(canvas.Brush().Style(), bsClear);
    Memo.SetDoubleBuffered(false);

    // On a foreign canvas a brush equal to the control's colour becomes clear.
    TRecordingCanvas printer;
    TStyleEntries plain;
    Memo.PrepareRunCanvas(printer, 0, 1, plain, nullptr);
    EXPECT_EQ(printer.Brush().Style(), bsClear);
    TStyleEntries coloured;
    AddStyleEntry(coloured, normal, 0, 5);
    Memo.PrepareRunCanvas(printer, 0, 1, coloured, nullptr);
    EXPECT_EQ(printer.Brush().Style(), bsSolid);

    // Hidden text shows in the non-printed colour while the marks are visible.
    TSyntaxFormat *hidden = bg(QStringLiteral("hidden"), clNone);
    hidden->SetHidden(true);
    TStyleEntries hiddenList;
    AddStyleEntry(hiddenList, hidden, 0, 5);
    Memo.PrepareRunCanvas(canvas, 0, 1, hiddenList, nullptr);
    // The hidden flag is set by the latest PrepareRunCanvas call, so the same list has to be
    // prepared again once the marks are visible.
    EXPECT_TRUE(Memo.CanvasHidden());
    Memo.NonPrinted()->SetVisible(true);
    Memo.PrepareRunCanvas(canvas, 0, 1, hiddenList, nullptr);
    EXPECT_FALSE(Memo.CanvasHidden());
    EXPECT_EQ(canvas.Font().Color(), Memo.NonPrinted()->Color());
}

} // namespace
