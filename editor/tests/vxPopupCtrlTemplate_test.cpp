// The code-template popup on a real editor shown offscreen: expanding the word before the caret
// by command 701, the list with its size, drawing and incremental search, and the expansion of
// caret, paste and marker tags.

#include "InputTestSupport.h"
#include "SyntMemoTestSupport.h"
#include "vxCommands.h"

#include "vxPopupCtrl.h"

#include "Clock.h"
#include "RecordingCanvas.h"
#include "vxBookmarks.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalSubLexerSteps.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Hangs a template popup on the shown editor for each test. Own fills the popup's own collection
// and Add fills any other, such as a lexer's; a test then drives the popup by command or key and
// reads the result back from the editor's text, its caret and Entries().
class Templates : public inputtest::ShownMemo {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the popup takes Window as its owner and is then attached to
        // Memo, and both come from the base fixture.
        ShownMemo::SetUp();
        Popup = new TTemplatePopup(&Window);
        Popup->SetSyntMemo(Memo);
    }
    TCodeTemplate *Add(TCodeTemplates *To, const char *Name, const char *Description, const QStringList &Code,
                       bool Advanced = false)
    {
        TCodeTemplate *t = To->Add();
        t->SetName(QString::fromUtf8(Name));
        t->SetDescription(QString::fromUtf8(Description));
        t->Code()->AddStrings(Code);
        t->SetAdvanced(Advanced);
        return t;
    }
    // The name serves as the description too; a test that needs the two to differ calls Add
    // itself.
    TCodeTemplate *Own(const char *Name, const QStringList &Code, bool Advanced = false)
    {
        return Add(Popup->Templates(), Name, Name, Code, Advanced);
    }
    // Reads the rows through EntryTemplate, so the names come in the order shown, after filter and
    // sort, and not in the order they were added.
    QStringList Entries() const
    {
        QStringList names;
        for (int i = 0; i < Popup->GetListBox()->Count(); ++i)
            names << Popup->EntryTemplate(i)->Name();
        return names;
    }

    TTemplatePopup *Popup = nullptr;
};

