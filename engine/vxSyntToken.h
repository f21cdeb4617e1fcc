#pragma once
// TSyntToken: one token of an analysis: its span of the text, its type and the rule that made it.
//
// A large document has millions of tokens, and a text of nothing but one-character tokens has one
// per character. So a token is a plain record of 24 bytes without virtual members, kept by value
// in the chunks of its token list (vxTokenList.h), not a heap object of its own. It reads as a
// span does (StartPos, EndPos, GetKey, GetSize): positions are 0-based, the span end-exclusive.
// It also holds the rule-state word the analysis had once it was read (in room the alignment of
// the rule pointer leaves anyway): a restart after an edit resumes with the word of the last token
// it keeps, and the words behind it travel with the tokens a take-over moves in.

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
    int State = 0; // the rule-state word after this token
    TRuleCollectionItem *Rule; // not owned
};

static_assert(sizeof(TSyntToken) <= 24);

// Chunks copy tokens as raw records when they are cut and joined.
static_assert(std::is_trivially_copyable_v<TSyntToken>);
