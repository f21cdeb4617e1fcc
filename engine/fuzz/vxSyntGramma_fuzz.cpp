// Compiles a random grammar text and matches every rule backwards from several tokens of a random
// token sequence. Any crash, sanitizer report or hang is a fault; "Circular stack" is expected.
//
// Input layout: the grammar text up to the first zero byte (Latin-1), then the tokens as words
// separated by blanks. A word's type is its first byte modulo the number of type names, its text
// the word itself.

#include "vxSyntGramma.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

const QStringList TypeNames = {"Unknown", "Comment", "Ident", "Symbol", "String"};

class TWords : public TTokenHolder {
public:
    TWords(const char *Data, std::size_t Size)
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= Size; ++i) {
            if (i < Size && Data[i] != ' ')
                continue;
            if (i > start)
                FTokens.emplace_back(std::uint8_t(Data[start]) % TypeNames.size(),
                                     QString::fromLatin1(Data + start, qsizetype(i - start)));
            start = i + 1;
        }
    }
    int GetTokenCount() const override { return int(FTokens.size()); }
    int GetTokenType(int Index) const override { return FTokens.at(std::size_t(Index)).first; }
    QString GetTokenStr(int Index) const override { return FTokens.at(std::size_t(Index)).second; }

private:
    std::vector<std::pair<int, QString>> FTokens;
};

void CheckTree(const TParserNode *Node, int Count)
{
    const int first = Node->FirstTokenIndex();
    const int last = Node->LastTokenIndex();
    if ((first == -1) != (last == -1) || first > last || last >= Count)
        __builtin_trap();
    for (int i = 0; i < Node->GetCount(); ++i)
        CheckTree(Node->GetNodes(i), Count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const char *text = reinterpret_cast<const char *>(Data);
    std::size_t split = 0;
    while (split < Size && text[split] != 0)
        ++split;
    TGrammaAnalyzer grammar;
    grammar.SetGramma(QString::fromLatin1(text, qsizetype(split)));
    grammar.Compile(TypeNames);
    const TWords words(text + std::min(split + 1, Size), Size - std::min(split + 1, Size));

    const int count = words.GetTokenCount();
    const int starts[] = {count - 1, count / 2, 0, count};
    for (int r = 0; r < grammar.GetRuleCount() && r < 32; ++r) {
        const TParserRule *rule = grammar.GetRules(r);
        rule->IsValid();
        for (int start : starts) {
            try {
                if (auto tree = grammar.ParseBackward(start, rule, &words))
                    CheckTree(tree.get(), count);
            } catch (const EGrammaError &) {
            }
        }
    }
    return 0;
}
