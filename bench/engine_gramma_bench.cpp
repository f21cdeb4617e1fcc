// What a grammar costs the block pass: one backward match per token, and one compile per change
// of the grammar or of the token type names.

#include "vxSyntGramma.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <utility>
#include <vector>

namespace {

const QStringList TypeNames = {"Unknown", "Comment", "Ident", "Symbol", "String"};

// A grammar of the size a language lexer carries.
QString LexerGrammar()
{
    return "Skip = <Comment>*;\n"
           "Call = Path \"(\";\n"
           "Path = <Ident> ( ( \"->\" | \"::\" | \".\" ) <Ident> )*;\n"
           "Args = Arg ( \",\" Arg )*;\n"
           "Arg = <Ident> | <String> | Call Args? \")\";\n"
           "Func = 'function' <Ident> \"(\" Params? \")\";\n"
           "Params = <Ident> ( \",\" <Ident> )*;\n"
           "Class = ( 'abstract' | 'final' )? 'class' <Ident> ( 'extends' <Ident> )?;\n"
           "Stmt = ( Call Args? \")\" | <Ident> \"=\" Arg ) \";\";\n";
}

class TBenchTokens : public TTokenHolder {
public:
    explicit TBenchTokens(int Count)
    {
        // $obj->items::count(a, "s") /* note */ ; function f(a, b) ...
        const std::pair<int, const char *> pattern[] = {
            {2, "obj"}, {3, "->"}, {2, "items"}, {3, "::"}, {2, "count"}, {1, "/* note */"}, {3, "("},
            {2, "a"}, {3, ","}, {4, "\"s\""}, {3, ")"}, {3, ";"}, {2, "function"}, {2, "f"}, {3, "("},
            {2, "a"}, {3, ","}, {2, "b"}, {3, ")"}, {3, "{"}, {3, "}"},
        };
        for (int i = 0; i < Count; ++i) {
            const auto &p = pattern[std::size_t(i) % std::size(pattern)];
            FTokens.emplace_back(p.first, QString::fromLatin1(p.second));
        }
    }
    int GetTokenCount() const override { return int(FTokens.size()); }
    int GetTokenType(int Index) const override { return FTokens[std::size_t(Index)].first; }
    QString GetTokenStr(int Index) const override { return FTokens[std::size_t(Index)].second; }

private:
    std::vector<std::pair<int, QString>> FTokens;
};

void BM_GrammaCompile(benchmark::State &State)
{
    TGrammaAnalyzer grammar;
    grammar.SetGramma(LexerGrammar());
    for (auto _ : State) {
        grammar.Compile(TypeNames);
        benchmark::DoNotOptimize(grammar.GetRuleCount());
    }
}
BENCHMARK(BM_GrammaCompile);

// MatchStart of one rule at every token, as a block rule with a grammar rule runs it.
void BM_GrammaMatchEveryToken(benchmark::State &State, const char *RuleName)
{
    TGrammaAnalyzer grammar;
    grammar.SetGramma(LexerGrammar());
    grammar.Compile(TypeNames);
    const TParserRule *rule = grammar.RuleByName(QString::fromLatin1(RuleName));
    const TBenchTokens tokens(int(State.range(0)));
    for (auto _ : State) {
        int found = 0;
        for (int i = 0; i < tokens.GetTokenCount(); ++i)
            found += grammar.MatchStart(i, rule, &tokens) >= 0;
        benchmark::DoNotOptimize(found);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK_CAPTURE(BM_GrammaMatchEveryToken, Call, "Call")->Arg(10000);
BENCHMARK_CAPTURE(BM_GrammaMatchEveryToken, Stmt, "Stmt")->Arg(10000);
BENCHMARK_CAPTURE(BM_GrammaMatchEveryToken, Class, "Class")->Arg(10000);

} // namespace
