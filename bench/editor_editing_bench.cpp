// One-character InsertText and DeleteText through the editor control in the middle of a 10 MB PHP
// document (the joined real PHP code of lexlib_corpus.h), without a lexer and with the shipped PHP
// lexer: the update bracket, the read-only checks, the undo record, the bookkeeping of the change
// and the restart of the analysis. Each iteration types one character and deletes it again; the
// counters give the median and the 99th percentile of each operation in milliseconds.

#include "BenchApplication.h"
#include "BenchSupport.h"
#include "lexlib_corpus.h"

#include "vxSyntMemo.h"

#include "vxMemoStrings.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using benchsupport::Percentile;

void BM_TypeAndDelete(benchmark::State &State)
{
    EnsureApplication();
    const bool withLexer = State.range(0) != 0;
    static const QByteArray source = lexlib::Corpus();
    if (source.isEmpty()) {
        State.SkipWithError("no PHP corpus (install php-symfony or set LEXLIB_PHP_CORPUS)");
        return;
    }
    TComponent form;
    auto *library = new TSyntaxManager(&form);
    TSyntAnalyzer *php = withLexer ? lexlib::LoadLexer(*library, QStringLiteral("SyntAnal16")) : nullptr;
    if (withLexer && !php) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(QString::fromUtf8(source.left(10 * 1024 * 1024)));
    if (php)
        memo.SetSyntaxAnalyzer(php);
    const int middle = memo.GetTextLength() / 2;
    QPoint at = memo.PosToCaret(middle);
    at.setX(std::min(at.x(), memo.LineLength(at.y())));
    // The view around the edit has been analysed, as it would have been to be shown.
    memo.PrepareTo(memo.CaretToPos(at) + 4096);

    std::vector<double> inserts;
    std::vector<double> deletes;
    QElapsedTimer timer;
    for (auto _ : State) {
        memo.SetCaretPos(at);
        timer.start();
        memo.InsertText(QStringLiteral("x"));
        inserts.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        memo.DeleteText(-1);
        deletes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    State.counters["insert_median_ms"] = Percentile(inserts, 0.5);
    State.counters["insert_p99_ms"] = Percentile(inserts, 0.99);
    State.counters["delete_median_ms"] = Percentile(deletes, 0.5);
    State.counters["delete_p99_ms"] = Percentile(deletes, 0.99);
}

BENCHMARK(BM_TypeAndDelete)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace
