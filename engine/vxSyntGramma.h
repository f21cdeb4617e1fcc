#pragma once
// The grammar of a lexer: named rules over the lexer's tokens, written as text, compiled into
// rule objects and matched backwards from a token towards the start of the text.
//
//   Call = <Identifier> "(" ;            // a token of type Identifier, then a "(" token
//   Path = Name ( "->" Name )* ;         // groups, repeaters * + ?, alternatives with |
//   Skip = <Comment> ;                   // the rule named Skip may stand between any two tokens
//
// Block rules use a grammar rule in place of their conditions (MatchStart from the latest
// token), and the parameter hint finds the called function with one (ParseBackward).
//
// How a lexer holds its grammar:
//   - one TGrammaAnalyzer created in the lexer's constructor with the lexer as its QObject
//     parent, so that the stream writer treats it as an owned sub-object and writes
//     "Gramma.Gramma = '...'" (only when the text is not empty);
//   - a published property  Q_PROPERTY(TGrammaAnalyzer *Gramma READ Gramma WRITE SetGramma)
//     whose setter calls Gramma()->Assign(Value);
//   - OnChange set to the lexer's UpdateGrammar, which compiles with the lexer's token type
//     names and resolves every block rule's grammar rule again with RuleByName. Compiling frees
//     the previous rules, so nothing may hold a TParserRule across it: a finish thread that
//     matches rules must be stopped before the grammar compiles again. The destructor clears
//     OnChange before the grammar goes.
// MatchStart and ParseBackward raise EGrammaError("Circular stack") for a rule that reaches
// itself again without taking a token (A = "x" A;); the block pass catches it.

#include "Components.h"
#include "StringList.h"
#include "vxSyntGrammaRules.h"
#include "vxSyntGrammaTree.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TSyntMemoStrings;

// A grammar that cannot be matched: a rule entered again at the same token ("Circular stack").
class EGrammaError : public Exception {
public:
    using Exception::Exception;
};

class TGrammaAnalyzer : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Gramma READ GetGramma WRITE SetGramma)
    Q_CLASSINFO("default:Gramma", "''")

public:
    // Rules nested deeper than this while matching (a right-recursive rule over a long run of
    // tokens) end the match with no result instead of exhausting the stack.
    static constexpr int MaxMatchDepth = 1000;
    // Alternatives are retried in full, so a few rules can take exponential time; a match that
    // tries more items than this ends with no result, and the editor stays responsive.
    static constexpr std::int64_t MaxMatchSteps = 250'000;

    explicit TGrammaAnalyzer(QObject *Parent = nullptr);
    ~TGrammaAnalyzer() override;

    // The grammar text.
    QString GetGramma() const;
    // Replaces the text, then calls OnChange. Rules are compiled only by Compile.
    void SetGramma(const QString &Value);
    // Copies another grammar's text the way SetGramma does.
    void Assign(const TPersistent *Source) override;

    // Called after every change of the text; the owning lexer recompiles here.
    TNotifyEvent OnChange;

    // Rebuilds the rules from the text; type names resolve <Type> items by position, ignoring
    // case. A malformed rule and everything after it are left out; returns True.
    bool Compile(const QStringList &TokenTypeNames);
    bool Compile(const TStrings &TokenTypeNames) { return Compile(TokenTypeNames.ToStringList()); }

    int GetRuleCount() const { return int(FRules.size()); }
    TParserRule *GetRules(int Index) const { return FRules.at(std::size_t(Index)).get(); }
    // The first rule whose name equals Name ignoring the case of ASCII letters; null for an
    // empty Name or none.
    TParserRule *RuleByName(QStringView Name) const;
    // The rule named "Skip", or null.
    TParserRule *SkipRule() const { return FSkipRule; }

    // Rule matched backwards from token TokenIndex: the parse tree, or null when it does not
    // match (also for a null Rule or Tokens, or past MaxMatchDepth or MaxMatchSteps). A
    // TokenIndex beyond the last token matches no token there. Raises EGrammaError("Circular stack").
    std::unique_ptr<TParserBranchNode> ParseBackward(int TokenIndex, const TParserRule *Rule,
                                                     const TTokenHolder *Tokens) const;
    // The earliest token index of that match, -1 when there is none.
    int MatchStart(int TokenIndex, const TParserRule *Rule, const TTokenHolder *Tokens) const;

private:
    std::unique_ptr<TSyntMemoStrings> FText;
    std::vector<std::unique_ptr<TParserRule>> FRules;
    TParserRule *FSkipRule = nullptr;
};
