// The SQL page's editor with the writer's text of a statement of 50 tables, 100 joins and 300
// conditions (argument 0), with a 1 MB script of such statements (1), and with one statement of
// 5,000 lines (2: 50 tables, 1,500 columns, 100 joins and 3,300 conditions):
//   BM_SetText       the text set as the memo's text until the shown part is analysed and painted
//                    once (counter full_analysis_ms: the rest of the analysis after that);
//   BM_KeyAtTheEnd   one character typed at the end of the text, from the key event to the end of
//                    the repaint it causes (counters: median, 99th percentile and slowest of 300
//                    keys).

#include "BenchApplication.h"
#include "BenchSupport.h"

#include "MetaData.h"
#include "NelMemo.h"
#include "SQLParser.h"

#include "vxSyntAnalClient.h"

#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class PageMetaData : public TMetaData {
public:
    PageMetaData()
    {
        for (int t = 0; t < 50; ++t) {
            auto table = std::make_unique<TDataTable>(QStringLiteral("SHOP"), QStringLiteral("customer_table_%1").arg(t),
                                                      TDataTable::KindTable);
            table->AddColumn(QStringLiteral("id"));
            for (int c = 0; c < 12; ++c)
                table->AddColumn(QStringLiteral("attribute_column_%1").arg(c));
            Tables.push_back(std::move(table));
        }
    }
    QString GetDefaultOwner() override { return QStringLiteral("SHOP"); }
};

// The statement read into the model and written back, as the page shows it: columns a table in
// the select list, and conditions besides the 100 joins.
QString WriterText(int columns = 3, int conditions = 300)
{
    QString sql = QStringLiteral("SELECT ");
    for (int t = 0; t < 50; ++t)
        for (int c = 0; c < columns; ++c)
            sql += columns <= 12 ? QStringLiteral("t%1.attribute_column_%2 AS t%1_attribute_%2, ").arg(t).arg((t + c) % 12)
                                 : QStringLiteral("t%1.attribute_column_%2 AS t%1_value_%3, ").arg(t).arg(c % 12).arg(c);
    sql += QStringLiteral("COUNT(*) AS total FROM ");
    for (int t = 0; t < 50; ++t)
        sql += QStringLiteral("%1customer_table_%2 t%2").arg(t ? QStringLiteral(", ") : QString()).arg(t);
    sql += QStringLiteral(" WHERE ");
    for (int j = 0; j < 100; ++j)
        sql += QStringLiteral("%1t%2.attribute_column_%3 = t%4.id").arg(j ? QStringLiteral(" AND ") : QString()).arg(j % 50).arg(j % 12).arg((j + 1) % 50);
    for (int i = 0; i < conditions; ++i)
        sql += QString::fromLatin1(i % 3 == 0 ? " OR t%1.attribute_column_%2 BETWEEN %3 AND 9" : " AND t%1.attribute_column_%2 <> 'a value to compare with %3'")
                   .arg(i % 50).arg(i % 12).arg(i);
    sql += QStringLiteral(" GROUP BY t0.id ORDER BY 1, 2 DESC");
    PageMetaData metaData;
    TSelect select(&metaData);
    ReadSelect(sql, select);
    return select.GetSQL();
}

QString PageText(int Kind)
{
    static const QString statement = WriterText();
    if (Kind == 0)
        return statement;
    if (Kind == 2) {
        static const QString longStatement = WriterText(30, 3300);
        return longStatement;
    }
    QString script;
    while (script.size() < 1024 * 1024)
        script += statement + QStringLiteral(";\r\n\r\n");
    return script;
}

struct ShownMemo {
    TNelMemo Memo;
    bool Exposed = false;
    ShownMemo()
    {
        Memo.resize(800, 600);
        Memo.show();
        Memo.activateWindow();
        Memo.setFocus();
        Exposed = QTest::qWaitForWindowExposed(&Memo);
    }
};

void BM_SetText(benchmark::State &State)
{
    EnsureApplication();
    const QString text = PageText(int(State.range(0)));
    ShownMemo shown;
    if (!shown.Exposed) {
        State.SkipWithError("the memo was not shown");
        return;
    }
    std::vector<double> full;
    QElapsedTimer timer;
    for (auto _ : State) {
        shown.Memo.SetText(text);
        shown.Memo.viewport()->repaint();
        State.PauseTiming();
        timer.start();
        shown.Memo.GetClientAnalyzer()->CompleteAnalysis();
        full.push_back(double(timer.nsecsElapsed()) / 1e6);
        shown.Memo.SetText(QString());
        QCoreApplication::processEvents();
        State.ResumeTiming();
    }
    State.counters["text_kb"] = double(text.size()) / 1024; // characters, one byte each in the page's 8-bit text
    State.counters["full_analysis_ms"] = benchsupport::Percentile(full, 0.5);
}

void BM_KeyAtTheEnd(benchmark::State &State)
{
    EnsureApplication();
    const QString text = PageText(int(State.range(0)));
    ShownMemo shown;
    if (!shown.Exposed) {
        State.SkipWithError("the memo was not shown");
        return;
    }
    TNelMemo &memo = shown.Memo;
    std::vector<double> samples;
    QElapsedTimer timer;
    for (auto _ : State) {
        State.PauseTiming();
        memo.SetText(text);
        memo.GetClientAnalyzer()->CompleteAnalysis();
        QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
        memo.viewport()->repaint();
        QCoreApplication::processEvents();
        State.ResumeTiming();
        static const char letters[] = "select a, b from t where x = 'y' -- z ";
        for (int i = 0; i < 300; ++i) {
            timer.start();
            QTest::keyClick(&memo, letters[i % (sizeof letters - 1)]);
            memo.viewport()->repaint();
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    State.counters["key_median_ms"] = benchsupport::Percentile(samples, 0.5);
    State.counters["key_p99_ms"] = benchsupport::Percentile(samples, 0.99);
    State.counters["key_max_ms"] = benchsupport::Percentile(samples, 1.0);
    State.counters["lines"] = double(text.count(QLatin1Char('\n')) + 1);
}

BENCHMARK(BM_SetText)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyAtTheEnd)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
