// The list, table, meta, font, colour and CSS wizards as a user meets them: opened by their
// commands of the main window, filled with keys and clicks, and what lands in the document.
#include "WizardShell.h"

#include "ColorWizard.h"
#include "ContentWizardDialogs.h"
#include "ContentWizardInstall.h"
#include "CssWizardDialogs.h"
#include "MarkupInstall.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <set>

using namespace shelltest;
using namespace wizardtest;

namespace {

// Presses near the left edge at half height, because a check box or radio button stretched wider
// than its label reacts on its indicator and text, and a click in the middle of the widget could
// miss both.
void Click(QAbstractButton *Button)
{
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(4, Button->height() / 2));
    QApplication::processEvents();
}

// Replaces the text of a line edit or spin box as a user would: select all, type.
void Retype(QWidget *Widget, const char *Text)
{
    // Keys go to the widget as typed input, so it takes the focus first, as it would under a
    // user's hands.
    Widget->setFocus();
    QTest::keyClick(Widget, Qt::Key_A, Qt::ControlModifier);
    // The explicit Delete matters when Text is empty: keyClicks then sends nothing, and the old
    // text would merely stay selected. The colour run that expects "abc" depends on this.
    QTest::keyClick(Widget, Qt::Key_Delete);
    QTest::keyClicks(Widget, S(Text));
}

// Text must match exactly one item. The ASSERT leaves just this helper, so on a mismatch the
// calling test goes on with the earlier selection and fails again at its own checks.
void ClickItem(QListWidget *List, const char *Text)
{
    const QList<QListWidgetItem *> found = List->findItems(S(Text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Text;
    // The item's rectangle is given in viewport coordinates, so an item scrolled out of view would
    // have a centre outside the viewport and the click would miss it.
    List->scrollToItem(found.first());
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(found.first()).center());
    QApplication::processEvents();
}

// Answers a modal dialog with Work, then OK.
template <class TDialog>
TScriptedAnswer Fill(std::function<void(TDialog &)> Work)
{
    // Work is captured by value because the answer is stored and runs later, when the command
    // opens its dialog and the caller's temporary is long gone.
    return TScriptedAnswer::Act([Work](QObject *object) -> TModalResult {
        TDialog *dialog = As<TDialog>(object);
        // A dialog of another class than expected is answered with cancel and Work is skipped. The
        // run then fails on the recorded dialog name or on the document text instead of touching a
        // null pointer.
        if (!dialog)
            return mrCancel;
        Work(*dialog);
        // OK is pressed as a button, so whatever the dialog does on that click runs as it does for
        // a user. The result is read afterwards and handed back as the answer.
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        QApplication::processEvents();
        return dialog->result();
    });
}

// The colour dialog answered with the picker set to Color.
TScriptedAnswer PickInDialog(QColor Color)
{
    // The picker is set directly rather than by clicking a colour cell, so the run gets the exact
    // colour: Qt::red comes out as #ff0000. Fill then presses OK.
    return Fill<TfrmColor>([Color](TfrmColor &d) { d.HexaColorPicker1->setCurrentColor(Color); });
}

// One row of the table below: trigger Action, answer its dialogs, compare the document.
struct TWizardRun {
    const char *Action;
    const char *Dialog; // object name
    // In the order in which the dialogs open. A wizard that calls the colour dialog has two
    // entries, its own first and the colour dialog's second, because the second opens while the
    // first is still being filled.
    std::vector<TScriptedAnswer> Answers;
    const char *Expected; // the document "abc" after the wizard worked around "b"
};

} // namespace

