// Typing latency of the editor control: 1,000 character keys and 200 Enter/Backspace pairs sent
// as key events to the shown editor in the middle of a 10 MB PHP document (the joined real PHP
// code of lexlib_corpus.h), without a lexer and with the shipped PHP lexer. Each key is timed from
// the event to the end of the repaint it causes; the counters give the median and the 99th
// percentile in milliseconds. The difference between the two runs is the share of the analysis
// (its restart at the edit and what painting asks of it).

#include "BenchSupport.h"
#include "BenchApplication.h"
#include "lexlib_corpus.h"

#include "vxSyntMemo.h"

#include "vxMemoStrings.h"

#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using benchsupport::Percentile;

void BM_TypingLatency(benchmark::State &State)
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
    memo.resize(800, 600);
    memo.show();
    memo.activateWindow();
    memo.setFocus();
    if (!QTest::qWaitForWindowExposed(&memo)) {
        State.SkipWithError("the editor was not shown");
        return;
    }
    const int middle = memo.GetTextLength() / 2;
    QPoint at = memo.PosToCaret(middle);
    at.setX(std::min(at.x(), memo.LineLength(at.y())));

    std::vector<double> samples;
    QElapsedTimer timer;
    const auto press = [&](Qt::Key Key, char Text) {
        timer.start();
        if (Text)
            QTest::keyClick(&memo, Text);
        else
            QTest::keyClick(&memo, Key);
        memo.viewport()->repaint();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    for (auto _ : State) {
        memo.SetCaretPos(at);
        memo.PrepareTo(memo.CaretToPos(at) + 4096);
        samples.clear();
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz $->();";
        const int before = memo.GetTextLength();
        for (int i = 0; i < 1000; ++i)
            press(Qt::Key_unknown, letters[i % (sizeof letters - 1)]);
        // What the keys typed, so that a run that typed nothing shows.
        State.counters["typed_chars"] = memo.GetTextLength() - before;
        for (int i = 0; i < 200; ++i) {
            press(Qt::Key_Return, 0);
            press(Qt::Key_Backspace, 0);
        }
        State.PauseTiming();
        while (memo.CanUndo())
            memo.Undo();
        QCoreApplication::processEvents();
        State.ResumeTiming();
    }
    State.counters["key_median_ms"] = Percentile(samples, 0.5);
    State.counters["key_p99_ms"] = Percentile(samples, 0.99);
}

BENCHMARK(BM_TypingLatency)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
