// Texts that leave many block ranges open cost what their length costs: the block pass and the
// range collections do about four times the work for four times the text, not sixteen. Work is
// counted, not timed: the steps of the block pass, the open ranges looked at or moved, and the
// layers the collections offered a range to.

#include "AnalysisCompare.h"
#include "ShippedLexerLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace synttest;

namespace {

struct TWork {
    std::int64_t BlockSteps = 0;
    std::int64_t OpenRanges = 0;
    std::int64_t Layers = 0;
    std::int64_t Items = 0; // in the collections
};

TWork Analyse(TSyntAnalyzer *Lexer, const QString &Text)
{
    TDocument document(Lexer, Text);
    TClientSyntAnalyzer &client = document.Client();
    CompleteNow(client);
    TWork work;
    work.BlockSteps = client.GetTokenCount();
    work.OpenRanges = client.OpenedRangesWork();
    for (const TRangeCollection *c : {&client.StyledRanges(), &client.DynamicRanges(), &client.CollapsibleRanges(),
                                      &client.Staples(), &client.LineBreakRanges()}) {
        work.Layers += c->LayersTried();
        for (int l = 0; l < c->GetCount(); ++l)
            work.Items += c->GetItems(l)->GetCount();
    }
    return work;
}

struct TCase {
    const char *Name;
    const char *Head;
    const char *Piece; // repeated N times
    const char *Tail;
};

} // namespace

TEST(OpenRangesCost, WorkFollowsTheTextNotTheOpenRanges)
{
    ShippedLibrary lib;
    TSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    const TCase cases[] = {
        // Files joined without their closing "?>": every "<?php" opens one more island, each
        // with blocks inside, and all of them end only at the end of the text.
        {"nested islands", "", "<?php\n$a = 1;\nfunction f($x) { if ($x) { return 1; } }\n", ""},
        // Elements HTML lets one leave unclosed, each around a PHP island.
        {"unclosed elements", "<html><body>\n", "<div class=\"x\"><li><b>x</b> <?php echo $p; ?>\n", "</body></html>\n"},
    };
    constexpr int N = 300;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto text = [&c](int Count) {
            return QString::fromUtf8(c.Head) + QString::fromUtf8(c.Piece).repeated(Count) + QString::fromUtf8(c.Tail);
        };
        const TWork n = Analyse(php, text(N));
        const TWork n4 = Analyse(php, text(4 * N));
        EXPECT_LE(n4.BlockSteps, 5 * n.BlockSteps);
        EXPECT_LE(n4.OpenRanges, 5 * n.OpenRanges) << n.OpenRanges << " -> " << n4.OpenRanges;
        EXPECT_LE(n4.Layers, 5 * n.Layers) << n.Layers << " -> " << n4.Layers;
        // Folds, staples and separators come in text order and are laid out without trying
        // layers one by one; whatever is added one by one must not try more layers per item.
        EXPECT_GT(n.Items, 0);
    }
}