TEST_F(Templates, InsertTemplateTable)
{
    // The clipboard text holds a caret tag of its own, so the paste row can tell whether pasted
    // text is scanned again: "[", nine characters and "]" put the caret at 11, behind the bracket.
    QGuiApplication::clipboard()->setText(QStringLiteral("P<caret>Q"));
    struct InsertCase {
        const char *Name;
        QStringList Code;
        bool Advanced;
        const char *Before;
        QPoint Caret;
        const char *After;
        int CaretOffset; // -1: where the insertion left it
        QList<int> Markers;
    };
    // In the first row the caret stands at column 4, so the second code line is indented by four
    // blanks. In the last row column 4 lies past the two characters of "ab": two blanks fill the
    // gap, "x" follows, and the bar leaves the caret at 2 + 2 + 1 = 5.
    const InsertCase cases[] = {
        {"two lines at column 4", {"if {", "}"}, false, "abcd\n", {4, 0}, "abcdif {\r\n    }\n", -1, {}},
        {"a bar places the caret", {"f(|);"}, false, "\n", {0, 0}, "f();\n", 2, {}},
        {"the first caret tag, the second stays", {"a<caret>b<CARET>c"}, true, "\n", {0, 0}, "ab<CARET>c\n", 1, {}},
        {"paste, its tags not expanded", {"[<paste>]<caret>"}, true, "\n", {0, 0}, "[P<caret>Q]\n", 11, {}},
        {"markers", {"x<marker>y<marker>"}, true, "\n", {0, 0}, "xy\n", -1, {2, 1}},
        {"a bar stays with advanced code", {"a|b"}, true, "\n", {0, 0}, "a|b\n", -1, {}},
        {"one empty line is a line break", {""}, false, "ab\n", {1, 0}, "a\r\nb\n", -1, {}},
        {"beyond the line's end", {"x|", "y"}, false, "ab\n", {4, 0}, "ab  x\r\n    y\n", 5, {}},
    };
    for (const InsertCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Text(c.Before);
        // Each row has to start without markers, since the whole collection is compared below.
        Memo->Markers().clear();
        Memo->SetCaretPos(c.Caret);
        // The template sits in a collection of its own and not in the popup's: InsertTemplate
        // works from the pointer it is given, with no lookup by name.
        TCodeTemplates templates;
        TCodeTemplate *t = Add(&templates, "t", "", c.Code, c.Advanced);
        Popup->InsertTemplate(t);
        EXPECT_EQ(Text(), QString::fromUtf8(c.After));
        if (c.CaretOffset >= 0) {
            EXPECT_EQ(Memo->GetCaretOffset(), c.CaretOffset);
        }
        // In "x<marker>y<marker>" the tags stand behind x and behind y, at 1 and 2 once they are
        // removed; the collection holds them as 2, 1.
        QList<int> markers;
        for (const auto &marker : Memo->Markers())
            markers << marker->Position;
        EXPECT_EQ(markers, c.Markers) << "dropped from the last to the first";
    }

    // The handler changes text and caret.
    Popup->OnBeforeInsertTemplate = [](QObject *, QString &Text, int &CaretPos) {
        // Both parameters are references, so what the handler leaves in them is what gets
        // inserted: "abc" goes in as "ABC" with the caret behind the A. Text here is the
        // parameter, not the fixture's function.
        Text = Text.toUpper();
        CaretPos = 1;
    };
    Text("\n");
    Memo->SetCaretPos(QPoint(0, 0));
    TCodeTemplates templates;
    Popup->InsertTemplate(Add(&templates, "t", "", {"abc"}));
    EXPECT_EQ(Text(), QStringLiteral("ABC\n"));
    EXPECT_EQ(Memo->GetCaretOffset(), 1);
}

TEST_F(Templates, TheCommandExpandsTheWordBeforeTheCaret)
{
    Text("x fori\n");
    Memo->SetCaretPos(QPoint(6, 0));
    bool handled = false;
    // Calling the hook directly makes the handled flag visible; the later steps go through a key
    // or ExecuteCommand, where only the effect on text and list can be seen.
    Popup->BeforeCommand(701, QVariant(), handled);
    EXPECT_TRUE(handled) << "no candidates: nothing happens, but the command is taken";
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("x fori\n"));

    Own("FORI", {"for ($i = 0; $i < |; $i++)"});
    Own("if", {"if (|)"});
    // The shortcut takes the way through the editor's key handling. The word "fori" starts at
    // column 2 and is replaced; 18 characters of code stand before the bar, which gives column 20.
    QTest::keyClick(Memo, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("x for ($i = 0; $i < ; $i++)\n")) << "the name in any case";
    EXPECT_EQ(Memo->CaretPos(), QPoint(20, 0));

    // The extern source is looked up after the own templates.
    TSyntAnalyzer lexer;
    Add(lexer.CodeTemplates(), "ext", "", {"extern"});
    // Has the same name as an own template, so the expansion to "if ()" further down proves that
    // the own one wins.
    Add(lexer.CodeTemplates(), "if", "", {"not this one"});
    Popup->SetExternSource(&lexer);
    Text("ext if\n");
    Memo->SetCaretPos(QPoint(3, 0));
    Memo->ExecuteCommand(cmdTemplates);
    EXPECT_EQ(Text(), QStringLiteral("extern if\n"));
    // "extern" is three characters longer than "ext", so the end of "if" has moved from column 6
    // to 9.
    Memo->SetCaretPos(QPoint(9, 0));
    Memo->ExecuteCommand(cmdTemplates);
    EXPECT_EQ(Text(), QStringLiteral("extern if ()\n"));

    // Inside a word the list opens.
    Text("xfoo\n");
    Memo->SetCaretPos(QPoint(2, 0));
    Memo->ExecuteCommand(cmdTemplates);
    ASSERT_TRUE(Popup->IsShowing());
    // Both templates called "if" are listed: an equal name in the extern source is not merged
    // away.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("FORI"), QStringLiteral("if"), QStringLiteral("ext"),
                                      QStringLiteral("if")}))
        << "own, then extern";
    // With the first row selected at the start, one Down reaches the own "if". Accepting it
    // inserts "if ()" at column 2, between "xf" and "oo", and removes nothing of the word.
    EXPECT_EQ(Popup->GetListBox()->ItemIndex(), 0);
    QTest::keyClick(Memo, Qt::Key_Down);
    QTest::keyClick(Memo, Qt::Key_Return);
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("xfif ()oo\n"));

    // ctDisablePopup never lists; an unknown word stays selected.
    Popup->SetOptions(Popup->Options() | TTemplatePopup::ctDisablePopup);
    Text("zzz\n");
    Memo->SetCaretPos(QPoint(3, 0));
    // The flag is still true from the first call, so it must be reset for the check to mean
    // anything.
    handled = false;
    Popup->BeforeCommand(701, QVariant(), handled);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Memo->GetSelText(), QStringLiteral("zzz"));
}

