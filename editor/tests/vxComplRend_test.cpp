// The formatted-text renderer measured and drawn on the recording canvas (every character 8
// pixels wide, every line 16 high).

#include "ImageList.h"
#include "RecordingCanvas.h"
#include "TCanvas.h"
#include "TestApplication.h"
#include "vxComplRend.h"
#include "vxSyntAnalStyles.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include "QStringPrinter.h"

namespace {

QImage Square(QColor Color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Color);
    return image;
}

class ComplexRender : public ::testing::Test {
protected:
    ComplexRender()
    {
        Render.SetCanvas(&Canvas);
        Base.SetColor(clBlack);
        Render.SetFont(&Base);
        Images.Add(Square(Qt::red), clNone);
        Images.Add(Square(Qt::blue), clNone);
        TSyntaxFormat *bold = Styles.Add();
        bold->SetFormatType(TSyntaxFormat::ftFontAttr);
        bold->Font()->SetColor(clRed);
        bold->Font()->SetStyle(TFont::fsBold);
        bold->SetBgColor(clYellow);
    }

    void Set(const QStringList &Lines) { Render.SetLines(Lines); }
    // What drawing shown line I at (0, 0) puts on the canvas, without state changes.
    QStringList Drawn(int I = 0, bool KeepColors = false)
    {
        Canvas.ClearLog();
        Render.DrawLine(I, QRect(0, 0, 500, 20), KeepColors);
        return Canvas.Drawing();
    }

    // The last entry of the canvas log naming Property before Entry, or "" (which is also the
    // answer when the property did not change since the log was cleared).
    QString StateAt(const QString &Property, const QString &Entry) const
    {
        const QStringList &log = Canvas.Log();
        const qsizetype end = log.indexOf(Entry);
        for (qsizetype i = end - 1; i >= 0; --i)
            if (log.at(i).startsWith(Property + u'='))
                return log.at(i);
        return {};
    }

    TRecordingCanvas Canvas;
    TFont Base;
    TImageList Images{16, 16};
    TStylesCollection Styles;
    TComplexRender Render;
};

TEST_F(ComplexRender, MarkupDrawsItsPieces)
{
    Render.SetImages(&Images);
    Render.SetStyles(&Styles);
    struct Case {
        const char *Line;
        QStringList Drawing;
        int Width; // without columns
        int Height;
    };
    const Case cases[] = {
        {"a\\\\b", {"TextOut(0,0,'a\\b')"}, 24, 16},
        {"abc\\S1", {"TextOut(0,0,'abc')"}, 24, 16},
        {"\\I0\\", {"Draw(1,1,16,16)"}, 18, 17},
        {"\\i1\\ab", {"Draw(1,1,16,16)", "TextOut(18,0,'ab')"}, 34, 17},
        {"\\s1\\x\\S0\\y", {"TextOut(0,0,'x')", "TextOut(8,0,'y')"}, 16, 16},
        // Bad numbers, unknown letters and indexes outside the lists draw nothing of their own.
        {"a\\Sx\\b\\I1.5\\c\\Q7\\d", {"TextOut(0,0,'a')", "TextOut(8,0,'b')", "TextOut(16,0,'c')", "TextOut(24,0,'d')"}, 32, 16},
        {"\\S9\\a\\I9\\b", {"TextOut(0,0,'a')", "TextOut(26,0,'b')"}, 34, 17},
        {"\\S-1\\a\\I-1\\b\\\\", {"TextOut(0,0,'a')", "TextOut(8,0,'b\\')"}, 24, 16},
        {"\\", {}, 0, 16},
        {"\\\\\\", {"TextOut(0,0,'\\')"}, 8, 16},
        {"", {}, 0, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line);
        Set({QString::fromUtf8(c.Line)});
        EXPECT_EQ(Drawn(), c.Drawing);
        EXPECT_EQ(Render.GetLineWidth(0), c.Width);
        EXPECT_EQ(Render.GetLineHeight(0), c.Height);
    }
}

