// An analysis that follows edits must end where a fresh analysis of the same text ends: random
// edit scripts over fixture documents (line breaks, quotes, comment starts, sub-lexer switches,
// state-setting tokens, block words), each followed by a complete analysis that is compared with
// a new analyzer's. Also the restart points, the old tokens kept across two edits, and the idle
// job that tokenizes in slices from the event loop.

#include "AnalysisCompare.h"
#include "TestApp.h"
#include "ShippedLexerLibrary.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalResync.h"
#include "vxSyntAnalTokenize.h"

#include "ScriptedPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <functional>
#include <random>

#include <gtest/gtest.h>

using namespace synttest;

namespace {

using Cond = TSingleTagCondition;
using Rule = TTagBlockCondition;

// begin/end ranges (styled bounds, staples) and {/} ranges, a separator line after ';'.
void AddBlocks(TSyntAnalyzer &Lexer, bool EndOfTextClose)
{
    TSyntaxFormat *style = Lexer.Formats()->Add();
    style->SetDisplayName(QStringLiteral("Block"));
    Rule *b = AddBlock(Lexer, "B", "begin");
    Rule *e = AddBlock(Lexer, "E", "end", Rule::btRangeEnd);
    b->SetBlockEndCond(e);
    e->SetBlockEndCond(b);
    b->SetEndOfTextClose(EndOfTextClose);
    b->SetDrawStaple(true);
    b->SetStyleName(QStringLiteral("Block"));
    b->SetDynHighlight(Rule::dhBound);
    b->SetHighlightPos(Rule::cpBoundTag);
    Rule *open = AddBlock(Lexer, "Open", "{");
    Rule *close = AddBlock(Lexer, "Close", "}", Rule::btRangeEnd);
    open->SetBlockEndCond(close);
    close->SetBlockEndCond(open);
    AddBlock(Lexer, "Sep", ";", Rule::btLineBreak);
}

// Every rule decides from the text it takes and the character after it, as restarting needs: an
// unclosed string runs to the text end. A main lexer with strings across lines, line comments, a state set by '@' that turns the next
// word into "Special", block rules, and a sub-lexer between "<?" and "?>" with rules of its own.
struct TFixtureLexers {
    TComponent Owner;
    TSyntAnalyzer *Main = new TSyntAnalyzer(&Owner);
    TSyntAnalyzer *Sub = new TSyntAnalyzer(&Owner);

    explicit TFixtureLexers(bool SyncBlocks = false, bool EndOfTextClose = false)
    {
        Main->setObjectName(QStringLiteral("Main"));
        Sub->setObjectName(QStringLiteral("Sub"));
        AddTokenRule(*Main, "Comment", "//.*", 1);
        AddTokenRule(*Main, "String", "\"[^\"]*\"?", 4);
        TTokenRule *special = AddTokenRule(*Main, "Special", "\\w+", 5);
        special->SetStatesPresent(1);
        special->SetStatesRemove(1);
        TTokenRule *at = AddTokenRule(*Main, "At", "@", 3);
        at->SetStatesAdd(1);
        AddTokenRule(*Main, "Word", "\\w+", 2);
        AddTokenRule(*Main, "Symbol", "[^\\w\\s]", 3);
        AddBlocks(*Main, EndOfTextClose);

        AddTokenRule(*Sub, "SubString", "'[^']*'?", 4);
        AddTokenRule(*Sub, "SubWord", "\\w+", 6);
        AddTokenRule(*Sub, "SubSymbol", "[^\\w\\s]", 3);
        AddBlocks(*Sub, EndOfTextClose);
        TSyntaxFormat *island = Main->Formats()->Add();
        island->SetDisplayName(QStringLiteral("Island"));
        AddSubLexerRule(*Main, Sub, "<\\?", "\\?>")->SetStyleName(QStringLiteral("Island"));

        Main->SetAlwaysSyncBlockAnal(SyncBlocks);
        Sub->SetAlwaysSyncBlockAnal(SyncBlocks);
    }
};

const QString kFixtureText = QStringLiteral(
    "begin x = \"a\nb\"; // note { \n"
    "{ @ word y; <? begin 'q' end ?> z }\n"
    "<? { sub ; ?> end tail\n");

// Pieces that change how the text around them reads.
const std::vector<const char *> kPieces = {"\n", "\"", "//", "<?", "?>", "@", "begin", "end", "{", "}", ";", " ", "x", "'", "42 "};

struct TScriptRun {
    int Edits = 0;
    int Failures = 0;
    int WithCollections = 0; // comparisons where styles, staples and separators were built
    int SnapshotsPatched = 0; // complete analyses whose collections' snapshot was patched
    int ItemsFromLayouts = 0; // ... and whose folds and staples were laid out from the last ones
    int TokensTakenOver = 0; // analyses that took the old tokens over behind the edit
    int BlocksTakenOver = 0; // ... and the old block results
};

// Edits Doc randomly; after some edits the analysis runs only part of the way before the next
// edit, so restarts meet every stage of it. Compares with a fresh analysis after each edit.
void RunScript(TSyntAnalyzer *Lexer, TDocument &Doc, unsigned Seed, int Steps, TScriptRun &Run,
               const std::vector<const char *> &Pieces = kPieces)
{
    std::mt19937 random(Seed);
    auto pick = [&random](int N) { return N <= 0 ? 0 : int(random() % unsigned(N)); };
    for (int step = 0; step < Steps && Run.Failures < 3; ++step) {
        const int length = Doc.Length();
        if (length > 0 && pick(3) == 0) {
            const int pos = pick(length);
            Doc.Delete(pos, std::min(1 + pick(6), length - pos));
        } else {
            QString piece;
            for (int n = 1 + pick(3); n > 0; --n)
                piece += QLatin1String(Pieces[std::size_t(pick(int(Pieces.size())))]);
            Doc.Insert(pick(length + 1), piece);
        }
        ++Run.Edits;
        switch (pick(3)) {
        case 0: // the next edit comes before anything was analysed again
            continue;
        case 1:
            Doc.Client().AnalyzeToPos(pick(Doc.Length() + 1));
            continue;
        default:
            break;
        }
        CompleteNow(Doc.Client());
        Run.TokensTakenOver += Doc.Client().RestartWork().TokensTakenOver;
        Run.BlocksTakenOver += Doc.Client().RestartWork().BlocksTakenOver;
        Run.SnapshotsPatched += Doc.Client().RestartWork().SnapshotPatched;
        Run.ItemsFromLayouts += Doc.Client().RestartWork().ItemsFromLayouts;
        const QString expected = ReferenceAnalysis(Lexer, Doc.Text());
        const QString actual = Describe(Doc.Client());
        Run.WithCollections += expected.contains(QLatin1String("styled layer")) && expected.contains(QLatin1String("staple layer"))
                               && expected.contains(QLatin1String("separator layer"));
        if (actual != expected) {
            ++Run.Failures;
            ADD_FAILURE() << "seed " << Seed << " step " << step << " text:\n"
                          << Doc.Text().toStdString() << "\n--- incremental:\n"
                          << actual.toStdString() << "\n--- fresh:\n"
                          << expected.toStdString();
        }
    }
    CompleteNow(Doc.Client());
    EXPECT_EQ(Describe(Doc.Client()), ReferenceAnalysis(Lexer, Doc.Text())) << "seed " << Seed << " at the end";
}

} // namespace

