// The find and replace forms as the find components show them: every option in and out of its
// control, the OK rules, the history, AutoFill, and the search commands of an editor driven
// through the real forms offscreen.

#include "InputTestSupport.h"
#include "SyntMemoTestSupport.h"

#include "vxFReplDlg.h"
#include "vxFTextDlg.h"
#include "vxSyntDlg.h"

#include "ScriptedPrompts.h"
#include "vxMemoStrings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns a closed dialog's result into the modal result a scripted answer must return.
// QDialog::Rejected is 0, so it is mapped to mrCancel; other codes such as mrOk or mrAll pass
// through unchanged.
TModalResult ResultOf(QDialog *Dialog)
{
    const int result = Dialog->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// Finds a check box, radio button or push button by its exact text, ampersand included, so
// "Global" would not match "&Global". With no match the test is marked failed but goes on, and the
// caller gets nullptr.
QAbstractButton *ButtonOf(QDialog *Form, const QString &Text)
{
    for (QAbstractButton *button : Form->findChildren<QAbstractButton *>())
        if (button->text() == Text)
            return button;
    ADD_FAILURE() << "no button " << Text.toStdString();
    return nullptr;
}

// Clicks near the left edge at mid-height instead of the default centre: check boxes and radio
// buttons react only over their mark and label, and on a widget much wider than its label a click
// in the middle would miss.
void Click(QDialog *Form, const QString &Text)
{
    if (QAbstractButton *button = ButtonOf(Form, Text))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// Clears and types with key events rather than setting the text, so the form reacts as it would to
// a user. An empty Text just leaves the field cleared.
void TypeText(QComboBox *Combo, const QString &Text)
{
    Combo->lineEdit()->selectAll();
    QTest::keyClick(Combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(Combo->lineEdit(), Text);
}

// Each option and the control that shows it: a check box is checked, a radio button selected.
struct TOptionRow {
    TSearchOption Option;
    const char *Control;
    TSearchOptions Also; // what must be on for the control to be usable
    bool ReplaceOnly;
};
const TOptionRow OptionRows[] = {
    {ftCaseSensitive, "&Case sensitive", {}, false},
    {ftWholeWordOnly, "&Whole words only", {}, false},
    {ftBackward, "&Backward", {}, false},
    {ftSelectedText, "&Selected text", {}, false},
    {ftEntireScope, "&Entire scope", {}, false},
    {ftRegularExpr, "Reg&ular expressions", {}, false},
    {ftPromtOnReplace, "&Prompt on replace", {}, true},
    {ftReplaceTemplate, "Replace &with template", ftRegularExpr, true},
};
// The other halves of the three either-or choices: each is selected exactly when ftBackward,
// ftSelectedText or ftEntireScope, in that order, is off.
const char *OffControls[] = {"Forwar&d", "&Global", "&From cursor"};

// Fixture with both dialogs attached to one editor holding "alpha beta alpha", where the first
// "alpha" covers offsets 0 to 5 and "beta" 6 to 10. A test sets up a dialog, queues through OnForm
// what the user does, then calls ShowDialog, which runs that action on the real form; afterwards
// it can read the dialog's flags, texts and histories.
class FindForms : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TSyntFindDialog Find;
    TSyntReplaceDialog Replace;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    void SetUp() override
    {
        Memo.GetLines()->SetTextStr(QStringLiteral("alpha beta alpha"));
        Find.SetControl(&Memo);
        Replace.SetControl(&Memo);
    }
    // The next form shown runs Action and closes as the action left it.
    void OnForm(std::function<void(QDialog *)> Action)
    {
        // Action is copied into the answer because it runs later, when ShowDialog opens the form.
        // Actions that capture test locals by reference therefore need ShowDialog called while
        // those locals are alive.
        Prompts.Add(TScriptedAnswer::Act([Action](QObject *Object) {
            auto *form = static_cast<QDialog *>(Object);
            form->show();
            Action(form);
            return ResultOf(form);
        }));
    }
    void ExpectNoProblems() { EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString(); }
};

// Tests each option both ways: flags to controls on a form that is then rejected, and a click to
// flags on a form closed with OK.
TEST_F(FindForms, EveryOptionGoesIntoItsControlAndComesBack)
{
    for (TSyntFindDialog *dialog : {&Find, static_cast<TSyntFindDialog *>(&Replace)}) {
        const bool replace = dialog == &Replace;
        // With AutoFill on, the word at the caret would replace "x" and the scope and origin would
        // be reset, so the rows for ftSelectedText and ftEntireScope would fail.
        dialog->SetAutoFill(false);
        dialog->SetFindText(QStringLiteral("x"));
        for (const TOptionRow &row : OptionRows) {
            if (row.ReplaceOnly && !replace)
                continue;
            const std::string label = std::string(replace ? "replace " : "find ") + row.Control;
            // Filling: only the row's control shows "on".
            dialog->SetFlags(row.Option | row.Also);
            OnForm([&](QDialog *Form) {
                for (const TOptionRow &other : OptionRows) {
                    if (other.ReplaceOnly && !replace)
                        continue;
                    auto *button = ButtonOf(Form, QString::fromUtf8(other.Control));
                    ASSERT_TRUE(button) << label;
                    EXPECT_EQ(button->isChecked(), other.Option == row.Option || row.Also.testFlag(other.Option))
                        << label << " shows " << other.Control;
                }
                for (const char *off : OffControls) {
                    const bool on = (QString::fromUtf8(off) == u"Forwar&d" && row.Option != ftBackward)
                                    || (QString::fromUtf8(off) == u"&Global" && row.Option != ftSelectedText)
                                    || (QString::fromUtf8(off) == u"&From cursor" && row.Option != ftEntireScope);
                    EXPECT_EQ(ButtonOf(Form, QString::fromUtf8(off))->isChecked(), on) << label << " shows " << off;
                }
                Form->reject();
            });
            dialog->ShowDialog();
            // Reading: clicking the row's control (after what it needs) gives exactly its flags.
            dialog->SetFlags({});
            OnForm([&](QDialog *Form) {
                // The template box is disabled until regular expressions are on, so without this
                // click first the click on it would do nothing.
                if (row.Also)
                    Click(Form, QStringLiteral("Reg&ular expressions"));
                Click(Form, QString::fromUtf8(row.Control));
                Click(Form, QStringLiteral("&OK"));
            });
            EXPECT_EQ(dialog->ShowDialog(), mrOk) << label;
            EXPECT_EQ(dialog->Flags(), row.Option | row.Also) << label;
        }
        // A cancelled form reads nothing back.
        dialog->SetFlags(ftCaseSensitive);
        OnForm([](QDialog *Form) {
            Click(Form, QStringLiteral("&Whole words only"));
            TypeText(static_cast<TFindTextDlg *>(Form)->TextCombo(), QStringLiteral("other"));
            Click(Form, QStringLiteral("&Cancel"));
        });
        EXPECT_EQ(dialog->ShowDialog(), mrCancel);
        EXPECT_EQ(dialog->Flags(), TSearchOptions(ftCaseSensitive));
        EXPECT_EQ(dialog->FindText(), QStringLiteral("x"));
    }
    ExpectNoProblems();
}

// Checks that OK and the all button are usable only while the search text is not empty, and that
// the form itself also refuses a blank text when the buttons are bypassed.
TEST_F(FindForms, OKFollowsTheTextAndAnEmptyTextIsRefused)
{
    Find.SetAutoFill(false);
    Find.SetFindText(QString());
    OnForm([this](QDialog *Form) {
        auto *form = static_cast<TFindTextDlg *>(Form);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Find Text"));
        EXPECT_FALSE(form->OKButton()->isEnabled());
        EXPECT_FALSE(form->AllButton()->isEnabled());
        QTest::keyClicks(form->TextCombo()->lineEdit(), QStringLiteral("b"));
        EXPECT_TRUE(form->OKButton()->isEnabled());
        EXPECT_TRUE(form->AllButton()->isEnabled());
        QTest::keyClick(form->TextCombo()->lineEdit(), Qt::Key_Backspace);
        EXPECT_FALSE(form->OKButton()->isEnabled());
        EXPECT_FALSE(form->AllButton()->isEnabled());
        // Queued from inside the running action, because the warning comes up during the done call
        // below, nested in the form's own answer.
        Prompts << mrOk; // the warning
        form->done(mrOk); // as an Enter would, were the button not greyed
        EXPECT_TRUE(form->isVisible()) << "the refused OK keeps the form open";
        EXPECT_EQ(Prompts.Messages(), QStringList{QStringLiteral("The search string can not be blank.")});
        EXPECT_EQ(Prompts.Records().back().Type, mtWarning);
        QTest::keyClicks(form->TextCombo()->lineEdit(), QStringLiteral("beta"));
        QTest::keyClick(form->TextCombo()->lineEdit(), Qt::Key_Return);
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_EQ(Find.ShowDialog(), mrOk);
    EXPECT_EQ(Find.FindText(), QStringLiteral("beta"));
    ExpectNoProblems();
}

TEST_F(FindForms, AutoFillTakesTheSelectionOrTheWordAtTheCaret)
{
    // A word at the caret: the flags' scope and origin give way to Global and From cursor.
    Find.SetFlags(ftSelectedText | ftEntireScope | ftCaseSensitive);
    Memo.SetCaretOffset(7);
    OnForm([](QDialog *Form) {
        auto *form = static_cast<TFindTextDlg *>(Form);
        EXPECT_EQ(form->Text(), QStringLiteral("beta"));
        // Index 0 is "&Global" here and "&From cursor" below, although the flags set above asked
        // for index 1 in both groups; ftCaseSensitive is not touched by AutoFill.
        EXPECT_EQ(form->ScopeGroup()->ItemIndex(), 0);
        EXPECT_EQ(form->OriginGroup()->ItemIndex(), 0);
        EXPECT_TRUE(form->Option(ftCaseSensitive));
        form->reject();
    });
    Find.ShowDialog();

    // Selects the first "alpha". With no flags set, index 1 in both groups ("&Selected text" and
    // "&Entire scope") can come only from the selection.
    Memo.SetSelection(0, 5, true);
    Find.SetFlags({});
    OnForm([](QDialog *Form) {
        auto *form = static_cast<TFindTextDlg *>(Form);
        EXPECT_EQ(form->Text(), QStringLiteral("alpha"));
        EXPECT_EQ(form->ScopeGroup()->ItemIndex(), 1);
        EXPECT_EQ(form->OriginGroup()->ItemIndex(), 1);
        form->reject();
    });
    Find.ShowDialog();

    // Off: the last search text and the flags as they are.
    Find.SetAutoFill(false);
    Find.SetFindText(QStringLiteral("last"));
    // The test has not cleared the selection of "alpha", so "last" and index 0 show that the
    // editor no longer fills the form.
    OnForm([](QDialog *Form) {
        auto *form = static_cast<TFindTextDlg *>(Form);
        EXPECT_EQ(form->Text(), QStringLiteral("last"));
        EXPECT_EQ(form->ScopeGroup()->ItemIndex(), 0);
        form->reject();
    });
    Find.ShowDialog();
    ExpectNoProblems();
}

// Reading a form puts its text at the front of the history and removes an older entry equal to it
// apart from case: "BAR" typed over {Foo, bar} gives {BAR, Foo}, with the new spelling kept.
TEST_F(FindForms, ReadingMovesTheTextsToTheTopOfTheirHistories)
{
    Replace.SetAutoFill(false);
    Replace.SetHistory({QStringLiteral("Foo"), QStringLiteral("bar")});
    Replace.SetReplaceHistory({QStringLiteral("one")});
    OnForm([](QDialog *Form) {
        auto *form = static_cast<TReplaceTextDlg *>(Form);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Replace Text"));
        ASSERT_EQ(form->TextCombo()->count(), 2);
        EXPECT_EQ(form->TextCombo()->itemText(0), QStringLiteral("Foo"));
        EXPECT_EQ(form->ReplaceCombo()->itemText(0), QStringLiteral("one"));
        TypeText(form->TextCombo(), QStringLiteral("BAR"));
        TypeText(form->ReplaceCombo(), QStringLiteral("two"));
        Click(form, QStringLiteral("&OK"));
    });
    Replace.ShowDialog();
    EXPECT_EQ(Replace.History(), (QStringList{QStringLiteral("BAR"), QStringLiteral("Foo")}));
    EXPECT_EQ(Replace.ReplaceText(), QStringLiteral("two"));
    EXPECT_EQ(Replace.ReplaceHistory(), (QStringList{QStringLiteral("two"), QStringLiteral("one")}));
    ExpectNoProblems();
}

// Starts once with regular expressions off and once on, and clicks the box twice: the template box
// goes disabled, enabled, disabled in the first run and the reverse in the second.
TEST_F(FindForms, TemplateFollowsRegularExpressionsAndReplaceAllAnswersAll)
{
    Replace.SetAutoFill(false);
    Replace.SetFindText(QStringLiteral("a"));
    for (const TSearchOptions flags : {TSearchOptions(), TSearchOptions(ftRegularExpr)}) {
        Replace.SetFlags(flags);
        OnForm([flags](QDialog *Form) {
            QAbstractButton *regExpr = ButtonOf(Form, QStringLiteral("Reg&ular expressions"));
            QAbstractButton *withTemplate = ButtonOf(Form, QStringLiteral("Replace &with template"));
            EXPECT_EQ(withTemplate->isEnabled(), flags.testFlag(ftRegularExpr));
            QTest::mouseClick(regExpr, Qt::LeftButton, {}, QPoint(4, regExpr->height() / 2));
            EXPECT_EQ(withTemplate->isEnabled(), !flags.testFlag(ftRegularExpr));
            QTest::mouseClick(regExpr, Qt::LeftButton, {}, QPoint(4, regExpr->height() / 2));
            EXPECT_EQ(withTemplate->isEnabled(), flags.testFlag(ftRegularExpr));
            EXPECT_FALSE(ButtonOf(Form, QStringLiteral("Replace &All"))->isHidden());
            Click(Form, QStringLiteral("Replace &All"));
        });
        EXPECT_EQ(Replace.ShowDialog(), mrAll);
    }
    ExpectNoProblems();
}

// ---- End to end on a shown editor -------------------------------------------------------------------

class FindFormsInEditor : public inputtest::ShownMemo {
protected:
    TSyntFindDialog Find;
    TSyntReplaceDialog Replace;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    void SetUp() override
    {
        // The base set-up comes first so that the editor is ready when both dialogs are attached.
        // Ctrl+F in the test below then works through Find itself, as the history read from it
        // shows.
        inputtest::ShownMemo::SetUp();
        Find.SetControl(Memo);
        Replace.SetControl(Memo);
    }
    // Search marks as start and end offsets, the end being one past the last character: "two" at
    // offset 4 gives {4, 7}.
    QList<QPair<int, int>> Marks()
    {
        QList<QPair<int, int>> list;
        for (int i = 0; i < Memo->SearchMarks().GetCount(); ++i)
            list.append({Memo->SearchMarks().GetItems(i)->StartPos, Memo->SearchMarks().GetItems(i)->EndPos});
        return list;
    }
    void OnForm(std::function<void(TFindTextDlg *)> Action)
    {
        Prompts.Add(TScriptedAnswer::Act([Action](QObject *Object) {
            auto *form = static_cast<TFindTextDlg *>(Object);
            form->show();
            Action(form);
            return ResultOf(form);
        }));
    }
};

// The steps run in sequence on one editor, each building on what the one before left. In "one two
// one two one" the words start at 0, 4, 8, 12 and 16.
TEST_F(FindFormsInEditor, CtrlFSearchAllF3AndCtrlRReplaceAll)
{
    Text("one two one two one");
    Memo->SetCaretOffset(0);
    QString seenObject;
    OnForm([&](TFindTextDlg *Form) {
        seenObject = Form->objectName();
        EXPECT_EQ(Form->Text(), QStringLiteral("one")) << "the word at the caret";
        TypeText(Form->TextCombo(), QStringLiteral("two"));
        QTest::mouseClick(Form->AllButton(), Qt::LeftButton);
    });
    // The key click returns only after the queued action has closed the form, so the checks can
    // follow directly. seenObject would still be empty had no form come up.
    QTest::keyClick(Memo, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(seenObject, QStringLiteral("FindTextDlg"));
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{4, 7}, {12, 15}}));
    EXPECT_EQ(Memo->GetCaretOffset(), 7);
    EXPECT_EQ(Find.History(), QStringList{QStringLiteral("two")});

    // No form is queued: F3 reuses "two" from offset 7, finds it at 12 to 15, and its single mark
    // replaces the earlier two.
    QTest::keyClick(Memo, Qt::Key_F3);
    EXPECT_EQ(Memo->GetCaretOffset(), 15) << "F3 finds the next";
    EXPECT_EQ(Marks(), (QList<QPair<int, int>>{{12, 15}}));

    // Replace All with a prompt, answered All at the first question.
    Memo->SetCaretOffset(0);
    OnForm([](TFindTextDlg *Form) {
        auto *form = static_cast<TReplaceTextDlg *>(Form);
        EXPECT_EQ(form->objectName(), QStringLiteral("ReplaceTextDlg"));
        TypeText(form->TextCombo(), QStringLiteral("one"));
        TypeText(form->ReplaceCombo(), QStringLiteral("1"));
        Click(form, QStringLiteral("&Prompt on replace"));
        QTest::mouseClick(form->AllButton(), Qt::LeftButton);
    });
    // Used after the form's answer: it replies to the question about the first "one", and the
    // other two are replaced without asking, so just one message is recorded.
    Prompts << mrAll;
    QTest::keyClick(Memo, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("1 two 1 two 1"));
    ASSERT_EQ(Prompts.Messages(), QStringList{QStringLiteral("Replace this occurence of 'one'?")});
    EXPECT_TRUE(Replace.Flags().testFlag(ftPromtOnReplace));

    // Cancel: nothing searched, nothing said.
    const int caret = Memo->GetCaretOffset();
    OnForm([](TFindTextDlg *Form) {
        TypeText(Form->TextCombo(), QStringLiteral("zzz"));
        QTest::mouseClick(Form->CancelButton(), Qt::LeftButton);
    });
    QTest::keyClick(Memo, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Memo->GetCaretOffset(), caret);
    EXPECT_EQ(Find.FindText(), QStringLiteral("two"));
    // The one message is the replace question from before, so the cancelled search added none.
    EXPECT_EQ(Prompts.Messages().size(), 1);
    EXPECT_EQ(Prompts.Remaining(), 0u);
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

} // namespace

namespace {

// What Tab walks through from the search text, by object name or text, up to the first button.
QStringList TabWalk(QDialog *Form)
{
    Form->show();
    Form->activateWindow();
    // Tab moves the focus only in an active window. If the window does not become active, the
    // marker returned makes the comparison fail with a readable reason.
    if (!QTest::qWaitForWindowActive(Form))
        return {QStringLiteral("not active")};
    static_cast<TFindTextDlg *>(Form)->TextCombo()->setFocus();
    QStringList walk;
    // The limit ends the walk if Tab circles without meeting a push button; the longest list
    // expected has 11 entries.
    for (int i = 0; i < 20; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        QWidget *named = qobject_cast<QComboBox *>(focus->parentWidget()) ? focus->parentWidget() : focus;
        auto *button = qobject_cast<QAbstractButton *>(named);
        walk << (button ? button->text() : named->objectName());
        if (qobject_cast<QPushButton *>(named))
            break;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return walk;
}

TEST(FindFormsTabOrder, TabFollowsTheFormFromTheTextsToTheButtons)
{
    // Qt needs its application object before a widget is built, and this test has no fixture to
    // see to that.
    memotest::App();
    TReplaceTextDlg replace;
    // Tab skips disabled widgets: the template box needs regular expressions on, and OK needs a
    // text, to appear in the walk.
    replace.SetOption(ftRegularExpr, true);
    replace.SetText(QStringLiteral("x"));
    // Each radio pair shows up once, because Tab stops only at the selected button of an exclusive
    // group.
    EXPECT_EQ(TabWalk(&replace),
              (QStringList{QStringLiteral("cbFindText"), QStringLiteral("cbReplaceText"), QStringLiteral("&Case sensitive"),
                           QStringLiteral("&Whole words only"), QStringLiteral("Reg&ular expressions"),
                           QStringLiteral("&Prompt on replace"), QStringLiteral("Replace &with template"),
                           QStringLiteral("Forwar&d"), QStringLiteral("&Global"), QStringLiteral("&From cursor"),
                           QStringLiteral("&OK")}));
    TFindTextDlg find;
    find.SetText(QStringLiteral("x"));
    EXPECT_EQ(TabWalk(&find),
              (QStringList{QStringLiteral("cbFindText"), QStringLiteral("&Case sensitive"), QStringLiteral("&Whole words only"),
                           QStringLiteral("Reg&ular expressions"), QStringLiteral("Forwar&d"), QStringLiteral("&Global"),
                           QStringLiteral("&From cursor"), QStringLiteral("&OK")}));
}

} // namespace