TEST_F(ComplexRender, TagsNeedTheirListsAndAStyleSwitchesFontAndBrush)
{
    Set({QStringLiteral("\\I0\\\\S1\\x\\S0\\y")});
    EXPECT_EQ(Drawn(), QStringList({"TextOut(0,0,'x')", "TextOut(8,0,'y')"}));

    Render.SetImages(&Images);
    Render.SetStyles(&Styles);
    Render.Prepare();
    Canvas.ClearLog();
    Render.DrawLine(0, QRect(0, 0, 100, 20), false);
    EXPECT_EQ(Canvas.Drawing(), QStringList({"Draw(1,1,16,16)", "TextOut(18,0,'x')", "TextOut(26,0,'y')"}));
    EXPECT_EQ(StateAt("Font.Color", "TextOut(18,0,'x')"), "Font.Color=clRed");
    EXPECT_EQ(StateAt("Font.Style", "TextOut(18,0,'x')"), "Font.Style=[fsBold]");
    EXPECT_EQ(StateAt("Brush.Color", "TextOut(18,0,'x')"), "Brush.Color=clYellow");
    EXPECT_EQ(StateAt("Font.Color", "TextOut(26,0,'y')"), "Font.Color=clBlack");
    // Afterwards the base font and the brush of before.
    EXPECT_EQ(Canvas.Font().Color(), clBlack);
    EXPECT_EQ(Canvas.Font().Style(), TFontStyles());
    EXPECT_EQ(Canvas.Brush().Color(), clWhite);

    // KeepColors: the style's font attributes apply, its colours do not.
    Canvas.Font().SetColor(clGreen);
    Canvas.Brush().SetColor(clAqua);
    Canvas.ClearLog();
    Render.DrawLine(0, QRect(0, 0, 100, 20), true);
    EXPECT_EQ(StateAt("Font.Color", "TextOut(18,0,'x')"), "Font.Color=clGreen");
    EXPECT_EQ(StateAt("Brush.Color", "TextOut(18,0,'x')"), "Brush.Color=clAqua");
    EXPECT_EQ(StateAt("Font.Style", "TextOut(18,0,'x')"), "Font.Style=[fsBold]");
    EXPECT_EQ(Canvas.Font().Color(), clGreen);
    EXPECT_EQ(Canvas.Brush().Color(), clAqua);
}

TEST_F(ComplexRender, TabsAlignInColumnsSharedByTheLines)
{
    Set({QStringLiteral("x\\T\\y"), QStringLiteral("long text\\TR\\z"), QStringLiteral("ab\\T\\wide text")});
    Render.Prepare();
    ASSERT_EQ(Render.Columns(), QList<int>({9 * 8 + 8, 9 * 8 + 8}));
    EXPECT_EQ(Render.GetWidth(), 160);
    EXPECT_EQ(Drawn(0), QStringList({"TextOut(0,0,'x')", "TextOut(80,0,'y')"}));
    // z ends where the widest text of the second column ends.
    EXPECT_EQ(Drawn(1), QStringList({"TextOut(0,0,'long text')", "TextOut(144,0,'z')"}));
    EXPECT_EQ(Render.GetLineWidth(1), 72 + 8 + 8);

    Render.Lines()->Put(1, QStringLiteral("long text\\tc\\z"));
    Render.Prepare();
    EXPECT_EQ(Drawn(1), QStringList({"TextOut(0,0,'long text')", "TextOut(112,0,'z')"}));
    // A tab argument other than one C or R aligns left.
    Render.Lines()->Put(1, QStringLiteral("long text\\TRC\\z"));
    Render.Prepare();
    EXPECT_EQ(Drawn(1), QStringList({"TextOut(0,0,'long text')", "TextOut(80,0,'z')"}));

    // Without columns a tab moves by the column space past the text before it.
    Render.SetWithColumns(false);
    EXPECT_TRUE(Render.Columns().isEmpty());
    EXPECT_EQ(Drawn(0), QStringList({"TextOut(0,0,'x')", "TextOut(16,0,'y')"}));
    EXPECT_EQ(Render.GetWidth(), 16 + 8 + 9 * 8);
    Render.SetWithColumns(true);
    EXPECT_EQ(Render.Columns().size(), 2);
}

TEST_F(ComplexRender, ShownLinesFilterWhatIsCountedAndDrawn)
{
    Set({QStringLiteral("one"), QStringLiteral("two\\I0\\"), QStringLiteral("three")});
    Render.SetImages(&Images);
    EXPECT_EQ(Render.GetCount(), 3);
    EXPECT_EQ(Render.GetHeight(), 16 + 17 + 16);

    Render.ClearShownLines();
    EXPECT_EQ(Render.GetCount(), 0);
    EXPECT_EQ(Render.GetHeight(), 0);
    EXPECT_EQ(Render.GetLineHeight(0), 15);
    EXPECT_EQ(Render.GetLineWidth(0), 0);
    EXPECT_TRUE(Drawn(0).isEmpty());

    Render.AddShownLine(2);
    Render.AddShownLine(0);
    Render.AddShownLine(7); // no such line: shown empty
    EXPECT_EQ(Render.GetCount(), 3);
    EXPECT_EQ(Render.GetLineIndex(0), 2);
    EXPECT_EQ(Drawn(0), QStringList({"TextOut(0,0,'three')"}));
    EXPECT_EQ(Drawn(1), QStringList({"TextOut(0,0,'one')"}));
    EXPECT_TRUE(Drawn(2).isEmpty());
    EXPECT_EQ(Render.GetLineHeight(2), 16);

    Render.ShowAllLines();
    EXPECT_EQ(Render.GetCount(), 3);
    EXPECT_EQ(Render.GetLineHeight(1), 17);
    EXPECT_EQ(Render.GetLineHeight(3), 15);
    EXPECT_EQ(Render.GetLineHeight(-1), 15);
}

