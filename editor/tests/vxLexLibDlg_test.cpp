// "Syntax Lexer Library" as a user meets it, offscreen, on a copy of the shipped library in a
// temporary profile: the rows, the toolbar's actions, dragging, Ctrl+K, and the library and lexer
// files through scripted choosers.

#include "../../engine/tests/FormWithMethods.h"
#include "SyntMemoTestSupport.h"

#include "vxLexLibDlg.h"
#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalSubLexers.h"

#include "AtomicFile.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The widgets of the dialog, found as a user sees them.
struct LibraryView {
    // Borrowed, not owned: Run builds the view around the dialog it is handed, and passes it to
    // Act as a temporary. A test must not keep the view after its Act returns.
    QDialog *Dialog;

    QTreeWidget *List() const { return Dialog->findChild<QTreeWidget *>(QStringLiteral("lvLexers")); }
    // Looks the action up by object name. A missing one is recorded as a failure, but null is
    // still returned, because an ASSERT cannot be used in a function that returns a value.
    QAction *Action(const char *Name) const
    {
        auto *action = Dialog->findChild<QAction *>(QLatin1String(Name));
        EXPECT_NE(action, nullptr) << Name;
        return action;
    }
    void Trigger(const char *Name) const
    {
        // Clicks the toolbar button instead of triggering the action, so an action that has no
        // button, or whose button is disabled, fails here. The ASSERTs leave just this helper; the
        // calling test goes on with its next step.
        QWidget *button = Dialog->findChild<QToolBar *>(QStringLiteral("ToolBar1"))->widgetForAction(Action(Name));
        ASSERT_NE(button, nullptr) << Name;
        ASSERT_TRUE(button->isEnabled()) << Name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The point is in viewport coordinates, as visualItemRect gives them, so mouse events that use
    // it must go to the list's viewport and not to the list itself. The row must exist.
    QPoint RowAt(int Row) const { return List()->visualItemRect(List()->topLevelItem(Row)).center(); }
    void ClickRow(int Row) const { QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowAt(Row)); }
    int SelectedRow() const
    {
        // Returns -1 both when nothing is selected and when several rows are, so a check against a
        // row number also proves that it is the single selected one.
        const auto selected = List()->selectedItems();
        return selected.size() == 1 ? List()->indexOfTopLevelItem(selected.first()) : -1;
    }
    // "Name|Extentions|Ns|Nt|Nb|SL|x" per row, x when the box is checked.
    QString Row(int Index) const
    {
        const QTreeWidgetItem *row = List()->topLevelItem(Index);
        QStringList cells;
        for (int column = 0; column < 6; ++column)
            cells << row->text(column);
        // The seventh field stays empty for an unchecked row, so the text then ends in a bar.
        // Tests read the box alone with section(u'|', 6).
        cells << (row->checkState(0) == Qt::Checked ? QStringLiteral("x") : QString());
        return cells.join(u'|');
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names << List()->topLevelItem(i)->text(0);
        return names;
    }
    // Enabled state of Properties, Copy, Export, Delete and Clear.
    QString Enabled() const
    {
        QString out;
        // One digit per action, in the order of this list: "00001" means that Clear alone is
        // enabled, "11111" that a row is selected as well.
        for (const char *name : {"actProperties", "actCopy", "actExport", "actDelete", "actClear"})
            out += Action(name)->isEnabled() ? u'1' : u'0';
        return out;
    }
    void Drag(int From, int To) const
    {
        QWidget *viewport = List()->viewport();
        // Both points are taken before the press, while the rows still stand where the test
        // counted them.
        const QPoint from = RowAt(From), to = RowAt(To);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // The pointer travels in steps, two pixels down, then half way, then onto the target row,
        // so the list receives moves with the button held and not a single jump before the
        // release.
        QTest::mouseMove(viewport, from + QPoint(0, 2));
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
};

// Builds from the lexer itself the text that LibraryView::Row must read from the list. The box is
// the reverse of Internal, so an internal lexer gives an empty last field.
QString ExpectedRow(const TSyntAnalyzer *Lexer)
{
    return QStringList{Lexer->LexerName(), Lexer->Extentions(), QString::number(Lexer->Formats()->Count()),
                       QString::number(Lexer->TokenRules()->Count()), QString::number(Lexer->BlockRules()->Count()),
                       QString::number(Lexer->SubAnalyzers()->Count()), Lexer->Internal() ? QString() : QStringLiteral("x")}
        .join(u'|');
}

class LexLibDlg : public memotest::WithApp, public ::testing::Test {
protected:
    // Form is declared before Library, so it is already constructed when its address is passed to
    // the manager here. Swapping the two members would hand over an object that does not exist
    // yet.
    LexLibDlg() : Library(new TSyntaxManager(&Form))
    {
        Form.SetName(QStringLiteral("OrvishMain"));
        Library->SetName(QStringLiteral("SyntaxManager1"));
        Library->SetLexersMenu(&Menu);
        LibraryFile = Profile.filePath(QStringLiteral("123.lxl"));
        // Tests work on the copy, so nothing they save can reach the library the program ships
        // with. EXPECT is used because ASSERT does not compile in a constructor.
        EXPECT_TRUE(QFile::copy(synttest::LibraryFile(), LibraryFile));
        Library->LoadFromFile(LibraryFile);
        InstallLexerLibraryDialog();
    }
    // The hooks are shared by the whole process. Without this reset, a CustomizeLexer answer set
    // by one test would still be in place for the next, and "no lexer dialog yet" in the New test
    // would not hold.
    ~LexLibDlg() override { LexerDialogHooks() = {}; }