TEST(IncrementalAnalysis, RandomEditsEndLikeAFreshAnalysis)
{
    // Copies: how often the old results beyond an edit are taken over (at least this many of the
    // complete analyses, in percent). In step with tokenizing nothing is taken over.
    const struct {
        const char *What;
        bool SyncBlocks;
        bool EndOfTextClose;
        int FullRefreshSize;
        bool FromLineStart;
        int Copies;
        int TakenOverPercent;
        int WindowStep = 0; // the storage's read window (0: as it comes); 1 ends it at every read
    } cases[] = {
        {"deferred block pass", false, false, 0, false, 1, 10},
        {"deferred block pass, longer text", false, false, 0, false, 6, 15},
        {"block pass in step", true, false, 0, false, 1, 0},
        {"ranges closed at the text end", false, true, 0, false, 1, 10},
        {"ranges closed at the text end, longer text", false, true, 0, false, 6, 15},
        {"restart from the line start", true, true, 0, true, 1, 0},
        {"restart from the line start, deferred", false, false, 0, true, 6, 15},
        {"small texts analysed from the start", false, false, 60, false, 1, 0},
        {"deferred block pass, reads meeting the read window's end", false, false, 0, false, 6, 15, 1},
        {"block pass in step, reads meeting the read window's end", true, true, 0, false, 6, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixtureLexers lexers(c.SyncBlocks, c.EndOfTextClose);
        lexers.Main->SetFullRefreshSize(c.FullRefreshSize);
        lexers.Main->SetRestartFromLineStart(c.FromLineStart);
        TScriptRun run;
        QString text;
        for (int i = 0; i < c.Copies; ++i)
            text += kFixtureText;
        for (unsigned seed = 1; seed <= 40 && run.Failures < 3; ++seed) {
            TDocument doc(lexers.Main, text);
            if (c.WindowStep > 0)
                doc.Lines().SetWindowStep(c.WindowStep);
            doc.Client().CompleteAnalysis();
            RunScript(lexers.Main, doc, seed, 30, run);
        }
        EXPECT_GT(run.Edits, 1000);
        EXPECT_GT(run.WithCollections, 100);
        const int compared = run.Edits / 3; // about one edit in three is followed by a comparison
        EXPECT_GE(run.BlocksTakenOver * 100, compared * c.TakenOverPercent)
            << run.TokensTakenOver << " token and " << run.BlocksTakenOver << " block take-overs";
        // Most complete analyses patch the last snapshot for the collections where the edits were.
        EXPECT_GE(run.SnapshotsPatched * 100, compared * 30) << run.SnapshotsPatched << " snapshots patched";
        // Analysed to the end in one go, each complete analysis has its collections in place
        // before the next edit: a patched snapshot has every item it left alone in their layouts.
        EXPECT_EQ(run.ItemsFromLayouts, run.SnapshotsPatched);
        if (c.SyncBlocks) {
            EXPECT_EQ(run.TokensTakenOver, 0);
        }
    }
}

namespace {

void RunPhpScripts(const std::vector<const char *> &Pieces, unsigned Seeds, bool FromLineStart)
{
    synttest::ShippedLibrary lib;
    TSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr) << "the shipped library has its PHP lexer";
    php->SetRestartFromLineStart(FromLineStart);
    const QString text = QStringLiteral(
        "<html><body>\n<?php\nfunction f($a) {\n  if ($a) { echo \"x $a\"; } // c\n  /* long\n  comment */\n"
        "  return [1, 2];\n}\n?>\n<script>var s = 'a'; function g() { return 1; }</script>\n"
        "<style>p { color: red; }</style>\n</body></html>\n");
    TScriptRun run;
    for (unsigned seed = 1; seed <= Seeds && run.Failures < 3; ++seed) {
        TDocument doc(php, text);
        // Every other history reads through a read window that ends wherever a read begins: the
        // tokenizer meets its end inside every kind of token and look-ahead.
        if (seed % 2 == 0)
            doc.Lines().SetWindowStep(1);
        doc.Client().CompleteAnalysis();
        RunScript(php, doc, seed, 20, run, Pieces);
    }
}

} // namespace

// Restarting at the line start, as the library's PHP lexer asks: some of its rules look further
// ahead than the next character ("f (" is a function name). No quotes: its string rules match
// only a closed string, so an opening quote typed before a later closing one keeps its old
// reading until the analysis starts over (an unclosed string must run on, as in the fixture
// lexer above, to avoid that).
TEST(IncrementalAnalysis, RandomEditsOfAPhpDocumentEndLikeAFreshAnalysis)
{
    RunPhpScripts({"\n", "//", "/*", "*/", "?>", "</script>", "$", "{", "}", ";", " ", "x", "echo ", "function ", "42"}, 12,
                  true);
}

// Islands opened and closed anywhere, also inside the CSS of a style element and at the end of
// the text, where the island's range closes at the last token.
TEST(IncrementalAnalysis, RandomEditsOpeningPhpIslandsEndLikeAFreshAnalysis)
{
    RunPhpScripts({"\n", "//", "/*", "*/", "<?php ", "?>", "<script>", "</script>", "$", "{", "}", ";", " ", "x", "echo ",
                   "function ", "42"},
                  12, true);
}