TEST_F(ComplexRender, PlaceholdersAskTheCallbackForImageStyleAndText)
{
    Render.SetImages(&Images);
    Render.SetStyles(&Styles);
    QList<QPair<int, int>> asked;
    Render.OnGetElement = [&](int Line, int Element, QString &Text, int &Style, int &Image) {
        asked.append({Line, Element});
        Text = QStringLiteral("p%1").arg(Element);
        Style = Element == 0 ? 1 : 0;
        Image = Element == 0 ? 1 : -1;
    };
    Set({QStringLiteral("none"), QStringLiteral("a\\X\\b\\x\\")});
    EXPECT_EQ(Render.GetCustomElemCount(1), 2);
    EXPECT_EQ(asked, (QList<QPair<int, int>>{{1, 0}, {1, 1}}));
    EXPECT_EQ(Render.GetCustomElemCount(0), 0);
    EXPECT_EQ(Render.GetCustomElemCount(5), 0);

    Canvas.ClearLog();
    Render.DrawLine(1, QRect(0, 0, 200, 20), false);
    const QStringList log = Canvas.Log();
    const qsizetype image = log.indexOf("Draw(9,1,16,16)");
    const qsizetype style = log.indexOf("Font.Color=clRed");
    const qsizetype text = log.indexOf("TextOut(26,0,'p0')");
    ASSERT_GE(image, 0);
    EXPECT_LT(image, style);
    EXPECT_LT(style, text);
    EXPECT_EQ(Canvas.Drawing(),
              QStringList({"TextOut(0,0,'a')", "Draw(9,1,16,16)", "TextOut(26,0,'p0')", "TextOut(42,0,'b')",
                           "TextOut(50,0,'p1')"}));
    EXPECT_EQ(Render.GetLineWidth(1), 8 + 18 + 16 + 8 + 16);

    // Without a callback a placeholder adds nothing.
    Render.OnGetElement = nullptr;
    Set({QStringLiteral("a\\X\\b")});
    EXPECT_EQ(Render.GetCustomElemCount(0), 0);
    EXPECT_EQ(Drawn(), QStringList({"TextOut(0,0,'a')", "TextOut(8,0,'b')"}));
}

TEST_F(ComplexRender, UnformattedLinesAreDrawnRaw)
{
    Set({QStringLiteral("a\\S1\\b\\T\\c")});
    Render.SetStyles(&Styles);
    Render.SetFormatted(false);
    EXPECT_EQ(Drawn(), QStringList({"TextOut(0,0,'a\\S1\\b\\T\\c')"}));
    EXPECT_EQ(Render.GetLineWidth(0), 10 * 8);
    EXPECT_EQ(Render.GetWidth(), 10 * 8);
    EXPECT_EQ(Render.GetLineHeight(0), 16);
    EXPECT_EQ(Render.GetCustomElemCount(0), 0);
    Render.SetFormatted(true);
    EXPECT_EQ(Drawn(), QStringList({"TextOut(0,0,'a')", "TextOut(8,0,'b')", "TextOut(24,0,'c')"}));
}

TEST_F(ComplexRender, SettingsThatChangeMeasuringDropTheParsedLines)
{
    Set({QStringLiteral("\\I0\\a")});
    EXPECT_EQ(Render.GetLineWidth(0), 8); // no images yet
    Render.SetImages(&Images);
    EXPECT_EQ(Render.GetLineWidth(0), 26);
    Render.Lines()->Put(0, QStringLiteral("\\I0\\abc"));
    EXPECT_EQ(Render.GetLineWidth(0), 42);
    Canvas.SetCharWidth(10);
    Render.SetFont(&Base);
    EXPECT_EQ(Render.GetLineWidth(0), 48);
    Render.SetColumnSpace(3);
    Render.Prepare();
    EXPECT_EQ(Render.Columns(), QList<int>({51}));
    {
        TImageList gone(16, 16);
        Render.SetImages(&gone);
        EXPECT_EQ(Render.GetLineWidth(0), 48);
    }
    // A list that went away is forgotten.
    Render.SetFormatted(false);
    Render.SetFormatted(true);
    EXPECT_EQ(Render.GetLineWidth(0), 30);
    EXPECT_EQ(Drawn(), QStringList({"TextOut(0,0,'abc')"}));
}

