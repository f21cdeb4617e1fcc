// The printer on the built-in page with fixed metrics (every character 10 pixels, every line 16):
// pagination, page drawing, margins, fields, header and footer, colour modes and the commands.

#include "LayoutTestSupport.h"
#include "PrintTestSupport.h"
#include "vxCommands.h"

#include "vxPrint.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalFinish.h"

#include "Clock.h"
#include "RecordingCanvas.h"
#include "ScriptedPrompts.h"

#include <QLocale>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

using printtest::TextOuts;

// The fixture couples a memo, a printer on the built-in page and a canvas that writes its drawing
// calls to a log. Memo and canvas use the same metrics, so positions on the page can be worked out
// by hand. A test sets the content area and the text, checks how lines fall on pages with
// GetPageCount and PageStart, then draws a page and compares the log, mostly as entries of the
// form "x,y:text". Pages count from 1, lines and sub-lines from 0. Other tests check settings,
// fields and commands without drawing.
class PrintLayout : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TvxSyntPrinter Printer;
    TRecordingCanvas Canvas;

    PrintLayout()
    {
        layouttest::UseFixedMetrics(Memo);
        // Extra spacing would add to the 16 dots of a line and shift every expected y position and
        // page break.
        Memo.SetLineSpacing(0);
        printtest::NoSystemPrinter(Printer);
        Printer.SetSyntMemo(&Memo);
        // These must match the memo's fixed metrics: breaks are worked out by one and drawn by the
        // other, and the expected positions assume that they agree.
        Canvas.SetCharWidth(10);
        Canvas.SetLineHeight(16);
    }

    void SetText(const QString &Text) { Memo.GetLines()->SetTextStr(Text); }

    // The log is emptied first, so the result holds the calls of this page alone, and a test may
    // draw as often as it likes. Settings changed on the printer in between show up in the next
    // call.
    QStringList DrawPage(int Page)
    {
        Canvas.ClearLog();
        Printer.PrintPage(Canvas, Page);
        return Canvas.Log();
    }
};

TEST_F(PrintLayout, AWrappedLineCrossesThePageAtItsSubLine)
{
    // 20 characters to a sub-line, six sub-lines to a page.
    printtest::ContentArea(Printer, 200, 100);
    SetText(QStringLiteral("l0\nl1\nl2\nl3\nabcd abcd abcd abcd efgh efgh efgh efgh ijkl ijkl\nl5\n"));
    ASSERT_EQ(Printer.GetPageCount(), 2);
    EXPECT_EQ(Printer.PageStart(2).Line, 4);
    EXPECT_EQ(Printer.PageStart(2).SubLine, 2);

    const QStringList page1 = TextOuts(DrawPage(1));
    // The blank at which a line wraps stays at the end of its sub-line: four times "abcd " is
    // exactly 20 characters, or 200 dots.
    EXPECT_EQ(page1, (QStringList{QStringLiteral("0,0:l0"), QStringLiteral("0,16:l1"), QStringLiteral("0,32:l2"),
                                  QStringLiteral("0,48:l3"), QStringLiteral("0,64:abcd abcd abcd abcd "),
                                  QStringLiteral("0,80:efgh efgh efgh efgh ")}));
    const QStringList page2 = TextOuts(DrawPage(2));
    EXPECT_EQ(page2, (QStringList{QStringLiteral("0,0:ijkl ijkl"), QStringLiteral("0,16:l5")}));
}

TEST_F(PrintLayout, OnForceNewPageStartsAPageBeforeALineButNeverLeavesOneEmpty)
{
    printtest::ContentArea(Printer, 200, 100);
    // Four lines need 64 of the 100 dots, so a second page can only come from the handler.
    SetText(QStringLiteral("a\nb\nc\nd"));
    QList<int> asked;
    Printer.SetOnForceNewPage(TMethod(QStringLiteral("F"), std::function<TOnForceNewPage>(
        [&](QObject *, const QRect &, int Line, int Height, int Top, bool &Force) {
            asked << Line * 1000 + Top;
            EXPECT_EQ(Height, 16);
            Force = Line == 0 || Line == 2;
        })));
    ASSERT_EQ(Printer.GetPageCount(), 2);
    EXPECT_EQ(Printer.PageStart(1).Line, 0) << "line 0 stays on the empty first page";
    EXPECT_EQ(Printer.PageStart(2).Line, 2);
    // Each line is asked about once, in order. The list is compared before a page is drawn, so it
    // shows the pagination alone.
    EXPECT_EQ(asked, (QList<int>{0, 1016, 2032, 3016}));
    EXPECT_EQ(TextOuts(DrawPage(2)), (QStringList{QStringLiteral("0,0:c"), QStringLiteral("0,16:d")}));
}

