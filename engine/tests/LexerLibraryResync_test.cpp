// What an edit costs with the shipped lexers: a one-character edit in the middle of a large text
// re-reads only the tokens around it and takes the rest of the previous analysis over, for every
// lexer of the library, and the result equals a fresh analysis. Edits that change how the rest
// of the text reads still re-read it. Random edits of the larger samples take over too, asserted
// through the work counters.

#include "AnalysisCompare.h"
#include "ShippedLexerLibrary.h"
#include "TestApp.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalResync.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <random>

using namespace synttest;

namespace {

#define EXPECT_LIKE_FRESH(Client, Lexer, Text)                                                                     \
    do {                                                                                                           \
        const QString actual_ = Describe(Client), expected_ = ReferenceAnalysis(Lexer, Text);                      \
        EXPECT_TRUE(actual_ == expected_) << FirstDifference(actual_, expected_).toStdString();                    \
    } while (false)

// Copies of Sample up to at least Length characters.
QString Large(const QString &Sample, int Length)
{
    QString all;
    while (all.size() < Length)
        all += Sample + u'\n';
    return all;
}

// What a one-character edit cost.
struct TEditCost {
    int Tokens = 0; // of the whole text, before the edit
    TClientSyntAnalyzer::TRestartWork Work;
};

TEditCost InsertAndComplete(TDocument &Doc, int Pos, const QString &Text)
{
    TEditCost cost;
    cost.Tokens = Doc.Client().GetTokenCount();
    Doc.Insert(Pos, Text);
    CompleteNow(Doc.Client());
    cost.Work = Doc.Client().RestartWork();
    return cost;
}

} // namespace

// The table: per shipped lexer, tokens re-read and block-pass steps for a letter typed in the
// middle of a large sample stay within a small constant, whatever the size of the text.
TEST(LexerLibraryResync, ALetterTypedInTheMiddleReReadsOnlyItsNeighbourhood)
{
    ShippedLibrary lib;
    std::vector<LibrarySample> samples(std::begin(kLibrarySamples), std::end(kLibrarySamples));
    samples.insert(samples.end(), std::begin(kLargerSamples), std::end(kLargerSamples));
    std::printf("%-12s %8s %8s %8s %8s %-10s %s\n", "sample", "tokens", "read", "steps", "ranges", "taken over", "patched");
    for (const LibrarySample &s : samples) {
        SCOPED_TRACE(s.Sample);
        TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(s.Lexer));
        ASSERT_NE(lexer, nullptr);
        lexer->CanDeferBlocks();
        EXPECT_TRUE(TSyntResync::Unsupported(lexer).isEmpty()) << TSyntResync::Unsupported(lexer).toStdString();
        TDocument doc(lexer, Large(ReadSample(s.Sample), 40000));
        CompleteNow(doc.Client());
        const TEditCost cost = InsertAndComplete(doc, int(doc.Text().size()) / 2, QStringLiteral("x"));
        std::printf("%-12s %8d %8d %8d %8d %d/%-8d %d\n", s.Sample, cost.Tokens, cost.Work.TokensRead, cost.Work.BlockSteps,
                    cost.Work.SnapshotRangesRead, cost.Work.TokensTakenOver, cost.Work.BlocksTakenOver, cost.Work.SnapshotPatched);
        EXPECT_TRUE(cost.Work.TokensTakenOver);
        EXPECT_TRUE(cost.Work.BlocksTakenOver);
        EXPECT_LE(cost.Work.TokensRead, 40);
        EXPECT_LE(cost.Work.BlockSteps, 60);
        // The collections' snapshot reads the tokens of the ranges around the edit only, in place.
        EXPECT_LE(cost.Work.SnapshotRangesRead, 60);
        EXPECT_TRUE(cost.Work.SnapshotPatched);
        EXPECT_TRUE(cost.Work.ItemsFromLayouts);
        // The next keys (the first after a read of the whole text opens the storage's gap): the
        // analysis reads through the read window, which moves the text near the edit only, not
        // the half of the text behind it.
        const int at = doc.Length() / 2 + 1;
        InsertAndComplete(doc, at, QStringLiteral("y"));
        const std::int64_t moved = doc.Lines().MovedChars();
        InsertAndComplete(doc, at + 1, QStringLiteral("z"));
        EXPECT_LE(doc.Lines().MovedChars() - moved, 2 * doc.Lines().WindowStep() + 1);
        EXPECT_LIKE_FRESH(doc.Client(), lexer, doc.Text());
    }
}

