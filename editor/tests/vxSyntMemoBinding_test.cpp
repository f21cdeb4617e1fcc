// The control's document: its own text or a shared text source, analysed by the client analyzer
// of its lexer; and the lifetimes of all of them.

#include "SyntMemoTestSupport.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// The fixture holds no control or lexer: each test builds its own, because the order in which they
// are made and freed is often what is tested. A lexer and a text together give a client analyzer,
// which belongs either to the control's own text or to a shared source, and the tests reach it
// through the control or the source.
class SyntMemoBinding : public memotest::WithApp, public ::testing::Test {
protected:
    // The handler keeps a reference, so Count must stay alive for as long as the event can fire.
    static TMethod Counter(int &Count)
    {
        return TMethod(QStringLiteral("Count"), std::function<TMemoNotifyEvent>([&Count](TCustomSyntaxMemo *) { ++Count; }));
    }
};

const QString kPhp = QStringLiteral("<?php\r\nfunction answer($x) {\r\n  return $x + 42;\r\n}\r\n?>\r\n");

TEST_F(SyntMemoBinding, ThePhpLexerAnalysesTheControlsText)
{
    synttest::ShippedLibrary library;
    TSyntAnalyzer *php = library.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(kPhp);
    EXPECT_EQ(memo.GetClientAnalyzer(), nullptr);
    // Position 10 lies inside "function", the same place that gets the Keyword style below, so the
    // missing lexer is the sole reason for null here.
    EXPECT_EQ(memo.GetTokenStyleAt(10), nullptr);

    int finished = 0;
    memo.SetOnFinishAnalysis(Counter(finished));
    memo.SetSyntaxAnalyzer(php);
    TClientSyntAnalyzer *client = memo.GetClientAnalyzer();
    ASSERT_NE(client, nullptr);
    const int inFunction = int(kPhp.indexOf(QLatin1String("function"))) + 3;
    // No events have run since the lexer was attached, so asking for a style has to give an answer
    // before the idle analysis has finished.
    TSyntaxFormat *style = memo.GetTokenStyleAt(inFunction);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->DisplayName(), QStringLiteral("Keyword"));
    EXPECT_NE(memo.GetTokenStyleAt(int(kPhp.indexOf(QLatin1String("answer")))), style);

    memo.SetSyntaxAnalyzer(php); // the same lexer: nothing happens
    // The same pointer shows that the client analyzer was kept and not built anew, which would
    // have thrown its results away.
    EXPECT_EQ(memo.GetClientAnalyzer(), client);

    // The idle analysis reaches the end and the control hears Finished.
    EXPECT_TRUE(memotest::WaitFor([&] { return finished > 0; }));

    // A new whole text restarts the analysis.
    client->CompleteAnalysis();
    // The analysis must be complete first, otherwise the unfinished state checked after the new
    // text would prove nothing.
    ASSERT_TRUE(client->IsFinished());
    memo.GetLines()->SetTextStr(QStringLiteral("<?php echo 1; ?>"));
    EXPECT_FALSE(client->IsFinished());
    EXPECT_EQ(client->GetTokenCount(), 0);
}