TEST_F(PrintLayout, ASubLineTallerThanAnEmptyPagePrintsOnItClipped)
{
    printtest::ContentArea(Printer, 200, 10);
    SetText(QStringLiteral("one\ntwo\nthree"));
    // A line is 16 dots high and the page only 10. Moving the line on would never help, so it
    // stays on the empty page, and the next line starts another.
    ASSERT_EQ(Printer.GetPageCount(), 3) << "no empty page before the first line";
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(Printer.PageStart(page).Line, page - 1);
        EXPECT_EQ(TextOuts(DrawPage(page)).size(), 1) << page;
    }
    EXPECT_TRUE(DrawPage(1).contains(QStringLiteral("ClipRect(0,0,200,10)"))) << "cut off at the content's bottom";
}

TEST_F(PrintLayout, AnEmptyDocumentHasOnePageAndAPrinterWithoutEditorNone)
{
    SetText(QString());
    EXPECT_EQ(Printer.GetPageCount(), 1);
    EXPECT_TRUE(TextOuts(DrawPage(1)).isEmpty());
    TvxSyntPrinter alone;
    printtest::NoSystemPrinter(alone);
    EXPECT_EQ(alone.GetPageCount(), 0);
    // The log still holds the fixture's own page, and DrawPage can't be used here because it draws
    // with the other printer.
    Canvas.ClearLog();
    alone.PrintPage(Canvas, 1);
    EXPECT_TRUE(Canvas.Log().isEmpty());
}

TEST_F(PrintLayout, MarginsReadInUnitsAndStayOutsideTheUnprintableEdge)
{
    // The built-in page's unprintable left edge is 130 dots at 600 dpi.
    struct Case {
        TvxCustomPrinter::TPrintUnits Units;
        double HalfInch;
    } cases[] = {{TvxCustomPrinter::puInch, 0.5},
                 {TvxCustomPrinter::puMM, 12.7},
                 {TvxCustomPrinter::puCM, 1.27},
                 {TvxCustomPrinter::puThousandthsOfInches, 500}};
    // Each round starts again from half an inch, reads it in the other unit, writes twice that
    // value and reads it back in inches. This covers both directions of the conversion and leaves
    // the margin at 1 inch for the checks after the loop.
    for (const Case &c : cases) {
        Printer.SetUnits(TvxCustomPrinter::puInch);
        Printer.SetMarginLeft(0.5);
        Printer.SetUnits(c.Units);
        EXPECT_NEAR(Printer.MarginLeft(), c.HalfInch, 1e-9) << c.Units;
        Printer.SetMarginLeft(c.HalfInch * 2);
        Printer.SetUnits(TvxCustomPrinter::puInch);
        EXPECT_NEAR(Printer.MarginLeft(), 1.0, 1e-9) << c.Units;
    }
    // The edge is 130 / 600, about 0.217 inch. A smaller value is refused rather than raised to
    // the edge, so the 1 inch from the loop stays.
    Printer.SetMarginLeft(0);
    EXPECT_NEAR(Printer.MarginLeft(), 1.0, 1e-9) << "inside the unprintable edge: unchanged";
    Printer.SetMarginLeft(130.0 / 600);
    EXPECT_NEAR(Printer.MarginLeft(), 130.0 / 600, 1e-9) << "exactly on the edge is taken";
    // One dot less than the 150 of the top edge is refused too, and the margin keeps its default,
    // which is the edge itself.
    Printer.SetMarginTop(149.0 / 600);
    EXPECT_NEAR(Printer.MarginTop(), 150.0 / 600, 1e-9);
}

