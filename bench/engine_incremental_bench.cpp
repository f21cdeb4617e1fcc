// What an edit costs with the shipped lexers on large text, against a full analysis of it:
//
//   EditAt   - one character (a letter, a quote, a "{") inserted at ten spread positions, each
//              undone again: tokens read again, time until tokens and block ranges are complete
//              and time until the range collections are in place (Finished), in percent of the
//              full analysis, and the items of the folds, staples and separators made or
//              dropped (the others stay, shifted). Texts: the joined real PHP code, a version of
//              it over 30 MB, a large JavaScript file and a large HTML page (the library's larger
//              samples joined). The first edit after loading also gets the memory its work needs
//              for the first time: it is made in the middle and undone before the others, and
//              reported on its own (first_edit_ms).
//   ArrayEdit - one character typed into the middle of a 5 MB PHP array literal (generated maps,
//              message catalogues): into an entry's key, and into a small function among the
//              entries; the edit and its undo in percent of the full analysis.
//   Typing   - 100 letters typed one by one in the middle, the analysis running in idle slices
//              between keys: total idle work and the longest turn of the event loop, on the
//              clock and in processor time of the GUI thread (on a loaded machine the clock also
//              counts the time the thread waited for a processor).

#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

enum TTextKind { kPhp, kPhp30, kJs, kHtml, kArray, kClosures };

QString Joined(const QString &Unit, qsizetype Length)
{
    QString text;
    text.reserve(Length + Unit.size());
    while (text.size() < Length)
        text += Unit;
    return text;
}

QString Sample(const char *Name)
{
    return QString::fromUtf8(platform::ReadWholeFile(QStringLiteral(LEXLIB_SOURCE_DIR "/engine/tests/data/lexlib/")
                                                     + QLatin1String(Name)));
}

// A PHP array literal of about Length characters; every Every-th entry a small function.
QString ArrayLiteral(qsizetype Length, int Every)
{
    QString text = QStringLiteral("<?php\n$map = [\n");
    text.reserve(Length + 100);
    for (int i = 0; text.size() < Length; ++i) {
        if (Every > 0 && i % Every == Every / 2)
            text += QStringLiteral("    'call%1' => function () { return 1; },\n").arg(i);
        else
            text += QStringLiteral("    'key%1' => %1,\n").arg(i);
    }
    return text + QStringLiteral("];\n");
}

QString Text(TTextKind Kind)
{
    switch (Kind) {
    case kPhp:
        return QString::fromUtf8(lexlib::Corpus());
    case kPhp30:
        return Joined(QString::fromUtf8(lexlib::Corpus()), 30 * 1024 * 1024);
    case kJs:
        return Joined(Sample("larger.js") + u'\n', 8 * 1024 * 1024);
    case kHtml:
        return Joined(Sample("larger.html") + u'\n', 8 * 1024 * 1024);
    case kArray:
        return ArrayLiteral(5 * 1024 * 1024, 0);
    case kClosures:
        return ArrayLiteral(5 * 1024 * 1024, 200);
    }
    return {};
}

const char *LexerOf(TTextKind Kind)
{
    switch (Kind) {
    case kJs:
        return "SyntAnalyzer11";
    case kHtml:
        return "SyntAnalyzer9";
    default:
        return "SyntAnal16";
    }
}

