#pragma once
// Taking over the rest of the previous analysis after an edit.
//
// A restart after an edit cuts the results back to the edit and the tokenizer reads the text again
// from there. Beyond the changed text the new reading usually falls back in step with the old one:
// the same tokens, the same rule states, the same open sub-lexer ranges and block ranges. From that
// point on a fresh analysis would find exactly what the old one found, shifted by the edit, so the
// old results are taken over instead of being worked out again.
//
// TSyntResync keeps what the restart removed from a complete analysis (the tail): tokens (with the
// rule-state word after each), sub-lexer ranges, block ranges and line breaks, together with how
// the ranges that stayed but were opened again had ended. It follows the edits made after it (the
// changed stretch of text and the shift behind it) and answers, after each new token and after
// each step of the block pass, whether the analysis state equals the old one there; if so it
// splices the rest in.
//
// Two phases, as block analysis runs after tokenizing (deferred lexers only):
//   tokens - after a new token beyond the changed text that coincides with an old token (span
//            after the shift, rule, type), with equal rule-state word and equal live sub-lexer
//            ranges: the old sub-lexer ranges behind it are copied in and the old tokens
//            moved in (by chunks, their shift applied when read); then tokenizing is
//            complete. Old tokens that painting still reads are lent, and given back by the
//            next restart that cuts them;
//   blocks - after a step of the block pass at or beyond that point, with equal open block ranges
//            and every token the later steps can look back at equal to the old one: the old block
//            ranges and line breaks behind it move in, the open ranges take their ends from the
//            old analysis, and the block pass is complete.
//
// Tag-detect rules change the rule and type of the newest token or of one shortly before it, and
// later tag steps read those back: tokens are taken over only when every token that a later tag
// step can read or retag (worked out per rule from its offsets and skip conditions) equals the old
// one as it stood at that point, and no later step of the old analysis retagged a token up to it.
// An analysis whose block pass changed a token the quick tag pass had set is never taken over.
//
// Only what can be compared soundly is taken over. Lexers whose later steps may depend on more than
// the compared state (event handlers, grammar rules, column limits, parent tests of token or
// sub-lexer rules, block analysis in step with tokenizing) never resync; neither does a state where
// an ambiguity remains (two open ranges with one key, a closed range whose end match reaches over
// the sync point). Then the analysis simply reads on to the end, as without a tail.

#include "vxLists.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalRangePool.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TOpenRanges;
class TSingleTagCondition;
class TSnapshotChanges;
class TSyntAnalyzer;

// What a take-over reads and changes of the analysis it resynchronises. The client analyzer binds
// one to its own lists for its whole life and hands it to every call.
struct TResyncTarget {
    TParserResults &Results;             // tokens, sub-lexer ranges, lexer, text, word, LastPos
    TTokenList &Tokens;                  // the tokens, which the old ones are moved into
    const std::vector<int> &LiveSubs;    // the sub-lexer ranges the tokenizer step looks at
    int &LiveSubsCount;                  // -1: the step works them out again
    TOpenRanges &Opened;                 // the open block ranges
    std::vector<TTextRange *> &Ranges;   // the block ranges, by key
    std::vector<TLineBreak> &LineBreaks;
    std::vector<int> &LineBreaksFound;   // the newest token when each was found
    std::vector<TRetagRecord> &Retags;
    TSnapshotChanges &SnapshotChanges;   // what became of the block ranges since the last snapshot
    int &TakeOverReads;                  // tokens the take-over tests looked at
    int &LastAnalyzed;                   // the block pass's mark
    int &BlockPassDone;
    // Old tokens moved in from index FirstIndex on, shifted by Shift, are lent: the analysis
    // gives them back when a restart cuts them.
    std::function<void(int FirstIndex, int Shift)> LendOldTokens;
};

class TSyntResync {
public:
    // Whether the analysis by Lexer can take over old results: see the header comment.
    static bool Supports(TSyntAnalyzer *Lexer);
    // Why not: the first rule or setting of Lexer's family that blocks it; empty when it can.
    static QString Unsupported(TSyntAnalyzer *Lexer);

