/*
 * Keeps marked text ranges, each with a style, fold, separator and highlight settings, and answers
 * a control's questions about a position or line. Setters on a range mark the collection's cached
 * lists and sorted orders as stale, and the next query rebuilds them through EnsureLists and
 * EnsureOrder. Position queries use the sorted orders, line queries walk the lists in collection
 * order. With FActive off, queries find nothing. FSite links to the control's text, styles and
 * repainting; without it, positions are stored but lines are not worked out. Ranges are saved as
 * one text line each in an ini section.
 */
#include "vxUserRanges.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"

#include "IniFile.h"
#include "TCanvas.h"

#include <algorithm>

namespace {

const QString kUserRangesSection = QStringLiteral("USER_RANGES");

// Fields split at ";" and at blanks and control characters outside double quotes; a quoted
// field loses its quotes and a doubled quote inside stands for one.
QStringList RangeFields(const QString &Text)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    const auto isBlank = [](QChar c) { return c.unicode() <= u' '; };
    while (i < n) {
        while (i < n && isBlank(Text.at(i)))
            ++i;
        if (i >= n)
            break;
        QString field;
        if (Text.at(i) == u'"') {
            ++i;
            // A quoted field may hold blanks and semicolons; one that is never closed takes the
            // rest of the text.
            while (i < n) {
                if (Text.at(i) == u'"') {
                    if (i + 1 < n && Text.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += Text.at(i++);
            }
        } else {
            while (i < n && Text.at(i) != u';' && !isBlank(Text.at(i)))
                field += Text.at(i++);
        }
        fields.append(field);
        while (i < n && isBlank(Text.at(i)))
            ++i;
        // One semicolon is taken with the blanks around it: "1 ; 2" gives two fields, "1;;2" gives
        // three with an empty one in the middle, and a semicolon at the very end adds none.
        if (i < n && Text.at(i) == u';')
            ++i;
    }
    return fields;
}

} // namespace

TUserRange::TUserRange(TCollection *Collection) : TCollectionItem(Collection) {}

TUserRange::~TUserRange()
{
    // The cached lists hold plain pointers to the ranges, so they must be marked stale before this
    // one is gone.
    if (TUserRanges *ranges = Ranges()) {
        ranges->ListsChanged();
        if (!FStyle.isEmpty() && ranges->FSite && !ranges->FDestroying)
            ranges->FSite->StylesChanged();
    }
}

TUserRanges *TUserRange::Ranges() const { return qobject_cast<TUserRanges *>(Collection()); }

void TUserRange::Relist()
{
    if (TUserRanges *ranges = Ranges())
        ranges->ListsChanged();
}

void TUserRange::SetStartPos(int Value)
{
    FStartPos = Value;
    // The position does not decide which lists hold the range, so Touch is enough here and
    // FListsValid stays as it is.
    if (TUserRanges *ranges = Ranges())
        ranges->Touch();
    // The line is stored when the position is set, not looked up when it is read. Without a site
    // it keeps its former value.
    if (TUserRanges *ranges = Ranges(); ranges && ranges->FSite)
        FStartLine = ranges->FSite->PosToCaret(Value).y();
    Changed(false);
}

void TUserRange::SetEndPos(int Value)
{
    FEndPos = Value;
    if (TUserRanges *ranges = Ranges())
        ranges->Touch();
    if (TUserRanges *ranges = Ranges(); ranges && ranges->FSite) {
        const QPoint at = ranges->FSite->PosToCaret(Value);
        FEndLine = at.x() == 0 && at.y() > 0 ? at.y() - 1 : at.y();
    }
    Changed(false);
}

void TUserRange::SetStartLine(int Value)
{
    TUserRanges *ranges = Ranges();
    if (!ranges || !ranges->FSite)
        return;
    // GetLineStart counts from one and StartPos from zero, hence the subtraction; the lower bound
    // keeps the result from going negative.
    SetStartPos(std::max(ranges->FSite->Lines()->GetLineStart(Value) - 1, 0));
}

void TUserRange::SetEndLine(int Value)
{
    TUserRanges *ranges = Ranges();
    if (!ranges || !ranges->FSite)
        return;
    const TSyntMemoStrings *lines = ranges->FSite->Lines();
    if (Value < 0 || Value >= lines->GetCount())
        return;
    // The end goes to the start of the following line, so that the line's break is included;
    // SetEndPos then steps back to Value. The last line has no following one and ends with the
    // text.
    SetEndPos(Value + 1 < lines->GetCount() ? lines->GetLineStart(Value + 1) - 1 : lines->GetTextLength());
}

void TUserRange::SetStyle(const QString &Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    // Whether the name is empty decides if the range is in FStyled, so the lists must be rebuilt.
    Relist();
    if (TUserRanges *ranges = Ranges(); ranges && ranges->FSite)
        ranges->FSite->StylesChanged();
    Changed(false);
}

void TUserRange::SetLineBreaks(TLineBreakBound Value)
{
    if (Value == FLineBreaks)
        return;
    FLineBreaks = Value;
    Relist();
    Changed(false);
}

void TUserRange::SetLineBreakColor(TColor Value)
{
    if (Value == FLineBreakColor)
        return;
    FLineBreakColor = Value;
    Changed(false);
}

void TUserRange::SetCollapsable(bool Value)
{
    if (Value == FCollapsable)
        return;
    FCollapsable = Value;
    Relist();
    Changed(false);
}

void TUserRange::SetHighlightLines(bool Value)
{
    if (Value == FHighlightLines)
        return;
    // No list depends on this flag: GetLineHighlight tests it on each call, so reporting the
    // change is enough.
    FHighlightLines = Value;
    Changed(false);
}

// Unpacks the number made by AsString: the low two bits are the line breaks, 4 is collapsable and
// 8 is highlight. For example 13 is 8 + 4 + 1, which sets both switches and line break value 1.
void TUserRange::SetFlags(int Flags)
{
    SetLineBreaks(TLineBreakBound::fromInt(Flags & 3));
    SetCollapsable((Flags & 4) != 0);
    SetHighlightLines((Flags & 8) != 0);
}

void TUserRange::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TUserRange *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetLineBreaks(other->FLineBreaks);
    SetCollapsable(other->FCollapsable);
    SetStyle(other->FStyle);
    // Going through the setters works out the lines from this collection's own site instead of
    // copying those of the other text.
    SetStartPos(other->FStartPos);
    SetEndPos(other->FEndPos);
}

