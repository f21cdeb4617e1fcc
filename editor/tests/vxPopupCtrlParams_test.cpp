// The parameter hint on a real editor shown offscreen: finding the call over characters and over
// tokens, following the caret through the arguments, and the layout of the declarations.

#include "InputTestSupport.h"
#include "SyntMemoTestSupport.h"

#include "vxPopupCtrl.h"

#include "RecordingCanvas.h"
#include "vxSyntAnalClient.h"

#include <gtest/gtest.h>

namespace {

class Params : public inputtest::ShownMemo {
protected:
    void SetUp() override
    {
        ShownMemo::SetUp();
        Hint = new TParamCompletion(&Window);
        Hint->SetSyntMemo(Memo);
        Hint->SetDelay(0);
        Hint->OnGetParams = [this](QObject *, const QString &Name, int) {
            Asked << Name;
            if (Name == QStringLiteral("substr"))
                Hint->Items()->Add(QStringLiteral("string $s; int $start; int $length"));
            else if (Name == QStringLiteral("f") || Name == QStringLiteral("g"))
                Hint->Items()->Add(QStringLiteral("a; b; c; d"));
        };
    }
    struct Found {
        int Open;
        int Param;
    };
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
        if (c.Open >= 0) {
            EXPECT_EQ(found.Param, c.Param);
        }
    }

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
    const char *text = "<?php f($a, \")\", /* ) */ $b";
    Found found = Find(text);
    EXPECT_EQ(found.Open, 7);
    EXPECT_EQ(found.Param, 2);
    Hint->SetUseParserResults(false);
    found = Find(text);
    EXPECT_EQ(found.Open, -1) << "over characters the ) in the string closes a call";
}

TEST_F(Params, TheHintFollowsTheCaretThroughTheCall)
{
    // Room above the editor's first line.
    Window.move(100, 300);
    ASSERT_TRUE(memotest::WaitFor([this] { return Window.geometry().top() >= 250; }, 5000));
    Text("\n");
    QTest::keyClicks(Memo, QStringLiteral("x = substr("));
    ASSERT_TRUE(Hint->IsShowing());
    EXPECT_EQ(Hint->OpenPos(), 10);
    EXPECT_EQ(Hint->ParamIndex(), 0);
    // Above the line, anchored at the "(".
    const QPoint bracket = View()->mapToGlobal(Memo->CaretPosToPixel(QPoint(10, 0)));
    EXPECT_EQ(Hint->Container()->geometry().bottom() + 1, bracket.y());
    EXPECT_EQ(Hint->Container()->geometry().left(), bracket.x());
    EXPECT_TRUE(Memo->hasFocus());

    QTest::keyClicks(Memo, QStringLiteral("$s, 1"));
    EXPECT_EQ(Hint->ParamIndex(), 1);
    QTest::keyClicks(Memo, QStringLiteral(", f("));
    EXPECT_EQ(Hint->OpenPos(), 19) << "the inner call re-anchors";
    EXPECT_EQ(Hint->ParamIndex(), 0);
    QTest::keyClicks(Memo, QStringLiteral(")"));
    EXPECT_EQ(Hint->OpenPos(), 10);
    EXPECT_EQ(Hint->ParamIndex(), 2);
    QTest::keyClicks(Memo, QStringLiteral(","));
    EXPECT_FALSE(Hint->IsShowing()) << "no declaration has a fourth parameter";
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
    Hint->CloseUp(false);
    QTest::keyClicks(Memo, QStringLiteral(";f("));
    QTest::keyClick(Memo, Qt::Key_Left);
    EXPECT_FALSE(Hint->Timer()->isActive());
}

TEST_F(Params, PlainDeclarationsAreLaidOutWithTheCurrentParameterInBold)
{
    Hint->SetDeclSeparator(u',');
    Hint->Items()->Add(QStringLiteral("substr(string $s, int $start, int $length)"));
    Hint->Items()->AddObject(QStringLiteral("f(a,"), reinterpret_cast<void *>(quintptr(7)));
    Hint->Items()->AddObject(QStringLiteral("b)"), reinterpret_cast<void *>(quintptr(7)));
    const auto declarations = Hint->Declarations();
    ASSERT_EQ(declarations.size(), 2);
    EXPECT_EQ(declarations[0].size(), 3);
    EXPECT_EQ(declarations[0][1].Text, QStringLiteral(" int $start,"));
    EXPECT_EQ(declarations[1].size(), 2) << "two lines of one declaration";

    // Parameter 0 is current.
    TRecordingCanvas canvas;
    canvas.SetCharWidth(10);
    canvas.SetLineHeight(16);
    // Wide enough: one row per declaration line, with a separator line between declarations.
    Hint->Window()->resize(500, 100);
    const QSize wide = Hint->Window()->Render(canvas, 500, true);
    EXPECT_EQ(wide, QSize(2 + 42 * 10 + 5, 1 + 18 + 17 + 18 + 1));
    const QStringList drawing = canvas.Drawing();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TextOut(2,2,'substr(string $s,')"))) << drawing.join(u'\n').toStdString();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TextOut(2,37,'b)')"))) << drawing.join(u'\n').toStdString();
    // Narrow: a piece that does not fit starts a new row, never the first piece of a row.
    canvas.ClearLog();
    const QSize narrow = Hint->Window()->Render(canvas, 150, false);
    // Rows: "substr(string $s," | " int $start," | " int $length)" | "f(a," | "b)".
    EXPECT_EQ(narrow.height(), 1 + 17 + 17 + 18 + 17 + 18 + 1);
    EXPECT_EQ(narrow.width(), 150 + 5);
}

} // namespace
