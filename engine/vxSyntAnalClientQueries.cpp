// The questions painting, folding and the caret ask of an analysis. The collections keep the
// positions of the text they were built from; the change fixer maps between that text ("old") and
// the current one, so every lookup maps its position to the old text first and maps what it hands
// back to the current text.

#include "vxSyntAnalClient.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"

#include "Methods.h"

#include <algorithm>

namespace {

template <class T>
T *As(TRange *Range)
{
    return static_cast<T *>(Range);
}

bool ValidIndex(int Index, int Count)
{
    return Index >= 0 && Index < Count;
}

// The first position after APos where the set of ranges of Collection at a position changes, as
// a current position. OldNext is GetRangesAtPos's answer for the old position of APos. Edits can
// fold several old positions into one current one (a deletion maps everything inside it to its
// start), so an answer that does not move beyond APos is skipped: a caller that goes on from it
// would otherwise never get further.
int NextChangeAfter(const TRangeCollection &Collection, const TChangeFixer &Fixer, int OldNext, int APos)
{
    while (OldNext != -1) {
        const int next = Fixer.OldToCur(OldNext);
        if (next > APos)
            return next;
        QList<TRange *> unused;
        const int further = Collection.GetRangesAtPos(unused, OldNext);
        if (further <= OldNext)
            return -1;
        OldNext = further;
    }
    return -1;
}

// The old position of the character at current position P. CurToOld maps the boundary before
// it, which stays in front of text deleted right there; the character now at P is the one that
// followed the deleted text. Inserted characters map to the character after the insertion.
int CharCurToOld(const TChangeFixer &Fixer, int P)
{
    for (int i = Fixer.GetCount() - 1; i >= 0; --i) {
        const TTextChangeInfo &change = Fixer.GetItems(i);
        if (change.Count > 0) {
            if (change.Pos < P)
                P = P < change.Pos + change.Count ? change.Pos : P - change.Count;
        } else if (change.Pos <= P) {
            P -= change.Count;
        }
    }
    return P;
}

} // namespace

bool TClientSyntAnalyzer::OldLineSpan(int Line, int &Start, int &End) const
{
    const TSyntMemoStrings *lines = Lines();
    if (!ValidIndex(Line, lines->GetCount()))
        return false;
    const std::vector<int> &starts = lines->LineStarts();
    Start = FChangeFixer.CurToOld(starts[std::size_t(Line)]);
    End = FChangeFixer.CurToOld(Line + 1 < lines->GetCount() ? starts[std::size_t(Line) + 1] : lines->GetTextLength());
    return true;
}

bool TClientSyntAnalyzer::DynamicStyleShows(const TStyledRange &Range) const
{
    const bool active = std::find(FActiveDynamic.begin(), FActiveDynamic.end(), Range.Range) != FActiveDynamic.end();
    const bool outside = (Range.Flags & TStyledRange::sfOutOfRange) != 0;
    return active != outside;
}

// ---- Styles ---------------------------------------------------------------------------------------

int TClientSyntAnalyzer::GetTokenStyle(int APos, TStyleEntries &Entries)
{
    const int count = GetTokenCount();
    int index;
    if (ValidIndex(FTokenCache, count) && APos == GetTokens(FTokenCache)->StartPos)
        index = FTokenCache;
    else if (ValidIndex(FTokenCache, count) && APos == GetTokens(FTokenCache)->EndPos)
        index = FTokenCache + 1 < count ? FTokenCache + 1 : -1;
    else
        index = FTokens.IndexAtOrAfter(APos);
    FTokenCache = index;

    if (index >= 0) {
        const TSyntToken *token = GetTokens(index);
        if (APos < token->StartPos)
            return token->StartPos;
        if (TSyntaxFormat *style = token->GetStyle())
            AddStyleEntry(Entries, style, token->StartPos, token->EndPos, 0);
        return token->EndPos;
    }

    // Beyond the tokens analysed since the edits the old tokens stand in, shifted through them.
    const int oldCount = FOldTokens.GetCount();
    if (oldCount == 0)
        return -1;
    const int p = CharCurToOld(FChangeFixer, APos);
    int i = FOldTokens.IndexAtOrAfter(p);
    if (i < 0)
        return -1;
    while (i < oldCount && FChangeFixer.OldToCur(FOldTokens.GetItems(i)->EndPos) <= APos)
        ++i;
    if (i == oldCount)
        return -1;
    const TSyntToken *token = FOldTokens.GetItems(i);
    const int start = FChangeFixer.OldToCur(token->StartPos);
    // Inserted text maps onto the token behind it; that token's style must not reach back over it.
    if (token->StartPos > p || start > APos)
        return start;
    const int end = FChangeFixer.OldToCur(token->EndPos);
    if (TSyntaxFormat *style = token->GetStyle())
        AddStyleEntry(Entries, style, start, end, 0);
    return end;
}

