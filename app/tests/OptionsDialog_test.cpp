// The options dialog as the user meets it: opened from the Options menu, driven with clicks and
// keys, confirmed or cancelled; what reaches the settings file, the open documents and the next
// start of the program.
#include "ShellTestSupport.h"

#include "EditorSettings.h"
#include "OptionControls.h"
#include "RunOptionsDialog.h"

#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxPopupCtrl.h"
#include "vxTabList.h"

#include "vxSyntAnalLibrary.h"

#include "IniFile.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

using namespace shelltest;

namespace {

// The widget must match both the object name and the type W. A miss is reported here with the
// name, which tells more than a failure at the place of use; the null still goes back to the
// caller.
template <class W>
W *Find(TfrmRunOptions &Dialog, const char *Name)
{
    W *widget = Dialog.findChild<W *>(QLatin1String(Name));
    EXPECT_NE(widget, nullptr) << Name;
    return widget;
}

// Opens the dialog through a menu command; Drive works the visible dialog as the user would and
// should end it with OK or Cancel.
void OpenOptions(Shell &S, const char *Command, const std::function<void(TfrmRunOptions &)> &Drive)
{
    // The answer has to be queued before the command is triggered, because the dialog runs inside
    // Trigger. Holding Drive by reference is enough for the same reason: it is called before
    // OpenOptions returns.
    S.Prompts.Add(TScriptedAnswer::Act([&Drive](QObject *Dialog) {
        auto *dialog = qobject_cast<TfrmRunOptions *>(Dialog);
        if (!dialog)
            return mrCancel;
        // The dialog must be visible and active, with its events handled, before Drive starts, or
        // clicks and focus changes would not act as they do for a user.
        dialog->show();
        dialog->activateWindow();
        QApplication::processEvents();
        Drive(*dialog);
        // An Accepted result counts only when the dialog has also closed. After a refused OK the
        // dialog is still open, and the answer is then Cancel.
        const bool accepted = dialog->result() == QDialog::Accepted && dialog->isHidden();
        // Closes a dialog that Drive left open, either because OK was refused or because Drive
        // ended early on a failed ASSERT.
        if (dialog->isVisible())
            dialog->reject();
        return accepted ? mrOk : mrCancel;
    }));
    S.Trigger(Command);
}

void Click(QAbstractButton *Button)
{
    // A page just brought forward is laid out before the click lands on it.
    QApplication::processEvents();
    // Check boxes and radio buttons answer on their mark and caption, not on the whole width.
    const bool marked = qobject_cast<QCheckBox *>(Button) || qobject_cast<QRadioButton *>(Button);
    // An empty point means the middle of the widget, which in a wide check box can lie right of
    // the caption, where a click does nothing. Marked buttons are therefore hit 6 pixels from the
    // left at half height: with a height of 20, at (6, 10).
    QTest::mouseClick(Button, Qt::LeftButton, {}, marked ? QPoint(6, Button->height() / 2) : QPoint());
    QApplication::processEvents();

}

// Selecting everything makes the first key replace the old text. Real key events pass through the
// field's own input handling, unlike setText. An empty Text sends no keys, so the old content
// would stay.
void Retype(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
}

// The settings file in the profile of the given shell. Tests look at whether it exists and at its
// bytes to tell whether a dialog stored anything.
QString Settings(const Shell &S)
{
    return S.ProfileFile(QStringLiteral("Pendrel.ini"));
}

} // namespace

