// The line renderer: its hit tests agree with each other and with what it paints, the fold part of
// a line, targets with their own options leaving the control's alone, and one set of pixel checks
// over the three places it draws — the control, the print preview and a printed PDF page.

#include "PrintTestSupport.h"

#include "vxGraphemes.h"
#include "vxMemoRenderer.h"
#include "vxPreviewFm.h"
#include "vxPrint.h"

#include "vxSyntAnalStyles.h"

#include "Graphics.h"
#include "RequirePackage.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

class RendererRecorded : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TRecordingCanvas Canvas;
    RendererRecorded()
    {
        painttest::Resize(Memo, 800, 200);
        layouttest::UseFixedMetrics(Memo);
        Memo.Gutter()->SetVisible(false);
        Memo.SetTextMargin(0);
    }
    QRect LineRect(int Width = 800) const { return QRect(0, 0, Width, 16); }
};

// Every character's pixel leads back to the character, on the control's view and on another
// target, with and without wrapping; past the end virtual columns count in blanks.
TEST_F(RendererRecorded, CharAtPixelIsTheInverseOfPixelOfChar)
{
    struct Case {
        const char *Name;
        QString Text;
        bool Wrap;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("plain words here"), false},
        {"tabs", QStringLiteral("\ta\t\tbb\tc"), false},
        {"surrogates and clusters", QStringLiteral("x\U0001F600y e\u0301 z"), false},
        {"wrapped", QStringLiteral("one two three four five six seven eight nine ten eleven"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Memo.GetLines()->SetTextStr(c.Text);
        if (c.Wrap)
            layouttest::WrapAt(Memo, 12);
        TCanvas &measure = Memo.MeasureCanvas();
        TMemoRenderer renderer = Memo.Renderer(measure);
        TLineInfo *info = Memo.GetLineLayout(0);
        const int len = Memo.LineLength(0);
        int lastX = INT_MIN;
        int lastY = INT_MIN;
        for (int i = 0; i <= len; ++i) {
            // Inside a surrogate pair or a cluster there is no pixel of its own.
            if (!graphemes::IsBoundary(c.Text, i))
                continue;
            const QPoint at = renderer.PixelOfChar(measure, info, 0, LineRect(), i);
            ASSERT_NE(at.x(), INT_MIN) << i;
            EXPECT_EQ(renderer.CharAtPixel(measure, info, 0, LineRect(), at), i) << "character " << i;
            EXPECT_TRUE(at.y() > lastY || at.x() > lastX) << "pixels move on with the characters, at " << i;
            lastX = at.x();
            lastY = at.y();
        }
        if (!c.Wrap) {
            // Two virtual columns past the end.
            const QPoint end = renderer.PixelOfChar(measure, info, 0, LineRect(), len);
            EXPECT_EQ(renderer.PixelOfChar(measure, info, 0, LineRect(), len + 2), end + QPoint(20, 0));
            EXPECT_EQ(renderer.CharAtPixel(measure, info, 0, LineRect(), end + QPoint(21, 0)), len + 2);
        }
    }
}

// The painted runs stand where the hit tests put their first characters.
TEST_F(RendererRecorded, RunsArePaintedWhereTheHitTestsPutThem)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("\tab\tcd"));
    TSyntaxFormat *style = Memo.SelectionStyle();
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("Split"), std::function<TGetStyleEntryEvent>(
        [style](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
            if (Pos < 4)
                Next = 4;
            else {
                AddStyleEntry(*List, style, 4, 6);
                Next = 6;
            }
        })));
    Canvas.SetCharWidth(10);
    Canvas.SetLineHeight(16);
    Memo.SetPaintCanvas(&Canvas);
    TMemoRenderer renderer = Memo.Renderer(Canvas);
    TLineInfo *info = Memo.GetLineLayout(0);
    renderer.PaintLine(Canvas, info, 0, LineRect());
    Memo.SetPaintCanvas(nullptr);
    const QStringList outs = printtest::TextOuts(Canvas.Log());
    ASSERT_EQ(outs.size(), 2) << Canvas.Log().join(QLatin1Char('\n')).toStdString();
    TCanvas &measure = Memo.MeasureCanvas();
    for (const int at : {0, 4}) {
        const QPoint pixel = Memo.Renderer(measure).PixelOfChar(measure, info, 0, LineRect(), at);
        const QString prefix = QStringLiteral("%1,%2:").arg(pixel.x()).arg(pixel.y());
        EXPECT_EQ(std::count_if(outs.begin(), outs.end(), [&](const QString &Out) { return Out.startsWith(prefix); }), 1)
            << "character " << at << " at " << prefix.toStdString() << "; painted " << outs.join(' ').toStdString();
    }
}