// ---- The collection ------------------------------------------------------------------------------------

TUserRanges::TUserRanges(QObject *Owner) : TCollection(ItemClassOf<TUserRange>(), Owner) {}

TUserRanges::~TUserRanges()
{
    // Set before Clear, so that the ranges going away cause no style change or repaint in the
    // site. Clear must run here: in the base destructor the cast in TUserRange::Ranges would no
    // longer find a TUserRanges.
    FDestroying = true;
    Clear();
}

void TUserRanges::SetActive(bool Value)
{
    FActive = Value;
    if (Count() > 0 && FSite)
        FSite->FormatChanged();
}

void TUserRanges::ListsChanged()
{
    // Rebuilt on next use: a state file sets every field of thousands of ranges in a row, and
    // keeping the lists sorted on each setter made loading it cost the cube of its size.
    Touch();
    FListsValid = false;
}

void TUserRanges::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    // Adding or removing an item changes what the lists must hold, and a removed one must not stay
    // in them as a pointer.
    ListsChanged();
}

void TUserRanges::EnsureLists() const
{
    if (FListsValid)
        return;
    FStyled.clear();
    FCollapsible.clear();
    FLineBreakRanges.clear();
    // Collection order, as the lists promise.
    FListWork += Count();
    for (int i = 0; i < Count(); ++i) {
        TUserRange *range = Items(i);
        if (!range->Style().isEmpty())
            FStyled.append(range);
        if (range->Collapsable())
            FCollapsible.append(range);
        if (range->LineBreaks())
            FLineBreakRanges.append(range);
    }
    FListsValid = true;
}

void TUserRanges::Update(TCollectionItem *Item)
{
    // Also a change of the collection order.
    if (!Item)
        ListsChanged();
    if (FSite && !FDestroying)
        FSite->Repaint();
}

