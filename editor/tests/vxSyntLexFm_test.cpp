// "Syntax Lexer" as a user meets it, offscreen: the pages write to the dialog's copy at the
// moments they should, the preview follows, Apply, OK and Cancel decide what reaches the lexer,
// and one-lexer files go out and come back in.

#include "AnalysisTestSupport.h"

#include "vxCommands.h"
#include "vxGutter.h"
#include "vxLexLibDlg.h"
#include "vxPopupCtrl.h"
#include "vxSyntLexConditions.h"
#include "vxSyntLexFm.h"
#include "vxSyntLexLexers.h"
#include "vxSyntMemo.h"
#include "vxSyntTree.h"
#include "vxsnCodeTempl.h"
#include "vxsnColEdit.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalSubLexers.h"

#include "ScriptedPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A small lexer: words, numbers and braces; "{" opens a range that "}" closes; "if" and "while"
// are retagged as keywords.
const char MiniLexer[] = R"(object Mini: TLibSyntAnalyzer
  Formats = <
    item
      DisplayName = 'Default'
    end
    item
      DisplayName = 'Word'
      Font.Color = clBlue
    end
    item
      DisplayName = 'Number'
      Font.Color = clRed
    end
    item
      DisplayName = 'Marked block'
    end>
  TokenRules = <
    item
      DisplayName = 'Word'
      StyleName = 'Word'
      TokenType = 1
      Expression = '[a-z]+'
    end
    item
      DisplayName = 'Number'
      StyleName = 'Number'
      TokenType = 2
      Expression = '\d+'
    end
    item
      DisplayName = 'Symbol'
      TokenType = 3
      Expression = '[\{\};]'
    end>
  BlockRules = <
    item
      DisplayName = 'Begin'
      ConditionList = <
        item
          TagList.Strings = (
            '{')
          TokenTypes = 8
        end>
      BlockEnd = 'End'
      NameFmt = 'block'
    end
    item
      DisplayName = 'End'
      BlockType = btRangeEnd
      ConditionList = <
        item
          TagList.Strings = (
            '}')
          TokenTypes = 8
        end>
    end
    item
      DisplayName = 'Keyword'
      StyleName = 'Word'
      BlockType = btTagDetect
      ConditionList = <
        item
          TagList.Strings = (
            'if'
            'while')
          TokenTypes = 2
        end
        item
          TokenTypes = 12
        end>
    end>
  SampleText.Strings = (
    'if { 12 abc }'
    'while { x; }')
  TokenTypeNames.Strings = (
    'Unknown'
    'Word'
    'Number'
    'Symbol')
  DefaultStyleName = 'Default'
  Extentions = 'mini'
  LexerName = 'Mini'
end
)";

// Searches the whole subtree below Dialog by type and object name. A name used by several frames,
// such as "lbItems", has to be looked up from its frame, or the first match is taken. A miss is
// recorded with the name as a non-fatal failure, and null still goes back to the caller.
template <class T = QWidget>
T *Find(QWidget *Dialog, const char *Name)
{
    T *widget = Dialog->findChild<T *>(QLatin1String(Name));
    EXPECT_NE(widget, nullptr) << Name;
    return widget;
}

// The texts in list order, so a leading "-" or empty entry is part of the result and shifts the
// real names by one.
QStringList Entries(const QComboBox *Combo)
{
    QStringList entries;
    for (int i = 0; i < Combo->count(); ++i)
        entries << Combo->itemText(i);
    return entries;
}

QStringList Entries(const QListWidget *List)
{
    QStringList entries;
    for (int i = 0; i < List->count(); ++i)
        entries << List->item(i)->text();
    return entries;
}

// A click on the box itself (a stretched check box does not take clicks right of its text).
void Toggle(QCheckBox *Box)
{
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
}

// Reaches Index with a real key press, because QComboBox reports a user's choice through
// activated, which setCurrentIndex does not emit. The neighbour is set first and one key does the
// last step: for 3 it sets 2 and presses Down, for 0 it sets 1 and presses Up. Index 0 therefore
// needs a second entry in the list.
void Pick(QComboBox *Combo, int Index)
{
    Combo->setFocus();
    Combo->setCurrentIndex(Index > 0 ? Index - 1 : Index + 1);
    QTest::keyClick(Combo, Index > 0 ? Qt::Key_Down : Qt::Key_Up);
    // A fatal assertion in a helper ends the helper alone; the calling test runs on with the
    // failure recorded.
    ASSERT_EQ(Combo->currentIndex(), Index);
}

// Built anew for each test, so renamed or imported lexers do not leak into the next one. The
// member order matters: Form exists before the Library created on it, and Prompts exists before
// the Guard that refers to it and outlives it. WithApp is the first base and so is constructed
// ahead of all these members.
struct LexerDlgTest : memotest::WithApp, ::testing::Test {
    TComponent Form;
    TSyntaxManager *Library = new TSyntaxManager(&Form);
    // Php and Mini point at lexers of Library, the targets the dialog is opened on. Php stays null
    // if the loaded library has no lexer of that name, so the tests using it assert it first.
    TSyntAnalyzer *Php = nullptr;
    TLibSyntAnalyzer *Mini = nullptr;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};
    QTemporaryDir Dir;

    LexerDlgTest()
    {
        Form.SetName(QStringLiteral("OrvishMain"));
        Library->SetName(QStringLiteral("SyntaxManager1"));
        Library->LoadFromFile(synttest::LibraryFile());
        // The search does not stop at a hit, so with two lexers of this name the last one would be
        // used.
        for (int i = 0; i < Library->AnalyzerCount(); ++i)
            if (Library->Analyzers(i)->LexerName() == QStringLiteral("PHP"))
                Php = Library->Analyzers(i);
        // Mini joins the same library as the shipped lexers, which lets the sub lexer test choose
        // it from the list of library lexers.
        Mini = Library->AddAnalyzer();
        Mini->LoadFromText(QByteArrayView(MiniLexer));
        // Connects CustomizeLexer() of a lexer to the dialog. The tests that call Open create the
        // dialog themselves and do not go through this hook.
        InstallCustomizeLexerHook();
    }
    // The hook is global and would outlast the fixture, so it is taken back here. The script of
    // prompts is checked at the same place, which covers each test without a line of its own.
    ~LexerDlgTest() override
    {
        LexerDialogHooks().CustomizeLexer = nullptr;
        EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
    }

    // The dialog on Lexer, shown and active, on the page Page.
    std::unique_ptr<TSyntLexerDlg> Open(TSyntAnalyzer *Lexer, const QString &Page = QString())
    {
        auto dialog = std::make_unique<TSyntLexerDlg>(*Lexer);
        dialog->show();
        dialog->activateWindow();
        // Qt gives focus events to the widgets of the active window. Many fields store on losing
        // the focus, so without this wait a later Leave could change nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        if (!Page.isEmpty())
            ShowPage(dialog.get(), Page);
        return dialog;
    }
    // Looks through all tab widgets of the dialog and takes the first page with this caption. It
    // switches the tab widget that holds the page and no outer one, so for a page inside another
    // page the outer one has to be current already.
    static void ShowPage(TSyntLexerDlg *Dialog, const QString &Caption)
    {
        for (auto *tabs : Dialog->findChildren<QTabWidget *>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == Caption) {
                    tabs->setCurrentIndex(i);
                    return;
                }
        // Reached when no tab matched; the failure is non-fatal, and the dialog keeps the page it
        // was on.
        ADD_FAILURE() << "no page " << Caption.toStdString();
    }
    // Moves the focus from the control the user typed in to the dialog's Cancel button.
    static void Leave(TSyntLexerDlg *Dialog)
    {
        // The button gets the focus but no click, so the dialog stays open. The field that had the
        // focus sees it go as if the user had pressed Tab, which is the moment many fields write
        // to the copy. The events are then processed so that work queued by the write is done
        // before the test looks.
        Find<QPushButton>(Dialog, "btnCancel")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Typing over the full selection replaces the old text. An empty Text would send no key and
    // leave the old text, so Delete is pressed instead. The focus stays in the edit afterwards: a
    // field that stores on leaving is still pending until Leave or until another control takes the
    // focus.
    static void TypeIn(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        if (Text.isEmpty())
            QTest::keyClick(Edit, Qt::Key_Delete);
        else
            QTest::keyClicks(Edit, Text);
    }
    // The memo is emptied first and then filled line by line with Return between the lines, so
    // "do\nfor" becomes "do", Return, "for". An empty Text splits into one empty line, which types
    // nothing and leaves the memo empty. As with the line edit, the focus stays here.
    static void TypeIn(TSyntaxMemo *Memo, const QString &Text)
    {
        Memo->setFocus();
        Memo->SelectAll();
        QTest::keyClick(Memo, Qt::Key_Delete);
        const QStringList lines = Text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(Memo, Qt::Key_Return);
            QTest::keyClicks(Memo, lines.at(i));
        }
    }
    // Each frame has its own list named "lbItems", so the frame is found first and the list inside
    // it. Selecting the row is what loads the entry into the editors of that page.
    static void SelectRow(TSyntLexerDlg *Dialog, const char *Frame, int Row)
    {
        Find<QListWidget>(Find(Dialog, Frame), "lbItems")->setCurrentRow(Row);
    }
    // A path in the fixture's temporary directory, which is removed together with its files when
    // the fixture goes.
    QString LexerFile(const char *Name) const { return Dir.filePath(QLatin1String(Name)); }
    // Looked up at each call instead of kept as a member; null when the library has no such lexer.
    TSyntAnalyzer *Html() const
    {
        for (int i = 0; i < Library->AnalyzerCount(); ++i)
            if (Library->Analyzers(i)->LexerName() == QStringLiteral("HTML"))
                return Library->Analyzers(i);
        return nullptr;
    }
};