TEST(IncrementalAnalysis, RestartPoints)
{
    // Restart at 0-based 12 (inside "gamma") in "alpha beta\ngamma delta": which tokens stay.
    const struct {
        const char *What;
        int FullRefreshSize;
        bool FromLineStart;
        int Kept;
    } cases[] = {
        {"the token before the change goes, earlier ones stay", 0, false, 2},
        {"a text not longer than FullRefreshSize starts over", 23, false, 0},
        {"a longer text does not", 22, false, 2},
        {"from the start of the changed line", 0, true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixtureLexers lexers;
        lexers.Main->SetFullRefreshSize(c.FullRefreshSize);
        lexers.Main->SetRestartFromLineStart(c.FromLineStart);
        TDocument doc(lexers.Main, QStringLiteral("alpha beta\ngamma delta"));
        doc.Client().CompleteAnalysis();
        ASSERT_EQ(doc.Client().GetTokenCount(), 4);
        doc.Insert(12, QStringLiteral("x"));
        EXPECT_EQ(doc.Client().GetTokenCount(), c.Kept);
        EXPECT_FALSE(doc.Client().IsFinished());
    }
    // In the middle of a line: the line start is earlier than the token before the change.
    TFixtureLexers lexers;
    lexers.Main->SetRestartFromLineStart(true);
    TDocument doc(lexers.Main, QStringLiteral("one\nalpha beta gamma"));
    doc.Client().CompleteAnalysis();
    doc.Insert(16, QStringLiteral("x"));
    EXPECT_EQ(doc.Client().GetTokenCount(), 1);
}

TEST(IncrementalAnalysis, AnEditInsideTheEndMatchOfASubLexerRangeReopensIt)
{
    TFixtureLexers lexers;
    TDocument doc(lexers.Main, QStringLiteral("a <? b ?> c d e"));
    doc.Client().CompleteAnalysis();
    ASSERT_EQ(doc.Client().GetSubLexerRangeCount(), 1);
    ASSERT_FALSE(doc.Client().GetSubLexerRanges(0)->IsOpen());
    doc.Delete(8, 1); // "?>" loses its '>'
    ASSERT_EQ(doc.Client().GetSubLexerRangeCount(), 1);
    EXPECT_TRUE(doc.Client().GetSubLexerRanges(0)->IsOpen());
    doc.Client().CompleteAnalysis();
    EXPECT_EQ(Describe(doc.Client()), ReferenceAnalysis(lexers.Main, doc.Text()));
    EXPECT_TRUE(doc.Client().GetSubLexerRanges(0)->IsOpen());
}

TEST(IncrementalAnalysis, EndOfTextCloseClosesOnlyRangesThatAskForIt)
{
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed at the end" : "left open");
        TFixtureLexers lexers(false, close);
        TDocument doc(lexers.Main, QStringLiteral("begin a { b } c"));
        doc.Client().CompleteAnalysis();
        ASSERT_EQ(doc.Client().GetRangeCount(), 2);
        const TTextRange *begin = doc.Client().GetRanges(0);
        EXPECT_EQ(begin->IsClosed(), close);
        EXPECT_EQ(begin->EndIdx, close ? 5 : -1);
        EXPECT_EQ(doc.Client().GetOpenedCount(), close ? 0 : 1);
    }
}

TEST(IncrementalAnalysis, TwoEditsKeepTheTokensOfTheLastCompleteAnalysis)
{
    TFixtureLexers lexers;
    TDocument doc(lexers.Main, QStringLiteral("aa bb cc dd ee"));
    doc.Client().CompleteAnalysis();
    doc.Insert(4, QStringLiteral("XY")); // "aa bXYb cc dd ee": bb and what follows go
    ASSERT_EQ(doc.Client().OldTokens().GetCount(), 4);
    EXPECT_EQ(doc.Client().OldTokens().GetItems(0)->StartPos, 3);
    doc.Client().AnalyzeToPos(1);
    doc.Delete(0, 3); // "bXYb cc dd ee": the second restart frees what it cuts
    EXPECT_EQ(doc.Client().OldTokens().GetCount(), 4);
    const TChangeFixer &fixer = doc.Client().ChangeFixer();
    ASSERT_EQ(fixer.GetCount(), 2);
    // Old "cc" at 6 moved by both edits: +2, then -3.
    EXPECT_EQ(fixer.OldToCur(6), 5);
    doc.Client().CompleteAnalysis();
    EXPECT_EQ(doc.Client().OldTokens().GetCount(), 0);
    EXPECT_EQ(doc.Client().ChangeFixer().GetCount(), 0);
}

TEST(IncrementalAnalysis, ReplacingTheWholeTextStartsOver)
{
    TFixtureLexers lexers;
    TDocument doc(lexers.Main, QStringLiteral("begin a end"));
    doc.Client().CompleteAnalysis();
    doc.Client().TextChanged(-1, 0, 0, 0);
    EXPECT_EQ(doc.Client().GetTokenCount(), 0);
    EXPECT_EQ(doc.Client().GetRangeCount(), 0);
    EXPECT_EQ(doc.Client().LastAnalyzed(), 0);
    EXPECT_FALSE(doc.Client().IsFinished());
}

TEST(IncrementalAnalysis, IdleAnalysisRunsInSlicesFromTheEventLoop)
{
    App();
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "block pass in step" : "deferred block pass");
        TFixtureLexers lexers(sync);
        QString text;
        for (int i = 0; i < 400; ++i)
            text += kFixtureText;
        TDocument doc(lexers.Main, text);
        TClientSyntAnalyzer &client = doc.Client();
        EXPECT_TRUE(client.IdleTimerActive());
        EXPECT_EQ(client.GetTokenCount(), 0) << "nothing happens before the event loop runs";

        QElapsedTimer clock;
        clock.start();
        int turns = 0;
        // Finished, and the collections built by the worker are in place.
        while ((!client.IsFinished() || client.FinishThreadRunning()) && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ++turns;
        }
        ASSERT_TRUE(client.IsFinished());
        EXPECT_GT(turns, 2) << "the event loop ran between slices";
        EXPECT_FALSE(client.Busy());
        EXPECT_FALSE(client.IdleTimerActive());
        EXPECT_EQ(Describe(client), ReferenceAnalysis(lexers.Main, text));

        // An edit while the job runs stops it; the timer starts it again from the edit.
        doc.Insert(10, QStringLiteral("<? "));
        EXPECT_TRUE(client.IdleTimerActive());
        client.IdleAnalyze();
        EXPECT_TRUE(client.Busy());
        doc.Insert(int(text.size()) / 2, QStringLiteral("\"")); // inside the run of the job
        EXPECT_FALSE(client.Busy());
        clock.restart();
        while ((!client.IsFinished() || client.FinishThreadRunning()) && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(client.IsFinished());
        EXPECT_EQ(Describe(client), ReferenceAnalysis(lexers.Main, doc.Text()));
    }
}