TEST_F(SyntMemoBinding, FinishedAnalysisResolvesMovedFoldsAgain)
{
    // Declared before the control, the library is destroyed after it, so the lexer outlives its
    // user.
    synttest::ShippedLibrary library;
    TSyntaxMemo memo;
    memo.SetText(kPhp);
    memo.SetSyntaxAnalyzer(library.Lexer(QStringLiteral("SyntAnal16")));
    TClientSyntAnalyzer *client = memo.GetClientAnalyzer();
    client->CompleteAnalysis();
    const TTextRange *block = nullptr;
    // Stops at the first closed range whose start (x) and end (y) fall on different lines; a range
    // within one line would give nothing to fold.
    for (int i = 0; i < client->GetRangeCount() && !block; ++i) {
        const QPoint bound = client->GetRangeBound(client->GetRanges(i));
        if (client->GetRanges(i)->IsClosed() && memo.PosToCaret(bound.x()).y() < memo.PosToCaret(bound.y()).y())
            block = client->GetRanges(i);
    }
    ASSERT_NE(block, nullptr) << "the sample has a block over several lines";
    const QPoint bound = client->GetRangeBound(block);

    // Builds a fold marked invalid, with an end of Start + 1 and a count of 2 lines that do not
    // describe the real block, so correct values afterwards can only come from a new lookup.
    auto stale = [](int Line, int Start, bool Manual) {
        auto range = std::make_unique<TCollapsedRange>(Line, Start, Start + 1, 2);
        range->Valid = false;
        range->Manual = Manual;
        return range;
    };
    memo.CollapsedRanges()->Add(stale(0, block->GetKey(), false)); // finds its block again
    memo.CollapsedRanges()->Add(stale(1, 3, false));               // finds nothing: opens
    memo.CollapsedRanges()->Add(stale(2, 4, true));                // folded by hand: left alone
    // Called directly, so the result does not depend on the idle timer.
    memo.Finished();
    // Three folds went in; the one without a block is removed, which leaves the resolved one and
    // the manual one.
    ASSERT_EQ(memo.CollapsedRanges()->Count(), 2);
    const TCollapsedRange *found = memo.CollapsedRanges()->Items(0);
    EXPECT_TRUE(found->Valid);
    EXPECT_EQ(found->Line, memo.PosToCaret(bound.x()).y());
    EXPECT_EQ(found->EndPos, bound.y());
    EXPECT_EQ(found->LineCount, memo.PosToCaret(bound.y()).y() - found->Line + 1);
    EXPECT_TRUE(memo.CollapsedRanges()->Items(1)->Manual);
}

TEST_F(SyntMemoBinding, AFreedLexerTakesTheClientAnalyzerWithIt)
{
    // On the heap, so that it can be freed while the control still uses it.
    auto *lexer = new TSyntAnalyzer;
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(QStringLiteral("some text"));
    memo.SetSyntaxAnalyzer(lexer);
    ASSERT_NE(memo.GetClientAnalyzer(), nullptr);
    delete lexer;
    EXPECT_EQ(memo.SyntaxAnalyzer(), nullptr);
    EXPECT_EQ(memo.GetClientAnalyzer(), nullptr);
    memo.DoInsertText(0, QStringLiteral("more ")); // and the control goes on without it
    EXPECT_EQ(memo.GetText(), QStringLiteral("more some text"));
}

TEST_F(SyntMemoBinding, TwoControlsShareOneDocumentAndItsAnalysis)
{
    synttest::ShippedLibrary library;
    // The source is declared before both controls, so they are destroyed first and let go of it
    // while it exists.
    TSyntTextSource source;
    source.SetSyntaxAnalyzer(library.Lexer(QStringLiteral("SyntAnal16")));
    source.GetLines()->SetTextStr(kPhp);
    TSyntaxMemo a, b;
    a.SetTextSource(&source);
    b.SetTextSource(&source);
    ASSERT_NE(source.ClientAnalyzer(), nullptr);
    // Both controls hand out the source's analyzer, so the text is analysed once for the two of
    // them.
    EXPECT_EQ(a.GetClientAnalyzer(), source.ClientAnalyzer());
    EXPECT_EQ(b.GetClientAnalyzer(), source.ClientAnalyzer());

    QList<int> heardByB;
    b.SetOnTextChanged(TMethod(QStringLiteral("B"), std::function<TMemoTextChangedEvent>(
                                                        [&](TCustomSyntaxMemo *, int Pos, int, int) { heardByB << Pos; })));
    a.DoInsertText(0, QStringLiteral("x"));
    EXPECT_EQ(b.GetText(), QStringLiteral("x") + kPhp);
    // One edit made through the other control arrives as exactly one report, with its position.
    EXPECT_EQ(heardByB, QList<int>{0});
    b.DoDeleteText(0, 1);
    EXPECT_EQ(a.GetText(), kPhp);

    // Each control keeps its own bookmarks on the shared text.
    TBookmark *mark = a.Bookmarks()->Add();
    mark->SetPosition(20);
    b.DoInsertText(2, QStringLiteral("ab"));
    // The two characters go in at 2, before the bookmark at 20, and move it to 22 although the
    // edit came through the other control.
    EXPECT_EQ(mark->Position(), 22);

    // Searched again because the insertion moved "function" from 7 to 9.
    const int inFunction = int(a.GetText().indexOf(QLatin1String("function"))) + 2;
    ASSERT_NE(a.GetTokenStyleAt(inFunction), nullptr);
    EXPECT_EQ(a.GetTokenStyleAt(inFunction), b.GetTokenStyleAt(inFunction));
}