// Each run goes the whole way from the command through its dialog to the document, so a wrong
// command name, a wrong dialog and a wrong text all show up here.
TEST(ContentWizardDialogs, EveryWizardWritesItsTextThroughItsCommand)
{
    WizardShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    // Expected texts pin the exact attribute order, the spaces and the \r\n line breaks. Where a
    // command occurs more than once, the rows differ in what is filled in, often starting with the
    // untouched dialog.
    std::vector<TWizardRun> runs = {
        {"aHTMLlist", "frmList", {Fill<TfrmList>([](TfrmList &) {})}, "a<ol start=\"1\">\r\n<li></li>\r\n</ol>bc"},
        {"aHTMLlist", "frmList", {Fill<TfrmList>([](TfrmList &d) {
             // Switching the list kind swaps the choices in cbType and enables the fields that
             // fit: the picture for an unordered list, the start position for an ordered one.
             Click(d.rbUnordered);
             EXPECT_FALSE(d.edPosition->isEnabled());
             EXPECT_TRUE(d.edImage->isEnabled());
             EXPECT_TRUE(d.SpeedButton1->isEnabled());
             EXPECT_EQ(d.cbType->count(), 3);
             EXPECT_EQ(d.cbType->itemText(0), S("disc"));
             EXPECT_EQ(d.cbType->itemText(2), S("circle"));
             // No type is preselected after the switch, and with none chosen the written tag has
             // no type attribute.
             EXPECT_EQ(d.cbType->currentIndex(), -1);
             // The picture typed here outlives the switch back to ordered. Its field is disabled
             // by then, yet imagesrc="dot.gif" is still expected in the tag.
             Type(d.edImage, "dot.gif");
             Click(d.rbOrdered);
             EXPECT_FALSE(d.edImage->isEnabled());
             EXPECT_EQ(d.cbType->itemText(4), S("I"));
             // Two items added and one removed leave one, which is written with its initial text
             // as <li>value</li>.
             Click(d.SpeedButton2);
             Click(d.SpeedButton2);
             Click(d.SpeedButton3);
             EXPECT_EQ(d.lbList->count(), 1);
         })},
         "a<ol start=\"1\" imagesrc=\"dot.gif\">\r\n<li>value</li>\r\n</ol>bc"},
        {"aHTMLlist", "frmList", {Fill<TfrmList>([](TfrmList &d) {
             Click(d.rbUnordered);
             // Index 1 is the entry between disc and circle, and the expected tag shows it as
             // "square".
             d.cbType->setCurrentIndex(1);
             // Removing from an empty list must change nothing. The item added next is still the
             // first one, item(0).
             Click(d.SpeedButton3); // nothing to remove
             Click(d.SpeedButton2);
             // Items are edited in place.
             QListWidgetItem *item = d.lbList->item(0);
             d.lbList->editItem(item);
             QApplication::processEvents();
             // The in-place editor is a child of the list's viewport and exists only while an item
             // is being edited, so it is looked up after editItem and the event pass.
             auto *editor = d.lbList->viewport()->findChild<QLineEdit *>();
             ASSERT_NE(editor, nullptr);
             QTest::keyClicks(editor, S("first")); // the editor opens with its text selected
             // Return commits the edit into the item. The OK click in Fill follows at once and
             // reads the items.
             QTest::keyClick(editor, Qt::Key_Return);
         })},
         "a<ul type=\"square\">\r\n<li>first</li>\r\n</ul>bc"},
        {"aHTMLtable", "frmTable", {Fill<TfrmTable>([](TfrmTable &) {})},
         "a<table>\r\n<tr>\r\n  <td></td>\r\n</tr>\r\nb</table>c"},
        {"aHTMLtable", "frmTable",
         {Fill<TfrmTable>([](TfrmTable &d) {
              // Two rows of three columns give two <tr> blocks with three <td></td> each. The
              // selected "b" is kept after the rows, just before </table>.
              Retype(d.edRows, "2");
              Retype(d.edCols, "3");
              Type(d.edWidth, "100");
              // The percent box adds the sign to the typed number, so 100 becomes width="100%".
              Click(d.cbWidthPercent);
              // Opens the colour dialog on top of this one. The second answer of the run serves
              // it, and its red lands in bgcolor before the next line runs.
              Click(d.SpeedButton5);
              // The summary field is on the second page, which has to be in front before a user
              // could type there.
              d.PageControl->setCurrentIndex(1);
              Type(d.edSummary, "s");
          }),
          PickInDialog(Qt::red)},
         "a<table width=\"100%\" bgcolor=\"#ff0000\" summary=\"s\">\r\n"
         "<tr>\r\n  <td></td>\r\n  <td></td>\r\n  <td></td>\r\n</tr>\r\n"
         "<tr>\r\n  <td></td>\r\n  <td></td>\r\n  <td></td>\r\n</tr>\r\nb</table>c"},
        {"aHTMLmeta", "frmMeta", {Fill<TfrmMeta>([](TfrmMeta &d) {
             // The preselected type is written as it stands, which gives http-equiv="Description"
             // without a choice being made.
             EXPECT_EQ(d.cbType->currentText(), S("Description"));
             d.mContent->setFocus();
             QTest::keyClicks(d.mContent, S("one"));
             // Return in the content field starts a new line instead of closing the dialog, and
             // the line break reaches the attribute as \r\n.
             QTest::keyClick(d.mContent, Qt::Key_Return);
             QTest::keyClicks(d.mContent, S("two"));
         })},
         "a<meta http-equiv=\"Description\" content=\"one\r\ntwo\"/>bc"},
        {"aHTMLmeta", "frmMeta", {Fill<TfrmMeta>([](TfrmMeta &d) {
             // With the type cleared, the http-equiv attribute is left out altogether rather than
             // written empty.
             Retype(d.cbType->lineEdit(), "");
             Type(d.mContent, "x");
         })},
         "a<meta content=\"x\"/>bc"},
        {"aHTMLfont", "frmFont", {Fill<TfrmFont>([](TfrmFont &) {})}, "a<font>b</font>c"},
        {"aHTMLfont", "frmFont", {Fill<TfrmFont>([](TfrmFont &d) {
             d.cbFont->setEditText(S("Arial"));
             // Code is clicked before Bold, but the result is <b><code>: the nesting follows a
             // fixed order of the tags, not the order of the clicks. The next run shows the same
             // with Italic and Bold.
             Click(d.Tags[int(TFontTag::Code)]);
             Click(d.Tags[int(TFontTag::Bold)]);
         })},
         "a<b><code><font face=\"Arial\">b</font></code></b>c"},
        {"aHTMLfont", "frmFont",
         {Fill<TfrmFont>([](TfrmFont &d) {
              Click(d.Tags[int(TFontTag::Italic)]);
              Click(d.Tags[int(TFontTag::Bold)]);
              Click(d.Styles[int(TFontStyle::SmallCaps)]);
              // The colour dialog opened here takes the second answer of the run, and its blue
              // becomes color="#0000ff".
              Click(d.SpeedButton1);
              d.PageControl->setCurrentIndex(2);
              // Hand-written style text is joined to what the check boxes give. Small caps come
              // first, then "; ", then this text, in one style attribute.
              Type(d.edStyle, "color: red");
          }),
          PickInDialog(Qt::blue)},
         "a<b><i><font color=\"#0000ff\" style=\"font-variant: small-caps; color: red\">b</font></i></b>c"},
        {"aHTMLcolor", "frmColor", {Fill<TfrmColor>([](TfrmColor &d) {
             // Without a change the wizard inserts this initial white. The colour goes in front of
             // "b", which stays in the document.
             EXPECT_EQ(d.edit1->text(), S("#ffffff"));
         })},
         "a#ffffffbc"},
        {"aHTMLcolor", "frmColor", {Fill<TfrmColor>([](TfrmColor &d) { Retype(d.edit1, "teal"); })}, "atealbc"},
        {"aHTMLcolor", "frmColor", {Fill<TfrmColor>([](TfrmColor &d) { Retype(d.edit1, ""); })}, "abc"},
        {"aCSSimport", "frmCSSimportf", {Fill<TfrmCSSimportf>([](TfrmCSSimportf &) {})},
         "a<link href=\"\" rel=\"stylesheet\" type=\"text/css\" />bc"},
        {"aCSSwizSimple", "frmCSSwizsim", {Fill<TfrmCSSwizsim>([](TfrmCSSwizsim &) {})}, "aa {\r\nb\r\n}c"},
        {"aCSSwizSimple", "frmCSSwizsim", {Fill<TfrmCSSwizsim>([](TfrmCSSwizsim &d) { ClickItem(d.lb, "h2"); })},
         "ah2 {\r\nb\r\n}c"},
        {"aCSSwizClassId", "frmCSSwizcl", {Fill<TfrmCSSwizcl>([](TfrmCSSwizcl &d) {
             // The selector line is rebuilt on each change from the element, the kind and the
             // name. The steps trace it: a, a.menu, a#menu, p#menu and, after the last click,
             // p.menu.
             EXPECT_EQ(d.edSel->text(), S("a"));
             Type(d.ed, "menu");
             EXPECT_EQ(d.edSel->text(), S("a.menu"));
             Click(d.id);
             EXPECT_EQ(d.edSel->text(), S("a#menu"));
             ClickItem(d.lb, "p");
             EXPECT_EQ(d.edSel->text(), S("p#menu"));
             Click(d.cl);
         })},
         "ap.menu {\r\nb\r\n}c"},
        {"aCSSwizContext", "frmCSSwizcont", {Fill<TfrmCSSwizcont>([](TfrmCSSwizcont &) {})}, "aa {\r\nb\r\n}c"},
        {"aCSSwizContext", "frmCSSwizcont", {Fill<TfrmCSSwizcont>([](TfrmCSSwizcont &d) {
             // The two lists give ancestor and descendant, joined by a space as "ul li". Left
             // alone, the dialog yields just "a", as the run before shows.
             ClickItem(d.lb, "ul");
             ClickItem(d.lb2, "li");
         })},
         "aul li {\r\nb\r\n}c"},
        {"aCSSimportRule", "frmCSSimportrul", {Fill<TfrmCSSimportrul>([](TfrmCSSimportrul &d) {
             Type(d.edFilename, "style.css");
             // Screen is ticked before print, yet the rule reads "print, screen": the media are
             // written in the order of the boxes. With no box ticked the list is left out, as in
             // the next run.
             Click(d.Media.Boxes[7]); // screen
             Click(d.Media.Boxes[5]); // print
         })},
         "a@import url(\"style.css\") print, screen;bc"},
        {"aCSSimportRule", "frmCSSimportrul", {Fill<TfrmCSSimportrul>([](TfrmCSSimportrul &d) {
             Type(d.edFilename, "style.css");
         })},
         "a@import url(\"style.css\");bc"},
        {"aCSSmediaRule", "frmCSSimportmed", {Fill<TfrmCSSimportmed>([](TfrmCSSimportmed &d) {
             Click(d.Media.Boxes[5]);
         })},
         "a@media print{\r\n\r\n}bc"},
        {"aCSSmediaRule", "frmCSSimportmed", {Fill<TfrmCSSimportmed>([](TfrmCSSimportmed &) {})},
         "a@media{\r\n\r\n}bc"},
        {"aCSSLayer", "frmCSSlayer", {Fill<TfrmCSSlayer>([](TfrmCSSlayer &) {})},
         "a<div id=\"\" style=\"position: absolute;\">b</div>c"},
        {"aCSSLayer", "frmCSSlayer", {Fill<TfrmCSSlayer>([](TfrmCSSlayer &d) {
             // Filled fields are appended after the fixed "position: absolute;", each closed by
             // its own semicolon. Empty ones leave no trace, as the run before shows.
             Type(d.edTop, "10px");
             Type(d.edZindex, "2");
         })},
         "a<div id=\"\" style=\"position: absolute; top:10px; z-index:2;\">b</div>c"},
    };
    // Distinct command names, so several runs of one command count once when compared with the
    // sizes of the command tables at the end.
    std::set<std::string> covered;
    for (TWizardRun &run : runs) {
        SCOPED_TRACE(testing::Message() << run.Action << " -> " << run.Expected);
        covered.insert(run.Action);
        shell.PrepareSelection();
        // The records pile up over the runs in one shell, so each run is measured against the
        // count before it.
        const size_t asked = shell.Prompts.Records().size();
        for (const TScriptedAnswer &answer : run.Answers)
            shell.Prompts.Add(answer);
        shell.Trigger(run.Action);
        // Each answer must have been used by exactly one prompt. This is an ASSERT because a
        // leftover answer would be handed to the next run's dialog and make later failures
        // misleading.
        ASSERT_EQ(shell.Prompts.Records().size(), asked + run.Answers.size());
        // A colour dialog opened from a wizard ends before it, so the wizard's record comes last.
        EXPECT_EQ(shell.Prompts.Records().back().Kind, TPromptKind::Dialog);
        EXPECT_EQ(shell.Prompts.Records().back().Text, S(run.Dialog));
        EXPECT_EQ(shell.DocumentText(), S(run.Expected));
        EXPECT_EQ(shell.LiveDialogs(), 0);
    }
    // The rows name twelve different commands. A wizard added to either table without a row here
    // makes this fail.
    EXPECT_EQ(covered.size(), ContentWizardCommands().size() + CssWizardCommands().size());
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    shell.Active()->SetModified(false);
}