TEST_F(PrintLayout, PrintAndContentRectangles)
{
    // The defaults are the unprintable edges: the print area is the printable area.
    EXPECT_EQ(Printer.GetPrintRect(), QRect(0, 0, 4676, 6744));
    Printer.SetMarginLeft(1);
    Printer.SetMarginTop(1);
    Printer.SetMarginRight(1);
    Printer.SetMarginBottom(1);
    // Margins count from the paper's edge but the rectangle from the printable corner, so the left
    // side is 600 - 130 = 470 and the top 450. The size is the paper less two inches each way:
    // 3760 by 5815.
    const QRect print(600 - 130, 600 - 150, 4676 + 154 - 600 - 470, 6744 + 121 - 600 - 450);
    EXPECT_EQ(Printer.GetPrintRect(), print);
    EXPECT_EQ(Printer.GetContentRect(Canvas, 1), print) << "no header, footer or numbers";

    Printer.SetHeader(QStringLiteral("head"));
    // The line break at the end doesn't open a third line: the footer's height is that of two.
    Printer.SetFooter(QStringLiteral("foot 1\r\nfoot 2\r\n"));
    Printer.SetLineNumbersPos(TvxSyntPrinter::lnpOddLeft);
    // Header (16 + 1) x 1 + 10, footer (16 + 1) x 2 + 10, numbers the width of "000000".
    EXPECT_EQ(Printer.GetContentRect(Canvas, 1), print.marginsRemoved(QMargins(60, 27, 0, 44)));
    // Even pages have the number column on the right, so the 60 dots move to the other side.
    EXPECT_EQ(Printer.GetContentRect(Canvas, 2), print.marginsRemoved(QMargins(0, 27, 60, 44)));
    // This setting takes header, footer and number column from page 1 only; page 3, odd like page
    // 1, keeps all of them with its numbers on the left.
    Printer.SetFirstPageHeadline(false);
    EXPECT_EQ(Printer.GetContentRect(Canvas, 1), print);
    EXPECT_EQ(Printer.GetContentRect(Canvas, 3), print.marginsRemoved(QMargins(60, 27, 0, 44)));
}

TEST_F(PrintLayout, FieldsExpandFromTheRight)
{
    platform::TTestClock clock;
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 9, 26));
    // The printer's date and time must come from this clock, or the expected texts would differ
    // from run to run.
    clock.SetDateTime(now);
    platform::TClockGuard guard(clock);
    Printer.SetTitle(QStringLiteral("index.php"));
    Printer.Fields()->Add(QStringLiteral("Author=Ann"));
    Printer.Fields()->Add(QStringLiteral("Author=Ann"));
    EXPECT_EQ(Printer.Fields()->Count(), 1) << "duplicates ignored";
    // Short date formats depend on the machine, so the expected texts are built with the same
    // system locale instead of being written out.
    const QLocale locale = QLocale::system();
    struct Case {
        const char *Text;
        QString Expected;
    } cases[] = {
        {"#Page#", QStringLiteral("3")},
        {"p. #page# of #TITLE#", QStringLiteral("p. 3 of index.php")},
        {"a##b", QStringLiteral("a#b")},
        {"50 # off", QStringLiteral("50 # off")},
        {"a#b#Page#", QStringLiteral("a#b3")},
        {"#AUTHOR#", QStringLiteral("Ann")},
        {"[#Nobody#]", QStringLiteral("[]")},
        {"#Date#", locale.toString(now.date(), QLocale::ShortFormat)},
        {"#Time#", locale.toString(now.time(), QLocale::ShortFormat)},
        {"#DateTime#", locale.toString(now, QLocale::ShortFormat)},
    };
    // Reading from the right matters for "a#b#Page#": the last two signs pair up to the page
    // number and the first stays as text. From the left, "#b#" would be taken for an unknown field
    // and vanish. A doubled sign gives a single one, and names ignore case.
    for (const Case &c : cases) {
        QString text = QLatin1String(c.Text);
        Printer.ExpandFields(text, 3);
        EXPECT_EQ(text, c.Expected) << c.Text;
    }
    Printer.SetOnGetField(TMethod(QStringLiteral("G"), std::function<TGetFieldEvent>(
        [](QObject *, const QString &Name, QString &Value) {
            // The handler fills in a name the printer doesn't know, which was empty above. For
            // other names it leaves Value alone, and #Page# still gives the page.
            if (Name == QLatin1String("Nobody"))
                Value = QStringLiteral("X");
        })));
    QString text = QStringLiteral("[#Nobody#] #Page#");
    Printer.ExpandFields(text, 2);
    EXPECT_EQ(text, QStringLiteral("[X] 2"));
}