// Descriptions differ from names here, because width, sorting and drawing treat the two as
// separate columns. The second list, opened unfiltered, stays open for the drawing and key checks.
TEST_F(Templates, TheListFiltersSortsAndMeasures)
{
    // Fixed metrics: 10 pixels a character, bold too.
    Add(Popup->Templates(), "while", "loop while", {"while"});
    Add(Popup->Templates(), "for", "counted loop", {"for"});
    Add(Popup->Templates(), "foreach", "each", {"foreach"});
    Text("fo\n");
    // With the filter on, "fo" leaves for and foreach and drops while.
    Memo->SetSelection(0, 2);
    Popup->SetOptions(Popup->Options() | TTemplatePopup::ctFiltered);
    Popup->ShowAtPos(QPoint(2, 0));
    ASSERT_TRUE(Popup->IsShowing());
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("for"), QStringLiteral("foreach")}));
    // The frame counts on both sides. The width is that of the widest single row: "counted loop"
    // and "for" need 120 + 30, "each" and "foreach" 40 + 70. Adding the widest description to the
    // widest name would give 190 and a list that is too wide.
    const int frame = 2 * Popup->Container()->FrameSize();
    // "counted loop" + "for" (the widest pair) + 15.
    EXPECT_EQ(Popup->Container()->size(), QSize(120 + 30 + 15 + frame, 2 * 15 + frame));
    Popup->CloseUp(false);

    // Nothing matches: the list is filled without the filter; sorted by description.
    Text("q\n");
    Memo->SetSelection(0, 1);
    Popup->SetSortType(TTemplatePopup::ctsDescription);
    // Three rows in a list limited to two need a scroll bar: the height stays at two rows and the
    // width grows by the bar.
    Popup->SetDropDownCount(2);
    Popup->ShowAtPos(QPoint(1, 0));
    ASSERT_TRUE(Popup->IsShowing());
    // The descriptions run "counted loop", "each", "loop while"; in the order of adding, while
    // would come first.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("for"), QStringLiteral("foreach"), QStringLiteral("while")}));
    const int scrollBar = Popup->GetListBox()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(Popup->Container()->size(), QSize(120 + 30 + 15 + scrollBar + frame, 2 * 15 + frame));

    // Drawing: description left at 1 pixel in, the bold name right-aligned 3 pixels from the edge.
    TRecordingCanvas canvas;
    // Ten pixels a character again: the name "for" is 30 wide and must end 3 pixels before 200, so
    // it starts at 167. The text stands one pixel below the row's top of 15.
    canvas.SetCharWidth(10);
    Popup->DrawItem(canvas, 0, QRect(0, 15, 200, 15), false);
    EXPECT_TRUE(canvas.Drawing().contains(QStringLiteral("TextOut(1,16,'counted loop')"))) << canvas.Drawing().join(u'\n').toStdString();
    EXPECT_TRUE(canvas.Drawing().contains(QStringLiteral("TextOut(167,16,'for')"))) << canvas.Drawing().join(u'\n').toStdString();
    canvas.ClearLog();
    // The columns change sides: the description of 120 pixels now ends at 197 and starts at 77,
    // while the name moves to 1.
    Popup->SetOptions(Popup->Options() | TTemplatePopup::ctRightDesc);
    Popup->DrawItem(canvas, 0, QRect(0, 15, 200, 15), false);
    EXPECT_TRUE(canvas.Drawing().contains(QStringLiteral("TextOut(77,16,'counted loop')"))) << canvas.Drawing().join(u'\n').toStdString();
    EXPECT_TRUE(canvas.Drawing().contains(QStringLiteral("TextOut(1,16,'for')"))) << canvas.Drawing().join(u'\n').toStdString();

    // The tool hint shows the selected template's code.
    Popup->ToolHint()->SetActive(true);
    // Moves from for to foreach. The hint's text ends with a line break because each code line is
    // closed by one.
    QTest::keyClick(Memo, Qt::Key_Down);
    EXPECT_EQ(Popup->ToolHint()->Text(), QStringLiteral("foreach\r\n"));

    // Backspace, Insert and characters never reach the editor.
    QTest::keyClick(Memo, Qt::Key_Backspace);
    QTest::keyClick(Memo, Qt::Key_Insert);
    QTest::keyClicks(Memo, QStringLiteral("zz"));
    EXPECT_TRUE(Popup->IsShowing());
    EXPECT_EQ(Text(), QStringLiteral("q\n"));
}