    // Opens the dialog through the library, as the program does; Act drives it. The questions it
    // asks are scripted inside Act, right before the step that asks them.
    void Run(const std::function<void(const LibraryView &)> &Act)
    {
        // The script is queued before Customize is called, because Act runs inside that call, at
        // the moment the dialog would wait for the user. Capturing by reference is fine here,
        // since Customize returns before Run does.
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
            auto *dialog = static_cast<QDialog *>(Dialog);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Syntax Lexer Library"));
            // The scripted answer stands in for running the dialog, so it has to be shown by hand
            // before the simulated clicks and keys can find its widgets on screen.
            dialog->show();
            Act(LibraryView{dialog});
            return mrCancel;
        }));
        // Customize is expected to report true even though the dialog is answered with mrCancel:
        // edits go straight into the library, and there is no OK that would apply them.
        EXPECT_TRUE(Library->Customize());
        EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
        // An answer left in the queue means that a step did not ask the question the test
        // expected, so it fails here even when the test's own checks pass.
        EXPECT_EQ(Prompts.Remaining(), 0u);
    }

    QStringList LexerNames() const
    {
        QStringList names;
        for (int i = 0; i < Library->AnalyzerCount(); ++i)
            names << Library->Analyzers(i)->LexerName();
        return names;
    }
    // The lexer properties dialog's stand-in: renames the lexer on OK (or when Applied before it
    // is cancelled) and answers Answer.
    void LexerDialogAnswers(bool Answer, const QString &Name = QStringLiteral("Fresh"), bool Applied = false)
    {
        // Captured by value, because the hook is called long after this function has returned.
        // With Answer and Applied both false the lexer is left untouched, which is a plain Cancel;
        // false with Applied true is a change applied before the Cancel.
        LexerDialogHooks().CustomizeLexer = [Answer, Name, Applied](TSyntAnalyzer &Target) {
            if (Answer || Applied) {
                Target.SetLexerName(Name);
                Target.SetExtentions(QStringLiteral("fr"));
            }
            return Answer;
        };
    }
    // There must be at least one record, as back() on an empty list is undefined. Tests call it
    // right after the step whose prompt they want to check.
    const TPromptRecord &LastRecord() const { return Prompts.Records().back(); }

    TScriptedPrompts Prompts;
    // Declared after Prompts because it is built from it. Members are destroyed in reverse order,
    // so the guard ends while the script object it refers to still exists.
    platform::TPromptsGuard Guard{Prompts};
    QTemporaryDir Profile;
    QString LibraryFile;
    TLexerMenuModel Menu;
    TComponent Form;
    TSyntaxManager *Library;
};

