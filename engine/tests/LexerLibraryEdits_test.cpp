// Edits of documents analysed by the shipped lexers: after every edit, the analysis that resumed
// from the changed place must equal a fresh analysis of the new text, in tokens, sub-lexer
// ranges, block ranges, line breaks and range collections.
//
// Three sources of edits: fixed cases (each one a fault that random edits once found), random
// edits of each language's sample, and random edits of real PHP files from the system's packages.
// The random runs are small by default; the environment widens them for a long local run:
//   LEXLIB_EDIT_SEEDS=N   seeds per sample and per real file (default 3 and 1)
//   LEXLIB_EDIT_FILES=N   real PHP files taken from the corpus (default 10)
//   LEXLIB_EDIT_PAGES=N   page templates (*.html.php) of the corpus added to them (default 3)
//   LEXLIB_EDIT_STEPS=N   edits per script (default 30)
//   LEXLIB_PHP_CORPUS=DIR the corpus (default /usr/share/php/Symfony)

#include "AnalysisCompare.h"
#include "ShippedLexerLibrary.h"
#include "TestApp.h"

#include "AtomicFile.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace synttest;

namespace {

int EnvInt(const char *Name, int Default)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(Name, &ok);
    return ok && value > 0 ? value : Default;
}

QString Quoted(QString Text)
{
    Text.replace(u'\\', QStringLiteral("\\\\"));
    Text.replace(u'\n', QStringLiteral("\\n"));
    Text.replace(u'\r', QStringLiteral("\\r"));
    Text.replace(u'\t', QStringLiteral("\\t"));
    Text.replace(u'"', QStringLiteral("\\\""));
    return u'"' + Text + u'"';
}

// One edit of a script: Count characters deleted at Pos, or Text inserted there; then the
// analysis goes on: not at all, to a position, or to the end.
struct TEdit {
    enum TAfter { Nothing, ToPos, Complete };
    int Pos = 0;
    int Count = 0; // characters deleted; 0 for an insertion
    QString Text;
    TAfter After = Complete;
    int AnalyzeTo = 0;

    QString ToString() const
    {
        QString s = Count > 0 ? QStringLiteral("delete %1 at %2").arg(Count).arg(Pos)
                              : QStringLiteral("insert %1 at %2").arg(Quoted(Text)).arg(Pos);
        if (After == Nothing)
            s += QStringLiteral(", no analysis");
        else if (After == ToPos)
            s += QStringLiteral(", analysis to %1").arg(AnalyzeTo);
        return s;
    }
};

void Apply(TDocument &Doc, const TEdit &Edit)
{
    if (Edit.Count > 0)
        Doc.Delete(Edit.Pos, Edit.Count);
    else
        Doc.Insert(Edit.Pos, Edit.Text);
    if (Edit.After == TEdit::ToPos)
        Doc.Client().AnalyzeToPos(Edit.AnalyzeTo);
    else if (Edit.After == TEdit::Complete)
        CompleteNow(Doc.Client()); // the collections too: they follow the edit by a patch
}

// Pieces that change how the text around them reads in one language or another: line breaks,
// quotes, comment starts and ends, island and element bounds, braces, block words.
const QStringList kPieces = {"\n",       "\n",    "\"",     "'",    "`",      "<?php ",  "<?php\n", "?>",    "<?=",
                             "<",        ">",     "</",     "/*",   "*/",     "//",      "#",       "{",     "}",
                             "(",        ")",     ";",      "$x",   "->",     "function f", " ",    "end", "<<<EOT\n",
                             "\nEOT;\n", "<style>", "</style>", "<script>", "</script>", "<!--", "-->", "<!---", "--->",
                             "<cfset ",  "<cfif ", "</cfif>", "\\",   "=",      "class C ", "\"\"\"", "=begin\n", "\n=end"};