// ---- Apply, OK and Cancel on the shipped PHP lexer ---------------------------------------------------

TEST_F(LexerDlgTest, OkCancelAndApplyDecideWhatReachesTheLexer)
{
    ASSERT_NE(Php, nullptr);
    // The saved text serves as the fingerprint of the target: comparing it finds a change in any
    // stored property, not just in the ones the test edits.
    const QByteArray original = Php->SaveToText();
    // Opens the dialog the way the program does; Act drives it and answers its result.
    const auto run = [&](const std::function<TModalResult(TSyntLexerDlg *)> &Act) {
        // The answer is queued before CustomizeLexer() asks for it. When the dialog is about to
        // run, the script calls this function with it, Act plays the user, and the value returned
        // becomes the dialog's result. Act is captured by reference, which works because the
        // answer is used up inside the call below.
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
            auto *dialog = qobject_cast<TSyntLexerDlg *>(Object);
            EXPECT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Syntax Lexer"));
            // The dialog is shown here so that the key presses, clicks and visibility checks in
            // Act meet a visible window.
            dialog->show();
            return Act(dialog);
        }));
        return Php->CustomizeLexer();
    };
    const auto rename = [](TSyntLexerDlg *Dialog, const QString &Name) {
        TypeIn(Find<QLineEdit>(Dialog, "edLexerName"), Name);
    };
    // Clicks a button and translates the dialog's state into the answer for the script. After
    // btnApply the dialog is not accepted, so the value is mrCancel; the caller that clicks Apply
    // ignores it and ends with a second click.
    const auto click = [](TSyntLexerDlg *Dialog, const char *Button) {
        QTest::mouseClick(Find<QPushButton>(Dialog, Button), Qt::LeftButton);
        return Dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
    };

    // OK without changes: the lexer's stream stays byte for byte.
    EXPECT_TRUE(run([&](TSyntLexerDlg *Dialog) { return click(Dialog, "btnOK"); }));
    EXPECT_EQ(Php->SaveToText(), original);

    // Cancel alone: the target is untouched, though the copy changed.
    EXPECT_FALSE(run([&](TSyntLexerDlg *Dialog) {
        // Two kinds of change are made: a name still waiting in its field, and a style added
        // straight to the copy. Cancel has to drop both.
        rename(Dialog, QStringLiteral("Dropped"));
        Dialog->Lexer()->Formats()->Add()->SetDisplayName(QStringLiteral("Extra"));
        return click(Dialog, "btnCancel");
    }));
    EXPECT_EQ(Php->SaveToText(), original);

    // Cancel after Apply keeps what was applied, not what came after.
    EXPECT_FALSE(run([&](TSyntLexerDlg *Dialog) {
        rename(Dialog, QStringLiteral("Applied"));
        EXPECT_EQ(Php->LexerName(), QStringLiteral("PHP")) << "the name waits for Apply";
        click(Dialog, "btnApply");
        EXPECT_TRUE(Dialog->isVisible()) << "Apply leaves the dialog open";
        EXPECT_EQ(Php->LexerName(), QStringLiteral("Applied"));
        // A second edit after Apply. If Cancel restored the old lexer the name would be "PHP", and
        // if it stored pending fields it would be "Later"; the check below accepts neither.
        rename(Dialog, QStringLiteral("Later"));
        return click(Dialog, "btnCancel");
    }));
    EXPECT_EQ(Php->LexerName(), QStringLiteral("Applied"));

    // OK assigns the copy, with the pending fields stored.
    EXPECT_TRUE(run([&](TSyntLexerDlg *Dialog) {
        rename(Dialog, QStringLiteral("PHP"));
        return click(Dialog, "btnOK");
    }));
    // By now the target has been overwritten from the copy by OK, by Apply and by OK again. With
    // the old name back, the stream equals the first one, so these assignments lost and added
    // nothing.
    EXPECT_EQ(Php->SaveToText(), original);
}

// Two dialogs are nested here: the library dialog runs first, and its action opens the lexer
// dialog while it is still being answered.
TEST_F(LexerDlgTest, TheLibraryDialogsNewLexerOpensIt)
{
    InstallLexerLibraryDialog();
    const int count = Library->AnalyzerCount();
    // The parameter hides the fixture's Library inside this function: here the name means the
    // dialog object, not the syntax manager. The inner answer is queued before the action is
    // triggered, so it is next in line when the lexer dialog asks.
    Prompts.Add(TScriptedAnswer::Act([&](QObject *Library) {
        auto *library = static_cast<QDialog *>(Library);
        library->show();
        // The lexer dialog on the new lexer: named, then OK.
        Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
            auto *dialog = qobject_cast<TSyntLexerDlg *>(Object);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return mrCancel;
            TypeIn(Find<QLineEdit>(dialog, "edLexerName"), QStringLiteral("Brand new"));
            QTest::mouseClick(Find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            return dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
        }));
        // trigger() returns after the lexer dialog has been answered. Closing the library dialog
        // with mrCancel afterwards does not take the new lexer back: Customize() still answers
        // true, and the lexer is found at index count, behind the earlier ones.
        library->findChild<QAction *>(QStringLiteral("actNew"))->trigger();
        return mrCancel;
    }));
    EXPECT_TRUE(Library->Customize());
    ASSERT_EQ(Library->AnalyzerCount(), count + 1);
    EXPECT_EQ(Library->Analyzers(count)->LexerName(), QStringLiteral("Brand new"));
    // The fixture's destructor resets the other hook, CustomizeLexer, so the one installed by this
    // test is cleared here.
    LexerDialogHooks().CustomizeLibrary = nullptr;
}

