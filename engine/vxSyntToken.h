#pragma once
// TSyntToken: one token of an analysis: its span of the text, its type and the rule that made it.
//
// A large document has millions of tokens, and a text of nothing but one-character tokens has one
// per character. So a token is a plain record of 24 bytes without virtual members, kept by value
// in the chunks of its token list (vxTokenList.h), not a heap object of its own. It reads as a
// span does (StartPos, EndPos, GetKey, GetSize): positions are 0-based, the span end-exclusive.

#include <type_traits>

class TRuleCollectionItem;
class TSyntaxFormat;

class TSyntToken {
public:
    TSyntToken(TRuleCollectionItem *ARule, int AStartPos, int AEndPos, int ATokenType)
        : StartPos(AStartPos), EndPos(AEndPos), TokenType(ATokenType), Rule(ARule)
    {
    }

    int GetKey() const { return StartPos; }
    int GetSize() const { return EndPos - StartPos; }
    // The style of the rule, or null.
    TSyntaxFormat *GetStyle() const;

    int StartPos;
    int EndPos;
    int TokenType;
    TRuleCollectionItem *Rule; // not owned
};

// Chunks copy tokens as raw records when they are cut and joined.
static_assert(std::is_trivially_copyable_v<TSyntToken>);