TEST(IncrementalAnalysis, SuspendedAnalysisWaitsAndResumesAtOnce)
{
    App();
    TFixtureLexers lexers;
    TDocument doc(lexers.Main, kFixtureText);
    TClientSyntAnalyzer &client = doc.Client();
    client.SetSuspended(true);
    client.IdleAnalyze();
    EXPECT_FALSE(client.Busy());
    client.SetSuspended(false);
    EXPECT_TRUE(client.Busy());
    QElapsedTimer clock;
    clock.start();
    while (!client.IsFinished() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(client.IsFinished());
}

TEST(IncrementalAnalysis, PaintingAnalysesOnlyUpToWhereTheOldTokensTakeOver)
{
    TFixtureLexers lexers;
    TDocument doc(lexers.Main, QStringLiteral("aa bb cc dd ee ff gg hh"));
    doc.Client().CompleteAnalysis();
    doc.Insert(4, QStringLiteral("XY")); // the edit ends at 6; old tokens from "bb" on
    doc.Client().AnalyzeToPosEx(1000);
    EXPECT_FALSE(doc.Client().IsFinished());
    // Tokens are read just beyond the edit; there the old ones are taken over.
    EXPECT_LE(doc.Client().RestartWork().TokensRead, 2);
    EXPECT_TRUE(doc.Client().RestartWork().TokensTakenOver);
    EXPECT_EQ(doc.Client().OldTokens().GetCount(), 7) << "painting keeps the old tokens until new collections arrive";
    // Without pending edits nothing holds the analysis back.
    doc.Client().CompleteAnalysis();
    TDocument fresh(lexers.Main, QStringLiteral("aa bb cc"));
    fresh.Client().AnalyzeToPosEx(1000);
    EXPECT_EQ(fresh.Client().GetTokenCount(), 3);
}

namespace {

#define EXPECT_LIKE_FRESH(Client, Lexer, Text)                                                                     \
    do {                                                                                                           \
        const QString actual_ = Describe(Client), expected_ = ReferenceAnalysis(Lexer, Text);                      \
        EXPECT_TRUE(actual_ == expected_) << FirstDifference(actual_, expected_).toStdString(); \
    } while (false)

QString Repeated(const QString &Unit, int Times)
{
    QString text;
    for (int i = 0; i < Times; ++i)
        text += Unit;
    return text;
}

} // namespace

// One small edit in the middle of a long document: the analysis reads a few tokens and takes the
// rest of the previous analysis over, unless the edit changes how everything after it reads.
TEST(IncrementalAnalysis, ASmallEditInALongDocumentTakesTheRestOver)
{
    const int units = 120;
    const int middle = int(kFixtureText.size()) * (units / 2);
    // Each later unit leaves a range of the island's "{" open, so a change in how many are open
    // never evens out; other changes do, within a line or two.
    const struct {
        const char *What;
        int Offset; // in the middle copy of the fixture text
        const char *Inserted;
        int Deleted;
        int ReadAtMost; // tokens read before the old ones are taken over; 0: never taken over
        bool Blocks;    // the old block results are taken over
    } cases[] = {
        {"a letter added to a word", 7, "q", 0, 40, true},
        {"a letter deleted", 6, "", 1, 40, true},
        {"a line break: separators move down a line", 5, "\n", 0, 40, true},
        {"a word deleted up to the line end", 29, "", 6, 40, true},
        {"a block opened that never closes", 6, " { ", 0, 40, false},
        {"a block end: the ranges find their ends again further on", 6, " } ", 0, 40, true},
        {"a quote: the strings after it turn inside out, to the text end", 6, "\"", 0, 0, false},
        {"an island that takes in an island's \"{\"", 6, "<? ", 0, 40, false},
        {"the state bit set before a word", 5, " @", 0, 40, true},
        {"an edit inside an island", 40, "w", 0, 40, true},
        {"the end of an island deleted: it ends at the next one", 60, "", 1, 40, true},
    };
    for (bool endOfTextClose : {false, true}) {
        TFixtureLexers lexers(false, endOfTextClose);
        const QString text = Repeated(kFixtureText, units);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.What) + (endOfTextClose ? ", ranges closed at the text end" : ""));
            TDocument doc(lexers.Main, text);
            // Collections included: while the worker that builds them still holds their snapshot,
            // the restart cannot patch it, and how far the worker got depends on the machine.
            CompleteNow(doc.Client());
            if (c.Deleted > 0)
                doc.Delete(middle + c.Offset, c.Deleted);
            if (*c.Inserted)
                doc.Insert(middle + c.Offset, QString::fromLatin1(c.Inserted));
            const int kept = doc.Client().GetTokenCount();
            CompleteNow(doc.Client());
            const TClientSyntAnalyzer::TRestartWork &work = doc.Client().RestartWork();
            EXPECT_EQ(work.TokensTakenOver, c.ReadAtMost > 0);
            EXPECT_EQ(work.BlocksTakenOver, c.Blocks);
            if (c.ReadAtMost > 0) {
                EXPECT_LE(work.TokensRead, c.ReadAtMost);
            } else {
                EXPECT_EQ(work.TokensRead, doc.Client().GetTokenCount() - kept);
            }
            if (c.Blocks) {
                EXPECT_LT(work.BlockSteps, 40);
                // Folds, staples and separators away from the edit stay in place, shifted.
                EXPECT_LT(work.CollectionItemsReplaced, 40);
            }
            // The collections' snapshot is patched where the edit was, not taken anew.
            EXPECT_TRUE(work.SnapshotPatched);
            EXPECT_TRUE(work.ItemsFromLayouts);
            EXPECT_LIKE_FRESH(doc.Client(), lexers.Main, doc.Text());
        }
    }
}

namespace {

// Rules that read up to the end of the text or test it: a comment that runs to its end or to the
// text's, a rule that takes the rest of the text, a word that ends the text, a word or a
// semicolon that ends its line. After an edit the analysis reads through the storage's read
// window, which ends well before the text does; each of these reads meets that end somewhere.
struct TEndReadingLexer {
    TComponent Owner;
    TSyntAnalyzer *Main = new TSyntAnalyzer(&Owner);

