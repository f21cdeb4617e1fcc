#pragma once
// What the tokenizer found in one document for one lexer, and the change fixer.
//
// TSyntToken        - one token: span, type, the rule that made it (vxSyntToken.h).
// TTextRange        - one block range (made by the block pass; vxSyntAnalTextRange.h).
// TLineBreak        - a line separator found by a line-break rule.
// TSubLexerRange    - where a sub-lexer's text begins and ends.
// TParserResults    - the tokens, sub-lexer ranges and rule-state history of one analysis; the
//                     base of the per-document client analyzer.
// TChangeFixer      - maps positions between the last complete analysis and the current text.
//
// Positions are 0-based offsets, spans end-exclusive, token indexes count from 0 in text order.
// The tokenizer step works with 1-based positions (LastPos, NextPos, NextToken).
//
// Rule states. The rule state word changes only while a token step runs. The history keeps one
// record (token index N, word) whenever the word differs from the last record: N is the index of
// the token whose step starts with that word. So after the tokens are cut back to N, the last
// record at or before N gives exactly the word the tokenizer must resume with, and a restarted
// analysis goes on in the same states as a fresh one.

#include "vxLists.h"
#include "vxSyntAnalResultsOwner.h"
#include "vxSyntAnalTextRange.h"
#include "vxSyntGramma.h"
#include "vxTokenList.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class IvxSyntClient;
class TClientSyntAnalyzer;
class TRuleCollectionItem;
class TSubAnalyzerRule;
class TSyntAnalyzer;
class TSyntaxFormat;
class TSyntMemoStrings;
class TTagBlockCondition;

class TLineBreak {
public:
    int TokenIndex = -1;
    int Line = 0;
    TTagBlockCondition *Rule = nullptr;
};

class TSubLexerRange : public TRange {
public:
    TSubLexerRange(TSubAnalyzerRule *ARule, int ACondStartPos, int AStartPos)
        : TRange(AStartPos, -1), Rule(ARule), CondStartPos(ACondStartPos)
    {
    }

    bool IsOpen() const { return EndPos == -1; }

    TSubAnalyzerRule *Rule; // not owned
    int CondStartPos;
    int CondEndPos = -1;
};

// The text of the document, as the results' owner hands it out.
using TSrcProc = std::function<TSyntMemoStrings *()>;

// One record of the rule-state history.
struct TStateRecord {
    int TokenIndex;
    int State;
};

// A tag-detect rule changed the rule and type of an earlier token than the newest one.
struct TRetagRecord {
    int Index;    // the retagged token
    int FoundIdx; // the newest token when the rule matched, after Index
};

class TParserResults : public TTokenHolder {
public:
    // Raises Exception "Source procedure not passed from syntax server" when SrcProc is empty or
    // returns null. Registers in the lexer's client list; the destructor leaves it.
    TParserResults(IParserResultsOwner *Lexer, IvxSyntClient *Client, TSrcProc SrcProc);
    ~TParserResults() override;
    TParserResults(const TParserResults &) = delete;
    TParserResults &operator=(const TParserResults &) = delete;

    // The main lexer; null once it was freed (the document then drops these results).
    TSyntAnalyzer *Owner() const { return FOwner; }
    // Called by a lexer that is being freed for each of its clients: forgets the lexer, so that
    // these results never reach back into it.
    void OwnerFreed()
    {
        FOwner = nullptr;
        FOwnerLink = nullptr;
    }
    IvxSyntClient *Client() const { return FClient; }
    TSyntMemoStrings *Lines() const { return FSrcProc(); }

    // ---- Tokens ---------------------------------------------------------------------------------
    int GetTokenCount() const override { return FTokens.GetCount(); }
    TSyntToken *GetTokens(int Index) const { return FTokens.GetItems(Index); }
    int GetTokenType(int Index) const override { return GetTokens(Index)->TokenType; }
    QString GetTokenStr(int Index) const override;
    // Appends a token after the last one.
    void AddToken(const TSyntToken &Token);
    // Drops the tokens from index Count on (the restart of an analysis), then restores the rule
    // state word that token Count's step starts with.
    void TruncateTokens(int Count);
    // The token list itself, for lookups by position.
    const TTokenList &TokenList() const { return FTokens; }