TEST(OptionsDialog, FreshProfileShowsTheDefaultsOnSevenPages)
{
    Shell shell;
    shell.Start();
    // No page has index -1, so the later check for page 0 also proves that the dialog was opened
    // and driven.
    int shownPage = -1;
    OpenOptions(shell, "ProgramOptions1", [&](TfrmRunOptions &d) {
        shownPage = d.jvpagelist1->currentIndex();
        QStringList pages;
        for (int i = 0; i < d.jvpagelist1->count(); ++i)
            pages << d.jvpagelist1->tabText(i);
        EXPECT_EQ(pages, (QStringList{"Run Options", "On Startup", "Text Editor 1", "Text Editor 2",
                                      "Syntax highlightiers ", "Help Docs", "Browsers"}));
        EXPECT_EQ(d.cbPort->currentText(), "8080");
        EXPECT_FALSE(d.cbUseExternal->isChecked());
        // The group follows its check box, which is off by default; the click further down
        // switches it on.
        EXPECT_FALSE(d.gfExternalHTTP->isEnabled());
        EXPECT_EQ(d.edPathtoexe->text(), TRunOptionsModel::DefaultPhpCgi(shell.Profile));
        EXPECT_FALSE(d.edPathtoexe->text().isEmpty());
        EXPECT_EQ(d.edRootdirectory->text(), "/var/www/html");
        EXPECT_TRUE(Find<QRadioButton>(d, "rbnewPHP")->isChecked());
        EXPECT_EQ(Find<QRadioButton>(d, "rbnewPHP")->text(), "PHP in HTML");
        EXPECT_TRUE(d.cbshowhints->isChecked());
        EXPECT_TRUE(d.cbOnlineHelp->isChecked());
        EXPECT_TRUE(d.rbwind->isChecked());
        EXPECT_EQ(d.cbUni->currentText(), "Ansi");
        const bool brackets[5] = {d.cbbrackets[0]->isChecked(), d.cbbrackets[1]->isChecked(), d.cbbrackets[2]->isChecked(),
                                  d.cbbrackets[3]->isChecked(), d.cbbrackets[4]->isChecked()};
        EXPECT_TRUE(d.cbBrackets->isChecked());
        // Compared as vectors so that a failure prints all five states. The second bracket kind is
        // the only one off by default.
        EXPECT_EQ(std::vector<bool>(brackets, brackets + 5), (std::vector<bool>{true, false, true, true, true}));
        EXPECT_EQ(d.setimer->minimum(), 1);
        EXPECT_EQ(d.setimer->maximum(), 100);
        // The editor pages show the hidden editor's defaults.
        EXPECT_EQ(Find<QLineEdit>(d, "Edit3")->text(), "4");
        EXPECT_EQ(Find<QLineEdit>(d, "Edit2")->text(), "1000");
        EXPECT_EQ(Find<QLineEdit>(d, "Edit6")->text(), "2");
        EXPECT_TRUE(Find<QCheckBox>(d, "CheckBox1")->isChecked()) << "auto indent";
        EXPECT_FALSE(Find<QCheckBox>(d, "CheckBox30")->isChecked()) << "smart caret";

        // The master box switches the single ones; the external server box its group.
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgTextEditor1);
        Click(d.cbBrackets);
        EXPECT_FALSE(d.cbbrackets[0]->isEnabled());
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgRunOptions);
        Click(d.cbUseExternal);
        EXPECT_TRUE(d.gfExternalHTTP->isEnabled());
        // Button22 cancels. The two boxes changed just before must leave no trace, neither in the
        // file nor at the next opening.
        Click(d.Button22);
    });
    EXPECT_EQ(shownPage, 0);
    EXPECT_FALSE(QFileInfo::exists(Settings(shell))) << "Cancel writes nothing";

    // "PHP Help path..." opens the help page; closing goes back to page 0.
    OpenOptions(shell, "PHPHelpPath1", [&](TfrmRunOptions &d) {
        shownPage = d.jvpagelist1->currentIndex();
        EXPECT_TRUE(d.cbBrackets->isChecked()) << "the cancelled click is gone";
        EXPECT_FALSE(d.cbUseExternal->isChecked());
        // Opens the help, which is checked after the dialog has closed: one address, ending in
        // help/index.html, with the fragment "options".
        Click(d.BitBtn1);
        Click(d.Button22);
    });
    EXPECT_EQ(shownPage, int(TfrmRunOptions::pgHelpDocs));
    EXPECT_EQ(frmRunOptions->jvpagelist1->currentIndex(), 0);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(shell.Opener.Opened().size(), 1u);
    EXPECT_EQ(shell.Opener.Opened().front().fragment(), "options");
    EXPECT_TRUE(shell.Opener.Opened().front().path().endsWith("help/index.html"));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'|').toStdString();
    EXPECT_TRUE(shell.Exit());
}