// Pieces around heredocs and nowdocs: their openers, terminators alone and with what usually
// follows them, and the names they use.
const QStringList kHeredocPieces = {"\n", "\n", "<<<EOT\n", "<<<'EOT'\n", "<<<\"EOT\"\n", "EOT", "EOT;", "\nEOT;\n",
                                    "\nEOT\n", "  EOT,", "E", "T", ";", " ", "$x", "{$a}", "?>", "<?php ", "'", "\""};

// A script of random edits of the pieces; each step also picks what the analysis does before the
// next edit. Some edits go on where the one before ended, as typing and deleting do.
std::vector<TEdit> RandomScript(unsigned Seed, int Steps, int Length, const QStringList &Pieces = kPieces)
{
    std::mt19937 random(Seed);
    auto pick = [&random](int N) { return N <= 0 ? 0 : int(random() % unsigned(N)); };
    std::vector<TEdit> script;
    int next = -1; // where the previous edit ended
    for (int step = 0; step < Steps; ++step) {
        TEdit edit;
        const bool goOn = next >= 0 && pick(3) == 0;
        if (Length > 0 && pick(3) == 0) {
            edit.Pos = goOn ? std::max(0, std::min(next, Length) - 1) : pick(Length);
            edit.Count = std::min(1 + pick(6), Length - edit.Pos);
            Length -= edit.Count;
            next = edit.Pos;
        } else {
            for (int n = 1 + pick(2); n > 0; --n)
                edit.Text += Pieces[pick(int(Pieces.size()))];
            edit.Pos = goOn ? std::min(next, Length) : pick(Length + 1);
            Length += int(edit.Text.size());
            next = edit.Pos + int(edit.Text.size());
        }
        switch (pick(4)) {
        case 0:
            edit.After = TEdit::Nothing;
            break;
        case 1:
            edit.After = TEdit::ToPos;
            edit.AnalyzeTo = pick(Length + 1);
            break;
        default:
            edit.After = TEdit::Complete;
            break;
        }
        script.push_back(edit);
    }
    return script;
}

// Runs Script over Text and compares with a fresh analysis after every completed analysis and at
// the end. Returns an empty string, or a report of the first mismatch with the edits that led
// there. WindowStep, when not 0, sets how far the storage's read window reaches past an edit (1:
// the analysis meets the window's end at nearly every read after an edit).
QString RunScript(TSyntAnalyzer *Lexer, const QString &Text, const std::vector<TEdit> &Script, int WindowStep = 0)
{
    TDocument doc(Lexer, Text);
    if (WindowStep > 0)
        doc.Lines().SetWindowStep(WindowStep);
    doc.Client().CompleteAnalysis();
    QStringList done;
    for (std::size_t i = 0; i <= Script.size(); ++i) {
        const bool last = i == Script.size();
        if (!last) {
            Apply(doc, Script[i]);
            done << Script[i].ToString();
            if (Script[i].After != TEdit::Complete)
                continue;
        } else {
            CompleteNow(doc.Client());
        }
        const QString difference = FirstDifference(Describe(doc.Client()), ReferenceAnalysis(Lexer, doc.Text()));
        if (!difference.isEmpty())
            return QStringLiteral("edits:\n  ") + done.join(QStringLiteral("\n  ")) + u'\n' + difference
                   + QStringLiteral("\ntext after the edits: ") + Quoted(doc.Text()).left(4000);
    }
    return QString();
}

} // namespace

// ---- Faults found by random edits, each kept as one small case ------------------------------------