TEST_F(PrintLayout, HeaderLinesStackUpAndFooterPartsSplitAtTabs)
{
    printtest::ContentArea(Printer, 400, 300);
    SetText(QStringLiteral("x"));
    Printer.SetHeader(QStringLiteral("top\nbottom\n"));
    // Tabs split a line into a left, a centred and a right part; without a tab the whole line is
    // left. The right part is placed by its expanded width: "Page 1" has 6 characters, hence 400 -
    // 60 = 340, where the raw text would need 110.
    Printer.SetFooter(QStringLiteral("L\tCC\tPage #Page#\nleft only"));
    const QStringList outs = TextOuts(DrawPage(1));
    // Header strip 0..44: "bottom" at 44 - 10 - 16, "top" one line above. Footer strip
    // 300 - 44 .. 300: its lines from the strip's top + 10 down; centre (0 + 400 - 20) / 2,
    // right 400 - 60.
    EXPECT_EQ(outs, (QStringList{QStringLiteral("0,2:top"), QStringLiteral("0,18:bottom"), QStringLiteral("0,266:L"),
                                 QStringLiteral("190,266:CC"), QStringLiteral("340,266:Page 1"),
                                 QStringLiteral("0,282:left only"), QStringLiteral("0,44:x")}));
}

TEST_F(PrintLayout, FirstPageWithoutHeadlineHasNoHeaderFooterOrNumbers)
{
    printtest::ContentArea(Printer, 400, 100);
    SetText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n"));
    Printer.SetHeader(QStringLiteral("H"));
    Printer.SetLineNumbersPos(TvxSyntPrinter::lnpLeft);
    Printer.SetFirstPageHeadline(false);
    // Page 1 has all 100 dots and takes six lines. Page 2 loses 27 to the header, leaving room for
    // four, enough for the last three. With a header on page 1 as well, there would be three
    // pages.
    ASSERT_EQ(Printer.GetPageCount(), 2);
    EXPECT_EQ(TextOuts(DrawPage(1)).first(), QStringLiteral("0,0:1")) << "text at the top margin";
    EXPECT_FALSE(TextOuts(DrawPage(1)).contains(QStringLiteral("0,10:H")));
    const QStringList page2 = TextOuts(DrawPage(2));
    // Header (16 + 1) + 10 high; the number of line 7 left of it, the text after the column.
    EXPECT_TRUE(page2.contains(QStringLiteral("0,1:H"))) << page2.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(page2.contains(QStringLiteral("0,27:7")));
    EXPECT_TRUE(page2.contains(QStringLiteral("60,27:7")));
}

TEST_F(PrintLayout, OddLeftNumbersAlternateSides)
{
    printtest::ContentArea(Printer, 400, 32);
    SetText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj"));
    Printer.SetLineNumbersPos(TvxSyntPrinter::lnpOddLeft);
    // Ten lines at two to a page of 32 dots.
    ASSERT_EQ(Printer.GetPageCount(), 5);
    for (int page = 1; page <= 5; ++page) {
        const QStringList outs = TextOuts(DrawPage(page));
        const QString number = QString::number(page * 2 - 1);
        const QString text = QString(QChar(u'a' + page * 2 - 2));
        if (page % 2 == 1) {
            EXPECT_TRUE(outs.contains(QStringLiteral("0,0:") + number)) << page;
            EXPECT_TRUE(outs.contains(QStringLiteral("60,0:") + text)) << page;
        } else {
            // On even pages the number is aligned to the right edge, so its x depends on its
            // digits: a single digit stands at 390. The text then starts at 0.
            EXPECT_TRUE(outs.contains(QStringLiteral("%1,0:%2").arg(400 - 10 * number.size()).arg(number))) << page;
            EXPECT_TRUE(outs.contains(QStringLiteral("0,0:") + text)) << page;
        }
    }
}

