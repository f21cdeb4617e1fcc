// The SQL page's editor: its lexer on real SQL text (word classes, quotes, comments, numbers),
// the analysis after edits against a fresh one, the 19 templates, and the memo itself offscreen
// driven with QTest: Ctrl+J, control characters, text and modified flag, the page's settings.

#include "NelMemo.h"
#include "NelSQLParser.h"
#include "NelSQLWords.h"
#include "NelTemplates.h"

#include "vxPopupCtrl.h"
#include "vxSyntAnalTemplates.h"

#include "../../../engine/tests/AnalysisCompare.h"
#include "TestApplication.h"

#include "TColor.h"
#include "TFont.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

// fontconfig keeps a font-set cache for the process's lifetime that the leak checker reports once
// the memo measures its font; it is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by its plain C name, hence the extern "C". Each line of the
    // returned text is one rule, and "leak:" drops the reports whose allocation stack passes
    // through a module or function matching the pattern. Leaks from other code are still reported.
    return "leak:libfontconfig.so\n";
}

namespace {

// "Style:text" for every token of a complete analysis, blank-separated.
QString Styled(TSyntAnalyzer *Lexer, const QString &Text)
{
    // The document holds the whole text at once, and the analysis is forced to its end before
    // tokens are read, so the result does not depend on any background progress.
    synttest::TDocument doc(Lexer, Text);
    synttest::CompleteNow(doc.Client());
    QStringList words;
    for (int i = 0; i < doc.Client().GetTokenCount(); ++i) {
        const TSyntToken *token = doc.Client().GetTokens(i);
        const TSyntaxFormat *style = token->GetStyle();
        // EndPos is one past the token's last character, so the difference is its length. Blanks
        // between tokens make no token: "a - b" gives three entries. Style names such as "Reserved
        // words" contain blanks themselves, so the joined line can only be compared whole, not
        // split back into tokens.
        words << (style ? style->DisplayName() : QStringLiteral("-")) + u':'
                + Text.mid(token->StartPos, token->EndPos - token->StartPos);
    }
    return words.join(u' ');
}

// The name of the style of the token at Pos, "-" for none.
QString StyleAt(TClientSyntAnalyzer &Client, int Pos)
{
    // A negative index means that no token covers the position, for example a blank. It gives the
    // same "-" as a token without a style, so callers cannot tell the two apart.
    const int index = Client.TokenAtPos(Pos);
    if (index < 0)
        return QStringLiteral("-");
    const TSyntaxFormat *style = Client.GetTokens(index)->GetStyle();
    return style ? style->DisplayName() : QStringLiteral("-");
}

// googletest builds a new fixture for each test, so each test has its own parser. Within a test
// the documents borrow it by pointer; they are locals of the test body and are gone before the
// parser is.
struct Lexer : ::testing::Test {
    TNelSQLParser Parser;
};

// ---- Tokens and word classes -------------------------------------------------------------------

TEST_F(Lexer, ClassesTheTokensOfRealStatements)
{
    // The expected text keeps the letter case of the input while the class ignores it, as the
    // sElEcT and avG rows check. Expected strings list the tokens in text order.
    const struct {
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"select count(*) from orders -- c",
         "Reserved words:select Reserved words:count Delimiters:( Delimiters:* Delimiters:) Reserved words:from "
         "Identifier:orders Comment:-- c"},
        // AVG is a procedural-language word before it is a function; SUM is reserved.
        {"SELECT AVG(price), SUM(qty) FROM items",
         "Reserved words:SELECT PLSQL:AVG Delimiters:( Identifier:price Delimiters:) Delimiters:, Reserved words:SUM "
         "Delimiters:( Identifier:qty Delimiters:) Reserved words:FROM Identifier:items"},
        {"nvl(a, 0) + upper(b)",
         "SQLFunc:nvl Delimiters:( Identifier:a Delimiters:, Integer:0 Delimiters:) Delimiters:+ SQLFunc:upper "
         "Delimiters:( Identifier:b Delimiters:)"},
        // Words in two lists take the first: TO and NEW are reserved, DEREF and REPLACE too.
        {"to new deref replace", "Reserved words:to Reserved words:new Reserved words:deref Reserved words:replace"},
        {"x$1 _tmp $v a#b", "Identifier:x$1 Identifier:_tmp Identifier:$v Identifier:a Comment:#b"},
        {"12 1.5 3. 2e10 7x", "Integer:12 Float:1.5 Float:3. Float:2e10 Integer:7 Identifier:x"},
        {"'It''s' \"Bob\" `order details` 'a\\'b'",
         "String:'It''s' String:\"Bob\" Identifier:`order details` String:'a\\'b'"},
        {"WHERE name = \"Bob\"", "Reserved words:WHERE Identifier:name Delimiters:= String:\"Bob\""},
        // "-" and "/" that open no comment are symbols; a "#" inside quotes is text.
        {"a - b / c", "Identifier:a Delimiters:- Identifier:b Delimiters:/ Identifier:c"},
        {"'#x' `#y` \"--z\"", "String:'#x' Identifier:`#y` String:\"--z\""},
        {"Select SELECT select sElEcT", "Reserved words:Select Reserved words:SELECT Reserved words:select "
                                        "Reserved words:sElEcT"},
        {"avg Avg AVG avG", "PLSQL:avg PLSQL:Avg PLSQL:AVG PLSQL:avG"},
        {"Nvl nvl NVL", "SQLFunc:Nvl SQLFunc:nvl SQLFunc:NVL"},
        // Unclosed quotes and comments run to the end of the text.
        {"'open", "String:'open"},
        {"a /* open", "Identifier:a Comment:/* open"},
    };
    // One parser serves all the rows in turn, so a row also checks that nothing carries over from
    // the one before: after the unclosed quote of "'open", the "a" of the next row must again be
    // an identifier.
    for (const auto &c : cases)
        EXPECT_EQ(Styled(&Parser, QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected)) << c.Text;
}