TEST(LexerLibraryEdits, FoundFaultsStayFixed)
{
    ShippedLibrary lib;
    const struct {
        const char *What;
        const char *Lexer;
        const char *Text;
        std::vector<TEdit> Edits;
    } cases[] = {
        {"a line comment that ended before a closing tag", "SyntAnalyzer11", "var a; // c </b\nx;\n",
         {{13, 1, {}, TEdit::Complete, 0}}},
        {"a block word that counts only after the blanks that begin its line", "SyntAnalyzer17", "a\n    dxef b\nend\n",
         {{7, 1, {}, TEdit::Complete, 0}}},
        {"edits at the first character of a page that begins with a style element", "SyntAnal16", "<style>p { top: 0 }</style>\n<?php $a; ?>\n",
         {{0, 0, QStringLiteral(" "), TEdit::Complete, 0}, {0, 1, {}, TEdit::Complete, 0}}},
        {"a name that a bracket on the next line made a function name", "SyntAnalyzer13", "SELECT foo\n(1);\n",
         {{11, 1, {}, TEdit::Complete, 0}}},
        {"the same in a PHP island, the bracket replaced", "SyntAnal16", "<?php\nbar\n  ($a);\n",
         {{12, 1, {}, TEdit::Nothing, 0}, {12, 0, QStringLiteral("["), TEdit::Complete, 0}}},
        {"an attribute string whose closing quote an edit on the next line reaches", "SyntAnalyzer19",
         "<p title=\"x>\ny</b>\">\n", {{14, 1, {}, TEdit::Complete, 0}}},
        {"the same in a page", "SyntAnalyzer9", "<a title=\"x>\ny</b>\">\n", {{14, 1, {}, TEdit::Complete, 0}}},
        {"the same in the page of a PHP file", "SyntAnal16", "<a title=\"x>\ny</b>\">\n", {{14, 1, {}, TEdit::Complete, 0}}},
        {"an island inside an attribute value", "SyntAnal16", "<a title=\"x <?php $a ?> y\">\n<b>",
         {{24, 0, QStringLiteral("\n"), TEdit::Complete, 0}, {13, 1, {}, TEdit::Complete, 0}}},
        {"a quoted name whose closing quote comes later", "SyntAnalyzer13", "SELECT `a\nb FROM t;\n",
         {{15, 0, QStringLiteral("`"), TEdit::Complete, 0}}},
        {"an island open to the text end closes at the new last token", "SyntAnal16", "<?php\n$a;\n\n",
         {{11, 0, QStringLiteral("$b;\n"), TEdit::Complete, 0}}},
        {"a heredoc terminator typed after the body", "SyntAnal16", "<?php\n$a = <<<EOT\nabc\n$b = 1;\nfunction f() {}\n",
         {{22, 0, QStringLiteral("EOT;\n"), TEdit::Complete, 0}}},
        {"a heredoc terminator typed one letter at a time", "SyntAnal16", "<?php\n$a = <<<EOT\nabc\n$b = 1;\nif (1) { x(); }\n",
         {{22, 0, QStringLiteral("E"), TEdit::Complete, 0}, {23, 0, QStringLiteral("O"), TEdit::Complete, 0},
          {24, 0, QStringLiteral("T"), TEdit::Complete, 0}, {25, 0, QStringLiteral(";"), TEdit::Complete, 0},
          {26, 0, QStringLiteral("\n"), TEdit::Complete, 0}}},
        {"a nowdoc terminator deleted and typed again", "SyntAnal16", "<?php\n$a = <<<'EOT'\nabc\nEOT;\n$b = [1];\n",
         {{24, 4, {}, TEdit::Complete, 0}, {24, 0, QStringLiteral("EOT;"), TEdit::Complete, 0}}},
        {"a letter typed into a run of dollar signs, and taken out again", "SyntAnal16", "<?php\n$$$$$$$$;\n$$$$x;\n",
         {{10, 1, {}, TEdit::ToPos, 20}, {10, 0, QStringLiteral("b"), TEdit::Complete, 0},
          {10, 1, {}, TEdit::Nothing, 0}, {10, 0, QStringLiteral("$"), TEdit::Complete, 0}}},
        {"the fold of a block the collections' patch left out", "SyntAnal16", "<td>\n <?" "?><?''?></td`<!--",
         {{8, 0, QStringLiteral("''?><<?''?>\n\t\t\t\t\t\t\t</but"), TEdit::Complete, 0},
          {5, 1, {}, TEdit::Complete, 0},
          {36, 0, QStringLiteral("p"), TEdit::Complete, 0}}},
        {"the fold and staple of braces the collections' patch left out", "SyntAnal16", "T<p><?{}'\n'?><td></td",
         {{10, 0, QStringLiteral("'Hover i n'"), TEdit::Complete, 0},
          {0, 0, QStringLiteral("T"), TEdit::Complete, 0},
          {22, 0, QStringLiteral("("), TEdit::Complete, 0}}},
        {"a function's block made behind the edit but begun before it, taken over", "SyntAnal16",
         "<html><body>\n<?php\nfunction f($a) {\n  if ($a) { echo \"x $a\"; } // c\n  /* long\n  comment */\n"
         "  return [1, 2];\n}\n?>\n<script>var s = 'a'; function g() { return 1; }</script>\n"
         "<style>p { color: red; }</style>\n</body></html>\n",
         {{110, 0, QStringLiteral("42;"), TEdit::Complete, 0},
          {0, 0, QStringLiteral("//<?php "), TEdit::ToPos, 221},
          {191, 6, {}, TEdit::Nothing, 0},
          {39, 4, {}, TEdit::ToPos, 40},
          {198, 5, {}, TEdit::Complete, 0},
          {40, 0, QStringLiteral("</script>"), TEdit::Complete, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(c.Lexer));
        ASSERT_NE(lexer, nullptr);
        const QString report = RunScript(lexer, QString::fromUtf8(c.Text), c.Edits);
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    }
}

// ---- Random edits of each language's sample -------------------------------------------------------

TEST(LexerLibraryEdits, SamplesResumeLikeAFreshAnalysis)
{
    ShippedLibrary lib;
    const int seeds = EnvInt("LEXLIB_EDIT_SEEDS", 3);
    const int steps = EnvInt("LEXLIB_EDIT_STEPS", 30);
    const int firstSeed = EnvInt("LEXLIB_EDIT_FIRST_SEED", 1);
    for (const LibrarySample &s : kLibrarySamples) {
        SCOPED_TRACE(s.Sample);
        TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(s.Lexer));
        ASSERT_NE(lexer, nullptr);
        const QString text = ReadSample(s.Sample);
        ASSERT_FALSE(text.isEmpty());
        int failures = 0;
        for (int seed = firstSeed; seed < firstSeed + seeds && failures < 2; ++seed) {
            // Every other seed reads through a read window that ends right behind each edit.
            const QString report = RunScript(lexer, text, RandomScript(unsigned(seed), steps, int(text.size())), seed % 2 == 0 ? 1 : 0);
            if (!report.isEmpty()) {
                ++failures;
                ADD_FAILURE() << s.Sample << " seed " << seed << "\n" << report.toStdString();
            }
        }
    }
}

// ---- Long histories: blocks of the text copied elsewhere and cut out again ----------------------

// Some faults of the collections' patch show only after hundreds of edits: here blocks of the
// text itself (whole lines and stretches, with what they open and close) are pasted elsewhere and
// stretches deleted, each edit followed by a complete analysis, compared with a fresh one now and
// then and at the end.
TEST(LexerLibraryEdits, LongHistoriesOfPastedAndDeletedBlocksResumeLikeAFreshAnalysis)
{
    ShippedLibrary lib;
    const int steps = EnvInt("LEXLIB_HISTORY_STEPS", 300);
    for (const char *sample : {"sample.php", "sample.html", "sample.js", "sample.css"}) {
        SCOPED_TRACE(sample);
        const char *lexerName = nullptr;
        for (const LibrarySample &s : kLibrarySamples)
            if (QLatin1String(s.Sample) == QLatin1String(sample))
                lexerName = s.Lexer;
        TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(lexerName));
        ASSERT_NE(lexer, nullptr);
        const QString start = ReadSample(sample);
        std::mt19937 random(97);
        auto pick = [&random](int N) { return N <= 0 ? 0 : int(random() % unsigned(N)); };
        TDocument doc(lexer, start);
        CompleteNow(doc.Client());
        QStringList done;
        for (int step = 1; step <= steps; ++step) {
            const QString text = doc.Text();
            const int length = int(text.size());
            TEdit edit;
            if (length > 400 && pick(2) == 0) {
                edit.Pos = pick(length);
                edit.Count = std::min(1 + pick(120), length - edit.Pos);
            } else {
                const int from = pick(length);
                edit.Text = text.mid(from, 1 + pick(160));
                edit.Pos = pick(length + 1);
            }
            Apply(doc, edit);
            done << edit.ToString();
            if (step % 25 != 0 && step != steps)
                continue;
            const QString difference = FirstDifference(Describe(doc.Client()), ReferenceAnalysis(lexer, doc.Text()));
            ASSERT_TRUE(difference.isEmpty()) << "after " << step << " edits, the last ones:\n  "
                                              << done.mid(std::max<int>(0, int(done.size()) - 5)).join(QStringLiteral("\n  ")).toStdString()
                                              << "\n" << difference.toStdString();
        }
    }
}