TEST_F(LexLibDlg, RowsCountsAndTheInternalBox)
{
    // The tests address lexers by position and rest on this count and order: 0 is PHP, 1 is HTML
    // (in PHP), 3 is HTML, 4 is CSS, 5 is JavaScript and 7 is SQL. A change to the shipped library
    // means going through these numbers again.
    ASSERT_EQ(Library->AnalyzerCount(), 13);
    Run([&](const LibraryView &View) {
        EXPECT_EQ(View.List()->headerItem()->text(0), QStringLiteral("Name"));
        QStringList header;
        for (int column = 0; column < View.List()->columnCount(); ++column)
            header << View.List()->headerItem()->text(column);
        EXPECT_EQ(header, (QStringList{"Name", "Extentions", "Ns", "Nt", "Nb", "SL"}));
        ASSERT_EQ(View.List()->topLevelItemCount(), 13);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(View.Row(i), ExpectedRow(Library->Analyzers(i))) << i;
        EXPECT_EQ(View.Row(1).section(u'|', 6), QString()) << "an internal lexer is unchecked";
        EXPECT_EQ(View.SelectedRow(), -1);
        EXPECT_EQ(View.Enabled(), QStringLiteral("00001")) << "row actions want a row";

        // The box is "not Internal", both ways.
        View.ClickRow(4); // CSS
        EXPECT_EQ(View.Enabled(), QStringLiteral("11111"));
        // The click makes the row current, and Space then toggles its box. Two presses bring CSS
        // back to where it began, so rows 0 and 1 alone end up changed when the menu is checked.
        QTest::keyClick(View.List(), Qt::Key_Space);
        EXPECT_TRUE(Library->Analyzers(4)->Internal());
        QTest::keyClick(View.List(), Qt::Key_Space);
        EXPECT_FALSE(Library->Analyzers(4)->Internal());
        View.ClickRow(1);
        QTest::keyClick(View.List(), Qt::Key_Space);
        EXPECT_FALSE(Library->Analyzers(1)->Internal());
        View.ClickRow(0);
        QTest::keyClick(View.List(), Qt::Key_Space);
        EXPECT_TRUE(Library->Analyzers(0)->Internal());
        View.Trigger("actClose");
        EXPECT_FALSE(View.Dialog->isVisible());
    });
    // Customize notified the change: the menu lists what the boxes say.
    QStringList captions;
    for (int i = 0; i < Menu.Count(); ++i)
        captions << Menu.Item(i).Caption;
    // Row 0 was unchecked, which made PHP internal and took it out of the menu. Row 1 was checked,
    // which brought HTML (in PHP) in.
    EXPECT_FALSE(captions.contains(QStringLiteral("PHP")));
    EXPECT_TRUE(captions.contains(QStringLiteral("HTML (in PHP)")));
}