// A single bad number has to hold back every pending field, the valid name included, on each of
// the three ways to store them.
TEST_F(LexerDlgTest, ANonNumericFullRefreshSizeIsReportedAndNothingIsApplied)
{
    const QByteArray original = Mini->SaveToText();
    auto dialog = Open(Mini, QStringLiteral("Common"));
    TypeIn(Find<QLineEdit>(dialog.get(), "edLexerName"), QStringLiteral("Renamed"));
    TypeIn(Find<QLineEdit>(dialog.get(), "edFullRefreshSize"), QStringLiteral("12k"));
    const QString file = LexerFile("out.lcf");
    // The prompts are used up in this order by the three clicks below. Export takes two of them:
    // it asks for the file first and finds the bad number afterwards, so a path is chosen and yet
    // no file is written.
    Prompts << mrOk; // the error of Apply
    Prompts.Add(TScriptedAnswer::Choose({file}));
    Prompts << mrOk; // the error of Export
    Prompts << mrOk; // the error of OK
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnApply"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnExport"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnOK"), Qt::LeftButton);
    // Three messages from four prompts, since the choice of a file is not a message.
    EXPECT_EQ(Prompts.Messages(), QStringList(3, QStringLiteral("'12k' is not a valid integer value")));
    EXPECT_EQ(Mini->SaveToText(), original);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(dialog->isVisible()) << "OK stays open so that the value can be corrected";
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    // Only the number is corrected. The name typed earlier is still in its field, so this Apply
    // stores both.
    TypeIn(Find<QLineEdit>(dialog.get(), "edFullRefreshSize"), QStringLiteral("5000"));
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnApply"), Qt::LeftButton);
    EXPECT_EQ(Mini->FullRefreshSize(), 5000);
    EXPECT_EQ(Mini->LexerName(), QStringLiteral("Renamed"));
}

// ---- Common ------------------------------------------------------------------------------------------

TEST_F(LexerDlgTest, CommonPageWritesAtItsMoments)
{
    auto dialog = Open(Mini, QStringLiteral("Common"));
    // The dialog edits this copy. Most checks below compare the copy with Mini to tell a value
    // that was written at once from one that waits for Apply.
    TSyntAnalyzer *copy = dialog->Lexer();
    // The five style lists: "-" and the styles; the current value is selected.
    const QStringList styles{"-", "Default", "Word", "Number", "Marked block"};
    for (const char *name : {"cbDefStyle", "cbMarkedBlock", "cbSearchMatch", "cbCurrentLine", "cbCollapseStyle"})
        EXPECT_EQ(Entries(Find<QComboBox>(dialog.get(), name)), styles) << name;
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cbDefStyle")->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cbSearchMatch")->currentText(), QStringLiteral("-"));

    // A style list writes to the copy at once; "-" sets none.
    Pick(Find<QComboBox>(dialog.get(), "cbSearchMatch"), 3);
    // Entry 3 is "Number" because "-" takes entry 0: styles 0, 1 and 2 are at entries 1, 2 and 3.
    EXPECT_EQ(copy->SearchMatchStyle(), QStringLiteral("Number"));
    Pick(Find<QComboBox>(dialog.get(), "cbDefStyle"), 0);
    // Entry 0 is "-", which clears the reference, so the copy has no default style at all, while
    // Mini still names "Default".
    EXPECT_EQ(copy->DefStyle(), nullptr);
    EXPECT_EQ(Mini->DefaultStyleName(), QStringLiteral("Default")) << "the target waits for Apply";

    // The name and the extensions only on Apply (and OK, Export).
    TypeIn(Find<QLineEdit>(dialog.get(), "edLexerName"), QStringLiteral("Tiny"));
    TypeIn(Find<QLineEdit>(dialog.get(), "edExtentions"), QStringLiteral("tn"));
    Leave(dialog.get());
    EXPECT_EQ(copy->LexerName(), QStringLiteral("Mini"));
    // Apply does two steps: it stores the pending fields in the copy and then assigns the copy to
    // the target. That is why both show "Tiny" afterwards, and why the style chosen earlier
    // arrives with them.
    dialog->Apply();
    EXPECT_EQ(copy->LexerName(), QStringLiteral("Tiny"));
    EXPECT_EQ(Mini->LexerName(), QStringLiteral("Tiny"));
    EXPECT_EQ(Mini->Extentions(), QStringLiteral("tn"));
    EXPECT_EQ(Mini->SearchMatchStyle(), QStringLiteral("Number"));

    // "Skip spaces while parsing" writes at once and enables "Do not skip end of line".
    auto *skip = Find<QCheckBox>(dialog.get(), "chkSkipSpaces");
    auto *endOfLine = Find<QCheckBox>(dialog.get(), "chkParseEndOfLine");
    ASSERT_TRUE(skip->isChecked());
    EXPECT_TRUE(endOfLine->isEnabled());
    // The second box depends on this one. It is clicked further down, after this one is ticked
    // again, because a disabled check box ignores clicks.
    Toggle(skip);
    EXPECT_FALSE(copy->SkipSpaces());
    EXPECT_FALSE(endOfLine->isEnabled());
    Toggle(skip);
    EXPECT_TRUE(endOfLine->isEnabled());
    Toggle(endOfLine);
    EXPECT_TRUE(copy->ParseEndOfLine());

    // Token type names: written on leaving, then every token-type list follows.
    auto *names = Find<QPlainTextEdit>(dialog.get(), "edTokenTypeNames");
    // A new last line is added at the end of the text. The copy still counts four names while the
    // focus is in the editor and has five after leaving it.
    names->setFocus();
    names->moveCursor(QTextCursor::End);
    QTest::keyClick(names, Qt::Key_Return);
    QTest::keyClicks(names, QStringLiteral("Comment"));
    EXPECT_EQ(copy->TokenTypeNames()->Count(), 4);
    Leave(dialog.get());
    EXPECT_EQ(copy->TokenTypeNames()->ToStringList(), (QStringList{"Unknown", "Word", "Number", "Symbol", "Comment"}));
    // Storing clears the modified flag, so the document counts as unchanged until the next edit.
    EXPECT_FALSE(names->document()->isModified());
    EXPECT_EQ(Entries(Find<QComboBox>(dialog.get(), "cbTokenType")).last(), QStringLiteral("Comment"));
    // This list has a leading "-" for no change, and cbTokenType has none. A token type n is thus
    // entry n in cbTokenType but entry n + 1 here.
    EXPECT_EQ(Entries(Find<QComboBox>(dialog.get(), "cbChangeTokenType")),
              (QStringList{"-", "Unknown", "Word", "Number", "Symbol", "Comment"}));
    EXPECT_EQ(dialog->ConditionsPage()->TokenTypesEditor()->GetLines()->GetStrings().last(), QStringLiteral("Comment"));
}

// ---- Styles ------------------------------------------------------------------------------------------

TEST_F(LexerDlgTest, StyleRenamesAndDeletionsReachEveryStyleList)
{
    auto dialog = Open(Mini, QStringLiteral("Styles"));
    // The lists belong to different pages, yet each of them names styles and starts with "-". They
    // have to follow a change made on the Styles page without being opened.
    const char *lists[] = {"cbDefStyle", "cbTokenStyle", "cbBlockStyle", "cbTreeItemStyle", "cbSubStyle"};
    QWidget *frame = Find(dialog.get(), "StylesFrame");
    Find<QListWidget>(frame, "lbItems")->setCurrentRow(1);
    auto *name = Find<QLineEdit>(frame, "edName");
    TypeIn(name, QStringLiteral("Identifier"));
    // Return stores the name while the focus stays in the field; no Leave is needed.
    QTest::keyClick(name, Qt::Key_Return);
    // Row 1 of the style list is entry 2 of these lists because of the leading "-".
    for (const char *list : lists)
        EXPECT_EQ(Find<QComboBox>(dialog.get(), list)->itemText(2), QStringLiteral("Identifier")) << list;
    // The token rule "Word" still shows its (renamed) style.
    SelectRow(dialog.get(), "TokenRulesFrame", 0);
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cbTokenStyle")->currentText(), QStringLiteral("Identifier"));

    // The click runs the handler at once and asks before it returns, so the answer has to be
    // queued first.
    Prompts << mrYes; // "delete all?"
    QTest::mouseClick(Find<QPushButton>(frame, "btnDeleteAll"), Qt::LeftButton);
    ASSERT_EQ(dialog->Lexer()->Formats()->Count(), 0);
    for (const char *list : lists)
        EXPECT_EQ(Entries(Find<QComboBox>(dialog.get(), list)), QStringList{"-"}) << list;
}

