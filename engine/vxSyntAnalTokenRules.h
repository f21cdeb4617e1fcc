#pragma once
// Token rules: the common base of every lexer rule (style and parent block by name, the rule
// state masks) and the rule that cuts one token out of the text with a regular expression.
//
// A lexer tries its token rules in collection order at one position; the first rule whose
// expression matches there (with a length above zero) produces the token. The rule state word
// of an analysis (32 bits, 0 at the start of the text) lets rules switch each other on and off:
// a rule applies only when the word carries every bit of StatesPresent and none of StatesAbsent,
// and when it fires it clears StatesRemove and then sets StatesAdd.
//
// Rules name their style and their parent block; while the owning lexer is being read from a
// stream the names are kept as text and resolved by Loaded(), otherwise at once. The matching
// code reads the resolved pointers and plain members only.

#include "vxSyntAnalSetter.h"
#include "vxSyntAnalStyles.h"
#include "vxZRegExpr.h"

#include "Methods.h"

#include <QString>
#include <cstdint>

class TParserResults;
class TSyntAnalyzer;
class TTokenRule;

// A regular expression of a lexer rule: compiled with the modifiers i, g, m and x on and r and s
// off, once per pattern. A pattern that does not compile, and any error of the engine while
// matching, count as no match; Match tells the caller why when it failed rather than answered.
class TLexerExpression {
public:
    TLexerExpression();

    QString Expression() const { return FRegExpr.Expression(); }
    void SetExpression(const QString &Value);
    // True when the pattern is empty or does not compile.
    bool IsInvalid() const;
    // Length of the match anchored at 1-based APos; 0 when there is none. Text may be a part of
    // a larger text: the match sees nothing beyond it. Scan: see TvxRegExpr::Match. Failure, when
    // given, receives the error when the match failed (an error of the engine, or the match gave up
    // on its step budget) and stays as it is otherwise.
    int Match(QStringView Text, int APos, std::uint64_t Scan = 0, QString *Failure = nullptr);
    // Whether the answer of the last Match depended on where its Text ends (see
    // TvxRegExpr::ReachedEnd).
    bool ReachedEnd() const { return FReachedEnd; }
    // False only when Match at APos gives 0 for sure: a look at the first character a match
    // would take (TvxRegExpr::CanMatchAt). False for a pattern that is empty or does not compile.
    bool CanMatchAt(QStringView Text, int APos)
    {
        return (FState == TState::Ready || Ready()) && FRegExpr.CanMatchAt(Text, APos);
    }
    // See TvxRegExpr::SetStartFilter; on by default.
    bool StartFilter() const { return FRegExpr.StartFilter(); }
    void SetStartFilter(bool On) { FRegExpr.SetStartFilter(On); }

private:
    enum class TState : std::uint8_t { Unknown, Ready, Invalid };
    // Compiles once per pattern.
    bool Ready() const;

    mutable TvxRegExpr FRegExpr;
    mutable TState FState = TState::Unknown;
    bool FReachedEnd = false;
};

class TRuleCollectionItem : public TSyntCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString StyleName READ StyleName WRITE SetStyleName)
    Q_PROPERTY(QString BlockName READ BlockName WRITE SetBlockName)
    Q_PROPERTY(bool StrictParent READ StrictParent WRITE SetStrictParent)
    Q_PROPERTY(bool NotParent READ NotParent WRITE SetNotParent)
    Q_PROPERTY(bool AlwaysEnabled READ AlwaysEnabled WRITE SetAlwaysEnabled)
    Q_PROPERTY(int StatesAdd READ StatesAdd WRITE SetStatesAdd)
    Q_PROPERTY(int StatesRemove READ StatesRemove WRITE SetStatesRemove)
    Q_PROPERTY(int StatesPresent READ StatesPresent WRITE SetStatesPresent)
    Q_PROPERTY(int StatesAbsent READ StatesAbsent WRITE SetStatesAbsent)
    Q_CLASSINFO("default:StyleName", "''")
    Q_CLASSINFO("default:BlockName", "''")
    Q_CLASSINFO("default:StrictParent", "False")
    Q_CLASSINFO("default:NotParent", "False")
    Q_CLASSINFO("default:AlwaysEnabled", "False")
    Q_CLASSINFO("default:StatesAdd", "0")
    Q_CLASSINFO("default:StatesRemove", "0")
    Q_CLASSINFO("default:StatesPresent", "0")
    Q_CLASSINFO("default:StatesAbsent", "0")

