// The search engine: matching at one position and finding the first match in a range.

#include "vxTextFinder.h"

#include "vxStrUtils.h"
#include "vxZRegExpr.h"

#include <algorithm>

TTextFinder::TTextFinder(QObject *AOwner) : TComponent(AOwner) {}

TTextFinder::~TTextFinder() = default;

TvxRegExpr &TTextFinder::PrepareRegExpr()
{
    if (!FRegExpr)
        FRegExpr = std::make_unique<TvxRegExpr>();
    // Setting an unchanged expression would throw the compiled tree away on every call.
    if (FRegExpr->Expression() != FFindText) {
        FRegExpr->SetExpression(FFindText);
        // Clearing the flag makes the next FindInRange call Compile again, so an invalid new
        // expression raises its error there.
        FRegExprCompiled = false;
    }
    const bool ignoreCase = !FFlags.testFlag(ftCaseSensitive);
    if (bool(FRegExpr->ModifierMask() & rmIgnoreCase) != ignoreCase) {
        FRegExpr->SetModifierBit(rmIgnoreCase, ignoreCase);
        FRegExprCompiled = false;
    }
    return *FRegExpr;
}

// Refuses a match when either edge falls between two word characters. For "cat" found at Pos 4 of
// "concat", first is 3 and both "n" and "c" are word characters, so it fails. An edge where the
// match itself has a non-word character passes.
bool TTextFinder::WholeWordOk(QStringView Text, int Pos, int Len) const
{
    if (!FFlags.testFlag(ftWholeWordOnly))
        return true;
    const qsizetype first = Pos - 1;
    if (first > 0 && first < Text.size() && IsWordChar(Text[first - 1]) && IsWordChar(Text[first]))
        return false;
    const qsizetype after = first + Len;
    // An empty match has one edge, already tested above; without the Len test, Text[after - 1]
    // would read index -1 at the text start.
    if (Len > 0 && after < Text.size() && IsWordChar(Text[after]) && IsWordChar(Text[after - 1]))
        return false;
    return true;
}

bool TTextFinder::PlainAt(QStringView Text, int Pos) const
{
    const qsizetype len = FFindText.size();
    // In a text of 5 characters a pattern of 3 fits up to Pos 3 (2 + 3 = 5); Pos 4 gives 6 and is
    // refused before any character is read.
    if (Pos < 1 || Pos - 1 + len > Text.size())
        return false;
    const QChar *t = Text.data() + (Pos - 1);
    const QChar *p = FFindText.constData();
    if (FFlags.testFlag(ftCaseSensitive)) {
        for (qsizetype i = 0; i < len; ++i)
            if (t[i] != p[i])
                return false;
    } else {
        for (qsizetype i = 0; i < len; ++i)
            if (t[i] != p[i] && UpCaseChar(t[i]) != UpCaseChar(p[i]))
                return false;
    }
    return true;
}

// Limit cuts only what the expression reads. The whole-word test gets the full Text, so a word
// running on past the limit still counts as one word. Len may be set even when the result is
// false.
bool TTextFinder::MatchWithin(QStringView Text, qsizetype Limit, int Pos, int &Len)
{
    Len = 0;
    if (FFlags.testFlag(ftRegularExpr)) {
        TvxRegExpr &re = PrepareRegExpr();
        int at = Pos;
        if (!re.Match(Text.left(Limit), at))
            return false;
        // Match moves at to the position after the match, so the difference is the length.
        Len = at - Pos;
    } else {
        // PlainAt alone would accept an empty search text just past the last character.
        if (Pos > Text.size() || !PlainAt(Text, Pos))
            return false;
        Len = int(FFindText.size());
    }
    return WholeWordOk(Text, Pos, Len);
}

bool TTextFinder::MatchAt(QStringView Text, int Pos, int &Len)
{
    return MatchWithin(Text, Text.size(), Pos, Len);
}