TEST_F(Lexer, ABlockCommentKeepsItsLinesGrayUntilItCloses)
{
    const QString text = QStringLiteral("select /* one\r\ntwo select\r\nthree */ from t\r\nwhere");
    synttest::TDocument doc(&Parser, text);
    synttest::CompleteNow(doc.Client());
    EXPECT_EQ(StyleAt(doc.Client(), int(text.indexOf(u"two"))), QStringLiteral("Comment"));
    // The search starts at 5 to pass over the real keyword at 0. It finds the "select" at 19, on
    // the second line, which would be a reserved word if the comment did not reach it.
    EXPECT_EQ(StyleAt(doc.Client(), int(text.indexOf(u"select", 5))), QStringLiteral("Comment"));
    EXPECT_EQ(StyleAt(doc.Client(), int(text.indexOf(u"three"))), QStringLiteral("Comment"));
    EXPECT_EQ(StyleAt(doc.Client(), int(text.indexOf(u"from"))), QStringLiteral("Reserved words"));
    EXPECT_EQ(StyleAt(doc.Client(), int(text.indexOf(u"where"))), QStringLiteral("Reserved words"));
}

// Pins the style table and the three word lists, then ties them together by running each listed
// word through the parser. A change to a list's length, to its first or last word, or to the
// priority between lists must be made here too.
TEST_F(Lexer, StylesAndWordListsAreThePagesOwn)
{
    // The rows stand in the order of the parser's formats, since they are compared by index and
    // not looked up by name.
    const struct {
        const char *Name;
        TColor Color;
        TColor Background;
    } styles[] = {
        {"String", clTeal, clNone},      {"Comment", clGray, clNone},       {"Identifier", clBlack, clNone},
        {"Integer", clGreen, clNone},    {"Float", clGreen, clNone},        {"Reserved words", clBlue, clNone},
        {"Delimiters", clRed, clNone},   {"Defines", clGreen, clNone},      {"PLSQL", clNavy, clWindow},
        {"SQLFunc", clMaroon, clWindow},
    };
    // The first style is every lexer's selection style.
    ASSERT_EQ(Parser.Formats()->Count(), 1 + int(std::size(styles)));
    // Item 0 is the selection style, so row i of the table is compared with format 1 + i, and the
    // count checked above is one more than the table's size.
    EXPECT_EQ(Parser.Formats()->GetItems(0), Parser.MarkedBlock());
    for (int i = 0; i < int(std::size(styles)); ++i) {
        const TSyntaxFormat *style = Parser.Formats()->GetItems(1 + i);
        EXPECT_EQ(style->DisplayName(), QLatin1String(styles[i].Name));
        EXPECT_EQ(style->Font()->Color(), styles[i].Color) << styles[i].Name;
        // An empty style set: none of the classes is bold, italic or underlined; they differ by
        // colour alone.
        EXPECT_EQ(style->Font()->Style(), TFontStyles()) << styles[i].Name;
        EXPECT_EQ(style->BgColor(), styles[i].Background) << styles[i].Name;
    }

    // The lists as the add-in keeps them: no duplicates within a list, first and last words.
    const std::span<const char *const> lists[] = {nelsql::ReservedWords(), nelsql::ProceduralWords(),
                                                  nelsql::FunctionNames()};
    // Sizes and end words pin the lists without copying them here. The set built below shrinks if
    // a word occurs twice in a list, and its size then no longer equals the list's.
    const size_t sizes[] = {443, 105, 85};
    const char *ends[][2] = {{"ACCESS", "MOD"}, {"ABORT", "WHILE"}, {"ABS", "VARIANCE"}};
    for (int l = 0; l < 3; ++l) {
        QSet<QString> distinct;
        for (const char *word : lists[l])
            distinct.insert(QLatin1String(word));
        EXPECT_EQ(lists[l].size(), sizes[l]);
        EXPECT_EQ(size_t(distinct.size()), lists[l].size());
        EXPECT_STREQ(lists[l].front(), ends[l][0]);
        EXPECT_STREQ(lists[l].back(), ends[l][1]);
    }
    // Every word of every list is classed as the first list holding it says.
    const auto holds = [](std::span<const char *const> List, const char *Word) {
        // The comparison is exact, letter case included, so a word shared by two lists is
        // recognised only if both spell it in the same case.
        return std::any_of(List.begin(), List.end(), [&](const char *w) { return qstrcmp(w, Word) == 0; });
    };
    for (const auto &list : lists)
        for (const char *word : list) {
            // The order of the tests is the priority of the lists: a word in both the first and
            // the third is expected as "Reserved words". The last branch needs no lookup, because
            // the word came from one of the three lists and the other two have been ruled out.
            const char *expected = holds(lists[0], word) ? "Reserved words" : holds(lists[1], word) ? "PLSQL" : "SQLFunc";
            // Lower case makes the lookup prove that it ignores case, as the end words checked
            // above are in capitals. Each word gets a document of its own, 443 + 105 + 85 = 633
            // analyses in all.
            const QString lower = QString::fromLatin1(word).toLower();
            EXPECT_EQ(Styled(&Parser, lower), QLatin1String(expected) + u':' + lower);
        }
}