    // Y: the line of the token's start; X: how many earlier tokens end after that line's start.
    QPoint GetTokenLinePos(int Index) const;

    // ---- Sub-lexer ranges -----------------------------------------------------------------------
    int GetSubLexerRangeCount() const { return int(FSubLexerRanges.size()); }
    TSubLexerRange *GetSubLexerRanges(int Index) const;
    // Appends a range (in order of opening) and returns it.
    TSubLexerRange *AddSubLexerRange(std::unique_ptr<TSubLexerRange> Range);
    // Drops the ranges from index Count on.
    void TruncateSubLexerRanges(int Count);
    // The sub-lexer ranges the tokenizer steps have looked at so far: the work they cost, which
    // must follow the text, not the number of ranges open.
    std::int64_t SubLexerWork() const { return FSubLexerWork; }
    void CountSubLexerWork(std::int64_t Count) { FSubLexerWork += Count; }
    // The lexer active at a position: AnalyzerAtPos (vxSyntAnalSubLexerSteps.h).

    // ---- Rule states ----------------------------------------------------------------------------
    int RuleState() const { return FRuleState; }
    void SetRuleState(int Value) { FRuleState = Value; }
    // Called at the end of every tokenizer step that appended a token (after the block rules ran):
    // the newest token keeps the word.
    void RecordState();
    // After tokens were cut from the end: the word of the last token left, or 0.
    void RestoreState();
    // The history of the word: (token count, word) wherever the word after a token differs from
    // the one before it (0 before the first token).
    std::vector<TStateRecord> StateRecords() const;

    // ---- Progress -------------------------------------------------------------------------------
    // The 1-based position the last tokenizer step left; 0 after a reset.
    int LastPos() const { return FLastPos; }
    void SetLastPos(int Value) { FLastPos = Value; }
    bool IsFinished() const { return FFinished; }
    virtual void Finished();
    // Drops tokens and sub-lexer ranges; the word becomes 0, LastPos 0, and the analysis is no
    // longer finished.
    virtual void Clear();

    // ---- What the block pass finds (vxSyntAnalBlockPass.h) ------------------------------------
    // Plain results keep none of it: the pass skips them, and the hooks do nothing. The client
    // analyzer keeps ranges, separators and retags (vxSyntAnalClient.h).
    virtual bool KeepsBlocks() const { return false; }
    // The block pass handled the token count TokenCount.
    virtual void BlockPassAt(int TokenCount) { (void)TokenCount; }
    // Range is copied.
    virtual void AddRange(const TTextRange &Range) { (void)Range; }
    // False when nothing was closed.
    virtual bool CloseRange(TTagBlockCondition *Rule, int RefPos, int TokenCount = -1)
    {
        (void)Rule, (void)RefPos, (void)TokenCount;
        return false;
    }
    virtual void AddLineBreak(const TLineBreak &LineBreak, int FoundIdx = -1) { (void)LineBreak, (void)FoundIdx; }
    virtual void AddRetag(int Index, int FoundIdx) { (void)Index, (void)FoundIdx; }
    // The deferred block pass for newest token FoundIdx gave a token another rule or type than
    // the quick tag pass had given it.
    virtual void BlockPassRetagged(int FoundIdx) { (void)FoundIdx; }
    // A block rule of Lexer failed; plain results log the message.
    virtual void ReportBlockError(TSyntAnalyzer *Lexer, const QString &Message);
    // The expression of Rule failed rather than answered (an error of the engine, a match that
    // gave up): the text goes on without the rule's token there, and the failure is passed on once
    // per rule and message in an analysis run, not once for each position the rule is asked at.
    void ReportRuleError(const TRuleCollectionItem *Rule, const QString &Message);
    // The analysis a rule's OnBlockCheck handler is given; null for plain results.
    virtual TClientSyntAnalyzer *BlockCheckClient() { return nullptr; }

    // Where rule failures go (Lexer: the rule's lexer); plain results log them.
    virtual void DeliverRuleError(TSyntAnalyzer *Lexer, const QString &Message);
    // Lexer's name for a log line ("?" once the lexer these results were made for is gone).
    QString LexerLogName(const TSyntAnalyzer *Lexer) const;