// ---- Parser ------------------------------------------------------------------------------------------

TEST_F(LexerDlgTest, ParserPageRehighlightsThePreviewAndShowsColumns)
{
    // The sample of Mini holds one "x", in "while { x; }". It is a word for [a-z]+ but not for
    // [a-h]+, so the style at its position tells which expression the preview was analyzed with.
    auto dialog = Open(Mini, QStringLiteral("Parser"));
    TSyntaxMemo *sample = dialog->Sample();
    ASSERT_TRUE(memotest::Analyzed(*sample));
    const int x = int(sample->GetText().indexOf(u'x'));
    ASSERT_NE(sample->GetTokenStyleAt(x), nullptr);
    EXPECT_EQ(sample->GetTokenStyleAt(x)->DisplayName(), QStringLiteral("Word"));

    SelectRow(dialog.get(), "TokenRulesFrame", 0);
    auto *expression = Find<TSyntaxMemo>(dialog.get(), "edRuleExpr");
    EXPECT_EQ(expression->GetText(), QStringLiteral("[a-z]+"));
    TypeIn(expression, QStringLiteral("[a-h]+"));
    EXPECT_EQ(dialog->Lexer()->TokenRules()->GetItems(0)->Expression(), QStringLiteral("[a-z]+")) << "written on leaving";
    Leave(dialog.get());
    EXPECT_EQ(dialog->Lexer()->TokenRules()->GetItems(0)->Expression(), QStringLiteral("[a-h]+"));
    // Storing the expression makes the sample be analyzed again. The analysis has to be complete
    // before the style is read, or the result of the old expression could still be there.
    ASSERT_TRUE(memotest::Analyzed(*sample));
    EXPECT_EQ(sample->GetTokenStyleAt(x), nullptr) << "x is no word any more";

    // An emptied expression makes the rule invalid (listed in red).
    TypeIn(expression, QString());
    Leave(dialog.get());
    EXPECT_TRUE(dialog->Lexer()->TokenRules()->GetItems(0)->IsInvalid());

    // A token type outside the list shows no entry.
    dialog->Lexer()->TokenRules()->GetItems(1)->SetTokenType(9);
    // The type was set behind the dialog's back, so the row is selected to load it. Mini has names
    // for types 0 to 3, so 9 matches no entry and the list shows nothing instead of a wrong name.
    SelectRow(dialog.get(), "TokenRulesFrame", 1);
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cbTokenType")->currentIndex(), -1);
    Pick(Find<QComboBox>(dialog.get(), "cbTokenType"), 2);
    // The list has no "-", so the entry number and the token type are the same, here 2.
    EXPECT_EQ(dialog->Lexer()->TokenRules()->GetItems(1)->TokenType(), 2);

    // Columns: 0 shows empty, empty stores 0, both on leaving.
    auto *from = Find<QLineEdit>(dialog.get(), "edColumnFrom");
    // The rule's ColumnFrom is 0, which the field shows as empty text rather than as "0".
    EXPECT_EQ(from->text(), QString());
    TypeIn(from, QStringLiteral("3"));
    Leave(dialog.get());
    EXPECT_EQ(dialog->Lexer()->TokenRules()->GetItems(1)->ColumnFrom(), 3);
    TypeIn(from, QString());
    Leave(dialog.get());
    EXPECT_EQ(dialog->Lexer()->TokenRules()->GetItems(1)->ColumnFrom(), 0);
    // Text that is no number: reported, the property kept and shown again.
    Prompts << mrOk;
    // The error comes up inside Leave, so its answer was queued before the typing.
    TypeIn(from, QStringLiteral("two"));
    Leave(dialog.get());
    EXPECT_EQ(Prompts.Messages().last(), QStringLiteral("'two' is not a valid integer value"));
    EXPECT_EQ(dialog->Lexer()->TokenRules()->GetItems(1)->ColumnFrom(), 0);
    // The field is filled again from the property. Since that is still 0, "two" gives way to an
    // empty text.
    EXPECT_EQ(from->text(), QString());
}

// Checks the way from a check box through the copy and the analysis to the nodes of the preview
// tree.
TEST_F(LexerDlgTest, ThePreviewTreeFollowsTheCopy)
{
    auto dialog = Open(Mini, QStringLiteral("Rules"));
    QTreeWidget *tree = dialog->Tree();
    ASSERT_TRUE(memotest::Analyzed(*dialog->Sample()));
    // The sample has one block after "if" and one after "while", hence two nodes. The tree fills
    // some time after the analysis, so the test polls for up to five seconds instead of looking
    // once.
    ASSERT_TRUE(memotest::WaitFor([tree] { return tree->topLevelItemCount() == 2; }, 5000))
        << "one node per braced block of the sample";
    EXPECT_FALSE(dialog->Tree()->AutoSynchronize());
    SelectRow(dialog.get(), "BlockRulesFrame", 0);
    ShowPage(dialog.get(), QStringLiteral("Text range"));
    Toggle(Find<QCheckBox>(dialog.get(), "chkDisplayInTree"));
    EXPECT_FALSE(dialog->Lexer()->BlockRules()->GetItems(0)->DisplayInTree());
    ASSERT_TRUE(memotest::Analyzed(*dialog->Sample()));
    // "Begin" is the sole rule of Mini that opens a range, so with its display switched off no
    // node is left.
    EXPECT_TRUE(memotest::WaitFor([tree] { return tree->topLevelItemCount() == 0; }, 5000));
    EXPECT_TRUE(Mini->BlockRules()->GetItems(0)->DisplayInTree()) << "the target waits for Apply";
}

// ---- Rules -------------------------------------------------------------------------------------------