// ---- Random edits of real PHP code ------------------------------------------------------------------

// A deterministic sample of the corpus: files spread evenly over its sorted list, and a few page
// templates (HTML with islands of PHP, style and script elements), each edited by its own scripts.
TEST(LexerLibraryEdits, RealPhpFilesResumeLikeAFreshAnalysis)
{
    const QStringList files = synttest::PhpCorpusFiles();
    REQUIRE_PHP_CORPUS(files);

    ShippedLibrary lib;
    TLibSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    const int fileCount = std::min<int>(EnvInt("LEXLIB_EDIT_FILES", 10), int(files.size()));
    const int steps = EnvInt("LEXLIB_EDIT_STEPS", 30);
    const int seeds = EnvInt("LEXLIB_EDIT_SEEDS", 1);
    const int firstSeed = EnvInt("LEXLIB_EDIT_FIRST_SEED", 1);
    QStringList sample;
    for (int f = 0; f < fileCount; ++f)
        sample << files[int(qint64(f) * files.size() / fileCount)];
    const QStringList pages = files.filter(QStringLiteral(".html.php"));
    sample << pages.mid(0, std::min<int>(int(pages.size()), EnvInt("LEXLIB_EDIT_PAGES", 3)));
    int failures = 0;
    for (int f = 0; f < int(sample.size()) && failures < 3; ++f) {
        const QString &file = sample[f];
        const QString text = QString::fromUtf8(platform::ReadWholeFile(file));
        for (int seed = firstSeed; seed < firstSeed + seeds && failures < 3; ++seed) {
            const QString report = RunScript(php, text, RandomScript(unsigned(seed * 7919 + f), steps, int(text.size())), f % 2 == 1 ? 1 : 0);
            if (!report.isEmpty()) {
                ++failures;
                ADD_FAILURE() << file.toStdString() << " seed " << seed << "\n" << report.toStdString();
            }
        }
    }
}

