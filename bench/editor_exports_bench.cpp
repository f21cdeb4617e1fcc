// Export of a whole document to HTML and RTF.
//
// BM_Export/<format>/<text>: format 0 HTML, 1 RTF; text 0 the joined real PHP code of the
// lexer-library corpus cut at 10 MB, analysed by the shipped PHP lexer beforehand (its time is
// not measured); text 1 a 10 MB single line of blanks and "<" without a lexer. Each iteration
// exports everything; the counter "peak_mb" is the resident-set growth during the export.

#include "BenchSupport.h"
#include "vxExports.h"
#include "vxSyntMemo.h"

#include "BenchApplication.h"
#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using benchsupport::StatusKb;
using benchsupport::ResetPeak;

constexpr int TenMegabytes = 10 * 1024 * 1024;

struct Document {
    TSyntaxManager Library;
    TSyntaxMemo Memo;

    explicit Document(bool Php)
    {
        if (Php) {
            QString text = QString::fromUtf8(lexlib::Corpus());
            text.truncate(TenMegabytes);
            Memo.GetLines()->SetTextStr(text);
            Memo.SetSyntaxAnalyzer(lexlib::LoadLexer(Library, QStringLiteral("SyntAnal16")));
            Memo.GetClientAnalyzer()->CompleteAnalysis();
        } else {
            QString text;
            text.reserve(TenMegabytes);
            while (text.size() < TenMegabytes)
                text += QStringLiteral("  <   << ");
            Memo.GetLines()->SetTextStr(text);
        }
    }
};

void BM_Export(benchmark::State &state)
{
    EnsureApplication();
    static Document *php = nullptr;
    static Document *line = nullptr;
    const bool isPhp = state.range(1) == 0;
    Document *&document = isPhp ? php : line;
    if (!document)
        document = new Document(isPhp);
    if (isPhp && !document->Memo.SyntaxAnalyzer()) {
        state.SkipWithError("the shipped PHP lexer is missing");
        return;
    }
    double peakMb = 0;
    qsizetype size = 0;
    for (auto _ : state) {
        std::unique_ptr<TPlainTextSyntExport> exporter;
        if (state.range(0) == 0)
            exporter = std::make_unique<THTMLSyntExport>();
        else
            exporter = std::make_unique<TRTFSyntExport>();
        exporter->SetSyntMemo(&document->Memo);
        const long before = StatusKb("VmRSS");
        ResetPeak();
        exporter->ExportAll();
        size = exporter->GetExportData().size();
        peakMb = std::max(peakMb, double(StatusKb("VmHWM") - before) / 1024.0);
    }
    state.counters["peak_mb"] = peakMb;
    state.counters["output_mb"] = double(size) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document->Memo.GetTextLength()));
}
BENCHMARK(BM_Export)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