// Cancel must leave the document as prepared, and the dialog must be gone afterwards.
TEST(ContentWizardDialogs, CancelInsertsNothing)
{
    WizardShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    for (const char *action : {"aHTMLlist", "aHTMLtable", "aHTMLmeta", "aHTMLfont", "aHTMLcolor", "aCSSLayer"}) {
        SCOPED_TRACE(action);
        shell.PrepareSelection();
        shell.Prompts.Add(TScriptedAnswer::Cancel());
        shell.Trigger(action);
        EXPECT_EQ(shell.DocumentText(), S("abc"));
        EXPECT_EQ(shell.LiveDialogs(), 0);
    }
    // A colour button cancelled leaves its field alone.
    shell.Prompts.Add(Fill<TfrmFont>([](TfrmFont &d) {
        Type(d.edColor, "red");
        // Opens the colour dialog, which takes the Cancel queued below. Control is back here once
        // that dialog has ended, so the field can be checked straight away.
        Click(d.SpeedButton1);
        EXPECT_EQ(d.edColor->text(), S("red"));
    }));
    // Queued second because the font dialog opens first. Cancelling the inner dialog does not
    // cancel the outer one, which still ends with OK and writes color="red".
    shell.Prompts.Add(TScriptedAnswer::Cancel());
    shell.PrepareSelection();
    shell.Trigger("aHTMLfont");
    EXPECT_EQ(shell.DocumentText(), S("a<font color=\"red\">b</font>c"));

    shell.Active()->SetModified(false);
}

