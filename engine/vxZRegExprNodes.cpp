#include "vxZRegExprNodes.h"

#include <vector>

#include "vxStrUtils.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <vector>

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

// The character that starts at Pos (forwards) or ends before Pos (backwards), and its width in
// code units. False when there is none.
inline bool CharAfter(const TreMatchState &S, int Pos, char32_t &C, int &Width)
{
    if (Pos < 1 || S.PastEnd(Pos))
        return false;
    const QChar u = S.Text[Pos - 1];
    if (u.isHighSurrogate() && !S.PastEnd(Pos + 1) && S.Text[Pos].isLowSurrogate()) {
        C = QChar::surrogateToUcs4(u, S.Text[Pos]);
        Width = 2;
    } else {
        C = u.unicode();
        Width = 1;
    }
    return true;
}

inline bool CharBefore(const TreMatchState &S, int Pos, char32_t &C, int &Width)
{
    if (Pos < 2 || S.PastEnd(Pos - 1))
        return false;
    const QChar u = S.Text[Pos - 2];
    if (u.isLowSurrogate() && Pos >= 3 && S.Text[Pos - 3].isHighSurrogate()) {
        C = QChar::surrogateToUcs4(S.Text[Pos - 3], u);
        Width = 2;
    } else {
        C = u.unicode();
        Width = 1;
    }
    return true;
}

// Consumes the character at Pos (forwards) or before Pos (backwards) when Accept takes it.
template <typename Accept>
inline bool ConsumeAfter(const TreMatchState &S, int &Pos, Accept accept)
{
    char32_t c;
    int w;
    if (!CharAfter(S, Pos, c, w) || !accept(c))
        return false;
    Pos += w;
    return true;
}

template <typename Accept>
inline bool ConsumeBefore(const TreMatchState &S, int &Pos, Accept accept)
{
    char32_t c;
    int w;
    if (!CharBefore(S, Pos, c, w) || !accept(c))
        return false;
    Pos -= w;
    return true;
}

// The forward test of a one-character atom: a code unit below 256 (never part of a surrogate
// pair) is decided by the atom's table alone; anything else goes through Accept.
template <typename Accept>
inline bool MatchCharForward(const TreMatchState &S, int &Pos, const TreByteTable &Table, Accept accept)
{
    if (Pos >= 1 && Pos <= S.Len) {
        const char16_t u = S.Text[Pos - 1].unicode();
        if (u < 256) {
            if (!Table.Test(u))
                return false;
            ++Pos;
            return true;
        }
    }
    return ConsumeAfter(S, Pos, accept);
}

char32_t UpCase(char32_t c)
{
    return c <= 0xFFFF ? UpCaseChar(QChar(char16_t(c))).unicode() : QChar::toUpper(c);
}

char32_t LowCase(char32_t c)
{
    return c <= 0xFFFF ? LowCaseChar(QChar(char16_t(c))).unicode() : QChar::toLower(c);
}

bool SameIgnoringCase(char32_t a, char32_t b)
{
    return a == b || UpCase(a) == UpCase(b) || LowCase(a) == LowCase(b);
}

// Membership in a class letter; the upper-case letters are the complements.
bool InClass(char16_t Letter, char32_t c)
{
    const bool bmp = c <= 0xFFFF;
    const QChar q(bmp ? char16_t(c) : char16_t(0));
    bool in = false;
    switch (QChar(Letter).toLower().unicode()) {
    case u'c': in = bmp && IsAsciiIdentChar(q); break;
    case u'd': in = bmp ? IsDigitChar(q) : QChar::category(c) == QChar::Number_DecimalDigit; break;
    case u'g': in = bmp && IsAsciiIdentStart(q); break;
    case u'h': in = bmp && IsHexDigitChar(q); break;
    case u'k': in = bmp && IsAsciiDigit(q); break;
    case u'l': in = IsAlphaCodePoint(c); break;
    case u's': in = bmp ? IsSpaceChar(q) : QChar::isSpace(c); break;
    case u'w': in = IsWordCodePoint(c); break;
    default: break;
    }
    return QChar(Letter).isUpper() ? !in : in;
}