// ---- The analysis after edits equals a fresh one ------------------------------------------------

TEST_F(Lexer, EditsRecolourTheFollowingLinesLikeAFreshAnalysis)
{
    const QString start = QStringLiteral("select a /* note */\r\nfrom t\r\nwhere b = 'x'\r\norder by c -- end\r\n");
    const struct {
        const char *What;
        QStringList Edits;
        // A word after the edit and the style it must then have.
        const char *Probe;
        // The style belongs to the probe's first occurrence after all the edits. With the quote
        // typed at 27, the string runs to the quote before x, now at 40, and so covers "where",
        // now at 30. In the hash row "from" lies before the edit and must keep its style.
        const char *ProbeStyle;
    } scripts[] = {
        // Removing "*/" leaves the comment open over the following lines; typing it back closes it.
        {"comment opened", {QStringLiteral("-17:2")}, "where", "Comment"},
        {"comment reclosed", {QStringLiteral("-17:2"), QStringLiteral("+17:*/")}, "where", "Reserved words"},
        {"comment closed early", {QStringLiteral("+11:*/")}, "note", "Identifier"},
        // A typed quote turns what follows into a string, up to the next quote.
        {"quote typed", {QStringLiteral("+27:'")}, "where", "String"},
        {"double quote typed", {QStringLiteral("+21:\"")}, "where", "String"},
        {"quote typed and removed", {QStringLiteral("+27:'"), QStringLiteral("-27:1")}, "where", "Reserved words"},
        {"hash comment typed", {QStringLiteral("+27:#")}, "from", "Reserved words"},
    };
    for (const auto &s : scripts) {
        synttest::TDocument doc(&Parser, start);
        synttest::CompleteNow(doc.Client());
        // The analysis is finished after each edit, so the next one always starts from a complete
        // state. The random scripts further down also cover edits made without that.
        for (const QString &edit : s.Edits) {
            doc.Edit(edit);
            synttest::CompleteNow(doc.Client());
        }
        const QString after = synttest::Describe(doc.Client());
        // The reference is an analysis of the final text from nothing. Comparing the two full
        // descriptions finds a stale token anywhere, where the probe looks at one word only.
        const QString fresh = synttest::ReferenceAnalysis(&Parser, doc.Text());
        EXPECT_TRUE(after == fresh) << s.What << "\n" << synttest::FirstDifference(after, fresh).toStdString();
        EXPECT_EQ(StyleAt(doc.Client(), int(doc.Text().indexOf(QLatin1String(s.Probe)))), QLatin1String(s.ProbeStyle))
            << s.What;
    }

    // Random scripts of insertions and deletions drawn from the characters that open and close
    // tokens.
    const QString pieces[] = {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("`"), QStringLiteral("/*"),
                              QStringLiteral("*/"), QStringLiteral("--"), QStringLiteral("#"), QStringLiteral("\r\n"),
                              QStringLiteral("select"), QStringLiteral(" avg "), QStringLiteral("1.5"), QStringLiteral("x")};
    // The fixed seed gives the same twelve scripts on every run, so a failure can be repeated.
    // Adding or removing a call on this generator changes all the scripts that follow.
    QRandomGenerator random(52);
    for (int run = 0; run < 12; ++run) {
        synttest::TDocument doc(&Parser, start);
        synttest::CompleteNow(doc.Client());
        QStringList script;
        for (int step = 0; step < 15; ++step) {
            const int size = int(doc.Text().size());
            QString edit;
            // About one step in three deletes. The size test comes first because an empty text has
            // no position to delete at; such a step always inserts.
            if (size > 0 && random.bounded(3) == 0) {
                const int pos = int(random.bounded(size));
                // The count is 1 to 4 but never runs past the end: with size 10 and pos 8 the
                // bound is min(2, 4) = 2, so one or two characters go. As pos is below size, the
                // bound is at least 1.
                edit = QStringLiteral("-%1:%2").arg(pos).arg(1 + random.bounded(std::min(size - pos, 4)));
            } else {
                // The bound size + 1 lets an insertion also land after the last character, and at
                // 0 in an empty text.
                edit = QStringLiteral("+%1:%2").arg(random.bounded(size + 1)).arg(pieces[random.bounded(int(std::size(pieces)))]);
            }
            script << edit;
            doc.Edit(edit);
            // Only about half of the edits are followed by a forced analysis; otherwise the next
            // edit arrives without it. The call after the loop then finishes whatever the last
            // steps left open.
            if (random.bounded(2) == 0)
                synttest::CompleteNow(doc.Client());
        }
        synttest::CompleteNow(doc.Client());
        const QString after = synttest::Describe(doc.Client());
        const QString fresh = synttest::ReferenceAnalysis(&Parser, doc.Text());
        // An ASSERT, so the first script that goes wrong ends the test. The message carries its
        // edits in the notation of the scripts above, ready to be added there as a row.
        ASSERT_TRUE(after == fresh) << script.join(u' ').toStdString() << "\n"
                                    << synttest::FirstDifference(after, fresh).toStdString();
    }
}