// ---- Heredocs and nowdocs of real code ---------------------------------------------------------------

namespace {

// Edits that take a heredoc's or nowdoc's terminator away and bring it back: the whole line at
// once, and typed one character at a time; each leaves the rest of the file reading otherwise.
std::vector<TEdit> TerminatorScript(const QString &Text)
{
    std::vector<TEdit> script;
    static const QRegularExpression opener(QStringLiteral(R"(<<<[ \t]*(["']?)([A-Za-z_]\w*)\1\r?\n)"));
    auto it = opener.globalMatch(Text);
    int shift = 0; // what the script's edits so far left changed: nothing, each pair restores
    while (it.hasNext() && script.size() < 40) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2);
        const QRegularExpression terminator(QStringLiteral(R"(^[ \t]*)") + name + QStringLiteral(R"(\b)"),
                                            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch end = terminator.match(Text, m.capturedEnd());
        if (!end.hasMatch())
            continue;
        const int at = int(end.capturedEnd() - name.size()) + shift;
        script.push_back({at, int(name.size()), {}, TEdit::Complete, 0});
        script.push_back({at, 0, name, TEdit::Complete, 0});
        script.push_back({at, int(name.size()), {}, TEdit::ToPos, at});
        for (int i = 0; i < name.size(); ++i)
            script.push_back({at + i, 0, name.mid(i, 1), i + 1 == name.size() ? TEdit::Complete : TEdit::Nothing, 0});
    }
    return script;
}

} // namespace

TEST(LexerLibraryEdits, HeredocTerminatorsTypedAndDeletedResumeLikeAFreshAnalysis)
{
    const QStringList files = synttest::PhpCorpusFiles();
    REQUIRE_PHP_CORPUS(files);
    ShippedLibrary lib;
    TLibSyntAnalyzer *php = lib.Lexer(QStringLiteral("SyntAnal16"));
    ASSERT_NE(php, nullptr);
    QStringList withHeredocs;
    for (const QString &file : files) {
        const QString text = QString::fromUtf8(platform::ReadWholeFile(file));
        if (text.contains(QStringLiteral("<<<")))
            withHeredocs << file;
    }
    ASSERT_FALSE(withHeredocs.isEmpty()) << "the corpus has heredocs";
    const int fileCount = std::min<int>(EnvInt("LEXLIB_EDIT_FILES", 10), int(withHeredocs.size()));
    const int steps = EnvInt("LEXLIB_EDIT_STEPS", 30);
    int failures = 0;
    for (int f = 0; f < fileCount && failures < 3; ++f) {
        const QString &file = withHeredocs[int(qint64(f) * withHeredocs.size() / fileCount)];
        const QString text = QString::fromUtf8(platform::ReadWholeFile(file));
        // Every other file reads through a read window that ends right behind each edit: a
        // heredoc that an edit opens or closes reads on past it.
        const int windowStep = f % 2 == 1 ? 1 : 0;
        QString report = RunScript(php, text, TerminatorScript(text), windowStep);
        if (report.isEmpty())
            report = RunScript(php, text, RandomScript(unsigned(f + 1), steps, int(text.size()), kHeredocPieces), windowStep);
        if (!report.isEmpty()) {
            ++failures;
            ADD_FAILURE() << file.toStdString() << "\n" << report.toStdString();
        }
    }
}

// ---- Edits while the idle analysis is part-way ---------------------------------------------------

namespace {

// Runs the idle analysis one step per turn of the event loop (a slice budget of 0, as on a
// loaded machine) and lets Second land after Turns turns of the analysis First started; then
// lets the analysis end and compares with a fresh one. Returns the number of turns First's
// analysis took to end when Turns is beyond it, and the report of a mismatch in Report.
int EditDuringIdleAnalysis(TSyntAnalyzer *Lexer, const QString &Text, const TEdit &First, const TEdit &Second, int Turns, QString &Report)
{
    TDocument doc(Lexer, Text);
    doc.Client().SetIdleSliceBudget(0);
    CompleteNow(doc.Client());
    const auto edit = [&doc](const TEdit &E) {
        if (E.Count > 0)
            doc.Delete(E.Pos, E.Count);
        else
            doc.Insert(E.Pos, E.Text);
        doc.Client().IdleAnalyze(); // instead of waiting for the idle timer
    };
    const auto settled = [&doc] { return doc.Client().IsFinished() && !doc.Client().Busy() && !doc.Client().FinishThreadRunning(); };
    edit(First);
    int turns = 0;
    while (turns < Turns && !settled()) {
        QCoreApplication::processEvents();
        ++turns;
    }
    edit(Second);
    QElapsedTimer clock;
    clock.start();
    while (!settled() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QString difference = FirstDifference(Describe(doc.Client()), ReferenceAnalysis(Lexer, doc.Text()));
    if (!difference.isEmpty())
        Report = QStringLiteral("text: %1\n  %2\n  after %3 turns: %4\n").arg(Quoted(Text), First.ToString()).arg(Turns).arg(Second.ToString())
                 + difference;
    return turns;
}

} // namespace

TEST(LexerLibraryEdits, EditsDuringTheIdleBlockPassFoundFaultsStayFixed)
{
    App();
    ShippedLibrary lib;
    const struct {
        const char *Lexer;
        const char *Text;
        TEdit First, Second;
        int Turns;
    } cases[] = {
        {"SyntAnalyzer9", "alt='fish'>\n  <p>Today</p>\n</div>\n<script>var n ", {17, 0, QStringLiteral("</style>")},
         {45, 0, QStringLiteral("<style>")}, 12},
        {"SyntAnalyzer9", "TYPE html>\n<html>\n<head>\n<title>Fish &amp; chips</title>\n<", {11, 4, {}},
         {25, 0, QStringLiteral("<script>")}, 7},
    };
    for (const auto &c : cases) {
        QString report;
        EditDuringIdleAnalysis(lib.Lexer(QLatin1String(c.Lexer)), QString::fromUtf8(c.Text), c.First, c.Second, c.Turns, report);
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    }
}

TEST(LexerLibraryEdits, EditsDuringTheIdleBlockPassResumeLikeAFreshAnalysis)
{
    App(); // the idle analysis runs from the event loop
    ShippedLibrary lib;
    const int seeds = EnvInt("LEXLIB_IDLE_SEEDS", 2);
    std::mt19937 random(4242);
    auto pick = [&random](int N) { return N <= 0 ? 0 : int(random() % unsigned(N)); };
    int failures = 0;
    for (const LibrarySample &s : kLibrarySamples) {
        SCOPED_TRACE(s.Sample);
        TLibSyntAnalyzer *lexer = lib.Lexer(QLatin1String(s.Lexer));
        ASSERT_NE(lexer, nullptr);
        const QString sample = ReadSample(s.Sample);
        for (int seed = 0; seed < seeds && failures < 3; ++seed) {
            // A short stretch of the sample, so that an edit can land at every step.
            const int length = std::min<int>(int(sample.size()), 20 + pick(40));
            const QString text = sample.mid(pick(int(sample.size()) - length + 1), length);
            const auto randomEdit = [&](int Length, bool MayBeEmpty) {
                TEdit e;
                if (Length > 0 && pick(3) == 0) {
                    e.Pos = pick(Length);
                    e.Count = std::min(1 + pick(4), Length - e.Pos);
                } else {
                    e.Pos = pick(Length + 1);
                    e.Text = MayBeEmpty && pick(4) == 0 ? QString() : kPieces[pick(int(kPieces.size()))];
                }
                return e;
            };
            const TEdit first = randomEdit(int(text.size()), false);
            const int afterFirst = int(text.size()) + (first.Count > 0 ? -first.Count : int(first.Text.size()));
            const TEdit second = randomEdit(afterFirst, true);
            QString report;
            const int total = EditDuringIdleAnalysis(lexer, text, first, second, INT_MAX, report);
            // Every step where that is few, else spread over the run (LEXLIB_IDLE_EVERY=1: every one).
            const int stride = qEnvironmentVariableIsSet("LEXLIB_IDLE_EVERY") ? 1 : std::max(1, total / 12);
            for (int turns = 0; turns <= total && report.isEmpty(); turns += stride)
                EditDuringIdleAnalysis(lexer, text, first, second, turns, report);
            if (!report.isEmpty()) {
                ++failures;
                ADD_FAILURE() << s.Lexer << "\n" << report.toStdString();
            }
        }
    }
}