bool IsLineStart(const TreMatchState &S, int Pos)
{
    if (Pos == 1)
        return true;
    const char16_t before = S.Text[Pos - 2].unicode();
    if (before == kLF)
        return true;
    return before == kCR && (S.PastEnd(Pos) || S.Text[Pos - 1].unicode() != kLF);
}

// A word break test reads the characters on both sides of Pos, a surrogate pair whole.
bool IsWordBreakSeen(const TreMatchState &S, int Pos)
{
    S.PastEnd(Pos + 1);
    return IsWordBreak(Pos, S.View());
}

bool IsLineEnd(const TreMatchState &S, int Pos)
{
    if (S.PastEnd(Pos))
        return true;
    const char16_t at = S.Text[Pos - 1].unicode();
    if (at == kCR)
        return true;
    return at == kLF && (Pos == 1 || S.Text[Pos - 2].unicode() != kCR);
}

// The ends of the counts of one repetition, in count order: most repetitions stop after a few
// occurrences, so those stay on the stack.
class TreCountEnds {
public:
    void Add(int End)
    {
        if (FSize < kInline)
            FInline[FSize] = End;
        else {
            if (FMore.empty())
                FMore.assign(FInline, FInline + kInline);
            FMore.push_back(End);
        }
        ++FSize;
    }
    std::size_t Size() const { return FSize; }
    int operator[](std::size_t I) const { return FMore.empty() ? FInline[I] : FMore[I]; }
    int Back() const { return (*this)[FSize - 1]; }

private:
    static constexpr std::size_t kInline = 8;
    int FInline[kInline];
    std::vector<int> FMore;
    std::size_t FSize = 0;
};

class DepthGuard {
public:
    explicit DepthGuard(TreMatchState &S) : FState(S) { ++FState.Depth; }
    ~DepthGuard() { --FState.Depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    TreMatchState &FState;
};

} // namespace

// ---- TRENodeBase ----------------------------------------------------------------------------------

TRENodeBase::TRENodeBase(TreSubExpr *AOwner) : Owner(AOwner) {}

TRENodeBase::~TRENodeBase() = default;

void TRENodeBase::SetNext(TRENodeBase *ANext) { Next = ANext; }

TRENodeBase *TRENodeBase::Continuation() const
{
    if (FIsGroup || Next)
        return Next;
    return Owner ? Owner->Next : nullptr;
}

