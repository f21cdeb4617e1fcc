// How long reading a statement into the model and writing it back take, for a short statement
// and for a long one with many conditions (the builder rereads its text on every change).

#include "MetaData.h"
#include "SQLParser.h"

#include <benchmark/benchmark.h>

namespace {

class BenchMetaData : public TMetaData {
public:
    BenchMetaData()
    {
        for (const char *name : {"orders", "customers", "items"}) {
            auto table = std::make_unique<TDataTable>(QStringLiteral("SHOP"), QString::fromLatin1(name),
                                                      TDataTable::KindTable);
            for (int i = 0; i < 40; ++i)
                table->AddColumn(QStringLiteral("c%1").arg(i));
            table->AddColumn(QStringLiteral("id"));
            Tables.push_back(std::move(table));
        }
    }
    QString GetDefaultOwner() override { return QStringLiteral("SHOP"); }
};

QString ShortStatement()
{
    return QStringLiteral("SELECT o.id, SUM(o.c1) AS total FROM orders o INNER JOIN customers c ON o.c2 = c.id "
                          "WHERE o.c3 > 5 AND (c.c4 = 'x' OR c.c5 IS NULL) GROUP BY o.id ORDER BY total DESC");
}

QString LongStatement(int conditions)
{
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < 40; ++i)
        sql += QStringLiteral("o.c%1, ").arg(i);
    sql += QStringLiteral("i.id FROM orders o, customers c, items i WHERE o.c1 = c.id AND i.c2 = o.id");
    for (int i = 0; i < conditions; ++i)
        sql += QString::fromLatin1(i % 3 == 0 ? " OR o.c%1 BETWEEN %2 AND 9" : " AND c.c%1 <> %2").arg(i % 40).arg(i);
    return sql + QStringLiteral(" ORDER BY 3, 1 DESC");
}

// A flat list of conditions, as code that builds "id = 1 OR id = 2 OR ..." from a list of keys
// writes it: reading and writing must grow with the list, not with its square.
QString FlatConditions(int conditions)
{
    QString sql = QStringLiteral("SELECT o.id FROM orders o WHERE o.id = 0");
    sql.reserve(conditions * 16);
    for (int i = 1; i < conditions; ++i)
        sql += QStringLiteral(" OR o.id = %1").arg(i);
    return sql;
}

void BM_ReadAndWriteFlatConditions(benchmark::State &state)
{
    BenchMetaData metaData;
    const QString sql = FlatConditions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TSelect select(&metaData);
        ReadSelect(sql, select);
        benchmark::DoNotOptimize(select.GetSQL());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ReadSelect(benchmark::State &state, const QString &sql)
{
    BenchMetaData metaData;
    for (auto _ : state) {
        TSelect select(&metaData);
        ReadSelect(sql, select);
        benchmark::DoNotOptimize(select.SelectList.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * sql.size() * 2);
}

void BM_WriteSelect(benchmark::State &state, const QString &sql)
{
    BenchMetaData metaData;
    TSelect select(&metaData);
    ReadSelect(sql, select);
    for (auto _ : state)
        benchmark::DoNotOptimize(select.GetSQL());
}

BENCHMARK_CAPTURE(BM_ReadSelect, short_statement, ShortStatement());
BENCHMARK_CAPTURE(BM_ReadSelect, long_statement_300_conditions, LongStatement(300));
BENCHMARK_CAPTURE(BM_WriteSelect, short_statement, ShortStatement());
BENCHMARK_CAPTURE(BM_WriteSelect, long_statement_300_conditions, LongStatement(300));
BENCHMARK_CAPTURE(BM_ReadSelect, flat_40000_conditions, FlatConditions(40000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteSelect, flat_40000_conditions, FlatConditions(40000))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteFlatConditions)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