TEST_F(PrintLayout, StreamSelectionPrintsItsPartsOfLines)
{
    printtest::ContentArea(Printer, 400, 600);
    QStringList lines;
    for (int i = 0; i < 15; ++i)
        lines << QStringLiteral("line %1 text").arg(i, 2, 10, QLatin1Char('0'));
    SetText(lines.join(QLatin1Char('\n')));
    Memo.SetSelection(Memo.LineIndex(10) + 5, Memo.LineIndex(12) + 4 - Memo.LineIndex(10) - 5);
    Printer.SetPrintSelection(true);
    ASSERT_EQ(Printer.GetPageCount(), 1);
    EXPECT_EQ(TextOuts(DrawPage(1)), (QStringList{QStringLiteral("0,0:10 text"), QStringLiteral("0,16:line 11 text"),
                                                  QStringLiteral("0,32:line")}));
    int from = -1, to = -1;
    EXPECT_FALSE(Printer.GetLineRange(9, from, to));
    EXPECT_TRUE(Printer.GetLineRange(11, from, to));
    // A line inside the selection reports 0 and 0, not its length, so a caller must not take equal
    // values for an empty range.
    EXPECT_EQ(QPoint(from, to), QPoint(0, 0)) << "a whole line";
}

TEST_F(PrintLayout, ColumnBlockPrintsItsColumns)
{
    printtest::ContentArea(Printer, 400, 600);
    // The option has to be on before the rectangle is set; the assertion below makes sure that a
    // column block really came out of it.
    Memo.SetOptions(Memo.Options() | soEnableBlockSel);
    SetText(QStringLiteral("abcdefgh\nab\n\tcdefgh\n012345678\n"));
    Memo.SetSelRect(QRect(QPoint(2, 0), QPoint(5, 3)));
    ASSERT_EQ(Memo.SelectionMode(), msColumn);
    Printer.SetPrintSelection(true);
    // Column 5 is the first one not printed, hence "cde" and "234". The tab is printed whole, as
    // four blanks, although the block cuts into it. "ab" ends before column 2 but keeps its row,
    // so the next text stands at 32, not 16.
    ASSERT_EQ(Printer.GetPageCount(), 1);
    // Columns 2..5 of each line, as the screen selects them: nothing of the short line, the tab
    // (columns 0..3) and "c" of the third.
    EXPECT_EQ(TextOuts(DrawPage(1)), (QStringList{QStringLiteral("0,0:cde"), QStringLiteral("0,32:    c"), QStringLiteral("0,48:234")}));
}

TEST_F(PrintLayout, HideCollapsedLeavesOutFoldedLines)
{
    printtest::ContentArea(Printer, 400, 600);
    SetText(QStringLiteral("head {\n  inner 1\n  inner 2\n}\nafter"));
    Memo.CollapseText(Memo.LineIndex(0), Memo.LineIndex(3));
    Printer.SetOptions(Printer.Options() | mpHideCollapsed);
    EXPECT_EQ(TextOuts(DrawPage(1)), (QStringList{QStringLiteral("0,0:head {"), QStringLiteral("0,16:after")}));
    Printer.SetOptions(Printer.Options() & ~TSyntMemoPrintOptions(mpHideCollapsed));
    EXPECT_EQ(TextOuts(DrawPage(1)).size(), 5);
}

