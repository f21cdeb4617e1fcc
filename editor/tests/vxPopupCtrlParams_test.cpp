// The parameter hint on a real editor shown offscreen: finding the call over characters and over
// tokens, following the caret through the arguments, and the layout of the declarations.

#include "InputTestSupport.h"
#include "SyntMemoTestSupport.h"

#include "vxPopupCtrl.h"

#include "PaintTestSupport.h"
#include "RecordingCanvas.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTokenRules.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fixture with a hint attached to a shown editor. The handler set in SetUp answers for substr, f
// and g only, so a call counts as found just when its name is one of these. Tests that need other
// declarations replace the handler or fill Items() themselves.
class Params : public inputtest::ShownMemo {
protected:
    void SetUp() override
    {
        ShownMemo::SetUp();
        Hint = new TParamCompletion(&Window);
        Hint->SetSyntMemo(Memo);
        // Without a delay the hint is up by the time the simulated key press returns, so tests can
        // check IsShowing() right after typing.
        Hint->SetDelay(0);
        // A name that adds no item has no declarations, and the search then reports no call.
        Hint->OnGetParams = [this](QObject *, const QString &Name, int) {
            Asked << Name;
            if (Name == QStringLiteral("substr"))
                Hint->Items()->Add(QStringLiteral("string $s; int $start; int $length"));
            else if (Name == QStringLiteral("f") || Name == QStringLiteral("g"))
                Hint->Items()->Add(QStringLiteral("a; b; c; d"));
        };
    }
    // Open is the zero-based position of the bracket, -1 when there is no call. Param is the
    // zero-based argument index, the number of separators passed at the level of that bracket.
    struct Found {
        int Open;
        int Param;
    };
    // Replaces the whole text and searches back from its end, so each sample must stop where the
    // caret is meant to be.
    Found Find(const char *Value)
    {
        Text(Value);
        Found found{-1, 0};
        Hint->FindCall(Memo->GetTextLength(), found.Open, found.Param);
        return found;
    }

    TParamCompletion *Hint = nullptr;
    QStringList Asked;
};

TEST_F(Params, FindingTheCallOverCharacters)
{
    struct FindCase {
        const char *Name;
        const char *Text;
        int Open;
        int Param;
    };
    // In "f(a, g(b, c), d" the inner brackets cancel out and only the commas after a and after the
    // closed g count, giving 2. In "f(a, h(b" the unknown h ends the search with -1; it does not
    // fall back to f. In the last row the ) in the string pairs with the only "(", so no open
    // bracket is left.
    const FindCase cases[] = {
        {"nested call closed", "f(a, g(b, c), d", 1, 2},
        {"inside the inner call", "f(a, g(b, c", 6, 1},
        {"a statement end between", "f(a; b", -1, 0},
        {"a function without declarations", "f(a, h(b", -1, 0},
        {"blanks before the bracket", "x = substr  (a", 12, 0},
        {"no name", "(a, b", -1, 1},
        {"a bracket inside a string counts without parser results", "f(a, \")\", b", -1, 1},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const Found found = Find(c.Text);
        EXPECT_EQ(found.Open, c.Open);
        // Without a call the argument index carries no meaning, so the Param values in the rows
        // with -1 are not compared.
        if (c.Open >= 0) {
            EXPECT_EQ(found.Param, c.Param);
        }
    }

    // With all four characters replaced, the comma and the semicolon in the first sample are plain
    // text. The two | outside f[2] make the index 2, and # now ends the search as the semicolon
    // did.
    Hint->SetOpenChar(u'[');
    Hint->SetCloseChar(u']');
    Hint->SetSeparator(u'|');
    Hint->SetTerminateChar(u'#');
    Found found = Find("g[1 | f[2] | 3, 4; 5");
    EXPECT_EQ(found.Open, 1);
    EXPECT_EQ(found.Param, 2);
    found = Find("g[1 # 2");
    EXPECT_EQ(found.Open, -1);
}

