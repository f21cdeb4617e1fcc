// The parameter hint's Update for one caret move near the end of 10 MB of HTML-like text that has
// no ";" (so nothing ends the backward search early), with the shipped PHP lexer's analysis
// results (tokens) and over the characters:
//   BM_UpdateInCall  the caret inside a call with declarations near the end;
//   BM_UpdateNoCall  the caret after the last call: the search walks back until it gives up.

#include "BenchApplication.h"
#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxPopupCtrl.h"
#include "vxSyntAnalClient.h"
#include "vxSyntMemo.h"

#include <benchmark/benchmark.h>

namespace {

QString HtmlLikeText()
{
    QString text;
    const int target = 10 * 1024 * 1024;
    text.reserve(target + 200);
    int i = 0;
    while (text.size() < target) {
        text += QStringLiteral("<div class=\"row%1\"><a href=\"page%1.html\">item (%1, %2) text</a></div>\n")
                    .arg(i)
                    .arg(i % 97);
        ++i;
    }
    return text;
}

void RunUpdate(benchmark::State &State, bool InCall)
{
    EnsureApplication();
    const bool withResults = State.range(0) != 0;
    TComponent form;
    auto *library = new TSyntaxManager(&form);
    TSyntAnalyzer *php = lexlib::LoadLexer(*library, QStringLiteral("SyntAnal16"));
    if (!php) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    static const QString body = HtmlLikeText();
    TSyntaxMemo memo;
    const QString tail = InCall ? QStringLiteral("<?php f($a, $b, g($c), $d") : QStringLiteral("<?php $a = $b ");
    memo.GetLines()->SetTextStr(body + tail);
    memo.SetSyntaxAnalyzer(php);
    auto *hint = new TParamCompletion(&memo);
    hint->SetSyntMemo(&memo);
    hint->SetUseParserResults(withResults);
    hint->OnGetParams = [hint](QObject *, const QString &Name, int) {
        if (Name == QStringLiteral("f"))
            hint->Items()->Add(QStringLiteral("$a; $b; $c; $d"));
    };
    const int end = memo.GetTextLength();
    if (TClientSyntAnalyzer *client = memo.GetClientAnalyzer())
        client->AnalyzeToPos(end);
    for (auto _ : State) {
        int open = -1;
        int param = 0;
        hint->FindCall(end, open, param);
        benchmark::DoNotOptimize(open);
        if (InCall && (open < 0 || param != 3)) {
            State.SkipWithError("the call was not found");
            return;
        }
    }
}

void BM_UpdateInCall(benchmark::State &State)
{
    RunUpdate(State, true);
}
void BM_UpdateNoCall(benchmark::State &State)
{
    RunUpdate(State, false);
}
BENCHMARK(BM_UpdateInCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateNoCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