TEST_F(PrintLayout, ColourModesChangeFontAndBrushOnTheCanvas)
{
    printtest::ContentArea(Printer, 400, 300);
    SetText(QStringLiteral("x"));
    Printer.SetHeader(QStringLiteral("H"));
    struct Case {
        TColor Color;
        const char *Grey;
    } cases[] = {{clRed, "$00141414"}, {clLime, "$00ADADAD"}, {clBlue, "$003C3C3C"}, {TColor(0x818181), "$00818181"},
                 {TColor(0x2040C0), "$00424242"}};
    Printer.SetColorMode(TvxCustomPrinter::cmGrayScale);
    // Green weighs most and red least. A colour that is already grey, 0x818181, comes out
    // unchanged. Yellow further down, red and green together, gives 0xC2, close to the sum of 0x14
    // and 0xAD.
    for (const Case &c : cases) {
        Printer.FontHeader()->SetColor(c.Color);
        const QStringList log = DrawPage(1);
        const int text = int(log.indexOf(QStringLiteral("TextOut(0,1,'H')")));
        // indexOf gives -1 when the header wasn't drawn, and at 0 there would be no earlier call
        // that could have set its colour.
        ASSERT_GT(text, 0);
        EXPECT_EQ(printtest::LastBefore(log, text, QStringLiteral("Font.Color=")), QLatin1String(c.Grey)) << c.Grey;
    }

    // A background: grey in grey scale, none in black and white where all text is black.
    TStylesCollection styles;
    auto *marked = new TSyntaxFormat(&styles);
    marked->SetBgColor(clYellow);
    marked->Font()->SetColor(clRed);
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("E"), std::function<TGetStyleEntryEvent>(
        [&](TCustomSyntaxMemo *, int, TStyleEntries *List, int &Next) {
            AddStyleEntry(*List, marked, 0, 1);
            Next = 1;
        })));
    // Without a header the only drawing left is the text line, so a fill in the log can only come
    // from the entry's background.
    Printer.SetHeader(QString());
    // Each call draws the page again, so it sees the colour mode set just before it.
    const auto fills = [this] { return painttest::Fills(DrawPage(1)); };
    Printer.SetColorMode(TvxCustomPrinter::cmRGB);
    ASSERT_EQ(fills().size(), 1u);
    EXPECT_EQ(fills()[0].Color, QStringLiteral("clYellow"));
    Printer.SetColorMode(TvxCustomPrinter::cmGrayScale);
    ASSERT_EQ(fills().size(), 1u);
    EXPECT_EQ(fills()[0].Color, QStringLiteral("$00C2C2C2"));
    Printer.SetColorMode(TvxCustomPrinter::cmBlackWhite);
    EXPECT_TRUE(fills().empty());
    const QStringList log = DrawPage(1);
    EXPECT_EQ(printtest::LastBefore(log, int(log.indexOf(QStringLiteral("TextOut(0,0,'x')"))), QStringLiteral("Font.Color=")),
              QStringLiteral("clBlack"));
    Printer.SetOptions(Printer.Options() & ~TSyntMemoPrintOptions(mpBackColor));
    Printer.SetColorMode(TvxCustomPrinter::cmRGB);
    EXPECT_TRUE(fills().empty()) << "without mpBackColor no background";
}

TEST_F(PrintLayout, StaplesAreMeasuredForThePageAndForgottenAfterIt)
{
    synttest::ShippedLibrary lib;
    printtest::ContentArea(Printer, 400, 300);
    SetText(QStringLiteral("<?php\n  if ($a) {\n    b();\n  }\n"));
    Memo.SetSyntaxAnalyzer(lib.Lexer(QStringLiteral("SyntAnal16")));
    Memo.GetClientAnalyzer()->CompleteAnalysis();
    // The staples are polled for, so that the test doesn't depend on when the analysis delivers
    // them.
    ASSERT_TRUE(memotest::WaitFor([&] { return Memo.GetClientAnalyzer()->Staples().GetCount() > 0; }, 10000));
    QList<TBlockStaple *> staples;
    Memo.GetClientAnalyzer()->GetLineStaples(2, staples);
    ASSERT_FALSE(staples.isEmpty());
    TRecordingCanvas screen;
    painttest::Resize(Memo, 400, 200);
    // Painting the memo first gives the staple a position for the screen. The page needs another
    // one, in printer dots, and the test looks at the same staple object before and after.
    painttest::PaintLog(Memo, screen);
    ASSERT_GE(staples.first()->XPos, 0) << "the screen measured it";

    const auto stapleLines = [this] {
        int lines = 0;
        for (const QString &line : DrawPage(1))
            lines += line.startsWith(QLatin1String("LineTo("));
        return lines;
    };
    EXPECT_EQ(stapleLines(), 0) << "no staples without mpBlockStaples";
    Printer.SetOptions(Printer.Options() | mpBlockStaples);
    // Two blanks of 10 dots, less the staple offset scaled from the screen to 600 dpi.
    const int x = 20 - Memo.StapleOffset() * 600 / 96;
    const QStringList log = DrawPage(1);
    EXPECT_TRUE(log.contains(QStringLiteral("MoveTo(%1,16)").arg(x))) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(stapleLines(), 0);
    // -1 marks a staple as not measured. A position left over from the page would be in printer
    // dots and put the line in the wrong place on the screen.
    EXPECT_EQ(staples.first()->XPos, -1) << "forgotten for the screen";
}

