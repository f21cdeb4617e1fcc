// One application of a five-rule replace collection (three regular-expression rules, two plain
// ones) to 10 MB of text in which the rules make 100,000 replacements. Every rule is tried at
// every position, so this is 50 million trials. The counters give the replacements made and the
// growth of the process's peak memory during the run, in bytes per character of the text.

#include "vxMultRepl.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int Lines = 100000;

// 100 characters a line; each line holds one match for one of the five rules, in turn.
QString MakeText()
{
    const QString kinds[] = {
        QStringLiteral("$total_old = compute($a, $b); // sum of the values in the table   "),
        QStringLiteral("$total = compute($a, $b); // TODO check the values in the table    "),
        QStringLiteral("$total = compute($a, $b); // written on 2024-05-17 for the report  "),
        QStringLiteral("$total = compute($a, $b); // the colour of the cell in the table   "),
        QStringLiteral("$total = compute($a, $b); // sum of the values in the table row    \t "),
    };
    QString text;
    text.reserve(qsizetype(Lines) * 100);
    for (int i = 0; i < Lines; ++i) {
        QString line = kinds[i % 5];
        line.append(QString(98 - line.size(), u'x'));
        line.append(QStringLiteral("\r\n"));
        text.append(line);
    }
    return text;
}

void AddRule(TvxReplaceItems &Items, const QString &Find, const QString &Replace, TvxReplaceItem::TvxReplaceFlags Flags)
{
    TvxReplaceItem *rule = Items.AddItem();
    rule->SetFindText(Find);
    rule->SetReplaceText(Replace);
    rule->SetFlags(Flags);
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_FiveRulesOverTenMegabytes(benchmark::State &State)
{
    using F = TvxReplaceItem;
    TvxReplaceItems items;
    AddRule(items, QStringLiteral("\\$(\\w+)_old\\b"), QStringLiteral("$\\1_new"), F::DefaultFlags);
    AddRule(items, QStringLiteral("TODO"), QStringLiteral("DONE"), F::TvxReplaceFlags(F::rfCaseSensitive));
    AddRule(items, QStringLiteral("\\d{4}-\\d\\d-\\d\\d"), QStringLiteral("DATE"), F::DefaultFlags);
    AddRule(items, QStringLiteral("colour"), QStringLiteral("color"), F::TvxReplaceFlags(F::rfWordBreakBound));
    AddRule(items, QStringLiteral("\\t "), QStringLiteral("  "), F::TvxReplaceFlags(F::rfRegularExpr));
    const QString source = MakeText();
    const long before = PeakKilobytes();
    qsizetype changed = 0;
    for (auto _ : State) {
        QString text = source;
        items.Apply(text, -1);
        changed = text.size();
        benchmark::DoNotOptimize(text);
    }
    State.counters["chars"] = double(source.size());
    State.counters["length_change"] = double(changed - source.size());
    State.counters["replacements"] = double(Lines);
    State.counters["peak_growth_bytes_per_char"] = double(PeakKilobytes() - before) * 1024.0 / double(source.size());
}
BENCHMARK(BM_FiveRulesOverTenMegabytes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