TEST_F(Params, TokensOfTheAnalysisSkipStringsAndComments)
{
    synttest::ShippedLibrary library;
    Memo->SetSyntaxAnalyzer(library.Lexer(QStringLiteral("SyntAnal16")));
    // Both the string and the comment hold a ) that must not count. The bracket after f is at 7,
    // and the commas after $a and after the string give index 2.
    const char *text = "<?php f($a, \")\", /* ) */ $b";
    Found found = Find(text);
    EXPECT_EQ(found.Open, 7);
    EXPECT_EQ(found.Param, 2);
    // The same text read by characters has two ) but a single "(", so the search runs to the start
    // without finding an open call.
    Hint->SetUseParserResults(false);
    found = Find(text);
    EXPECT_EQ(found.Open, -1) << "over characters the ) in the string closes a call";
}

TEST_F(Params, TheHintFollowsTheCaretThroughTheCall)
{
    // Room above the editor's first line.
    Window.move(100, 300);
    // Moving a window may take effect later, so the test waits for the new position. Without the
    // room above, the hint could not stand over the first line as checked below.
    ASSERT_TRUE(memotest::WaitFor([this] { return Window.geometry().top() >= 250; }, 5000));
    Text("\n");
    QTest::keyClicks(Memo, QStringLiteral("x = substr("));
    ASSERT_TRUE(Hint->IsShowing());
    // "x = substr" fills positions 0 to 9, which puts the bracket at 10.
    EXPECT_EQ(Hint->OpenPos(), 10);
    EXPECT_EQ(Hint->ParamIndex(), 0);
    // Above the line, anchored at the "(".
    const QPoint bracket = View()->mapToGlobal(Memo->CaretPosToPixel(QPoint(10, 0)));
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below the
    // hint, which must be the top of the text line.
    EXPECT_EQ(Hint->Container()->geometry().bottom() + 1, bracket.y());
    EXPECT_EQ(Hint->Container()->geometry().left(), bracket.x());
    EXPECT_TRUE(Memo->hasFocus());

    QTest::keyClicks(Memo, QStringLiteral("$s, 1"));
    EXPECT_EQ(Hint->ParamIndex(), 1);
    QTest::keyClicks(Memo, QStringLiteral(", f("));
    // After "x = substr($s, 1, f" the second bracket is at 19. Closing it below gives the hint
    // back to the bracket at 10, where two commas make the index 2.
    EXPECT_EQ(Hint->OpenPos(), 19) << "the inner call re-anchors";
    EXPECT_EQ(Hint->ParamIndex(), 0);
    QTest::keyClicks(Memo, QStringLiteral(")"));
    EXPECT_EQ(Hint->OpenPos(), 10);
    EXPECT_EQ(Hint->ParamIndex(), 2);
    QTest::keyClicks(Memo, QStringLiteral(","));
    EXPECT_FALSE(Hint->IsShowing()) << "no declaration has a fourth parameter";
    // Deleting the comma returns the caret to argument 2, the last one substr declares, so the
    // command has something to show again.
    QTest::keyClick(Memo, Qt::Key_Backspace);
    QTest::keyClick(Memo, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Hint->IsShowing()) << "command 702";
    QTest::keyClicks(Memo, QStringLiteral(")"));
    EXPECT_FALSE(Hint->IsShowing()) << "the call is left";

    // Escape closes; the next "(" opens again.
    QTest::keyClicks(Memo, QStringLiteral("; substr("));
    ASSERT_TRUE(Hint->IsShowing());
    QTest::keyClick(Memo, Qt::Key_Escape);
    EXPECT_FALSE(Hint->IsShowing());
    QTest::keyClicks(Memo, QStringLiteral("g("));
    EXPECT_TRUE(Hint->IsShowing());

    // With a delay the hint opens when the timer fires; a caret move before cancels it.
    Hint->CloseUp(false);
    Hint->SetDelay(20);
    QTest::keyClicks(Memo, QStringLiteral(";f("));
    EXPECT_TRUE(Hint->Timer()->isActive());
    EXPECT_TRUE(memotest::WaitFor([this] { return Hint->IsShowing(); }, 5000));
    // The hint is closed first so that the next bracket has to start the timer anew.
    Hint->CloseUp(false);
    QTest::keyClicks(Memo, QStringLiteral(";f("));
    QTest::keyClick(Memo, Qt::Key_Left);
    EXPECT_FALSE(Hint->Timer()->isActive());
}