int TRENodeBase::MatchRun(TRENodeBase *N, TreMatchState &State, int &Pos)
{
    if (!N)
        return reMatched;
    if (State.Aborted)
        return reFailed;

    // A run of plain atoms (one occurrence each, none the last of its alternative) needs no
    // bookkeeping: each just hands over to the next. Walking such a run in a loop keeps the
    // recursion as deep as the pattern's repetitions and groups rather than its length.
    if (N->IsPlainStep()) {
        int at = Pos;
        int afterFirst = -1;
        TRENodeBase *n = N;
        do {
            if (++State.Steps > State.StepLimit) {
                State.Aborted = true;
                return reFailed;
            }
            if (!n->MatchOnce(State, at))
                return reFailed;
            if (afterFirst < 0)
                afterFirst = at;
            n = n->Next;
        } while (n->IsPlainStep());
        const int R = MatchRun(n, State, at);
        if (R == reMatched)
            Pos = at;
        else if (R == reGroupEnd)
            Pos = afterFirst;
        return R;
    }

    if (++State.Steps > State.StepLimit || State.Depth >= State.DepthLimit) {
        State.Aborted = true;
        return reFailed;
    }
    // An optional atom with nothing after it that cannot begin here matches nothing, at once:
    // the common end of a token (an optional tail, a closing quote that may be missing).
    if (N->MinCount == 0 && State.UseStartSets && !N->First.Admits(State, Pos) && !N->Continuation()) {
        if (N->Owner && !N->Next)
            N->Owner->FarEnd(State.Backward) = Pos;
        return reMatched;
    }
    DepthGuard depth(State);

    const int Start = Pos;
    for (int i = 0; i < N->MinCount; ++i) {
        const int before = Pos;
        if (!N->MatchOnce(State, Pos)) {
            Pos = Start;
            return reFailed;
        }
        // An occurrence that consumes nothing repeats the same way; the rest would too.
        if (Pos == before)
            break;
    }

    int Count = N->MinCount;
    int Result = reFailed;
    int E = Start;
    int G = 0;
    bool HaveG = false;
    const bool Last = N->Owner && !N->Next;
    TRENodeBase *const Cont = N->Continuation();

    // Nothing follows: the rest matches after every count, so a lazy node stops at its minimum
    // and a greedy one takes as many occurrences as it can.
    if (!Cont) {
        while (!N->NonGreedy && !(N->MaxCount >= 0 && Count >= N->MaxCount)) {
            const int here = Pos;
            if (!N->MatchOnce(State, Pos) || Pos == here) {
                Pos = here;
                break;
            }
            ++Count;
        }
        if (Last)
            N->Owner->FarEnd(State.Backward) = Pos;
        return reMatched;
    }

    if (N->Possessive && Cont == N->Next)
        return N->MatchPossessive(State, Start, Pos, Cont);
    if (!N->NonGreedy && N->FStateless)
        return N->MatchGreedyStateless(State, Start, Pos, Cont);

    for (;;) {
        const int Here = Pos;
        if (Last)
            N->Owner->FarEnd(State.Backward) = Here;
        int reached = Here;
        const int R = State.UseStartSets && !Cont->Start.Admits(State, Here) ? int(reFailed) : MatchRun(Cont, State, reached);
        if (R == reMatched) {
            E = reached;
            G = Here;
            HaveG = true;
            Result = reMatched;
            if (N->NonGreedy)
                break;
        } else if (Last || R == reGroupEnd) {
            E = Here;
            Result = reGroupEnd;
        }
        Pos = Here;
        if (N->MaxCount >= 0 && Count >= N->MaxCount)
            break;
        if (State.Aborted || !N->MatchOnce(State, Pos) || Pos == Here) {
            Pos = Here;
            break;
        }
        ++Count;
    }

    if (Result > reFailed) {
        Pos = E;
        if (Last && HaveG)
            N->Owner->FarEnd(State.Backward) = G;
    } else {
        Pos = Start;
        if (Last)
            N->Owner->FarEnd(State.Backward) = 0;
    }
    return Result;
}

int TRENodeBase::MatchPossessive(TreMatchState &State, int Start, int &Pos, TRENodeBase *Cont)
{
    int end = Pos;
    if (State.Scan != 0 && !State.Backward && RunMemo.Scan == State.Scan && RunMemo.Text == State.Text
        && RunMemo.Len == State.Len && Start >= RunMemo.From && Pos <= RunMemo.To) {
        end = RunMemo.To;
        State.PastEnd(end); // the walk that ended the run there met the end, if it is one
    } else {
        for (;;) {
            int at = end;
            ++State.Reads;
            if (!MatchOnce(State, at) || at == end)
                break;
            end = at;
        }
        if (State.Scan != 0 && !State.Backward)
            RunMemo = {State.Scan, State.Text, State.Len, Start, end};
    }
    int reached = end;
    const int R = State.UseStartSets && !Cont->Start.Admits(State, end) ? int(reFailed) : MatchRun(Cont, State, reached);
    if (State.Aborted)
        return reFailed;
    if (R == reMatched) {
        Pos = reached;
        return reMatched;
    }
    if (R == reGroupEnd) {
        Pos = end;
        return reGroupEnd;
    }
    Pos = Start;
    return reFailed;
}

