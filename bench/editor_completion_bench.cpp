// The completion popup with 10,000 PHP-like function names whose display lines hold the name in
// bold, a tab and a signature, with AutoSize and column layout, on a shown editor:
//   BM_FirstOpening  the command that opens the list after the lists changed (sort, renderer
//                    lines, filter and measuring, placing the window);
//   BM_Keystroke     one typed character (and the Backspace that takes it back) while the list is
//                    shown: the filter, the measuring and the list update with its repaint. The
//                    counters give the median and the 99th percentile of single keys in ms.

#include "BenchApplication.h"
#include "BenchSupport.h"

#include "vxMemoStrings.h"
#include "vxPopupCtrl.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntMemo.h"

#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Fixture {
    TSyntaxMemo Memo;
    TSyntStyles Styles;
    TAutoCompletePopup *Popup = nullptr;
    TStringList Items;
    TStringList Display;

    Fixture()
    {
        TSyntaxFormat *bold = Styles.Styles()->Add();
        bold->Font()->SetStyle(fsBold);
        static const char *const stems[] = {"array", "str", "mb", "preg", "date", "file", "html", "json", "curl", "math"};
        static const char *const verbs[] = {"map", "merge", "split", "replace", "encode", "decode", "open", "read",
                                            "write", "search", "count", "filter", "walk", "pad", "trim"};
        for (int i = 0; i < 10000; ++i) {
            const QString name = QStringLiteral("%1_%2_%3")
                                     .arg(QLatin1String(stems[i % 10]), QLatin1String(verbs[(i / 10) % 15]))
                                     .arg(i / 150);
            Items.Add(name);
            Display.Add(QStringLiteral("\\S1\\%1\\S0\\\\T\\(%2 $value, int $flags = %3): mixed")
                            .arg(name, i % 2 ? QStringLiteral("string") : QStringLiteral("array"))
                            .arg(i % 7));
        }
        Popup = new TAutoCompletePopup(&Memo);
        Popup->SetSyntMemo(&Memo);
        Popup->SetStyles(&Styles);
        Popup->SetAutoSize(true);
        Popup->SetSortType(TAutoCompletePopup::asItems);
        Memo.resize(800, 600);
        Memo.show();
        Memo.activateWindow();
        Memo.setFocus();
    }
    void Fill()
    {
        Popup->SetItems(&Items);
        Popup->SetDisplayItems(&Display);
    }
    void Open()
    {
        Memo.GetLines()->SetTextStr(QStringLiteral("<?php\n$x = \n"));
        Memo.SetCaretPos(QPoint(5, 1));
        Memo.ExecuteCommand(700);
    }
};

void BM_FirstOpening(benchmark::State &State)
{
    EnsureApplication();
    Fixture f;
    if (!QTest::qWaitForWindowExposed(&f.Memo)) {
        State.SkipWithError("the editor was not shown");
        return;
    }
    for (auto _ : State) {
        State.PauseTiming();
        f.Popup->CloseUp(false);
        f.Fill();
        State.ResumeTiming();
        f.Open();
        if (!f.Popup->IsShowing()) {
            State.SkipWithError("the list did not open");
            return;
        }
    }
    State.counters["entries"] = f.Popup->GetListBox()->Count();
}
BENCHMARK(BM_FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Keystroke(benchmark::State &State)
{
    EnsureApplication();
    Fixture f;
    if (!QTest::qWaitForWindowExposed(&f.Memo)) {
        State.SkipWithError("the editor was not shown");
        return;
    }
    f.Fill();
    f.Open();
    if (!f.Popup->IsShowing()) {
        State.SkipWithError("the list did not open");
        return;
    }
    std::vector<double> samples;
    QElapsedTimer timer;
    const auto key = [&](auto &&Press) {
        timer.start();
        Press();
        f.Popup->GetListBox()->viewport()->repaint();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    int shown = 0;
    for (auto _ : State) {
        // "s" narrows the 10,000 entries to those of "str" and "mb"...; Backspace widens again.
        key([&] { QTest::keyClick(&f.Memo, 's'); });
        shown = f.Popup->GetListBox()->Count();
        key([&] { QTest::keyClick(&f.Memo, Qt::Key_Backspace); });
        if (!f.Popup->IsShowing()) {
            State.SkipWithError("the list closed");
            return;
        }
    }
    State.counters["shown_after_s"] = shown;
    State.counters["median_ms"] = benchsupport::Percentile(samples, 0.5);
    State.counters["p99_ms"] = benchsupport::Percentile(samples, 0.99);
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

BENCHMARK_MAIN();
