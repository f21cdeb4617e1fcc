// The insertion commands of the main window on real documents: snippets around the selection,
// the conversions of markup into PHP statements, read-only documents, undo and enabling.
#include "../../app/tests/ShellTestSupport.h"

#include "HtmlToPhp.h"
#include "MarkupInstall.h"
#include "Snippets.h"
#include "WizardBuildCases.h"

#include "vxMemoStrings.h"

#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using namespace shelltest;

using namespace wizardtest;

namespace {

struct MarkupShell : Shell {
    // Registered in the constructor, so the markup commands are in place before a test calls
    // Start.
    MarkupShell() { Installs.push_back(MarkupInstall()); }

    // Needs an open document, which is why the tests assert Active() before they use it.
    TSyntaxMemo *Memo() const { return Active()->EditorMaster; }
    // The document holds Text with [Start, Start + Length) selected (caret at its end) or, with
    // Length 0, the caret at Start.
    void Prepare(const QString &Text, int Start, int Length)
    {
        Memo()->SetText(Text);
        // Loading the text must not count as a step, so that CanUndo and Undo speak about the
        // command under test alone.
        Memo()->ClearUndo();
        if (Length > 0)
            Memo()->SetSelection(Start, Length);
        else
            Memo()->SetCaretOffset(Start);
        // Works for the caret case as well, where both sides are empty. A failure leaves just this
        // helper, not the calling test.
        ASSERT_EQ(Memo()->GetSelText(), Text.mid(Start, Length));
    }
    QString DocumentText() const { return Memo()->GetText(); }
    int Caret() const { return Memo()->GetCaretOffset(); }
    QToolButton *ToolButton(QToolBar *Bar, const char *Action) const
    {
        // Null if the bar has no button for the action. Click reports that as a failure.
        return qobject_cast<QToolButton *>(Bar->widgetForAction(Main->Action(QLatin1String(Action))));
    }
    void Click(QToolButton *Button)
    {
        ASSERT_NE(Button, nullptr);
        // A button that is still disabled from an earlier state would swallow the click, so the
        // states are refreshed first.
        Main->updateActions();
        // Near the left edge, so that a button with a drop-down arrow runs its own command instead
        // of opening its menu.
        QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(4, Button->height() / 2));
        QApplication::processEvents();
    }
};

