#pragma once
// The range collections painting and hit testing read, and the items in them:
//
//   styled ranges     - styles of sub-lexer ranges and of block ranges (TStyledRange);
//   dynamic ranges    - where the caret switches a block range's highlighting on (TDynoRange);
//   collapsible ranges- what folds (TCollapsibleRange);
//   staples           - the lines drawn beside blocks (TBlockStaple);
//   line-break ranges - the tokens of separator lines (TLineBreakRange).
//
// The client analyzer holds the collections of its last complete analysis; a worker builds the
// next ones (vxSyntAnalFinish.h). Readers need only this header.

#include "vxLists.h"

#include <memory>
#include <vector>

class TSyntaxFormat;
class TTagBlockCondition;
class TTextRange;

class TStyledRange : public TRange {
public:
    enum : unsigned char { sfHighlight = 1, sfOutOfRange = 2, sfInvertColors = 4, sfSubLexer = 8 };
    TStyledRange(int AStart, int AEnd, TSyntaxFormat *AStyle, unsigned char AFlags, TTextRange *ARange = nullptr)
        : TRange(AStart, AEnd), Style(AStyle), Range(ARange), Flags(AFlags)
    {
    }
    TSyntaxFormat *Style;
    TTextRange *Range; // set only for ranges with dynamic highlighting
    unsigned char Flags;
};

class TDynoRange : public TRange {
public:
    TDynoRange(int AStart, int AEnd, TTextRange *ARange, TTagBlockCondition *ARule)
        : TRange(AStart, AEnd), Range(ARange), Rule(ARule)
    {
    }
    TTextRange *Range;
    TTagBlockCondition *Rule; // the range's rule when it selects the innermost range only
};

class TCollapsibleRange : public TRange {
public:
    TCollapsibleRange(int AStart, int AEnd, int ARangeIndex) : TRange(AStart, AEnd), RangeIndex(ARangeIndex) {}
    int RangeIndex; // index in the block ranges
};

class TBlockStaple : public TRange {
public:
    TBlockStaple(int AStart, int AEnd, TTagBlockCondition *ARule) : TRange(AStart, AEnd), Rule(ARule) {}
    TTagBlockCondition *Rule;
    int XPos = -1; // horizontal position cached by the painter; -1 not yet known
};

class TLineBreakRange : public TRange {
public:
    TLineBreakRange(int AStart, int AEnd, TTagBlockCondition *ARule) : TRange(AStart, AEnd), Rule(ARule) {}
    TTagBlockCondition *Rule;
};

// How the collections whose items are added in text order were laid out (folds, staples and
// separators, as a rule): each item in the order added, with its layer. A range collection puts an
// item added in text order into the first layer whose last item ends at or before the item's start,
// so the layers of the items before a point depend only on those items; after an edit, the layout
// of the new items shows which items at the front and at the back of the old collection stay in
// their layers (the latter shifted by the edit), and only the items between are replaced.
//
// Laying out the new items needs no look at the layers before the first item that differs from
// the old layout: those items keep their layers. Behind the change, once the last end of every
// layer is that of the old layout moved by the edit, and the items are the old ones moved alike,
// they keep their layers too; only the stretch between is laid out anew.
struct TFinishItem {
    int Start = 0;
    int End = 0;
    TTagBlockCondition *Rule = nullptr; // staples and separators
    int Index = 0;                      // folds and staples: the block range's index
    int Layer = 0;
};
struct TFinishLayout {
    std::vector<TFinishItem> Items;
    std::vector<int> LayerSizes; // items per layer
};

struct TFinishLayouts {
    enum TKind { Folds, Staples, Separators, KindCount };
    // Null for a collection whose items were not added in text order.
    std::shared_ptr<TFinishLayout> Kinds[KindCount];
    int TextLength = 0; // of the snapshot the collections were built from
    int RangeCount = 0;
    std::uint64_t SnapshotVersion = 0; // ... and its version
};

struct TFinishCollections {
    TRangeCollection Styled;
    TRangeCollection Dynamic;
    TRangeCollection Collapsible;
    TRangeCollection Staples;
    TRangeCollection LineBreaks;
    // How they were laid out; null when unknown.
    std::shared_ptr<TFinishLayouts> Layouts;

    TRangeCollection &Of(TFinishLayouts::TKind Kind)
    {
        switch (Kind) {
        case TFinishLayouts::Folds:
            return Collapsible;
        case TFinishLayouts::Staples:
            return Staples;
        default:
            return LineBreaks;
        }
    }
};
