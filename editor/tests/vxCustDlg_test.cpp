// "Syntax Highlighting" on the shipped PHP lexer and "Styles Collection", as a user meets them,
// offscreen: clicks in the sample, edits shown at once, OK and Cancel.

#include "AnalysisTestSupport.h"

#include "vxColorCombo.h"
#include "vxCustDlg.h"
#include "vxStlDlg.h"
#include "vxsnColEdit.h"
#include "vxsnStyleEdit.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalLexer.h"

#include "ComponentWriter.h"
#include "ScriptedPrompts.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads the result the closing click left in the dialog, so call it only after OK or Cancel has
// been clicked. Rejected becomes mrCancel; every other code passes through unchanged as the modal
// result.
TModalResult ResultOf(QObject *Dialog)
{
    const int result = static_cast<QDialog *>(Dialog)->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// Selects an entry the way a keyboard user would, since setCurrentIndex alone does not emit the
// combo's user-driven activated signal. The neighbour is set first, then one key press lands on
// the target: Index 5 sets 4 and presses Down, Index 0 sets 1 and presses Up. A name that findText
// misses arrives as -1 and ends on entry 0, so the caller's later colour check has to notice it.
void Pick(QComboBox *Combo, int Index)
{
    Combo->setCurrentIndex(Index > 0 ? Index - 1 : Index + 1);
    QTest::keyClick(Combo, Index > 0 ? Qt::Key_Down : Qt::Key_Up);
}

struct SyntDlgTest : memotest::WithApp, ::testing::Test {
    std::unique_ptr<TSyntaxManager> Manager = std::make_unique<TSyntaxManager>(nullptr);
    // Points into Manager, which must outlive it. It stays null if the library holds no lexer
    // named PHP, so tests assert it before use.
    TSyntAnalyzer *Php = nullptr;
    TScriptedPrompts Prompts;
    // Declared after Prompts because it refers to it: members are destroyed in reverse order, so
    // the guard goes first.
    platform::TPromptsGuard Guard{Prompts};

    SyntDlgTest()
    {
        Manager->LoadFromFile(synttest::LibraryFile());
        // The loop has no break, so if two lexers bore this name the last one would be used.
        for (int i = 0; i < Manager->AnalyzerCount(); ++i)
            if (Manager->Analyzers(i)->LexerName() == QStringLiteral("PHP"))
                Php = Manager->Analyzers(i);
        InstallCustomizeStylesHook();
        InstallCustomizeStyleSetHook();
    }
    ~SyntDlgTest() override
    {
        // The hooks are reached through a global accessor and outlive the fixture, so they are
        // reset here to keep one test from affecting the next.
        LexerDialogHooks().CustomizeStyles = nullptr;
        LexerDialogHooks().CustomizeStyleSet = nullptr;
    }

    // The first text offset whose token style satisfies Want, or -1.
    template <class Pred>
    static int FindOffset(TSyntaxMemo *Sample, Pred Want)
    {
        const int length = int(Sample->GetText().size());
        for (int pos = 0; pos < length; ++pos) {
            if (Sample->GetText().at(pos).isSpace())
                continue;
            // Want also receives null, where a character has no style, so a predicate must test
            // the pointer before using it.
            if (Want(Sample->GetTokenStyleAt(pos)))
                return pos;
        }
        return -1;
    }
    static void ClickAt(TSyntaxMemo *Sample, int Pos)
    {
        // The offset moves the click off the character's edge and into its cell: a caret pixel of
        // (40, 16) is clicked at (42, 19). The event goes to the viewport, which is where a
        // scrolling widget takes its mouse input.
        const QPoint pixel = Sample->CaretPosToPixel(Sample->PosToCaret(Pos)) + QPoint(2, 3);
        QTest::mouseClick(Sample->viewport(), Qt::LeftButton, {}, pixel);
    }
};

TEST_F(SyntDlgTest, AClickInTheSampleSelectsTheStyleAndLeavesTheCaret)
{
    ASSERT_NE(Php, nullptr);
    ASSERT_GT(Php->SampleText()->Count(), 0);
    // The steps are queued before CustomizeStyles opens the dialog further down. They may capture
    // locals by reference because they run during that call, while the test's frame is still
    // alive.
    Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        auto *dialog = static_cast<TCustomSyntDlg *>(Object);
        dialog->show();
        TSyntaxMemo *sample = dialog->Sample();
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lbElement"));
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(list->count(), Php->Formats()->Count());
        EXPECT_FALSE(dialog->findChild<QComboBox *>(QStringLiteral("cbFormatType"))->isEnabled());
        // The searches below read token styles, so the sample has to be analysed first.
        EXPECT_TRUE(memotest::Analyzed(*sample));
        // A token styled by the lexer's own styles (others come from its sub-lexers).
        TStylesCollection *own = sample->SyntaxAnalyzer()->Formats();
        // Index 0 is excluded because row 0 is already current; a click on that style would prove
        // nothing about the selection moving.
        const int styled = FindOffset(sample, [&](TSyntaxFormat *Style) {
            return Style && Style->Collection() == own && Style->Index() > 0;
        });
        // A token of a sub-lexer's style is no entry of the list.
        const int foreign =
            FindOffset(sample, [&](TSyntaxFormat *Style) { return Style && Style->Collection() != own; });
        EXPECT_GE(styled, 0);
        // An ordinary click in a memo would move the caret and drop the selection. Starting with
        // three selected characters makes either effect visible in the checks after the click.
        sample->SetSelection(0, 3);
        const QPoint caret = sample->CaretPos();
        TSyntaxFormat *style = sample->GetTokenStyleAt(styled);
        ClickAt(sample, styled);
        EXPECT_EQ(list->currentItem()->text(), style->DisplayName());
        EXPECT_EQ(sample->CaretPos(), caret);
        EXPECT_EQ(sample->SelLength(), 3);

        const int plain = FindOffset(sample, [](TSyntaxFormat *Style) { return Style == nullptr; });
        // Neither position belongs to a list entry, so the row chosen by the earlier click must
        // stay current. An offset of -1 means the sample has no such token, and that case is
        // skipped.
        for (int pos : {plain, foreign}) {
            if (pos < 0)
                continue;
            ClickAt(sample, pos);
            EXPECT_EQ(list->currentItem()->text(), style->DisplayName()) << pos;
        }
        // Ensures the loop tested something: offsets -1 and 57 give 57 and pass, while two misses
        // give -1 and fail.
        EXPECT_GE(std::max(plain, foreign), 0);
        EXPECT_EQ(sample->CaretPos(), caret);

        // An edit reaches the style the sample paints with at once.
        auto *bg = dialog->findChild<TColorCombo *>(QStringLiteral("cbBgColor"));
        Pick(bg, bg->findText(QStringLiteral("Yellow")));
        EXPECT_EQ(sample->GetTokenStyleAt(styled)->BgColor(), clYellow);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        return ResultOf(dialog);
    }));
    EXPECT_TRUE(Php->CustomizeStyles());
    int yellow = 0;
    // Each comparison adds 0 or 1. The check asks for at least one, since other styles may be
    // yellow as well.
    for (int i = 0; i < Php->Formats()->Count(); ++i)
        yellow += Php->Formats()->GetItems(i)->BgColor() == clYellow;
    EXPECT_GE(yellow, 1);
    EXPECT_TRUE(Prompts.Problems().isEmpty());
}