TEST(OptionsDialog, PlainTextStartOptionIsStoredAndUsedAtTheNextStart)
{
    Shell first;
    first.Start();
    OpenOptions(first, "RunOptions1", [](TfrmRunOptions &d) {
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgOnStartup);
        Click(Find<QRadioButton>(d, "rbnewPlain"));
        Click(d.Button11);
    });
    // Read while the first shell is still running, so it is OK that writes the file and not the
    // end of the program.
    TIniFile ini(Settings(first));
    EXPECT_EQ(ini.ReadString("runoptions", "rbnewPlain.Checked", ""), "True");
    // The radio buttons exclude each other, so choosing one clears the other, and both states are
    // stored.
    EXPECT_EQ(ini.ReadString("runoptions", "rbnewPHP.Checked", ""), "False");
    // The port is stored as the position in the list and not as its text: 0 stands for the entry
    // "8080" that a new profile shows.
    EXPECT_EQ(ini.ReadString("runoptions", "cbPort.ItemIndex", ""), "0");
    EXPECT_EQ(ini.ReadString("runoptions", "edphpmyadmin.Text", ""), "http://");
    EXPECT_TRUE(first.Exit());

    Shell second;
    // The second shell takes over the profile before it starts, because the settings are wanted at
    // the start, when the first document is made.
    second.Profile = first.Profile;
    second.Start();
    ASSERT_EQ(second.Main->GetFrameCount(), 1);
    // Plain text means a document without a lexer.
    EXPECT_EQ(second.Active()->Lexer(), nullptr);
    EXPECT_TRUE(second.Exit());
}

TEST(OptionsDialog, RefusedNumbersStoreNothingAndPutTheFocusInTheField)
{
    Shell shell;
    shell.Start();
    struct Case {
        const char *Field;
        const char *Text;
        const char *Message; // empty: accepted
    };
    // The limits are tested on both sides: 1000 passes and 1001 does not, 1024 passes and 1025
    // does not, 0 passes and -1 does not. The last two are no numbers at all and get a different
    // message. The cases share one shell, so an accepted value stays stored for those after it.
    const Case cases[] = {
        {"Edit1", "1000", ""},
        {"Edit1", "1001", "Invalid value \"1001\".\r\nMaximum value is \"1000\""},
        {"Edit4", "1024", ""},
        {"Edit4", "1025", "Invalid value \"1025\".\r\nMaximum value is \"1024\""},
        {"Edit2", "0", ""},
        {"Edit2", "-1", "Invalid value \"-1\".\r\nMinimum value is \"0\""},
        {"Edit6", "x", "'x' is not a valid integer value"},
        {"Edit5", "", "'' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Field) + "=" + c.Text);
        const bool refused = *c.Message != 0;
        // Taken anew for each case, because an accepted case before it has changed the file.
        const QByteArray before = ReadBytes(Settings(shell));
        const size_t asked = shell.Prompts.Messages().size();
        bool closedByOk = false;
        QWidget *focused = nullptr;
        OpenOptions(shell, "ProgramOptions1", [&](TfrmRunOptions &d) {
            // Answers the message box that the refused OK brings up. It is queued only now, after
            // the answer that drives the dialog itself, and only where a message is expected.
            if (refused)
                shell.Prompts << mrOk;
            QLineEdit *edit = Find<QLineEdit>(d, c.Field);
            // None of the tested fields is on this page. If the field's page is in front after OK,
            // the dialog itself must have brought it there.
            d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgRunOptions);
            // Set directly and not typed, because typing an empty text would leave the old number
            // in the field.
            edit->setText(QLatin1String(c.Text));
            Click(d.Button11);
            // Both values are taken here, because OpenOptions closes a dialog that is still open
            // as soon as this function returns.
            closedByOk = d.isHidden();
            focused = d.focusWidget();
            // After a refusal the page in front holds the field; after acceptance it is still the
            // Run Options page, which does not.
            EXPECT_EQ(d.jvpagelist1->currentWidget()->isAncestorOf(edit), refused);
        });
        EXPECT_EQ(closedByOk, !refused);
        if (refused) {
            ASSERT_EQ(shell.Prompts.Messages().size(), asked + 1);
            EXPECT_EQ(shell.Prompts.Messages().last(), QLatin1String(c.Message));
            // The dialog is kept between openings, so the field can be looked up again after it
            // has closed and compared by address.
            EXPECT_EQ(focused, frmRunOptions->findChild<QLineEdit *>(QLatin1String(c.Field)));
            EXPECT_EQ(ReadBytes(Settings(shell)), before) << "the settings file is untouched";
        } else {
            EXPECT_EQ(shell.Prompts.Messages().size(), asked);
            EXPECT_NE(ReadBytes(Settings(shell)), before);
        }
    }
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(u'|').toStdString();
    EXPECT_TRUE(shell.Exit());
}