TEST_F(SyntMemoBinding, AttachingKeepsTheSharedAnalysisAndReportsAModifiedChangeOnce)
{
    synttest::ShippedLibrary library;
    TSyntTextSource source;
    source.SetSyntaxAnalyzer(library.Lexer(QStringLiteral("SyntAnal16")));
    source.GetLines()->SetTextStr(kPhp);
    // With the analysis finished and its tokens counted beforehand, a restart caused by attaching
    // would show in both checks below.
    source.ClientAnalyzer()->CompleteAnalysis();
    const int tokens = source.ClientAnalyzer()->GetTokenCount();
    // The control's own text is unmodified, so attaching changes the state it shows from false to
    // true, which accounts for the one report.
    source.GetLines()->SetModified(true);

    TSyntaxMemo memo;
    int modifiedChanges = 0;
    memo.SetOnModifiedChanged(Counter(modifiedChanges));
    memo.SetSelection(0, 0);
    memo.SetTextSource(&source);
    EXPECT_EQ(modifiedChanges, 1);
    EXPECT_FALSE(memo.AttachingTextSource());
    EXPECT_EQ(memo.UpdateCount(), 0);
    EXPECT_TRUE(source.ClientAnalyzer()->IsFinished()) << "attaching must not restart the shared analysis";
    EXPECT_EQ(source.ClientAnalyzer()->GetTokenCount(), tokens);
    EXPECT_EQ(memo.GetText(), kPhp);

    // The source's text now tells the control of its own modified changes.
    source.GetLines()->SetModified(false);
    EXPECT_EQ(modifiedChanges, 2);

    // Back to the own (unmodified) text: the states agree, no report.
    memo.SetTextSource(nullptr);
    // The source was set back to unmodified just before, so both texts agree at the moment of the
    // switch.
    EXPECT_EQ(modifiedChanges, 2);
    EXPECT_EQ(memo.GetText(), QString());
    source.GetLines()->SetModified(true); // no longer shown: not reported
    EXPECT_EQ(modifiedChanges, 2);
    memo.SetModified(true); // its own text is
    EXPECT_EQ(modifiedChanges, 3);
}

TEST_F(SyntMemoBinding, AFreedTextSourceIsDetached)
{
    auto *source = new TSyntTextSource;
    source->GetLines()->SetTextStr(QStringLiteral("shared"));
    TSyntaxMemo memo;
    // The control's own text is kept while the shared one is shown and comes back when the source
    // is gone.
    memo.GetLines()->SetTextStr(QStringLiteral("own"));
    memo.SetTextSource(source);
    EXPECT_EQ(memo.GetText(), QStringLiteral("shared"));
    delete source;
    EXPECT_EQ(memo.TextSource(), nullptr);
    EXPECT_EQ(memo.GetText(), QStringLiteral("own"));
    memo.DoInsertText(3, QStringLiteral("!"));
    EXPECT_EQ(memo.GetText(), QStringLiteral("own!"));
}

// A plug-in that hears text changes and analysis results.
class Listener : public TSyntMemoPlugin, public IvxTextClient, public IvxSyntClient {
public:
    int Changes = 0;
    void TextChanged(TSyntMemoStrings *, int, int, int) override { ++Changes; }
    void FormatChanged() override {}
    void Finished() override {}
};

