// The page setup dialog of the editor's printer: what it reads and writes, units, validation.

#include "PrintTestSupport.h"

#include "vxPageSetupEditor.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalStyles.h"

#include "ScriptedPrompts.h"
#include "vxPopupCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks how the page setup dialog and a printer object exchange settings. One test opens the
// dialog through the printer and plays the user with a scripted answer; the others build the
// dialog themselves, fill it with ReadFromPrinter and, where the result matters, store it with
// WriteToPrinter. Until that write, changes live in the dialog alone. Scripted prompts must be
// installed through their guard before anything that opens a dialog or message, and they are used
// up in order.
class PageSetup : public memotest::WithApp, public ::testing::Test {
protected:
    TvxSyntPrinter Printer;
    PageSetup()
    {
        printtest::NoSystemPrinter(Printer);
        // Half an inch is easy to follow through a change of units: 0.5 * 25.4 = 12.7 mm.
        Printer.SetMarginLeft(0.5);
        Printer.SetHeader(QStringLiteral("#Title#"));
        Printer.SetFooter(QStringLiteral("Page #Page#"));
        Printer.SetLineNumbersPos(TvxSyntPrinter::lnpOddRight);
    }
};

TEST_F(PageSetup, ReadsThePrinterAndWritesItBackOnOk)
{
    // The lambda acts while the dialog is open, and its return value is the button that closes it.
    // EXPECT_TRUE doesn't leave the function, and ASSERT can't be used where a value is returned,
    // so the null case needs its own return.
    TScriptedPrompts prompts{TScriptedAnswer::Act([](QObject *Dialog) {
        auto *dlg = qobject_cast<TPageSetupEditorDlg *>(Dialog);
        EXPECT_TRUE(dlg);
        if (!dlg)
            return mrCancel;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Page Setup"));
        EXPECT_EQ(dlg->CBUnits()->currentText(), QStringLiteral("Inch"));
        // Expected numbers are formatted with the system locale as the dialog's are, so the test
        // holds where the decimal sign is a comma.
        EXPECT_EQ(dlg->EditLeft()->text(), QLocale::system().toString(0.5));
        dlg->CBUnits()->setCurrentIndex(0);
        EXPECT_EQ(dlg->EditLeft()->text(), QLocale::system().toString(12.7)) << "0.5 inch in mm";
        EXPECT_TRUE(dlg->CheckWordWrap->isChecked());
        // The box is the inverse of mpBackColor: unchecked while backgrounds print, and ticking it
        // below clears the option.
        EXPECT_FALSE(dlg->CheckTransparent->isChecked()) << "backgrounds are printed";
        EXPECT_EQ(dlg->ComboBox3->currentIndex(), int(TvxSyntPrinter::lnpOddRight));
        EXPECT_EQ(dlg->ComboBox3->itemText(1), QStringLiteral("Left "));
        // Typed after the switch to millimetres, so it means 20 mm; MarginLeft is then read back
        // as 20 in the new units.
        dlg->EditLeft()->setText(QLocale::system().toString(20));
        dlg->CheckTransparent->setChecked(true);
        dlg->CheckBox1->setChecked(true);
        dlg->Colors()->setCurrentIndex(2);
        return mrOk;
    })};
    // Declared after prompts, so it is destroyed first and never outlives the script it refers to.
    platform::TPromptsGuard guard(prompts);
    EXPECT_TRUE(Printer.PageSetup());
    EXPECT_EQ(Printer.Units(), TvxCustomPrinter::puMM);
    EXPECT_NEAR(Printer.MarginLeft(), 20, 1e-9);
    EXPECT_FALSE(Printer.Options().testFlag(mpBackColor));
    EXPECT_TRUE(Printer.PrintSelection());
    EXPECT_EQ(Printer.ColorMode(), TvxCustomPrinter::cmBlackWhite);
    // The text went through the dialog's editor and comes back with a line break at its end,
    // although the fixture set it without one.
    EXPECT_EQ(Printer.Header(), QStringLiteral("#Title#\r\n"));
    EXPECT_EQ(Printer.Footer(), QStringLiteral("Page #Page#\r\n"));
    EXPECT_EQ(Printer.LineNumbersPos(), TvxSyntPrinter::lnpOddRight);

    TScriptedPrompts cancel{TScriptedAnswer::Act([](QObject *Dialog) {
        auto *dlg = qobject_cast<TPageSetupEditorDlg *>(Dialog);
        // The first run cleared mpBackColor. Unticking the box would set it again if Cancel wrote
        // anything, so the flag staying clear is a real check.
        if (dlg)
            dlg->CheckTransparent->setChecked(false);
        return mrCancel;
    })};
    platform::TPromptsGuard again(cancel);
    EXPECT_FALSE(Printer.PageSetup());
    EXPECT_FALSE(Printer.Options().testFlag(mpBackColor)) << "Cancel writes nothing";
}

