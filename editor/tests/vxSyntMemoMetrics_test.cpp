// The default character cell, zoom, line heights and mono-font mode.

#include "LayoutTestSupport.h"

#include "vxMemoAppearance.h"

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalSubLexers.h"

#include "ScriptedPrompts.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using layouttest::UseFixedMetrics;

// Fixture for the cell, zoom and line-height tests. Memo is a member, so a new editor is built for
// each test, and a zoom, spacing or fixed cell set in one test cannot reach the next. WithApp is
// the first base class, so it is constructed before Memo and destroyed after it; keep that order.
class Metrics : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
};

TEST_F(Metrics, DefTextExtScalesWithZoomRoundingHalvesToEven)
{
    struct Case {
        // Each row gives an unscaled cell, a zoom and the scaled cell. 9x15 at 150 is 13.5 by 22.5
        // and must give 14 by 22; 5x11 at 50 is 2.5 by 5.5 and must give 2 by 6. Rounding halves
        // up would fail on 22 and 2, truncating on 14 and 6.
        int Width, Height, Zoom, ExpectWidth, ExpectHeight;
    } cases[] = {
        {9, 15, 100, 9, 15},  {9, 15, 150, 14, 22}, {7, 17, 150, 10, 26},
        {9, 15, 200, 18, 30}, {5, 11, 50, 2, 6},    {3, 16, 250, 8, 40},
    };
    for (const Case &c : cases) {
        UseFixedMetrics(Memo, c.Width, c.Height);
        Memo.SetZoom(c.Zoom);
        EXPECT_EQ(Memo.DefTextExt(), QSize(c.ExpectWidth, c.ExpectHeight)) << c.Width << "x" << c.Height << " at " << c.Zoom;
        // Back to 100, so that the next row installs its fixed cell at normal zoom and not at the
        // zoom this row left.
        Memo.SetZoom(100);
    }
}

TEST_F(Metrics, ZoomAcceptsElevenToNineHundredNinetyNineOnce)
{
    UseFixedMetrics(Memo);
    int zooms = 0;
    Memo.SetOnZoom(TMethod(QStringLiteral("Z"), std::function<TMemoNotifyEvent>([&](TCustomSyntaxMemo *) { ++zooms; })));
    // Four of the seven calls change the zoom: 150, 11, 999 and 100. The second 150 is no change,
    // and 10 and 1000 lie just outside the accepted range, so none of these three fires the event.
    for (int value : {150, 150, 10, 1000, 11, 999, 100})
        Memo.SetZoom(value);
    EXPECT_EQ(zooms, 4);
    EXPECT_EQ(Memo.Zoom(), 100);
    // Repeated from a zoom of 100 to show that out-of-range values are ignored, not clamped:
    // clamping would leave 11 or 999 here and raise the count.
    Memo.SetZoom(10);
    Memo.SetZoom(1000);
    EXPECT_EQ(Memo.Zoom(), 100);
    EXPECT_EQ(zooms, 4);
}

TEST_F(Metrics, ZeroWidthIsAnInternalError)
{
    UseFixedMetrics(Memo, 0, 16);
    try {
        Memo.DefTextExt();
        // Reached only if DefTextExt returns normally. Without this line the test would pass when
        // no exception is thrown, since the check of the message sits in the handler.
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Internal error: DefTextExt.cx = 0"));
    }
}

TEST_F(Metrics, DefaultLineHeightAddsTheSpacings)
{
    UseFixedMetrics(Memo, 8, 14);
    // With nothing set, the spacings already add one pixel to the 14 of the cell. The setters
    // below replace that default: 14 + 3 + 2 + 5 is 24, not 25.
    EXPECT_EQ(Memo.DefaultLineHeight(), 14 + 1);
    Memo.SetLineSpacing(3);
    Memo.SetLineSpacingBefore(2);
    Memo.SetLineSpacingAfter(5);
    EXPECT_EQ(Memo.DefaultLineHeight(), 14 + 3 + 2 + 5);
}