int TRENodeBase::MatchGreedyStateless(TreMatchState &State, int Start, int &Pos, TRENodeBase *Cont)
{
    // Pos is past the minimum of occurrences. Where each further count ends: all of them first,
    // as the occurrences depend on nothing but the text.
    TreCountEnds ends;
    ends.Add(Pos);
    for (int count = MinCount; !(MaxCount >= 0 && count >= MaxCount); ++count) {
        int at = ends.Back();
        ++State.Reads;
        if (!MatchOnce(State, at) || at == ends.Back())
            break;
        ends.Add(at);
    }
    // The result is that of the largest count whose rest did not fail outright (for the last
    // atom of a group, every count: the group may end there); a match of the rest after a
    // smaller count still marks where the group ends. So the search stops at the largest count
    // whose rest matched.
    const bool Last = Owner && !Next;
    int Result = reFailed;
    int E = Pos;
    for (std::size_t i = ends.Size(); i-- > 0;) {
        const int Here = ends[i];
        if (Last)
            Owner->FarEnd(State.Backward) = Here;
        int reached = Here;
        const int R = State.UseStartSets && !Cont->Start.Admits(State, Here) ? int(reFailed) : MatchRun(Cont, State, reached);
        if (State.Aborted)
            return reFailed;
        if (R == reMatched) {
            if (Result == reFailed) {
                Result = reMatched;
                E = reached;
            }
            if (Last)
                Owner->FarEnd(State.Backward) = Here;
            Pos = E;
            return Result;
        }
        if (Result == reFailed && (Last || R == reGroupEnd)) {
            Result = reGroupEnd;
            E = Here;
            // Only the last atom of a group has a use for a smaller count that lets the rest match.
            if (!Last)
                break;
        }
    }
    if (Result > reFailed) {
        Pos = E;
        if (Last)
            Owner->FarEnd(State.Backward) = E;
    } else {
        Pos = Start;
        if (Last)
            Owner->FarEnd(State.Backward) = 0;
    }
    return Result;
}

// ---- TreCharNodeBase -----------------------------------------------------------------------------

bool TreCharNodeBase::MatchForward(TreMatchState &State, int &Pos)
{
    return MatchCharForward(State, Pos, FTable, [this](char32_t c) { return Accepts(c); });
}

bool TreCharNodeBase::MatchBackward(TreMatchState &State, int &Pos)
{
    return ConsumeBefore(State, Pos, [this](char32_t c) { return Accepts(c); });
}

TreStartSet TreCharNodeBase::OccurrenceStart() const
{
    TreStartSet s;
    s.Table = FTable;
    return s;
}

// ---- TCharSeqNode ---------------------------------------------------------------------------------

TCharSeqNode::TCharSeqNode(TreSubExpr *AOwner, char32_t Ch, bool IgnoreCase)
    : TreCharNodeBase(AOwner), FChar(Ch), FIgnoreCase(IgnoreCase)
{
    FTable.Fill([this](char32_t c) {
        return c == FChar || (FIgnoreCase && (UpCase(c) == FChar || LowCase(c) == FChar));
    });
}

bool TCharSeqNode::Accepts(char32_t c) const
{
    if (c < 256)
        return FTable.Test(c);
    return c == FChar || (FIgnoreCase && (UpCase(c) == FChar || LowCase(c) == FChar));
}

// ---- TCharSetNode ---------------------------------------------------------------------------------

TCharSetNode::TCharSetNode(TreSubExpr *AOwner, bool IgnoreCase, bool Negated)
    : TreCharNodeBase(AOwner), FIgnoreCase(IgnoreCase), FNegated(Negated)
{
}

void TCharSetNode::AddChar(char32_t c) { FRanges.emplace_back(c, c); }

void TCharSetNode::AddRange(char32_t From, char32_t To) { FRanges.emplace_back(From, To); }

void TCharSetNode::AddClass(char16_t Letter) { FClasses.push_back(Letter); }

bool TCharSetNode::ContainsAsWritten(char32_t c) const
{
    for (const auto &r : FRanges)
        if (c >= r.first && c <= r.second)
            return true;
    for (char16_t letter : FClasses)
        if (InClass(letter, c))
            return true;
    return false;
}

void TCharSetNode::Prepare()
{
    std::sort(FRanges.begin(), FRanges.end());
    FTable = TreByteTable();
    FTable.Fill([this](char32_t c) {
        bool in = ContainsAsWritten(c);
        if (!in && FIgnoreCase)
            in = ContainsAsWritten(UpCase(c)) || ContainsAsWritten(LowCase(c));
        return in != FNegated;
    });
}