TEST_F(PageSetup, AMarginThatIsNoNumberKeepsTheDialogOpenAndTheUnits)
{
    TPageSetupEditorDlg dlg;
    dlg.ReadFromPrinter(&Printer);
    // Two messages are expected, one from the refused change of units and one from accept, and
    // each needs its own answer.
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrOk), TScriptedAnswer::Button(mrOk)};
    platform::TPromptsGuard guard(prompts);
    dlg.EditTop()->setText(QStringLiteral("0.75"));
    dlg.WriteToPrinter(&Printer);
    EXPECT_NEAR(Printer.MarginTop(), 0.75, 1e-9) << "a point is taken whatever the locale";
    dlg.EditTop()->setText(QStringLiteral("wide"));
    // Index 1 is asked for, but the box returns to 2, the inch entry: "wide" can't be converted,
    // so units and margins stay as they were.
    dlg.CBUnits()->setCurrentIndex(1);
    EXPECT_EQ(dlg.CBUnits()->currentIndex(), 2) << "the change of units is refused";
    EXPECT_EQ(dlg.ShownUnits(), TvxCustomPrinter::puInch);
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // ASSERT, because the lines below index the second record.
    ASSERT_EQ(prompts.Records().size(), 2u);
    EXPECT_EQ(prompts.Records()[1].Text, QStringLiteral("Invalid value"));
    EXPECT_EQ(prompts.Records()[1].Caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts.Records()[1].Type, mtError);
}

TEST_F(PageSetup, FieldsAreFramedInTheHeaderEditor)
{
    TPageSetupEditorDlg dlg;
    Printer.SetHeader(QStringLiteral("Page #Page# of #Title#"));
    dlg.ReadFromPrinter(&Printer);
    TSyntaxMemo *memo = dlg.HeaderEditor();
    ASSERT_TRUE(memo->GetClientAnalyzer());
    // Styles are read by offset right after this, so the analysis has to be complete. In "Page
    // #Page# of #Title#" the first field covers offsets 5 to 10 and the second starts at 15.
    memo->GetClientAnalyzer()->CompleteAnalysis();
    // The null check turns an unstyled position into an empty name, so the test fails with a
    // message instead of crashing.
    EXPECT_EQ(memo->GetTokenStyleAt(6) ? memo->GetTokenStyleAt(6)->DisplayName() : QString(), QStringLiteral("Field"));
    EXPECT_FALSE(memo->GetTokenStyleAt(1)) << "plain text";
    EXPECT_EQ(memo->GetTokenStyleAt(15) ? memo->GetTokenStyleAt(15)->DisplayName() : QString(), QStringLiteral("Field"));
    memo->SetText(QStringLiteral("50 # off #Date#"));
    // The first # is at offset 3: offset 1 lies before it and offset 4 just behind it.
    memo->GetClientAnalyzer()->CompleteAnalysis();
    EXPECT_FALSE(memo->GetTokenStyleAt(1)) << "text before the first # stays plain";
    EXPECT_TRUE(memo->GetTokenStyleAt(4));
}