TEST(OptionsDialog, OkAppliesToEveryOpenDocumentAndTheWindow)
{
    Shell shell;
    shell.Start();
    // Adds a second document, so that the settings must reach one that is not active as well.
    shell.Trigger("templPHP");
    ASSERT_EQ(shell.Main->GetFrameCount(), 2);
    // The hints popup of each document, as the frame holds it.
    for (int i = 0; i < 2; ++i)
        (new TParamCompletion(shell.Main->GetFrame(i)))->setObjectName(QStringLiteral("ParamCompletion1"));
    TEditorFrame *active = shell.Active();
    // Which of the two frames is active is not assumed; the other one is found by comparing.
    TEditorFrame *other = shell.Main->GetFrame(0) == active ? shell.Main->GetFrame(1) : shell.Main->GetFrame(0);

    OpenOptions(shell, "ProgramOptions1", [](TfrmRunOptions &d) {
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgTextEditor2);
        Retype(Find<QLineEdit>(d, "Edit3"), "8");
        Click(Find<QCheckBox>(d, "CheckBox33")); // word wrap
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgTextEditor1);
        Click(Find<QCheckBox>(d, "CheckBox30")); // smart caret
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgRunOptions);
        // Hints are on by default, so this click turns them off, while the next one turns the
        // timer on.
        Click(d.cbshowhints);
        Click(d.cbtimer);
        d.setimer->setValue(5);
        d.cbfilestabposition->SetItemIndex(1);
        Click(d.Button11);
    });
    for (TEditorFrame *frame : {active, other}) {
        EXPECT_EQ(frame->EditorMaster->TabList()->AsString(), "8");
        EXPECT_TRUE(frame->EditorMaster->WordWrap());
        EXPECT_TRUE(frame->EditorMaster->Options().testFlag(soSmartCaret));
    }
    EXPECT_FALSE(shell.Main->ShowParamHints);
    // Only the popup of the active document is switched at once; the one in the other document
    // keeps its old state.
    EXPECT_FALSE(active->findChild<TParamCompletion *>()->property("Enabled").toBool());
    EXPECT_TRUE(other->findChild<TParamCompletion *>()->property("Enabled").toBool()) << "until it is made again";
    EXPECT_TRUE(shell.Main->Timer1->isActive());
    // The box holds minutes and the timer milliseconds: 5 gives 300000.
    EXPECT_EQ(shell.Main->Timer1->interval(), 5 * 60000);
    // Entry 1 of the list puts the tabs at the bottom.
    EXPECT_EQ(shell.Main->PageControl1->tabPosition(), QTabWidget::South);

    // A document made afterwards gets the same settings.
    shell.Trigger("templPHP");
    // OK must reach the settings that new documents start from, not just the documents open at the
    // time.
    EXPECT_EQ(shell.Active()->EditorMaster->TabList()->AsString(), "8");
    EXPECT_TRUE(shell.Exit());
}