TEST_F(LexLibDlg, NewLexerAddsARowOnlyOnOK)
{
    const QStringList before = LexerNames();
    Run([&](const LibraryView &View) {
        View.Trigger("actNew"); // no lexer dialog yet: as Cancel
        EXPECT_EQ(LexerNames(), before);
        // Loading in the fixture left the library unmodified, so a cancelled New must not set the
        // flag.
        EXPECT_FALSE(Library->Modified());
        LexerDialogAnswers(false);
        View.Trigger("actNew");
        EXPECT_EQ(LexerNames(), before);
        EXPECT_EQ(View.List()->topLevelItemCount(), 13);
        // Counts the lexers that hang under the form, and not those in the library's list. A lexer
        // that was created for the dialog and merely taken off the list would still be found here
        // and give 14.
        EXPECT_EQ(Form.findChildren<TLibSyntAnalyzer *>().size(), 13) << "the cancelled lexer is gone";
        EXPECT_FALSE(Library->Modified());

        LexerDialogAnswers(true);
        View.Trigger("actNew");
        ASSERT_EQ(Library->AnalyzerCount(), 14);
        EXPECT_EQ(Library->Analyzers(13)->LexerName(), QStringLiteral("Fresh"));
        // The new lexer also gets a generated object name, apart from the lexer name that the
        // properties dialog sets.
        EXPECT_TRUE(Library->Analyzers(13)->objectName().startsWith(QStringLiteral("SyntAnal")));
        EXPECT_EQ(View.SelectedRow(), 13);
        EXPECT_EQ(View.Row(13), ExpectedRow(Library->Analyzers(13)));
        EXPECT_TRUE(View.Row(13).startsWith(QStringLiteral("Fresh|fr|")));

        // Applied, then cancelled: the lexer stays.
        LexerDialogAnswers(false, QStringLiteral("Applied"), true);
        View.Trigger("actNew");
        ASSERT_EQ(Library->AnalyzerCount(), 15);
        EXPECT_EQ(Library->Analyzers(14)->LexerName(), QStringLiteral("Applied"));
        EXPECT_EQ(View.SelectedRow(), 14);
    });
}

TEST_F(LexLibDlg, CopyAndProperties)
{
    Run([&](const LibraryView &View) {
        View.ClickRow(3); // HTML
        View.Trigger("actCopy");
        ASSERT_EQ(Library->AnalyzerCount(), 14);
        TLibSyntAnalyzer *original = Library->Analyzers(3), *copy = Library->Analyzers(13);
        EXPECT_EQ(View.SelectedRow(), 13);
        // The copy goes to the end of the list, at index 13 after the thirteen loaded lexers, and
        // not next to its original. The lexer name may occur twice; the object name, checked
        // below, may not.
        EXPECT_EQ(View.Row(13), View.Row(3)) << "same name, extensions and counts";
        EXPECT_NE(copy->objectName(), original->objectName());
        EXPECT_FALSE(copy->objectName().isEmpty());

        // Properties on the copy: its row shows the result, the library is modified.
        Library->SetModified(false);
        // The flag was cleared just before, as the copy itself counts as a change. Whatever the
        // flag says from here on comes from the Properties steps.
        LexerDialogAnswers(false);
        View.Trigger("actProperties");
        EXPECT_EQ(copy->LexerName(), QStringLiteral("HTML"));
        EXPECT_FALSE(Library->Modified());
        LexerDialogAnswers(true, QStringLiteral("HTML copy"));
        View.Trigger("actProperties");
        EXPECT_EQ(View.Row(13).section(u'|', 0, 1), QStringLiteral("HTML copy|fr"));
        EXPECT_TRUE(Library->Modified());
        // Applied, then cancelled: the row shows it and the library is modified.
        Library->SetModified(false);
        LexerDialogAnswers(false, QStringLiteral("HTML applied"), true);
        View.Trigger("actProperties");
        EXPECT_EQ(View.Row(13).section(u'|', 0, 0), QStringLiteral("HTML applied"));
        EXPECT_TRUE(Library->Modified());

        // A double click opens them too.
        LexerDialogAnswers(true, QStringLiteral("Markup"));
        // Row 13 is still selected from the steps above, so row 0 is clicked first. The double
        // click must open the lexer under the pointer, and the rename of lexer 0 proves that it
        // did.
        QTest::mouseClick(View.List()->viewport(), Qt::LeftButton, {}, View.RowAt(0));
        QTest::mouseDClick(View.List()->viewport(), Qt::LeftButton, {}, View.RowAt(0));
        QTest::mouseRelease(View.List()->viewport(), Qt::LeftButton, {}, View.RowAt(0));
        EXPECT_EQ(Library->Analyzers(0)->LexerName(), QStringLiteral("Markup"));
        EXPECT_EQ(View.Names().first(), QStringLiteral("Markup"));
    });
}