// Typed characters gather in SearchText and select a row by its beginning, whatever the case. The
// pause since the last key decides whether a character extends the search or starts a new one.
TEST_F(Templates, IncrementalSearch)
{
    platform::TTestClock clock(1000);
    platform::IClock *previous = platform::SetClock(&clock);
    // Declared after the clock and so destroyed before it: the previous clock is back in place
    // while the test clock still exists, even when an ASSERT leaves the test early.
    struct Restore {
        platform::IClock *Clock;
        ~Restore() { platform::SetClock(Clock); }
    } restore{previous};

    for (const char *name : {"Alpha", "aBc", "abd", "b"})
        Own(name, {"x"});
    Text("\n");
    Memo->ExecuteCommand(cmdTemplates);
    ASSERT_TRUE(Popup->IsShowing());
    const auto selected = [this] { return Popup->EntryTemplate(Popup->GetListBox()->ItemIndex())->Name(); };
    // "A" alone would fit Alpha; the "B" moves on to aBc.
    QTest::keyClicks(Memo, QStringLiteral("AB"));
    EXPECT_EQ(selected(), QStringLiteral("aBc"));
    EXPECT_EQ(Popup->SearchText(), QStringLiteral("AB"));
    clock.Advance(4000);
    QTest::keyClicks(Memo, QStringLiteral("d"));
    EXPECT_EQ(selected(), QStringLiteral("abd")) << "4000 ms later the search goes on";
    clock.Advance(4001);
    // Appended to the old text this would search for "ABdb", which no name starts with; only a
    // fresh search finds "b".
    QTest::keyClicks(Memo, QStringLiteral("b"));
    EXPECT_EQ(selected(), QStringLiteral("b")) << "4001 ms later a new search";
    QTest::keyClick(Memo, Qt::Key_Backspace);
    EXPECT_EQ(Popup->SearchText(), QString());
    // The clock stands still, so all 33 belong to one search. Text that matches no row is still
    // collected, up to 32 characters.
    QTest::keyClicks(Memo, QString(33, u'a'));
    EXPECT_EQ(Popup->SearchText().size(), 32);
    EXPECT_EQ(Text(), QStringLiteral("\n"));
    QTest::keyClick(Memo, Qt::Key_Escape);
    EXPECT_FALSE(Popup->IsShowing());
    EXPECT_EQ(Popup->SearchText(), QString());
}

