// Line operations through the editor control on generated documents:
// - BM_IndentUndoRedo: the whole document selected (Arg: its line count, about 100 characters a
//   line, so 100,000 lines are 10 MB) is indented by command 350, then undone and redone; each is
//   timed on its own, and the text after the undo must equal the original exactly.
// - BM_SyncEditTyping: a range in which one word occurs Arg times is linked for synchronous
//   editing; one character typed behind the first occurrence goes into all of them (timed), one
//   undo takes it back (not timed).

#include "BenchApplication.h"
#include "BenchSupport.h"

#include "vxSyncEdit.h"
#include "vxSyntMemo.h"

#include "vxMemoStrings.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

// Lines of about 100 characters, indented 0 to 12 blanks, every one different.
QString IndentedDocument(int Lines)
{
    QString text;
    text.reserve(Lines * 102);
    for (int i = 0; i < Lines; ++i) {
        text += QString(4 * (i % 4), u' ');
        text += QStringLiteral("$value%1 = compute($left%1, $right%1) + strlen(\"some text of line %1\") * 42; // note\r\n")
                    .arg(i, 7, 10, QLatin1Char('0'));
    }
    return text;
}

using benchsupport::Ms;

void BM_IndentUndoRedo(benchmark::State &State)
{
    EnsureApplication();
    const int lines = int(State.range(0));
    const QString original = IndentedDocument(lines);
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(original);
    double indent = 0, undo = 0, redo = 0;
    QElapsedTimer timer;
    for (auto _ : State) {
        memo.SelectAll();
        timer.start();
        memo.ExecuteCommand(350);
        indent = Ms(timer);
        if (!benchsupport::TimeUndoRedo(State, memo, original, undo, redo))
            return;
        State.PauseTiming();
        memo.Undo();
        State.ResumeTiming();
    }
    State.counters["bytes"] = double(original.size());
    State.counters["indent_ms"] = indent;
    State.counters["undo_ms"] = undo;
    State.counters["redo_ms"] = redo;
}

void BM_SyncEditTyping(benchmark::State &State)
{
    EnsureApplication();
    const int words = int(State.range(0));
    QString text;
    for (int i = 0; i < words; ++i)
        text += QStringLiteral("value_%1 = total + %1;\r\n").arg(i);
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(text);
    if (!memo.SyncEditing()->AddRange(0, memo.GetTextLength()) || memo.SyncEditing()->Ranges(0)->GroupCount() != 1) {
        State.SkipWithError("the range does not hold one group");
        return;
    }
    const QPoint behindFirst(int(QStringLiteral("value_0 = total").size()), 0);
    std::vector<double> samples;
    QElapsedTimer timer;
    for (auto _ : State) {
        memo.SetCaretPos(behindFirst);
        timer.start();
        memo.InsertText(QStringLiteral("s"));
        samples.push_back(Ms(timer));
        State.PauseTiming();
        if (memo.GetTextLength() != text.size() + words) {
            State.SkipWithError("not every occurrence changed");
            return;
        }
        memo.Undo();
        State.ResumeTiming();
    }
    State.counters["occurrences"] = words;
    State.counters["median_ms"] = benchsupport::Percentile(samples, 0.5);
}

BENCHMARK(BM_IndentUndoRedo)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncEditTyping)->Arg(1000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
