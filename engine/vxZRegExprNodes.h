#pragma once
// The compiled form of a regular expression: a tree of nodes that a recursive backtracking walk
// matches, anchored at one position, forwards or backwards.
//
// The tree: a TreRootNode (the whole pattern, group 0) holds alternatives (TreBranchNode); each
// alternative holds its atoms in pattern order, linked by Next; a group atom is a TreSubExpr that
// holds alternatives of its own. Every atom knows its Owner, the group whose alternative holds it.
//
// Positions are 1-based UTF-16 offsets into the text, as everywhere in the matching routines.
// A "character" that an atom consumes is a whole code point: a surrogate pair is consumed as a
// unit, so no match ever ends between its two halves. A lone surrogate counts as one character.
//
// Every node also knows what a match of it (with its quantifier) and of the rest of its
// alternative can begin with (TreStartSet). The walk uses that to pass over alternatives and
// continuations that cannot match at the current position, without changing any result.
//
// Matching one atom "with everything after it" yields one of three results (TreResult): failed;
// matched up to the end of the enclosing group although what follows the group did not; or
// matched together with all that follows. A group keeps the alternative with the best result,
// and a quantified atom keeps the repetition count whose result is best (greedy: the largest
// count that let the rest match, lazy: the smallest). Repetition stops at the first further
// occurrence that fails or consumes nothing.

#include <QChar>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TreSubExpr;

enum TreResult : int {
    reFailed = 0,
    reGroupEnd = 1, // matched to the end of the enclosing group; what follows the group did not
    reMatched = 2,  // matched together with everything after it
};

// The text and the bookkeeping of one match walk. The walk gives up (and the match fails) once
// it has visited StepLimit atoms or nested deeper than DepthLimit: that keeps patterns with
// nested repetitions such as (a*)*b from freezing the caller, and deep recursion off the stack's
// limits. Patterns that finish within the limits behave exactly as without them.
struct TreMatchState {
    const QChar *Text = nullptr;
    int Len = 0;
    bool Backward = false;
    bool Aborted = false;
    // Off: every alternative and continuation is tried, as if no start sets were known.
    bool UseStartSets = true;
    std::int64_t Steps = 0;
    std::int64_t StepLimit = 0;
    int Depth = 0;
    int DepthLimit = 0;
    // Non-zero: the caller vouches that every match walk it makes under this number reads the
    // same text, so what a walk learnt of the text may serve the next (TRENodeBase::RunMemo).
    std::uint64_t Scan = 0;
    // Occurrences of repeated one-character atoms read: the work that grows with the text.
    std::int64_t Reads = 0;
    // Whether some answer of the walk depended on where the text ends: the same walk over a
    // longer text could answer otherwise. Every test of the end goes through PastEnd.
    mutable bool EndSeen = false;

    // Whether the 1-based Pos lies past the last character.
    bool PastEnd(int Pos) const
    {
        if (Pos <= Len)
            return false;
        EndSeen = true;
        return true;
    }

    QStringView View() const { return QStringView(Text, Len); }
};

// A 256-bit answer table for the characters below 256, so the common case is one bit test.
class TreByteTable {
public:
    bool Test(char32_t c) const { return (FBits[c >> 6] >> (c & 63)) & 1u; }
    void Set(char32_t c) { FBits[c >> 6] |= std::uint64_t(1) << (c & 63); }
    void Add(const TreByteTable &Other)
    {
        for (int i = 0; i < 4; ++i)
            FBits[i] |= Other.FBits[i];
    }
    template <typename Pred>
    void Fill(Pred pred)
    {
        for (char32_t c = 0; c < 256; ++c)
            if (pred(c))
                Set(c);
    }

private:
    std::uint64_t FBits[4] = {0, 0, 0, 0};
};

// What a match of a stretch of pattern can begin with: the characters below 256 it may consume
// first (Table); whether it may consume nothing at all (Nullable); and Any when nothing can be
// ruled out (a back-reference, or a group that can match empty: such a group may record its span
// even in an attempt that fails, so an attempt through it is never passed over). Characters from
// 256 up are never ruled out. An attempt that Admits() refuses would fail at once and leave
// nothing behind, so passing over it changes no result.
struct TreStartSet {
    TreByteTable Table;
    bool Nullable = false;
    bool Any = false;

    // Adds Other's characters and its Any mark; Nullable stays the caller's to decide.
    void Extend(const TreStartSet &Other)
    {
        Table.Add(Other.Table);
        Any = Any || Other.Any;
    }
    // Whether a match may begin at Pos: the character at Pos forwards, the one before Pos
    // backwards, is the first one consumed.
    bool Admits(const TreMatchState &State, int Pos) const
    {
        if (Any || Nullable)
            return true;
        const int at = State.Backward ? Pos - 2 : Pos - 1;
        if (at < 0 || State.PastEnd(at + 1))
            return false;
        const char16_t u = State.Text[at].unicode();
        return u >= 256 || Table.Test(u);
    }
};