// Without its own search the popup hands typed characters to the list box; the editor still gets
// none of them.
TEST_F(Templates, WithoutSearchTypedCharactersReachTheList)
{
    // Notes the text of each key press the list box gets and returns false, so the list box still
    // handles the key.
    struct TKeys : QObject {
        QString Typed;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::KeyPress)
                Typed += static_cast<QKeyEvent *>(Event)->text();
            return false;
        }
    } keys;
    for (const char *name : {"Alpha", "beta"})
        Own(name, {"x"});
    Popup->SetOptions(Popup->Options() & ~TTemplatePopup::TCodeTemplateOptions(TTemplatePopup::ctEnableSearch));
    Text("\n");
    Memo->ExecuteCommand(cmdTemplates);
    ASSERT_TRUE(Popup->IsShowing());
    // Installed only once the list is open, so that just the two typed characters are recorded.
    Popup->GetListBox()->installEventFilter(&keys);
    QTest::keyClicks(Memo, QStringLiteral("be"));
    EXPECT_EQ(keys.Typed, QStringLiteral("be"));
    EXPECT_EQ(Popup->SearchText(), QString());
    EXPECT_EQ(Text(), QStringLiteral("\n"));
    Popup->GetListBox()->removeEventFilter(&keys);
}

} // namespace

namespace {

TEST_F(Templates, TheLexerAtTheCaretGivesItsTemplates)
{
    synttest::ShippedLibrary library;
    TSyntAnalyzer *php = library.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    // The same name goes into both lexers with different code, so the inserted text tells which
    // lexer was asked.
    Add(php->CodeTemplates(), "fo", "", {"php code"});
    Text("<p>fo</p>\n<?php fo ?>\n");
    Memo->SetSyntaxAnalyzer(php);
    TClientSyntAnalyzer *client = Memo->GetClientAnalyzer();
    ASSERT_NE(client, nullptr);
    client->CompleteAnalysis();
    // Offset 4 is the "o" in "<p>fo", outside the PHP island that starts on the second line.
    TSyntAnalyzer *html = AnalyzerAtPos(*client, 4);
    ASSERT_NE(html, nullptr);
    ASSERT_NE(html, php) << "the text before the island belongs to the HTML lexer";
    Add(html->CodeTemplates(), "fo", "", {"html code"});

    // Column 8 is the end of "fo" behind the six characters of "<?php ".
    Memo->SetCaretPos(QPoint(8, 1));
    Memo->ExecuteCommand(cmdTemplates);
    EXPECT_EQ(Text(), QStringLiteral("<p>fo</p>\n<?php php code ?>\n"));
    // The expansion has changed the text, so the analysis is completed again before the lexer at
    // another position is needed.
    client->CompleteAnalysis();
    Memo->SetCaretPos(QPoint(5, 0));
    Memo->ExecuteCommand(cmdTemplates);
    EXPECT_EQ(Text(), QStringLiteral("<p>html code</p>\n<?php php code ?>\n"));

    // Without the option the lexers' templates take no part.
    Popup->SetOptions(Popup->Options() & ~TTemplatePopup::TCodeTemplateOptions(TTemplatePopup::ctIncludeLexer));
    // Both lexers still hold a template "fo", yet neither the popup nor an extern source has one,
    // so nothing is left to expand or list.
    Text("fo\n");
    client->CompleteAnalysis();
    Memo->SetCaretPos(QPoint(2, 0));
    Memo->ExecuteCommand(cmdTemplates);
    EXPECT_EQ(Text(), QStringLiteral("fo\n"));
    EXPECT_FALSE(Popup->IsShowing()) << "no candidates";
}

} // namespace
