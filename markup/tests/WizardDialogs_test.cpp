// The wizard dialogs as a user meets them: opened by their commands of the main window, filled
// with keys and clicks, confirmed or cancelled, and what lands in the document. Also the frame
// every wizard shares, the drop-down menu's list of choices and the "..." browse buttons.
#include "WizardShell.h"

#include "DropDownWizard.h"
#include "FormWizardDialogs.h"
#include "MarkupInstall.h"
#include "MediaWizardDialogs.h"
#include "WizardInstall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <set>

using namespace shelltest;
using namespace wizardtest;

namespace {

// Presses the button as a user would, lets the events that follow run, and then reads the dialog's
// result. The dialog must still exist at that point, so it may not be deleted by its own closing.
TModalResult Click(QDialog *Dialog, QPushButton *Button)
{
    QTest::mouseClick(Button, Qt::LeftButton);
    QApplication::processEvents();
    return Dialog->result();
}

// Clicks near the left edge at half height, where the indicator is drawn. Qt's check boxes and
// radio buttons react only on their indicator and label, so a click in the middle of a wide widget
// could miss. On a check box this toggles, so the box has to start out unchecked.
void Check(QAbstractButton *Button)
{
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(4, Button->height() / 2));
}

// Answers a modal dialog with Fill's work, then OK.
template <class TDialog>
TScriptedAnswer Fill(std::function<void(TDialog &)> Work)
{
    // Work is captured by copy because the answer runs later, when the command opens its dialog
    // and Fill has long returned.
    return TScriptedAnswer::Act([Work](QObject *object) -> TModalResult {
        TDialog *dialog = As<TDialog>(object);
        // A dialog of another type is cancelled without running Work. Nothing is inserted then,
        // and the comparison with the expected document fails.
        if (!dialog)
            return mrCancel;
        Work(*dialog);
        return Click(dialog, dialog->OKButton);
    });
}

// One command and what it should leave behind. A command may have several rows, as the push
// button, text field and text area do. Expected is "a", the builder's Before, "b", its After and
// "c" in one string.
struct TWizardRun {
    const char *Action;
    const char *Dialog; // object name
    TScriptedAnswer Answer;
    const char *Expected; // the document "abc" after the wizard wrapped "b"
};

} // namespace

