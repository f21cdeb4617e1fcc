// Full analysis (tokens, sub-lexer ranges, block ranges) of real PHP code with the PHP lexer of
// the shipped library "123.lxl". The text is every PHP file under LEXLIB_PHP_CORPUS (default:
// the Debian php-symfony packages) joined into one document, each closing its PHP island, cut at
// 12 MB.
//
// Counters: bytes per second of UTF-8 source, and the growth of the peak resident set during
// the first analysis per byte of text.

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"

#include "AtomicFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <sys/resource.h>

namespace {

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray Corpus()
{
    const QString root = qEnvironmentVariable("LEXLIB_PHP_CORPUS", QStringLiteral("/usr/share/php/Symfony"));
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.php")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QByteArray text;
    for (const QString &file : files) {
        if (text.size() > 12 * 1024 * 1024)
            break;
        // Each file closes its PHP island, as a page that includes it would see it.
        text += platform::ReadWholeFile(file);
        text += "\n?>\n";
    }
    return text;
}

void FullAnalysis(benchmark::State &State)
{
    static const QByteArray source = Corpus();
    if (source.isEmpty()) {
        State.SkipWithError("no PHP corpus (install php-symfony or set LEXLIB_PHP_CORPUS)");
        return;
    }
    TComponent form;
    auto *library = new TSyntaxManager(&form);
    library->LoadFromFile(QStringLiteral(LEXLIB_SOURCE_DIR "/data/123.lxl"));
    TSyntAnalyzer *php = nullptr;
    for (int i = 0; i < library->AnalyzerCount(); ++i)
        if (library->Analyzers(i)->objectName() == QLatin1String("SyntAnal16"))
            php = library->Analyzers(i);
    if (!php) {
        State.SkipWithError("no SyntAnal16 in the library");
        return;
    }
    TSyntMemoStrings lines;
    lines.SetTextStr(QString::fromUtf8(source));

    long growth = -1;
    for (auto _ : State) {
        const long before = PeakKilobytes();
        TClientSyntAnalyzer client(php, nullptr, [&lines] { return &lines; });
        client.CompleteAnalysis();
        benchmark::DoNotOptimize(client.GetRangeCount());
        if (growth < 0)
            growth = PeakKilobytes() - before;
    }
    State.SetBytesProcessed(State.iterations() * source.size());
    State.counters["MB"] = double(source.size()) / (1024 * 1024);
    State.counters["peak_growth_bytes_per_byte"] = double(growth) * 1024 / double(source.size());
}

} // namespace

BENCHMARK(FullAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);