TEST(OptionsDialog, CancelDropsEveryEditAndNewDocumentsKeepTheStoredValues)
{
    Shell shell;
    shell.Start();
    // One edit of each kind is made across four pages: a typed number, a check box, a host name
    // and a radio button. Each is checked again after Cancel.
    OpenOptions(shell, "ProgramOptions1", [](TfrmRunOptions &d) {
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgTextEditor2);
        Retype(Find<QLineEdit>(d, "Edit3"), "12");
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgTextEditor1);
        Click(Find<QCheckBox>(d, "CheckBox1"));
        EXPECT_FALSE(Find<QCheckBox>(d, "CheckBox1")->isChecked());
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgRunOptions);
        Retype(d.edHost, "elsewhere");
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgOnStartup);
        Click(Find<QRadioButton>(d, "rbunix"));
        EXPECT_TRUE(d.rbunix->isChecked());
        Click(d.Button22);
    });
    // A new document would show edits that had slipped into the stored values, so it is made
    // before the dialog is opened again.
    shell.Trigger("templPHP");
    EXPECT_EQ(shell.Active()->EditorMaster->TabList()->AsString(), "4");
    EXPECT_TRUE(shell.Active()->EditorMaster->Options().testFlag(soAutoIndentMode));
    EXPECT_EQ(shell.Main->RunOptions.NewLineBreakStyle(), lbWindows);
    OpenOptions(shell, "ProgramOptions1", [](TfrmRunOptions &d) {
        EXPECT_EQ(Find<QLineEdit>(d, "Edit3")->text(), "4");
        EXPECT_TRUE(Find<QCheckBox>(d, "CheckBox1")->isChecked());
        EXPECT_EQ(d.edHost->text(), "localhost");
        EXPECT_TRUE(d.rbwind->isChecked());
        // Escape reaches the dialog itself and must act like the Cancel button, again without
        // writing a file.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(QFileInfo::exists(Settings(shell)));
    EXPECT_TRUE(shell.Exit());
}

TEST(OptionsDialog, EditorSectionRoundTripsThroughTheFile)
{
    Shell first;
    first.Start();
    // QFontInfo gives the family actually in use, which can differ from the one asked for, such as
    // a generic "monospace". The stored name is compared with this one.
    const QString family = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    // An option no box shows is dropped by OK.
    frmRunOptions->memo->SetOptions(frmRunOptions->memo->Options() | soAutoSelect);
    OpenOptions(first, "ProgramOptions1", [&first](TfrmRunOptions &d) {
        // The answers are used in the order they are queued, font and then colour, so the two
        // clicks below must keep that order.
        first.Prompts.Add(TScriptedAnswer::PickFont([](TFont &Font) { Font.SetHeight(-17); }));
        first.Prompts.Add(TScriptedAnswer::PickColor(TColor(0x00FF00)));
        d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgTextEditor2);
        Click(Find<TFontButton>(d, "Button1"));
        Click(Find<TColorButton>(d, "ColorBox1"));
        Retype(Find<QLineEdit>(d, "Edit1"), "44");
        Click(Find<QCheckBox>(d, "CheckBox6"));
        Click(d.Button11);
    });
    // A copy of the options as OK left them, kept as the yardstick for the second shell.
    const TSyntaxMemoOptions stored = frmRunOptions->memo->Options();
    EXPECT_FALSE(stored.testFlag(soAutoSelect));
    TIniFile ini(Settings(first));
    // The options are stored as names separated by commas. Splitting them compares whole names, so
    // a name that is part of a longer one cannot match by accident.
    const QStringList members = ini.ReadString("editor", "memo.Options", "").split(u',');
    EXPECT_TRUE(members.contains("soAutoIndentMode")) << members.join(u',').toStdString();
    EXPECT_FALSE(members.contains("soAutoSelect"));
    EXPECT_EQ(ini.ReadString("editor", "memo.TabList.AsString", ""), "4");
    EXPECT_EQ(ini.ReadString("editor", "memo.Font.Name", ""), family);
    EXPECT_EQ(ini.ReadString("editor", "memo.Font.Height", ""), "-17");
    // The line numbers have a font of their own, which the change of the memo's font to -17 does
    // not touch.
    EXPECT_EQ(ini.ReadString("editor", "memo.LineNumbers.Font.Height", ""), "-13");
    // Colours are stored as decimal numbers: 0x00FF00 is written as 65280.
    EXPECT_EQ(ini.ReadString("editor", "memo.Gutter.Color", ""), QString::number(0x00FF00));
    EXPECT_EQ(ini.ReadString("editor", "memo.Gutter.Width", ""), "44");
    EXPECT_TRUE(first.Exit());

    Shell second;
    second.Profile = first.Profile;
    second.Start();
    // The hidden editor of the options dialog, now filled from the file. Documents take their
    // settings from the same values, as the checks on the first document show.
    TSyntaxMemo &memo = *frmRunOptions->memo;
    EXPECT_EQ(memo.Options(), stored);
    EXPECT_EQ(memo.Font()->Height(), -17);
    EXPECT_EQ(memo.Font()->Name(), family);
    EXPECT_EQ(memo.Gutter()->Color(), TColor(0x00FF00));
    EXPECT_EQ(memo.Gutter()->Width(), 44);
    TSyntaxMemo &document = *second.Active()->EditorMaster;
    EXPECT_EQ(document.Font()->Height(), -17);
    EXPECT_EQ(document.Gutter()->Width(), 44);
    EXPECT_EQ(document.LineNumbers()->Visible(), memo.LineNumbers()->Visible());
    // A newly made memo shows the built-in default. The stored state must differ from it,
    // otherwise the comparison above would also hold if the setting had never been read.
    EXPECT_NE(memo.LineNumbers()->Visible(), TSyntaxMemo(nullptr).LineNumbers()->Visible());
    EXPECT_TRUE(second.Exit());
}

