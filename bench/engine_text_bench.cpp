// Load and save of big PHP-like files and single-character edits on big documents.
//
// Peak memory is the growth of the process's resident high-water mark during one load or
// save (reset through /proc/self/clear_refs), divided by the file size.
#include "BenchSupport.h"
#include "vxMemoStrings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

using benchsupport::StatusKb;
using benchsupport::ResetPeak;

// A PHP-like file of about `bytes` bytes; `ansi` writes é as the single byte E9 (Windows-1252),
// otherwise as UTF-8.
QString MakeFile(qsizetype bytes, bool ansi)
{
    const QString name = QDir::tempPath() + QStringLiteral("/engine_text_bench_%1_%2.php").arg(bytes).arg(ansi ? "ansi" : "utf8");
    if (QFile::exists(name) && QFile(name).size() >= bytes)
        return name;
    QByteArray data;
    data.reserve(bytes + 200);
    data += "<?php\n";
    const QByteArray e = ansi ? QByteArray("\xe9") : QByteArray("\xc3\xa9");
    for (int i = 0; data.size() < bytes; ++i) {
        data += "    $variable_" + QByteArray::number(i) + " = array('key' => \"caf" + e + " " + QByteArray::number(i * 7)
            + "\", 'n' => " + QByteArray::number(i) + "); // r" + e + "sum" + e + "\n";
        if (i % 10 == 0)
            data += "\n    function f" + QByteArray::number(i) + "($a, $b) { return $a . $b; }\n";
    }
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return name;
}

void BM_Load(benchmark::State &state)
{
    const qsizetype bytes = state.range(0) * 1024 * 1024;
    const bool ansi = state.range(1) != 0;
    const QString name = MakeFile(bytes, ansi);
    const double size = double(QFile(name).size());
    double peak = 0;
    for (auto _ : state) {
        TSyntMemoStrings s;
        const long before = StatusKb("VmRSS");
        ResetPeak();
        s.LoadFromFile(name);
        const long hwm = StatusKb("VmHWM");
        peak = std::max(peak, double(hwm - before) * 1024.0 / size);
        benchmark::DoNotOptimize(s.GetCount());
        if (s.TextFormat() != (ansi ? 0 : 3))
            state.SkipWithError("wrong encoding detected");
    }
    state.counters["peak_bytes_per_file_byte"] = peak;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_Save(benchmark::State &state)
{
    const qsizetype bytes = state.range(0) * 1024 * 1024;
    const bool ansi = state.range(1) != 0;
    const QString name = MakeFile(bytes, ansi);
    const double size = double(QFile(name).size());
    TSyntMemoStrings s;
    s.LoadFromFile(name);
    const QString out = name + ".out";
    double peak = 0;
    for (auto _ : state) {
        const long before = StatusKb("VmRSS");
        ResetPeak();
        s.SaveToFile(out);
        const long hwm = StatusKb("VmHWM");
        peak = std::max(peak, double(hwm - before) * 1024.0 / size);
    }
    QFile::remove(out);
    state.counters["peak_bytes_per_file_byte"] = peak;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// One iteration: a character typed at a random place, then one deleted at another.
void BM_SingleCharEdits(benchmark::State &state)
{
    const qsizetype bytes = state.range(0) * 1024 * 1024;
    TSyntMemoStrings s;
    s.LoadFromFile(MakeFile(bytes, false));
    std::mt19937 rng(7);
    const QString ch = QStringLiteral("x");
    for (auto _ : state) {
        s.InsertText(ch, int(rng() % unsigned(s.GetTextLength())));
        s.DeleteText(int(rng() % unsigned(s.GetTextLength() - 1)), 1);
    }
    state.counters["lines"] = s.GetCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}

// A key typed into a 37 MB text as the editor and the analysis see it: the letter inserted, then
// the whole text read, as the analysis reads it after every key. Arg: where, in percent of the
// text; the time is per key.
const QString &KeystrokeText()
{
    static const QString text = [] {
        QString t;
        const QString line = QStringLiteral("    $value = $this->items[$key] ?? 'default'; // a line of code\n");
        while (t.size() < 37 * 1024 * 1024)
            t += line;
        return t;
    }();
    return text;
}

// A key typed at Arg % of a 37 MB text, then the whole text read as one string: how the analysis
// read it before it read through the window.
void BM_KeystrokeWithRead(benchmark::State &state)
{
    TSyntMemoStrings lines;
    lines.SetTextStr(KeystrokeText());
    int pos = int(qint64(lines.GetTextLength()) * state.range(0) / 100);
    for (auto _ : state) {
        lines.InsertText(QStringLiteral("a"), pos++);
        benchmark::DoNotOptimize(lines.GetTextStr().constData());
    }
}

// The same keys read as the analysis reads them now: the read window from a little before the
// key, widened over the few hundred characters the analysis reads past it.
void BM_KeystrokeWithWindowRead(benchmark::State &state)
{
    TSyntMemoStrings lines;
    lines.SetTextStr(KeystrokeText());
    int pos = int(qint64(lines.GetTextLength()) * state.range(0) / 100);
    // The first key after loading brings the gap from the end of the text; not a typed key's cost.
    lines.InsertText(QStringLiteral("a"), pos++);
    const std::int64_t moved = lines.MovedChars();
    for (auto _ : state) {
        lines.InsertText(QStringLiteral("a"), pos++);
        const QString &window = lines.ReadWindow(pos - 64);
        lines.WidenWindow(window, pos + 256);
        benchmark::DoNotOptimize(window.constData());
    }
    state.counters["moved_per_key"] = double(lines.MovedChars() - moved) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_KeystrokeWithRead)->Arg(10)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_KeystrokeWithWindowRead)->Arg(10)->Arg(50)->Arg(90)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Load)->Args({10, 0})->Args({10, 1})->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Args({10, 0})->Args({10, 1})->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SingleCharEdits)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