TEST_F(PrintLayout, TheChangeHookIsRestoredAfterAPageThatRaised)
{
    printtest::ContentArea(Printer, 400, 300);
    SetText(QStringLiteral("x"));
    int calls = 0;
    Canvas.OnChange = [&calls] { ++calls; };
    Printer.SetColorMode(TvxCustomPrinter::cmBlackWhite);
    // The field makes the printer ask the handler below while it draws the header, so the
    // exception comes in the middle of a page, with the black and white mode at work on the
    // canvas.
    Printer.SetHeader(QStringLiteral("#Boom#"));
    int after = 0;
    Printer.SetOnAfterPrintPage(TMethod(QStringLiteral("A"), std::function<TPrintCanvasEvent>(
        [&after](QObject *, TCanvas *) { ++after; })));
    Printer.SetOnGetField(TMethod(QStringLiteral("G"), std::function<TGetFieldEvent>(
        [](QObject *, const QString &, QString &) { throw Exception(QStringLiteral("no field")); })));
    EXPECT_THROW(Printer.PrintPage(Canvas, 1), Exception);
    // The event after the page is raised even though drawing was broken off.
    EXPECT_EQ(after, 1);
    // Drawing the page may have changed the font too, so the count starts again and covers the one
    // change below.
    calls = 0;
    Canvas.Font().SetColor(clRed);
    EXPECT_EQ(calls, 1) << "the canvas's own handler is back";
    // With the mode still hooked in, red would have been turned into black.
    EXPECT_EQ(Canvas.Font().Color(), clRed) << "and the colour mode is gone";
}

TEST_F(PrintLayout, AssignCopiesTheSettingsButNotTitleOrFields)
{
    TvxSyntPrinter source;
    source.SetUnits(TvxCustomPrinter::puMM);
    // The margin is read in the current unit, so the unit has to be set first for this to mean 20
    // mm.
    source.SetMarginLeft(20);
    source.SetOrientation(TvxCustomPrinter::poLandscape);
    source.FontHeader()->SetName(QStringLiteral("Serif"));
    source.FontFooter()->SetSize(14);
    source.SetHeader(QStringLiteral("h"));
    source.SetFooter(QStringLiteral("f"));
    source.SetFirstPageHeadline(false);
    source.SetOptions(mpHideCollapsed);
    source.SetColorMode(TvxCustomPrinter::cmBlackWhite);
    source.FontLineNumders()->SetSize(12);
    source.SetLineNumbersPos(TvxSyntPrinter::lnpRight);
    source.SetPrintSelection(true);
    source.SetTitle(QStringLiteral("title"));
    source.Fields()->Add(QStringLiteral("a=b"));
    Printer.Assign(&source);
    EXPECT_EQ(Printer.Units(), TvxCustomPrinter::puMM);
    EXPECT_NEAR(Printer.MarginLeft(), 20, 1e-9);
    EXPECT_EQ(Printer.Orientation(), TvxCustomPrinter::poLandscape);
    EXPECT_EQ(Printer.FontHeader()->Name(), QStringLiteral("Serif"));
    EXPECT_EQ(Printer.FontFooter()->Size(), 14);
    EXPECT_EQ(Printer.Header(), QStringLiteral("h"));
    EXPECT_EQ(Printer.Footer(), QStringLiteral("f"));
    EXPECT_FALSE(Printer.FirstPageHeadline());
    EXPECT_EQ(Printer.Options(), TSyntMemoPrintOptions(mpHideCollapsed));
    EXPECT_EQ(Printer.ColorMode(), TvxCustomPrinter::cmBlackWhite);
    EXPECT_EQ(Printer.FontLineNumders()->Size(), 12);
    EXPECT_EQ(Printer.LineNumbersPos(), TvxSyntPrinter::lnpRight);
    EXPECT_TRUE(Printer.PrintSelection());
    EXPECT_TRUE(Printer.Title().isEmpty());
    EXPECT_EQ(Printer.Fields()->Count(), 0);
    // The source has no memo. Copying that as well would have cut this printer off from its
    // editor.
    EXPECT_EQ(Printer.SyntMemo(), &Memo);
}