// Runs all rows in one shell and one document, so each round has to prepare the text and selection
// afresh; otherwise the next wizard would wrap what the previous one left.
TEST(WizardDialogs, EveryWizardFillsItsElementThroughItsCommand)
{
    WizardShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    std::vector<TWizardRun> runs = {
        {"aHTMLform", "frmFormc", Fill<TfrmFormc>([](TfrmFormc &d) {
             Type(d.edAction, "x.php");
             // The combo box is chosen by index, so reordering its entries breaks this row: index
             // 1 must be POST.
             d.cbMethod->setCurrentIndex(1);
             Type(d.cbTarget, "_top");
         }),
         "a<form action=\"x.php\" method=\"POST\" target=\"_top\">b</form>c"},
        {"aHTMLbtton", "frmFormbut", Fill<TfrmFormbut>([](TfrmFormbut &d) {
             Check(d.rbSubmit);
             Type(d.edValue, "Send");
         }),
         "a<input type=\"submit\" value=\"Send\"/>bc"},
        {"aHTMLbtton", "frmFormbut", Fill<TfrmFormbut>([](TfrmFormbut &d) { Check(d.rbReset); }),
         "a<input type=\"reset\"/>bc"},
        {"aHTMLimgbutton", "frmFormim", Fill<TfrmFormim>([](TfrmFormim &d) {
             d.cbAlign->setCurrentIndex(5);
             Type(d.edBorder, "0");
         }),
         "a<input type=\"image\" src=\"myimage.jpg\" align=\"ABSMIDDLE\" border=\"0\"/>bc"},
        {"aHTMLtextfield", "frmFormt", Fill<TfrmFormt>([](TfrmFormt &) {}), "a<input type=\"text\"/>bc"},
        {"aHTMLtextfield", "frmFormt", Fill<TfrmFormt>([](TfrmFormt &d) {
             Type(d.edMaxLength, "9");
             Check(d.cbReadonly);
             // Page 1 is Advanced, which holds the name field. The page is turned first so that
             // the field is visible when the keys arrive.
             d.PageControl->setCurrentIndex(1);
             Type(d.edName, "q");
         }),
         "a<input type=\"text\" maxlength=\"9\" readonly=\"readonly\" name=\"q\"/>bc"},
        {"aHTMLhidden", "frmFormh", Fill<TfrmFormh>([](TfrmFormh &) {}), "a<input type=\"hidden\"/>bc"},
        {"aHTMLpassword", "frmFormp", Fill<TfrmFormp>([](TfrmFormp &d) { Type(d.edSize, "8"); }),
         "a<input type=\"password\" size=\"8\"/>bc"},
        {"AhtmlTextarea", "frmFormtb", Fill<TfrmFormtb>([](TfrmFormtb &) {}), "a<textarea wrap=\"OFF\">b</textarea>c"},
        {"AhtmlTextarea", "frmFormtb", Fill<TfrmFormtb>([](TfrmFormtb &d) {
             Check(d.cbDisabled);
             // The keys go to the editor itself, with Return splitting the text into two lines.
             // They end up as "one\r\ntwo\r\n" in front of the selected "b".
             d.mContents->setFocus();
             QTest::keyClicks(d.mContents, S("one"));
             QTest::keyClick(d.mContents, Qt::Key_Return);
             QTest::keyClicks(d.mContents, S("two"));
         }),
         "a<textarea wrap=\"OFF\" disabled=\"disabled\">one\r\ntwo\r\nb</textarea>c"},
        {"aHTMLradio", "frmFormr", Fill<TfrmFormr>([](TfrmFormr &d) {
             Type(d.edValue, "r");
             Check(d.cbChecked);
         }),
         "a<input type=\"radio\" value=\"r\" checked=\"checked\"/>bc"},
        {"aHTMLchecbox", "frmFormch", Fill<TfrmFormch>([](TfrmFormch &d) { Check(d.rbChecked); }),
         "a<input type=\"checkbox\" checked=\"checked\"/>bc"},
        {"aHTMLfileupload", "frmFormf", Fill<TfrmFormf>([](TfrmFormf &) {}), "a<input type=\"file\" size=\"20\"/>bc"},
        {"aHTMLselectmenu", "frmFormdr", Fill<TfrmFormdr>([](TfrmFormdr &) {}),
         "a<select size=\"20\" height=\"1\">\r\nb</select>c"},
        {"aHTMLpicture", "frmImage", Fill<TfrmImage>([](TfrmImage &d) {
             Type(d.edAlternate, "Logo");
             // The same index 5 as in the picture button wizard, but here the expected value is
             // the lower-case "absmiddle".
             d.cbAlign->setCurrentIndex(5);
         }),
         "a<img src=\"myimage.jpg\" alt=\"Logo\" align=\"absmiddle\"/>bc"},
        {"aHTMLlink", "frmLink", Fill<TfrmLink>([](TfrmLink &d) {
             d.cbURLprefiks->setCurrentIndex(0);
             Type(d.edURL, "x.org");
             Type(d.edDesription, "X");
         }),
         "a<a href=\"http://x.org\">Xb</a>c"},
        {"aHTMLflash", "frmFlash", Fill<TfrmFlash>([](TfrmFlash &d) { Type(d.edURL, "m.swf"); }),
         "a<object>\r\n<param value=\"m.swf\"/>\r\n<embed src=\"m.swf\"></embed>\r\n</object>bc"},
        {"aHTMLembed", "frmEmbed", Fill<TfrmEmbed>([](TfrmEmbed &d) {
             Check(d.cbAutostart);
             Check(d.cbHidden);
             // Page 2 is CSS, where the class field is. The loop box is left alone, so no loop
             // attribute is expected.
             d.PageControl->setCurrentIndex(2);
             Type(d.edClass, "k");
         }),
         "a<embed autostart=\"true\" hidden=\"true\" class=\"k\">b</embed>c"},
    };
    // Collects names rather than counting rows, because some commands have more than one row.
    std::set<std::string> covered;
    for (TWizardRun &run : runs) {
        SCOPED_TRACE(run.Action);
        covered.insert(run.Action);
        shell.PrepareSelection();
        // The count before the command lets the check below demand exactly one new prompt. That
        // check is an ASSERT because the lines after it read the last record, which would
        // otherwise belong to an earlier round.
        const size_t asked = shell.Prompts.Records().size();
        // The answer has to be queued before the command is triggered, since the modal dialog
        // holds up Trigger until it is answered.
        shell.Prompts.Add(run.Answer);
        shell.Trigger(run.Action);
        ASSERT_EQ(shell.Prompts.Records().size(), asked + 1);
        EXPECT_EQ(shell.Prompts.Records().back().Kind, TPromptKind::Dialog);
        EXPECT_EQ(shell.Prompts.Records().back().Text, S(run.Dialog));
        EXPECT_EQ(shell.DocumentText(), S(run.Expected));
        EXPECT_EQ(shell.LiveDialogs(), 0);
    }
    // A wizard command added without a row above makes these two sizes differ.
    EXPECT_EQ(covered.size(), WizardCommands().size());
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    shell.Active()->SetModified(false);
}

