// INI stores at the sizes the item files reach: a few thousand records of several fields each.

#include "IniFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One section with a count and three keys for each record, such as Template7.Name=name7; 5000
// records make 15002 lines.
QByteArray ItemFile(int records)
{
    QByteArray text = "[Templates]\nCount=" + QByteArray::number(records) + "\n";
    for (int i = 0; i < records; ++i) {
        const QByteArray prefix = "Template" + QByteArray::number(i) + ".";
        text += prefix + "Name=name" + QByteArray::number(i) + "\n";
        text += prefix + "Description=a template that writes some code\n";
        text += prefix + "Code=<?php echo $x; ?>\n";
    }
    return text;
}

void ParseAndReadEveryKey(benchmark::State &state)
{
    const int records = int(state.range(0));
    const QByteArray text = ItemFile(records);
    for (auto _ : state) {
        // A new document each round, so parsing is timed together with the lookups. Section and
        // key are asked for in a different case from the one stored, which makes the lookup match
        // without regard to case. One of a record's three keys is read, so an item in the rate is
        // a record, not a key.
        platform::TIniDocument document;
        document.Parse(text);
        for (int i = 0; i < records; ++i)
            benchmark::DoNotOptimize(document.Value("templates", "TEMPLATE" + QString::number(i) + ".name"));
    }
    state.SetItemsProcessed(state.iterations() * records);
}
// Two sizes, so that the rates per record show whether the cost of one record grows with the file.
BENCHMARK(ParseAndReadEveryKey)->Arg(100)->Arg(5000);

void FillMemoryStoreAndFlush(benchmark::State &state)
{
    const int records = int(state.range(0));
    QTemporaryDir dir;
    for (auto _ : state) {
        TMemIniFile ini(dir.filePath("codetemplates.ini"));
        // From the second round on the file holds the records of the round before; erasing the
        // section makes each round fill it from empty.
        ini.EraseSection("Templates");
        ini.WriteInteger("Templates", "Count", records);
        for (int i = 0; i < records; ++i) {
            const QString prefix = "Template" + QString::number(i) + ".";
            ini.WriteString("Templates", prefix + "Name", "name" + QString::number(i));
            ini.WriteString("Templates", prefix + "Code", "<?php echo $x; ?>");
        }
        ini.UpdateFile();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(FillMemoryStoreAndFlush)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

void WriteThroughOneValue(benchmark::State &state)
{
    QTemporaryDir dir;
    // The 300 options are collected in memory and written with one UpdateFile before the timed
    // store is made on the same file, so the loop changes one value in a file of realistic length.
    TMemIniFile seed(dir.filePath("Pendrel.ini"));
    for (int i = 0; i < 300; ++i)
        seed.WriteString("SyntAutoReplace1", "Option" + QString::number(i), "value");
    seed.UpdateFile();
    TIniFile ini(dir.filePath("Pendrel.ini"));
    int n = 0;
    // The number goes up each round, so the value differs from the one stored and the write is a
    // real change. Option7 is among the seeded keys, so its value is replaced and the file does
    // not gain a line each round.
    for (auto _ : state)
        ini.WriteInteger("SyntAutoReplace1", "Option7", ++n);
}
BENCHMARK(WriteThroughOneValue)->Unit(benchmark::kMicrosecond);

} // namespace