// The content wizards are disabled without a document. The CSS ones still open when executed, but
// have nowhere to put their text.
TEST(ContentWizardDialogs, WithoutADocumentTheColourCommandShowsNothingAndCssWizardsInsertNothing)
{
    WizardShell shell;
    shell.Prompts << mrOk; // the file named on the command line is missing
    shell.Start({shell.WorkFile(QStringLiteral("gone.php"))});
    ASSERT_EQ(shell.Main->GetFrameCount(), 0);
    // The enabled state is brought up to date before it is read below.
    shell.Main->updateActions();
    for (const TWizardCommand &command : ContentWizardCommands())
        EXPECT_FALSE(shell.Main->Action(QLatin1String(command.Name))->isEnabled()) << command.Name;
    const size_t asked = shell.Prompts.Records().size();
    // Called directly, since a disabled action would not run. The unchanged record count shows
    // that the function itself returns without a dialog.
    ExecuteColorWizard(*shell.Main);
    EXPECT_EQ(shell.Prompts.Records().size(), asked);
    for (const TWizardCommand &command : CssWizardCommands()) {
        SCOPED_TRACE(command.Name);
        // One OK for each command, taken by its dialog. Accepting must neither leave a dialog
        // behind nor create a document to hold the text.
        shell.Prompts.Add(TScriptedAnswer::Button(mrOk));
        command.Execute(*shell.Main);
        EXPECT_EQ(shell.Prompts.Records().back().Kind, TPromptKind::Dialog);
        EXPECT_EQ(shell.LiveDialogs(), 0);
        EXPECT_EQ(shell.Main->GetFrameCount(), 0);
    }
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
}