TEST_F(Params, PlainDeclarationsAreLaidOutWithTheCurrentParameterInBold)
{
    Hint->SetDeclSeparator(u',');
    Hint->Items()->Add(QStringLiteral("substr(string $s, int $start, int $length)"));
    // Lines with the same object value form one declaration. Lines added without an object each
    // stand alone, as the three in the up-down test do.
    Hint->Items()->AddObject(QStringLiteral("f(a,"), reinterpret_cast<void *>(quintptr(7)));
    Hint->Items()->AddObject(QStringLiteral("b)"), reinterpret_cast<void *>(quintptr(7)));
    const auto declarations = Hint->Declarations();
    ASSERT_EQ(declarations.size(), 2);
    EXPECT_EQ(declarations[0].size(), 3);
    // A piece keeps the separator that ends it and the blank that follows the previous one, so the
    // pieces put together give the declared text again.
    EXPECT_EQ(declarations[0][1].Text, QStringLiteral(" int $start,"));
    EXPECT_EQ(declarations[1].size(), 2) << "two lines of one declaration";

    // Parameter 0 is current.
    TRecordingCanvas canvas;
    canvas.SetCharWidth(10);
    canvas.SetLineHeight(16);
    // Wide enough: one row per declaration line, with a separator line between declarations.
    Hint->Window()->resize(500, 100);
    const QSize wide = Hint->Window()->Render(canvas, 500, true);
    // The longest line has 42 characters of 10 pixels. A row is 17 high when its declaration goes
    // on below and 18 when it ends there, with 1 at the top and bottom. The third row starts at 1
    // + 18 + 17 = 36, and its text one pixel lower, at 37.
    EXPECT_EQ(wide, QSize(2 + 42 * 10 + 5, 1 + 18 + 17 + 18 + 1));
    const QStringList drawing = canvas.Drawing();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TextOut(2,2,'substr(string $s,')"))) << drawing.join(u'\n').toStdString();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TextOut(2,37,'b)')"))) << drawing.join(u'\n').toStdString();
    // Narrow: a piece that does not fit starts a new row, never the first piece of a row.
    canvas.ClearLog();
    // The pieces of substr are 170, 120 and 130 wide, so no two share a row of 150. The first is
    // too wide even alone but stays where it is, and the width returned is held to the limit plus
    // 5. "f(a," and "b)" would fit together but remain apart because they are separate lines.
    const QSize narrow = Hint->Window()->Render(canvas, 150, false);
    // Rows: "substr(string $s," | " int $start," | " int $length)" | "f(a," | "b)".
    EXPECT_EQ(narrow.height(), 1 + 17 + 17 + 18 + 17 + 18 + 1);
    EXPECT_EQ(narrow.width(), 150 + 5);
}

// The state of Property in effect at the first log entry that is Entry ("" when unchanged since
// the log was cleared).
QString StateAt(const QStringList &Log, const QString &Property, const QString &Entry)
{
    // Walking back from just before the entry makes the latest assignment win. The result includes
    // the property name, as in "Pen.Color=clRed". If the entry is not in the log, i starts at -2
    // and the result is empty too.
    for (qsizetype i = Log.indexOf(Entry) - 1; i >= 0; --i)
        if (Log.at(i).startsWith(Property + u'='))
            return Log.at(i);
    return {};
}

