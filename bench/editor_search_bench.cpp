// Search and replace through the editor control on generated prose (words of a fixed vocabulary in
// random order, 12 words a line, the same text on every run):
// - BM_ReplaceAll: Replace All of "e" by "ee" without prompting (Args: the document in KB, 20 MB
//   being about a million matches, and 1 to replace backwards from the end), then Undo, then Redo,
//   each timed; the text after Undo must equal the original; peak_mb is the peak resident memory
//   of the three steps.
// - BM_FindAll: Find All over 20 MB plainly, ignoring case, by whole words and by the expression
//   \bfo\w* (Arg: the mode).
// - BM_FindBackward: a backward search from the end of 20 MB for a text found only at its start.
// - BM_IncSearch: an incremental search from the start of 20 MB typing ten characters of a word that
//   occurs only at the end (Arg: 0 ignoring case, 1 with case), each step followed by the repaint of an 800 x 600 viewport the user then
//   sees; the slowest search over all steps (slowest_step_ms), each step's slowest search (stepN_ms)
//   and the slowest search with its repaint (slowest_frame_ms) are reported.
// - BM_PaintMarks: a paint of a 60-line viewport in the middle of 20 MB after Find All left about
//   100,000 search marks.

#include "BenchApplication.h"
#include "BenchSupport.h"

#include "vxSyntDlg.h"
#include "vxSyntMemo.h"

#include "vxMemoStrings.h"

#include "TCanvas.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMB = 1024 * 1024;

// About Bytes characters of prose. "the" is about one word in 30 (about 100,000 in 20 MB), "e"
// about one character in 20.
QString Prose(int Bytes)
{
    static const char *const words[] = {
        "the",   "quick", "brown",  "fox",    "jumps", "over",  "lazy",   "dog",   "form",  "for",    "a",
        "word",  "Fold",  "city",   "river",  "stone", "quiet", "window", "paper", "glass", "north",  "cold",
        "sound", "light", "garden", "market", "plain", "trail", "harbor", "frost", "amber", "follow", "tin",
    };
    constexpr int count = int(sizeof(words) / sizeof(words[0]));
    QString text;
    text.reserve(Bytes + 200);
    QRandomGenerator random(7);
    int inLine = 0;
    while (text.size() < Bytes) {
        text += QLatin1String(words[random.bounded(count)]);
        if (++inLine == 12) {
            text += QStringLiteral(".\r\n");
            inLine = 0;
        } else {
            text += u' ';
        }
    }
    return text;
}

const QString &Prose20()
{
    static const QString text = QStringLiteral("STARTMARK ") + Prose(20 * kMB) + QStringLiteral(" needle7890\r\n");
    return text;
}

using benchsupport::Ms;

void BM_ReplaceAll(benchmark::State &State)
{
    EnsureApplication();
    const QString original = Prose(int(State.range(0)) * 1024);
    const bool backward = State.range(1) != 0;
    State.SetLabel(backward ? "backward" : "forward");
    TSyntaxMemo memo;
    TSyntReplaceDialog replace;
    replace.SetControl(&memo);
    replace.SetFindText(QStringLiteral("e"));
    replace.SetReplaceText(QStringLiteral("ee"));
    replace.SetFlags(ftCaseSensitive);
    replace.SetNoSearchMsg(QString());
    double replaceMs = 0, undoMs = 0, redoMs = 0;
    long peakKb = 0;
    QElapsedTimer timer;
    for (auto _ : State) {
        State.PauseTiming();
        memo.GetLines()->SetTextStr(original);
        memo.ClearUndo();
        benchsupport::ResetPeak();
        const long before = benchsupport::StatusKb("VmRSS");
        State.ResumeTiming();
        timer.start();
        replace.Find(true, backward, false);
        replaceMs = Ms(timer);
        if (!benchsupport::TimeUndoRedo(State, memo, original, undoMs, redoMs))
            return;
        State.PauseTiming();
        peakKb = benchsupport::StatusKb("VmHWM") - before;
        State.counters["matches"] = double(memo.GetTextLength() - original.size());
        State.ResumeTiming();
    }
    State.counters["replace_ms"] = replaceMs;
    State.counters["undo_ms"] = undoMs;
    State.counters["redo_ms"] = redoMs;
    State.counters["peak_mb"] = double(peakKb) / 1024.0;
}