// ---- Base ---------------------------------------------------------------------------------------

class TRENodeBase {
public:
    explicit TRENodeBase(TreSubExpr *Owner);
    virtual ~TRENodeBase();
    TRENodeBase(const TRENodeBase &) = delete;
    TRENodeBase &operator=(const TRENodeBase &) = delete;

    // One occurrence of this atom at Pos, consuming to the right / to the left. On success Pos
    // is moved over what was consumed; on failure it is left as it was.
    virtual bool MatchForward(TreMatchState &State, int &Pos) = 0;
    virtual bool MatchBackward(TreMatchState &State, int &Pos) = 0;
    virtual void SetNext(TRENodeBase *ANext);
    // What one occurrence of this atom (quantifier aside) can begin with. Groups answer once their
    // start sets are prepared.
    virtual TreStartSet OccurrenceStart() const = 0;

    // Matches N with its quantifier and the rest of the pattern after it (a TreResult). A null N
    // stands for "past the last atom" and always matches. On success Pos is where the rest ended.
    static int MatchRun(TRENodeBase *N, TreMatchState &State, int &Pos);

    int MinCount = 1;
    int MaxCount = 1; // -1: unbounded
    bool NonGreedy = false;
    TRENodeBase *Next = nullptr;
    TreSubExpr *Owner = nullptr;
    // One occurrence of this atom (OccurrenceStart, kept for the walk).
    TreStartSet First;
    // This atom with its quantifier, then the rest of its alternative.
    TreStartSet Start;

    bool IsGroup() const { return FIsGroup; }

    // Set for a greedy, unbounded repetition of one ASCII character that nothing after it can
    // begin with: giving back an occurrence can only fail, so just the longest run is tried.
    bool Possessive = false;
    // Where the run of a possessive atom last ended, forwards, and from where it had been read
    // (1-based positions): a walk of the same scan that starts inside the run ends there too.
    // Tokenizing a run of such characters asks at each of them; without this it would read the
    // rest of the run every time.
    struct {
        std::uint64_t Scan = 0;
        const QChar *Text = nullptr;
        int Len = 0;
        int From = 0;
        int To = 0;
    } RunMemo;

protected:
    // Groups continue with their own Next only; other atoms continue after their owner group
    // when they are the last of their alternative.
    bool FIsGroup = false;
    // Matching one occurrence reads the text and nothing else of the walk, and records nothing.
    bool FStateless = false;

private:
    bool MatchOnce(TreMatchState &State, int &Pos)
    {
        return State.Backward ? MatchBackward(State, Pos) : MatchForward(State, Pos);
    }
    TRENodeBase *Continuation() const;
    // The repetition of a greedy stateless atom with something after it, Pos past its minimum
    // count (Start before it): the counts are tried from the largest down, stopping at the
    // first that lets the rest match.
    int MatchGreedyStateless(TreMatchState &State, int Start, int &Pos, TRENodeBase *Cont);
    // The same for a possessive atom: only the longest run.
    int MatchPossessive(TreMatchState &State, int Start, int &Pos, TRENodeBase *Cont);
    bool IsPlainStep() const { return !FIsGroup && MinCount == 1 && MaxCount == 1 && Next; }
};

// ---- Atoms that test one character --------------------------------------------------------------

// An atom that consumes one character that Accepts takes; characters below 256 are decided by
// the table alone. Matching it reads the text only and records nothing, so a repetition of it may
// try its counts in any order.
class TreCharNodeBase : public TRENodeBase {
public:
    explicit TreCharNodeBase(TreSubExpr *Owner) : TRENodeBase(Owner) { FStateless = true; }
    bool MatchForward(TreMatchState &State, int &Pos) override;
    bool MatchBackward(TreMatchState &State, int &Pos) override;
    TreStartSet OccurrenceStart() const override;

    virtual bool Accepts(char32_t c) const = 0;

protected:
    TreByteTable FTable;
};

// One literal character. With IgnoreCase it also matches a text character whose upper or lower
// form is the character as written.
class TCharSeqNode : public TreCharNodeBase {
public:
    TCharSeqNode(TreSubExpr *Owner, char32_t Ch, bool IgnoreCase);

    bool Accepts(char32_t c) const override;

    const char32_t FChar;
    const bool FIgnoreCase;
};

// A bracket set: single characters, ranges and class letters as written, possibly negated. With
// IgnoreCase a text character is also tested in its upper and in its lower form.
class TCharSetNode : public TreCharNodeBase {
public:
    TCharSetNode(TreSubExpr *Owner, bool IgnoreCase, bool Negated);