TEST_F(Params, TheGrammarFindsTheCalledName)
{
    // Identifiers, symbols and comments; the grammar walks a dotted path back from the "(".
    auto *lexer = new TSyntAnalyzer(&Window);
    const struct {
        const char *Expression;
        int Type;
    } rules[] = {{"/\\*.*?\\*/", 1}, {"\\w+", 2}, {"[\\(\\)\\.;=,]", 3}};
    for (const auto &r : rules) {
        TTokenRule *rule = lexer->TokenRules()->Add();
        rule->SetExpression(QString::fromLatin1(r.Expression));
        rule->SetTokenType(r.Type);
    }
    // Skip lets the comment stand between the dot and items without breaking the path. Path gives
    // the whole dotted expression, Name a single part of it.
    lexer->Gramma()->SetGramma(QStringLiteral("Skip = <Comment>*; Path = Name ( \".\" Name )*; Name = <Identifier>;"));
    Memo->SetSyntaxAnalyzer(lexer);
    Text("x = obj . /* a */ items . count(1");
    // The analysis is finished here because the grammar works on tokens, which must exist before
    // GetParams is called.
    Memo->GetClientAnalyzer()->CompleteAnalysis();
    const int open = int(Text().indexOf(u'('));

    QString name;
    int end = -1;
    QStringList names;
    bool withEx = false;
    Hint->OnGetParams = [&](QObject *, const QString &Name, int Pos) {
        name = Name;
        end = Pos;
        Hint->Items()->Add(QStringLiteral("a; b"));
    };
    struct GrammarCase {
        const char *Path;
        const char *NameRule;
        bool Ex;
        const char *Name; // given to OnGetParams ("" when it is not asked)
        int End;
        const char *Names; // given to OnGetParamsEx
    };
    // The second row shows that rule names are matched without regard to case, and that
    // OnGetParamsEx gets the parts of the path in text order and replaces the call of OnGetParams.
    // An empty name rule passes the path as written, blanks and comment included. A rule that does
    // not exist leads to no question at all.
    const GrammarCase cases[] = {
        {"Path", "Name", false, "count", open, ""},
        {"path", "NAME", true, "", -1, "obj|items|count"},
        {"Path", "", false, "obj . /* a */ items . count", open, ""},
        {"Missing", "Name", false, "", -1, ""},
        {"Path", "Missing", false, "", -1, ""},
    };
    for (const GrammarCase &c : cases) {
        SCOPED_TRACE(std::string(c.Path) + "/" + c.NameRule);
        // The handlers write to these variables only when called, so they are reset for each row;
        // otherwise a row that expects no question would see the previous answer.
        name.clear();
        end = -1;
        names.clear();
        withEx = c.Ex;
        Hint->OnGetParamsEx = nullptr;
        if (withEx)
            Hint->OnGetParamsEx = [&](QObject *, TStrings *Names) { names = Names->ToStringList(); };
        Hint->SetFuncPathRule(QString::fromLatin1(c.Path));
        Hint->SetFuncNameRule(QString::fromLatin1(c.NameRule));
        const bool found = Hint->GetParams(open);
        EXPECT_EQ(name, QString::fromLatin1(c.Name));
        EXPECT_EQ(end, c.End);
        EXPECT_EQ(names.join(u'|'), QString::fromLatin1(c.Names));
        // The handler for the name list adds no items, so its row must report false although the
        // path was recognised.
        EXPECT_EQ(found, *c.Name != 0);
    }

    // The call search asks through the grammar too.
    Hint->OnGetParamsEx = nullptr;
    Hint->SetFuncPathRule(QStringLiteral("Path"));
    Hint->SetFuncNameRule(QStringLiteral("Name"));
    int found = -1;
    int param = 0;
    Hint->FindCall(Memo->GetTextLength(), found, param);
    EXPECT_EQ(found, open);
    EXPECT_EQ(name, QStringLiteral("count"));
}

