// "Auto Replace Items" as a user meets it, offscreen: the options and the items shown, what
// reaches the tool on OK and Cancel, and the highlighting of the items editor.

#include "SyntMemoTestSupport.h"

#include "vxAutoReplDlg.h"
#include "vxAutoReplace.h"
#include "vxMemoStrings.h"
#include "vxToolDialogs.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalTokenRules.h"

#include "ScriptedPrompts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Object names the check boxes are looked up by in the dialog. The OK and Cancel tests click all
// four, so each option flips from the state the dialog opened with.
const char *const Boxes[] = {"cbEnabled", "cbIgnoreCase", "cbMaintainCase", "cbCaseConsistency"};

// A missing box is recorded as a failure and null comes back. The check is an EXPECT because
// gtest's ASSERT macros work only in functions that return void.
QCheckBox *Box(QObject *Dialog, const char *Name)
{
    auto *box = Dialog->findChild<QCheckBox *>(QLatin1String(Name));
    EXPECT_NE(box, nullptr) << Name;
    return box;
}

// The ASSERT leaves only this function, so a caller carries on after a missing button, with the
// failure recorded.
void Click(QObject *Dialog, const char *Name)
{
    auto *button = Dialog->findChild<QPushButton *>(QLatin1String(Name));
    ASSERT_NE(button, nullptr) << Name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Translates how the dialog closed into the modal result a scripted prompt has to answer. Only
// Rejected is mapped, to mrCancel; any other code passes through unchanged.
TModalResult ResultOf(QObject *Dialog)
{
    const int result = static_cast<QDialog *>(Dialog)->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// WithApp is the first base, so it is constructed before the tool and the prompts and destroyed
// after them.
struct DialogFixture : memotest::WithApp, ::testing::Test {
    TSyntAutoReplace Tool;
    TScriptedPrompts Prompts;

    DialogFixture()
    {
        InstallToolDialogs();
        Tool.Items()->SetText(QStringLiteral("thsi=this\r\nteh=the"));
        // MaintainCase is on by default. Turning it off makes one box open unchecked among three
        // checked ones, so a box wired to the wrong option can show up.
        Tool.SetMaintainCase(false);
    }

    // Opens the dialog, lets Act drive it, and answers what it closed with.
    bool Run(const std::function<void(QDialog *)> &Act)
    {
        // The answer is queued before Customize runs, since the dialog opens inside that call. It
        // returns the dialog's own result, so what Customize reports depends on the button or key
        // that Act really pressed.
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
            auto *dialog = static_cast<QDialog *>(Dialog);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Auto Replace Items"));
            Act(dialog);
            return ResultOf(Dialog);
        }));
        platform::TPromptsGuard guard(Prompts);
        const bool ok = Tool.Customize();
        EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
        return ok;
    }
};

} // namespace

TEST_F(DialogFixture, OkWritesTheOptionsAndItemsBack)
{
    const bool ok = Run([](QDialog *Dialog) {
        EXPECT_TRUE(Box(Dialog, "cbEnabled")->isChecked());
        EXPECT_TRUE(Box(Dialog, "cbIgnoreCase")->isChecked());
        EXPECT_FALSE(Box(Dialog, "cbMaintainCase")->isChecked());
        EXPECT_TRUE(Box(Dialog, "cbCaseConsistency")->isChecked());
        auto *items = Dialog->findChild<TSyntaxMemo *>(QStringLiteral("SyntaxMemo1"));
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->GetText(), QStringLiteral("thsi=this\r\nteh=the"));
        // Starting from on, on, off, on, one click each gives off, off, on, off, which is what the
        // tool must hold after OK.
        for (const char *name : Boxes)
            QTest::mouseClick(Box(Dialog, name), Qt::LeftButton);
        // The caret goes to the end first, so that the inserted line break starts a third item
        // instead of splitting an existing one.
        items->SetCaretOffset(items->GetTextLength());
        items->InsertText(QStringLiteral("\r\nadn=and"));
        Click(Dialog, "btnOK");
    });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(Tool.Enabled());
    EXPECT_FALSE(Tool.IgnoreCase());
    EXPECT_TRUE(Tool.MaintainCase());
    EXPECT_FALSE(Tool.CaseConsistancy());
    EXPECT_EQ(Tool.Items()->ToStringList(), (QStringList{"thsi=this", "teh=the", "adn=and"}));
    QString replacement;
    EXPECT_TRUE(Tool.FindReplacement(QStringLiteral("adn"), replacement)) << "the index follows the new items";
}