// On a canvas without kerning (the editor's) pieces are first estimated character by character;
// the pieces, columns and line heights come out as wide and high as measuring each piece whole,
// in the font of the style switched to last, including a switch to a style that does not exist
// and pieces beyond ASCII. Joined letters ("ff", "fi", "fl") make a piece narrower than its
// characters: the sixteen f are estimated wider than the seven m but measure narrower. Columns
// follow the shown lines.
TEST(ComplexRenderFonts, CharacterWidthsAddUpToTheWidthOfEachPiece)
{
    TestApplication app;
    TCanvas canvas;
    canvas.SetKerning(false);
    TFont base;
    base.SetName(QStringLiteral("DejaVu Sans"));
    base.SetSize(8);
    TStylesCollection styles;
    TSyntaxFormat *bold = styles.Add();
    bold->SetFormatType(TSyntaxFormat::ftFontAttr);
    bold->Font()->SetStyle(TFont::fsBold);
    TSyntaxFormat *big = styles.Add();
    big->SetFormatType(TSyntaxFormat::ftCustomFont);
    big->Font()->Assign(base);
    big->Font()->SetSize(base.Size() * 2);
    TComplexRender render;
    render.SetCanvas(&canvas);
    render.SetFont(&base);
    render.SetStyles(&styles);
    struct Piece {
        int Style; // as the switch before it names it; the base font is 0
        QString Text;
    };
    // Each line: name, a tab, signature.
    const std::vector<std::pair<Piece, Piece>> lines = {
        {{1, QStringLiteral("office_fill")}, {0, QStringLiteral("(string $value, int $flags = 0): mixed")}},
        {{1, QStringLiteral("AVATAR_Te")}, {2, QStringLiteral("(Ty $y) WAVE")}},
        {{9, QStringLiteral("ffi.flow")}, {0, QStringLiteral("(\u00e9t\u00e9 $x, \t ...)")}},
        {{0, QStringLiteral("r\u00e9sum\u00e9")}, {1, QStringLiteral("(iiii lll WWWW mmm)")}},
        {{1, QStringLiteral("ffffffffffffffff")}, {0, QStringLiteral("()")}},
        {{1, QStringLiteral("mmmmmmm")}, {0, QStringLiteral("()")}},
        {{1, QStringLiteral("fffffffffff")}, {0, QStringLiteral("()")}},
    };
    QStringList markup;
    for (const auto &[name, signature] : lines)
        markup << QStringLiteral("\\S%1\\%2\\T\\\\S%3\\%4")
                      .arg(name.Style)
                      .arg(QString(name.Text).replace(QStringLiteral("\\"), QStringLiteral("\\\\")))
                      .arg(signature.Style)
                      .arg(signature.Text);
    render.SetLines(markup);
    render.Prepare();

    // The expectation, piece by piece on a canvas of its own.
    TCanvas whole;
    whole.SetKerning(false);
    const auto extent = [&](int Style, const QString &Text) {
        whole.Font().Assign(base);
        if (Style >= 1 && Style <= styles.Count())
            styles.GetItems(Style - 1)->ApplyTo(whole);
        return whole.TextExtent(Text);
    };
    const int space = render.ColumnSpace();
    // A switch to a missing style leaves the base font in place.
    const auto nameExtent = [&](const Piece &Name) { return extent(Name.Style <= styles.Count() ? Name.Style : 0, Name.Text); };
    int nameColumn = 0;
    int signatureColumn = 0;
    for (const auto &[name, signature] : lines) {
        nameColumn = std::max(nameColumn, nameExtent(name).width());
        signatureColumn = std::max(signatureColumn, extent(signature.Style, signature.Text).width());
    }
    EXPECT_EQ(render.Columns(), QList<int>({nameColumn + space, signatureColumn + space}));

    // The eleven f alone (never measured while the others were wider).
    render.ClearShownLines();
    render.AddShownLine(6);
    render.Prepare();
    EXPECT_EQ(render.Columns(), QList<int>({nameExtent(lines[6].first).width() + space, extent(0, QStringLiteral("()")).width() + space}));
    render.ShowAllLines();
    EXPECT_EQ(render.GetWidth(), nameColumn + signatureColumn + 2 * space);
    EXPECT_EQ(render.Columns(), QList<int>({nameColumn + space, signatureColumn + space}));

    for (size_t i = 0; i < lines.size(); ++i) {
        const auto &[name, signature] = lines[i];
        const QSize a = nameExtent(name);
        const QSize b = extent(signature.Style, signature.Text);
        EXPECT_EQ(render.GetLineWidth(int(i)), a.width() + space + b.width()) << i;
        EXPECT_EQ(render.GetLineHeight(int(i)), std::max(a.height(), b.height())) << i;
    }
}

} // namespace