int TClientSyntAnalyzer::GetRangeStyles(int APos, TStyleEntries &Entries, bool WithDynamic) const
{
    const TRangeCollection &styled = FCollections->Styled;
    QList<TRange *> found;
    const int oldNext = styled.GetRangesAtPos(found, CharCurToOld(FChangeFixer, APos));
    for (TRange *r : found) {
        const TStyledRange &range = *As<TStyledRange>(r);
        if ((range.Flags & TStyledRange::sfHighlight) || !range.Style)
            continue;
        const int start = FChangeFixer.OldToCur(range.StartPos);
        const int end = FChangeFixer.OldToCur(range.EndPos);
        if (APos < start || APos >= end)
            continue;
        if (!range.Range)
            AddStyleEntry(Entries, range.Style, start, end, 0);
        else if (WithDynamic && DynamicStyleShows(range))
            AddStyleEntry(Entries, range.Style, start, end, 1);
    }
    return NextChangeAfter(styled, FChangeFixer, oldNext, APos);
}

void TClientSyntAnalyzer::GetLineHighlight(int Line, bool &Invert, TColor &BgColor, TColor &FontColor, bool WithDynamic) const
{
    int start, end;
    if (!OldLineSpan(Line, start, end))
        return;
    QList<TRange *> found;
    FCollections->Styled.GetRangesInSpan(found, start, end);
    for (TRange *r : found) {
        const TStyledRange &range = *As<TStyledRange>(r);
        const TSyntaxFormat *style = range.Style;
        if (!(range.Flags & TStyledRange::sfHighlight) || !style || !style->Enabled())
            continue;
        if (range.Range && !(WithDynamic && DynamicStyleShows(range)))
            continue;
        Invert = (range.Flags & TStyledRange::sfInvertColors) != 0;
        if (style->BgColor() != clNone)
            BgColor = style->BgColor();
        const TColor fontColor = style->Font()->Color();
        if (fontColor != clNone && style->FormatType() != TSyntaxFormat::ftBackGround)
            FontColor = fontColor;
    }
}

// ---- Dynamic highlighting -------------------------------------------------------------------------

bool TClientSyntAnalyzer::UpdateDynamicHighlight(int APos, bool Flag)
{
    FDynamicPos = APos;
    FDynamicFlag = Flag;
    QList<TRange *> found;
    FCollections->Dynamic.GetRangesAtPos(found, CharCurToOld(FChangeFixer, APos));
    std::vector<const TTextRange *> active;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const TDynoRange &range = *As<TDynoRange>(found[i]);
        // Of the ranges of a rule that selects the innermost one only, the last (innermost) stays.
        const auto sameRule = [&range](TRange *later) { return As<TDynoRange>(later)->Rule == range.Rule; };
        if (range.Rule && std::any_of(found.begin() + i + 1, found.end(), sameRule))
            continue;
        active.push_back(range.Range);
    }
    if (active == FActiveDynamic)
        return false;
    FActiveDynamic = std::move(active);
    return true;
}

bool TClientSyntAnalyzer::RefreshDynamicHighlight()
{
    return UpdateDynamicHighlight(FDynamicPos, FDynamicFlag);
}

// ---- Folds ----------------------------------------------------------------------------------------

int TClientSyntAnalyzer::GetLineFoldState(int Line) const
{
    int start, end;
    if (!OldLineSpan(Line, start, end))
        return -3;
    QList<TRange *> found;
    int state = FCollections->Collapsible.GetRangesInSpanBesideCovering(found, start, end) > 0 ? -2 : -3;
    for (const TRange *range : found) {
        if (range->StartPos >= start && range->EndPos >= end)
            return 0;
        if (range->StartPos < start && range->EndPos < end)
            state = -1;
        else if (range->StartPos < start && state == -3)
            state = -2;
    }
    return state;
}

TTextRange *TClientSyntAnalyzer::CollapsibleRangeAtLine(int Line) const
{
    int start, end;
    if (!OldLineSpan(Line, start, end))
        return nullptr;
    QList<TRange *> found;
    FCollections->Collapsible.GetRangesInSpan(found, start, end);
    for (TRange *r : found) {
        const TCollapsibleRange &fold = *As<TCollapsibleRange>(r);
        if (fold.StartPos < start || fold.EndPos < end)
            continue;
        if (TTextRange *range = CurrentRangeOfFold(fold))
            return range;
    }
    return nullptr;
}