public:
    explicit TRuleCollectionItem(TCollection *Collection = nullptr);

    // The lexer that owns this rule's collection, or null.
    TSyntAnalyzer *GetSyntOwner() const;
    // What the rule reads of that lexer; null when no lexer owns the rule's collection.
    const TRuleScope *Scope() const;

    // The style of the lexer's Formats named by StyleName; null when none has that name.
    TSyntaxFormat *Style() const { return FStyle; }
    void SetStyle(TSyntaxFormat *Value);
    // The block rule of the lexer's BlockRules named by BlockName (the parent block), or null.
    TRuleCollectionItem *Block() const { return FBlock; }
    void SetBlock(TRuleCollectionItem *Value);

    QString StyleName() const;
    void SetStyleName(const QString &Value);
    QString BlockName() const;
    void SetBlockName(const QString &Value);

    bool StrictParent() const { return FStrictParent; }
    void SetStrictParent(bool Value);
    bool NotParent() const { return FNotParent; }
    void SetNotParent(bool Value);
    bool AlwaysEnabled() const { return FAlwaysEnabled; }
    void SetAlwaysEnabled(bool Value);

    int StatesAdd() const { return int(FStatesAdd); }
    void SetStatesAdd(int Value);
    int StatesRemove() const { return int(FStatesRemove); }
    void SetStatesRemove(int Value);
    int StatesPresent() const { return int(FStatesPresent); }
    void SetStatesPresent(int Value);
    int StatesAbsent() const { return int(FStatesAbsent); }
    void SetStatesAbsent(int Value);

    // Whether the rule's state demands hold for Word (Enabled and OnlyAlways are not looked at).
    bool StatesFit(std::uint32_t Word) const
    {
        return (FStatesPresent == 0 || (Word & FStatesPresent) == FStatesPresent)
            && (FStatesAbsent == 0 || (Word & FStatesAbsent) == 0);
    }
    // Word after the rule fired: StatesRemove cleared, then StatesAdd set.
    std::uint32_t StatesApplied(std::uint32_t Word) const { return (Word & ~FStatesRemove) | FStatesAdd; }
    // True when firing the rule may change a state word.
    bool ChangesStates() const { return FStatesAdd != 0 || FStatesRemove != 0; }
    // True for a block rule that closes its own innermost range where it matches again: such a
    // rule looks past that range for its strict parent.
    virtual bool ClosesOwnRanges() const { return false; }

    // Resolves the names read from a stream.
    void Loaded() override;
    void Assign(const TPersistent *Source) override;

protected:
    // Report a change of this rule to its collection.
    void RuleChanged();
    // Stores a changed value and reports the change (vxSyntAnalSetter.h).
    template <class T>
    void StoreField(T &Field, const T &Value)
    {
        StoreChanged(Field, Value, [this] { RuleChanged(); });
    }
    // The lexer's block rule of that exact name, or null.
    TRuleCollectionItem *FindBlockRule(const QString &Name) const;

private:
    friend class TSyntAnalyzer; // drops references to deleted styles and block rules
    TSyntaxFormat *FStyle = nullptr;
    TRuleCollectionItem *FBlock = nullptr;
    // Names read while the lexer loads; resolved by Loaded().
    QString FStyleNameText;
    QString FBlockNameText;
    bool FStrictParent = false;
    bool FNotParent = false;
    bool FAlwaysEnabled = false;
    std::uint32_t FStatesAdd = 0;
    std::uint32_t FStatesRemove = 0;
    std::uint32_t FStatesPresent = 0;
    std::uint32_t FStatesAbsent = 0;
};

// May change the match length (0 = no match) that the rule's expression found at APos (1-based).
using TMatchTokenEvent = void(TTokenRule *Sender, TParserResults *Client, const QString &Text, int APos, int &MatchLen);
// Raised by the editor when a token of the rule is clicked.
using TMouseClickEvent = void(QObject *Editor, int TokenIndex, Qt::MouseButton Button, Qt::KeyboardModifiers Shift);