// ---- Templates ----------------------------------------------------------------------------------

TEST(NelTemplates, AreThePagesNineteenInOrder)
{
    // Rows are matched with the templates by index, so a new template must be entered here at the
    // same place, and the counts of 19 checked in the memo tests change with it.
    const struct {
        const char *Name;
        const char *Description;
        QStringList Lines;
        // Where "|" stands: line and column.
        int CaretLine;
        // Both are -1 for templates without a "|", here "loop" and "o". For "b" the bar is in the
        // second line after two blanks, hence 1 and 2.
        int CaretColumn;
    } expected[] = {
        {"b", "begin/end block", {"BEGIN", "  |", "END;"}, 1, 2},
        {"del", "delete statement", {"DELETE FROM | WHERE"}, 0, 12},
        {"forl", "for-loop statement", {"FOR | IN  ..  LOOP", "", "END LOOP;"}, 0, 4},
        {"func", "function declaration", {"FUNCTION |() RETURN IS", "BEGIN", "", "END;"}, 0, 9},
        {"if", "if statement", {"IF | THEN", "", "END IF;"}, 0, 3},
        {"ife", "if-else statement", {"IF | THEN", "", "ELSE", "", "END IF;"}, 0, 3},
        {"ins", "insert statement", {"INSERT INTO | VALUES()"}, 0, 12},
        {"loop", "loop statement", {"LOOP", "", "END LOOP;"}, -1, -1},
        {"o", "order by clause", {"ORDER BY"}, -1, -1},
        {"pack", "package declaration", {"CREATE OR REPLACE PACKAGE | IS", "", "END;"}, 0, 26},
        {"packb", "package body declaration", {"CREATE OR REPLACE PACKAGE BODY | IS", "", "END ;"}, 0, 31},
        {"proc", "procedure declaration", {"PROCEDURE |() IS", "BEGIN", "", "END;"}, 0, 10},
        {"s", "select statement", {"SELECT | FROM"}, 0, 7},
        {"s*", "select * statement", {"SELECT * FROM |"}, 0, 14},
        {"sw", "select-where statement", {"SELECT * FROM | WHERE"}, 0, 14},
        {"view", "create view statement", {"CREATE VIEW |", "  AS SELECT * FROM  WHERE"}, 0, 12},
        {"while", "while-loop statement", {"WHILE | LOOP", "", "END LOOP;"}, 0, 6},
        {"table", "create table statement", {"CREATE TABLE |()"}, 0, 13},
        {"u", "update statement", {"UPDATE | SET  WHERE"}, 0, 7},
    };
    TCodeTemplates templates;
    // An entry left from before must be cleared by the fill; if it stayed, the count would be 20
    // and the rows would no longer line up.
    templates.Add()->SetName(QStringLiteral("stale"));
    nelsql::FillTemplates(templates);
    ASSERT_EQ(templates.Count(), int(std::size(expected)));
    for (int i = 0; i < templates.Count(); ++i) {
        const TCodeTemplate *t = templates.GetItems(i);
        const auto &e = expected[i];
        EXPECT_EQ(t->Name(), QLatin1String(e.Name));
        EXPECT_EQ(t->Description(), QLatin1String(e.Description));
        EXPECT_FALSE(t->Advanced()) << e.Name;
        QStringList lines;
        int caretLine = -1;
        int caretColumn = -1;
        for (int l = 0; l < t->Code()->Count(); ++l) {
            lines << t->Code()->Get(l);
            // Only the first bar counts: once caretLine is set, later lines are added to the list
            // without being searched.
            if (caretLine < 0 && lines.back().contains(u'|')) {
                caretLine = l;
                caretColumn = int(lines.back().indexOf(u'|'));
            }
        }
        // The bar is still part of the stored code. It goes away when the template is inserted,
        // which the Ctrl+J tests below check through the memo's text.
        EXPECT_EQ(lines, e.Lines) << e.Name;
        EXPECT_EQ(caretLine, e.CaretLine) << e.Name;
        EXPECT_EQ(caretColumn, e.CaretColumn) << e.Name;
        // Looking the name up in capitals must give the very same object, so letter case is
        // ignored while the length still counts: "S" finds "s" and not "s*" or "sw".
        EXPECT_EQ(templates.TemplateByName(QString::fromLatin1(e.Name).toUpper()), t) << e.Name;
    }
}