bool TCharSetNode::Accepts(char32_t c) const
{
    if (c < 256)
        return FTable.Test(c);
    bool in = ContainsAsWritten(c);
    if (!in && FIgnoreCase)
        in = ContainsAsWritten(UpCase(c)) || ContainsAsWritten(LowCase(c));
    return in != FNegated;
}

// ---- TSpecCheckNode -------------------------------------------------------------------------------

TSpecCheckNode::TSpecCheckNode(TreSubExpr *AOwner, char16_t Code) : TreCharNodeBase(AOwner), FCode(Code)
{
    switch (Code) {
    case u'.': FConsumes = true; FTable.Fill([](char32_t) { return true; }); break;
    case u':': FConsumes = true; FTable.Fill([](char32_t c) { return c != kCR && c != kLF; }); break;
    case u'^': case u'$': case u'A': case u'Z': case u'b': case u'B': case u'z': break;
    default: FConsumes = true; FTable.Fill([Code](char32_t c) { return InClass(Code, c); }); break;
    }
}

bool TSpecCheckNode::Accepts(char32_t c) const
{
    if (c < 256)
        return FTable.Test(c);
    // Above 255 only the classes need a closer look: "." and ":" take every such character.
    return FCode == u'.' || FCode == u':' || InClass(FCode, c);
}

bool TSpecCheckNode::MatchForward(TreMatchState &State, int &Pos)
{
    if (FConsumes)
        return TreCharNodeBase::MatchForward(State, Pos);
    if (Pos < 1 || State.PastEnd(Pos - 1))
        return false;
    switch (FCode) {
    case u'^': return IsLineStart(State, Pos);
    case u'$': return IsLineEnd(State, Pos);
    case u'A': return Pos == 1;
    case u'Z': return State.PastEnd(Pos);
    case u'b': return IsWordBreakSeen(State, Pos);
    case u'B': return !IsWordBreakSeen(State, Pos);
    case u'z': {
        if (State.PastEnd(Pos))
            return false;
        const char16_t c = State.Text[Pos - 1].unicode();
        if (c == kLF) {
            ++Pos;
            return true;
        }
        if (c != kCR)
            return false;
        ++Pos;
        if (!State.PastEnd(Pos) && State.Text[Pos - 1].unicode() == kLF)
            ++Pos;
        return true;
    }
    default: return false;
    }
}

bool TSpecCheckNode::MatchBackward(TreMatchState &State, int &Pos)
{
    if (FConsumes)
        return TreCharNodeBase::MatchBackward(State, Pos);
    if (Pos < 1 || State.PastEnd(Pos - 1))
        return false;
    switch (FCode) {
    case u'^': return IsLineStart(State, Pos);
    case u'$': return IsLineEnd(State, Pos);
    case u'A': return Pos == 1;
    case u'Z': return State.PastEnd(Pos);
    case u'b': return IsWordBreakSeen(State, Pos);
    case u'B': return !IsWordBreakSeen(State, Pos);
    case u'z': {
        if (Pos < 2)
            return false;
        const char16_t c = State.Text[Pos - 2].unicode();
        if (c == kCR) {
            --Pos;
            return true;
        }
        if (c != kLF)
            return false;
        --Pos;
        if (Pos >= 2 && State.Text[Pos - 2].unicode() == kCR)
            --Pos;
        return true;
    }
    default: return false;
    }
}

TreStartSet TSpecCheckNode::OccurrenceStart() const
{
    TreStartSet s;
    if (FConsumes) {
        s.Table = FTable;
    } else if (FCode == u'z') {
        s.Table.Set(kCR);
        s.Table.Set(kLF);
    } else {
        s.Nullable = true; // an assertion consumes nothing
    }
    return s;
}

// ---- TRefNode -------------------------------------------------------------------------------------

TRefNode::TRefNode(TreSubExpr *AOwner, TreSubExpr *Group, int GroupIndex, bool IgnoreCase)
    : TRENodeBase(AOwner), FGroup(Group), FGroupIndex(GroupIndex), FIgnoreCase(IgnoreCase)
{
}

