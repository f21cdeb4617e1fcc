#pragma once
// Sub-lexer rules: islands of another language inside a document (script in a page, a query in
// a program). A rule opens a sub-lexer range where its start expression matches and closes it
// where its end expression matches; between the two the rule's lexer cuts the tokens, and the
// enclosing lexer contributes only its AlwaysEnabled rules. What the tokenizer does with them at
// each position is in vxSyntAnalSubLexerSteps.h.

#include "vxSyntAnalTokenRules.h"

#include <QString>

class TSyntAnalyzer;

// The meta-object code of the SyntAnalyzer property needs the complete lexer class.
Q_MOC_INCLUDE("vxSyntAnalLexer.h")

class TSubAnalyzerRule : public TRuleCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString StartExpression READ StartExpression WRITE SetStartExpression)
    Q_PROPERTY(QString EndExpression READ EndExpression WRITE SetEndExpression)
    Q_PROPERTY(TSyntAnalyzer *SyntAnalyzer READ SyntAnalyzer WRITE SetSyntAnalyzer)
    Q_PROPERTY(bool FromTextBegin READ FromTextBegin WRITE SetFromTextBegin)
    Q_PROPERTY(bool ToTextEnd READ ToTextEnd WRITE SetToTextEnd)
    Q_PROPERTY(bool IncludeBounds READ IncludeBounds WRITE SetIncludeBounds)
    Q_CLASSINFO("ItemBaseName", "Sub lexer rule")
    Q_CLASSINFO("default:StartExpression", "''")
    Q_CLASSINFO("default:EndExpression", "''")
    Q_CLASSINFO("default:SyntAnalyzer", "nil")
    Q_CLASSINFO("default:FromTextBegin", "False")
    Q_CLASSINFO("default:ToTextEnd", "False")
    Q_CLASSINFO("default:IncludeBounds", "False")

public:
    explicit TSubAnalyzerRule(TCollection *Collection = nullptr);
    ~TSubAnalyzerRule() override;

    QString StartExpression() const { return FStartExpression.Expression(); }
    void SetStartExpression(const QString &Value);
    QString EndExpression() const { return FEndExpression.Expression(); }
    void SetEndExpression(const QString &Value);
    // The lexer of the range's text; a rule without one never opens a range. Keeps the parent
    // list of the old and the new sub-lexer up to date.
    TSyntAnalyzer *SyntAnalyzer() const { return FSyntAnalyzer; }
    void SetSyntAnalyzer(TSyntAnalyzer *Value);
    // The range also opens at the first character of the text without a start match.
    bool FromTextBegin() const { return FFromTextBegin; }
    void SetFromTextBegin(bool Value);
    // A range still open when the analysis ends closes at the end of the text.
    bool ToTextEnd() const { return FToTextEnd; }
    void SetToTextEnd(bool Value);
    // The start and end matches belong to the range and are tokenized by the sub-lexer.
    bool IncludeBounds() const { return FIncludeBounds; }
    void SetIncludeBounds(bool Value);

    // Lengths of the start and end matches anchored at 1-based APos (0: none). Failure: see
    // TLexerExpression::Match.
    // ReachedEnd: whether the answer depended on where Text ends (a read window may end early).
    int MatchStart(const QString &Text, int APos, QString *Failure = nullptr, bool *ReachedEnd = nullptr);
    int MatchEnd(const QString &Text, int APos, QString *Failure = nullptr, bool *ReachedEnd = nullptr);

    void Assign(const TPersistent *Source) override;

private:
    friend class TSyntAnalyzer;
    friend class TSubAnalyzerRules;
    // Whether another rule of this collection names Lexer.
    bool OtherRuleNames(const TSyntAnalyzer *Lexer) const;
    // The rule's lexer (Own: its scope, or null) starts or stops using the sub-lexer through this
    // rule.
    void LinkParent(const TRuleScope *Own);
    void UnlinkParent(const TRuleScope *Own);

    TLexerExpression FStartExpression;
    TLexerExpression FEndExpression;
    TSyntAnalyzer *FSyntAnalyzer = nullptr;
    bool FFromTextBegin = false;
    bool FToTextEnd = false;
    bool FIncludeBounds = false;
};

class TSubAnalyzerRules : public TSyntCollection {
    Q_OBJECT
public:
    explicit TSubAnalyzerRules(QObject *Owner = nullptr);
    TSubAnalyzerRule *Add() { return static_cast<TSubAnalyzerRule *>(TCollection::Add()); }
    TSubAnalyzerRule *GetItems(int Index) const { return static_cast<TSubAnalyzerRule *>(Items(Index)); }

protected:
    // A rule that joins or leaves the collection links or unlinks its sub-lexer's parent.
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override;
};