// ---- The memo -----------------------------------------------------------------------------------

struct Memo : ::testing::Test, TestApplication {
    // Base classes are built before members, so TestApplication is set up by the time this widget
    // is created, and it is taken down only after the widget is gone.
    TNelMemo Editor;

    Memo()
    {
        Editor.resize(400, 200);
        Editor.show();
        Editor.setFocus();
    }
    void Type(const QString &Keys, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClicks(&Editor, Keys, Modifiers);
    }
    void CtrlJ() { QTest::keyClick(&Editor, Qt::Key_J, Qt::ControlModifier); }
    // Reads the names through the popup's own mapping from list row to template, in the order
    // shown, so it also checks that a row stands for the right template.
    QStringList Offered() const
    {
        QStringList names;
        for (int i = 0; i < Editor.TemplatePopup()->GetListBox()->Count(); ++i)
            names << Editor.TemplatePopup()->EntryTemplate(i)->Name();
        return names;
    }
};

// A word that is a template's full name is replaced at once, without a list, even when longer
// names begin with it, as "s" shows beside "s*" and "sw". Only the word before the caret goes: in
// "x, u" the "x, " stays.
TEST_F(Memo, CtrlJInsertsTheTemplateNamedBeforeTheCaret)
{
    const struct {
        const char *Typed;
        const char *Text;
        // Offsets count a line break as two. For "(b" the word starts in column 1, so the
        // template's later lines are moved in by one blank: "(BEGIN" is 6, the break makes 8, and
        // one blank plus the template's two make 11.
        int Caret;
    } cases[] = {
        {"sw", "SELECT * FROM  WHERE", 14},
        {"s", "SELECT  FROM", 7},
        {"SW", "SELECT * FROM  WHERE", 14},
        {"ife", "IF  THEN\r\n\r\nELSE\r\n\r\nEND IF;", 3},
        {"x, u", "x, UPDATE  SET  WHERE", 10},
        {"(b", "(BEGIN\r\n   \r\n END;", 11},
    };
    for (const auto &c : cases) {
        Editor.SetText(QString());
        Type(QString::fromLatin1(c.Typed));
        CtrlJ();
        EXPECT_EQ(Editor.Text(), QString::fromLatin1(c.Text)) << c.Typed;
        EXPECT_EQ(Editor.GetCaretOffset(), c.Caret) << c.Typed;
        EXPECT_FALSE(Editor.TemplatePopup()->IsShowing()) << c.Typed;
    }
}