    // ---- Capture, during the restart that cuts a complete analysis -----------------------------
    // Called first, on the complete analysis: its LastPos and its final open ranges.
    explicit TSyntResync(const TResyncTarget &Client);
    // A sub-lexer range that the restart removes (called from the last one to the first one).
    void KeepSubRange(std::unique_ptr<TSubLexerRange> Range) { FOwnSubs.push_back(std::move(Range)); }
    // A sub-lexer range that stays but opens again: how it had ended.
    void NoteReopenedSub(const TSubLexerRange *Range, int EndPos, int CondEndPos);
    // The tokens the restart removed: the first of them had index FirstIndex. Tokens is either the
    // client's old tokens (Lent: kept for painting, lent to the analysis when taken over) or this
    // tail's own list (OwnTokens()).
    void SetTokens(TTokenList *Tokens, int FirstIndex, bool Lent);
    TTokenList &OwnTokens() { return FOwnTokens; }
    // The word the tokenizer resumes with (the removed tokens hold the words after them).
    void SetWordAtCut(int Word) { FWordAtCut = Word; }
    // The block ranges that the restart deletes, in key order.
    // The first KeyedBefore of them were keyed before the last token the restart kept; the others
    // are the client's last ranges, in order.
    void KeepRanges(TTextRangePool::TOwnedList Ranges, std::size_t KeyedBefore)
    {
        FOwnRanges = std::move(Ranges);
        FOwnKeyedBefore = KeyedBefore;
    }
    // A block range that stays but opens again: how it had ended.
    void NoteReopenedRange(TTextRange *Range, int EndIdx, int EndCondIdx);
    void KeepLineBreak(const TLineBreak &LineBreak, int FoundIdx);
    // What tag-detect rules retagged at steps beyond the cut (in the order they did).
    void KeepRetags(std::vector<TRetagRecord> Retags) { FRetags = std::move(Retags); }
    // Called last: the ranges still open and the sub-lexer ranges left after the cut.
    void FinishCapture(const TResyncTarget &Client);

    // ---- Later restarts and edits ----------------------------------------------------------------
    // The text changed: Count characters inserted (> 0) or deleted (< 0) at Pos of the current text.
    void NoteEdit(int Pos, int Count);
    // A later restart cut the new results back to TokenCount tokens and SubCount sub-lexer ranges:
    // False when the tail can no longer be used (the cut reaches into what the tail relies on).
    bool Recut(int TokenCount, int SubCount);
    // A later restart opened sub-lexer range Index again (its current end is the old one).
    void NoteLaterReopenedSub(int Index, int EndPos, int CondEndPos);

    // ---- Resynchronising -------------------------------------------------------------------------
    bool TokensTaken() const { return FTokensTaken; }
    // After the tokenizer step that appended the client's newest token: takes over the old state
    // records and sub-lexer ranges when the state equals the old one there, and from then on the
    // old tokens are copied in (CopyTokens) instead of read. True when it did.
    bool TryTokens(TResyncTarget &Client);
    // Old tokens remain to be moved in.
    bool Copying() const { return FCopyNext >= 0; }
    // Moves them, shifted, into the client's tokens; then tokenizing is complete. Old tokens lent
    // by the client are given back by the client's next restart.
    bool CopyTokens(TResyncTarget &Client);
    // After the block pass for token count Count (tokens taken over already): takes over the old
    // block results when the state equals the old one there. True when it did (the tail is spent).
    bool TryBlocks(TResyncTarget &Client, int Count);

private:
    struct TOldRange {
        TTextRange *Obj = nullptr; // the range object: the tail's own, or one that stayed
        TTagBlockCondition *Rule = nullptr;
        int StartIdx = -1;
        int IdentIdx = -1;
        int StartCondIdx = -1;
        int EndIdx = -1;
        int EndCondIdx = -1;
        int Key = 0;
        int Index = 0;
        int Order = 0; // in key order among the tail's own
    };
    struct TOldSub {
        TSubAnalyzerRule *Rule = nullptr;
        int CondStartPos = 0;
        int StartPos = 0;
        int EndPos = -1;
        int CondEndPos = -1;
    };