TEST_F(PageSetup, FontButtonsTakeTheFontChoosersChoice)
{
    TPageSetupEditorDlg dlg;
    dlg.ReadFromPrinter(&Printer);
    EXPECT_EQ(dlg.HeaderFontButton()->font().family(), Printer.FontHeader()->Name()) << "a button shows its font";
    // Answers are taken in the order of the clicks: the header font is chosen, the footer chooser
    // is cancelled, and Button3 gets size 7, which turns up as the line number font.
    TScriptedPrompts prompts{TScriptedAnswer::PickFont([](TFont &Font) {
                                 Font.SetName(QStringLiteral("DejaVu Serif"));
                                 Font.SetSize(14);
                                 Font.SetStyle(fsBold);
                             }),
                             TScriptedAnswer::Cancel(),
                             TScriptedAnswer::PickFont([](TFont &Font) { Font.SetSize(7); })};
    platform::TPromptsGuard guard(prompts);
    dlg.HeaderFontButton()->click();
    dlg.FooterFontButton()->click();
    dlg.Button3->click();
    // Before the write the choice already shows in the header editor and on its button; the
    // printer gets it from WriteToPrinter.
    EXPECT_EQ(dlg.HeaderEditor()->Font()->Name(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(dlg.HeaderFontButton()->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(dlg.FooterEditor()->Font()->Name(), QStringLiteral("Courier New"));
    dlg.WriteToPrinter(&Printer);
    EXPECT_EQ(Printer.FontHeader()->Name(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(Printer.FontHeader()->Size(), 14);
    EXPECT_TRUE(Printer.FontHeader()->Style().testFlag(fsBold));
    EXPECT_EQ(Printer.FontFooter()->Name(), QStringLiteral("Courier New")) << "cancelled: unchanged";
    EXPECT_EQ(Printer.FontLineNumders()->Size(), 7);
    EXPECT_EQ(prompts.Remaining(), 0u);
    EXPECT_TRUE(prompts.Problems().isEmpty());
}

TEST_F(PageSetup, TypingAHashOffersTheFieldsInTheEditorInUse)
{
    // Added before ReadFromPrinter, which gives the dialog its fields. The new one comes after the
    // five built-in ones, at index 5.
    Printer.Fields()->Add(QStringLiteral("FILE"));
    TPageSetupEditorDlg dlg;
    dlg.ReadFromPrinter(&Printer);
    TAutoCompletePopup *popup = dlg.FieldPopup();
    EXPECT_EQ(popup->objectName(), QStringLiteral("AutoCompletePopup1"));
    EXPECT_EQ(popup->Items()->ToStringList(), QStringList({QStringLiteral("#PAGE#"), QStringLiteral("#TITLE#"),
                                                           QStringLiteral("#DATE#"), QStringLiteral("#TIME#"),
                                                           QStringLiteral("#DATETIME#"), QStringLiteral("#FILE#")}));
    EXPECT_EQ(popup->DisplayItems()->Get(5), QStringLiteral("FILE"));
    popup->SetDelay(0);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Reads the rows on display, which shrink with the filter, not the full Items list.
    const auto shown = [popup] {
        QStringList items;
        for (int i = 0; i < popup->GetListBox()->Count(); ++i)
            items << popup->GetItemText(i);
        return items;
    };
    for (TSyntaxMemo *memo : {dlg.HeaderEditor(), dlg.FooterEditor()}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        memo->SetText(QString());
        memo->activateWindow();
        memo->setFocus();
        // Focus may arrive some time after the request. Keys sent earlier could miss the link
        // between popup and editor that the next line checks.
        ASSERT_TRUE(memotest::WaitFor([memo] { return memo->hasFocus(); }, 5000));
        EXPECT_EQ(popup->SyntMemo(), memo) << "the popup serves the editor in use";
        QTest::keyClicks(memo, QStringLiteral("Page #"));
        ASSERT_TRUE(memotest::WaitFor([popup] { return popup->IsShowing(); }, 5000));
        EXPECT_EQ(shown().mid(0, 5), QStringList({QStringLiteral("#PAGE#"), QStringLiteral("#TITLE#"),
                                                 QStringLiteral("#DATE#"), QStringLiteral("#TIME#"),
                                                 QStringLiteral("#DATETIME#")}));
        // The # counts as part of the word, so the filter is now "#DA" and two entries remain.
        // Return takes the first, and no line break gets into the text.
        QTest::keyClicks(memo, QStringLiteral("DA"));
        EXPECT_EQ(shown(), QStringList({QStringLiteral("#DATE#"), QStringLiteral("#DATETIME#")}));
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_FALSE(popup->IsShowing());
        EXPECT_EQ(memo->GetLines()->GetTextStr(), QStringLiteral("Page #DATE#")) << "the typed \"#DA\" is replaced";
    }
}

} // namespace