TEST_F(LexLibDlg, DeleteAndClearAskFirst)
{
    Run([&](const LibraryView &View) {
        const QStringList before = LexerNames();
        View.ClickRow(5); // JavaScript
        // The answer is queued before the click, since the question is asked and answered while
        // Trigger is still running.
        Prompts << mrNo;
        View.Trigger("actDelete");
        EXPECT_EQ(LastRecord().Text, QStringLiteral("Do you really want to Delete this Lexer?"));
        EXPECT_EQ(LastRecord().Caption, QStringLiteral("Confirmation"));
        EXPECT_EQ(LastRecord().Type, mtWarning);
        EXPECT_EQ(LastRecord().Buttons, mbYesNo);
        EXPECT_EQ(LexerNames(), before);

        // Cleared so that the check below shows the deletion itself sets the flag.
        Library->SetModified(false);
        Prompts << mrYes;
        View.Trigger("actDelete");
        QStringList expected = before;
        // The other lexers must keep their order: those from index 6 on move up by one, and the
        // list must show the same names as the library.
        expected.removeAt(5);
        EXPECT_EQ(LexerNames(), expected);
        EXPECT_EQ(View.Names(), expected);
        EXPECT_TRUE(Library->Modified());
        // No neighbouring row is selected after a deletion, so the row actions go off again, while
        // Clear stays on because lexers remain.
        EXPECT_EQ(View.Enabled(), QStringLiteral("00001"));

        Prompts << mrNo;
        View.Trigger("actClear");
        EXPECT_EQ(LastRecord().Text, QStringLiteral("Do you really want to remove all lexers from th library?"));
        EXPECT_EQ(LastRecord().Buttons, mbYesNo);
        EXPECT_EQ(LexerNames(), expected);
        Prompts << mrYes;
        View.Trigger("actClear");
        EXPECT_EQ(Library->AnalyzerCount(), 0);
        EXPECT_EQ(View.List()->topLevelItemCount(), 0);
        // With the library empty Clear is disabled too, which is the one state in which its digit
        // is 0.
        EXPECT_EQ(View.Enabled(), QStringLiteral("00000"));
    });
}

TEST_F(LexLibDlg, DraggingTheFirstRowOntoTheLastMovesItsLexer)
{
    Run([&](const LibraryView &View) {
        QStringList expected = LexerNames();
        // Takes the first name out and puts it back at index 12, so the other twelve move up by
        // one: what was at 1 is now at 0, and the former last is at 11.
        expected.move(0, 12);
        TLibSyntAnalyzer *php = Library->Analyzers(0);
        View.ClickRow(0);
        View.Drag(0, 12);
        EXPECT_EQ(LexerNames(), expected);
        EXPECT_EQ(View.Names(), expected);
        // Compares pointers: the drag must move the lexer object itself, so that references to it
        // stay valid, and not replace it with a copy of the same name.
        EXPECT_EQ(Library->Analyzers(12), php);
        EXPECT_EQ(View.SelectedRow(), 12);
        EXPECT_TRUE(Library->Modified());
    });
}

TEST_F(LexLibDlg, CtrlKCopiesAnHtmlOverview)
{
    // Three small lexers replace the loaded ones, so that the expected text can be written out.
    // Two of the names hold characters with a meaning in HTML.
    Library->Clear();
    for (const char *name : {"A<b>", "Tea & cake", "C"}) {
        TLibSyntAnalyzer *lexer = Library->AddAnalyzer();
        lexer->SetLexerName(QString::fromUtf8(name));
        lexer->SetExtentions(QStringLiteral("x y"));
    }
    Library->Analyzers(2)->Formats()->Add();
    Library->Analyzers(2)->BlockRules()->Add();
    // Emptied first, so that text found afterwards can only come from the key press and not from
    // an earlier copy.
    QApplication::clipboard()->clear();
    Run([&](const LibraryView &View) {
        View.ClickRow(1);
        // Row 1 alone is selected, yet the text must list the three lexers: the command covers the
        // library, not the selection. Shift is held together with Ctrl.
        QTest::keyClick(View.List(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    });
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // The text ends in a line break, so splitting it gives the three rows and one empty piece,
    // four in all.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], QString());
    // Seven cells: the six columns of the list and the date. A cell may hold no angle bracket, so
    // a name such as A<b> copied without escaping would fail the match.
    const QRegularExpression line(QStringLiteral("^<tr>(<td>[^<>]*</td>){7}</tr>$"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(line.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral("<td>%1</td></tr>").arg(date))) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("<tr><td>A&lt;b&gt;</td><td>x y</td>")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("<tr><td>Tea &amp; cake</td>")));
    // The format count is read from the lexer, because a new lexer may hold formats before the
    // test adds one. The other counts are written out: no token rules, one block rule, no
    // sub-lexers.
    const TSyntAnalyzer *c = Library->Analyzers(2);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("<tr><td>C</td><td>x y</td><td>%1</td><td>0</td><td>1</td><td>0</td>")
                                        .arg(c->Formats()->Count())))
        << lines[2].toStdString();
}