// Covers the exclusion rules among the font dialog's boxes: the box clicked last stays and its
// rivals go off, whichever side came first.
TEST(FontWizard, CheckBoxesThatCannotHoldTogetherClearEachOther)
{
    // These dialogs are built without a shell, and Qt needs its application object before the
    // first widget.
    memotest::App();
    using St = TFontStyle;
    using Tg = TFontTag;
    // Names a box by group and index instead of by pointer, so the table can be written before a
    // dialog exists.
    struct TBox {
        bool IsTag;
        int Index;
    };
    const auto s = [](St Box) { return TBox{false, int(Box)}; };
    const auto t = [](Tg Box) { return TBox{true, int(Box)}; };
    // Rivals are capitalize and all caps, the four decorations, superscript and subscript, and a
    // tag and the style of the same effect. Overline and the underline tag are no rivals, and
    // neither are the underline style and the strikethrough tag.
    const struct {
        const char *Name;
        std::vector<TBox> Clicks;
        std::vector<TBox> Checked; // all others unchecked
    } cases[] = {
        {"capitalize then all caps", {s(St::Capitalize), s(St::AllCaps)}, {s(St::AllCaps)}},
        {"all caps then capitalize", {s(St::AllCaps), s(St::Capitalize)}, {s(St::Capitalize)}},
        {"the four decorations, last wins",
         {s(St::Underline), s(St::Overline), s(St::Strikethrough), s(St::Blink)},
         {s(St::Blink)}},
        {"blink then underline", {s(St::Blink), s(St::Underline)}, {s(St::Underline)}},
        {"overline then strikethrough", {s(St::Overline), s(St::Strikethrough)}, {s(St::Strikethrough)}},
        {"underline tag then style", {t(Tg::Underline), s(St::Underline)}, {s(St::Underline)}},
        {"underline style then tag", {s(St::Underline), t(Tg::Underline)}, {t(Tg::Underline)}},
        {"strikethrough tag then style", {t(Tg::Strikethrough), s(St::Strikethrough)}, {s(St::Strikethrough)}},
        {"strikethrough style then tag", {s(St::Strikethrough), t(Tg::Strikethrough)}, {t(Tg::Strikethrough)}},
        {"superscript then subscript", {t(Tg::Superscript), t(Tg::Subscript)}, {t(Tg::Subscript)}},
        {"subscript then superscript", {t(Tg::Subscript), t(Tg::Superscript)}, {t(Tg::Superscript)}},
        {"unrelated boxes hold together",
         {s(St::Underline), s(St::SmallCaps), s(St::AllCaps), s(St::Hidden), t(Tg::Strikethrough), t(Tg::Superscript),
          t(Tg::Bold)},
         {s(St::Underline), s(St::SmallCaps), s(St::AllCaps), s(St::Hidden), t(Tg::Strikethrough),
          t(Tg::Superscript), t(Tg::Bold)}},
        {"unchecking clears nothing",
         {s(St::Capitalize), t(Tg::Subscript), s(St::Overline), s(St::Overline), t(Tg::Subscript)},
         {s(St::Capitalize)}},
        {"overline over the underline tag", {t(Tg::Underline), s(St::Overline)}, {t(Tg::Underline), s(St::Overline)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new dialog for each case, so no check mark carries over from the one before.
        TfrmFont dialog(nullptr, nullptr);
        dialog.show();
        const auto box = [&dialog](TBox Box) { return Box.IsTag ? dialog.Tags[Box.Index] : dialog.Styles[Box.Index]; };
        for (TBox click : c.Clicks)
            Click(box(click));
        std::set<QCheckBox *> expected;
        for (TBox checked : c.Checked)
            expected.insert(box(checked));
        // Goes through all check boxes of the dialog, not just the clicked ones, so a box switched
        // on as a side effect is caught too.
        for (QCheckBox *each : dialog.findChildren<QCheckBox *>())
            EXPECT_EQ(each->isChecked(), expected.count(each) == 1) << each->objectName().toStdString();
    }
}

// Looks at the parts the wizards share, found by object name, and then at what their Help button
// does.
TEST(ContentWizardDialogs, EachWizardHasItsFrameAndItsHelpGoesToTheHtmlReference)
{
    WizardShell shell;
    shell.Start();
    ASSERT_NE(shell.Active(), nullptr);
    const struct {
        const char *Action;
        // The window title, which may differ from the bold label inside: "Color..." against
        // "Color", or two spaces against one in the import rule.
        const char *Caption;
        const char *Title;
        bool Tabs;        // the "General", "Advanced" and "CSS" frame
        bool Description; // a description line under the title
        bool Help;
    } cases[] = {
        {"aHTMLlist", "List editor", "List editor", true, true, true},
        {"aHTMLtable", "Table Editor", "Table Editor", true, false, true},
        {"aHTMLfont", "Font editor", "Font editor", true, true, true},
        {"aHTMLmeta", "Meta Information", "Meta Information", false, true, true},
        {"aHTMLcolor", "Color...", "Color", false, true, false},
        {"aCSSimport", "CSS: Import", "CSS: Import", false, false, true},
        {"aCSSwizSimple", "CSS: Create Selector", "CSS: Create Selector", false, false, true},
        {"aCSSwizClassId", "CSS: Create Selector", "CSS: Create Selector", false, false, true},
        {"aCSSwizContext", "CSS: Create Selector", "CSS: Create Selector", false, false, true},
        {"aCSSimportRule", "CSS: Import  Rule", "CSS: Import Rule", false, false, true},
        {"aCSSmediaRule", "CSS: Media Rule", "CSS: Media Rule", false, false, true},
        {"aCSSLayer", "CSS: Positioning", "CSS: Positioning", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Action);
        // Cleared for each case. Otherwise the file set by the previous wizard's Help would
        // satisfy the check below even if this button did nothing.
        shell.Main->HelpRouter1.SetHelpFile(QString());
        // Capturing by reference works here because the answer is used up by the Trigger below,
        // while the case is still in scope.
        shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *object) -> TModalResult {
            auto *dialog = qobject_cast<QDialog *>(object);
            if (!dialog)
                return mrCancel;
            dialog->show();
            EXPECT_EQ(dialog->windowTitle(), S(c.Caption));
            EXPECT_EQ(dialog->parent(), shell.Main);
            // Equal minimum and maximum mean that the user cannot resize the dialog.
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            auto *title = dialog->findChild<QLabel *>(S("lbTitle"));
            EXPECT_TRUE(title && title->text() == S(c.Title) && title->font().bold());
            auto *description = dialog->findChild<QLabel *>(S("lbDescription"));
            // A missing label and an empty one both count as having no description.
            EXPECT_EQ(description != nullptr && !description->text().isEmpty(), c.Description);
            EXPECT_EQ(dialog->findChild<QTabWidget *>() != nullptr, c.Tabs);
            auto *help = dialog->findChild<QPushButton *>(S("BitBtn1"));
            EXPECT_EQ(help != nullptr, c.Help);
            if (help)
                QTest::mouseClick(help, Qt::LeftButton);
            // Help leaves the dialog open, so Cancel has to end it, and its result is returned as
            // the answer.
            QTest::mouseClick(dialog->findChild<QPushButton *>(S("CancelButton")), Qt::LeftButton);
            return dialog->result();
        }));
        shell.Trigger(c.Action);
        // The colour dialog has no Help button, so for it the name must still be empty.
        EXPECT_EQ(shell.Main->HelpRouter1.HelpFile(), c.Help ? shell.ProfileFile(S("html40.chm")) : QString());
    }
    EXPECT_EQ(shell.LiveDialogs(), 0);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    shell.Active()->SetModified(false);
}

