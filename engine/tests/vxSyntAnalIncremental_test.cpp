// An analysis that follows edits must end where a fresh analysis of the same text ends: random
// edit scripts over fixture documents (line breaks, quotes, comment starts, sub-lexer switches,
// state-setting tokens, block words), each followed by a complete analysis that is compared with
// a new analyzer's. Also the restart points, the old tokens kept across two edits, and the idle
// job that tokenizes in slices from the event loop.

#include "AnalysisCompare.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalTokenize.h"

#include "ScriptedPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <random>

#include <gtest/gtest.h>

using namespace synttest;

namespace {

using Cond = TSingleTagCondition;
using Rule = TTagBlockCondition;

// Timers and the idle job need an event loop.
QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "incremental";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *static_cast<QCoreApplication *>(app);
}

Rule *AddBlock(TSyntAnalyzer &Lexer, const QString &Name, const QString &Words, Rule::TTagBlockType Type = Rule::btRangeStart)
{
    Rule *r = Lexer.BlockRules()->Add();
    r->SetDisplayName(Name);
    r->SetBlockType(Type);
    Cond *c = r->ConditionList()->Add();
    c->SetTagText(Words);
    return r;
}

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
};

// Edits Doc randomly; after some edits the analysis runs only part of the way before the next
// edit, so restarts meet every stage of it. Compares with a fresh analysis after each edit.
void RunScript(TSyntAnalyzer *Lexer, TDocument &Doc, unsigned Seed, int Steps, TScriptRun &Run,
               const std::vector<const char *> &Pieces = kPieces)
{
    std::mt19937 random(Seed);
    auto pick = [&random](int N) { return N <= 0 ? 0 : int(random() % unsigned(N)); };
    for (int step = 0; step < Steps && Run.Failures < 3; ++step) {
        const int length = int(Doc.Text().size());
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
            Doc.Client().AnalyzeToPos(pick(int(Doc.Text().size()) + 1));
            continue;
        default:
            break;
        }
        Doc.Client().CompleteAnalysis();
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
    Doc.Client().CompleteAnalysis();
    EXPECT_EQ(Describe(Doc.Client()), ReferenceAnalysis(Lexer, Doc.Text())) << "seed " << Seed << " at the end";
}

} // namespace

TEST(IncrementalAnalysis, RandomEditsEndLikeAFreshAnalysis)
{
    const struct {
        const char *What;
        bool SyncBlocks;
        bool EndOfTextClose;
        int FullRefreshSize;
        bool FromLineStart;
    } cases[] = {
        {"deferred block pass", false, false, 0, false},
        {"block pass in step", true, false, 0, false},
        {"ranges closed at the text end", false, true, 0, false},
        {"restart from the line start", true, true, 0, true},
        {"small texts analysed from the start", false, false, 60, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixtureLexers lexers(c.SyncBlocks, c.EndOfTextClose);
        lexers.Main->SetFullRefreshSize(c.FullRefreshSize);
        lexers.Main->SetRestartFromLineStart(c.FromLineStart);
        TScriptRun run;
        for (unsigned seed = 1; seed <= 40 && run.Failures < 3; ++seed) {
            TDocument doc(lexers.Main, kFixtureText);
            doc.Client().CompleteAnalysis();
            RunScript(lexers.Main, doc, seed, 30, run);
        }
        EXPECT_GT(run.Edits, 1000);
        EXPECT_GT(run.WithCollections, 100);
    }
}

namespace {

void RunPhpScripts(const std::vector<const char *> &Pieces, unsigned Seeds, bool FromLineStart)
{
    const QString root = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    TComponent form;
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);
    auto *library = new TSyntaxManager(&form);
    library->LoadFromFile(root + QStringLiteral("/data/123.lxl"));
    TSyntAnalyzer *php = nullptr;
    for (int i = 0; i < library->AnalyzerCount(); ++i)
        if (library->Analyzers(i)->objectName() == QStringLiteral("SyntAnal16"))
            php = library->Analyzers(i);
    if (!php)
        GTEST_SKIP() << "the shipped library has no PHP lexer";
    php->SetRestartFromLineStart(FromLineStart);
    const QString text = QStringLiteral(
        "<html><body>\n<?php\nfunction f($a) {\n  if ($a) { echo \"x $a\"; } // c\n  /* long\n  comment */\n"
        "  return [1, 2];\n}\n?>\n<script>var s = 'a'; function g() { return 1; }</script>\n"
        "<style>p { color: red; }</style>\n</body></html>\n");
    TScriptRun run;
    for (unsigned seed = 1; seed <= Seeds && run.Failures < 3; ++seed) {
        TDocument doc(php, text);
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
        while (!client.IsFinished() && clock.elapsed() < 30000) {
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
        while (!client.IsFinished() && clock.elapsed() < 30000)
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
    const int count = doc.Client().GetTokenCount();
    ASSERT_GT(count, 1);
    EXPECT_LE(doc.Client().GetTokens(count - 1)->StartPos, 9) << "tokens reach just beyond the edit";
    // Without pending edits nothing holds the analysis back.
    doc.Client().CompleteAnalysis();
    TDocument fresh(lexers.Main, QStringLiteral("aa bb cc"));
    fresh.Client().AnalyzeToPosEx(1000);
    EXPECT_EQ(fresh.Client().GetTokenCount(), 3);
}