// Whether the Len code units at At equal those at From (both 1-based), by code points when
// case is ignored.
bool TRefNode::SameText(const TreMatchState &State, int At, int From, int Len) const
{
    const QChar *a = State.Text + (At - 1);
    const QChar *b = State.Text + (From - 1);
    if (!FIgnoreCase)
        return std::equal(a, a + Len, b);
    int i = 0;
    while (i < Len) {
        char32_t ca = a[i].unicode();
        char32_t cb = b[i].unicode();
        int w = 1;
        if (i + 1 < Len && a[i].isHighSurrogate() && a[i + 1].isLowSurrogate() && b[i].isHighSurrogate() &&
            b[i + 1].isLowSurrogate()) {
            ca = QChar::surrogateToUcs4(a[i], a[i + 1]);
            cb = QChar::surrogateToUcs4(b[i], b[i + 1]);
            w = 2;
        }
        if (!SameIgnoringCase(ca, cb))
            return false;
        i += w;
    }
    return true;
}

bool TRefNode::MatchForward(TreMatchState &State, int &Pos)
{
    const int s = FGroup->StartPos;
    const int e = FGroup->EndPos;
    if (s <= 0 || e <= 0 || e > State.Len + 1 || e < s)
        return false;
    const int L = e - s;
    if (Pos < 1 || State.PastEnd(int(std::min<std::int64_t>(std::int64_t(Pos) + L - 1, INT_MAX))))
        return false;
    if (!SameText(State, Pos, s, L))
        return false;
    Pos += L;
    return true;
}

bool TRefNode::MatchBackward(TreMatchState &State, int &Pos)
{
    const int s = FGroup->StartPos;
    const int e = FGroup->EndPos;
    if (s <= 0 || e <= 0 || e > State.Len + 1 || e < s)
        return false;
    const int L = e - s;
    if (L >= Pos || State.PastEnd(Pos - 1))
        return false;
    if (!SameText(State, Pos - L, s, L))
        return false;
    Pos -= L;
    return true;
}

TreStartSet TRefNode::OccurrenceStart() const
{
    TreStartSet s;
    s.Any = true;
    s.Nullable = true;
    return s;
}

// ---- Lists ----------------------------------------------------------------------------------------

void TreListNodeBase::Clear() { Items.clear(); }

void TreBranchNode::Append(std::unique_ptr<TRENodeBase> Node)
{
    if (!Items.empty())
        Items.back()->SetNext(Node.get());
    Items.push_back(std::move(Node));
}

bool TreBranchNode::MatchForward(TreMatchState &State, int &Pos) { return MatchRun(First(), State, Pos) > reFailed; }

bool TreBranchNode::MatchBackward(TreMatchState &State, int &Pos) { return MatchRun(First(), State, Pos) > reFailed; }

TreStartSet TreBranchNode::OccurrenceStart() const
{
    if (const TRENodeBase *first = First())
        return first->Start;
    TreStartSet s;
    s.Nullable = true;
    return s;
}

TreSubExpr::TreSubExpr(TreSubExpr *AOwner) : TreListNodeBase(AOwner) { FIsGroup = true; }

TreStartSet TreSubExpr::OccurrenceStart() const
{
    TreStartSet s = ContentStart;
    if (s.Nullable)
        s.Any = true;
    return s;
}