// Looks at what the wizards have in common through their base TWizardFrame, so a new command in
// WizardCommands() is covered without a change here, unless it has a Preview page.
TEST(WizardDialogs, EveryWizardSharesTheFrameAndItsHelpGoesToTheHtmlReference)
{
    WizardShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    for (const TWizardCommand &command : WizardCommands()) {
        SCOPED_TRACE(command.Name);
        // Emptied in each round, so that the help file checked below must have been set by this
        // wizard's help button and is not left over from the previous one.
        shell.Main->HelpRouter1.SetHelpFile(QString());
        QStringList tabs;
        QString title;
        bool bold = false;
        QStringList directions;
        bool fixedSize = false;
        // The answer stores what it sees in the locals above by reference. They outlive it because
        // Trigger runs it within the same round, and the comparisons follow once the dialog is
        // closed.
        shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *object) -> TModalResult {
            auto *frame = As<TWizardFrame>(object);
            if (!frame)
                return mrCancel;
            for (int i = 0; i < frame->PageControl->count(); ++i)
                tabs << frame->PageControl->tabText(i);
            title = frame->HeaderTitle->text();
            bold = frame->HeaderTitle->font().bold();
            for (int i = 0; i < frame->cbDirection->count(); ++i)
                directions << frame->cbDirection->itemText(i);
            // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
            fixedSize = frame->minimumSize() == frame->maximumSize();
            EXPECT_EQ(frame->parent(), shell.Main);
            // The result of the help click is ignored, as help must leave the dialog open. The
            // Cancel click after it is what ends the dialog.
            Click(frame, frame->BitBtn1);
            return Click(frame, frame->CancelButton);
        }));
        shell.Trigger(command.Name);
        // Only the two wizards that choose a picture have a fourth page. The names are turned into
        // std::string so that their characters are compared and not their pointers.
        const bool preview = std::string(command.Name) == "aHTMLimgbutton" || std::string(command.Name) == "aHTMLpicture";
        QStringList expectedTabs = {S("General"), S("Advanced"), S("CSS")};
        if (preview)
            expectedTabs << S("Preview");
        EXPECT_EQ(tabs, expectedTabs);
        EXPECT_TRUE(bold);
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(directions, (QStringList{S("LTR"), S("RTL")}));
        EXPECT_TRUE(fixedSize);
        EXPECT_EQ(shell.Main->HelpRouter1.HelpFile(), shell.ProfileFile(S("html40.chm")));
        // An empty hint skips the tooltip check. The pointer is dereferenced, so a command without
        // a hint needs "" and not a null pointer.
        if (*command.Hint) {
            EXPECT_EQ(shell.Main->Action(QLatin1String(command.Name))->toolTip(), S(command.Hint));
        }
        if (std::string(command.Name) == "aHTMLpassword") {
            EXPECT_EQ(title, S("Password field"));
        }
    }
    EXPECT_EQ(shell.LiveDialogs(), 0);
    shell.Active()->SetModified(false);
}