TEST_F(LexerDlgTest, BlockTypeDecidesWhatIsEnabledAndShown)
{
    auto dialog = Open(Mini, QStringLiteral("Rules"));
    SelectRow(dialog.get(), "BlockRulesFrame", 0); // Begin: range start
    TTagBlockCondition *rule = dialog->Lexer()->BlockRules()->GetItems(0);
    // The controls that have a meaning for a range start alone. In the loop each of them must be
    // enabled for that type and disabled for the other three.
    const char *startOnly[] = {"edNameFmt", "edGroupFmt", "edCollapseFmt", "chkEndOfTextClose", "chkNotCollapsed",
                               "chkHighlight", "chkInvertColors", "chkDisplayInTree", "chkDrawStaple", "chkSelfClose",
                               "chkNoEndRule", "chkIgnoreAsParent", "chkDynSelectMin", "cbDynHighlight",
                               "cbHighlightPos", "cbAutoCloseMode", "cbTreeItemStyle", "cbTreeGroupStyle"};
    // One row for each block type, with the state expected of the controls that are not in
    // startOnly. Offset, Style, PartnerEnabled and SameIdent are about being enabled;
    // PartnerShown, LinePos and ChangeType are about being shown. The caption is null where the
    // partner is hidden and is not read then.
    struct Case {
        TTagBlockCondition::TTagBlockType Type;
        bool Offset, Style, PartnerShown, PartnerEnabled, SameIdent, LinePos, ChangeType;
        const char *PartnerCaption;
    } cases[] = {
        {TTagBlockCondition::btTagDetect, false, true, false, false, false, false, true, nullptr},
        {TTagBlockCondition::btLineBreak, false, true, false, false, false, true, false, nullptr},
        {TTagBlockCondition::btRangeStart, true, true, true, true, false, false, false, "Range end condition"},
        {TTagBlockCondition::btRangeEnd, true, false, true, true, true, false, false, "Range start condition"},
    };
    // The same rule is switched through all four types, so each row also checks that nothing is
    // left over from the type before. The entry of the list equals the value of the enumeration,
    // which is why the type can be passed as the index.
    for (const Case &c : cases) {
        Pick(Find<QComboBox>(dialog.get(), "cbBlockType"), int(c.Type));
        ASSERT_EQ(rule->BlockType(), c.Type);
        const bool start = c.Type == TTagBlockCondition::btRangeStart;
        for (const char *name : startOnly)
            EXPECT_EQ(Find(dialog.get(), name)->isEnabled(), start) << name << " type " << int(c.Type);
        EXPECT_EQ(Find(dialog.get(), "edBlockOffset")->isEnabled(), c.Offset) << int(c.Type);
        EXPECT_EQ(Find(dialog.get(), "cbBlockStyle")->isEnabled(), c.Style) << int(c.Type);
        // isVisibleTo() answers false if the widget or a parent below the dialog is hidden, so it
        // depends on the current page. isEnabled() does not, and can be asked for widgets on any
        // page.
        EXPECT_EQ(Find(dialog.get(), "cbPartner")->isVisibleTo(dialog.get()), c.PartnerShown) << int(c.Type);
        EXPECT_EQ(Find(dialog.get(), "lblPartner")->isVisibleTo(dialog.get()), c.PartnerShown) << int(c.Type);
        if (c.PartnerShown) {
            EXPECT_EQ(Find(dialog.get(), "cbPartner")->isEnabled(), c.PartnerEnabled) << int(c.Type);
            EXPECT_EQ(Find<QLabel>(dialog.get(), "lblPartner")->text(), QLatin1String(c.PartnerCaption));
        }
        EXPECT_EQ(Find(dialog.get(), "chkSameIdent")->isEnabled(), c.SameIdent) << int(c.Type);
        for (const char *name : {"cbLinePos", "lblLinePos"})
            EXPECT_EQ(Find(dialog.get(), name)->isVisibleTo(dialog.get()), c.LinePos) << name << int(c.Type);
        for (const char *name : {"cbChangeTokenType", "lblChangeTokenType"})
            EXPECT_EQ(Find(dialog.get(), name)->isVisibleTo(dialog.get()), c.ChangeType) << name << int(c.Type);
        // Holds for all four types, a range start included: the text needs an auto-closing mode,
        // and none has been chosen yet.
        EXPECT_FALSE(Find(dialog.get(), "edAutoCloseText")->isEnabled()) << "auto closing is disabled";
    }

    // Range start: the partner list offers the range ends; "Initially closed" disables it.
    Pick(Find<QComboBox>(dialog.get(), "cbBlockType"), TTagBlockCondition::btRangeStart);
    // The list is filtered by block type. "End" is the one range end in Mini; "Keyword" is a tag
    // detector and is left out.
    EXPECT_EQ(Entries(Find<QComboBox>(dialog.get(), "cbPartner")), (QStringList{"-", "End"}));
    Toggle(Find<QCheckBox>(dialog.get(), "chkNoEndRule"));
    EXPECT_TRUE(rule->NoEndRule());
    // With no end rule there is no partner to choose, although the type is still range start.
    EXPECT_FALSE(Find(dialog.get(), "cbPartner")->isEnabled());
    // The auto-closing mode enables its editor, which writes on every change.
    Pick(Find<QComboBox>(dialog.get(), "cbAutoCloseMode"), 1);
    EXPECT_EQ(rule->AutoCloseMode(), TTagBlockCondition::acmCloseNearest);
    auto *autoText = Find<TSyntaxMemo>(dialog.get(), "edAutoCloseText");
    EXPECT_TRUE(autoText->isEnabled());
    autoText->setFocus();
    // There is no Leave before the check: this editor writes while the focus is still in it,
    // unlike the expression editors.
    QTest::keyClicks(autoText, QStringLiteral("}"));
    EXPECT_EQ(rule->AutoCloseText(), QStringLiteral("}"));
}

// The first half is about the mapping between list entries and stored values, the second about
// fields that hold their text back until they lose the focus.
TEST_F(LexerDlgTest, BlockRuleFieldsWriteOnLeavingAndTheTokenTypeMinusStoresMinusOne)
{
    auto dialog = Open(Mini, QStringLiteral("Rules"));
    SelectRow(dialog.get(), "BlockRulesFrame", 2); // Keyword: tag detector
    TTagBlockCondition *rule = dialog->Lexer()->BlockRules()->GetItems(2);
    auto *changeType = Find<QComboBox>(dialog.get(), "cbChangeTokenType");
    EXPECT_EQ(changeType->currentIndex(), 0) << "TokenType -1 is \"-\"";
    Pick(changeType, 2);
    // Entry 2 stores 1 because "-" comes first: the stored type is the entry less one, which gives
    // -1 for entry 0.
    EXPECT_EQ(rule->TokenType(), 1);
    Pick(changeType, 0);
    EXPECT_EQ(rule->TokenType(), -1);

    // Switching from range start to tag detector hides the partner and shows "Change token type".
    SelectRow(dialog.get(), "BlockRulesFrame", 0);
    // The pointer moves on to "Begin". The functions in the table below capture it by reference
    // and therefore read this rule, so it has to be set before they run.
    rule = dialog->Lexer()->BlockRules()->GetItems(0);
    EXPECT_TRUE(Find(dialog.get(), "cbPartner")->isVisibleTo(dialog.get()));
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cbPartner")->currentText(), QStringLiteral("End"));
    Pick(Find<QComboBox>(dialog.get(), "cbBlockType"), 0);
    EXPECT_FALSE(Find(dialog.get(), "cbPartner")->isVisibleTo(dialog.get()));
    EXPECT_TRUE(Find(dialog.get(), "cbChangeTokenType")->isVisibleTo(dialog.get()));

    // Numeric and format edits write on leaving.
    struct Edit {
        // A field, the page it is on, the text to type and a function that reads the property back
        // as text. Numbers are compared as text, so Text has to be written the way
        // QString::number() writes it.
        const char *Page;
        const char *Name;
        QString Text;
        std::function<QString()> Stored;
    } edits[] = {
        {"Properties", "edIdentIndex", QStringLiteral("-2"), [&] { return QString::number(rule->IdentIndex()); }},
        {"Properties", "edGroupIndex", QStringLiteral("4"), [&] { return QString::number(rule->GroupIndex()); }},
        {"Highlight", "edTreeItemImage", QStringLiteral("7"), [&] { return QString::number(rule->TreeItemImage()); }},
        {"Highlight", "edPenWidth", QStringLiteral("3"), [&] { return QString::number(rule->Pen()->Width()); }},
        {"Text range", "edNameFmt", QStringLiteral("%s0"), [&] { return rule->NameFmt(); }},
        {"Text range", "edCollapseFmt", QStringLiteral("..."), [&] { return rule->CollapseFmt(); }},
    };
    Pick(Find<QComboBox>(dialog.get(), "cbBlockType"), 2); // formats are for range starts
    for (const Edit &e : edits) {
        // A widget on a hidden page cannot take the focus, so its page is shown before typing.
        ShowPage(dialog.get(), QLatin1String(e.Page));
        // The value before typing is read rather than written into the table. The property has to
        // equal it while the focus is in the field and equal Text after leaving.
        const QString before = e.Stored();
        TypeIn(Find<QLineEdit>(dialog.get(), e.Name), e.Text);
        EXPECT_EQ(e.Stored(), before) << e.Name;
        Leave(dialog.get());
        EXPECT_EQ(e.Stored(), e.Text) << e.Name;
    }
    Prompts << mrOk;
    ShowPage(dialog.get(), QStringLiteral("Properties"));
    TypeIn(Find<QLineEdit>(dialog.get(), "edIdentIndex"), QStringLiteral("x1"));
    Leave(dialog.get());
    // The rejected text leaves the -2 that was stored by the first row of the table.
    EXPECT_EQ(rule->IdentIndex(), -2);
    EXPECT_EQ(Prompts.Messages(), QStringList{QStringLiteral("'x1' is not a valid integer value")});
}

// ---- Conditions ----------------------------------------------------------------------------------------