// A long PHP statement without any token that ends the skip of the HTML element rules, then an
// HTML part: the HTML rules are not active before that part, and a token of the statement's end
// keeps their walks there from reading back to the edit.
TEST(LexerLibraryResync, ALetterInALongStatementBeforeAnHtmlPartReReadsLittle)
{
    ShippedLibrary lib;
    TLibSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    php->CanDeferBlocks();
    const QString unit = QStringLiteral("<?php\nreturn [\n") + Large(QStringLiteral("    'key' => 'value', 'n' => 12,"), 6000)
                         + QStringLiteral("];\n?>\n<p class=\"a\">text<br id='x'></p>\n");
    TDocument doc(php, unit + unit);
    CompleteNow(doc.Client());
    const TEditCost cost = InsertAndComplete(doc, int(unit.size()) / 2, QStringLiteral("x"));
    EXPECT_TRUE(cost.Work.BlocksTakenOver);
    EXPECT_LE(cost.Work.TokensRead, 40);
    EXPECT_LIKE_FRESH(doc.Client(), php, doc.Text());
}

// Edits that change how the rest of the text reads re-read it, and still end like a fresh
// analysis: a comment start that comments out the rest, an unclosed string, the end of a PHP
// island inside PHP code, an unclosed heredoc.
TEST(LexerLibraryResync, EditsThatChangeTheRestReReadIt)
{
    ShippedLibrary lib;
    TLibSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    php->CanDeferBlocks();
    // PHP code without comments, strings or island ends that would stop them early.
    const QString text = QStringLiteral("<?php\n")
                         + Large(QStringLiteral("$a = $b + 1;\nfunction f($x) { return $x * 2; }\nif ($a) { f($a); }"), 20000);
    for (const char *piece : {"/*", "\"", "'", "?>", "<<<EOT\n"}) {
        SCOPED_TRACE(piece);
        TDocument doc(php, text);
        CompleteNow(doc.Client());
        // Before a variable in the middle of the text.
        const int at = int(doc.Text().indexOf(u'$', doc.Text().size() / 2));
        ASSERT_GT(at, 0);
        // A key first, so that the piece is read through the storage's read window, which ends
        // right behind it: the analysis widens it as it reads on.
        InsertAndComplete(doc, at, QStringLiteral(" "));
        const TEditCost cost = InsertAndComplete(doc, at, QString::fromLatin1(piece));
        // Whether as one long token or many: nothing of the old analysis fits any more.
        EXPECT_FALSE(cost.Work.TokensTakenOver);
        EXPECT_EQ(doc.Client().GetTokens(doc.Client().GetTokenCount() - 1)->StartPos - at < 8, piece[0] != '?')
            << "the last token starts " << doc.Client().GetTokens(doc.Client().GetTokenCount() - 1)->StartPos - at
            << " characters after the edit";
        EXPECT_LIKE_FRESH(doc.Client(), php, doc.Text());
    }
}

// Random edits of real-looking PHP, HTML, JavaScript and CSS with the pieces that change how text
// reads: every complete analysis equals a fresh one, and many of them took the rest over.
TEST(LexerLibraryResync, RandomEditsOfLargerSamplesTakeTheRestOver)
{
    ShippedLibrary lib;
    const QStringList pieces = {"\n", "\n", "x", "x", "\"", "'", "/*", "*/", "//", "#", "<<<EOT\n", "\nEOT;\n",
                                "<?php ", "?>", "<script>", "</script>", "<style>", "</style>", "{", "}", "(", ";"};
    for (const LibrarySample &s : kLargerSamples) {
        const QString name = QLatin1String(s.Sample);
        if (!name.endsWith(QLatin1String(".php")) && !name.endsWith(QLatin1String(".html")) && !name.endsWith(QLatin1String(".js"))
            && !name.endsWith(QLatin1String(".css")))
            continue;
        SCOPED_TRACE(s.Sample);
        TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(s.Lexer));
        ASSERT_NE(lexer, nullptr);
        lexer->CanDeferBlocks();
        const QString text = Large(ReadSample(s.Sample), 12000);
        int complete = 0, tokens = 0, blocks = 0, failures = 0;
        for (unsigned seed = 1; seed <= 3 && failures == 0; ++seed) {
            std::mt19937 random(seed);
            auto pick = [&random](int N) { return N <= 0 ? 0 : int(random() % unsigned(N)); };
            TDocument doc(lexer, text);
            CompleteNow(doc.Client());
            for (int step = 0; step < 25 && failures == 0; ++step) {
                const int length = int(doc.Text().size());
                if (pick(4) == 0) {
                    const int pos = pick(length);
                    doc.Delete(pos, std::min(1 + pick(4), length - pos));
                } else {
                    doc.Insert(pick(length + 1), pieces[pick(int(pieces.size()))]);
                }
                if (pick(3) == 0)
                    continue; // the next edit comes first
                CompleteNow(doc.Client());
                ++complete;
                tokens += doc.Client().RestartWork().TokensTakenOver;
                blocks += doc.Client().RestartWork().BlocksTakenOver;
                const QString actual = Describe(doc.Client()), expected = ReferenceAnalysis(lexer, doc.Text());
                if (actual != expected) {
                    ++failures;
                    ADD_FAILURE() << "seed " << seed << " step " << step << "\n" << FirstDifference(actual, expected).toStdString();
                }
            }
        }
        std::printf("%-12s %d complete analyses, %d took tokens over, %d blocks\n", s.Sample, complete, tokens, blocks);
        EXPECT_GT(tokens * 100, complete * 30);
        EXPECT_GT(blocks * 100, complete * 20);
    }
}