TEST_F(LexLibDlg, SaveThenOpenGivesTheSameLexers)
{
    const QStringList original = LexerNames();
    const QString saved = Profile.filePath(QStringLiteral("saved.LXL"));
    Run([&](const LibraryView &View) {
        // A file chooser takes its answer from the same queue as the questions. The name keeps its
        // upper-case extension, and the open chooser must later offer it in that spelling.
        Prompts.Add(TScriptedAnswer::Choose({saved}));
        View.Trigger("actSave");
        const TPromptRecord &chooser = LastRecord();
        EXPECT_EQ(chooser.Kind, TPromptKind::SaveFile);
        EXPECT_EQ(chooser.Text, QStringLiteral("Save Lexer Library"));
        EXPECT_EQ(chooser.Request.DefaultExt, QStringLiteral("lxl"));
        EXPECT_EQ(chooser.Request.InitialDir, QString()) << "the library has not been saved before";
        // Saving clears the flag, so the deletion that follows starts from an unmodified library.
        EXPECT_FALSE(Library->Modified());

        // Change the library, then open what was saved: the rows follow.
        View.ClickRow(0);
        Prompts << mrYes;
        View.Trigger("actDelete");
        View.ClickRow(2);
        Prompts.Add(TScriptedAnswer::Choose({saved}));
        View.Trigger("actOpen");
        const TPromptRecord &opener = LastRecord();
        EXPECT_EQ(opener.Kind, TPromptKind::OpenFile);
        EXPECT_EQ(opener.Text, QStringLiteral("Open Lexer Library"));
        // Saving made this the library's file, so the open chooser starts in its folder and with
        // its name, whereas the save chooser above had no folder to offer.
        EXPECT_EQ(opener.Request.InitialDir, Profile.path()) << "starts at the library's file";
        EXPECT_EQ(opener.Request.FileName, QStringLiteral("saved.LXL"));
        EXPECT_EQ(opener.Request.Filter, QStringLiteral("Lexer Library (*.LXL)|*.[Ll][Xx][Ll]|All files (*.*)|*.*"));
        EXPECT_EQ(LexerNames(), original);
        EXPECT_EQ(View.Names(), original);
        EXPECT_FALSE(Library->Modified());
    });
    // Compares the bytes in the file with the library written out again after opening, which also
    // covers properties that the list does not show.
    EXPECT_EQ(platform::ReadWholeFile(saved), Library->SaveToText()) << "what was opened writes the same file";
}