TEST_F(DialogFixture, CancelLeavesTheToolAlone)
{
    const bool ok = Run([](QDialog *Dialog) {
        // Options and items are both changed before Cancel is pressed. The old values found
        // afterwards show that edits stay in the dialog until OK.
        for (const char *name : Boxes)
            QTest::mouseClick(Box(Dialog, name), Qt::LeftButton);
        auto *items = Dialog->findChild<TSyntaxMemo *>(QStringLiteral("SyntaxMemo1"));
        items->GetLines()->SetTextStr(QStringLiteral("x=y"));
        Click(Dialog, "btnCancel");
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Tool.Enabled());
    EXPECT_TRUE(Tool.IgnoreCase());
    EXPECT_FALSE(Tool.MaintainCase());
    EXPECT_TRUE(Tool.CaseConsistancy());
    EXPECT_EQ(Tool.Items()->ToStringList(), (QStringList{"thsi=this", "teh=the"}));

    // Escape must count as Cancel too: the dialog ends as Rejected, ResultOf turns that into
    // mrCancel, and Customize answers false.
    EXPECT_FALSE(Run([](QDialog *Dialog) { QTest::keyClick(Dialog, Qt::Key_Escape); }));
}

TEST_F(DialogFixture, TheDelimiterRuleFollowsTheSeparator)
{
    // The separator becomes a hexadecimal escape, so no character can act as an operator in the
    // pattern: '=' is code 3D. Codes above FF need the braced form, as for 20AC. A blank or a tab
    // gives no expression at all.
    EXPECT_EQ(DelimiterExpression(QLatin1Char('=')), QStringLiteral("\\x3D"));
    EXPECT_EQ(DelimiterExpression(QLatin1Char(':')), QStringLiteral("\\x3A"));
    EXPECT_EQ(DelimiterExpression(QChar(0xE9)), QStringLiteral("\\xE9"));
    EXPECT_EQ(DelimiterExpression(QChar(0x20AC)), QStringLiteral("\\x{20AC}"));
    EXPECT_EQ(DelimiterExpression(QLatin1Char(' ')), QString());
    EXPECT_EQ(DelimiterExpression(QLatin1Char('\t')), QString());

    // The separator is set before each opening, and the dialog is opened anew for each one, so its
    // delimiter rule has to come from the tool's current separator.
    for (const QChar separator : {QLatin1Char('='), QLatin1Char(':')}) {
        Tool.SetSeparator(separator);
        Run([&](QDialog *Dialog) {
            auto *dialog = static_cast<TAutoReplDlg *>(Dialog);
            TTokenRule *rule = dialog->Lexer()->TokenRules()->GetItems(0);
            EXPECT_EQ(rule->DisplayName(), QStringLiteral("Delimiter"));
            EXPECT_EQ(rule->Expression(), DelimiterExpression(separator));

            // The items editor's tokens: the word, the separator, the replacement.
            TSyntaxMemo *items = dialog->ItemsEditor();
            items->GetLines()->SetTextStr(QStringLiteral("thsi") + separator + QStringLiteral("this is"));
            TClientSyntAnalyzer *client = items->GetClientAnalyzer();
            ASSERT_NE(client, nullptr);
            // Tokens are counted only after the analysis has been driven to the end of the text.
            client->AnalyzeToPos(items->GetTextLength());
            QList<QPair<int, QString>> tokens;
            for (int i = 0; i < client->GetTokenCount(); ++i) {
                const TSyntToken *token = client->GetTokens(i);
                tokens.append({token->TokenType, items->GetText().mid(token->StartPos, token->EndPos - token->StartPos)});
            }
            // For '=' the text is "thsi=this is": type 0 covers offsets 0 to 4, type 1 covers 4 to
            // 5 and type 2 covers 5 to 12, with the end offset exclusive. The replacement stays
            // one token despite its blank.
            const QList<QPair<int, QString>> expected = {{0, "thsi"}, {1, QString(separator)}, {2, "this is"}};
            EXPECT_EQ(tokens, expected);
            Click(Dialog, "btnCancel");
        });
    }
}