// Ctrl+J runs the command inside the memo's key handler, where the memo's listeners run too: one
// that fails is logged once, and the memo goes on as before once it works again.
TEST_F(Memo, AFailingCommandListenerIsLoggedOnceAndTheMemoGoesOn)
{
    // A Qt message handler is a plain function pointer, so the lambda below cannot capture the
    // local list and reaches it through this static pointer.
    static QStringList *warnings = nullptr;
    QStringList logged;
    warnings = &logged;
    // Typed before the failing listener is set, so that Ctrl+J is the first command it can
    // disturb.
    Type(QStringLiteral("s"));
    bool failing = true;
    // The listener holds a reference to the local flag, while the memo belongs to the fixture and
    // outlives the test body. The empty method set at the end takes the listener off before that
    // reference dangles.
    Editor.SetOnExecuteCommand(
        TMethod(QStringLiteral("Failing"), std::any(std::function<TExecuteCommandEvent>([&failing](TCustomSyntaxMemo *, int, const QVariant &, bool &) {
                    if (failing)
                        throw std::runtime_error("command listener failed");
                }))));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext &, const QString &Message) {
        if (Type == QtWarningMsg && warnings)
            *warnings << Message;
    });
    CtrlJ();
    // The old handler is put back before the checks, so their own messages are handled as usual.
    // The pointer is cleared next, as the list it points to dies with the test body.
    qInstallMessageHandler(previous);
    warnings = nullptr;
    EXPECT_EQ(logged.filter(QStringLiteral("command listener failed")).size(), 1) << logged.join(u'\n').toStdString();
    // The exception stops the command before anything is inserted: the typed word stays, and the
    // second Ctrl+J can still find it.
    EXPECT_EQ(Editor.Text(), QStringLiteral("s"));

    failing = false;
    CtrlJ();
    EXPECT_EQ(Editor.Text(), QStringLiteral("SELECT  FROM"));
    Editor.SetOnExecuteCommand(TMethod());
}

// No template is called "i", so the three names that begin with it are offered in the order of the
// template table, and the text stays untouched until one is taken.
TEST_F(Memo, CtrlJListsTheTemplatesThatBeginWithTheWord)
{
    Type(QStringLiteral("i"));
    CtrlJ();
    ASSERT_TRUE(Editor.TemplatePopup()->IsShowing());
    EXPECT_EQ(Offered(), QStringList({"if", "ife", "ins"}));
    EXPECT_EQ(Editor.Text(), QStringLiteral("i"));
    // The list opens on its first row, so one Down reaches "ife"; its text has an ELSE, which
    // tells it from "if".
    QTest::keyClick(&Editor, Qt::Key_Down);
    QTest::keyClick(&Editor, Qt::Key_Return);
    EXPECT_FALSE(Editor.TemplatePopup()->IsShowing());
    EXPECT_EQ(Editor.Text(), QStringLiteral("IF  THEN\r\n\r\nELSE\r\n\r\nEND IF;"));
    EXPECT_EQ(Editor.GetCaretOffset(), 3);

    // Escape closes the list and changes nothing.
    Editor.SetText(QString());
    Type(QStringLiteral("i"));
    CtrlJ();
    ASSERT_TRUE(Editor.TemplatePopup()->IsShowing());
    QTest::keyClick(&Editor, Qt::Key_Escape);
    EXPECT_FALSE(Editor.TemplatePopup()->IsShowing());
    EXPECT_EQ(Editor.Text(), QStringLiteral("i"));
}