TEST(LexerDlgConditions, EntryTexts)
{
    // This is a plain test without the fixture, so it sets up the application itself.
    memotest::App();
    const QStringList names{"Unknown", "Word", "Number", "Symbol"};
    TConditionCollection conditions;
    struct Case {
        // The number takes four columns, padded on the right: "0" gets three spaces, "12" two, and
        // 10000 is longer and is not cut. Keys go before token types: with both set, the types are
        // not named. Several keys or types show the first one and "...".
        QStringList Keys;
        uint Types;
        int Index;
        const char *Expected;
    } cases[] = {
        {{"if"}, 0, 0, "0   if"},
        {{"if", "while"}, 4, 3, "3   if ..."},
        {{}, 4, 12, "12  <Number>"},
        {{}, 4 | 8, 1, "1   <Number, ...>"},
        {{}, 1u << 20, 2, "2   "},
        {{}, 0, 10000, "10000"},
    };
    // TokenTypes is a mask with bit n for type n: 4 is type 2, "Number", and 4 | 8 adds type 3.
    // Bit 20 has no name in the list, so nothing follows the padded number. The index printed is
    // the one passed in, not the position in the collection, which grows with each case.
    for (const Case &c : cases) {
        TSingleTagCondition *condition = conditions.Add();
        condition->SetTagText(c.Keys.join(u' '));
        condition->SetTokenTypes(c.Types);
        EXPECT_EQ(ConditionEntryText(c.Index, *condition, names), QLatin1String(c.Expected));
    }
}