class TTokenRule : public TRuleCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int TokenType READ TokenType WRITE SetTokenType)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(int ColumnFrom READ ColumnFrom WRITE SetColumnFrom)
    Q_PROPERTY(int ColumnTo READ ColumnTo WRITE SetColumnTo)
    Q_PROPERTY(TMethod OnMatchToken READ OnMatchToken WRITE SetOnMatchToken)
    Q_PROPERTY(TMethod OnMouseClick READ OnMouseClick WRITE SetOnMouseClick)
    Q_CLASSINFO("ItemBaseName", "Token rule")
    Q_CLASSINFO("default:TokenType", "0")
    Q_CLASSINFO("default:Expression", "''")

public:
    explicit TTokenRule(TCollection *Collection = nullptr);

    // True when the expression is empty or does not compile.
    bool IsInvalid() const override { return FExpression.IsInvalid(); }

    int TokenType() const { return FTokenType; }
    void SetTokenType(int Value);
    QString Expression() const { return FExpression.Expression(); }
    // Stores the pattern; it is compiled on first use.
    void SetExpression(const QString &Value);
    // 1-based columns; 0 means no limit.
    int ColumnFrom() const { return FColumnFrom; }
    void SetColumnFrom(int Value);
    int ColumnTo() const { return FColumnTo; }
    void SetColumnTo(int Value);
    bool HasColumnLimit() const { return FColumnFrom > 0 || FColumnTo > 0; }

    const TMethod &OnMatchToken() const { return FOnMatchToken; }
    void SetOnMatchToken(const TMethod &Value);
    const TMethod &OnMouseClick() const { return FOnMouseClick; }
    void SetOnMouseClick(const TMethod &Value) { FOnMouseClick = Value; }

    // Length of the expression's match anchored at 1-based APos; 0 for none, for an expression
    // that does not compile and for any error of the engine.
    // Scan: see TvxRegExpr::Match (the tokenizer passes TParserResults::ScanId). Failure: see
    // TLexerExpression::Match.
    int Match(const QString &Text, int APos, std::uint64_t Scan = 0, QString *Failure = nullptr);
    // Whether the answer of the last Match depended on where its Text ends.
    bool ReachedEnd() const { return FExpression.ReachedEnd(); }
    // False only when Match at APos gives 0 for sure; the tokenizer asks this first.
    bool CanMatchAt(const QString &Text, int APos) { return FExpression.CanMatchAt(Text, APos); }
    // Whether the expression passes over what cannot begin at a position (on by default; the
    // tokens are the same either way).
    bool StartFilter() const { return FExpression.StartFilter(); }
    void SetStartFilter(bool On);

    void SetIndex(int Value) override;
    void Assign(const TPersistent *Source) override;

private:
    // Tells the collection that the rules that may begin with a character have changed.
    void CandidatesChanged();

    TLexerExpression FExpression;
    int FTokenType = 0;
    int FColumnFrom = 0;
    int FColumnTo = 0;
    TMethod FOnMatchToken;
    TMethod FOnMouseClick;
};

class TTokenRuleCollection : public TSyntCollection {
    Q_OBJECT
public:
    // The most rules Candidates() can answer for.
    static constexpr int MaxCandidates = 64;

    explicit TTokenRuleCollection(QObject *Owner = nullptr);
    TTokenRule *Add() { return static_cast<TTokenRule *>(TCollection::Add()); }
    TTokenRule *GetItems(int Index) const { return static_cast<TTokenRule *>(Items(Index)); }

    // The rules (bit i: the i-th) that may give a token at APos (1-based) of Text: those whose
    // expression can begin with the character there (TTokenRule::CanMatchAt) and those with an
    // OnMatchToken handler. Only for collections of up to MaxCandidates rules. The answers per
    // character are worked out on first use after any change of the rules' expressions, start
    // filters, handlers, order or number.
    std::uint64_t Candidates(const QString &Text, int APos)
    {
        if (!FCandidatesKnown)
            FindCandidates();
        const qsizetype at = qsizetype(APos < 1 ? 1 : APos) - 1;
        if (at >= Text.size())
            return FCandidates[kNoCharacter];
        const char16_t u = Text[at].unicode();
        return FCandidates[u < 256 ? u : kBeyondLatin1];
    }
    // Called by the rules when an answer of Candidates() may have changed.
    void ForgetCandidates() { FCandidatesKnown = false; }

protected:
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override;

private:
    static constexpr int kBeyondLatin1 = 256; // any character from 256 up
    static constexpr int kNoCharacter = 257;  // past the end of the text
    void FindCandidates();

    std::uint64_t FCandidates[258] = {};
    bool FCandidatesKnown = false;
};