void TreSubExpr::PrepareStartSets()
{
    // A group without alternatives never matches: it begins with nothing and is not nullable.
    ContentStart = TreStartSet();
    for (const auto &item : Items) {
        auto *branch = static_cast<TreBranchNode *>(item.get());
        // Backwards through the alternative, so that each atom sees the set of the rest.
        TreStartSet rest;
        rest.Nullable = true;
        for (auto it = branch->Items.rbegin(); it != branch->Items.rend(); ++it) {
            TRENodeBase *node = it->get();
            if (node->IsGroup())
                static_cast<TreSubExpr *>(node)->PrepareStartSets();
            node->First = node->OccurrenceStart();
            TreStartSet s = node->First;
            if (node->MinCount == 0)
                s.Nullable = true;
            if (s.Nullable) {
                s.Extend(rest);
                s.Nullable = rest.Nullable;
            }
            node->Start = s;
            node->Possessive = false;
            if (node->Next && node->MaxCount < 0 && !node->NonGreedy && !rest.Any && !rest.Nullable)
                if (const auto *ch = dynamic_cast<const TCharSeqNode *>(node))
                    node->Possessive = ch->FChar < 128 && !(ch->FIgnoreCase && QChar::isLetter(ch->FChar)) && !rest.Table.Test(ch->FChar);
            rest = s;
        }
        branch->Start = rest;
        ContentStart.Extend(rest);
        ContentStart.Nullable = ContentStart.Nullable || rest.Nullable;
    }

    // Testing alternatives one by one costs little for a few; a long list of them (keywords,
    // operators) is narrowed down by one look-up instead.
    FAlternativesFor.clear();
    constexpr std::size_t kMinAlternatives = 4;
    if (Items.size() < kMinAlternatives || Items.size() > 64)
        return;
    FAlternativesFor.assign(258, 0);
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const TreStartSet &start = static_cast<TreBranchNode *>(Items[i].get())->First()->Start;
        const std::uint64_t bit = std::uint64_t(1) << i;
        const bool open = start.Any || start.Nullable;
        for (char32_t c = 0; c < 256; ++c)
            if (open || start.Table.Test(c))
                FAlternativesFor[c] |= bit;
        FAlternativesFor[256] |= bit;
        if (open)
            FAlternativesFor[257] |= bit;
    }
}

std::uint64_t TreSubExpr::AlternativesAt(const TreMatchState &State, int Pos) const
{
    const int at = State.Backward ? Pos - 2 : Pos - 1;
    if (at < 0 || State.PastEnd(at + 1))
        return FAlternativesFor[257];
    const char16_t u = State.Text[at].unicode();
    return FAlternativesFor[u < 256 ? u : 256];
}

bool TreSubExpr::MatchForward(TreMatchState &State, int &Pos) { return MatchOccurrence(State, Pos); }

bool TreSubExpr::MatchBackward(TreMatchState &State, int &Pos) { return MatchOccurrence(State, Pos); }

// Tries the alternatives in order from the same position and keeps the first one with the best
// result; the group's span is the one that alternative left.
bool TreSubExpr::MatchOccurrence(TreMatchState &State, int &Pos)
{
    if (State.UseStartSets && !ContentStart.Admits(State, Pos))
        return false;
    int keptStart = StartPos;
    int keptEnd = EndPos;
    NearEnd(State.Backward) = Pos;
    FarEnd(State.Backward) = 0;
    int Best = reFailed;
    const bool byTable = State.UseStartSets && !FAlternativesFor.empty();
    const std::uint64_t admitted = byTable ? AlternativesAt(State, Pos) : 0;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (byTable) {
            // Straight to the next admitted alternative.
            const std::uint64_t later = admitted >> i;
            if (!later)
                break;
            i += std::size_t(std::countr_zero(later));
        }
        TRENodeBase *first = static_cast<TreBranchNode *>(Items[i].get())->First();
        if (State.UseStartSets && !byTable && !first->Start.Admits(State, Pos))
            continue;
        int at = Pos;
        const int R = MatchRun(first, State, at);
        if (R > Best) {
            Best = R;
            keptStart = StartPos;
            keptEnd = EndPos;
            if (R == reMatched)
                break;
        }
        if (State.Aborted)
            break;
    }
    StartPos = keptStart;
    EndPos = keptEnd;
    if (Best > reFailed && FarEnd(State.Backward) > 0)
        Pos = FarEnd(State.Backward);
    return Best > reFailed;
}

TreRootNode::TreRootNode() : TreSubExpr(nullptr) { Groups.push_back(this); }

void TreRootNode::Clear()
{
    TreSubExpr::Clear();
    Groups.assign(1, this);
    StartPos = EndPos = -1;
}

void TreRootNode::ResetSpans()
{
    for (TreSubExpr *g : Groups)
        g->StartPos = g->EndPos = -1;
}