// Confirms each wizard with OK on a read-only document and expects neither the text nor the
// modified flag to change.
TEST(WizardDialogs, AReadOnlyDocumentGetsNothing)
{
    WizardShell shell;
    const QString file = shell.WorkFile(QStringLiteral("r.html"));
    WriteBytes(file, "abc");
    shell.Start({file, QStringLiteral("R")});
    ASSERT_NE(shell.Active(), nullptr);
    // The rest of the test means nothing if the "R" argument did not open the file read-only,
    // hence the ASSERT.
    ASSERT_TRUE(shell.Memo()->ReadOnly());
    for (const TWizardCommand &command : WizardCommands()) {
        SCOPED_TRACE(command.Name);
        shell.Memo()->SetSelection(1, 1);
        shell.Prompts.Add(TScriptedAnswer::Act([](QObject *object) -> TModalResult {
            auto *frame = As<TWizardFrame>(object);
            return frame ? Click(frame, frame->OKButton) : mrCancel;
        }));
        shell.Trigger(command.Name);
        EXPECT_EQ(shell.DocumentText(), S("abc"));
        EXPECT_FALSE(shell.Active()->GetModified());
    }
    // An unchanged document would also result from a dialog that did not open. That all queued
    // answers were used up shows that the wizards did ask.
    EXPECT_EQ(shell.Prompts.Remaining(), 0u);
    EXPECT_EQ(shell.LiveDialogs(), 0);
}

TEST(WizardDialogs, CancelInsertsNothingAndFreesTheDialog)
{
    WizardShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    for (const TWizardCommand &command : WizardCommands()) {
        SCOPED_TRACE(command.Name);
        shell.PrepareSelection();
        // QPointer turns null by itself when its object is destroyed, so it can be tested after
        // Trigger without touching freed memory.
        QPointer<QObject> opened;
        shell.Prompts.Add(TScriptedAnswer::Act([&opened](QObject *object) -> TModalResult {
            opened = object;
            auto *frame = As<TWizardFrame>(object);
            if (!frame)
                return mrCancel;
            // Gives the wizard something it could insert. The text is set directly because the
            // name field is on a page that is not in front.
            frame->edName->setText(S("typed"));
            return Click(frame, frame->CancelButton);
        }));
        shell.Trigger(command.Name);
        EXPECT_EQ(shell.DocumentText(), S("abc"));
        // Comparing the text alone would miss an insertion that was made and then taken back; an
        // empty undo history rules that out too.
        EXPECT_FALSE(shell.Memo()->CanUndo());
        EXPECT_TRUE(opened.isNull()) << "the dialog outlives its use";
    }

    EXPECT_EQ(shell.LiveDialogs(), 0);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    shell.Active()->SetModified(false);
}

// Checks the two ways to a wizard separately: the action must be disabled when no document is
// open, while its handler, called directly, still shows the dialog and must cope with OK.
TEST(WizardDialogs, WithoutADocumentTheWizardIsDisabledAndItsHandlerStillAsks)
{
    WizardShell shell;
    shell.Prompts << mrOk; // the file named on the command line is missing
    shell.Start({shell.WorkFile(QStringLiteral("gone.php"))});
    ASSERT_EQ(shell.Main->GetFrameCount(), 0);
    // Brings the enabled states up to date explicitly, so the checks below do not depend on when
    // the application would next do it by itself.
    shell.Main->updateActions();
    shell.Main->EnableDocumentActions();
    for (const TWizardCommand &command : WizardCommands()) {
        SCOPED_TRACE(command.Name);
        EXPECT_FALSE(shell.Main->Action(QLatin1String(command.Name))->isEnabled());
        const size_t asked = shell.Prompts.Records().size();
        shell.Prompts.Add(TScriptedAnswer::Act([](QObject *object) -> TModalResult {
            auto *frame = As<TWizardFrame>(object);
            return frame ? Click(frame, frame->OKButton) : mrCancel;
        }));
        // Calls the handler directly because triggering a disabled QAction does nothing. The count
        // of prompts then shows that the dialog opened once even without a document.
        command.Execute(*shell.Main);
        EXPECT_EQ(shell.Prompts.Records().size(), asked + 1);
    }
    EXPECT_EQ(shell.LiveDialogs(), 0);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
}