TEST(ContentWizardDialogs, BrowseButtonsWriteTheChosenFileWithTheirFilters)
{
    memotest::App();
    TScriptedPrompts prompts;
    // Without a shell the scripted prompts have to be installed by hand. The guard is declared
    // after them, so it is destroyed first and does not outlive the object it refers to.
    platform::TPromptsGuard guard{prompts};
    const QString file = S("/tmp/site/pics/x.gif");
    const char *picture = "Images (*.gif;*.jpg;*.jpeg)|*.gif;*.jpg;*.jpeg|All files|*.*";
    const char *css = "CSS (*.css)|*.css|All files|*.*";
    struct TBrowse {
        const char *Name;
        // Builds the dialog inside the loop, one at a time, and hands its ownership to the caller.
        std::function<std::unique_ptr<QDialog>()> Make;
        const char *Field;
        const char *Filter;
    };
    const TBrowse kinds[] = {
        {"list picture",
         [] {
             auto dialog = std::make_unique<TfrmList>(nullptr, nullptr);
             // The picture field is disabled for an ordered list, so the kind is switched before
             // browsing.
             dialog->rbUnordered->click();
             return std::unique_ptr<QDialog>(std::move(dialog));
         },
         "edImage", picture},
        {"table background", [] { return std::unique_ptr<QDialog>(new TfrmTable(nullptr, nullptr)); }, "edBackground",
         picture},
        {"style sheet link", [] { return std::unique_ptr<QDialog>(new TfrmCSSimportf(nullptr, nullptr)); },
         "edFilename", css},
        {"import rule", [] { return std::unique_ptr<QDialog>(new TfrmCSSimportrul(nullptr, nullptr)); }, "edFilename",
         css},
    };
    for (const TBrowse &kind : kinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<QDialog> dialog = kind.Make();
        dialog->show();
        auto *field = dialog->findChild<QLineEdit *>(S(kind.Field));
        auto *fullPath = dialog->findChild<QCheckBox *>(S("cbFullPath"));
        auto *browse = dialog->findChild<QPushButton *>(S("SpeedButton1"));
        ASSERT_TRUE(field && fullPath && browse);
        prompts.Add(TScriptedAnswer::Choose({file}));
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(prompts.Records().back().Request.Filter, S(kind.Filter));
        // With the full path box as it starts out, just the file name is kept:
        // /tmp/site/pics/x.gif becomes x.gif.
        EXPECT_EQ(field->text(), S("x.gif"));
        // The box acts on the next choice, so the same file is chosen again and now arrives with
        // its whole path.
        Click(fullPath);
        prompts.Add(TScriptedAnswer::Choose({file}));
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(field->text(), file);
        // A cancelled file dialog must not clear the field.
        prompts.Add(TScriptedAnswer::Cancel());
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(field->text(), file);
    }
    EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(QLatin1Char('\n')).toStdString();
}