    // ---- The tokenizer step (vxSyntAnalTokenizer.cpp) ------------------------------------------
    // The rule's state and parent tests.
    virtual bool IsEnabled(TRuleCollectionItem *Rule, bool OnlyAlways);
    // The word loses the rule's StatesRemove, then gains its StatesAdd.
    void ApplyRuleStates(const TRuleCollectionItem *Rule);
    // One step from 1-based Pos; True when the text end was reached and no token was sought.
    bool NextToken(const QString &Text, int &Pos);
    // The 1-based position from which tokenizing resumes.
    int NextPos() const;
    // Every read of the tokenizer step that meets the end of Text asks here. Text may be the
    // storage's read window (TSyntMemoStrings::ReadWindow), which can end before the text does:
    // then the window grows past the 0-based Index and the read goes on, so that every answer is
    // the one the whole text gives. True when Index lies past the end of the text.
    bool PastTextEnd(const QString &Text, int Index) const { return Index >= Text.size() && !WidenPast(Text, Index); }
    // Grows the read window Text by at least one character; false when it shows the whole text
    // (or Text is no window). A read whose answer depended on where Text ends repeats then.
    bool WidenText(const QString &Text) const { return !PastTextEnd(Text, int(Text.size())); }
    // The storage's read window reaching at least to the 0-based offset To (and some way past
    // the last edit): what the analysis reads, so that a key typed far from the end of a long
    // text does not move all the text behind it.
    const QString &ReadText(int To) const;
    // Names the text as the tokenizer reads it now: it changes whenever the text may have (Clear,
    // a restart, another string or a step back), so that a rule's expression may carry what it
    // learnt of the text from one position to the next under one number only.
    std::uint64_t ScanId() const { return FScanId; }

protected:
    // Whether the read window Text grew past Index (false: the text ends at or before it).
    bool WidenPast(const QString &Text, int Index) const;
    // A new ScanId.
    void NewScan();

    // The sub-lexer ranges that can still matter to the tokenizer step at positions from
    // FLiveRangesPos on (open, or ending after it, or beginning at or after it), by index; worked
    // out again from all ranges when the position goes back or the range count changed otherwise.
    // Cutting or clearing the ranges sets FLiveRangesCount to -1, which forces that.
    std::vector<int> FLiveRanges;
    int FLiveRangesPos = 0;
    int FLiveRangesCount = 0;

    TSyntAnalyzer *FOwner;
    IParserResultsOwner *FOwnerLink;
    IvxSyntClient *FClient;
    TSrcProc FSrcProc;
    TTokenList FTokens;
    std::vector<std::unique_ptr<TSubLexerRange>> FSubLexerRanges;
    std::int64_t FSubLexerWork = 0;
    int FRuleState = 0;
    int FLastPos = 0;
    bool FFinished = false;

private:
    std::set<std::pair<const TRuleCollectionItem *, QString>> FReportedRules; // this analysis run
    std::uint64_t FScanId = 0;
    const QChar *FScanText = nullptr; // the text and position of the last tokenizer step
    qsizetype FScanLength = 0;
    int FScanPos = 0;
};

// One edit since the last complete analysis.
class TTextChangeInfo {
public:
    TTextChangeInfo(int APos, int ACount) : Pos(APos), Count(ACount) {}
    int Pos;   // 0-based
    int Count; // inserted when positive, deleted when negative
};

class TChangeFixer {
public:
    void Add(int Pos, int Count) { FChanges.emplace_back(Pos, Count); }
    void Clear() { FChanges.clear(); }
    int GetCount() const { return int(FChanges.size()); }
    const TTextChangeInfo &GetItems(int Index) const;

    // A current position as it was in the text of the last complete analysis; a position inside
    // inserted text maps to the insertion point.
    int CurToOld(int P) const;
    // An old position in the current text; a position inside deleted text maps to the deletion
    // point.
    int OldToCur(int P) const;
    // The largest current position touched by the pending edits (0 without edits).
    int ChangedEnd() const;

private:
    std::vector<TTextChangeInfo> FChanges; // oldest first
};
