/*
 * Measures and draws list lines whose text carries inline tags for images, styles, aligned tab
 * stops and placeholders filled by a callback. ParsedLine turns a line into pieces once and caches
 * them; the widths of plain text may start as estimates and are replaced by exact ones when the
 * line is drawn or could decide a column's width. Prepare derives the column widths shared by the
 * shown lines, and DrawLine uses them as they stand, so Prepare has to run after lines, filter or
 * fonts change. Setters and list changes empty the cache, and comparing two generation numbers
 * tells whether the columns are still current.
 */
#include "vxComplRend.h"

#include "ImageList.h"
#include "TCanvas.h"
#include "vxSyntAnalStyles.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Longest text drawn by one piece.
constexpr int MaxPieceText = 1000;
// Line height asked for past the last line.
constexpr int PastEndLineHeight = 15;

// Printable ASCII: characters that take their own advance. Others may join (marks, surrogate
// halves) or take the width of a stop (tabs), so texts holding them are measured whole.
bool Estimable(const QString &Text)
{
    return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() >= 0x20 && C.unicode() <= 0x7E; });
}

// Gives nothing for an empty or non-numeric argument, so the caller drops the tag. A negative
// number does parse; the range is checked later, where the index is used.
std::optional<int> ParseIndex(const QString &Text)
{
    bool ok = false;
    const int value = Text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// The column segments of lines (before the first tab, between tabs, after the last; the last
// only when not empty): their widths and whether each holds an estimate.
struct TComplexRender::TColumnSegments {
    std::vector<int> First{0}; // where each line's segments start, and the end
    std::vector<int> Widths;
    std::vector<char> Estimated;
    int Columns = 0; // the most segments of a line

    int Lines() const { return int(First.size()) - 1; }
    void Reserve(int LineCount)
    {
        // Two segments a line is only a guess at the capacity; lines with more tabs still fit.
        First.reserve(size_t(LineCount) + 1);
        Widths.reserve(size_t(LineCount) * 2);
        Estimated.reserve(size_t(LineCount) * 2);
    }
    // The index of segment Column of line Line; -1 when the line has fewer.
    int At(int Line, int Column) const
    {
        const int at = First[size_t(Line)] + Column;
        return at < First[size_t(Line) + 1] ? at : -1;
    }
    // Pieces between two tabs are summed into one segment. Widths 30, tab, 50, tab, 20 give the
    // segments 30, 50, 20. A tab that is the line's first piece opens no new segment, and
    // MeasuredSegment has to count by the same rule or the indexes drift apart.
    void Add(const TLineRec &Line)
    {
        int segment = 0;
        bool estimated = false;
        for (size_t p = 0; p < Line.Elems.size(); ++p) {
            const TElemRec &elem = Line.Elems[p];
            if (elem.Align != TElemRec::taNone && p > 0) {
                Widths.push_back(segment);
                Estimated.push_back(estimated);
                segment = 0;
                estimated = false;
            }
            segment += elem.Width;
            estimated = estimated || elem.Estimated;
        }
        // Only a trailing empty segment is left out. An empty one between two tabs was stored as 0
        // above, so the later segments keep their column number.
        if (segment > 0) {
            Widths.push_back(segment);
            Estimated.push_back(estimated);
        }
        // First.back() is still the start of this line here, so the difference is its own segment
        // count: with 5 widths stored and a start of 3, the line has 2. The push that follows
        // makes the end of this line the start of the next.
        Columns = std::max(Columns, int(Widths.size()) - First.back());
        First.push_back(int(Widths.size()));
    }
};

TComplexRender::TComplexRender() : FLines(std::make_unique<TStringList>())
{
    // Also covers changes made by the OnGetElement callback while a line is being parsed, which is
    // why ParsedLine checks the cache again afterwards.
    FLines->OnChange = [this](QObject *) { DropCache(); };
}

TComplexRender::~TComplexRender() = default;

void TComplexRender::SetImages(TImageList *List)
{
    if (FImages == List)
        return;
    FImages = List;
    DropCache();
}

// Unlike SetImages, this drops the cache even for the same collection, so setting it again after
// its formats were edited makes the lines measure anew.
void TComplexRender::SetStyles(TStylesCollection *Collection)
{
    FStyles = Collection;
    DropCache();
}

void TComplexRender::SetLines(const TStrings *Strings)
{
    if (Strings)
        FLines->Assign(Strings);
    else
        FLines->Clear();
    DropCache();
}

void TComplexRender::SetLines(const QStringList &Strings)
{
    FLines->BeginUpdate();
    FLines->Clear();
    FLines->AddStrings(Strings);
    FLines->EndUpdate();
    DropCache();
}

// The font is kept by pointer and read at each measuring; null falls back to FDefaultFont. Nothing
// here watches it, so a font changed in place must be set again before cached widths follow.
void TComplexRender::SetFont(TFont *Font)
{
    FFont = Font;
    DropCache();
}

void TComplexRender::SetColumnSpace(int Pixels)
{
    FColumnSpace = Pixels;
    DropCache();
}

void TComplexRender::SetFormatted(bool Value)
{
    if (FFormatted == Value)
        return;
    FFormatted = Value;
    DropCache();
}

void TComplexRender::SetWithColumns(bool Value)
{
    if (FWithColumns == Value)
        return;
    FWithColumns = Value;
    // Makes the stored generation differ from that of the filled cache, so Prepare computes the
    // columns although no line has changed.
    FColumnsGeneration = 0;
    if (Value)
        Prepare();
    else
        FColumns.clear();
}

// The canvas being drawn on is preferred, so measures match the output. Measuring may leave
// another font selected on it; ParseLine puts back only the brush.
TCanvas &TComplexRender::MeasureCanvas()
{
    if (FCanvas)
        return *FCanvas;
    if (!FMeasureCanvas)
        FMeasureCanvas = std::make_unique<TCanvas>();
    return *FMeasureCanvas;
}

const TFont &TComplexRender::BaseFont() const
{
    return FFont ? *FFont : FDefaultFont;
}

QString TComplexRender::LineText(int LinesIndex) const
{
    if (LinesIndex < 0 || LinesIndex >= FLines->Count())
        return {};
    return FLines->Get(LinesIndex);
}

// Destroys the parsed lines, so references from ParsedLine or MeasuredLine end here. The style
// metrics go too, since fonts may have changed, and estimates get another chance with the new
// ones.
void TComplexRender::DropCache()
{
    FCache.clear();
    ++FCacheGeneration;
    FStyleMetrics.clear();
    FEstimatesLow = false;
}

// Resizes to empty slots but keeps the style metrics and FEstimatesLow, which depend on the fonts
// and not on the number of lines.
void TComplexRender::ResetCache(size_t Size)
{
    FCache.clear();
    ++FCacheGeneration;
    FCache.resize(Size);
}

int TComplexRender::StyleCount() const
{
    return FStyles ? FStyles->Count() : 0;
}

// The two extra pixels leave one on each side, as DrawLine paints the image at x + 1: an image 16
// wide takes 18.
int TComplexRender::ImageSpan(const TElemRec &Elem) const
{
    return Elem.ImageIndex >= 0 && FImages ? FImages->Width() + 2 : 0;
}

// Index 0 is the base font and 1 to StyleCount() are the collection's formats, so 3 applies
// Items(2). For any other index the canvas stays untouched and keeps the font of the pieces
// before. The base font is assigned first so that nothing of an earlier style remains under the
// new one.
bool TComplexRender::SelectStyle(TCanvas &Canvas, int Index) const
{
    if (Index < 0 || Index > StyleCount())
        return false;
    Canvas.Font().Assign(BaseFont());
    if (Index >= 1)
        static_cast<const TSyntaxFormat *>(FStyles->Items(Index - 1))->ApplyTo(Canvas);
    return true;
}

// Adding up single characters can stand in for a text's width only under these conditions. A class
// derived from TCanvas may measure in its own way, so the exact type is compared. Once an estimate
// has proved too low, everything is measured until DropCache.
bool TComplexRender::CanEstimate(const TCanvas &Canvas) const
{
    return !FEstimatesLow && typeid(Canvas) == typeid(TCanvas) && !Canvas.Kerning() && Canvas.FontResolution() == 0
        && !Canvas.Painter();
}

// Has to run before MetricsOf or TextWidthOf is first used, as both dereference FOwnCanvas.
// Metrics taken at another resolution are dropped. Measuring on this separate canvas leaves the
// caller's font alone.
void TComplexRender::SyncOwnCanvas(const TCanvas &Canvas)
{
    if (FOwnCanvas && FOwnCanvas->PixelsPerInch() == Canvas.PixelsPerInch())
        return;
    if (!FOwnCanvas) {
        FOwnCanvas = std::make_unique<TCanvas>();
        FOwnCanvas->SetKerning(false);
    }
    FOwnCanvas->SetPixelsPerInch(Canvas.PixelsPerInch());
    FStyleMetrics.clear();
}

// A negative height marks a style not measured yet. The returned reference lasts only until a
// higher style index makes the vector grow or the metrics are cleared.
TComplexRender::TStyleMetrics &TComplexRender::MetricsOf(int Style)
{
    if (FStyleMetrics.size() <= size_t(Style))
        FStyleMetrics.resize(size_t(Style) + 1);
    TStyleMetrics &metrics = FStyleMetrics[size_t(Style)];
    if (metrics.Height < 0) {
        SelectStyle(*FOwnCanvas, Style);
        metrics.Height = FOwnCanvas->TextHeight(QStringLiteral("W"));
    }
    return metrics;
}

int TComplexRender::TextWidthOf(int Style, const QString &Text)
{
    TStyleMetrics &metrics = MetricsOf(Style);
    const auto known = metrics.Widths.constFind(Text);
    if (known != metrics.Widths.constEnd())
        return *known;
    SelectStyle(*FOwnCanvas, Style);
    const int width = FOwnCanvas->TextWidth(Text);
    metrics.Widths.insert(Text, width);
    return width;
}

// MeasureStyle carries the current style from piece to piece within a line. When estimating, it
// picks the metrics; otherwise the font left selected on the canvas plays that part. Width becomes
// image span plus text width, and the line grows to its tallest piece.
void TComplexRender::AddElem(TLineRec &Line, TElemRec Elem, int &MeasureStyle)
{
    TCanvas &canvas = MeasureCanvas();
    Elem.Width = 0;
    if (Elem.ImageIndex >= 0 && FImages) {
        Elem.Width = FImages->Width() + 2;
        Line.Height = std::max(Line.Height, FImages->Height() + 1);
    }
    // A switch to a style that does not exist keeps the font of the pieces before it.
    if (Elem.StyleIndex >= 0 && Elem.StyleIndex <= StyleCount())
        MeasureStyle = Elem.StyleIndex;
    Elem.TextStyle = MeasureStyle;
    const bool estimating = CanEstimate(canvas);
    if (!estimating)
        SelectStyle(canvas, Elem.StyleIndex);
    if (!Elem.Text.isEmpty()) {
        QSize extent;
        if (!estimating) {
            extent = canvas.TextExtent(Elem.Text);
        } else {
            SyncOwnCanvas(canvas);
            TStyleMetrics &metrics = MetricsOf(MeasureStyle);
            // An exact width known from an earlier measurement is taken first, and the piece then
            // does not count as estimated.
            const auto known = metrics.Widths.constFind(Elem.Text);
            int width = 0;
            if (known != metrics.Widths.constEnd()) {
                width = *known;
            } else if (Estimable(Elem.Text)) {
                // Each character is measured once per style and then added from the table: widths
                // 7, 6 and 6 make 19. Estimable has limited the codes to 0x7E, which bounds the
                // index into Ascii.
                for (const QChar c : std::as_const(Elem.Text)) {
                    int &cached = metrics.Ascii[c.unicode()];
                    if (cached < 0) {
                        SelectStyle(*FOwnCanvas, MeasureStyle);
                        cached = FOwnCanvas->TextWidth(QString(c));
                    }
                    width += cached;
                }
                Elem.Estimated = true;
                Line.Estimated = true;
            } else {
                // TextWidthOf asks for the same style, so FStyleMetrics does not grow and the
                // metrics reference stays usable below.
                width = TextWidthOf(MeasureStyle, Elem.Text);
            }
            extent = QSize(width, metrics.Height);
        }
        Elem.Width += extent.width();
        Line.Height = std::max(Line.Height, extent.height());
    }
    Line.Elems.push_back(std::move(Elem));
}

// Replaces an estimate by the exact width. A piece of 118 with an image span of 18 was estimated
// at 100; measured at 96 it becomes 114. FOwnCanvas exists by now, because AddElem syncs it before
// it marks a piece as estimated.
void TComplexRender::MeasureElem(TElemRec &Elem)
{
    if (!Elem.Estimated)
        return;
    const int imageSpan = ImageSpan(Elem);
    const int measured = TextWidthOf(Elem.TextStyle, Elem.Text);
    if (measured > Elem.Width - imageSpan) {
        // The columns may rest on estimates that were too low: they are computed again.
        FEstimatesLow = true;
        FColumnsGeneration = 0;
    }
    Elem.Width = imageSpan + measured;
    Elem.Estimated = false;
}

// For callers that need the exact width of the whole line. The reference points into the cache and
// lasts until that is dropped or reset.
const TLineRec &TComplexRender::MeasuredLine(int LinesIndex)
{
    TLineRec &line = ParsedLine(LinesIndex);
    if (!line.Estimated)
        return line;
    for (TElemRec &elem : line.Elems)
        MeasureElem(elem);
    line.Estimated = false;
    return line;
}

// Measures only the pieces of one column, so ColumnWidth need not pay for the rest of the line.
// The line's Estimated flag is rebuilt from all pieces, because other columns may still hold
// estimates that MeasuredLine must resolve later.
int TComplexRender::MeasuredSegment(int LinesIndex, int Column)
{
    TLineRec &line = ParsedLine(LinesIndex);
    int k = 0;
    int width = 0;
    bool estimated = false;
    for (size_t p = 0; p < line.Elems.size(); ++p) {
        TElemRec &elem = line.Elems[p];
        if (elem.Align != TElemRec::taNone && p > 0)
            ++k;
        if (k == Column) {
            MeasureElem(elem);
            width += elem.Width;
        }
        estimated = estimated || elem.Estimated;
    }
    line.Estimated = estimated;
    return width;
}

// Scans for tags that run from one backslash to the next; a doubled backslash outside a tag is a
// literal one. "ab\S2\cd" gives the piece "ab", a style switch without text, and "cd" measured in
// style 2. LinesIndex may be -1, which parses as empty text.
TLineRec TComplexRender::ParseLine(int LinesIndex)
{
    TCanvas &canvas = MeasureCanvas();
    canvas.Font().Assign(BaseFont());
    // Measuring applies styles to the canvas; the brush they set is not the caller's to keep.
    TBrush savedBrush;
    savedBrush.Assign(canvas.Brush());
    TLineRec line;
    // The style the text pieces are measured in: the base font until a switch.
    int measureStyle = 0;
    const QString s = LineText(LinesIndex);
    const qsizetype n = s.size();
    QString text;
    int placeholders = 0;
    auto flushText = [&] {
        if (!text.isEmpty()) {
            TElemRec elem;
            elem.Text = text;
            AddElem(line, std::move(elem), measureStyle);
            text.clear();
        }
    };

    qsizetype i = 0;
    bool complete = true;
    while (i < n) {
        const QChar c = s.at(i);
        if (c != u'\\') {
            text += c;
            ++i;
            continue;
        }
        if (i + 1 < n && s.at(i + 1) == u'\\') {
            text += u'\\';
            i += 2;
            continue;
        }
        // The text collected so far becomes its own piece before the tag is handled, so it is
        // measured in the style that was valid before a switch.
        flushText();
        const qsizetype close = s.indexOf(u'\\', i + 1);
        if (close < 0) {
            complete = false; // the unclosed tag and what follows it are dropped
            break;
        }
        const QString tag = s.mid(i + 1, close - i - 1);
        i = close + 1;
        if (tag.isEmpty())
            continue;
        // Tag letters are accepted in either case, and a tag with an unknown letter vanishes
        // without a piece.
        const QChar letter = tag.at(0).toUpper();
        const QString argument = tag.mid(1);
        TElemRec elem;
        if (letter == u'I') {
            const auto index = ParseIndex(argument);
            if (index && FImages) {
                elem.ImageIndex = *index;
                AddElem(line, std::move(elem), measureStyle);
            }
        } else if (letter == u'S') {
            const auto index = ParseIndex(argument);
            if (index && FStyles) {
                elem.StyleIndex = *index;
                AddElem(line, std::move(elem), measureStyle);
            }
        } else if (letter == u'T') {
            elem.Align = TElemRec::taLeft;
            if (tag.size() == 2) {
                const QChar kind = argument.at(0).toUpper();
                if (kind == u'C')
                    elem.Align = TElemRec::taCenter;
                else if (kind == u'R')
                    elem.Align = TElemRec::taRight;
            }
            AddElem(line, std::move(elem), measureStyle);
        } else if (letter == u'X') {
            if (OnGetElement) {
                // The callback gets the line's index and the placeholder's number within the line,
                // from 0, and may fill text, style and image. These then pass through AddElem as
                // for any other piece.
                elem.Custom = true;
                OnGetElement(LinesIndex, placeholders, elem.Text, elem.StyleIndex, elem.ImageIndex);
                ++placeholders;
                AddElem(line, std::move(elem), measureStyle);
            }
        }
    }
    if (complete)
        flushText();
    // No piece had a height, as in an empty line or one with only style switches. It gets the
    // height of a "W" in the style last selected, so it still takes up a row.
    if (line.Height == 0) {
        if (CanEstimate(canvas)) {
            SyncOwnCanvas(canvas);
            line.Height = MetricsOf(measureStyle).Height;
        } else {
            line.Height = canvas.TextHeight(QStringLiteral("W"));
        }
    }
    canvas.Brush().Assign(savedBrush);
    return line;
}

// Parses on first use. The cache has one slot a line plus the spare one, so a size other than
// count + 1 means it was dropped or the list has changed.
TLineRec &TComplexRender::ParsedLine(int LinesIndex)
{
    // Lines outside the list (a filter may name them) parse as empty lines in one spare slot.
    const int count = FLines->Count();
    const size_t slot = LinesIndex >= 0 && LinesIndex < count ? size_t(LinesIndex) : size_t(count);
    if (FCache.size() != size_t(count) + 1)
        ResetCache(size_t(count) + 1);
    if (!FCache[slot]) {
        auto parsed = std::make_unique<TLineRec>(ParseLine(slot < size_t(count) ? LinesIndex : -1));
        // The placeholder callback may have changed the lines and so dropped the cache.
        if (FCache.size() != size_t(count) + 1 || FLines->Count() != count)
            ResetCache(size_t(FLines->Count()) + 1);
        // If the callback shortened the list, the slot may lie past the new end. With slot 9 and 4
        // lines left, the cache has 5 slots and the target becomes 4, the spare one.
        const size_t target = std::min(slot, FCache.size() - 1);
        FCache[target] = std::move(parsed);
        return *FCache[target];
    }
    return *FCache[slot];
}

void TComplexRender::Prepare()
{
    if (!FFormatted)
        return;
    // Everything is parsed before the generation is read below, since the first ParsedLine after a
    // drop resets the cache and raises the number.
    for (int i = 0; i < FLines->Count(); ++i)
        ParsedLine(i);
    if (!FWithColumns)
        return;
    // The columns stand while neither the lines nor the shown ones change (measuring an
    // estimated line leaves them as they are: they are measured widths already).
    const std::uint64_t generation = FCacheGeneration;
    if (FColumnsGeneration == generation)
        return;
    // A column is as wide as its widest segment over the shown lines, plus the column space.
    for (;;) {
        // Remembered to see whether this pass was the one that found an estimate too low. If so, a
        // second pass measures every open segment; the flag stays set, so that pass compares equal
        // and ends the loop.
        const bool estimatesLow = FEstimatesLow;
        TColumnSegments segments;
        segments.Reserve(GetCount());
        for (int i = 0; i < GetCount(); ++i)
            segments.Add(ParsedLine(GetLineIndex(i)));
        FColumns.clear();
        for (int k = 0; k < segments.Columns; ++k) {
            const int widest = ColumnWidth(k, segments);
            if (widest < 0)
                break; // measured, the last segments came out empty
            FColumns.append(widest + FColumnSpace);
        }
        // A font that proved the estimates wrong: everything again, measured.
        if (estimatesLow == FEstimatesLow)
            break;
    }
    // Recorded only if nothing dropped the cache meanwhile; otherwise the next Prepare computes
    // again. It has to come last, because MeasureElem may have zeroed FColumnsGeneration during
    // the loop.
    if (FCacheGeneration == generation)
        FColumnsGeneration = generation;
}

// Measures as few segments as possible. With 40 already measured and estimates of 60, 50 and 38,
// the 38 is never queued; the 60 is measured first, say as 52, and the 50 can then no longer win.
// The result is 52, or -1 when no line has a segment in this column.
int TComplexRender::ColumnWidth(int Column, const TColumnSegments &Segments)
{
    int widest = -1;
    for (int i = 0; i < Segments.Lines(); ++i)
        if (const int at = Segments.At(i, Column); at >= 0 && !Segments.Estimated[size_t(at)])
            widest = std::max(widest, Segments.Widths[size_t(at)]);
    std::vector<std::pair<int, int>> open; // (estimated width, shown line), widest first
    for (int i = 0; i < Segments.Lines(); ++i)
        if (const int at = Segments.At(i, Column);
            at >= 0 && Segments.Estimated[size_t(at)] && (Segments.Widths[size_t(at)] > widest || FEstimatesLow))
            open.emplace_back(Segments.Widths[size_t(at)], i);
    // An estimate is never below the measure: once the widest open estimate is not above the
    // widest measured segment, no other line can widen the column.
    std::make_heap(open.begin(), open.end());
    while (!open.empty() && (open.front().first > widest || FEstimatesLow)) {
        std::pop_heap(open.begin(), open.end());
        const int i = open.back().second;
        open.pop_back();
        const int width = MeasuredSegment(GetLineIndex(i), Column);
        // A last segment that measures empty is no segment.
        if (width > 0 || Segments.At(i, Column + 1) >= 0)
            widest = std::max(widest, width);
    }
    return widest;
}

int TComplexRender::GetCount() const
{
    return FShownLines ? int(FShownLines->size()) : FLines->Count();
}

// Without a filter the number passes through unchecked, and a filter may name lines that do not
// exist; LineText and ParsedLine both cope with such an index.
int TComplexRender::GetLineIndex(int I) const
{
    if (FShownLines)
        return I >= 0 && I < FShownLines->size() ? FShownLines->at(I) : -1;
    return I;
}

// The first call without a filter starts one, so from then on only added lines show. Parsed lines
// are kept, being stored by list index; the raised generation just makes the columns stale.
void TComplexRender::AddShownLine(int Index)
{
    ++FCacheGeneration;
    if (!FShownLines)
        FShownLines.emplace();
    FShownLines->append(Index);
}

// Leaves an empty filter in place, so no line shows until AddShownLine is called. ShowAllLines is
// what removes the filter.
void TComplexRender::ClearShownLines()
{
    ++FCacheGeneration;
    FShownLines.emplace();
}

void TComplexRender::ShowAllLines()
{
    ++FCacheGeneration;
    FShownLines.reset();
}

int TComplexRender::GetLineHeight(int I)
{
    if (I < 0 || I >= GetCount())
        return PastEndLineHeight;
    if (FFormatted)
        return ParsedLine(GetLineIndex(I)).Height;
    TCanvas &canvas = MeasureCanvas();
    canvas.Font().Assign(BaseFont());
    return canvas.TextHeight(QStringLiteral("W"));
}

// Tabs count as the column space, whatever widths Prepare found: pieces of 30 and 50 around a tab
// with a space of 10 give 90.
int TComplexRender::GetLineWidth(int I)
{
    if (I < 0 || I >= GetCount())
        return 0;
    if (FFormatted) {
        int width = 0;
        for (const TElemRec &elem : MeasuredLine(GetLineIndex(I)).Elems)
            width += elem.Align != TElemRec::taNone ? FColumnSpace : elem.Width;
        return width;
    }
    TCanvas &canvas = MeasureCanvas();
    canvas.Font().Assign(BaseFont());
    return canvas.TextWidth(LineText(GetLineIndex(I)));
}

int TComplexRender::GetWidth()
{
    // Raw lines have no columns: they are as wide as the widest line.
    if (FWithColumns && FFormatted) {
        Prepare();
        int width = 0;
        for (int column : std::as_const(FColumns))
            width += column;
        return width;
    }
    int width = 0;
    for (int i = 0; i < GetCount(); ++i)
        width = std::max(width, GetLineWidth(i));
    return width;
}

int TComplexRender::GetHeight()
{
    int height = 0;
    for (int i = 0; i < GetCount(); ++i)
        height += GetLineHeight(i);
    return height;
}

// Counts pieces made by the callback. A placeholder parsed while OnGetElement was unset left no
// piece and is not counted.
int TComplexRender::GetCustomElemCount(int I)
{
    if (!FFormatted || I < 0 || I >= GetCount())
        return 0;
    const TLineRec &line = ParsedLine(GetLineIndex(I));
    return int(std::count_if(line.Elems.begin(), line.Elems.end(), [](const TElemRec &e) { return e.Custom; }));
}

void TComplexRender::DrawLine(int I, const QRect &Rect, bool KeepColors)
{
    if (!FCanvas || I < 0 || I >= GetCount())
        return;
    TCanvas &canvas = *FCanvas;
    // Taken before any style is applied, since with KeepColors this colour and the saved brush
    // override those of each style, while its other font attributes still show.
    const TColor savedFontColor = canvas.Font().Color();
    TBrush savedBrush;
    savedBrush.Assign(canvas.Brush());
    auto baseFont = [&] {
        canvas.Font().Assign(BaseFont());
        if (KeepColors)
            canvas.Font().SetColor(savedFontColor);
    };
    baseFont();
    const int lineIndex = GetLineIndex(I);

    if (!FFormatted) {
        canvas.TextOut(Rect.left(), Rect.top(), LineText(lineIndex).left(MaxPieceText));
    } else {
        // A copy: drawing asks nothing of the callback, but the pieces must outlive any reparse.
        const std::vector<TElemRec> elems = MeasuredLine(lineIndex).Elems;
        int x = Rect.left();
        int column = 0;
        int nextColumnStart = x;
        for (size_t p = 0; p < elems.size(); ++p) {
            const TElemRec &elem = elems[p];
            if (elem.Align != TElemRec::taNone) {
                ++column;
                int theirWidth = 0;
                // The width of all pieces up to the next tab, which the alignment below needs
                // before the first of them is drawn.
                for (size_t q = p + 1; q < elems.size() && elems[q].Align == TElemRec::taNone; ++q)
                    theirWidth += elems[q].Width;
                // A column without a computed width takes just what its own pieces need plus the
                // space, so a line can be drawn before Prepare has made columns.
                const int width = column < FColumns.size() ? FColumns[column] : theirWidth + FColumnSpace;
                int start;
                if (column == 1)
                    start = FColumns.isEmpty() ? x + FColumnSpace : Rect.left() + FColumns[0];
                else
                    start = nextColumnStart;
                // With columns of 90 and 60, a left edge of 10 and a space of 10, the first tab
                // starts at 100 and the next at 160. Text 40 wide is then drawn at 100 when left
                // aligned, 105 when centered and 110 when right aligned, which keeps the space
                // free behind it.
                nextColumnStart = start + width;
                x = start;
                if (elem.Align == TElemRec::taCenter)
                    x += (width - theirWidth - FColumnSpace) / 2;
                else if (elem.Align == TElemRec::taRight)
                    x += width - theirWidth - FColumnSpace;
            }
            const int imageSpan = ImageSpan(elem);
            if (imageSpan > 0) {
                // An index past the end of the list draws nothing, but its room is still skipped,
                // as the measured width includes it.
                if (elem.ImageIndex < FImages->Count())
                    FImages->Draw(canvas, x + 1, Rect.top() + 1, elem.ImageIndex);
                x += imageSpan;
            }
            if (SelectStyle(canvas, elem.StyleIndex) && KeepColors) {
                canvas.Font().SetColor(savedFontColor);
                canvas.Brush().Assign(savedBrush);
            }
            if (!elem.Text.isEmpty()) {
                canvas.TextOut(x, Rect.top(), elem.Text.left(MaxPieceText));
                // The piece's width holds its image too, which has moved x already.
                x += elem.Width - imageSpan;
            }
        }
    }
    // The canvas is left with the base font, in the caller's colour if KeepColors is set, and with
    // the caller's brush; the caller's font itself is not put back.
    baseFont();
    canvas.Brush().Assign(savedBrush);
}