TEST_F(PrintLayout, WithoutAPrinterNothingPrintsButPagesStillWork)
{
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrOk)};
    platform::TPromptsGuard guard(prompts);
    SetText(QStringLiteral("text"));
    EXPECT_FALSE(Printer.PrinterInstalled());
    // Print tells the user in a message and returns; it doesn't throw, and the scripted answer
    // closes the message.
    Printer.Print();
    EXPECT_EQ(prompts.Messages(), QStringList{QStringLiteral("No printer installed")});
    EXPECT_EQ(Printer.GetPageCount(), 1);
    // Layout goes on with the built-in page, so counting and drawing pages don't depend on an
    // installed printer.
    EXPECT_EQ(Printer.PrinterInfo().PhysicalWidth, 4960);
    EXPECT_EQ(TextOuts(DrawPage(1)), QStringList{QStringLiteral("0,0:text")});
}

TEST_F(PrintLayout, CommandsNeedTheAttachedPrinter)
{
    TSyntaxMemo other;
    EXPECT_FALSE(other.CommandEnabled(630));
    EXPECT_FALSE(other.CommandEnabled(633));
    SetText(QString());
    EXPECT_FALSE(Memo.CommandEnabled(630)) << "an empty text";
    // An empty text rules out 630 but not 633, and 631 needs a selection besides. All of this
    // hangs on a printer being attached to the memo.
    EXPECT_TRUE(Memo.CommandEnabled(633));
    SetText(QStringLiteral("some text"));
    EXPECT_TRUE(Memo.CommandEnabled(630));
    EXPECT_FALSE(Memo.CommandEnabled(631));
    Memo.SetSelection(0, 4);
    EXPECT_TRUE(Memo.CommandEnabled(631));
    Printer.SetSyntMemo(nullptr);
    EXPECT_FALSE(Memo.CommandEnabled(630));
    // The commands run below need the printer back.
    Printer.SetSyntMemo(&Memo);

    // The answers are used in this order: two messages, one for each print command, as no printer
    // is installed, and then the page setup dialog.
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrOk), TScriptedAnswer::Button(mrOk),
                             TScriptedAnswer::Act([](QObject *Dialog) {
                                 EXPECT_EQ(Dialog->objectName(), QStringLiteral("PageSetupEditorDlg"));
                                 return mrCancel;
                             })};
    platform::TPromptsGuard guard(prompts);
    Memo.ExecuteCommand(cmdPrintSelection);
    // The two commands set the flag themselves, one on and the other off, even though neither gets
    // to print. The second check would fail if cmdPrint kept what the first command had left.
    EXPECT_TRUE(Printer.PrintSelection());
    Memo.ExecuteCommand(cmdPrint);
    EXPECT_FALSE(Printer.PrintSelection());
    EXPECT_EQ(prompts.Messages().size(), 2);
    Memo.ExecuteCommand(cmdPageSetup);
    EXPECT_EQ(prompts.Records().size(), 3u) << "the page setup dialog";
    EXPECT_TRUE(prompts.Problems().isEmpty());
}

} // namespace