TEST_F(Memo, CtrlJDoesNothingOnAReadOnlyMemoOrWithOtherModifiers)
{
    Type(QStringLiteral("sw"));
    // Set only after the word is typed, since a read-only memo would not take the keys. It is
    // lifted again below, so that the extra modifiers alone account for Ctrl+J doing nothing.
    Editor.SetReadOnly(true);
    CtrlJ();
    EXPECT_EQ(Editor.Text(), QStringLiteral("sw"));
    EXPECT_FALSE(Editor.TemplatePopup()->IsShowing());

    Editor.SetReadOnly(false);
    QTest::keyClick(&Editor, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&Editor, Qt::Key_J, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(Editor.Text(), QStringLiteral("sw"));
    EXPECT_FALSE(Editor.TemplatePopup()->IsShowing());
}

TEST_F(Memo, CtrlTypesNoCharacterButAltGrDoes)
{
    QTest::keyClick(&Editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&Editor, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+J in an empty memo lists every template; Escape closes the list.
    QTest::keyClick(&Editor, Qt::Key_J, Qt::ControlModifier);
    // The word before the caret is empty, and each template's name begins with the empty word.
    EXPECT_EQ(Editor.TemplatePopup()->GetListBox()->Count(), 19);
    QTest::keyClick(&Editor, Qt::Key_Escape);
    // Also covers the two keys at the top: neither Ctrl+B nor Ctrl+Q left a character behind.
    EXPECT_EQ(Editor.Text(), QString());

    // AltGr arrives as Ctrl+Alt on some systems.
    QKeyEvent at(QEvent::KeyPress, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    // The event is built by hand so that it carries the text "@" together with both modifiers.
    // sendEvent handles it before returning and does not take it over, so it may live on the
    // stack.
    QCoreApplication::sendEvent(&Editor, &at);
    QKeyEvent brace(QEvent::KeyPress, Qt::Key_BraceLeft, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("{"));
    QCoreApplication::sendEvent(&Editor, &brace);
    EXPECT_EQ(Editor.Text(), QStringLiteral("@{"));
}

TEST_F(Memo, TextReadsBackAsSetAndReplacingItClearsTheModifiedFlag)
{
    const QString text = QStringLiteral("SELECT a\r\nFROM t\r\nWHERE b = 1\r\n");
    // The typed character sets the flag and End moves the caret off the start. Without these two
    // steps the checks after SetText would hold even if it reset neither.
    QTest::keyClicks(&Editor, QStringLiteral("x"));
    EXPECT_TRUE(Editor.Modified());
    QTest::keyClick(&Editor, Qt::Key_End);
    Editor.SetText(text);
    EXPECT_EQ(Editor.Text(), text);
    EXPECT_FALSE(Editor.Modified());
    EXPECT_EQ(Editor.CaretPos(), QPoint(0, 0)) << "the caret starts at the new text's start";

    // The final line break ends the last line; it opens no empty line after it.
    const QString typed = QStringLiteral("SELECT a\r\nFROM t\r\nWHERE b = 1--\r\n");
    // Ctrl+End stops behind "1", before the final break, so the two dashes go into the third line
    // and the break stays last.
    QTest::keyClick(&Editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&Editor, QStringLiteral("--"));
    EXPECT_TRUE(Editor.Modified());
    EXPECT_EQ(Editor.Text(), typed);
    Editor.SetModified(false);
    EXPECT_FALSE(Editor.Modified());
    EXPECT_EQ(Editor.Text(), typed);

    // Line breaks of any kind read back as they were set.
    for (const QString &mixed : {QStringLiteral("a\nb\r\nc\rd"), QStringLiteral("x\r\n\r\n"), QString()}) {
        Editor.SetText(mixed);
        EXPECT_EQ(Editor.Text(), mixed);
        EXPECT_FALSE(Editor.Modified());
    }
}

TEST_F(Memo, HighlightsWithItsOwnParserAndTheWordsTypedIntoIt)
{
    EXPECT_EQ(Editor.SyntaxAnalyzer(), Editor.OwnParser());
    // SyntaxParser gives only a parser set from outside, SyntaxAnalyzer the one in use. With none
    // set the memo falls back to its own, and setting null at the end of this test returns to
    // that.
    EXPECT_EQ(Editor.SyntaxParser(), nullptr) << "the own parser is not stored with the form";
    QTest::keyClicks(&Editor, QStringLiteral("select avg(x) from t # end"));
    TClientSyntAnalyzer *client = Editor.GetClientAnalyzer();
    ASSERT_NE(client, nullptr);
    synttest::CompleteNow(*client);
    const QString text = Editor.Text();
    EXPECT_EQ(StyleAt(*client, 0), QStringLiteral("Reserved words"));
    EXPECT_EQ(StyleAt(*client, int(text.indexOf(u"avg"))), QStringLiteral("PLSQL"));
    EXPECT_EQ(StyleAt(*client, int(text.indexOf(u"x"))), QStringLiteral("Identifier"));
    EXPECT_EQ(StyleAt(*client, int(text.indexOf(u"#"))), QStringLiteral("Comment"));

    // A quote typed on the first line turns the next line into a string; deleting it turns it back.
    Editor.SetText(QStringLiteral("select a\r\nfrom t\r\nwhere b"));
    synttest::CompleteNow(*Editor.GetClientAnalyzer());
    const int from = int(Editor.Text().indexOf(u"from"));
    EXPECT_EQ(StyleAt(*Editor.GetClientAnalyzer(), from), QStringLiteral("Reserved words"));
    Editor.SetCaretPos(QPoint(7, 0));
    QTest::keyClick(&Editor, Qt::Key_Apostrophe, Qt::NoModifier);
    EXPECT_EQ(Editor.Text(), QStringLiteral("select 'a\r\nfrom t\r\nwhere b"));
    synttest::CompleteNow(*Editor.GetClientAnalyzer());
    // The quote moved everything behind it by one: "from" was at 10 and is now at 11. After
    // Backspace the old offset is right again.
    EXPECT_EQ(StyleAt(*Editor.GetClientAnalyzer(), from + 1), QStringLiteral("String"));
    QTest::keyClick(&Editor, Qt::Key_Backspace);
    synttest::CompleteNow(*Editor.GetClientAnalyzer());
    EXPECT_EQ(StyleAt(*Editor.GetClientAnalyzer(), from), QStringLiteral("Reserved words"));

    TNelSQLParser other;
    // This parser is a local and dies before the fixture's memo, so it has to be taken out again
    // before the test ends.
    Editor.SetSyntaxParser(&other);
    EXPECT_EQ(Editor.SyntaxParser(), &other);
    Editor.SetSyntaxParser(nullptr);
    EXPECT_EQ(Editor.SyntaxAnalyzer(), Editor.OwnParser());
}

TEST_F(Memo, CarriesThePagesSettings)
{
    const QString family = Editor.Font()->Name();
    EXPECT_TRUE(family == QLatin1String("Courier New")
                || family == QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
        << family.toStdString();
    EXPECT_EQ(Editor.Font()->Height(), -13);
    EXPECT_EQ(Editor.Font()->Color(), clBlack);
    EXPECT_EQ(Editor.Color(), clWindow);
    EXPECT_EQ(Editor.DefaultStyles()->SelectioMark()->Font()->Color(), clWhite);
    EXPECT_EQ(Editor.DefaultStyles()->SelectioMark()->BgColor(), clNavy);
    EXPECT_FALSE(Editor.DefaultStyles()->CurrentLine()->Enabled());
    EXPECT_EQ(Editor.TabList()->AsString(), QStringLiteral("9 17"));
    EXPECT_EQ(Editor.BlockIndent(), 1);
    EXPECT_EQ(Editor.TabMode(), tmSmartTab);
    // Only these four flags are required; the mask lets other options be set or not without
    // failing the test.
    const TSyntaxMemoOptions wanted = soBackUnindent | soGroupUndo | soAutoIndentMode | soOverwriteBlocks;
    EXPECT_EQ(Editor.Options() & wanted, wanted);
    EXPECT_FALSE(Editor.DefaultPopup());
    EXPECT_EQ(Editor.Gutter()->Color(), clWindow);
    EXPECT_EQ(Editor.LineNumbers()->Font()->Color(), clBlack);
    EXPECT_EQ(Editor.LineNumbers()->Alignment(), taRightJustify);
    EXPECT_FALSE(Editor.ReadOnly());
    EXPECT_EQ(Editor.CodeTemplates()->Count(), 19);
    // The next stop is strictly after the given position: from 9 it is 17, not 9 itself. Beyond
    // the list the step is fixed, 17 + 8 = 25.
    EXPECT_EQ(Editor.TabList()->NextTabPos(2), 9);
    EXPECT_EQ(Editor.TabList()->NextTabPos(9), 17);
    EXPECT_EQ(Editor.TabList()->NextTabPos(17), 25) << "8 columns a tab after the last stop";
}

// These characters decide which word Ctrl+J takes: the "(" in "(b" and the blank in "x, u" end it.
// The set is not the lexer's, which makes "=" a delimiter and starts a comment at "#", while both
// belong to a word here.
TEST_F(Memo, WordsEndAtThePagesDelimiters)
{
    for (const QChar c : QStringLiteral(" ,()*;\t"))
        EXPECT_FALSE(Editor.IsWordChar(c)) << int(c.unicode());
    for (const QChar c : QStringLiteral("aZ_$.=1#"))
        EXPECT_TRUE(Editor.IsWordChar(c)) << int(c.unicode());
}

} // namespace