TEST_F(LexerDlgTest, ConditionsAreEditedListedAddedDeletedAndMoved)
{
    auto dialog = Open(Mini, QStringLiteral("Rules"));
    SelectRow(dialog.get(), "BlockRulesFrame", 2); // Keyword: "if while" on Word, then types 2 and 3
    ShowPage(dialog.get(), QStringLiteral("Conditions"));
    TBlockConditionsPage *page = dialog->ConditionsPage();
    TConditionCollection *conditions = dialog->Lexer()->BlockRules()->GetItems(2)->ConditionList();
    QListWidget *list = page->List();
    // The second condition has no keys and the mask 12, that is bits 2 and 3, so "Number" is named
    // and "Symbol" is behind the "...".
    EXPECT_EQ(Entries(list), (QStringList{"0   if ...", "1   <Number, ...>"}));
    EXPECT_EQ(page->KeysEditor()->GetLines()->GetStrings(), (QStringList{"if", "while"}));

    // Type 3 off by a click on its check mark, back on by Space, off again by Space.
    list->setCurrentRow(1);
    TSyntaxMemo *types = page->TokenTypesEditor();
    // Painting lays out the gutter images, and repaint() does it at once. The box clicked below
    // takes its place from that layout.
    types->viewport()->repaint();
    TGutterObjects *objects = types->Gutter()->Objects();
    EXPECT_TRUE(objects->Items(0)->CheckLine(3)) << "type 3 shows the ticked box";
    EXPECT_TRUE(objects->Items(1)->CheckLine(1)) << "type 1 shows the empty box";
    // The ticked box was last laid out on line 3, the last line whose type is set.
    const QRect box = objects->Items(0)->Bounds();
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, box.center());
    // Clearing bit 3 takes 8 from 12 and leaves 4; the entry in the list follows at once.
    EXPECT_EQ(conditions->GetItems(1)->TokenTypes(), 4u);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("1   <Number>"));
    types->setFocus();
    // The point is column and line, so this is the line of token type 3. Space works on the line
    // of the caret, wherever the mouse clicked before.
    types->SetCaretPos(QPoint(0, 3));
    QTest::keyClick(types, Qt::Key_Space);
    EXPECT_EQ(conditions->GetItems(1)->TokenTypes(), 12u);
    QTest::keyClick(types, Qt::Key_Space);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("1   <Number>"));

    // Lines from 32 on have no bit: no check image, clicks and Space leave the mask.
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("T%1").arg(i);
    page->SetTokenTypeNames(many);
    list->setCurrentRow(1);
    for (int i = 0; i < objects->Count(); ++i)
        EXPECT_FALSE(objects->Items(i)->CheckLine(35));
    // The last line with a bit. Its type is not set, so it shows the empty box and not a blank
    // gutter.
    EXPECT_TRUE(objects->Items(1)->CheckLine(31));
    page->ToggleTokenType(35);
    types->SetCaretPos(QPoint(0, 33));
    QTest::keyClick(types, Qt::Key_Space);
    // Unchanged after a direct call for 35 and a Space on 33. If such numbers wrapped around at
    // 32, they would flip bits 3 and 1 and the mask would be 14.
    EXPECT_EQ(conditions->GetItems(1)->TokenTypes(), 4u);

    // The keys list is stored on leaving.
    list->setCurrentRow(0);
    // Selecting condition 0 has loaded its keys into the editor, and the new text replaces both of
    // them.
    TypeIn(page->KeysEditor(), QStringLiteral("do\nfor"));
    EXPECT_EQ(conditions->GetItems(0)->TagList()->Count(), 2);
    Leave(dialog.get());
    EXPECT_EQ(conditions->GetItems(0)->TagList()->ToStringList(), (QStringList{"do", "for"}));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("0   do ..."));

    // "+" appends and selects; dragging onto another entry and below the last moves it.
    QTest::mouseClick(Find<QPushButton>(page, "btnAddCond"), Qt::LeftButton);
    ASSERT_EQ(conditions->Count(), 3);
    EXPECT_EQ(list->currentRow(), 2);
    // Presses on an entry, makes a short move of three pixels, moves on to the target and releases
    // there. All events go to the viewport, whose coordinates visualItemRect() uses as well.
    const auto drag = [&](int From, QPoint To) {
        const QPoint start = list->visualItemRect(list->item(From)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(list->viewport(), start + QPoint(0, 3));
        QTest::mouseMove(list->viewport(), To);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, To);
    };
    // The pointer is kept to show that dragging moves the same condition object and does not make
    // a new one in its place.
    TSingleTagCondition *moved = conditions->GetItems(2);
    drag(2, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(conditions->GetItems(0), moved);
    EXPECT_EQ(list->currentRow(), 0);
    // A point 20 pixels below the last entry is on no entry and means the end, so the condition
    // goes from index 0 back to index 2. The selection follows it both times.
    drag(0, QPoint(10, list->visualItemRect(list->item(2)).bottom() + 20));
    EXPECT_EQ(conditions->GetItems(2), moved);
    EXPECT_EQ(list->currentRow(), 2);

    // "-" on the last selects the new last; deleting the only one disables the editors.
    QTest::mouseClick(Find<QPushButton>(page, "btnDelCond"), Qt::LeftButton);
    EXPECT_EQ(conditions->Count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(0);
    QTest::mouseClick(Find<QPushButton>(page, "btnDelCond"), Qt::LeftButton);
    // This second click acts on the entry the first one left selected, so the deletion above has
    // to select the one remaining condition.
    QTest::mouseClick(Find<QPushButton>(page, "btnDelCond"), Qt::LeftButton);
    EXPECT_EQ(conditions->Count(), 0);
    // The casts give the list one common type, which the braces need in order to hold memos and
    // plain widgets together.
    for (QWidget *editor : {Find(page, "chkIgnoreCase"), Find(page, "cbCondType"), static_cast<QWidget *>(page->TokenTypesEditor()),
                            static_cast<QWidget *>(page->KeysEditor())})
        EXPECT_FALSE(editor->isEnabled()) << editor->objectName().toStdString();
    EXPECT_TRUE(page->KeysEditor()->GetText().isEmpty());
}

// ---- Sub lexers --------------------------------------------------------------------------------------

TEST_F(LexerDlgTest, SubLexerRulesOfferTheLibrarysLexers)
{
    ASSERT_NE(Php, nullptr);
    auto dialog = Open(Php, QStringLiteral("Sub lexers"));
    QStringList names;
    for (int i = 0; i < Library->AnalyzerCount(); ++i)
        names << Library->Analyzers(i)->LexerName();
    // The names come in the order of the library and without a "-", so a position in names can be
    // used as the entry below.
    EXPECT_EQ(Entries(Find<QComboBox>(dialog.get(), "cbSubLexer")), names);
    ASSERT_GT(dialog->Lexer()->SubAnalyzers()->Count(), 0);
    SelectRow(dialog.get(), "SubLexersFrame", 0);
    TSubAnalyzerRule *rule = dialog->Lexer()->SubAnalyzers()->GetItems(0);
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cbSubLexer")->currentText(), rule->SyntAnalyzer()->LexerName());
    Pick(Find<QComboBox>(dialog.get(), "cbSubLexer"), int(names.indexOf(QStringLiteral("Mini"))));
    // The rule belongs to the copy, but the lexer it refers to is the one in the library, so the
    // pointers can be compared.
    EXPECT_EQ(rule->SyntAnalyzer(), Mini);

    // An edited condition is written on leaving.
    auto *start = Find<TSyntaxMemo>(dialog.get(), "edStartExpr");
    TypeIn(start, QStringLiteral("<\\?mini"));
    Leave(dialog.get());
    EXPECT_EQ(rule->StartExpression(), QStringLiteral("<\\?mini"));
    // FromTextBegin and ToTextEnd refill both editors from the rule.
    rule->SetEndExpression(QStringLiteral("\\?>x"));
    // The end expression was set on the rule directly, so its editor still shows the old text. It
    // can show the new one only if the click on the check box refills it. The old state of the box
    // is kept because the test relies on a change and not on a given start value.
    const bool toEnd = rule->ToTextEnd();
    Toggle(Find<QCheckBox>(dialog.get(), "chkToTextEnd"));
    EXPECT_NE(rule->ToTextEnd(), toEnd);
    EXPECT_EQ(Find<TSyntaxMemo>(dialog.get(), "edEndExpr")->GetText(), QStringLiteral("\\?>x"));
    // The same rule in the target still refers to its old lexer, so the copy has rule objects of
    // its own.
    EXPECT_NE(Php->SubAnalyzers()->GetItems(0)->SyntAnalyzer(), Mini) << "the target is untouched";
}

// ---- Grammar -----------------------------------------------------------------------------------------

TEST_F(LexerDlgTest, GrammarCompilesIntoTheTreeAndTheRuleListAndCompletes)
{
    // Three rules are compiled: one that resolves, one with a choice that contains an unknown
    // token type, and one that refers to a rule nobody defines. A reference that cannot be
    // resolved is shown in red and does not stop the other rules from compiling.
    auto dialog = Open(Mini, QStringLiteral("Grammar"));
    auto *editor = Find<TSyntaxMemo>(dialog.get(), "edGramma");
    auto *tree = Find<QTreeWidget>(dialog.get(), "tvGramma");
    TypeIn(editor, QStringLiteral("Call = <Word> \"(\" Args ;\nArgs = (<Number> | <Nothing>)* ;\nBad = Missing ;\n"));
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnCompileGramma"), Qt::LeftButton);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *call = tree->topLevelItem(0);
    EXPECT_EQ(call->text(0), QStringLiteral("Call"));
    ASSERT_EQ(call->childCount(), 1);
    EXPECT_EQ(call->child(0)->text(0), QStringLiteral("Branch #1"));
    // The tree goes from rule to branch to item. The numbers are the least and the greatest count
    // of the item: a plain one occurs exactly once.
    EXPECT_EQ(call->child(0)->child(0)->text(0), QStringLiteral("Word (1; 1)"));
    QTreeWidgetItem *args = tree->topLevelItem(1);
    EXPECT_EQ(tree->topLevelItem(2)->foreground(0).color(), QColor(0xFF, 0, 0)) << "Missing is no rule";
    EXPECT_NE(call->foreground(0).color(), QColor(0xFF, 0, 0));
    QTreeWidgetItem *group = args->child(0)->child(0);
    // The bracketed group has no name, so its text starts with the space. The star gives it the
    // least count 0 and -1 for no upper limit.
    EXPECT_EQ(group->text(0), QStringLiteral(" (0; -1)"));
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_NE(group->child(0)->child(0)->foreground(0).color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(group->child(1)->child(0)->foreground(0).color(), QColor(0xFF, 0, 0)) << "<Nothing> is no token type";
    // The list starts with an empty entry for no rule, followed by the rules in the order of the
    // text, the unresolved "Bad" included.
    EXPECT_EQ(Entries(Find<QComboBox>(dialog.get(), "cbGrammaRule")), (QStringList{"", "Call", "Args", "Bad"}));
    EXPECT_EQ(dialog->Lexer()->Gramma()->GetRuleCount(), 3);

    // Leaving the page compiles too.
    editor->setFocus();
    editor->SetCaretPos(QPoint(0, 3));
    QTest::keyClicks(editor, QStringLiteral("Extra = \"x\" ;"));
    ShowPage(dialog.get(), QStringLiteral("Notes"));
    // The fourth rule was typed but the button was not clicked, so the new node comes from leaving
    // the page.
    EXPECT_EQ(tree->topLevelItemCount(), 4);

    // Completion: after "<" the token type names, elsewhere the rules the text defines.
    ShowPage(dialog.get(), QStringLiteral("Grammar"));
    TAutoCompletePopup *popup = dialog->GrammaCompletion();
    editor->setFocus();
    // Column 13 is the end of the line typed before, which has 13 characters.
    editor->SetCaretPos(QPoint(13, 3));
    QTest::keyClicks(editor, QStringLiteral(" <"));
    editor->ExecuteCommand(cmdCompletion);
    ASSERT_TRUE(popup->IsShowing());
    EXPECT_EQ(popup->Items()->ToStringList(), (QStringList{"<Unknown>", "<Word>", "<Number>", "<Symbol>"}));
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    // Down goes from "<Unknown>" to "<Word>" and Return inserts it. The entry replaces the "<"
    // already typed, so the line has one bracket and not two.
    EXPECT_EQ(editor->GetLines()->Get(3), QStringLiteral("Extra = \"x\" ; <Word>"));
    QTest::keyClicks(editor, QStringLiteral(" Ca"));
    editor->ExecuteCommand(cmdCompletion);
    // The rules come from the current text: "Extra" is among them, and the "Ca" before the caret
    // does not shorten the list to "Call".
    EXPECT_EQ(popup->Items()->ToStringList(), (QStringList{"Call", "Args", "Bad", "Extra"}));
}

TEST(LexerDlgLexers, TheGrammarHighlighterMarksTheRulesOfItsSample)
{
    memotest::App();
    QObject owner;
    TSyntAnalyzer *lexer = CreateGrammaHighlighter(&owner);
    EXPECT_EQ(lexer->Formats()->Count(), 10);
    EXPECT_EQ(lexer->TokenRules()->Count(), 11);
    EXPECT_EQ(lexer->BlockRules()->Count(), 3);
    EXPECT_EQ(lexer->BlockRules()->GetItems(1)->BlockEndName(), QStringLiteral("Rule end"));
    TSyntaxMemo memo;
    memo.SetSyntaxAnalyzer(lexer);
    memo.GetLines()->SetTextStr(lexer->SampleText()->Text());
    QStringList marked;
    TClientSyntAnalyzer *client = memo.GetClientAnalyzer();
    // Finishes the analysis in the call itself, so the loop below sees all tokens of the sample.
    client->CompleteAnalysis();
    // A token retagged by a block rule carries that rule; for a token that still has its token
    // rule the cast gives null. The marked texts are the names on the left side of the sample's
    // rules.
    for (int i = 0; i < client->GetTokenCount(); ++i)
        if (qobject_cast<TTagBlockCondition *>(client->GetTokens(i)->Rule))
            marked << memo.GetText().mid(client->GetTokens(i)->StartPos,
                                         client->GetTokens(i)->EndPos - client->GetTokens(i)->StartPos);
    EXPECT_EQ(marked, (QStringList{"skip", "root", "rule", "branches", "item"}));
    // The sample is a grammar every rule of which compiles and resolves.
    TGrammaAnalyzer gramma;
    // The same sample is now read as a grammar. It has five rules, as many as the highlighter
    // marked, so highlighter and compiler agree about the text.
    gramma.SetGramma(lexer->SampleText()->Text());
    gramma.Compile(*lexer->TokenTypeNames());
    ASSERT_EQ(gramma.GetRuleCount(), 5);
    for (int i = 0; i < gramma.GetRuleCount(); ++i)
        EXPECT_TRUE(gramma.GetRules(i)->IsValid()) << gramma.GetRules(i)->Name().toStdString();
    memo.SetSyntaxAnalyzer(nullptr);

    TSyntAnalyzer *regex = CreateRegExprEditLexer(&owner);
    EXPECT_EQ(regex->DefaultStyleName(), QStringLiteral("Default"));
    for (int i = 0; i < regex->Formats()->Count(); ++i)
        EXPECT_NE(regex->Formats()->GetItems(i)->DisplayName(), QStringLiteral("Default1"));
}

// ---- Templates, notes, import and export ---------------------------------------------------------------

TEST_F(LexerDlgTest, NotesWriteOnApplyAndExportImportRoundTrip)
{
    ASSERT_NE(Php, nullptr);
    auto dialog = Open(Php, QStringLiteral("Notes"));
    // The code templates are edited on the copy, their code highlighted by it.
    auto *templates = dialog->findChild<TSyntCodeTemplFrame *>();
    ASSERT_NE(templates, nullptr);
    // The pointers are the same, so templates are edited in the copy itself and there is nothing
    // to store on Apply.
    EXPECT_EQ(templates->Templates(), dialog->Lexer()->CodeTemplates());
    EXPECT_EQ(templates->CodeEditor()->SyntaxAnalyzer(), dialog->Lexer());
    auto *notes = Find<QPlainTextEdit>(dialog.get(), "edNotes");
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("A note"));
    Leave(dialog.get());
    // Leaving the field is not enough for the notes: like the name, they wait for Apply, OK or
    // Export.
    EXPECT_FALSE(dialog->Lexer()->Notes()->Text().contains(QStringLiteral("A note")));

    // Export writes the copy with its pending fields: the engine's one-lexer file of that lexer.
    const QString exported = LexerFile("php.lcf");
    Prompts.Add(TScriptedAnswer::Choose({exported}));
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnExport"), Qt::LeftButton);
    EXPECT_EQ(Prompts.Records().back().Request.Title, QStringLiteral("Save Lexer Resource"));
    EXPECT_EQ(Prompts.Records().back().Request.Filter, QStringLiteral("Lexer config (*.lcf)|*.lcf|All files (*.*)|*.*"));
    // Export stores the pending fields in the copy before writing, and the target still lacks the
    // note.
    EXPECT_TRUE(dialog->Lexer()->Notes()->Text().contains(QStringLiteral("A note")));
    EXPECT_FALSE(Php->Notes()->Text().contains(QStringLiteral("A note"))) << "Export applies nothing";
    // After Apply the target equals the copy that was exported, so the file the engine writes for
    // it has to match the exported one byte for byte.
    dialog->Apply();
    const QString engine = LexerFile("engine.lcf");
    Php->SaveToFile(engine);
    QFile a(exported), b(engine);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // Import of another lexer's file refills every page; the target waits for Apply.
    ASSERT_NE(Html(), nullptr);
    const QString html = LexerFile("html.lcf");
    Html()->SaveToFile(html);
    // Taken after the Apply above, so it includes the note and shows whether the import alone
    // touches the target.
    const QByteArray before = Php->SaveToText();
    Prompts.Add(TScriptedAnswer::Choose({html}));
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnImport"), Qt::LeftButton);
    EXPECT_EQ(Prompts.Records().back().Request.Title, QStringLiteral("Open Lexer Resource"));
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "edLexerName")->text(), QStringLiteral("HTML"));
    // Pages other than the current one are compared too: the import refills all of them and not
    // just the one on show.
    EXPECT_EQ(Find<QListWidget>(Find(dialog.get(), "StylesFrame"), "lbItems")->count(), Html()->Formats()->Count());
    EXPECT_EQ(Find<QListWidget>(Find(dialog.get(), "BlockRulesFrame"), "lbItems")->count(), Html()->BlockRules()->Count());
    EXPECT_EQ(notes->toPlainText(), Html()->Notes()->ToStringList().join(u'\n'));
    EXPECT_EQ(Php->SaveToText(), before);
    dialog->Apply();
    // The target now describes the HTML lexer under its own component name.
    EXPECT_EQ(Php->LexerName(), QStringLiteral("HTML"));
    EXPECT_EQ(Php->Extentions(), Html()->Extentions());
    // The collections are compared by count and not by the whole stream, since the target keeps
    // its own component name and the streams therefore differ.
    EXPECT_EQ(Php->Formats()->Count(), Html()->Formats()->Count());
    EXPECT_EQ(Php->TokenRules()->Count(), Html()->TokenRules()->Count());
    EXPECT_EQ(Php->BlockRules()->Count(), Html()->BlockRules()->Count());
    EXPECT_EQ(Php->SubAnalyzers()->Count(), Html()->SubAnalyzers()->Count());
    EXPECT_EQ(Php->SampleText()->ToStringList(), Html()->SampleText()->ToStringList());
}