// Needs a non-empty search text, because pattern[0] is read; FindInRange returns early on an empty
// one.
int TTextFinder::NextPlainCandidate(QStringView Text, int Pos, int Lo, int Hi, bool Backward) const
{
    const QStringView pattern(FFindText);
    const bool caseSensitive = FFlags.testFlag(ftCaseSensitive);
    if (caseSensitive && !Backward) {
        // Pos is already at or above Lo here, so only Hi needs checking. indexOf counts from 0,
        // hence the shifts by one.
        const qsizetype at = Text.indexOf(pattern, Pos - 1);
        return at >= 0 && at + 1 <= Hi ? int(at + 1) : 0;
    }
    // Only where the whole pattern fits in the text.
    Hi = std::min(Hi, int(Text.size() - pattern.size()) + 1);
    // The loop stops as soon as p leaves [Lo, Hi], so a backward scan starting above the lowered
    // Hi would end at once.
    if (Backward)
        Pos = std::min(Pos, Hi);
    // A first-character scan, then the whole comparison.
    const QChar first = pattern[0];
    const QChar firstUp = UpCaseChar(first);
    const QChar *t = Text.data();
    const int step = Backward ? -1 : 1;
    for (int p = Pos; p >= Lo && p <= Hi; p += step) {
        const QChar c = t[p - 1];
        if ((c == first || (!caseSensitive && UpCaseChar(c) == firstUp)) && PlainAt(Text, p))
            return p;
    }
    return 0;
}

// On failure StartPos and EndPos keep their clamped values and FLastFound is unchanged.
bool TTextFinder::FindInRange(QStringView Text, int &StartPos, int &EndPos, bool Backward, bool EndInside)
{
    const int textLen = int(Text.size());
    // The range 1 to 1 gives an expression one try on an empty text, where it may match emptily.
    if (textLen == 0) {
        StartPos = 1;
        EndPos = 1;
    } else {
        if (EndPos < 1 || EndPos > textLen)
            EndPos = textLen;
        if (StartPos < 1)
            StartPos = 1;
        if (StartPos > textLen)
            StartPos = textLen;
    }
    const bool regex = FFlags.testFlag(ftRegularExpr);
    // The expression reads up to the range end when the match must stay inside the range.
    const qsizetype limit = EndInside ? qsizetype(EndPos) : Text.size();
    int lo = StartPos;
    int hi = EndPos;
    if (regex) {
        // Compiled here, so that an invalid expression raises its error even without candidates.
        TvxRegExpr &re = PrepareRegExpr();
        if (!FRegExprCompiled) {
            re.Compile();
            FRegExprCompiled = true;
        }
    } else {
        const int l = int(FFindText.size());
        if (l == 0 || hi - lo + 1 < l)
            return false;
        // The last start from which plain text still ends inside the range, whatever EndInside
        // says: for the range 3 to 10 and 4 characters, hi becomes 7.
        hi -= l - 1;
    }
    auto accept = [&](int At, int Len) {
        StartPos = At;
        EndPos = At + Len;
        FLastFound = Backward ? At + Len : At;
        return true;
    };
    int len = 0;
    if (!Backward) {
        for (int p = lo; p <= hi; ++p) {
            if (regex) {
                // The filter sees the same shortened text as the full match, so both agree on
                // where the text ends.
                if (!FRegExpr->CanMatchAt(Text.left(limit), p))
                    continue;
            } else {
                // Jumps straight to the next candidate; if that one is then refused, as by the
                // whole-word test, the loop goes on one position further.
                p = NextPlainCandidate(Text, p, lo, hi, false);
                if (p == 0)
                    return false;
            }
            if (!MatchWithin(Text, limit, p, len))
                continue;
            // An empty match at 5 returns 5 as both StartPos and EndPos, so a search continued
            // from there would find it again without end. Only the range's first position is
            // skipped this way.
            if (len == 0 && p == lo && lo == FLastFound)
                continue;
            return accept(p, len);
        }
    } else {
        for (int p = hi; p >= lo; --p) {
            if (regex) {
                if (!FRegExpr->CanMatchAt(Text.left(limit), p))
                    continue;
            } else {
                p = NextPlainCandidate(Text, p, lo, hi, true);
                if (p == 0)
                    return false;
            }
            if (!MatchWithin(Text, limit, p, len))
                continue;
            // The mirror case: going backward, the search continues from hi.
            if (len == 0 && p == hi && hi == FLastFound)
                continue;
            return accept(p, len);
        }
    }
    return false;
}