    // Positions of the old text in the current one; -2 where the text changed.
    int MapPos(int P) const;
    // The key of a range taken over: a range made after the edit may start before it (its walk
    // reached back over the edit), and then its key did not move.
    int MapKey(int Key) const;
    // Old token indexes in the new analysis (tokens taken over).
    int MapIdx(int X) const { return X < 0 ? X : (X < FT0 ? X : X + FDk); }
    const TSyntToken *OldToken(int X) const;
    int OldWordAfter(int Count) const;
    TOldSub OldSub(const TResyncTarget &Client, int Index) const;
    // New token X is the old one after the shift (tokens from the sync point on always are).
    bool SameToken(const TResyncTarget &Client, int X);
    // New token X was read again beyond the changed text and equals old token X - Dk.
    bool SameShifted(const TResyncTarget &Client, int X, int Dk) const;
    // The lowest token index that the block pass for a token count above Count can read or
    // change, as far as the tokens that are known to equal the old ones tell; -1 when unbounded.
    int LowestReach(TResyncTarget &Client, int Count);
    // What earlier calls of LowestReach found: walks fail alike as long as the tokens they read stay
    // as they are, which they do between two restarts.
    struct TReachMemo {
        struct TFailed {
            int Lo = 0;
            int Hi = -1;
        };
        std::map<std::pair<const TTagBlockCondition *, int>, TFailed> Failed; // by rule and skip condition
        const TTagBlockCondition *Blocker = nullptr; // the rule whose walk failed last
    };
    // The same over the rules Take accepts, with Same telling which tokens equal the old ones;
    // tokens from index Count on need not exist yet. Memo, when given, is consulted and kept.
    template <class TTake, class TSame>
    int Reach(TResyncTarget &Client, int Count, TTake Take, TSame Same, TReachMemo *Memo = nullptr, bool Stretch = false);
    // The lowest token the block pass of one rule can read for a count above Count, or -1. With
    // Stretch, a skip's walk may get past the tokens read again since the cut (see
    // WalkThroughStretch); it then goes on among the tokens before the cut, which are the old ones.
    template <class TSame>
    int RuleReach(TResyncTarget &Client, const TTagBlockCondition &Rule, int Count, TSame Same, TReachMemo *Memo,
                  bool Stretch = false);
    // How a walk of Skip (ended by Next) that comes down to the tokens read again since the cut
    // goes on, in the old analysis and in the new one alike, whatever the tokens' text: through
    // all of them (each lets the walk on by its type), or ending with the rule failing at one of
    // them by its type; otherwise unknown. A walk that goes through ends below the cut where the
    // old one ended, and what it read between tells the later steps nothing the old analysis did
    // not; one that fails makes nothing. Typing into one entry of a long literal leaves nothing
    // there that ends a skip: without this, every later walk would seem to read the changed
    // entry, and nothing after the edit could be taken over.
    enum class TStretchWalk { Unknown, Passes, Fails };
    TStretchWalk WalkThroughStretch(const TResyncTarget &Client, const TSingleTagCondition &Skip,
                                    const TSingleTagCondition &Next) const;
    // The first retag record of a token from Index on (they are in order of the retagged token).
    std::vector<TRetagRecord>::const_iterator RetagsFrom(int Index) const;
    // A later step of the old analysis (newest token above Last) retagged a token up to Last.
    bool RetaggedLater(int Last) const;
    // A later step retagged old token X.
    bool Retagged(int X) const;
    // The first old token from From on that a step with Lexer (a sub-lexer) active may have made
    // or retagged; INT_MAX when there is none.
    int FirstActiveStep(const TResyncTarget &Client, const TSyntAnalyzer *Lexer, int From) const;
    // Rule (of a sub-lexer) has one skip, and a walk of it from any later step never gets below
    // old token From: before the first later step with its lexer active, an old token ends the
    // skip high enough; or that lexer is never active again.
    bool WalkStaysAbove(const TResyncTarget &Client, const TTagBlockCondition &Rule, int From);
    // The old open ranges after the pass for count Count; KeyLimit is the start of old token
    // Count - 1.
    void AdvanceOldOpen(int Count, int KeyLimit);
    // Orders of the heaps of ranges still to be made and closed: the next one on top.
    static bool MadeLater(const TOldRange *A, const TOldRange *B);
    static bool ClosesLater(const TOldRange *A, const TOldRange *B);
    static void Schedule(std::vector<const TOldRange *> &Heap, const TOldRange *Range,
                         bool (*Later)(const TOldRange *, const TOldRange *));
    void ScheduleTail(const TOldRange &Range);
    void ResetPhases();

