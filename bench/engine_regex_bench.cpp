// Typical lexer expressions tried at every position of a 1 MB PHP file: the time per attempted
// match ("ns/attempt"), for our engine and for PCRE2's interpreter (no JIT) on the same text.
// Most attempts fail at once, as they do when a lexer tries its rules one after another.

#include "vxZRegExpr.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <QString>
#include <ctime>
#include <cstdint>
#include <random>

namespace {

// A PHP file of about 1 MB: functions, variables, numbers, strings with escapes, comments.
const QString &PhpText()
{
    static const QString text = [] {
        std::mt19937 rng(4);
        const char *names[] = {"count", "userName", "total_sum", "i", "result", "row", "config", "x1"};
        QString s = QStringLiteral("<?php\n");
        while (s.size() < 1024 * 1024) {
            const QString a = QString::fromLatin1(names[rng() % 8]);
            const QString b = QString::fromLatin1(names[rng() % 8]);
            switch (rng() % 6) {
            case 0:
                s += QStringLiteral("/* Computes the %1 of the %2 rows.\n * Returns null on failure. */\n").arg(a, b);
                break;
            case 1:
                s += QStringLiteral("function get_%1($%2, $limit = %3) {\n").arg(a, b).arg(rng() % 1000);
                break;
            case 2:
                s += QStringLiteral("    $%1 = \"Value of \\\"%2\\\" is: \\n\" . $%2 . '%3';\n").arg(a, b, a);
                break;
            case 3:
                s += QStringLiteral("    if ($%1 >= %2.5e3 && $%3[%4] != 0x1F) { return $%1 * 2; }\n")
                         .arg(a).arg(rng() % 100).arg(b).arg(rng() % 10);
                break;
            case 4:
                s += QStringLiteral("    // %1 loop over %2\n    foreach ($%2 as $key => $%1) echo htmlspecialchars($%1);\n")
                         .arg(a, b);
                break;
            default:
                s += QStringLiteral("}\n\n");
                break;
            }
        }
        return s;
    }();
    return text;
}

struct LexerPattern {
    const char *Name;
    const char *Ours; // our syntax
    bool DotAll;      // s on (both engines)
    const char *Pcre;
};

const LexerPattern kPatterns[] = {
    {"identifier", "[a-zA-Z_]\\w*", false, "[a-zA-Z_]\\w*"},
    {"number", "\\d+(\\.\\d+)?([eE][+-]?\\d+)?", false, "\\d+(\\.\\d+)?([eE][+-]?\\d+)?"},
    {"string", "\"([^\"\\\\]|\\\\.)*\"", false, "\"([^\"\\\\]|\\\\.)*\""},
    {"block_comment", "/\\*.*?\\*/", true, "/\\*.*?\\*/"},
    {"php_variable", "\\$[a-zA-Z_]\\w*", false, "\\$[a-zA-Z_]\\w*"},
};

// This thread's CPU time, so that other work on a busy machine does not count.
double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Times the attempts of every iteration; reports CPU nanoseconds per attempt and, to show that
// both engines found the same matches, their number and total length.
template <typename Attempt>
void RunAttempts(benchmark::State &state, std::int64_t len, Attempt attempt)
{
    double ns = 0;
    std::int64_t attempts = 0, matches = 0, chars = 0;
    for (auto _ : state) {
        matches = chars = 0;
        const double t0 = ThreadCpuNs();
        for (std::int64_t at = 0; at < len; ++at) {
            const std::int64_t n = attempt(at);
            matches += n >= 0;
            chars += n > 0 ? n : 0;
        }
        ns += ThreadCpuNs() - t0;
        attempts += len;
        benchmark::DoNotOptimize(chars);
    }
    state.counters["ns_per_attempt"] = attempts ? ns / double(attempts) : 0;
    state.counters["matches"] = double(matches);
    state.counters["matched_chars"] = double(chars);
}

void RunOurs(benchmark::State &state, bool StartFilter)
{
    const LexerPattern &p = kPatterns[state.range(0)];
    state.SetLabel(p.Name);
    const QString &text = PhpText();
    TvxRegExpr re;
    re.SetExpression(QString::fromLatin1(p.Ours));
    // Token rules run with i, g, m and x on and r and s off; the comment rule adds s.
    re.SetModifierBit(0xFFFF, false);
    re.SetModifierBit(rmIgnoreCase | rmGreedy | rmMultiLine | rmExtended | (p.DotAll ? rmDotAll : 0), true);
    re.SetStartFilter(StartFilter);
    re.Compile();
    // Match length of the attempt at the 0-based index, -1 when there is none.
    RunAttempts(state, text.size(), [&](std::int64_t at) -> std::int64_t {
        int pos = int(at) + 1;
        return re.Match(text, pos) ? pos - int(at) - 1 : -1;
    });
}

void BM_Ours(benchmark::State &state) { RunOurs(state, true); }

// The same without passing over what cannot begin at a position: the worth of the start filter.
void BM_OursWithoutStartFilter(benchmark::State &state) { RunOurs(state, false); }

void BM_Pcre2Interpreter(benchmark::State &state)
{
    const LexerPattern &p = kPatterns[state.range(0)];
    state.SetLabel(p.Name);
    const QString &text = PhpText();
    const QString pattern = QString::fromLatin1(p.Pcre);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                     PCRE2_UTF | PCRE2_CASELESS | PCRE2_MULTILINE | (p.DotAll ? PCRE2_DOTALL : 0u), &error, &offset, nullptr);
    if (!code) {
        state.SkipWithError("PCRE2 did not compile the pattern");
        return;
    }
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    const PCRE2_SIZE len = PCRE2_SIZE(text.size());
    RunAttempts(state, std::int64_t(len), [&](std::int64_t at) -> std::int64_t {
        if (pcre2_match(code, subject, len, PCRE2_SIZE(at), PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, data, nullptr) <= 0)
            return -1;
        const PCRE2_SIZE *span = pcre2_get_ovector_pointer(data);
        return std::int64_t(span[1] - span[0]);
    });
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

BENCHMARK(BM_Ours)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursWithoutStartFilter)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcre2Interpreter)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