TEST_F(LexLibDlg, AFailedOpenLeavesTheLibraryAsItWas)
{
    // One lexer of the file holds a property no lexer has.
    QByteArray text = platform::ReadWholeFile(LibraryFile);
    // Lexers are nested in a library file, hence the indent of four spaces. The extra line goes in
    // just before the name of CSS, so several lexers have already been read when the error comes
    // up.
    const qsizetype at = text.indexOf("    LexerName = 'CSS'");
    ASSERT_GT(at, 0);
    text.insert(at, "    NoSuchProperty = 1\r\n");
    const QString broken = Profile.filePath(QStringLiteral("broken.lxl"));
    platform::WriteFileAtomically(broken, text);

    const QStringList original = LexerNames();
    // The whole library as text, since names alone would not reveal a half-read lexer. It is
    // compared once more at the end, after the three attempts to open a file.
    const QByteArray before = Library->SaveToText();
    Run([&](const LibraryView &View) {
        View.ClickRow(3);
        Prompts.Add(TScriptedAnswer::Choose({broken}));
        // Queued in the order of asking: the file, then No to the question whether to ignore the
        // error, then OK on the message that reports it.
        Prompts << mrNo << mrOk; // stop at the error; the error shown
        View.Trigger("actOpen");
        const QStringList messages = Prompts.Messages();
        // The chooser is not among the messages, so one failed open gives two. The later checks
        // count on from here: 3 after the missing file, 4 after the skipped error.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[0].endsWith(QStringLiteral("Ignore this error?"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[1].contains(QStringLiteral("NoSuchProperty"))) << messages[1].toStdString();
        EXPECT_EQ(LastRecord().Type, mtError);
        EXPECT_EQ(LexerNames(), original);
        EXPECT_EQ(View.Names(), original);
        // The selection survives as well, so a failed open must not refill the list in a way that
        // loses it.
        EXPECT_EQ(View.SelectedRow(), 3);

        // A file that is not there is reported too.
        Prompts.Add(TScriptedAnswer::Choose({Profile.filePath(QStringLiteral("missing.lxl"))}));
        Prompts << mrOk;
        View.Trigger("actOpen");
        EXPECT_EQ(Prompts.Messages().size(), 3);
        EXPECT_EQ(LexerNames(), original);

        // Skipping the error reads the rest: the library takes it.
        Prompts.Add(TScriptedAnswer::Choose({broken}));
        Prompts << mrYes;
        View.Trigger("actOpen");
        EXPECT_EQ(Prompts.Messages().size(), 4) << "one question, asked once";
        EXPECT_EQ(LexerNames(), original);
    });
    // Holds even after the last open, which succeeded: with the unknown property skipped, the
    // broken file describes the same library.
    EXPECT_EQ(Library->SaveToText(), before);
}

TEST_F(LexLibDlg, ExportAndImportOfSingleLexers)
{
    const QString exported = Profile.filePath(QStringLiteral("sql.lcf"));
    Run([&](const LibraryView &View) {
        View.ClickRow(7); // SQL
        TLibSyntAnalyzer *sql = Library->Analyzers(7);
        Prompts.Add(TScriptedAnswer::Choose({exported}));
        View.Trigger("actExport");
        EXPECT_EQ(LastRecord().Text, QStringLiteral("Save Lexer Resource"));
        EXPECT_EQ(LastRecord().Request.Filter, QStringLiteral("Lexer config (*.lcf)|*.lcf|All files (*.*)|*.*"));
        EXPECT_EQ(LastRecord().Request.DefaultExt, QStringLiteral("lcf"));
        // An exported file is the lexer's own text, with nothing from the library around it.
        EXPECT_EQ(platform::ReadWholeFile(exported), sql->SaveToText());

        // A good file: a new row, selected, like the exported lexer.
        View.ClickRow(0);
        // Row 0 was selected just before, so finding row 13 selected afterwards shows that the
        // import moved the selection.
        Prompts.Add(TScriptedAnswer::Choose({exported}));
        View.Trigger("actImport");
        EXPECT_EQ(LastRecord().Text, QStringLiteral("Open Lexer Resource"));
        ASSERT_EQ(Library->AnalyzerCount(), 14);
        EXPECT_EQ(View.SelectedRow(), 13);
        EXPECT_EQ(View.Row(13), View.Row(7));
        // The original is still in the library under the same owner, so the imported lexer has to
        // take another object name although its text came from that original.
        EXPECT_NE(Library->Analyzers(13)->objectName(), sql->objectName());

        // A broken stream: the loading error, and the part read keeps its row.
        QByteArray text = platform::ReadWholeFile(exported);
        // Here the lexer is the outermost object, so its properties are indented by two spaces.
        // The match begins at the line feed, and inserting at + 1 puts the new line after it,
        // directly before LexerName.
        const qsizetype at = text.indexOf("\n  LexerName = ");
        ASSERT_GT(at, 0);
        text.insert(at + 1, "  NoSuchProperty = 1\r\n");
        const QString broken = Profile.filePath(QStringLiteral("broken.lcf"));
        platform::WriteFileAtomically(broken, text);
        Prompts.Add(TScriptedAnswer::Choose({broken}));
        Prompts << mrNo << mrOk; // stop at the error; the loading error box
        View.Trigger("actImport");
        EXPECT_EQ(LastRecord().Caption, QStringLiteral("Lexer loading error"));
        // Unlike a failed Open, which leaves the library as it was, a failed import keeps the
        // lexer with whatever was read before the error.
        ASSERT_EQ(Library->AnalyzerCount(), 15);
        EXPECT_EQ(View.SelectedRow(), 14);
        EXPECT_EQ(Library->Analyzers(14)->BlockRules()->Count(), sql->BlockRules()->Count()) << "read before the fault";

        // A file that cannot be opened adds nothing and is reported.
        const int messages = int(Prompts.Messages().size());
        Prompts.Add(TScriptedAnswer::Choose({Profile.filePath(QStringLiteral("missing.lcf"))}));
        Prompts << mrOk;
        View.Trigger("actImport");
        EXPECT_EQ(Prompts.Messages().size(), messages + 1);
        EXPECT_EQ(LastRecord().Type, mtError);
        EXPECT_EQ(Library->AnalyzerCount(), 15);
        EXPECT_EQ(View.List()->topLevelItemCount(), 15);
        // As in the test for New: a lexer created for the import but left under the form without a
        // row would make this 16.
        EXPECT_EQ(Form.findChildren<TLibSyntAnalyzer *>().size(), 15);
    });
}