    // The old analysis.
    TTokenList *FTokens = nullptr;
    TTokenList FOwnTokens;
    bool FLent = false;
    int FT0 = 0;               // index of the first tail token
    int FOldTokenCount = 0;    // all tokens of the old analysis
    int FOldLastPos = 0;
    int FWordAtCut = 0;
    std::vector<TTextRange *> FFinalOpened; // open at the end, in list order
    std::vector<int> FFinalMadeAt;          // ... what the open list knew of them
    std::vector<const TTagBlockCondition *> FFinalRules;
    bool FGivenUp = false; // the old analysis did not add up: never taken over
    TTextRangePool::TOwnedList FOwnRanges; // in key order
    std::size_t FOwnKeyedBefore = 0;       // see KeepRanges
    std::map<TTextRange *, std::pair<int, int>> FReopened;
    int FPrefixRangeCount = 0;
    std::vector<TOldRange> FPrefixOpen;  // open at the cut, in list order
    // The tail's own looked at so far, in key order; room for all is made before the first one,
    // so pointers to them stay valid.
    std::vector<TOldRange> FTailRanges;
    std::size_t FScanned = 0;            // ... which are the first ones of FOwnRanges
    std::vector<TLineBreak> FOwnBreaks;
    std::vector<int> FOwnBreaksFound;
    std::vector<TRetagRecord> FRetags; // by Index once captured
    int FRetagSpan = 0;             // the largest FoundIdx - Index among them
    bool FTagRules = false;         // the lexers have tag-detect rules
    bool FMainOnly = true;          // the main lexer has no rules that run inside sub-lexers
    struct TWalkBound {
        int FirstActive = -1; // old token of the first later step with the rule's lexer active
        int Stop = -1;        // an old token before it that ends the rule's skip
        bool None = false;    // none from the last start looked from up to FirstActive
    };
    std::map<const TTagBlockCondition *, TWalkBound> FWalkBounds;
    std::vector<const TTagBlockCondition *> FReachRules; // the block rules of the lexers, once looked up
    TReachMemo FReachMemo;
    int FPrefixSubCount = 0;
    std::map<int, std::pair<int, int>> FReopenedSubs; // by index
    std::map<const TSubLexerRange *, std::pair<int, int>> FReopenedSubRanges; // until the cut is done
    std::vector<int> FPrefixOpenSubs; // prefix sub-lexer ranges open after the cut
    std::vector<std::unique_ptr<TSubLexerRange>> FOwnSubs;

    // The edits since the capture: old text before FLo is unchanged, old text from FHi on is
    // unchanged and moved by FDelta.
    bool FEdited = false;
    int FLo = 0;
    int FHi = 0;
    int FDelta = 0;
    int FNewCut = 0; // tokens the new analysis kept at its last restart

    // Token phase.
    bool FTokensTaken = false;
    int FCopyNext = -1; // the next old token to move in; -1 when none
    bool FMoved = false;
    int FDk = 0;         // new token index minus old one behind the sync point
    int FSyncCount = 0;  // the new token count at the sync point
    int FSameFrom = 0;         // new tokens from here to the sync point equal the old ones
    bool FSameBlocked = true;  // ... and the one before FSameFrom does not

    // Block phase: the old open ranges after the step for FOldOpenCount.
    std::vector<const TOldRange *> FOldOpen;
    int FOldOpenCount = 0;
    std::vector<const TOldRange *> FToAdd;   // heap: ranges not yet made, the next one first
    std::vector<const TOldRange *> FToClose; // heap: ranges not yet closed, the next one first
};