TEST_F(Params, SeparatorPenUpDownTextAndFormattedDeclarations)
{
    // The declarations differ in their number of parameters. Unfiltered, they all stay, which the
    // count of 3 and the row for g() further down depend on.
    Hint->SetFilterItems(false);
    Hint->Items()->Add(QStringLiteral("f(a; b)"));
    Hint->Items()->Add(QStringLiteral("f(a)"));
    Hint->Items()->Add(QStringLiteral("f()"));
    TRecordingCanvas canvas;
    canvas.SetCharWidth(10);
    canvas.SetLineHeight(16);
    Hint->Window()->resize(300, 100);

    // The line between declarations is drawn with the separator pen, a copy of the one assigned.
    TPublishedPen pen;
    pen.SetColor(clRed);
    pen.SetWidth(2);
    Hint->SetSeparatorPen(&pen);
    // Changing the pen after the assignment must not reach the hint: the line is still expected in
    // red.
    pen.SetColor(clGreen);
    Hint->Window()->Render(canvas, 300, true);
    EXPECT_EQ(StateAt(canvas.Log(), QStringLiteral("Pen.Color"), QStringLiteral("MoveTo(1,19)")),
              QStringLiteral("Pen.Color=clRed"));
    EXPECT_TRUE(canvas.Log().contains(QStringLiteral("LineTo(297,19)")));

    // Up-down: one declaration, "n from N" in blue before it, the buttons after the text.
    Hint->SetUpDownSwitch(true);
    EXPECT_FALSE(Hint->Window()->UpDown()->isHidden());
    canvas.ClearLog();
    const QSize size = Hint->Window()->Render(canvas, 300, true);
    // The counter "1 from 3" takes 80 pixels and 3 more lead to the buttons at 83. With 24 for the
    // buttons and 2 after them the declaration starts at 109. Its 7 characters then give a total
    // width of 109 + 70 + 5.
    const int first = 8 * 10 + 3 + 24 + 2;
    EXPECT_EQ(canvas.Drawing(), QStringList({QStringLiteral("TextOut(2,2,'1 from 3')"),
                                             QStringLiteral("TextOut(%1,2,'f(a;')").arg(first),
                                             QStringLiteral("TextOut(%1,2,' b)')").arg(first + 40)}));
    EXPECT_EQ(StateAt(canvas.Log(), QStringLiteral("Font.Color"), QStringLiteral("TextOut(2,2,'1 from 3')")),
              QStringLiteral("Font.Color=clBlue"));
    EXPECT_EQ(size, QSize(first + 70 + 5, 1 + 18 + 1));
    EXPECT_EQ(Hint->Window()->UpDown()->pos(), QPoint(83, 2));
    // Stepping cycles: before the first comes the last, past the last the first.
    Hint->StepDeclaration(-1);
    EXPECT_EQ(Hint->DeclIndex(), 2);
    // Going past the end lands on the first declaration whatever the overshoot: 3 steps from index
    // 2 give 0, where counting round the three would give 2.
    Hint->StepDeclaration(3);
    EXPECT_EQ(Hint->DeclIndex(), 0);
    Hint->StepDeclaration(1);
    canvas.ClearLog();
    Hint->Window()->Render(canvas, 300, true);
    EXPECT_EQ(canvas.Drawing().value(0), QStringLiteral("TextOut(2,2,'2 from 3')"));
    Hint->SetUpDownSwitch(false);
    EXPECT_TRUE(Hint->Window()->UpDown()->isHidden());

    // Formatted: the current parameter's pair of placeholders switches to the chosen style and
    // back to the base font.
    TSyntStyles styles;
    TSyntaxFormat *bold = styles.Styles()->Add();
    bold->SetFormatType(TSyntaxFormat::ftFontAttr);
    bold->Font()->SetStyle(TFont::fsBold);
    Hint->SetFmtEnable(true);
    Hint->SetFmtStyles(&styles);
    // Index 1 selects the bold style, the only one added here.
    Hint->SetFmtSelParamStyleIndex(1);
    Hint->OnGetParams = [this](QObject *, const QString &, int) {
        Hint->Items()->AddObject(QStringLiteral("f(\\X\\int a\\X\\,"), reinterpret_cast<void *>(quintptr(1)));
        Hint->Items()->AddObject(QStringLiteral("\\X\\int b\\X\\)"), reinterpret_cast<void *>(quintptr(1)));
        Hint->Items()->Add(QStringLiteral("g()"));
    };
    for (const int param : {0, 1}) {
        SCOPED_TRACE(param);
        Text(param == 0 ? "f(" : "f(1,");
        // Update() takes the argument index from the editor text and fills the items through the
        // handler, so the text alone decides which pair is current.
        ASSERT_TRUE(Hint->Update(Memo->GetTextLength()));
        ASSERT_EQ(Hint->ParamIndex(), param);
        // Preparing comes before clearing, so the log holds only what Render() itself does.
        Hint->Window()->PrepareRender(&canvas);
        canvas.ClearLog();
        const QSize formatted = Hint->Window()->Render(canvas, 300, true);
        // "f(" takes 20 pixels, so the first parameter starts at 22. The second opens the next
        // row, 18 lower.
        const QString first = QStringLiteral("TextOut(22,2,'int a')");
        const QString second = QStringLiteral("TextOut(2,20,'int b')");
        const QString current = param == 0 ? first : second;
        const QString other = param == 0 ? second : first;
        EXPECT_EQ(StateAt(canvas.Log(), QStringLiteral("Font.Style"), current), QStringLiteral("Font.Style=[fsBold]"))
            << canvas.Log().join(u'\n').toStdString();
        // Not equal is enough here: the other parameter may follow a reset of the style or come
        // before any style was set.
        EXPECT_NE(StateAt(canvas.Log(), QStringLiteral("Font.Style"), other), QStringLiteral("Font.Style=[fsBold]"));
        // One count per line: two marks in each line of f and none in g().
        EXPECT_EQ(Hint->Window()->ElementCounts(), QList<int>({2, 2, 0}));
        // Two lines of the first declaration and the second declaration, each line 16 + 2 high.
        EXPECT_EQ(formatted.height(), 1 + 3 * 18 + 1);
    }
    // Closed while styles, a local of this test, still exists.
    Hint->CloseUp(false);
}

