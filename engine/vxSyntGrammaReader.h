#pragma once
// Builds rules from the words of a grammar text.
//
//   grammar = { Name "=" branches }
//   branches = branch { "|" branch } [ ";" ]     the ";" may only be left out before another
//                                                 rule ("Name =") or a ")"
//   branch  = { item }
//   item    = ( "term" | 'term' | <Type> | Name | "(" branches ")" ) [ "*" | "+" | "?" ]
//
// Reading stops quietly at the first rule that is malformed; the rules before it stay. A
// grammar's last rule therefore needs its ";". Names are not resolved here.

#include "vxSyntGrammaRules.h"
#include "vxSyntGrammaText.h"

#include <cstddef>
#include <memory>
#include <vector>

class TGrammaReader {
public:
    // Parentheses nested deeper than this make the rule malformed (the reader recurses per level).
    static constexpr int MaxNesting = 200;

    explicit TGrammaReader(const std::vector<TGrammaToken> &Tokens) : FTokens(Tokens) {}

    // The rules in text order, each with its index in that list.
    std::vector<std::unique_ptr<TParserRule>> ReadRules();

private:
    enum class TItemResult { None, Item, Failed };

    bool AtEnd() const { return FPos >= FTokens.size(); }
    bool NextIs(TGrammaTokenKind Kind) const { return !AtEnd() && FTokens[FPos].Kind == Kind; }

    // The branches of Rule up to and including its ";", or up to a ")" or "=" left unread.
    bool ReadBranches(TParserRule *Rule, int Depth);
    bool ReadBranch(TParserRule *Rule, int Depth);
    TItemResult ReadItem(TParserRuleBranch *Branch, int Depth);

    const std::vector<TGrammaToken> &FTokens;
    std::size_t FPos = 0;
};
