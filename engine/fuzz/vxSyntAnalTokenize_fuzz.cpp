// Tokenizing with rule sets and texts chosen by the fuzzer: two lexers with token rules and
// sub-lexer rules built from a pool of patterns, state masks and column limits. Checks that every
// token lies inside the text, in order and apart, that sub-lexer ranges keep their bounds in order,
// and that restarting at any token gives the result of a fresh analysis.

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The pool mixes ordinary token patterns with awkward ones: "x*" and the empty pattern can match
// nothing, and "(a" leaves its group open. Adding or moving entries changes what stored inputs
// mean.
const char *const kPatterns[] = {
    "\\w+", "\\d+", "[a-z]", "<\\?php", "\\?>", "\\$\\w+", "//[^\\n]*", "/\\*.*?\\*/", "\"[^\"]*\"", "x*",
    "\\n", "\\x20", ".", "(a", "[<>]", "a|ab", "\\{", "\\}", "%%", "",
};
constexpr int kPatternCount = int(sizeof(kPatterns) / sizeof(kPatterns[0]));

// Hands out the input one byte at a time and yields 0 once it runs out, so short inputs still give
// a full set of settings. It does not own the data, which must outlive it.
class TBytes {
public:
    TBytes(const std::uint8_t *Data, std::size_t Size) : FData(Data), FSize(Size) {}
    int Next() { return FPos < FSize ? FData[FPos++] : 0; }
    QString Rest() const
    {
        // One character per byte, from the current place to the end; the place does not move.
        return QString::fromLatin1(reinterpret_cast<const char *>(FData + FPos), qsizetype(FSize - FPos));
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

// Aborts in builds with and without assertions, so the fuzzer records the input as a failure.
void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

void AddRules(TSyntAnalyzer &Lexer, TBytes &Bytes)
{
    // Gives 0 to 5 rules.
    const int count = Bytes.Next() % 6;
    for (int i = 0; i < count; ++i) {
        TTokenRule *rule = Lexer.TokenRules()->Add();
        rule->SetExpression(QString::fromLatin1(kPatterns[Bytes.Next() % kPatternCount]));
        // One byte feeds several settings: 0x89 adds state mask 1, removes mask 2 and, through its
        // top bit, asks for column limits.
        const int flags = Bytes.Next();
        rule->SetStatesAdd(flags & 3);
        rule->SetStatesRemove((flags >> 2) & 3);
        rule->SetStatesPresent((flags >> 4) & 1);
        rule->SetStatesAbsent((flags >> 5) & 2);
        rule->SetAlwaysEnabled(flags & 0x40);
        // The two column bytes are read just when this bit is set, so it shifts the meaning of the
        // bytes that follow. The upper limit may come out below the lower one.
        if (flags & 0x80) {
            rule->SetColumnFrom(Bytes.Next() % 4);
            rule->SetColumnTo(Bytes.Next() % 6);
        }
    }
}

void AddSubRule(TSyntAnalyzer &Lexer, TSyntAnalyzer *Sub, TBytes &Bytes)
{
    TSubAnalyzerRule *rule = Lexer.SubAnalyzers()->Add();
    rule->SetStartExpression(QString::fromLatin1(kPatterns[Bytes.Next() % kPatternCount]));
    rule->SetEndExpression(QString::fromLatin1(kPatterns[Bytes.Next() % kPatternCount]));
    // For example, 0x0D includes the bounds, is always enabled and adds state mask 1, but does not
    // start at the text begin.
    const int flags = Bytes.Next();
    rule->SetIncludeBounds(flags & 1);
    rule->SetFromTextBegin(flags & 2);
    rule->SetAlwaysEnabled(flags & 4);
    rule->SetStatesAdd((flags >> 3) & 3);
    rule->SetSyntAnalyzer(Sub);
}

// Flattens a result into one string for comparison. Rules appear as addresses, so two strings
// compare only when both results come from the same lexer objects.
QString Describe(const TParserResults &Results)
{
    QString s;
    for (int i = 0; i < Results.GetTokenCount(); ++i) {
        const TSyntToken *t = Results.GetTokens(i);
        s += QStringLiteral("%1-%2:%3 ").arg(t->StartPos).arg(t->EndPos).arg(quintptr(t->Rule));
    }
    for (int i = 0; i < Results.GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange *r = Results.GetSubLexerRanges(i);
        s += QStringLiteral("[%1,%2,%3,%4]").arg(r->CondStartPos).arg(r->StartPos).arg(r->EndPos).arg(r->CondEndPos);
    }
    return s + QString::number(Results.RuleState());
}

void RunToEnd(TParserResults &Results, const QString &Text)
{
    // Starting from the results' own next position lets this run both a new analysis and one that
    // was cut back.
    int pos = Results.NextPos();
    while (!Results.NextToken(Text, pos)) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    TBytes bytes(Data, Size);
    TComponent owner;
    auto *main = new TSyntAnalyzer(&owner);
    auto *sub = new TSyntAnalyzer(&owner);
    main->SetSkipSpaces(bytes.Next() & 1);
    main->SetParseEndOfLine(bytes.Next() & 1);
    AddRules(*main, bytes);
    AddRules(*sub, bytes);
    // With both this and the next switch on, the two lexers contain each other, which allows
    // nesting of main in sub in main.
    if (bytes.Next() & 1)
        AddSubRule(*main, sub, bytes);
    if (bytes.Next() & 1)
        AddSubRule(*sub, main, bytes);
    const int restartAt = bytes.Next();
    // Must come after the last setting is read, since the text is whatever remains.
    const QString text = bytes.Rest();

    TSyntMemoStrings lines;
    lines.SetTextStr(text);
    // Offsets are checked against the text as the line store holds it, the same string that is
    // tokenized.
    const QString &doc = lines.GetTextStr();
    TParserResults fresh(main, nullptr, [&lines] { return &lines; });
    RunToEnd(fresh, doc);

    int lastEnd = 0;
    for (int i = 0; i < fresh.GetTokenCount(); ++i) {
        const TSyntToken *t = fresh.GetTokens(i);
        // Gaps between tokens are allowed, overlaps and empty tokens are not: 0-3 then 5-6 passes,
        // 0-3 then 2-4 fails.
        Check(lastEnd <= t->StartPos && t->StartPos < t->EndPos && t->EndPos <= doc.size());
        lastEnd = t->EndPos;
    }
    int lastStart = 0;
    for (int i = 0; i < fresh.GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange *r = fresh.GetSubLexerRanges(i);
        // Just the starts are compared with the previous range, because ranges may nest. End
        // positions are checked only for closed ranges.
        Check(lastStart <= r->CondStartPos && r->CondStartPos <= r->StartPos);
        if (!r->IsOpen())
            Check(r->StartPos <= r->EndPos && r->EndPos <= r->CondEndPos && r->CondEndPos <= doc.size());
        lastStart = r->CondStartPos;
    }

    TParserResults resumed(main, nullptr, [&lines] { return &lines; });
    RunToEnd(resumed, doc);
    // The extra 1 lets the cut fall after the last token as well: with 4 tokens, a byte of 7 gives
    // 7 % 5 = 2.
    resumed.TruncateTokens(fresh.GetTokenCount() > 0 ? restartAt % (fresh.GetTokenCount() + 1) : 0);
    resumed.SetLastPos(0);
    // NextPos counts from 1, while range positions count from 0.
    const int restart = resumed.NextPos() - 1;
    // A restart inside an end match that was found before the restart position cannot redo that
    // decision; the analysis never restarts there, so such cases are not compared.
    for (int i = 0; i < resumed.GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange *r = resumed.GetSubLexerRanges(i);
        // A range from 2 with its end match at 8-10 is skipped for a restart at 9; for a restart
        // at 5 it is skipped only if its rule includes the bounds.
        if (r->CondStartPos < restart && r->CondEndPos > restart && (r->Rule->IncludeBounds() || r->EndPos < restart))
            return 0;
    }
    // Sub-lexer ranges have to be taken back to the restart position before tokenizing goes on, or
    // leftovers of the first run would show in the comparison.
    RestartSubLexerRanges(resumed, restart);
    RunToEnd(resumed, doc);
    Check(Describe(resumed) == Describe(fresh));
    return 0;
}