    TEndReadingLexer()
    {
        Main->setObjectName(QStringLiteral("Main"));
        AddTokenRule(*Main, "Comment", "/\\*[\\s\\S]*?(\\*/|\\Z)", 1);
        AddTokenRule(*Main, "Rest", "__halt[\\s\\S]*", 2);
        AddTokenRule(*Main, "LastWord", "\\w+\\Z", 3);
        AddTokenRule(*Main, "LineEndWord", "\\w+$", 4);
        AddTokenRule(*Main, "Word", "\\w+", 5);
        AddTokenRule(*Main, "Terminator", ";$", 7);
        AddTokenRule(*Main, "Symbol", "[^\\w\\s]", 6);
        AddBlocks(*Main, false);
    }
};

} // namespace

// Edits whose analysis reads past the end of the read window: the reads go on over the whole text
// and every result equals a fresh analysis's, with windows that end after the default reach, after
// a few characters and at every character. A letter typed in the middle of the text moves no more
// of the text than the window's reach past the edit, there and back.
TEST(IncrementalAnalysis, EditsReadingPastTheReadWindowEndLikeAFreshAnalysis)
{
    const QString unit = QStringLiteral("begin alpha beta\n{ gamma; } delta\n");
    // About three times the window's default reach.
    QString text = Repeated(unit, 400);
    const int middle = int(unit.size()) * 200;
    const int late = int(unit.size()) * 330;
    text.insert(int(unit.size()) * 320, QStringLiteral("*/ "));
    const struct {
        const char *What;
        int At;
        const char *Inserted;
        int Deleted;
        bool Near; // the analysis reads only around the edit
    } cases[] = {
        {"a letter typed into a word", middle + 8, "q", 0, true},
        {"a letter typed at a line end", middle + 16, "x", 0, true},
        {"a line break deleted: two lines join", middle + 16, "", 1, true},
        {"a semicolon typed inside a line: no line end after it", middle + 11, ";", 0, true},
        {"a comment opened: it runs to a comment end far behind", middle + 6, "/*", 0, false},
        {"a comment opened after the last comment end: it runs to the text end", late, "/*", 0, false},
        {"the rest of the text taken by one rule", middle, "__halt ", 0, false},
        {"the final line break deleted: the last word ends the text", int(text.size()) - 1, "", 1, false},
        {"a word appended after the final line break", int(text.size()), "omega", 0, false},
    };
    TEndReadingLexer lexer;
    for (const int step : {0, 13, 1}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.What) + ", window step " + std::to_string(step));
            TDocument doc(lexer.Main, text);
            if (step > 0)
                doc.Lines().SetWindowStep(step);
            CompleteNow(doc.Client());
            // The first key after loading brings the gap from the end of the text to the caret.
            doc.Insert(c.At, QStringLiteral(" "));
            CompleteNow(doc.Client());
            if (c.Deleted > 0)
                doc.Delete(c.At, c.Deleted);
            if (*c.Inserted)
                doc.Insert(c.At, QString::fromLatin1(c.Inserted));
            const std::int64_t moved = doc.Lines().MovedChars();
            CompleteNow(doc.Client());
            if (c.Near && step == 0) {
                EXPECT_LE(doc.Lines().MovedChars() - moved, 2 * doc.Lines().WindowStep());
            }
            EXPECT_LIKE_FRESH(doc.Client(), lexer.Main, doc.Text());
        }
    }
}