// A fold cuts the line's part at the mark, which only the control's own view shows; the mark is
// hit where it is painted.
TEST_F(RendererRecorded, TheFoldPartEndsAtTheMarkOnTheControlsViewOnly)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("head {\nbody\n}\nafter"));
    Memo.CollapseText(Memo.LineIndex(0) + 5, Memo.LineIndex(2) + 1);
    ASSERT_EQ(Memo.GetLineCollapseState(0), 1);
    TCanvas &measure = Memo.MeasureCanvas();
    TMemoRenderer screen = Memo.Renderer(measure);
    const TLineFoldPart part = screen.FoldPart(0);
    EXPECT_TRUE(part.HasMark);
    EXPECT_EQ(part.Text, QStringLiteral("head {"));
    EXPECT_EQ(part.To, part.MarkPos - part.Start);
    EXPECT_FALSE(part.Mark.isEmpty());
    const TLineFoldPart printed = Memo.Renderer(TSyntMemoPrintOptions()).FoldPart(0);
    EXPECT_FALSE(printed.HasMark);
    EXPECT_EQ(printed.To, 6);

    TLineInfo *info = Memo.GetLineLayout(0);
    const QPoint mark = screen.PixelOfChar(measure, info, 0, LineRect(), part.To);
    EXPECT_FALSE(screen.FoldMarkHit(measure, info, 0, LineRect(), mark + QPoint(1, 1)).isEmpty());
    EXPECT_TRUE(screen.FoldMarkHit(measure, info, 0, LineRect(), mark - QPoint(2, -1)).isEmpty());
    EXPECT_TRUE(screen.FoldMarkHit(measure, info, 1, LineRect(), QPoint(1, 1)).isEmpty()) << "no fold, no mark";
}

// Another target's options are its own: a page wraps at its edge and paints no selection, and
// rendering for it leaves the control's options and picture as they were.
TEST_F(RendererRecorded, AnotherTargetRendersWithItsOwnOptions)
{
    Memo.GetLines()->SetTextStr(QStringLiteral("alpha beta gamma delta epsilon"));
    Memo.SetSelRange(0, 5);
    const TSyntMemoPrintOptions before = Memo.PrintOptions();
    // Each picture on a canvas of its own: a canvas logs only the settings that change.
    const QStringList picture = painttest::PaintLog(Memo, Canvas);

    TRecordingCanvas page;
    page.SetCharWidth(10);
    page.SetLineHeight(16);
    TMemoRenderer printer = Memo.Renderer(mpWordWrap);
    EXPECT_FALSE(printer.Options().Screen);
    TLineInfo info;
    printer.LayoutLine(page, &info, 0, QRect(0, 0, 120, 16));
    EXPECT_GT(info.GetSubLineCount(), 2) << "wrapped at the page's edge";
    printer.PaintLine(page, &info, 0, QRect(0, 0, 120, 16 * info.GetSubLineCount()));
    const QString selection = TRecordingCanvas::ColorText(Memo.SelectionStyle()->BgColor());
    EXPECT_TRUE(page.Log().filter(QStringLiteral("Brush.Color=") + selection).isEmpty()) << "no selection on paper";

    EXPECT_EQ(Memo.PrintOptions(), before);
    EXPECT_EQ(Memo.GetLineLayout(0)->GetSubLineCount(), 1) << "the control does not wrap";
    TRecordingCanvas again;
    EXPECT_EQ(painttest::PaintLog(Memo, again), picture);
}

// ---- One set of pixel checks for the control, the preview and a printed page ----------------------------

enum class TTarget { Control, Preview, Pdf };