TEST_F(SyntDlgTest, CancelLeavesTheLexerByteIdentical)
{
    ASSERT_NE(Php, nullptr);
    // The lexer's whole written form is kept, so a change to any stored property would show, not
    // just the two edited below. The later call must pass the same Manager for the texts to be
    // comparable.
    const QByteArray before = platform::WriteComponentText(Php, Manager.get());
    Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        auto *dialog = static_cast<TCustomSyntDlg *>(Object);
        dialog->show();
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lbElement"));
        list->setCurrentRow(2);
        auto *bold = dialog->findChild<QCheckBox *>(QStringLiteral("chBold"));
        // A check box reacts only over its indicator and label, so the click goes near the left
        // edge; the centre of a wide box could miss.
        QTest::mouseClick(bold, Qt::LeftButton, {}, QPoint(6, bold->height() / 2));
        auto *bg = dialog->findChild<TColorCombo *>(QStringLiteral("cbBgColor"));
        Pick(bg, bg->findText(QStringLiteral("Aqua")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
        return ResultOf(dialog);
    }));
    EXPECT_FALSE(Php->CustomizeStyles());
    EXPECT_EQ(platform::WriteComponentText(Php, Manager.get()), before);
}

TEST_F(SyntDlgTest, StylesCollectionEditsACopyAndShowsPanelsAsAsked)
{
    TSyntStyles styles;
    for (const char *name : {"Warm", "Cold"})
        styles.Styles()->Add()->SetDisplayName(QString::fromLatin1(name));
    const QByteArray before = platform::WriteComponentText(&styles);

    Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        auto *dialog = static_cast<QDialog *>(Object);
        dialog->show();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Styles Collection"));
        // Customize(false) asks for the dialog without its editing controls; the second run passes
        // true and expects the New button to be visible.
        EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("btnNew"))->isVisible());
        EXPECT_FALSE(dialog->findChild<QWidget *>(QStringLiteral("edName"))->isVisible());
        EXPECT_EQ(dialog->findChild<TSyntStyleFrame *>()->Format()->DisplayName(), QStringLiteral("Warm"));
        auto *bg = dialog->findChild<TColorCombo *>(QStringLiteral("cbBgColor"));
        Pick(bg, bg->findText(QStringLiteral("Lime")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
        return ResultOf(dialog);
    }));
    EXPECT_FALSE(styles.Customize(false));
    // The Lime pick was made on the first style, so equal text shows that the edit never reached
    // the caller's collection.
    EXPECT_EQ(platform::WriteComponentText(&styles), before);

    Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        auto *dialog = static_cast<QDialog *>(Object);
        dialog->show();
        auto *newItem = dialog->findChild<QPushButton *>(QStringLiteral("btnNew"));
        EXPECT_TRUE(newItem->isVisible());
        auto *bg = dialog->findChild<TColorCombo *>(QStringLiteral("cbBgColor"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnDeleteAll")), Qt::LeftButton);
        // No style selected: the style frame goes with the other neighbours, OK and Cancel stay.
        EXPECT_FALSE(bg->isEnabled());
        EXPECT_FALSE(dialog->findChild<QWidget *>(QStringLiteral("chHidden"))->isEnabled());
        EXPECT_TRUE(dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->isEnabled());
        EXPECT_TRUE(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->isEnabled());
        QTest::mouseClick(newItem, Qt::LeftButton);
        EXPECT_TRUE(bg->isEnabled());
        // Delete All has emptied the list, so the new entry gets the first generated name and is
        // selected at once, which is why the frame shows it.
        EXPECT_EQ(dialog->findChild<TSyntStyleFrame *>()->Format()->DisplayName(), QStringLiteral("Style 1"));
        Pick(bg, bg->findText(QStringLiteral("Lime")));
        // findChild matches names case-sensitively: this dialog's button is btnOK, while the
        // syntax dialog's is btnOk.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        return ResultOf(dialog);
    }));
    EXPECT_TRUE(styles.Customize(true));
    // Warm and Cold are gone and only the added style remains, so OK carried over the deletion as
    // well as the addition.
    ASSERT_EQ(styles.Styles()->Count(), 1);
    EXPECT_EQ(styles.Styles()->GetItems(0)->DisplayName(), QStringLiteral("Style 1"));
    EXPECT_EQ(styles.Styles()->GetItems(0)->BgColor(), clLime);
    EXPECT_TRUE(Prompts.Problems().isEmpty());
}

} // namespace