TEST_F(Params, TheShownHintOnScreen)
{
    Window.move(100, 300);
    ASSERT_TRUE(memotest::WaitFor([this] { return Window.geometry().top() >= 250; }, 5000));
    // The font is fixed because the area measured below is computed from the same family and size.
    Hint->Font()->SetName(QStringLiteral("DejaVu Sans"));
    Hint->Font()->SetSize(10);
    Hint->OnGetParams = [this](QObject *, const QString &Name, int) {
        if (Name == QStringLiteral("f")) {
            // Both declarations have a second parameter, so both are still shown after the first
            // comma is typed.
            Hint->Items()->Add(QStringLiteral("WWWW; iiii"));
            Hint->Items()->Add(QStringLiteral("WWWW; iiii; jjjj"));
        }
    };
    Text("\n");
    QTest::keyClicks(Memo, QStringLiteral("f("));
    ASSERT_TRUE(Hint->IsShowing());
    TvxPopupContainer *container = Hint->Container();
    // Each call takes a new snapshot, so it has to be repeated after every change of the hint. The
    // fixed pixel format lets colours be compared directly.
    const auto picture = [container] { return container->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QImage image = picture();
    const QColor back = platform::ColorToQColor(clInfoBk);
    // The gray frame round the window, its colour inside, and ink where the declarations are.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::gray));
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::gray));
    EXPECT_EQ(QColor(image.pixel(image.width() - 2, 1)), back);
    // Counts the pixels darker than middle gray. The edges of a QRect are inclusive, hence <= in
    // both loops.
    const auto ink = [](const QImage &Image, const QRect &Area) {
        int n = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x)
                n += qGray(Image.pixel(x, y)) < 128;
        return n;
    };
    // The current parameter is bold: the first piece holds more ink than when it is not current.
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Measured with the regular font and used for both pictures, so the two counts cover the same
    // pixels and differ only through the weight of the text.
    const QRect firstPiece(2, 1, metrics.horizontalAdvance(QStringLiteral("WWWW;")), metrics.height());
    const int boldInk = ink(image, firstPiece);
    QTest::keyClicks(Memo, QStringLiteral("1,"));
    ASSERT_EQ(Hint->ParamIndex(), 1);
    image = picture();
    // The margin of 10 pixels keeps a tiny difference in drawing from passing as bold.
    EXPECT_GT(boldInk, ink(image, firstPiece) + 10);
    // Both declarations with a separator line between them.
    EXPECT_GT(image.height(), 2 * metrics.height());

    // Up-down: "1 from 2" in blue, and the arrow buttons step through the declarations without
    // closing the hint or taking the focus.
    Hint->SetUpDownSwitch(true);
    QTest::keyClick(Memo, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(Hint->IsShowing());
    image = picture();
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 60 && x < image.width(); ++x) {
            // Only clearly blue pixels count; the pale ones at smoothed glyph edges do not.
            const QColor c(image.pixel(x, y));
            blue += c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    EXPECT_GT(blue, 20) << "the blue counter";
    QToolButton *next = Hint->Window()->UpDownButton(true);
    ASSERT_TRUE(next->isVisible());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(Hint->IsShowing());
    EXPECT_EQ(Hint->DeclIndex(), 1);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(Hint->DeclIndex(), 0) << "past the last comes the first";
    QTest::mouseClick(Hint->Window()->UpDownButton(false), Qt::LeftButton);
    EXPECT_EQ(Hint->DeclIndex(), 1) << "before the first comes the last";
    EXPECT_TRUE(Memo->hasFocus());
    QTest::keyClicks(Memo, QStringLiteral("f("));
    // The text is now "f(1,f(", with the inner bracket at 5. The index was 1 before, so the 0
    // below shows that the choice is not carried over to the new call.
    EXPECT_EQ(Hint->OpenPos(), 5);
    EXPECT_EQ(Hint->DeclIndex(), 0) << "another call starts at its first declaration";
}

} // namespace