void BM_FindAll(benchmark::State &State)
{
    EnsureApplication();
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(Prose20());
    TSyntFindDialog find;
    find.SetControl(&memo);
    find.SetNoSearchMsg(QString());
    switch (State.range(0)) {
    case 0: find.SetFindText(QStringLiteral("the")); find.SetFlags(ftCaseSensitive); State.SetLabel("plain"); break;
    case 1: find.SetFindText(QStringLiteral("FOLD")); find.SetFlags({}); State.SetLabel("ignoring case"); break;
    case 2: find.SetFindText(QStringLiteral("the")); find.SetFlags(ftCaseSensitive | ftWholeWordOnly); State.SetLabel("whole words"); break;
    default: find.SetFindText(QStringLiteral("\\bfo\\w*")); find.SetFlags(ftRegularExpr); State.SetLabel("expression \\bfo\\w*"); break;
    }
    for (auto _ : State) {
        memo.ResetSearchMarks();
        memo.SetCaretOffset(0);
        if (!find.FindAll()) {
            State.SkipWithError("nothing found");
            return;
        }
    }
    State.counters["hits"] = memo.SearchMarks().GetCount();
}

void BM_FindBackward(benchmark::State &State)
{
    EnsureApplication();
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(Prose20());
    TSyntFindDialog find;
    find.SetControl(&memo);
    find.SetFindText(QStringLiteral("STARTMARK"));
    find.SetFlags(ftCaseSensitive);
    for (auto _ : State) {
        memo.SetCaretOffset(memo.GetTextLength());
        if (!find.FindBackward() || memo.GetCaretOffset() != 0) {
            State.SkipWithError("not found at the start");
            return;
        }
    }
}

void BM_IncSearch(benchmark::State &State)
{
    EnsureApplication();
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(Prose20());
    memo.resize(800, 600);
    memo.SetIncSearchIgnoreCase(State.range(0) == 0);
    State.SetLabel(State.range(0) == 0 ? "ignoring case" : "with case");
    // A typed character is followed by a repaint, so the next search runs after painting code, as
    // it does for the user.
    QImage target(memo.viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&target);
    TCanvas canvas(&painter);
    memo.Paint(canvas, memo.viewport()->rect());
    const QString word = QStringLiteral("needle7890");
    std::vector<double> steps;
    std::vector<double> slowestPerStep(word.size(), 0.0);
    double slowestFrame = 0;
    QElapsedTimer timer;
    for (auto _ : State) {
        memo.SetCaretOffset(0);
        memo.StartIncSearch(0);
        for (int i = 1; i <= word.size(); ++i) {
            timer.start();
            memo.IncSearch(word.left(i));
            const double search = Ms(timer);
            memo.Paint(canvas, memo.viewport()->rect());
            slowestFrame = std::max(slowestFrame, Ms(timer));
            steps.push_back(search);
            slowestPerStep[i - 1] = std::max(slowestPerStep[i - 1], search);
        }
        if (memo.IncSearchText() != word) {
            State.SkipWithError("the word was not found");
            return;
        }
        memo.StopIncSearch();
    }
    State.counters["slowest_step_ms"] = *std::max_element(steps.begin(), steps.end());
    State.counters["median_step_ms"] = benchsupport::Percentile(steps, 0.5);
    State.counters["slowest_frame_ms"] = slowestFrame;
    for (int i = 0; i < int(slowestPerStep.size()); ++i)
        State.counters["step" + std::to_string(i + 1) + "_ms"] = slowestPerStep[i];
}

void BM_PaintMarks(benchmark::State &State)
{
    EnsureApplication();
    TSyntaxMemo memo;
    memo.GetLines()->SetTextStr(Prose20());
    TSyntFindDialog find;
    find.SetControl(&memo);
    find.SetFindText(QStringLiteral("the"));
    find.SetFlags(ftCaseSensitive | ftWholeWordOnly);
    memo.SetCaretOffset(0);
    find.FindAll();
    const int lineHeight = memo.DefaultLineHeight();
    memo.resize(1000, 60 * lineHeight + 8);
    memo.SetTopLine(memo.LineCount() / 2);
    QImage target(memo.viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&target);
    TCanvas canvas(&painter);
    canvas.SetKerning(false);
    memo.Paint(canvas, memo.viewport()->rect()); // lays the viewport's lines out once
    for (auto _ : State)
        memo.Paint(canvas, memo.viewport()->rect());
    State.counters["marks"] = memo.SearchMarks().GetCount();
}

BENCHMARK(BM_ReplaceAll)
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({20 * 1024, 0})
    ->Args({256, 1})
    ->Args({20 * 1024, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAll)->DenseRange(0, 3)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindBackward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncSearch)->DenseRange(0, 1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMarks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