TEST(OptionsDialog, SyntaxPageOpensTheHighlightingDialogForTheSampleLexer)
{
    Shell shell;
    shell.Start();
    // The lexer is looked up by the name of a sample file, the same way for both cases. For
    // "1.txt" the answer may be null.
    TSyntAnalyzer *coldFusion = shell.Main->SyntaxManager1->FindAnalyzer(QStringLiteral("1.cfm"));
    ASSERT_NE(coldFusion, nullptr);
    struct Case {
        const char *Item;
        TSyntAnalyzer *Expected; // null: no lexer claims the sample
    };
    const Case cases[] = {{"Cold Fusion", coldFusion},
                          {"TXT", shell.Main->SyntaxManager1->FindAnalyzer(QStringLiteral("1.txt"))}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Item);
        QStringList dialogs;
        TSyntAnalyzer *shownFor = nullptr;
        OpenOptions(shell, "ProgramOptions1", [&](TfrmRunOptions &d) {
            d.jvpagelist1->setCurrentIndex(TfrmRunOptions::pgSyntax);
            // Queued inside Drive because it answers the second dialog, which opens on top of the
            // options. It notes which lexer the sample editor has while that dialog is open, then
            // cancels it.
            shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
                dialogs << Dialog->objectName();
                shownFor = d.SyntaxMemo11->SyntaxAnalyzer();
                return mrCancel;
            }));
            const int index = d.ComboBox3->findText(QLatin1String(c.Item));
            // A failed ASSERT leaves only this function. OpenOptions then closes the dialog, and
            // the count of opened dialogs below fails as well.
            ASSERT_GE(index, 0);
            d.ComboBox3->setFocus();
            d.ComboBox3->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the signal is sent by hand.
            emit d.ComboBox3->activated(index);
            Click(d.Button22);
        });
        EXPECT_EQ(dialogs.size(), 1);
        // Without a lexer for the sample, the editor must still show one that is not null, and
        // this one has to belong to the options dialog.
        if (c.Expected)
            EXPECT_EQ(shownFor, c.Expected);
        else
            EXPECT_TRUE(shownFor && shownFor->parent() == frmRunOptions) << "an editor without lexer";
    }
    EXPECT_TRUE(shell.Exit());
}