TTextRange *TClientSyntAnalyzer::CollapsibleRangeAtPos(int APos) const
{
    QList<TRange *> found;
    FCollections->Collapsible.GetRangesAtPos(found, CharCurToOld(FChangeFixer, APos));
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        if (TTextRange *range = CurrentRangeOfFold(*As<TCollapsibleRange>(found[i])))
            return range;
    }
    return nullptr;
}

TTextRange *TClientSyntAnalyzer::CurrentRangeOfFold(const TCollapsibleRange &Fold) const
{
    // The fold is old, the block ranges are current: since the edit the index may name another
    // range, so the range must still start where the fold does, shifted through the edits.
    if (!ValidIndex(Fold.RangeIndex, GetRangeCount()))
        return nullptr;
    TTextRange *range = GetRanges(Fold.RangeIndex);
    if (ValidIndex(range->StartIdx, GetTokenCount()) && GetTokens(range->StartIdx)->StartPos == FChangeFixer.OldToCur(Fold.StartPos))
        return range;
    return nullptr;
}

// ---- Separators and staples -----------------------------------------------------------------------

TLineBreakRange *TClientSyntAnalyzer::LineBreakAtLine(int Line) const
{
    int start, end;
    if (!OldLineSpan(Line, start, end))
        return nullptr;
    const TRangeCollection &breaks = FCollections->LineBreaks;
    QList<TRange *> found;
    breaks.GetRangesInSpan(found, start, end);
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        TLineBreakRange *range = As<TLineBreakRange>(found[i]);
        if (range->StartPos >= start && range->Rule && range->Rule->LinePos() == TTagBlockCondition::lbTop)
            return range;
    }
    if (!OldLineSpan(Line - 1, start, end))
        return nullptr;
    found.clear();
    breaks.GetRangesInSpan(found, start, end);
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        TLineBreakRange *range = As<TLineBreakRange>(found[i]);
        if (range->EndPos < end && range->Rule && range->Rule->LinePos() == TTagBlockCondition::lbBottom)
            return range;
    }
    return nullptr;
}

void TClientSyntAnalyzer::GetLineStaples(int Line, QList<TBlockStaple *> &List) const
{
    int start, end;
    if (!OldLineSpan(Line, start, end))
        return;
    QList<TRange *> found;
    FCollections->Staples.GetRangesInSpan(found, start, end);
    for (TRange *range : found)
        List.append(As<TBlockStaple>(range));
}

void TClientSyntAnalyzer::GetStapleLines(const TBlockStaple *Staple, int &StartLine, int &EndLine) const
{
    const TSyntMemoStrings *lines = Lines();
    StartLine = lines->PosToCaret(FChangeFixer.OldToCur(Staple->StartPos)).y();
    EndLine = lines->PosToCaret(FChangeFixer.OldToCur(Staple->EndPos)).y();
}

void TClientSyntAnalyzer::ResetStaplePositions()
{
    const TRangeCollection &staples = FCollections->Staples;
    for (int layer = 0; layer < staples.GetCount(); ++layer) {
        const TRangeList *list = staples.GetItems(layer);
        for (int i = 0; i < list->GetCount(); ++i)
            As<TBlockStaple>(list->GetItems(i))->XPos = -1;
    }
}

// ---- Bounds of block ranges -----------------------------------------------------------------------

QPoint TClientSyntAnalyzer::GetRangeBound(const TTextRange *Range) const
{
    const int count = GetTokenCount();
    const int x = ValidIndex(Range->StartIdx, count) ? GetTokens(Range->StartIdx)->StartPos : -1;
    const int y = Range->IsClosed() && ValidIndex(Range->EndIdx, count) ? GetTokens(Range->EndIdx)->EndPos : x;
    return {x, y};
}

QPoint TClientSyntAnalyzer::GetCollapseBound(TTextRange *Range)
{
    int startIdx = Range->StartIdx;
    int endIdx = Range->EndIdx;
    if (Owner() && Owner()->OnGetCollapseRange().Assigned())
        Owner()->OnGetCollapseRange().Invoke<TBoundDefEvent>(this, Range, startIdx, endIdx);
    const int count = GetTokenCount();
    const int x = ValidIndex(startIdx, count) ? GetTokens(startIdx)->StartPos : -1;
    const int y = endIdx != -1 && ValidIndex(endIdx, count) ? GetTokens(endIdx)->EndPos : x;
    return {x, y};
}