    void AddChar(char32_t c);
    void AddRange(char32_t From, char32_t To);
    void AddClass(char16_t Letter);
    // Builds the answer table; called once the set has been read.
    void Prepare();

    bool Accepts(char32_t c) const override;

    const bool FIgnoreCase;
    const bool FNegated;

private:
    bool ContainsAsWritten(char32_t c) const;

    std::vector<std::pair<char32_t, char32_t>> FRanges; // single characters are ranges of one
    std::vector<char16_t> FClasses;
};

// An assertion or a character class, selected by a code character:
//   ^ line start, $ line end, A text start, Z text end, b word boundary, B not a word boundary,
//   z one line break (CRLF as a unit), . any character, : any character but CR and LF,
//   c C d D g G h H k K l L s S w W the character classes (upper case: the complement).
// The assertions and z read the text only, as the one-character codes do.
class TSpecCheckNode : public TreCharNodeBase {
public:
    TSpecCheckNode(TreSubExpr *Owner, char16_t Code);
    bool MatchForward(TreMatchState &State, int &Pos) override;
    bool MatchBackward(TreMatchState &State, int &Pos) override;
    TreStartSet OccurrenceStart() const override;

    // For the consuming codes: whether the character c is taken.
    bool Accepts(char32_t c) const override;

    const char16_t FCode;

private:
    bool FConsumes = false; // "." ":" and the classes consume one character
};

// A back-reference to the text a group matched last.
class TRefNode : public TRENodeBase {
public:
    TRefNode(TreSubExpr *Owner, TreSubExpr *Group, int GroupIndex, bool IgnoreCase);
    bool MatchForward(TreMatchState &State, int &Pos) override;
    bool MatchBackward(TreMatchState &State, int &Pos) override;
    TreStartSet OccurrenceStart() const override;

    TreSubExpr *const FGroup;
    const int FGroupIndex;
    const bool FIgnoreCase;

private:
    bool SameText(const TreMatchState &State, int At, int From, int Len) const;
};

// ---- Lists ---------------------------------------------------------------------------------------

class TreListNodeBase : public TRENodeBase {
public:
    using TRENodeBase::TRENodeBase;
    virtual void Clear();

    std::vector<std::unique_ptr<TRENodeBase>> Items;
};

// One alternative: its atoms in pattern order, linked by Next.
class TreBranchNode : public TreListNodeBase {
public:
    using TreListNodeBase::TreListNodeBase;
    bool MatchForward(TreMatchState &State, int &Pos) override;
    bool MatchBackward(TreMatchState &State, int &Pos) override;
    TreStartSet OccurrenceStart() const override;

    // Appends Node and links the previous atom to it.
    void Append(std::unique_ptr<TRENodeBase> Node);
    TRENodeBase *First() const { return Items.empty() ? nullptr : Items.front().get(); }
};

// A group: its alternatives and the span it matched last (StartPos, EndPos: 1-based, EndPos
// exclusive; -1 not set, 0 reset during matching). The "far end" is the end a match grows
// towards: EndPos forwards, StartPos backwards.
class TreSubExpr : public TreListNodeBase {
public:
    explicit TreSubExpr(TreSubExpr *Owner);
    bool MatchForward(TreMatchState &State, int &Pos) override;
    bool MatchBackward(TreMatchState &State, int &Pos) override;
    // Any when the group can match empty (see TreStartSet).
    TreStartSet OccurrenceStart() const override;

    // Works out the start sets of every atom inside this group, nested groups first, and of the
    // group's content as a whole.
    void PrepareStartSets();

    int &FarEnd(bool Backward) { return Backward ? StartPos : EndPos; }
    int &NearEnd(bool Backward) { return Backward ? EndPos : StartPos; }
    bool HasAlternatives() const { return !Items.empty(); }

    int StartPos = -1;
    int EndPos = -1;
    // What a match of any of the alternatives can begin with.
    TreStartSet ContentStart;

private:
    bool MatchOccurrence(TreMatchState &State, int &Pos);
    // The alternatives (bit i: the i-th) whose start sets admit a match at Pos.
    std::uint64_t AlternativesAt(const TreMatchState &State, int Pos) const;

    // For a group of many alternatives (up to 64), which of them may begin with each character
    // below 256 (entries 0 to 255), with one from 256 up (256), and where there is no character
    // to take (257); empty for other groups, which test their alternatives one by one.
    std::vector<std::uint64_t> FAlternativesFor;
};

// The whole pattern as group 0, with the list of all groups in the order of their opening
// parentheses (itself first), so that group N of the pattern is Groups[N].
class TreRootNode : public TreSubExpr {
public:
    TreRootNode();
    void Clear() override;
    void ResetSpans();

    std::vector<TreSubExpr *> Groups;
};