// Folds nested deeper than the collections had layers before: edits before, inside and after the
// nesting, and edits that open or close a level, patch the folds as a fresh build lays them out.
TEST(IncrementalAnalysis, DeeplyNestedFoldsAfterEditsEqualAFreshBuild)
{
    TFixtureLexers lexers;
    const int depth = 40;
    const QString nest = QStringLiteral("{ ").repeated(depth) + QStringLiteral("x ") + QStringLiteral("} ").repeated(depth);
    const QString text = Repeated(QStringLiteral("begin a; ") + nest + QStringLiteral("end\n"), 30);
    const int unit = int(text.size()) / 30;
    const struct {
        const char *What;
        int Offset; // in the middle unit
        const char *Inserted;
        int Deleted;
        bool FewItems; // the folds away from the edit stay as they are, shifted
    } cases[] = {
        {"a letter before the nesting", 7, "q", 0, true},
        {"a letter in the innermost level", 9 + 2 * depth, "q", 0, true},
        {"a letter after the nesting", 9 + int(nest.size()) - 1, "q", 0, true},
        {"a level opened", 9 + depth, "{ ", 0, false},
        {"a level closed early", 9 + depth, "} ", 0, false},
        {"a level's start deleted", 9 + depth, "", 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TDocument doc(lexers.Main, text);
        CompleteNow(doc.Client());
        ASSERT_GT(doc.Client().CollapsibleRanges().GetCount(), depth);
        const int at = unit * 15 + c.Offset;
        if (c.Deleted > 0)
            doc.Delete(at, c.Deleted);
        if (*c.Inserted)
            doc.Insert(at, QString::fromLatin1(c.Inserted));
        CompleteNow(doc.Client());
        if (c.FewItems) {
            EXPECT_LT(doc.Client().RestartWork().CollectionItemsReplaced, 4);
        }
        EXPECT_LIKE_FRESH(doc.Client(), lexers.Main, doc.Text());
        // Then undone: back where it started.
        if (*c.Inserted)
            doc.Delete(at, int(qstrlen(c.Inserted)));
        CompleteNow(doc.Client());
        EXPECT_LIKE_FRESH(doc.Client(), lexers.Main, doc.Text());
    }
}

// Edits while the collections of a taken-over analysis are still being built: the next restart
// keeps what it cuts for another take-over, and painting keeps the tokens of the last complete
// analysis, mapped through every edit since.
TEST(IncrementalAnalysis, EditsWhileTheCollectionsAreBuiltTakeOverAgain)
{
    App();
    TFixtureLexers lexers;
    const QString text = Repeated(kFixtureText, 200);
    TDocument doc(lexers.Main, text);
    TClientSyntAnalyzer &client = doc.Client();
    client.CompleteAnalysis();
    QElapsedTimer clock;
    clock.start();
    while (client.FinishThreadRunning() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(client.OldTokens().GetCount(), 0);

    // After "tail" in the middle copies of the text: each edit only lengthens a word.
    const int unit = int(kFixtureText.size());
    const int tail = int(kFixtureText.indexOf(QStringLiteral("tail"))) + 2;
    const int middle = unit * 100 + tail;
    // The analysis the old tokens come from, made first: waiting for it runs the event loop, which
    // must not let the edited document's idle analysis catch up behind the test's back.
    TDocument before(lexers.Main, text);
    CompleteNow(before.Client());
    doc.Insert(middle, QStringLiteral("q"));
    const TTokenList &old = client.OldTokens();
    ASSERT_GT(old.GetCount(), 100);
    const int oldEnd = old.GetItems(old.GetCount() - 1)->EndPos;
    for (int edit = 0; edit < 3; ++edit) {
        SCOPED_TRACE(edit);
        client.CompleteAnalysis(); // with an event loop the collections are built by the worker
        EXPECT_TRUE(client.RestartWork().BlocksTakenOver);
        EXPECT_TRUE(client.IsFinished());
        doc.Insert(middle + (unit + 1) * (edit + 1), QStringLiteral("w"));
        EXPECT_EQ(client.ChangeFixer().GetCount(), edit + 2);
        // Painting finds the old tokens again where the new ones end, up to the old text end:
        // each old token is where the old analysis had it.
        const int end = client.GetTokens(client.GetTokenCount() - 1)->EndPos;
        const int from = old.IndexAtOrAfter(client.ChangeFixer().CurToOld(end + 1));
        ASSERT_GE(from, 0);
        EXPECT_EQ(old.GetItems(old.GetCount() - 1)->EndPos, oldEnd);
        for (int i = from; i < old.GetCount(); i += 97) {
            const int at = before.Client().TokenIndexAtOrAfter(old.GetItems(i)->StartPos);
            ASSERT_GE(at, 0);
            EXPECT_EQ(before.Client().GetTokens(at)->StartPos, old.GetItems(i)->StartPos);
            EXPECT_EQ(before.Client().GetTokens(at)->EndPos, old.GetItems(i)->EndPos);
        }
    }
    client.CompleteAnalysis();
    EXPECT_TRUE(client.RestartWork().BlocksTakenOver);
    clock.restart();
    while (client.FinishThreadRunning() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(client.OldTokens().GetCount(), 0);
    EXPECT_LIKE_FRESH(client, lexers.Main, doc.Text());
}


// The shipped lexers whose results can be taken over: random edits of long samples end like a
// fresh analysis, and most of them take the old results over.
TEST(IncrementalAnalysis, RandomEditsOfLibrarySamplesTakeTheOldResultsOver)
{
    synttest::ShippedLibrary lib;
    const struct {
        const char *Lexer;
        const char *Sample;
        std::vector<const char *> Pieces;
    } cases[] = {
        {"CSS",
         "/* layout */\nbody { margin: 0; padding: 2px 4px; }\n@media screen {\n  .a > p:hover, #b { color: #fff; "
         "background: url('x.png'); }\n}\n",
         {"\n", "{", "}", ";", ":", " ", "x", "/*", "*/", "'", "@media ", "#"}},
        {"XML",
         "<?xml version=\"1.0\"?>\n<root a=\"1\">\n  <item id='x'>text &amp; more</item>\n  <!-- note -->\n"
         "  <empty/>\n</root>\n",
         {"\n", "<", ">", "</", "/>", " ", "x", "\"", "<!--", "-->", "item", "="}},
        {"Ruby",
         "# comment\nclass A\n  def f(x)\n    if x > 1 then\n      puts \"big #{x}\"\n    end\n  end\nend\n",
         {"\n", "def ", "end", "class ", "if ", " ", "x", "#", "\"", "do", "(", ")"}},
        {"Tcl",
         "# comment\nproc f {a b} {\n  set c [expr {$a + $b}]\n  if {$c > 1} { puts \"big $c\" }\n  return $c\n}\n",
         {"\n", "{", "}", "[", "]", " ", "x", "#", "\"", "$", "proc ", ";"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Lexer);
        TSyntAnalyzer *lexer = lib.LexerByCaption(QString::fromLatin1(c.Lexer));
        ASSERT_TRUE(lexer);
        lexer->CanDeferBlocks();
        ASSERT_TRUE(TSyntResync::Supports(lexer));
        const QString text = Repeated(QString::fromLatin1(c.Sample), 8);
        TScriptRun run;
        for (unsigned seed = 1; seed <= 10 && run.Failures < 3; ++seed) {
            TDocument doc(lexer, text);
            CompleteNow(doc.Client());
            RunScript(lexer, doc, seed, 20, run, c.Pieces);
        }
        EXPECT_GT(run.BlocksTakenOver * 100, (run.Edits / 3) * 30)
            << run.TokensTakenOver << " token and " << run.BlocksTakenOver << " block take-overs in " << run.Edits << " edits";

        // A one-character edit in the middle of a long sample.
        TDocument doc(lexer, Repeated(QString::fromLatin1(c.Sample), 120));
        CompleteNow(doc.Client());
        doc.Insert(int(doc.Text().size()) / 2, QStringLiteral(" "));
        CompleteNow(doc.Client());
        EXPECT_TRUE(doc.Client().RestartWork().TokensTakenOver);
        EXPECT_TRUE(doc.Client().RestartWork().BlocksTakenOver);
        EXPECT_LT(doc.Client().RestartWork().TokensRead, 40);
        EXPECT_LIKE_FRESH(doc.Client(), lexer, doc.Text());
    }
}

// What cannot be compared is never taken over.
TEST(IncrementalAnalysis, LexersWhoseLaterStepsReachFurtherNeverTakeOver)
{
    const struct {
        const char *What;
        std::function<void(TFixtureLexers &)> Change;
    } cases[] = {
        {"block pass in step with tokenizing", [](TFixtureLexers &l) { l.Main->SetAlwaysSyncBlockAnal(true); }},
        {"a block rule of a grammar", [](TFixtureLexers &l) { AddBlock(*l.Sub, "Tag", "sub")->SetGrammaRuleName(QStringLiteral("Expr")); }},
        {"a token rule with a column limit", [](TFixtureLexers &l) { l.Main->TokenRules()->GetItems(0)->SetColumnFrom(2); }},
        {"a token rule with a parent block",
         [](TFixtureLexers &l) { l.Main->TokenRules()->GetItems(0)->SetBlockName(QStringLiteral("B")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixtureLexers lexers;
        c.Change(lexers);
        lexers.Main->CanDeferBlocks();
        EXPECT_FALSE(TSyntResync::Supports(lexers.Main));
        const QString text = Repeated(kFixtureText, 20);
        TDocument doc(lexers.Main, text);
        CompleteNow(doc.Client());
        doc.Insert(int(text.size()) / 2, QStringLiteral("q"));
        CompleteNow(doc.Client());
        EXPECT_FALSE(doc.Client().RestartWork().TokensTakenOver);
        EXPECT_LIKE_FRESH(doc.Client(), lexers.Main, doc.Text());
    }
}

namespace {

// Block rules that look further back than the newest token: tags closed by name, a rule that
// closes its own ranges, a function header whose "{" is found over any number of tokens, a
// complete "[ x ]" range, separators below the line.
struct TReachingLexer {
    TComponent Owner;
    TSyntAnalyzer *Main = new TSyntAnalyzer(&Owner);

    static Cond *AddCond(Rule &R, const QString &Words, uint Types = 0, Cond::TTagConditionType Type = Cond::tcEqual)
    {
        Cond *c = R.ConditionList()->Add();
        c->SetTagText(Words);
        c->SetTokenTypes(Types);
        c->SetCondType(Type);
        return c;
    }
    Rule *AddRule(const QString &Name, Rule::TTagBlockType Type)
    {
        Rule *r = Main->BlockRules()->Add();
        r->SetDisplayName(Name);
        r->SetBlockType(Type);
        return r;
    }

    TReachingLexer()
    {
        Main->setObjectName(QStringLiteral("Reach"));
        AddTokenRule(*Main, "Comment", "//.*", 1);
        AddTokenRule(*Main, "String", "\"[^\"]*\"?", 4);
        AddTokenRule(*Main, "Word", "\\w+", 2);
        AddTokenRule(*Main, "Symbol", "[^\\w\\s]", 3);
        const uint word = 1u << 2, symbol = 1u << 3;

        // function f ( x ) {   - newest first: "{", anything of words and symbols, "function".
        Rule *func = AddRule("Func", Rule::btRangeStart);
        AddCond(*func, "{");
        AddCond(*func, "", word | symbol, Cond::tcSkip);
        AddCond(*func, "function");
        func->SetRefToCondEnd(true);
        func->SetIdentIndex(-1);
        func->SetCancelNextRules(true);
        Rule *open = AddRule("Open", Rule::btRangeStart);
        AddCond(*open, "{");
        Rule *close = AddRule("Close", Rule::btRangeEnd);
        AddCond(*close, "}");
        open->SetBlockEndCond(close);
        func->SetBlockEndCond(close);

        // < name ... < / name: ranges from "<" to "<", closed only by the same name.
        Rule *tag = AddRule("Tag", Rule::btRangeStart);
        AddCond(*tag, "", word);
        AddCond(*tag, "<");
        tag->SetBlockOffset(1);
        Rule *tagEnd = AddRule("TagEnd", Rule::btRangeEnd);
        AddCond(*tagEnd, "", word);
        AddCond(*tagEnd, "/");
        AddCond(*tagEnd, "<");
        tagEnd->SetBlockOffset(2);
        tagEnd->SetSameIdent(true);
        tagEnd->SetCancelNextRules(true);
        tag->SetBlockEndCond(tagEnd);

        Rule *caseRule = AddRule("Case", Rule::btRangeStart);
        AddCond(*caseRule, "case");
        caseRule->SetSelfClose(true);
        Rule *esac = AddRule("Esac", Rule::btRangeEnd);
        AddCond(*esac, "esac");
        caseRule->SetBlockEndCond(esac);

        Rule *pair = AddRule("Pair", Rule::btRangeStart);
        AddCond(*pair, "]");
        AddCond(*pair, "", word);
        AddCond(*pair, "[");
        pair->SetNoEndRule(true);
        pair->SetRefToCondEnd(true);

        Rule *sep = AddRule("Sep", Rule::btLineBreak);
        AddCond(*sep, ";");
        sep->SetLinePos(Rule::lbBottom);
        sep->SetIdentIndex(1);
    }
};

} // namespace

TEST(IncrementalAnalysis, RandomEditsWithRulesThatLookBackEndLikeAFreshAnalysis)
{
    TReachingLexer lexer;
    lexer.Main->CanDeferBlocks();
    ASSERT_TRUE(TSyntResync::Supports(lexer.Main));
    const QString unit = QStringLiteral(
        "function f(x, y) { < a > text < b > x < / a > }\n"
        "case 1 ; case 2 ; esac [ v ] ; // note {\n"
        "\"s { \" < c > [ w ] < / c > ;\n");
    const std::vector<const char *> pieces = {"\n", "<", ">", "/", "a", "b", "case ", "esac ", "function f(x) ", "{", "}",
                                              "[", "]", " x", "//", "\"", ";", " "};
    TScriptRun run;
    for (unsigned seed = 1; seed <= 30 && run.Failures < 3; ++seed) {
        TDocument doc(lexer.Main, Repeated(unit, 5));
        CompleteNow(doc.Client());
        RunScript(lexer.Main, doc, seed, 30, run, pieces);
    }
    EXPECT_GT(run.BlocksTakenOver * 100, (run.Edits / 3) * 20)
        << run.TokensTakenOver << " token and " << run.BlocksTakenOver << " block take-overs in " << run.Edits << " edits";
}


namespace {

// Tag-detect rules of every kind the take-over has to compare: one that retags the newest word,
// one that retags the word before "(" (a later step changes an earlier token), one whose skip
// reads back over any number of tokens, and, in the second set-up, one with a parent block that
// only the deferred block pass runs and that changes what the quick pass found.
struct TTaggingLexer {
    TComponent Owner;
    TSyntAnalyzer *Main = new TSyntAnalyzer(&Owner);

    explicit TTaggingLexer(bool ParentTag)
    {
        Main->setObjectName(QStringLiteral("Tags"));
        AddTokenRule(*Main, "Comment", "//.*", 1);
        AddTokenRule(*Main, "String", "\"[^\"]*\"?", 4);
        AddTokenRule(*Main, "Word", "\\w+", 2);
        AddTokenRule(*Main, "Symbol", "[^\\w\\s]", 3);
        const uint word = 1u << 2, symbol = 1u << 3;

        Rule *keyword = AddBlock(*Main, "Keyword", "if while function", Rule::btTagDetect);
        keyword->ConditionList()->GetItems(0)->SetTokenTypes(word);
        keyword->SetTokenType(5);
        keyword->SetCancelNextRules(true);
        Rule *call = AddBlock(*Main, "Call", "(", Rule::btTagDetect);
        call->ConditionList()->Add()->SetTokenTypes(word);
        call->SetIdentIndex(1);
        call->SetTokenType(6);
        // < br ... > : the ">" of an element without end.
        Rule *empty = AddBlock(*Main, "Void", ">", Rule::btTagDetect);
        Cond *skip = empty->ConditionList()->Add();
        skip->SetCondType(Cond::tcSkip);
        skip->SetTokenTypes(word | symbol | (1u << 4));
        empty->ConditionList()->Add()->SetTagText(QStringLiteral("br"));
        empty->ConditionList()->Add()->SetTagText(QStringLiteral("<"));
        empty->SetCancelNextRules(true);

        Rule *open = AddBlock(*Main, "Open", "{");
        Rule *close = AddBlock(*Main, "Close", "}", Rule::btRangeEnd);
        open->SetBlockEndCond(close);
        close->SetBlockEndCond(open);
        Rule *tag = AddBlock(*Main, "Tag", "<");
        Rule *tagEnd = AddBlock(*Main, "TagEnd", ">", Rule::btRangeEnd);
        tag->SetBlockEndCond(tagEnd);
        if (ParentTag) {
            // Inside braces "x" becomes a keyword, which only the block pass can tell.
            Rule *inner = AddBlock(*Main, "Inner", "x", Rule::btTagDetect);
            inner->SetBlockName(QStringLiteral("Open"));
            inner->SetTokenType(5);
        }
    }
};

} // namespace

// Random edits of text that tag-detect rules retag end like a fresh analysis, and the old results
// are taken over as long as the rules can be compared: not where the block pass changed tokens.
TEST(IncrementalAnalysis, RandomEditsWithTagRulesEndLikeAFreshAnalysis)
{
    const QString unit = QStringLiteral(
        "function f(x, y) { if (x) g(y); < br a = \"1\" > < p > while(z) }\n"
        "h (1) // note (\n"
        "< br\n b c > w(2) ;\n");
    const std::vector<const char *> pieces = {"\n", "(", ")", "<", ">", "br", " x", "if", "f", "{", "}", "//", "\"", " "};
    for (const bool parentTag : {false, true}) {
        SCOPED_TRACE(parentTag ? "with a tag rule of the block pass" : "tag rules of the quick pass");
        TTaggingLexer lexer(parentTag);
        lexer.Main->CanDeferBlocks();
        ASSERT_TRUE(TSyntResync::Supports(lexer.Main));
        TScriptRun run;
        for (unsigned seed = 1; seed <= 20 && run.Failures < 3; ++seed) {
            TDocument doc(lexer.Main, Repeated(unit, 6));
            CompleteNow(doc.Client());
            RunScript(lexer.Main, doc, seed, 30, run, pieces);
        }
        if (!parentTag) {
            EXPECT_GT(run.TokensTakenOver * 100, (run.Edits / 3) * 20);
            EXPECT_GT(run.BlocksTakenOver * 100, (run.Edits / 3) * 10)
                << run.TokensTakenOver << " token and " << run.BlocksTakenOver << " block take-overs in " << run.Edits << " edits";
        }

        // A letter typed before "(" of a call: the word before it is retagged by a later step.
        TDocument doc(lexer.Main, Repeated(unit, 60));
        CompleteNow(doc.Client());
        const int at = int(doc.Text().indexOf(QStringLiteral("g(y)"), doc.Text().size() / 2));
        doc.Insert(at + 1, QStringLiteral("q"));
        CompleteNow(doc.Client());
        EXPECT_LIKE_FRESH(doc.Client(), lexer.Main, doc.Text());
        // Block-pass retags of "x" lie in every copy of the unit behind the edit.
        EXPECT_EQ(doc.Client().RestartWork().TokensTakenOver, !parentTag);
        if (!parentTag) {
            EXPECT_LT(doc.Client().RestartWork().TokensRead, 12);
        }
    }
}

// Once the new reading falls back in step, the old tokens of a long text move in at once, however
// many they are, with the ranges and states taken over; an edit after that, behind or among the
// tokens moved in, ends like a fresh analysis.
TEST(IncrementalAnalysis, AnEditAfterTheOldTokensMovedInEndsLikeAFreshAnalysis)
{
    TFixtureLexers lexers;
    const int units = 900;
    const QString text = Repeated(kFixtureText, units);
    const int unit = int(kFixtureText.size());
    const struct {
        const char *What;
        int SecondEdit; // where, counted in copies of the fixture text
    } cases[] = {
        {"near the text end", units - 5},
        {"among the tokens moved in", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TDocument doc(lexers.Main, text);
        TClientSyntAnalyzer &client = doc.Client();
        CompleteNow(client);
        doc.Insert(unit * 200 + 7, QStringLiteral("q"));
        client.AnalyzeToPos(unit * 300);
        ASSERT_TRUE(client.RestartWork().TokensTakenOver);
        ASSERT_GT(client.TokenList().GetItems(client.GetTokenCount() - 1)->EndPos, unit * (units - 1));
        ASSERT_GT(client.GetSubLexerRangeCount(), units);
        doc.Insert(unit * c.SecondEdit + 7, QStringLiteral("w"));
        CompleteNow(client);
        EXPECT_LIKE_FRESH(client, lexers.Main, doc.Text());
    }
}

// Two ranges that start at one token: a restart that opens both again keeps the one made first
// outside, so the next end closes the inner one, as in a fresh analysis.
TEST(IncrementalAnalysis, ReopenedRangesWithOneKeyKeepTheirNesting)
{
    TReachingLexer lexer;
    const QString text = QStringLiteral("function f { a { b } c } d");
    for (const char *inserted : {"x", "}"}) {
        SCOPED_TRACE(inserted);
        TDocument doc(lexer.Main, text);
        CompleteNow(doc.Client());
        ASSERT_EQ(doc.Client().GetRangeCount(), 2);
        ASSERT_EQ(doc.Client().GetRanges(0)->GetKey(), doc.Client().GetRanges(1)->GetKey());
        doc.Insert(int(text.indexOf(u'b')) + 1, QString::fromLatin1(inserted));
        ASSERT_EQ(doc.Client().GetOpenedCount(), 2);
        EXPECT_EQ(doc.Client().GetOpenedRanges(1)->StartCondIdx, 4) << "the inner range is the innermost";
        CompleteNow(doc.Client());
        EXPECT_LIKE_FRESH(doc.Client(), lexer.Main, doc.Text());
    }
}