// Sorts the ranges by start and notes two things for each place: Rank, its index in From, and
// MaxEnd, the greatest end up to that place. For A [5,20), B [0,8), C [5,6) the order is B, A, C,
// with Rank 1, 0, 2 and MaxEnd 8, 20, 20. MaxEnd lets a backward walk stop early, since it never
// falls as the place rises.
void TUserRanges::TOrder::Build(const std::vector<TUserRange *> &From)
{
    // From is in collection order, which breaks ties: the first of equal starts comes first.
    std::vector<int> order(From.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&From](int A, int B) { return From[std::size_t(A)]->StartPos() < From[std::size_t(B)]->StartPos(); });
    Ranges.resize(From.size());
    Rank = order;
    for (std::size_t i = 0; i < order.size(); ++i)
        Ranges[i] = From[std::size_t(order[i])];
    MaxEnd.resize(Ranges.size());
    int widest = INT_MIN;
    for (std::size_t i = 0; i < Ranges.size(); ++i) {
        widest = std::max(widest, Ranges[i]->EndPos());
        MaxEnd[i] = widest;
    }
}

void TUserRanges::EnsureOrder() const
{
    if (FOrderValid)
        return;
    // FStyledOrder is built from FStyled, so the lists must be current first.
    EnsureLists();
    std::vector<TUserRange *> all;
    all.reserve(std::size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        all.push_back(Items(i));
    FAllOrder.Build(all);
    FStyledOrder.Build(std::vector<TUserRange *>(FStyled.begin(), FStyled.end()));
    FOrderValid = true;
}

// Of the ranges holding APos, the one with the greatest start wins, so a nested range is found
// before the one around it. The end is not part of a range.
TUserRange *TUserRanges::RangeAtPos(int APos) const
{
    if (!FActive || Count() == 0)
        return nullptr;
    EnsureOrder();
    const std::vector<TUserRange *> &order = FAllOrder.Ranges;
    // The last range starting at or before APos, then back while an earlier one can still
    // reach past APos.
    auto it = std::upper_bound(order.begin(), order.end(), APos,
                               [](int Pos, const TUserRange *Range) { return Pos < Range->StartPos(); });
    TUserRange *best = nullptr;
    for (std::ptrdiff_t i = (it - order.begin()) - 1; i >= 0; --i) {
        TUserRange *range = order[std::size_t(i)];
        // Starts fall or stay equal in this walk, so once a range is found, the first smaller
        // start ends the search.
        if (best && range->StartPos() < best->StartPos())
            break;
        // No range at this place or before it ends after APos. With [0,30) and [5,8) and APos 10,
        // MaxEnd at the second place is 30, so the walk goes on and finds the first range.
        if (FAllOrder.MaxEnd[std::size_t(i)] <= APos)
            break;
        if (APos < range->EndPos())
            best = range; // equal starts: the earlier in collection order comes later in this walk
    }
    return best;
}

// Finds a range with exactly this start and length. Among identical ranges the first in collection
// order is returned, because equal starts keep that order.
TUserRange *TUserRanges::FindRange(int Pos, int Len) const
{
    if (!FActive || Count() == 0)
        return nullptr;
    EnsureOrder();
    const std::vector<TUserRange *> &order = FAllOrder.Ranges;
    auto it = std::lower_bound(order.begin(), order.end(), Pos,
                               [](const TUserRange *Range, int P) { return Range->StartPos() < P; });
    for (; it != order.end() && (*it)->StartPos() == Pos; ++it)
        if ((*it)->EndPos() == Pos + Len)
            return *it;
    return nullptr;
}

TUserRange *TUserRanges::CollapsibleAtLine(int Line) const
{
    if (!FActive)
        return nullptr;
    EnsureLists();
    // A range within a single line has nothing to fold and is passed over. Of several starting on
    // Line, the first in collection order is taken.
    for (TUserRange *range : FCollapsible)
        if (range->StartLine() == Line && range->StartLine() < range->EndLine())
            return range;
    return nullptr;
}

int TUserRanges::GetLineFoldState(int Line) const
{
    int state = -3;
    if (!FActive)
        return state;
    EnsureLists();
    for (const TUserRange *range : FCollapsible) {
        if (range->StartLine() >= range->EndLine())
            continue;
        if (Line == range->StartLine())
            state = std::max(state, 0);
        else if (Line == range->EndLine())
            state = std::max(state, -1);
        else if (range->StartLine() < Line && Line < range->EndLine())
            state = std::max(state, -2);
    }
    return state;
}

// ---- Styles, highlights and separators ---------------------------------------------------------

TSyntaxFormat *TUserRanges::StyleByName(const QString &Name) const
{
    if (!FSite || Name.isEmpty())
        return nullptr;
    // The user styles are asked first, so a style there hides one of the same name in the lexer.
    if (const TSyntStyles *styles = FSite->UserStyles(); styles && styles->Styles())
        if (TSyntaxFormat *style = styles->Styles()->ItemByName(Name))
            return style;
    const TSyntAnalyzer *lexer = FSite->Lexer();
    if (lexer && lexer->Formats())
        return lexer->Formats()->ItemByName(Name);
    return nullptr;
}

TColor TUserRanges::GetLineBreakColor(int Line) const
{
    if (!FActive)
        return clNone;
    EnsureLists();
    for (const TUserRange *range : FLineBreakRanges) {
        if ((range->LineBreaks().testFlag(TUserRange::lbTop) && range->StartLine() == Line)
            || (range->LineBreaks().testFlag(TUserRange::lbBottom) && range->EndLine() + 1 == Line))
            return range->LineBreakColor();
    }
    return clNone;
}

// The output values are written only where a range applies, so the caller must set them
// beforehand. Later ranges overwrite earlier ones, colour by colour: a style with clNone leaves
// the colour already found.
void TUserRanges::GetLineHighlight(int Line, bool &Highlight, TColor &BgColor, TColor &FontColor) const
{
    if (!FActive)
        return;
    EnsureLists();
    for (const TUserRange *range : FStyled) {
        if (!range->HighlightLines() || Line < range->StartLine() || Line > range->EndLine())
            continue;
        const TSyntaxFormat *style = StyleByName(range->Style());
        if (!style || !style->Enabled())
            continue;
        if (style->BgColor() != clNone)
            BgColor = style->BgColor();
        if (style->FormatType() != TSyntaxFormat::ftBackGround && style->Font()->Color() != clNone)
            FontColor = style->Font()->Color();
        Highlight = true;
    }
}

// Adds an entry for each styled range holding APos and returns the next position where the set
// changes, or -1. With [0,10) and [4,6), position 2 returns 4, the next start, and position 5
// returns 6, the nearest end.
int TUserRanges::GetStyleEntries(int APos, TStyleEntries &Entries) const
{
    if (!FActive)
        return -1;
    EnsureLists();
    if (FStyled.isEmpty())
        return -1;
    EnsureOrder();
    const std::vector<TUserRange *> &order = FStyledOrder.Ranges;
    int next = -1;
    const auto propose = [&next](int P) {
        if (next < 0 || P < next)
            next = P;
    };
    // The first range starting after APos proposes its start; the ranges holding APos are found
    // walking back from it while one can still reach past APos.
    auto it = std::upper_bound(order.begin(), order.end(), APos,
                               [](int Pos, const TUserRange *Range) { return Pos < Range->StartPos(); });
    if (it != order.end())
        propose((*it)->StartPos());
    // Holds places in the sorted order rather than pointers, because Rank is looked up by place.
    std::vector<std::size_t> holding;
    for (std::ptrdiff_t i = (it - order.begin()) - 1; i >= 0; --i) {
        if (FStyledOrder.MaxEnd[std::size_t(i)] <= APos)
            break;
        if (APos < order[std::size_t(i)]->EndPos())
            holding.push_back(std::size_t(i));
    }
    // Entries go in from the last range to the first in collection order.
    std::sort(holding.begin(), holding.end(),
              [this](std::size_t A, std::size_t B) { return FStyledOrder.Rank[A] > FStyledOrder.Rank[B]; });
    for (std::size_t at : holding) {
        const TUserRange *range = order[at];
        TSyntaxFormat *style = StyleByName(range->Style());
        // A name that finds no style adds no entry, and its end is not proposed either.
        if (!style)
            continue;
        AddStyleEntry(Entries, style, range->StartPos(), range->EndPos());
        propose(range->EndPos());
    }
    return next;
}

bool TUserRanges::DrawLineSeparator(TCanvas &Canvas, int Line, const QRect &LineRect) const
{
    const TColor color = GetLineBreakColor(Line);
    if (color == clNone || LineRect.isEmpty())
        return false;
    Canvas.Pen().SetColor(color);
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.MoveTo(LineRect.left(), LineRect.top());
    // QRect::right() is left plus width less one, so for a width of 100 starting at 0 it is 99,
    // and the added 1 takes the line to 100.
    Canvas.LineTo(LineRect.right() + 1, LineRect.top());
    return true;
}

// ---- The text form and the state file ------------------------------------------------------------

QString TUserRange::AsString() const
{
    int flags = int(FLineBreaks.toInt()) & 3;
    if (FCollapsable)
        flags |= 4;
    if (FHighlightLines)
        flags |= 8;
    QString style = FStyle;
    // RangeFields turns the doubled quotes back into single ones when the text is read.
    style.replace(u'"', QStringLiteral("\"\""));
    // Joined, not formatted: a style holding "%1" would otherwise take the numbers after it.
    return QString::number(FStartPos) + u';' + QString::number(FEndPos) + u';' + QString::number(flags) + u';' + u'"'
        + style + u'"' + u';' + QString::number(int(FLineBreakColor)) + u';' + QString::number(FTag);
}

void TUserRange::SetAsString(const QString &Value)
{
    const QStringList fields = RangeFields(Value);
    // Fields are read in the order AsString writes them. The first number that is missing or
    // malformed ends the reading; what was set before it stays, and the later properties keep
    // their values.
    const auto number = [&fields](int Index, int &Result) {
        if (Index >= fields.size())
            return false;
        bool ok = false;
        Result = fields.at(Index).toInt(&ok);
        return ok;
    };
    // A state file may be older than the text: positions stay inside a control's text.
    const TUserRanges *ranges = Ranges();
    const int length = ranges && ranges->FSite ? ranges->FSite->Lines()->GetTextLength() : -1;
    // With a text of length 100 a stored 250 becomes 100; a length of -1 means there is no site,
    // and positions are taken as they are.
    const auto limit = [length](int Pos) { return length < 0 ? Pos : std::clamp(Pos, 0, length); };
    int value = 0;
    if (!number(0, value))
        return;
    SetStartPos(limit(value));
    if (!number(1, value))
        return;
    SetEndPos(limit(value));
    if (!number(2, value))
        return;
    SetFlags(value);
    if (fields.size() < 4)
        return;
    SetStyle(fields.at(3));
    if (!number(4, value))
        return;
    SetLineBreakColor(TColor(value));
    if (!number(5, value))
        return;
    FTag = value;
}

void TUserRanges::SaveToIni(const QString &FileName) const
{
    TMemIniFile ini(FileName);
    SaveToIni(ini);
    // TMemIniFile keeps its changes in memory until UpdateFile writes them out.
    ini.UpdateFile();
}

void TUserRanges::SaveToIni(TCustomIniFile &Ini) const
{
    // Keys are the indexes, so without erasing, a section that held ten ranges would keep keys 3
    // to 9 after saving three.
    Ini.EraseSection(kUserRangesSection);
    for (int i = 0; i < Count(); ++i)
        Ini.WriteString(kUserRangesSection, QString::number(i), Items(i)->AsString());
}

void TUserRanges::LoadFromIni(const QString &FileName)
{
    const TMemIniFile ini(FileName);
    LoadFromIni(ini);
}

void TUserRanges::LoadFromIni(const TCustomIniFile &Ini)
{
    // Holds back the collection's updates while ranges are added. The catch block below pairs it
    // with EndUpdate on failure too, otherwise the updates would stay blocked.
    BeginUpdate();
    try {
        Clear();
        for (const QString &key : Ini.ReadSection(kUserRangesSection)) {
            TUserRange *range = Add();
            range->SetAsString(Ini.ReadString(kUserRangesSection, key, QString()));
            // A range lying wholly behind the text has both positions limited to its length, so it
            // is empty and is dropped. Without a site nothing was limited, and the range is kept.
            if (FSite && range->StartPos() >= range->EndPos())
                delete range;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