// What a menu item shows: "&&" is a shown ampersand.
QString Shown(const QString &Caption)
{
    // A copy, because replace changes the string in place.
    QString shown = Caption;
    return shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace

// Goes through the snippet table itself, so a new row is covered without a change here. Literal
// texts for chosen rows are in the next test.
TEST(Insertion, EverySnippetWrapsTheSelectionAndLeavesTheCaretBeforeItsClosingText)
{
    MarkupShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    for (const TSnippet &snippet : Snippets()) {
        SCOPED_TRACE(snippet.Name);
        QAction *action = shell.Main->Action(QLatin1String(snippet.Name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(Shown(action->text()), S(snippet.Caption));
        // An empty hint in the table means that the tooltip is left unchecked.
        if (*snippet.Hint) {
            EXPECT_EQ(action->toolTip(), S(snippet.Hint));
        }
        const QString before = S(snippet.Before);
        const QString after = S(snippet.After);

        shell.Prepare(QString(), 0, 0);
        shell.Trigger(snippet.Name);
        EXPECT_EQ(shell.DocumentText(), before + after);
        EXPECT_EQ(shell.Caret(), before.size());

        // The neighbours 1 and 2 show that nothing outside the selection is touched. With "<b>"
        // and "</b>" the result is 1<b>abc</b>2 and the caret is at 1 + 3 + 3 = 7, right after the
        // selected text.
        shell.Prepare(QStringLiteral("1abc2"), 1, 3);
        shell.Trigger(snippet.Name);
        EXPECT_EQ(shell.DocumentText(), QStringLiteral("1") + before + QStringLiteral("abc") + after + QStringLiteral("2"));
        EXPECT_EQ(shell.Caret(), 1 + before.size() + 3);
    }
    // Here the conversions are checked for caption and hint only. What they write has its own test
    // below.
    for (const TPhpConversion &conversion : PhpConversions()) {
        QAction *action = shell.Main->Action(QLatin1String(conversion.Name));
        ASSERT_NE(action, nullptr) << conversion.Name;
        EXPECT_EQ(action->text(), S(conversion.Caption)) << conversion.Name;
        if (*conversion.Hint) {
            EXPECT_EQ(action->toolTip(), S(conversion.Hint)) << conversion.Name;
        }
    }
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// The test above compares with the table, so a wrong entry there would go unnoticed. These rows
// spell the text out.
TEST(Insertion, SpotRowsGiveTheirTextLiterally)
{
    MarkupShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);

    // From the toolbar button, as a user clicks it.
    shell.Prepare(QString(), 0, 0);
    shell.Click(shell.ToolButton(shell.Main->HTMLtoolbar, "aHTMLbold"));
    EXPECT_EQ(shell.DocumentText(), QStringLiteral("<b></b>"));
    EXPECT_EQ(shell.Caret(), 3);

    shell.Prepare(QStringLiteral("abc"), 0, 3);
    shell.Click(shell.ToolButton(shell.Main->PHPtoolbar, "apPHPif"));
    EXPECT_EQ(shell.DocumentText(), QStringLiteral("if (abc) {\r\r}"));
    // "if (" has 4 characters and the selection 3, so the caret is before the closing parenthesis.
    EXPECT_EQ(shell.Caret(), 7);

    shell.Prepare(QStringLiteral("abc"), 0, 3);
    shell.Trigger("aCSSselector");
    EXPECT_EQ(shell.DocumentText(), QStringLiteral("abc {\r\n\r\n}"));
    // This snippet has nothing in front of the selection, so the caret stays at its end, before "
    // {".
    EXPECT_EQ(shell.Caret(), 3);

    // An empty closing text puts the snippet in front of the selection, which stays.
    shell.Prepare(QStringLiteral("abc"), 0, 3);
    shell.Trigger("aHTMLbr");
    EXPECT_EQ(shell.DocumentText(), QStringLiteral("<br>abc"));
    EXPECT_EQ(shell.Caret(), 7);

    // The heading button runs its own command; its arrow holds the six headings.
    shell.Prepare(QStringLiteral("T"), 0, 1);
    QToolButton *heading = shell.ToolButton(shell.Main->HTMLtoolbar, "aHTMLheading");
    shell.Click(heading);
    EXPECT_EQ(shell.DocumentText(), QStringLiteral("<h1>T</h1>"));
    ASSERT_NE(heading->menu(), nullptr);
    QStringList headings;
    for (QAction *item : heading->menu()->actions())
        headings << item->objectName();
    EXPECT_EQ(headings, (QStringList{"aHTMLh1", "aHTMLh2", "aHTMLh3", "aHTMLh4", "aHTMLh5", "aHTMLh6"}));

    struct Line {
        const char *Action;
        const char *Text;
    };
    const Line lines[] = {
        {"aHTMLdoc401s",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"},
        {"aHTMLdocXt", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"},
        {"aHTMLdoc20", "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">"},
        {"encUnicodeUTF8", "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />"},
        {"encJapaneseSHIFT", "<meta http-equiv=\"content-type\" content=\"text/html; charset=shift_jis\" />"},
    };
    // A declaration is text only: the document keeps the encoding it is saved in.
    const int format = shell.Memo()->GetLines()->TextFormat();
    for (const Line &line : lines) {
        shell.Prepare(QStringLiteral("<html>"), 0, 6);
        shell.Trigger(line.Action);
        EXPECT_EQ(shell.Memo()->GetLines()->TextFormat(), format) << line.Action;
        EXPECT_EQ(shell.DocumentText(), S(line.Text) + QStringLiteral("<html>")) << line.Action;
        // These rows have no closing text. The declaration goes in front of the six selected
        // characters and the caret ends up behind them.
        EXPECT_EQ(shell.Caret(), int(strlen(line.Text)) + 6) << line.Action;
    }
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Insertion, WithoutOverwriteBlocksTheSelectionStaysAndACopyIsWrapped)
{
    MarkupShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    // With this option off, inserted text does not replace the selection.
    shell.Memo()->SetOptions(shell.Memo()->Options() & ~TSyntaxMemoOptions(soOverwriteBlocks));
    shell.Prepare(QStringLiteral("1abc2"), 1, 3);
    shell.Trigger("aHTMLbold");
    EXPECT_EQ(shell.DocumentText(), QStringLiteral("1abc<b>abc</b>2"));
    // The original 1abc takes 4 characters, <b> 3 and the copy 3, so the caret is at 10, before
    // </b>.
    EXPECT_EQ(shell.Caret(), 10);
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

// The plain conversions turn the selection into one statement and do nothing without one. The
// "each" commands write one statement per line and do so even at a bare caret.
TEST(Insertion, ConversionsOfMarkupIntoPhpStatements)
{
    struct Case {
        const char *Action;
        const char *Text; // the whole document
        int Start, Length; // the selection
        const char *Result;
        int Caret;
    };
    // Carets are at the end of the inserted text. For "a\r\nb\r\n" the two full lines give 13
    // characters each and the empty line after the last break gives 12, so 38. A lone \r does not
    // split a line: "a\rb" stays one statement.
    const Case cases[] = {
        {"aPHPHTMLtoPHPecho", "<a href=\"x\">y</a>", 0, 17, "echo \"<a href=\\\"x\\\">y</a>\\n\";", 29},
        {"aPHPprint", "<a href=\"x\">y</a>", 0, 17, "print \"<a href=\\\"x\\\">y</a>\\n\";", 30},
        // `$` and backslashes are PHP's to read.
        {"aPHPHTMLtoPHPecho", "[<b>$v\\</b>]", 1, 10, "[echo \"<b>$v\\</b>\\n\";]", 21},
        {"aPHPHTMLtoPHPecho", "abc", 1, 0, "abc", 1},
        {"aPHPprint", "abc", 1, 0, "abc", 1},
        {"aPHPechoeach", "a\r\nb\r\n", 0, 6, "echo \"a\\n\";\r\necho \"b\\n\";\r\necho \"\\n\";\r\n", 38},
        {"aPHPprintEachLN", "a\r\n\"b\"", 0, 6, "print \"a\\n\";\r\nprint \"\\\"b\\\"\\n\";\r\n", 32},
        {"aPHPechoeach", "a\rb", 0, 3, "echo \"a\rb\\n\";\r\n", 15},
        {"aPHPechoeach", "xy", 1, 0, "xecho \"\\n\";\r\ny", 13},
        {"aPHPprintEachLN", "", 0, 0, "print \"\\n\";\r\n", 13},
    };
    MarkupShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Action) + " on " + c.Text);
        shell.Prepare(S(c.Text), c.Start, c.Length);
        shell.Trigger(c.Action);
        EXPECT_EQ(shell.DocumentText(), S(c.Result));
        EXPECT_EQ(shell.Caret(), c.Caret);
    }
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Insertion, AReadOnlyDocumentRefusesEveryInsertion)
{
    MarkupShell shell;
    const QString file = shell.WorkFile(QStringLiteral("r.html"));
    WriteBytes(file, "1abc2");
    // The second argument opens the file read-only, which is asserted below before anything is
    // tried.
    shell.Start({file, QStringLiteral("R")});
    ASSERT_NE(shell.Active(), nullptr);
    ASSERT_TRUE(shell.Memo()->ReadOnly());
    for (const char *name : {"aHTMLbold", "aHTMLbr", "aCSSselector", "aPHPHTMLtoPHPecho", "aPHPechoeach"}) {
        for (const int length : {0, 3}) {
            SCOPED_TRACE(std::string(name) + (length ? " with a selection" : " at the caret"));
            // Selection and caret are set directly instead of through Prepare, which would replace
            // the text that came from the file.
            shell.Memo()->SetSelection(1, length);
            if (!length)
                shell.Memo()->SetCaretOffset(2);
            const int caret = shell.Caret();
            shell.Trigger(name);
            EXPECT_EQ(shell.DocumentText(), QStringLiteral("1abc2"));
            EXPECT_EQ(shell.Caret(), caret);
            // A refused insertion must leave no empty undo step and no modified mark either, which
            // an unchanged text alone would not reveal.
            EXPECT_FALSE(shell.Memo()->CanUndo());
            EXPECT_FALSE(shell.Active()->GetModified());
        }
    }
    EXPECT_TRUE(shell.Exit());
}

TEST(Insertion, OneUndoTakesAWholeInsertionBack)
{
    MarkupShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    struct Case {
        const char *Action;
        const char *Text;
        int Start, Length;
    };
    const Case cases[] = {
        {"apPHPif", "1abc2", 1, 3},
        {"aPHPechoeach", "<p>\r\n<b>\r\n</p>", 0, 14},
        {"aPHPprintEachLN", "[a\r\nb\r\nc]", 1, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        shell.Prepare(S(c.Text), c.Start, c.Length);
        shell.Trigger(c.Action);
        // Without this, a command that did nothing would pass the undo checks below.
        ASSERT_NE(shell.DocumentText(), S(c.Text));
        shell.Trigger("vxUndo1");
        EXPECT_EQ(shell.DocumentText(), S(c.Text));
        EXPECT_EQ(shell.Memo()->GetSelText(), S(c.Text).mid(c.Start, c.Length));
        EXPECT_EQ(shell.Caret(), c.Start + c.Length);
        // Prepare emptied the undo list, so nothing left after one Undo proves that the insertion
        // was a single step, even where it wrote several statements.
        EXPECT_FALSE(shell.Memo()->CanUndo());
    }
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Insertion, InsertAroundGivesTheEditorTheFocus)
{
    MarkupShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    // A widget has the keyboard focus only in the active window, so the focus checks mean nothing
    // until the window is active.
    shell.Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.Main));
    shell.Prepare(QString(), 0, 0);
    // Any other field of the window that can hold the focus.
    auto *other = new QLineEdit(shell.Main->SB);
    other->show();
    other->setFocus();
    ASSERT_TRUE(memotest::WaitFor([other] { return other->hasFocus(); }, 5000));
    // A conversion leaves the focus where it is.
    shell.Trigger("aPHPechoeach");
    EXPECT_TRUE(other->hasFocus());
    shell.Trigger("aHTMLitalic");
    // The focus may arrive with later events, so it is waited for instead of checked at once.
    EXPECT_TRUE(memotest::WaitFor([&shell] { return shell.Memo()->hasFocus(); }, 5000));
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Insertion, WithoutADocumentTheCommandsAreDisabledAndDoNothing)
{
    MarkupShell shell;
    // Answers the message about the file that does not exist, so the window starts without a
    // document.
    shell.Prompts << mrOk;
    shell.Start({shell.WorkFile(QStringLiteral("gone.php"))});
    ASSERT_EQ(shell.Main->GetFrameCount(), 0);
    shell.Main->updateActions();
    shell.Main->EnableDocumentActions();
    const auto enabled = [&shell](const char *Name) { return shell.Main->Action(QLatin1String(Name))->isEnabled(); };
    for (const TSnippet &snippet : Snippets())
        EXPECT_FALSE(enabled(snippet.Name)) << snippet.Name;
    for (const TPhpConversion &conversion : PhpConversions())
        EXPECT_FALSE(enabled(conversion.Name)) << conversion.Name;
    const auto menuEnabled = [&shell](const char *Name) {
        // A menu's state in its parent menu is that of its menuAction, so that is what is read.
        return shell.Main->findChild<QMenu *>(QLatin1String(Name))->menuAction()->isEnabled();
    };
    for (const char *menu : {"Doctype1", "Encoding1", "aHTMLspecchar"})
        EXPECT_FALSE(menuEnabled(menu)) << menu;
    // Called directly, past the disabled actions: it must cope with having no document and must
    // not create one.
    shell.Main->InsertAround(QStringLiteral("<b>"), QStringLiteral("</b>"));
    EXPECT_EQ(shell.Main->GetFrameCount(), 0);

    // A document enables them.
    shell.Trigger("templTEXT");
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    shell.Main->updateActions();
    for (const char *name : {"aHTMLbold", "aHTMLdoc401s", "encUnicodeUTF8", "aHTMLspace", "aPHPprint"})
        EXPECT_TRUE(enabled(name)) << name;
    for (const char *menu : {"Doctype1", "Encoding1", "aHTMLspecchar"})
        EXPECT_TRUE(menuEnabled(menu)) << menu;
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}
