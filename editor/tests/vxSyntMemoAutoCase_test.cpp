// Automatic letter case: keywords rewritten in the case their style asks for once the analysis has
// run, pass after pass, until a pass changes nothing.

#include "SyntMemoTestSupport.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"

#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using Library = synttest::ShippedLibrary;

// Each test sets the case of the Keyword style, loads a PHP text, attaches the lexer and lets
// Settle run the event loop; the finish handler counts the finishes and keeps a copy of the text
// at each one. Setting the case and text before attaching lets the first pass already see both.
class SyntMemoAutoCase : public memotest::WithApp, public ::testing::Test {
protected:
    Library Lib;
    TSyntaxMemo Memo;
    TSyntAnalyzer *Php = nullptr;
    int Finishes = 0;
    QStringList TextsAtFinish;

    void SetUp() override
    {
        Php = Lib.Lexer(QStringLiteral("SyntAnal16"));
        ASSERT_TRUE(Php);
        Memo.SetOptionsEx(Memo.OptionsEx() | soAutoFormat);
        Memo.SetOnFinishAnalysis(TMethod(QStringLiteral("Finished"), std::function<TMemoNotifyEvent>([this](TCustomSyntaxMemo *) {
                                             ++Finishes;
                                             TextsAtFinish << Memo.GetText();
                                         })));
    }
    // Detaching here stops the control using the lexer while the fixture's members, which the
    // finish handler writes to, still exist.
    void TearDown() override { Memo.SetSyntaxAnalyzer(nullptr); }
    void KeywordCase(TSyntaxFormat::TChangeCase Case)
    {
        TSyntaxFormat *keyword = Php->Formats()->ItemByName(QStringLiteral("Keyword"));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(keyword);
        keyword->SetChangeCase(Case);
    }
    // Runs the analysis until it has finished at least once and the idle timer has had its turns.
    void Settle()
    {
        EXPECT_TRUE(memotest::WaitFor([this] { return Finishes > 0; }));
        // Later passes (after an automatic change) get their chance too.
        memotest::WaitFor([] { return false; }, 600);
    }
};

TEST_F(SyntMemoAutoCase, KeywordsTakeTheirStylesCaseAndTheFinishComesLast)
{
    KeywordCase(TSyntaxFormat::ccUpper);
    Memo.GetLines()->SetTextStr(QStringLiteral("<?php\nfunction f() { return 1; }\n"));
    Memo.SetSyntaxAnalyzer(Php);
    Settle();
    EXPECT_EQ(Memo.GetText(), QStringLiteral("<?php\nFUNCTION f() { RETURN 1; }\n"));
    // Without this check an empty list would let the loop below pass with nothing compared.
    ASSERT_FALSE(TextsAtFinish.isEmpty());
    for (const QString &text : TextsAtFinish)
        EXPECT_EQ(text, Memo.GetText()) << "the finish is told only after the pass that changes nothing";
}

TEST_F(SyntMemoAutoCase, ToggleChangesNothingAndTheAnalysisEnds)
{
    // A toggled letter would flip back on the next pass, so rewriting by toggle could never reach
    // a pass without changes.
    KeywordCase(TSyntaxFormat::ccToggle);
    const QString text = QStringLiteral("<?php\nfunction f() { return 1; }\n");
    Memo.GetLines()->SetTextStr(text);
    Memo.SetSyntaxAnalyzer(Php);
    Settle();
    EXPECT_EQ(Memo.GetText(), text);
    // The undo list shows that no edit was made, not even a pair that cancelled out.
    EXPECT_FALSE(Memo.CanUndo());
    const int finishes = Finishes;
    memotest::WaitFor([] { return false; }, 300);
    EXPECT_EQ(Finishes, finishes) << "no pass follows";
}

TEST_F(SyntMemoAutoCase, AReadOnlyKeywordDoesNotStopTheOthers)
{
    KeywordCase(TSyntaxFormat::ccUpper);
    Memo.GetLines()->SetTextStr(QStringLiteral("<?php\nfunction f() { return 1; }\n"));
    // "return" may not change.
    Memo.SetOnBeforeDelete(TMethod(QStringLiteral("Refuse"),
                                   std::function<TBeforeDeleteEvent>([](TCustomSyntaxMemo *, int &Pos, int &, bool &Accept) {
                                       // The first line takes positions 0 to 5, "function" starts
                                       // at 6 and "return" at 21, so this refuses just the second
                                       // keyword.
                                       if (Pos == 21)
                                           Accept = false;
                                   })));
    Memo.SetSyntaxAnalyzer(Php);
    Settle();
    EXPECT_EQ(Memo.GetText(), QStringLiteral("<?php\nFUNCTION f() { return 1; }\n"));
    // A refused change must not count as one still to be made, or the passes would go on without a
    // finish.
    EXPECT_GT(Finishes, 0);
}

} // namespace
