#pragma once
// A compiled grammar rule: named (or written in parentheses inside another rule), made of
// branches (the alternatives between "|"), each a sequence of items.
//
//   TParserRule        - name, branches, position in the grammar's rule list.
//   TParserRuleBranch  - items, the rule it belongs to.
//   TParserRuleItem    - one term, token type or rule reference with its repetition bounds.
//
// Rules own their branches, branches own their items, and an item written as "( ... )" owns the
// rule it encloses. A rule reference by name points into the grammar's rule list and is only
// valid until the grammar compiles again.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TParserRule;
class TParserRuleBranch;

// Equal texts, ignoring the case of ASCII letters only (how 'terms' and names compare).
bool SameTextAscii(QStringView A, QStringView B);

// What an item matches; the values are the kind numbers the lexer dialog shows.
enum class TParserItemKind : std::uint8_t {
    Term = 0,         // "text": a token whose text equals it exactly
    TermNoCase = 1,   // 'text': equal ignoring the case of ASCII letters
    TokenType = 2,    // <Name>: a token of that type; the first type in the list matches any token
    Rule = 3,         // Name or ( ... ): the named or enclosed rule, no token of its own
};

class TParserRuleItem {
public:
    TParserRuleItem(TParserRuleBranch *ABranch, TParserItemKind AKind, QString AText);
    ~TParserRuleItem();
    TParserRuleItem(const TParserRuleItem &) = delete;
    TParserRuleItem &operator=(const TParserRuleItem &) = delete;

    TParserItemKind Kind() const { return FKind; }
    // The term, the type name or the rule name, without quotes or brackets; empty for ( ... ).
    const QString &Text() const { return FText; }
    // Kind TokenType: the type number, -1 while unresolved.
    int TokenType() const { return FTokenType; }
    // Kind Rule: the referenced or enclosed rule, null while unresolved.
    TParserRule *Rule() const { return FRule; }
    TParserRuleBranch *Branch() const { return FBranch; }
    int RepMin() const { return FRepMin; }
    // -1 = unbounded.
    int RepMax() const { return FRepMax; }
    // True for a rule written in parentheses, which the item owns.
    bool OwnRule() const { return FOwnedRule != nullptr; }

    // Repetitions from a repeater: "+" 1 or more, "?" 0 or 1, "*" 0 or more.
    void SetRepeater(QChar Repeater);
    void SetRepetitions(int Min, int Max);
    // Makes the item enclose Rule (kind Rule), taking ownership.
    void SetOwnedRule(std::unique_ptr<TParserRule> Rule);
    // Kind TokenType: the position of the name in TokenTypeNames, ignoring case (-1 absent);
    // kind Rule by name: the rule RuleByName gives. An enclosed rule resolves its own items.
    void Resolve(const QStringList &TokenTypeNames, const std::function<TParserRule *(QStringView)> &RuleByName);

    // Terms have text, token types are resolved, rule items have a rule.
    bool IsValid() const;

private:
    TParserRuleBranch *FBranch;
    TParserItemKind FKind;
    QString FText;
    int FTokenType = -1;
    TParserRule *FRule = nullptr;
    std::unique_ptr<TParserRule> FOwnedRule;
    int FRepMin = 1;
    int FRepMax = 1;
};

class TParserRuleBranch {
public:
    explicit TParserRuleBranch(TParserRule *ARule) : FRule(ARule) {}
    TParserRuleBranch(const TParserRuleBranch &) = delete;
    TParserRuleBranch &operator=(const TParserRuleBranch &) = delete;

    TParserRule *Rule() const { return FRule; }
    int GetCount() const { return int(FItems.size()); }
    TParserRuleItem *GetItems(int Index) const { return FItems.at(std::size_t(Index)).get(); }

    TParserRuleItem *AddItem(TParserItemKind Kind, const QString &Text);
    // Removes the last item and hands it back (null when there is none).
    std::unique_ptr<TParserRuleItem> TakeLastItem();

    // Every item is valid.
    bool IsValid() const;

private:
    TParserRule *FRule;
    std::vector<std::unique_ptr<TParserRuleItem>> FItems;
};

class TParserRule {
public:
    // Index: the position in the grammar's rule list; -1 for a rule written in parentheses.
    TParserRule(QString AName, int AIndex) : FName(std::move(AName)), FIndex(AIndex) {}
    TParserRule(const TParserRule &) = delete;
    TParserRule &operator=(const TParserRule &) = delete;

    // Empty for a rule written in parentheses.
    const QString &Name() const { return FName; }
    int Index() const { return FIndex; }
    int GetCount() const { return int(FBranches.size()); }
    TParserRuleBranch *GetBranches(int Index) const { return FBranches.at(std::size_t(Index)).get(); }

    TParserRuleBranch *AddBranch();

    // Every branch is valid, and the rule says something: more than one branch, or one branch
    // with at least one item.
    bool IsValid() const;

private:
    QString FName;
    int FIndex;
    std::vector<std::unique_ptr<TParserRuleBranch>> FBranches;
};