// The box of the pixels of Color in Image (empty when none).
QRect BoxOf(const QImage &Image, QColor Color)
{
    QRect box;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (painttest::Near(Image.pixel(x, y), Color, 24))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

class RenderedEverywhere : public memotest::WithApp, public ::testing::TestWithParam<TTarget> {
protected:
    TSyntaxMemo Memo;
    TvxSyntPrinter Printer;
    QTemporaryDir Dir;
    TStylesCollection Styles;
    // "hello" on yellow and "$name" on aqua on line 1, "return" on lime on line 2.
    RenderedEverywhere()
    {
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.Font()->SetSize(12);
        Memo.SetMonoFontMode(mfFixed);
        Memo.resize(600, 300);
        Memo.setFocusPolicy(Qt::NoFocus);
        Memo.GetLines()->SetTextStr(QStringLiteral("<?php\nfunction hello($name) {\n  return $name;\n}\n"));
        const auto span = [this](TColor Color, int Line, int From, int To) {
            auto *style = new TSyntaxFormat(&Styles);
            style->SetBgColor(Color);
            return std::make_tuple(style, Memo.LineIndex(Line) + From, Memo.LineIndex(Line) + To);
        };
        const std::vector<std::tuple<TSyntaxFormat *, int, int>> spans{span(clYellow, 1, 9, 14), span(clAqua, 1, 15, 20),
                                                                      span(clLime, 2, 2, 8)};
        Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("Spans"), std::function<TGetStyleEntryEvent>(
            [spans](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
                for (const auto &[style, from, to] : spans) {
                    if (Pos < from) {
                        Next = from;
                        return;
                    }
                    if (Pos < to) {
                        AddStyleEntry(*List, style, from, to);
                        Next = to;
                        return;
                    }
                }
            })));
        QPrinter *printer = Printer.SystemPrinter();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(Dir.filePath(QStringLiteral("out.pdf")));
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        Printer.SetSyntMemo(&Memo);
    }

    QImage Picture()
    {
        switch (GetParam()) {
        case TTarget::Control:
            Memo.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Memo));
            return painttest::Picture(Memo);
        case TTarget::Preview: {
            TSyntPreviewForm form;
            form.SetPrinter(&Printer);
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.Preview()->SetZoom(100);
            QApplication::processEvents();
            return form.Preview()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        case TTarget::Pdf: {
            Printer.Print();
            QProcess process;
            process.start(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), QStringLiteral("-f"),
                           QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("out.pdf")), Dir.filePath(QStringLiteral("page"))});
            EXPECT_TRUE(process.waitForFinished(60000));
            return QImage(Dir.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
        }
        }
        return QImage();
    }
};

TEST_P(RenderedEverywhere, StyledRunsKeepTheirCellsAndLines)
{
    if (GetParam() == TTarget::Pdf)
        REQUIRE_PACKAGE(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(),
                        "pdftoppm (Debian package poppler-utils)");
    const QImage picture = Picture();
    ASSERT_FALSE(picture.isNull());
    const QRect hello = BoxOf(picture, platform::ColorToQColor(clYellow));
    const QRect name = BoxOf(picture, platform::ColorToQColor(clAqua));
    const QRect ret = BoxOf(picture, platform::ColorToQColor(clLime));
    ASSERT_FALSE(hello.isEmpty() || name.isEmpty() || ret.isEmpty()) << hello.width() << " " << name.width() << " "
                                                                     << ret.width();
    // Five cells each for "hello" and "$name", one cell apart; "return" six cells, seven left of
    // "hello", on the next line.
    const double cell = hello.width() / 5.0;
    const double slack = std::max(2.0, cell / 3);
    EXPECT_NEAR(name.width(), 5 * cell, slack);
    EXPECT_NEAR(name.left() - hello.left(), 6 * cell, slack);
    EXPECT_NEAR(ret.width(), 6 * cell, slack);
    EXPECT_NEAR(hello.left() - ret.left(), 7 * cell, slack);
    EXPECT_EQ(name.top(), hello.top());
    EXPECT_EQ(name.height(), hello.height());
    EXPECT_NEAR(ret.top() - hello.top(), hello.height(), 2) << "the next line starts where this one ends";
}

INSTANTIATE_TEST_SUITE_P(Targets, RenderedEverywhere,
                         ::testing::Values(TTarget::Control, TTarget::Preview, TTarget::Pdf),
                         [](const ::testing::TestParamInfo<TTarget> &Info) {
                             switch (Info.param) {
                             case TTarget::Control: return std::string("Control");
                             case TTarget::Preview: return std::string("Preview");
                             case TTarget::Pdf: return std::string("Pdf");
                             }
                             return std::string();
                         });

} // namespace