// Typing with the event loop running: the collections' snapshot is patched where the edits were,
// or taken in slices copying what the previous one held for the ranges that did not change; edits
// that come while it is being taken drop it half done. Whatever the timing, the collections end
// like a fresh analysis's.
TEST(LexerLibraryResync, TypingWhileTheCollectionsAreTakenEndsLikeFresh)
{
    App();
    ShippedLibrary lib;
    for (const char *name : {"SyntAnalyzer9", "SyntAnal16"}) {
        SCOPED_TRACE(name);
        TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(name));
        ASSERT_NE(lexer, nullptr);
        const QString sample = ReadSample(QLatin1String(name) == QLatin1String("SyntAnal16") ? "larger.php" : "larger.html");
        TDocument doc(lexer, Large(sample, 150000));
        TClientSyntAnalyzer &client = doc.Client();
        const auto settle = [&client](int Turns) {
            QElapsedTimer clock;
            clock.start();
            for (int turn = 0; (Turns < 0 || turn < Turns) && (!client.IsFinished() || client.FinishThreadRunning())
                               && clock.elapsed() < 60000;
                 ++turn)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        settle(-1);
        std::mt19937 random(7);
        const QStringList pieces = {"x", "\n", "{", "}", "<p>", "</p>", "\"", "/*"};
        int patched = 0;
        for (int k = 0; k < 16; ++k) {
            const int pos = int(random() % unsigned(doc.Text().size()));
            if (k % 5 == 4)
                doc.Delete(pos, 1);
            else
                doc.Insert(pos, pieces[int(random() % unsigned(pieces.size()))]);
            // None, a few or all turns of the event loop before the next key.
            settle(k % 4 == 3 ? -1 : int(k % 4) * 2);
            if (k % 4 == 3) {
                patched += client.RestartWork().SnapshotPatched;
                EXPECT_LIKE_FRESH(client, lexer, doc.Text());
            }
        }
        settle(-1);
        EXPECT_LIKE_FRESH(client, lexer, doc.Text());
        EXPECT_GT(patched, 0);
    }
}

// Long array literals (generated maps, message catalogues, class maps): a character typed into
// an entry, or into a small function among the entries, changes no block structure, so the block
// pass and the take-over test must cost what the neighbourhood of the edit costs, not what the
// rest of the literal does. (Behind a function, every later step's walk of the function rule
// goes back over the entries to its closing brace and fails there.)
TEST(LexerLibraryResync, ALetterInsideALongArrayLiteralCostsItsNeighbourhood)
{
    ShippedLibrary lib;
    TLibSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    php->CanDeferBlocks();
    const QString entry = QStringLiteral("    'key' => 1,");
    const QString stretch = Large(entry, 1500);
    const struct {
        const char *Name;
        QString Text;
        QString Anchor; // the edit goes into the middle occurrence of it, at Offset
        int Offset;
    } cases[] = {
        {"array()", QStringLiteral("<?php\n$map = array(\n") + Large(entry, 12000) + QStringLiteral(");\n"), entry, 6},
        {"[]", QStringLiteral("<?php\nreturn [\n") + Large(entry, 12000) + QStringLiteral("];\n"), entry, 6},
        // Inside a small function among the entries: its braces open and close a block.
        {"function", QStringLiteral("<?php\n$map = [\n") + Large(stretch + QStringLiteral("    'call' => function () { return 1; },\n") + stretch, 60000) + QStringLiteral("];\n"),
         QStringLiteral("return 1;"), 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDocument doc(php, c.Text);
        CompleteNow(doc.Client());
        QList<int> at;
        for (qsizetype i = c.Text.indexOf(c.Anchor); i >= 0; i = c.Text.indexOf(c.Anchor, i + 1))
            at << int(i);
        ASSERT_FALSE(at.isEmpty());
        const int pos = at[at.size() / 2] + c.Offset;
        const TEditCost cost = InsertAndComplete(doc, pos, QStringLiteral("x"));
        std::printf("%-8s %8d tokens: read %d, block steps %d, taken over %d/%d, take-over tests looked at %d\n", c.Name,
                    cost.Tokens, cost.Work.TokensRead, cost.Work.BlockSteps, cost.Work.TokensTakenOver, cost.Work.BlocksTakenOver,
                    cost.Work.TakeOverReads);
        EXPECT_TRUE(cost.Work.TokensTakenOver);
        EXPECT_TRUE(cost.Work.BlocksTakenOver);
        EXPECT_LE(cost.Work.TokensRead, 40);
        EXPECT_LE(cost.Work.BlockSteps, 60);
        // Not the tokens of the literal before or after the edit, again and again.
        EXPECT_LE(cost.Work.TakeOverReads, 400);
        EXPECT_LIKE_FRESH(doc.Client(), php, doc.Text());
    }
}