// A file with an unknown property in front of a known one: the fault is reported, and the answer
// decides whether reading goes on.
TEST_F(LexerDlgTest, ImportAsksAboutFaultsAndKeepsWhatWasRead)
{
    const QString file = LexerFile("faulty.lcf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("object SyntAnal1: TLibSyntAnalyzer\r\n  Bogus = 1\r\n  LexerName = 'Half'\r\nend\r\n");
    // Closing writes the buffered text to the disk, so the import finds the complete file.
    out.close();
    const QByteArray before = Mini->SaveToText();
    auto dialog = Open(Mini, QStringLiteral("Common"));
    Prompts.Add(TScriptedAnswer::Choose({file}));
    Prompts << mrYes; // skip the faulty value
    QTest::mouseClick(Find<QPushButton>(dialog.get(), "btnImport"), Qt::LeftButton);
    // Both answers were used: the choice of the file and the question about the fault.
    EXPECT_EQ(Prompts.Remaining(), 0u);
    EXPECT_EQ(Prompts.Records().back().Kind, TPromptKind::Message);
    // The name stands after the faulty line in the file, so finding it shows that reading went on
    // past the fault.
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "edLexerName")->text(), QStringLiteral("Half"));
    // The file defines no token rules, so the three of Mini are gone from the copy: an import
    // replaces the content and does not add to it.
    EXPECT_EQ(Find<QListWidget>(Find(dialog.get(), "TokenRulesFrame"), "lbItems")->count(), 0);
    EXPECT_EQ(Mini->SaveToText(), before);
}

// Mini has no sub lexers, so the page opens with no rule to show. The editors have to be empty,
// and the three lists stand on their first entry.
TEST_F(LexerDlgTest, WithoutASubLexerRuleTheEditorsAreEmpty)
{
    auto dialog = Open(Mini, QStringLiteral("Sub lexers"));
    EXPECT_TRUE(Find<TSyntaxMemo>(dialog.get(), "edStartExpr")->GetText().isEmpty());
    EXPECT_TRUE(Find<TSyntaxMemo>(dialog.get(), "edEndExpr")->GetText().isEmpty());
    for (const char *name : {"cbSubStyle", "cbSubParent", "cbSubLexer"})
        EXPECT_EQ(Find<QComboBox>(dialog.get(), name)->currentIndex(), 0) << name;
    EXPECT_FALSE(Find(dialog.get(), "chkFromTextBegin")->isEnabled());
}

} // namespace