// The processor time this thread has used: on a shared machine it varies less than the clock
// on the wall. (Without an event loop the collections are built in this thread too.)
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Without an event loop the collections are built at once; with one, this waits for the worker.
void WaitFinished(TClientSyntAnalyzer &Client)
{
    while (Client.FinishThreadRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct TAnalysedText {
    TSyntaxManager Library;
    TSyntAnalyzer *Lexer = nullptr;
    TSyntMemoStrings Lines;
    std::unique_ptr<TClientSyntAnalyzer> Client;
    double BlocksMs = 0;   // full analysis until tokens and blocks are complete
    double FinishedMs = 0; // ... until the collections are in place
    double FinishedCpuMs = 0;

    explicit TAnalysedText(TTextKind Kind)
    {
        Lexer = lexlib::LoadLexer(Library, QLatin1String(LexerOf(Kind)));
        Lines.SetTextStr(Text(Kind));
        Client = std::make_unique<TClientSyntAnalyzer>(Lexer, nullptr, [this] { return &Lines; });
        QElapsedTimer clock;
        clock.start();
        const double cpu = ThreadCpuMs();
        Client->AnalyzeToPos(Lines.GetTextLength());
        Client->RunDeferredBlockPass();
        BlocksMs = double(clock.nsecsElapsed()) / 1e6;
        Client->CompleteAnalysis();
        WaitFinished(*Client);
        FinishedMs = double(clock.nsecsElapsed()) / 1e6;
        FinishedCpuMs = ThreadCpuMs() - cpu;
    }
};

struct TCost {
    double BlocksMs = 0;
    double FinishedMs = 0;
    double FinishedCpuMs = 0;
    int TokensRead = 0;
    int TakenOver = 0;
    int ItemsReplaced = 0; // folds, staples and separators made or dropped
};

// One edit already made to the text, told to the analysis, then analysed to the end.
TCost Analyse(TAnalysedText &Doc, int Pos, int Count)
{
    TCost cost;
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuMs();
    Doc.Client->TextChanged(Pos, Count, 0, 0);
    Doc.Client->AnalyzeToPos(Doc.Lines.GetTextLength());
    Doc.Client->RunDeferredBlockPass();
    cost.BlocksMs = double(clock.nsecsElapsed()) / 1e6;
    cost.TokensRead = Doc.Client->RestartWork().TokensRead;
    cost.TakenOver = Doc.Client->RestartWork().BlocksTakenOver;
    Doc.Client->CompleteAnalysis();
    WaitFinished(*Doc.Client);
    cost.FinishedMs = double(clock.nsecsElapsed()) / 1e6;
    cost.ItemsReplaced = Doc.Client->RestartWork().CollectionItemsReplaced;
    cost.FinishedCpuMs = ThreadCpuMs() - cpu;
    return cost;
}

void EditAt(benchmark::State &State)
{
    const auto kind = TTextKind(State.range(0));
    static const char16_t pieces[] = {u'x', u'"', u'{'};
    const QString piece(QChar(pieces[State.range(1)]));
    TAnalysedText doc(kind);
    const int tokens = doc.Client->GetTokenCount();
    TCost edit, undo;
    int maxRead = 0;
    int edits = 0;
    const int middle = doc.Lines.GetTextLength() / 2;
    doc.Lines.InsertText(piece, middle);
    const TCost first = Analyse(doc, middle, 1);
    doc.Lines.DeleteText(middle, 1);
    Analyse(doc, middle, -1);
    for (auto _ : State) {
        for (int k = 0; k < 10; ++k) {
            const int pos = int(double(doc.Lines.GetTextLength()) * (k + 0.5) / 10);
            doc.Lines.InsertText(piece, pos);
            const TCost e = Analyse(doc, pos, 1);
            doc.Lines.DeleteText(pos, 1);
            const TCost u = Analyse(doc, pos, -1);
            for (auto [sum, one] : {std::pair{&edit, e}, std::pair{&undo, u}}) {
                sum->BlocksMs += one.BlocksMs;
                sum->FinishedMs += one.FinishedMs;
                sum->FinishedCpuMs += one.FinishedCpuMs;
                sum->TokensRead += one.TokensRead;
                sum->TakenOver += one.TakenOver;
                sum->ItemsReplaced += one.ItemsReplaced;
            }
            maxRead = std::max(maxRead, e.TokensRead);
            ++edits;
        }
    }
    const double n = edits;
    State.counters["MB"] = double(doc.Lines.GetTextLength()) / (1024 * 1024);
    State.counters["full_blocks_ms"] = doc.BlocksMs;
    State.counters["full_finished_ms"] = doc.FinishedMs;
    State.counters["tokens"] = tokens;
    State.counters["read_avg"] = edit.TokensRead / n;
    State.counters["read_max"] = maxRead;
    State.counters["read_pct"] = 100.0 * edit.TokensRead / n / tokens;
    State.counters["blocks_pct"] = 100.0 * edit.BlocksMs / n / doc.BlocksMs;
    State.counters["finished_pct"] = 100.0 * edit.FinishedMs / n / doc.FinishedMs;
    State.counters["blocks_ms"] = edit.BlocksMs / n;
    State.counters["finished_ms"] = edit.FinishedMs / n;
    State.counters["finished_cpu_ms"] = edit.FinishedCpuMs / n;
    State.counters["finished_cpu_pct"] = 100.0 * edit.FinishedCpuMs / n / doc.FinishedCpuMs;
    State.counters["taken_over"] = edit.TakenOver;
    State.counters["items_replaced_avg"] = edit.ItemsReplaced / n;
    State.counters["undo_read_avg"] = undo.TokensRead / n;
    State.counters["undo_finished_ms"] = undo.FinishedMs / n;
    State.counters["first_edit_ms"] = first.FinishedMs;
}
BENCHMARK(EditAt)
    ->ArgsProduct({{kPhp, kPhp30, kJs, kHtml}, {0, 1, 2}})
    ->ArgNames({"text", "piece"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A full analysis of a PHP island holding nothing but a run of "$" (Arg: how many): the
// variable rule must not give the run back one character at a time at every position.
void DollarRun(benchmark::State &State)
{
    TSyntaxManager library;
    TSyntAnalyzer *lexer = lexlib::LoadLexer(library, QStringLiteral("SyntAnal16"));
    TSyntMemoStrings lines;
    lines.SetTextStr(QStringLiteral("<?php\n") + QString(qsizetype(State.range(0)), u'$'));
    for (auto _ : State) {
        TClientSyntAnalyzer client(lexer, nullptr, [&lines] { return &lines; });
        client.CompleteAnalysis();
        WaitFinished(client);
        benchmark::DoNotOptimize(client.GetTokenCount());
    }
}
BENCHMARK(DollarRun)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(10 * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

void ArrayEdit(benchmark::State &State)
{
    const auto kind = TTextKind(State.range(0));
    TAnalysedText doc(kind);
    const QString &text = doc.Lines.GetTextStr();
    const int middle = int(text.size()) / 2;
    // Into the key of the entry in the middle, or before the "1" of the function nearest to it.
    const int pos = kind == kArray ? int(text.indexOf(QStringLiteral("'key"), middle)) + 4
                                   : int(text.indexOf(QStringLiteral("return 1;"), middle)) + 7;
    TCost edit, undo;
    int edits = 0;
    for (auto _ : State) {
        doc.Lines.InsertText(QStringLiteral("x"), pos);
        const TCost e = Analyse(doc, pos, 1);
        doc.Lines.DeleteText(pos, 1);
        const TCost u = Analyse(doc, pos, -1);
        for (auto [sum, one] : {std::pair{&edit, e}, std::pair{&undo, u}}) {
            sum->BlocksMs += one.BlocksMs;
            sum->FinishedMs += one.FinishedMs;
            sum->FinishedCpuMs += one.FinishedCpuMs;
            sum->TokensRead += one.TokensRead;
            sum->TakenOver += one.TakenOver;
        }
        ++edits;
    }
    const double n = edits;
    State.counters["MB"] = double(doc.Lines.GetTextLength()) / (1024 * 1024);
    State.counters["full_blocks_ms"] = doc.BlocksMs;
    State.counters["full_finished_cpu_ms"] = doc.FinishedCpuMs;
    State.counters["read_avg"] = edit.TokensRead / n;
    State.counters["taken_over"] = edit.TakenOver / n;
    State.counters["blocks_pct"] = 100.0 * edit.BlocksMs / n / doc.BlocksMs;
    State.counters["finished_cpu_pct"] = 100.0 * edit.FinishedCpuMs / n / doc.FinishedCpuMs;
    State.counters["undo_finished_cpu_pct"] = 100.0 * undo.FinishedCpuMs / n / doc.FinishedCpuMs;
    State.counters["finished_cpu_ms"] = edit.FinishedCpuMs / n;
}
BENCHMARK(ArrayEdit)->Arg(kArray)->Arg(kClosures)->ArgName("text")->Unit(benchmark::kMillisecond)->Iterations(5);

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// Every turn of the event loop from a key until the analysis is complete again (the idle timer's
// wait left out: its job starts at once, as when the timer fires).
void Typing(benchmark::State &State)
{
    App();
    TAnalysedText doc(TTextKind(State.range(0)));
    double total = 0;
    double longest = 0;
    double longestCpu = 0; // processor time of the GUI thread in its longest turn by that measure
    int read = 0;
    for (auto _ : State) {
        const int middle = doc.Lines.GetTextLength() / 2;
        for (int i = 0; i < 100; ++i) {
            QElapsedTimer turn;
            turn.start();
            double cpu = ThreadCpuMs();
            doc.Lines.InsertText(QString(QChar(u'a' + i % 26)), middle + i);
            doc.Client->TextChanged(middle + i, 1, 0, 0);
            doc.Client->IdleAnalyze();
            double ms = double(turn.nsecsElapsed()) / 1e6;
            total += ms;
            longest = std::max(longest, ms);
            longestCpu = std::max(longestCpu, ThreadCpuMs() - cpu);
            while (!doc.Client->IsFinished() || doc.Client->FinishThreadRunning()) {
                turn.start();
                cpu = ThreadCpuMs();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                ms = double(turn.nsecsElapsed()) / 1e6;
                total += ms;
                longest = std::max(longest, ms);
                longestCpu = std::max(longestCpu, ThreadCpuMs() - cpu);
            }
            read += doc.Client->RestartWork().TokensRead;
        }
    }
    State.counters["full_finished_ms"] = doc.FinishedMs;
    State.counters["idle_total_ms"] = total;
    State.counters["longest_turn_ms"] = longest;
    State.counters["longest_turn_cpu_ms"] = longestCpu;
    State.counters["tokens_read"] = read;
}
BENCHMARK(Typing)->Arg(kPhp)->Arg(kJs)->Arg(kHtml)->ArgName("text")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