// Adds a known editor font and a style collection to the fixture. Tests start from styles that
// match this font and then change one property at a time, so a change in the mono decision can be
// traced to that property.
class MonoFont : public Metrics {
protected:
    TSyntStyles Styles;
    MonoFont()
    {
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.Font()->SetSize(10);
    }
    // Adds a style with a font of its own to Styles and returns it, so that a test can go on
    // changing it. The collection has no effect on the editor until it is passed to SetUserStyles.
    TSyntaxFormat *AddStyle(const QString &Name, int Size, TFontStyles Style)
    {
        TSyntaxFormat *style = Styles.Styles()->Add();
        style->SetFormatType(TSyntaxFormat::ftCustomFont);
        style->Font()->SetName(Name);
        style->Font()->SetSize(Size);
        style->Font()->SetStyle(Style);
        return style;
    }
};

TEST_F(MonoFont, DecidedByTheFontsPitchAndEveryStyle)
{
    // A fixed-pitch font stands; a proportional one does not.
    Memo.SetMonoFontMode(mfAuto);
    // Setting the mode or the editor's own font name is enough to renew the decision. After
    // changes to the styles below, the test calls CheckMonoFont itself before it looks at the
    // result.
    EXPECT_TRUE(Memo.IsMonoFont());
    Memo.Font()->SetName(QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(Memo.IsMonoFont());
    Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(Memo.IsMonoFont());

    // A bold keyword style in the same font keeps mono mode; another size ends it.
    AddStyle(QStringLiteral("DejaVu Sans Mono"), 10, fsBold);
    Memo.SetUserStyles(&Styles);
    Memo.CheckMonoFont();
    EXPECT_TRUE(Memo.IsMonoFont());
    TSyntaxFormat *big = AddStyle(QStringLiteral("DejaVu Sans Mono"), 14, {});
    Memo.CheckMonoFont();
    EXPECT_FALSE(Memo.IsMonoFont());
    big->SetEnabled(false);
    Memo.CheckMonoFont();
    EXPECT_TRUE(Memo.IsMonoFont()) << "a disabled style does not count";
    // The style is enabled again but still has size 14, which would end mono mode by itself. Its
    // size goes to 10 next, so that the pitch is the only difference left to judge.
    big->SetEnabled(true);
    // Same name and size but asking for a variable pitch ends it too.
    big->Font()->SetSize(10);
    big->Font()->SetPitch(TFont::fpVariable);
    Memo.CheckMonoFont();
    EXPECT_FALSE(Memo.IsMonoFont());
    big->Font()->SetPitch(TFont::fpFixed);
    Memo.CheckMonoFont();
    EXPECT_TRUE(Memo.IsMonoFont());
    // Size 14 again leaves a style that rules out mono mode under mfAuto. That makes the later
    // check under mfFixed meaningful: it can be true only if the styles are not examined.
    big->Font()->SetSize(14);
    Memo.CheckMonoFont();

    // The editor's font asks for a fixed pitch in fixed mode only.
    EXPECT_EQ(Memo.Font()->Pitch(), TFont::fpDefault);
    Memo.SetMonoFontMode(mfFixed);
    EXPECT_EQ(Memo.Font()->Pitch(), TFont::fpFixed);

    // mfFixed examines no style; a zoom other than 100 turns it off.
    Memo.SetMonoFontMode(mfFixed);
    EXPECT_TRUE(Memo.IsMonoFont());
    Memo.SetZoom(110);
    EXPECT_FALSE(Memo.IsMonoFont());
    Memo.SetZoom(100);
    EXPECT_TRUE(Memo.IsMonoFont());
    Memo.SetMonoFontMode(mfVariable);
    EXPECT_FALSE(Memo.IsMonoFont());
    EXPECT_EQ(Memo.Font()->Pitch(), TFont::fpDefault);
}

TEST_F(MonoFont, EnteringCachesTheCellAndKeepsBreaks)
{
    Memo.resize(600, 300);
    Memo.GetLines()->SetTextStr(QString(300, QLatin1Char('m')) + QStringLiteral("\nshort"));
    Memo.SetWordWrap(true);
    const std::vector<int> breaks = Memo.GetLineLayout(0)->WordBreaks;
    ASSERT_FALSE(breaks.empty());
    Memo.GetLineLayout(1);
    Memo.SetMonoFontMode(mfAuto);
    ASSERT_TRUE(Memo.IsMonoFont());
    EXPECT_TRUE(Memo.LineInfos()[0]->Dirty);
    EXPECT_TRUE(Memo.LineInfos()[1]->Dirty);
    EXPECT_EQ(Memo.LineInfos()[0]->WordBreaks, breaks);
    TCanvas canvas;
    canvas.Font().Assign(*Memo.Font());
    EXPECT_EQ(Memo.MonoCell(), canvas.TextExtent(QStringLiteral("W")));
    EXPECT_EQ(Memo.DefTextExt(), Memo.MonoCell());
    // In mono mode a run is its characters times the cell.
    Memo.SetWordWrap(false);
    // "short" has five characters, so column 7 lies two cells behind its end. The distance must
    // still be seven whole cells: columns past the text are as wide as those in it.
    EXPECT_EQ(Memo.CaretPosToPixel(QPoint(7, 1)).x() - Memo.CaretPosToPixel(QPoint(0, 1)).x(), 7 * Memo.MonoCell().width());
}

TEST_F(MonoFont, EachLexerReachedThroughSubLexersIsExaminedOnce)
{
    TComponent form;
    TSyntaxManager *library = new TSyntaxManager(&form);
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard{prompts};
    library->LoadFromFile(synttest::LibraryFile());
    TSyntAnalyzer *php = nullptr;
    for (int i = 0; i < library->AnalyzerCount(); ++i)
        if (library->Analyzers(i)->objectName() == QLatin1String("SyntAnal16"))
            php = library->Analyzers(i);
    ASSERT_NE(php, nullptr);
    // The lexers PHP reaches, and how often sub-lexer rules name them.
    QSet<const TSyntAnalyzer *> reached;
    int references = 0;
    QList<const TSyntAnalyzer *> pending{php};
    // Walks the lexers breadth first. A lexer is expanded once, when first taken from the list,
    // which ends cycles between lexers that name each other; references still counts each rule
    // with a lexer set, also when it names one already seen.
    while (!pending.isEmpty()) {
        const TSyntAnalyzer *lexer = pending.takeFirst();
        if (reached.contains(lexer))
            continue;
        reached.insert(lexer);
        for (int i = 0; lexer->SubAnalyzers() && i < lexer->SubAnalyzers()->Count(); ++i)
            if (const TSyntAnalyzer *sub = lexer->SubAnalyzers()->GetItems(i)->SyntAnalyzer()) {
                ++references;
                pending << sub;
            }
    }
    // Every lexer PHP reaches is named once more by a rule of its own: still examined once.
    const QList<const TSyntAnalyzer *> subs(reached.begin(), reached.end());
    for (const TSyntAnalyzer *sub : subs)
        if (sub != php)
            php->SubAnalyzers()->Add()->SetSyntAnalyzer(const_cast<TSyntAnalyzer *>(sub));
    references += int(subs.size()) - 1;
    // Makes sure that counting by reference and counting by lexer give different numbers. With
    // three lexers reached, the walk finds at least two references and the loop above adds two, so
    // 4 > 2 holds. It fails if PHP reaches no other lexer.
    ASSERT_GT(references, int(reached.size()) - 1) << "some lexer is named more than once";
    Memo.GetLines()->SetTextStr(QStringLiteral("<?php echo 1; ?>"));
    Memo.SetSyntaxAnalyzer(php);
    // Styles of the library name another font; only the examination counts here.
    for (const TSyntAnalyzer *lexer : reached)
        for (int i = 0; lexer->Formats() && i < lexer->Formats()->Count(); ++i) {
            // Gives the style the editor's font name and height. A style that differed would end
            // mono mode, as the earlier test shows, and the examination has to get through all the
            // lexers for the count to mean anything.
            TSyntaxFormat *style = lexer->Formats()->GetItems(i);
            style->Font()->SetName(Memo.Font()->Name());
            style->Font()->SetHeight(Memo.Font()->Height());
        }
    Memo.SetMonoFontMode(mfAuto);
    Memo.CheckMonoFont();
    EXPECT_TRUE(Memo.IsMonoFont());
    // The count includes PHP itself, since reached holds the starting lexer too.
    EXPECT_EQ(Memo.MonoLexersExamined(), int(reached.size()));
}

} // namespace