// ---- Reading a library whole ------------------------------------------------------------------

TEST(LoadLexerLibraryWhole, EventsBindToTheMethodsOfTheLibrarysOwner)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("events.lxl"));
    // A minimal library written by hand: one lexer with one token rule whose OnMatchToken names
    // PhpMatch, a method that has to be found on the form that owns the library.
    platform::WriteFileAtomically(file, "object SyntaxManager1: TSyntaxManager\r\n"
                                        "  object SyntAnal1: TLibSyntAnalyzer\r\n"
                                        "    TokenRules = <\r\n"
                                        "      item\r\n"
                                        "        ColumnFrom = 0\r\n"
                                        "        ColumnTo = 0\r\n"
                                        "        OnMatchToken = PhpMatch\r\n"
                                        "      end>\r\n"
                                        "    LexerName = 'With events'\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    synttest::TFormWithMethods form(QStringLiteral("OrvishMain"));
    auto *library = new TSyntaxManager(&form);
    // Must be gone after the load. The count of 1 below shows that the file replaces the contents
    // and is not added to them.
    library->AddAnalyzer()->SetLexerName(QStringLiteral("Before"));
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    LoadLexerLibraryWhole(*library, file);

    EXPECT_TRUE(prompts.Records().empty()) << "read without a question";
    ASSERT_EQ(library->AnalyzerCount(), 1);
    EXPECT_EQ(library->Analyzers(0)->LexerName(), QStringLiteral("With events"));
    // Lexers read from the file belong to the same owner as the library, not to the library
    // itself, and the event names are looked up on that owner.
    EXPECT_EQ(library->Analyzers(0)->Owner(), &form);
    EXPECT_FALSE(library->Modified());
    TTokenRule *rule = library->Analyzers(0)->TokenRules()->GetItems(0);
    int length = 0;
    // Calls the handler the way a lexer would. The form counts its calls, so a name that was read
    // but not bound would leave the count at 0.
    rule->OnMatchToken().Invoke<TMatchTokenEvent>(rule, nullptr, QString(), 1, length);
    EXPECT_EQ(form.Calls, 1) << "bound to the form's method";
}

} // namespace
