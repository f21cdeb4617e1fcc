#pragma once
// Sub-lexer rules: islands of another language inside a document (script in a page, a query in
// a program). A rule opens a sub-lexer range where its start expression matches and closes it
// where its end expression matches; between the two the rule's lexer cuts the tokens, and the
// enclosing lexer contributes only its AlwaysEnabled rules.
//
// Also the three steps that the tokenizer step takes for sub-lexer ranges at the current
// position: closing ranges (which decides the active lexer), opening a range, and cutting a
// token of the enclosing lexer where a range begins inside it.

#include "vxSyntAnalTokenRules.h"

#include <QString>
#include <vector>

class TParserResults;
class TSyntAnalyzer;
class TSyntToken;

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

    // Lengths of the start and end matches anchored at 1-based APos (0: none). A failure of the
    // expression goes to Results (TParserResults::ReportRuleError) when given.
    int MatchStart(const QString &Text, int APos, TParserResults *Results = nullptr);
    int MatchEnd(const QString &Text, int APos, TParserResults *Results = nullptr);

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

// ---- Sub-lexer steps of the tokenizer (Pos is the 1-based current position) -------------------
//
// A document may hold thousands of sub-lexer ranges, and the steps look at them from the newest
// back. Ranges that closed behind the position can never matter again while tokenizing goes
// forward, so the steps walk only the live ones: the indexes in Live, kept up to date by
// UpdateLiveSubLexerRanges at the start of every step.

// Brings Live up to date for a step starting at Pos: adds new ranges and drops those that closed
// behind Pos. Starts again from all ranges when Pos did not move forward since the last call
// (LivePos), or the ranges were cut back below LiveCount, or LiveCount is negative.
void UpdateLiveSubLexerRanges(TParserResults &Results, std::vector<int> &Live, int &LivePos, int &LiveCount, int Pos);
// Closes the open ranges whose end expression matches at Pos and returns the lexer active at Pos:
// the sub-lexer of the innermost range that goes on there, else the main lexer.
TSyntAnalyzer *CheckSubLexerEnds(TParserResults &Results, const std::vector<int> &Live, const QString &Text, int Pos);
// Opens a range at Pos when a sub-lexer rule of the active lexer (or an AlwaysEnabled one of the
// main lexer) starts there, and adds it to Live. True when a rule counted as opening one. A range
// whose text begins at Pos, or one that opened since Active was decided (ranges from index
// FirstNew on) and whose text has begun, makes its lexer the one whose rules are tried, so that
// ranges nest from one character on.
bool CheckSubLexerStarts(TParserResults &Results, std::vector<int> &Live, TSyntAnalyzer *Active, const QString &Text, int Pos,
                         int FirstNew);
// Cuts Token to end where a live sub-lexer range starts strictly inside it.
void CutTokenAtSubLexerStart(const TParserResults &Results, const std::vector<int> &Live, TSyntToken &Token);
// When the analysis of the whole text ends: ranges still open whose rule has ToTextEnd end at
// the text length; other open ranges stay open.
void CloseSubLexerRangesAtTextEnd(TParserResults &Results, int TextLength);
// The lexer active at 0-based P: the main lexer unless P lies in a sub-lexer range (an open one,
// or a closed one before its EndPos); nested ranges give the innermost one. A range whose rule
// lost its sub-lexer counts as the enclosing lexer's text.
TSyntAnalyzer *AnalyzerAtPos(const TParserResults &Results, int P);
// When the analysis restarts at 0-based Pos: ranges whose start match begins at or after Pos are
// dropped (the tokenizer opens them again), and ranges whose end match reaches past Pos are open
// again. A restart inside an end match that was found before Pos cannot redo that decision (the
// end is then looked for again only from Pos on): restart before such a match.
void RestartSubLexerRanges(TParserResults &Results, int Pos);
