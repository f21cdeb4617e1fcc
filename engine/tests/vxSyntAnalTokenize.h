#pragma once
// Test helpers for lexers: build rules in one line, tokenize a text from the start with the
// tokenizer step, and describe the tokens as "Lexer.Rule:text" words for tables of cases.

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "QStringPrinter.h"

namespace synttest {

inline TTokenRule *AddTokenRule(TSyntAnalyzer &Lexer, const QString &Name, const QString &Expression, int TokenType = 0)
{
    TTokenRule *rule = Lexer.TokenRules()->Add();
    rule->SetDisplayName(Name);
    rule->SetExpression(Expression);
    rule->SetTokenType(TokenType);
    return rule;
}

// A block rule of one condition that matches the given words.
inline TTagBlockCondition *AddBlock(TSyntAnalyzer &Lexer, const QString &Name, const QString &Words,
                                    TTagBlockCondition::TTagBlockType Type = TTagBlockCondition::btRangeStart)
{
    TTagBlockCondition *r = Lexer.BlockRules()->Add();
    r->SetDisplayName(Name);
    r->SetBlockType(Type);
    r->ConditionList()->Add()->SetTagText(Words);
    return r;
}

inline TSubAnalyzerRule *AddSubLexerRule(TSyntAnalyzer &Lexer, TSyntAnalyzer *Sub, const QString &Start, const QString &End,
                                         bool IncludeBounds = false)
{
    TSubAnalyzerRule *rule = Lexer.SubAnalyzers()->Add();
    rule->SetStartExpression(Start);
    rule->SetEndExpression(End);
    rule->SetSyntAnalyzer(Sub);
    rule->SetIncludeBounds(IncludeBounds);
    return rule;
}

// One document analysed by one lexer, step by step from the first character.
class TTokenizeRun {
public:
    TTokenizeRun(TSyntAnalyzer *Lexer, const QString &Text)
    {
        FLines.SetTextStr(Text);
        FResults = std::make_unique<TParserResults>(Lexer, nullptr, [this] { return &FLines; });
    }

    TParserResults &Results() { return *FResults; }
    const QString &Text() const { return FLines.GetTextStr(); }

    // Steps from NextPos until the end of the text; returns the number of steps taken.
    int RunToEnd()
    {
        int pos = FResults->NextPos();
        int steps = 0;
        while (!FResults->NextToken(Text(), pos))
            ++steps;
        return steps;
    }

    // "Lexer.Rule:text" for each token, blank-separated; the lexer part only when WithLexer.
    QString Describe(bool WithLexer = false) const
    {
        QStringList words;
        for (int i = 0; i < FResults->GetTokenCount(); ++i) {
            const TSyntToken *token = FResults->GetTokens(i);
            QString word;
            if (auto *rule = qobject_cast<TRuleCollectionItem *>(token->Rule)) {
                if (WithLexer && rule->GetSyntOwner())
                    word = rule->GetSyntOwner()->objectName() + u'.';
                word += rule->DisplayName();
            }
            words << word + u':' + FResults->GetTokenStr(i);
        }
        return words.join(u' ');
    }

private:
    TSyntMemoStrings FLines;
    std::unique_ptr<TParserResults> FResults;
};

inline QString Tokenize(TSyntAnalyzer &Lexer, const QString &Text, bool WithLexer = false)
{
    TTokenizeRun run(&Lexer, Text);
    run.RunToEnd();
    return run.Describe(WithLexer);
}

} // namespace synttest