TEST_F(SyntMemoBinding, ControlPluginSourceAndLexerGoInAnyOrder)
{
    enum Part { Control, Plugin, Source, Lexer };
    // next_permutation stops after the last order in sorting sequence, so the array must start
    // sorted for the loop to reach all 4! = 24 orders.
    std::array<int, 4> order{Control, Plugin, Source, Lexer};
    int orders = 0;
    do {
        auto *lexer = new TSyntAnalyzer;
        auto *source = new TSyntTextSource;
        source->SetSyntaxAnalyzer(lexer);
        source->GetLines()->SetTextStr(QStringLiteral("one\r\ntwo\r\n"));
        auto *memo = new TSyntaxMemo;
        memo->SetTextSource(source);
        // The lexer is now known to the source and to the control, so freeing it has to clear both
        // links.
        memo->SetSyntaxAnalyzer(lexer);
        auto *plugin = new Listener;
        plugin->SetSyntMemo(memo);
        QPointer<TSyntaxMemo> memoGuard(memo);
        QPointer<TSyntTextSource> sourceGuard(source);
        for (int part : order) {
            // Each pointer is set to null once its part is freed; the checks after the switch use
            // that to tell what is left.
            switch (part) {
            case Control: delete memo; memo = nullptr; break;
            case Plugin: delete plugin; plugin = nullptr; break;
            case Source: delete source; source = nullptr; break;
            case Lexer: delete lexer; lexer = nullptr; break;
            }
            // Whatever is left keeps working.
            if (memo)
                memo->DoInsertText(0, QStringLiteral("x"));
            else if (source)
                source->GetLines()->InsertText(QStringLiteral("y"), 0);
            if (plugin) {
                // After the control is freed memo is null, so the plug-in must have dropped its
                // own pointer as well.
                EXPECT_EQ(plugin->SyntMemo(), memo);
            }
            // Gives pending events a chance to run now, where one that still reached for a freed
            // part would show up.
            QCoreApplication::processEvents();
        }
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

TEST_F(SyntMemoBinding, NestedBracketsMakeOneUndoGroup)
{
    TSyntaxMemo memo;
    TSyntMemoStrings *lines = memo.GetLines();
    // The primitive records its own undo entry.
    auto edit = [&](int Pos, const QString &Text) { memo.DoInsertText(Pos, Text); };
    memo.BeginUpdate();
    edit(0, QStringLiteral("a"));
    // The inner bracket raises the count to 2, and its end brings it back to 1, so the group stays
    // open for "c".
    memo.BeginUpdate();
    edit(1, QStringLiteral("b"));
    memo.EndUpdate();
    edit(2, QStringLiteral("c"));
    memo.EndUpdate();
    memo.BeginUpdate();
    edit(3, QStringLiteral("d"));
    memo.EndUpdate();
    // One entry per edit: 0 to 2 are "a", "b" and "c" from the outer bracket, and 3 is "d" from
    // the next one.
    ASSERT_EQ(lines->UndoCount(), 4);
    EXPECT_EQ(lines->UndoItem(0).Group, lines->UndoItem(1).Group);
    EXPECT_EQ(lines->UndoItem(1).Group, lines->UndoItem(2).Group);
    EXPECT_NE(lines->UndoItem(2).Group, lines->UndoItem(3).Group);
    // -1 means that no group is open.
    EXPECT_EQ(lines->UndoGroup(), -1);
    memo.EndUpdate(); // one too many: stays at 0
    EXPECT_EQ(memo.UpdateCount(), 0);
}

TEST_F(SyntMemoBinding, AThrowingHandlerStillClosesTheBracketAndTheAttaching)
{
    TSyntaxMemo memo;
    memo.SetOnTextChanged(TMethod(QStringLiteral("Fails"), std::function<TMemoTextChangedEvent>([](TCustomSyntaxMemo *, int, int, int) {
                                      throw Exception(QStringLiteral("handler failed"));
                                  })));
    // The text is already changed when the handler throws: the exception reaches the caller, but
    // the insertion stays, as the text check below shows.
    EXPECT_THROW(memo.DoInsertText(0, QStringLiteral("abc")), Exception);
    // The count must fall back to 0 while the exception passes through; a bracket left open would
    // pull later edits into the same undo group.
    EXPECT_EQ(memo.UpdateCount(), 0);
    EXPECT_EQ(memo.GetLines()->UndoGroup(), -1);
    EXPECT_EQ(memo.GetText(), QStringLiteral("abc"));

    TSyntTextSource source;
    // Attaching reports a text change as well, so the same handler throws in the middle of it.
    EXPECT_THROW(memo.SetTextSource(&source), Exception);
    EXPECT_FALSE(memo.AttachingTextSource());
    EXPECT_EQ(memo.UpdateCount(), 0);
    // The new source stays attached in spite of the exception; only the attaching state and the
    // update count are put back.
    EXPECT_EQ(memo.TextSource(), &source);
}

} // namespace
