// The gutter's work on the control: collecting and laying out the objects of a line, painting a
// line's gutter strip and the separator, clicks and the cursor over the gutter, the line colours
// of gutter objects, and the text margins' geometry.

#include "vxSyntMemoControl.h"

#include "vxBookmarks.h"
#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxMemoAppearance.h"
#include "vxSyntAnalBlockRules.h" // TPublishedPen
#include "vxTextMargins.h"

#include "vxMemoStrings.h"

#include "TCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

// The sub-line heights of a line as laid out; one sub-line of Height without a record.
std::vector<int> SubLineHeights(const TLineInfo *Info, int Height)
{
    std::vector<int> heights;
    if (Info)
        for (int s = 0; s < Info->GetSubLineCount(); ++s)
            heights.push_back(Info->GetSubLineHeight(s));
    // A record whose sub-lines all have a height of 0 or less counts as no record. The result
    // therefore holds at least one entry, and callers read heights[0] without a test.
    if (heights.empty() || std::all_of(heights.begin(), heights.end(), [](int h) { return h <= 0; }))
        heights.assign(1, Height);
    return heights;
}

TImageList *ImagesOf(const TCustomGutterObject *Object, const TGutter *Gutter)
{
    // The object's own list comes before the gutter's. The result is null when neither is set, so
    // callers first ask ShowsImage or look for the non-empty bounds that LayoutGutterObjects gives
    // only to objects with an image.
    return Object->ImageList() ? Object->ImageList() : Gutter->Images();
}

bool ShowsImage(const TCustomGutterObject *Object, const TGutter *Gutter)
{
    // An index must lie inside the list that is really used: with 4 images, 3 shows and 4 does
    // not. A negative index means no image.
    const TImageList *images = ImagesOf(Object, Gutter);
    return images && Object->ImageIndex() >= 0 && Object->ImageIndex() < images->Count();
}

// A horizontal gradient over Rect, one column at a time (the recording canvas shows each).
void GradientFill(TCanvas &Canvas, const QRect &Rect, TColor From, TColor To)
{
    const QColor a = Canvas.ToQColor(From);
    const QColor b = Canvas.ToQColor(To);
    const int width = Rect.width();
    for (int i = 0; i < width; ++i) {
        // Dividing by width - 1 makes the last column exactly To: over 5 columns a channel going
        // from 0 to 100 takes 0, 25, 50, 75, 100. A single column takes From, which also avoids a
        // division by zero.
        const double t = width > 1 ? double(i) / (width - 1) : 0.0;
        const auto mix = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
        const QColor c(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
        Canvas.Brush().SetColor(platform::QColorToColor(c));
        Canvas.FillRect(QRect(Rect.left() + i, Rect.top(), 1, Rect.height()));
    }
}

} // namespace

// ---- Collecting and laying out ---------------------------------------------------------------------

void TCustomSyntaxMemo::DoGetGutterImage(int Line, TGutterObjectList &List)
{
    // Called at the end of CollectGutterObjects, so the handler is handed a list that already
    // holds the line's other objects.
    FOnGetGutterImage.Invoke<TGetGutterImageEvent>(this, Line, List);
}

// The order of the list matters to all its users: images are drawn in this order, the first object
// under the mouse is the one that reacts, the last colour set wins, and of the objects without a
// margin the first stands furthest right. Handlers run in here, so a caller that goes on using the
// control should look at FAlive afterwards.
void TCustomSyntaxMemo::CollectGutterObjects(int Line, TGutterObjectList &List)
{
    // Expires together with the control, so the loop can tell that a handler destroyed it without
    // reading a member.
    const std::weak_ptr<bool> alive = FAlive;
    TGutterObjects *objects = FGutter->Objects();
    const int breakObj = FGutter->LineBreakObj();
    // The record as it stands: line colours are asked for while a line is being laid out.
    const TLineInfo *info = LineInfoAt(Line);
    // The break object needs a clean record with at least two sub-lines; a line not laid out yet
    // gets none, as nothing here starts a layout.
    if (breakObj >= 0 && breakObj < objects->Count() && info && !info->Dirty && info->GetSubLineCount() > 1) {
        TCustomGutterObject *object = objects->Items(breakObj);
        // -2 stands for "on every continuation sub-line". LayoutGutterObjects, PaintGutterLine and
        // ShowGutterHint test for this value.
        object->SetSubLine(-2);
        List.Add(object);
    }
    // A copy: an OnCheckLine handler may change the collection (and so its index).
    const std::vector<int> candidates = objects->CandidatesOf(Line);
    // Each pointer turns null when its object is deleted, so a handler run for one object may
    // delete those still to come.
    QList<QPointer<TCustomGutterObject>> guarded;
    for (int index : candidates)
        if (index < objects->Count())
            guarded << QPointer<TCustomGutterObject>(objects->Items(index));
    for (const QPointer<TCustomGutterObject> &object : guarded) {
        if (!object)
            continue;
        const bool show = object->CheckLine(Line);
        if (alive.expired())
            return;
        // The object is tested again because its own handler may have deleted it during CheckLine.
        if (show && object)
            List.Add(object);
    }
    // Bookmarks are matched by their line alone, without CheckLine, and come after the
    // collection's objects, so their colours override those.
    for (int i = 0; i < FBookmarks->Count(); ++i)
        if (FBookmarks->Items(i)->Line() == Line)
            List.Add(FBookmarks->Items(i));
    DoGetGutterImage(Line, List);
}

// The result is stored in the objects themselves. One object can show on many lines, so its bounds
// are good only until the next layout; painting, clicks and hints each collect and lay out again
// just before they read them.
void TCustomSyntaxMemo::LayoutGutterObjects(int Line, int Top, TGutterObjectList &List)
{
    // A line outside the text is laid out as one row of the default height.
    const std::vector<int> heights =
        SubLineHeights(Line >= 0 && Line < LineCount() ? GetLineLayout(Line) : nullptr, DefaultLineHeight());
    int total = 0;
    for (int h : heights)
        total += h;
    for (int i = 0; i < List.Count(); ++i) {
        TCustomGutterObject *object = List.Items(i);
        if (!object)
            continue;
        if (!ShowsImage(object, FGutter)) {
            // Empty bounds mark an object that is not drawn. They contain no point, so it cannot
            // be hit either.
            object->SetBounds(QRect());
            continue;
        }
        const TImageList *images = ImagesOf(object, FGutter);
        int left = 0;
        int right = 0;
        FGutter->GetBandBounds(object->Band(), left, right);
        int x = left;
        if (object->Margin() == -1) {
            // A margin of -1 packs the images side by side from the band's left edge. With three
            // images 16 wide and left at 0, the first object gets 1 + 17 + 17 = 35, the second 18
            // and the last 1.
            x = left + 1;
            // Later objects of the same band and sub-line take the places to the left.
            for (int j = i + 1; j < List.Count(); ++j) {
                const TCustomGutterObject *later = List.Items(j);
                if (!later || later->Band() != object->Band() || later->Margin() != -1 || !ShowsImage(later, FGutter))
                    continue;
                // A break object is drawn on each row after the first, so it must make room for
                // later objects on any of those sub-lines. For other objects only an equal
                // sub-line number counts.
                const bool sameRow = object->SubLine() == -2 ? later->SubLine() > 0 || later->SubLine() == -2
                                                             : later->SubLine() == object->SubLine();
                if (sameRow)
                    x += ImagesOf(later, FGutter)->Width() + 1;
            }
        } else {
            // An explicit margin is a fixed offset from the band's left edge; other objects do not
            // shift it, so images may overlap.
            x = left + object->Margin();
        }
        // Without a usable sub-line number the image is centred over the whole height of the line,
        // all sub-lines together.
        int rowTop = Top;
        int rowHeight = total;
        const int sub = object->SubLine();
        if (sub >= 0 && sub < int(heights.size())) {
            for (int s = 0; s < sub; ++s)
                rowTop += heights[std::size_t(s)];
            rowHeight = heights[std::size_t(sub)];
        } else if (sub == -2 && heights.size() > 1) {
            // Drawn on each continuation sub-line; the bounds hold the first of them.
            rowTop += heights[0];
            rowHeight = heights[1];
        }
        // Centres the image in its row: 16 in a row of 20 starts 2 below the row's top. An image
        // taller than the row sticks out above and below.
        const int y = rowTop + (rowHeight - images->Height()) / 2;
        object->SetBounds(QRect(x, y, images->Width(), images->Height()));
    }
}

// ---- Painting -------------------------------------------------------------------------------------------

void TCustomSyntaxMemo::PaintGutterBands(TCanvas &Canvas, const QRect &Rect, int Line)
{
    // Bands are placed from x = 0 rightwards until the gutter's width is used up; a band that
    // crosses the edge is cut there.
    const int width = FGutter->Width();
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Brush().SetStyle(bsSolid);
    const TGutterBands *bands = FGutter->Bands();
    const int stateBand = FLineStateDisplay->Band();
    int x = 0;
    for (int i = 0; i < bands->Count() && x < width; ++i) {
        const TGutterBand *band = bands->Items(i);
        // A band without width takes no room but keeps its index, so the comparison with stateBand
        // still holds for the bands after it.
        if (band->Width() <= 0)
            continue;
        const int right = std::min(x + band->Width(), width);
        if (x >= right)
            break;
        // A band without a colour of its own shows the gutter's. If the colour is still clNone
        // after the state colours below, the area is not filled at all.
        TColor color = band->Color() == clNone ? FGutter->Color() : band->Color();
        // In the line state band the state's colour replaces the band's own, also as the left end
        // of a gradient. Positions outside the text have no state and keep the band's colour.
        if (i == stateBand && Line >= 0 && Line < LineCount()) {
            switch (GetLines()->GetLineState(Line)) {
            case 1: color = FLineStateDisplay->ModifiedColor(); break;
            case 2: color = FLineStateDisplay->NewColor(); break;
            case 3: color = FLineStateDisplay->SavedColor(); break;
            default: color = FLineStateDisplay->UnchangedColor(); break;
            }
        }
        const QRect area(x, Rect.top(), right - x, Rect.height());
        if (band->Gradient() && color != clNone)
            GradientFill(Canvas, area, color, band->GradientRight());
        else if (color != clNone) {
            Canvas.Brush().SetColor(color);
            Canvas.FillRect(area);
        }
        // The bounds are drawn after the fill, on the band's own first and last column, so neither
        // this fill nor the next band covers them. QRect::bottom() is the last row inside, hence
        // the + 1 to get past it.
        if (band->LeftBound() != clNone) {
            Canvas.Pen().SetColor(band->LeftBound());
            Canvas.MoveTo(x, Rect.top());
            Canvas.LineTo(x, Rect.bottom() + 1);
        }
        if (band->RightBound() != clNone) {
            Canvas.Pen().SetColor(band->RightBound());
            Canvas.MoveTo(right - 1, Rect.top());
            Canvas.LineTo(right - 1, Rect.bottom() + 1);
        }
        x = right;
    }
    // Bands may be narrower than the gutter: with 30 + 20 in a gutter of 60, the 10 columns from x
    // = 50 are filled here.
    if (x < width) {
        Canvas.Brush().SetColor(FGutter->Color());
        Canvas.FillRect(QRect(x, Rect.top(), width - x, Rect.height()));
    }
}

QRect TCustomSyntaxMemo::ExpandButtonRect(int Top, int Bottom)
{
    QSize size = FGutter->ExpandButtonSize();
    // Without a button size the button is the text "+" in the control's font, which is also what
    // PaintGutterLine draws when there is no picture. Measuring changes the font of the measuring
    // canvas, so a caller using that canvas must not count on its own font afterwards.
    if (size.isEmpty()) {
        TCanvas &canvas = MeasureCanvas();
        canvas.Font().Assign(*FFont);
        size = canvas.TextExtent(QStringLiteral("+"));
    }
    return FGutter->GetExpandButtonRect(Top, Bottom, size);
}

// FoldState 0 and 1 draw a button, "-" or "+"; -1 ends the fold line with a short stroke to the
// right, -3 draws no fold line, and other negative values let it run through. PrevFoldState is
// compared with -3 to see whether a line arrives from above.
void TCustomSyntaxMemo::PaintGutterLine(TCanvas &Canvas, int Line, const QRect &Rect, int FoldState, int PrevFoldState)
{
    if (!FGutter->Visible() || FGutter->Width() <= 0)
        return;
    std::vector<int> heights =
        SubLineHeights(Line >= 0 && Line < LineCount() ? GetLineLayout(Line) : nullptr, Rect.height());
    // A line with one row fills the strip it is given, even where the record's height differs from
    // it.
    if (heights.size() == 1)
        heights[0] = Rect.height();
    const int firstBottom = Rect.top() + heights[0];
    // No line follows the last one, so a fold line that would run on is closed here with the end
    // stroke.
    if (FoldState == -2 && Line == LineCount() - 1)
        FoldState = -1;

    // The bands fill the background and so must be painted before numbers, images and the fold
    // line.
    PaintGutterBands(Canvas, Rect, Line);

    TGutterObjectList objects;
    CollectGutterObjects(Line, objects);
    LayoutGutterObjects(Line, Rect.top(), objects);

    // The line number, unless a button or an image covers it (UnderColor then, when set).
    if (FLineNumbers->Visible()) {
        // The fold mark has its own room right of the numbers when both share a band, so only
        // an image covers a number.
        const int numbersBand = FLineNumbers->Band() >= 0 && FLineNumbers->Band() < FGutter->Bands()->Count()
            ? FLineNumbers->Band()
            : -1;
        const int buttonBand = FGutter->ExpBtnBand() >= 0 && FGutter->ExpBtnBand() < FGutter->Bands()->Count()
            ? FGutter->ExpBtnBand()
            : -1;
        // Also true when neither band index is valid, since both are then -1 and the number and
        // the button share the whole gutter.
        const bool sharesButton = numbersBand == buttonBand;
        bool covered = FoldState >= 0 && !sharesButton;
        // An image index of 0 or more is enough to cover the number, in whichever band the object
        // stands.
        for (int i = 0; i < objects.Count() && !covered; ++i)
            covered = objects.Items(i) && objects.Items(i)->ImageIndex() >= 0;
        QString text;
        // When covered and without an UnderColor the text stays empty, which skips the drawing
        // below.
        if (!covered || FLineNumbers->UnderColor() != clNone)
            GetLineNumberStr(Line, text);
        if (!text.isEmpty()) {
            Canvas.Font().Assign(*FLineNumbers->Font());
            if (covered)
                Canvas.Font().SetColor(FLineNumbers->UnderColor());
            // A clear brush keeps the band's colour or gradient visible behind the digits. It is
            // set back to solid afterwards for the painting that follows.
            Canvas.Brush().SetStyle(bsClear);
            int left = 0;
            int right = 0;
            FGutter->GetBandBounds(FLineNumbers->Band(), left, right);
            if (sharesButton)
                right = std::max(left, ExpandButtonRect(Rect.top(), firstBottom).left() - 1);
            const QSize extent = Canvas.TextExtent(text);
            // Right alignment is the default: with right at 40, a margin of 2 and a text 14 wide,
            // x is 24.
            int x = right - FLineNumbers->Margin() - extent.width();
            if (FLineNumbers->Alignment() == syntmemo::taLeftJustify)
                x = left + FLineNumbers->Margin();
            else if (FLineNumbers->Alignment() == syntmemo::taCenter)
                x = (left + right - extent.width()) / 2;
            // Vertically the number is placed within the first sub-line only, so it stays beside
            // the start of a wrapped line.
            int y = (Rect.top() + firstBottom - extent.height()) / 2;
            if (FLineNumbers->VertAlignment() == syntmemo::vaTop)
                y = Rect.top();
            else if (FLineNumbers->VertAlignment() == syntmemo::vaBottom)
                y = firstBottom - extent.height();
            Canvas.TextOut(x, y, text);
            Canvas.Brush().SetStyle(bsSolid);
        }
    }

    // Object images; the line-break object once on each continuation sub-line.
    for (int i = 0; i < objects.Count(); ++i) {
        TCustomGutterObject *object = objects.Items(i);
        if (!object || object->Bounds().isEmpty())
            continue;
        const TImageList *images = ImagesOf(object, FGutter);
        if (object->SubLine() != -2) {
            images->Draw(Canvas, object->Bounds().left(), object->Bounds().top(), object->ImageIndex());
            continue;
        }
        // The bounds supply only x here. The height is worked out again for each row from the
        // second on, as the bounds describe just one of them.
        int top = Rect.top() + heights[0];
        for (std::size_t s = 1; s < heights.size(); ++s) {
            images->Draw(Canvas, object->Bounds().left(), top + (heights[s] - images->Height()) / 2,
                         object->ImageIndex());
            top += heights[s];
        }
    }

    const QRect button = ExpandButtonRect(Rect.top(), firstBottom);
    if (FoldState != -3 && FGutter->ShowCollapseLine()) {
        const TPen &pen = FGutter->CollapsePen()->Pen();
        Canvas.Pen().Assign(pen);
        const int x = button.left() + button.width() / 2;
        // Only a line that opens a fold with no fold line arriving from above starts in the middle
        // of its first row: with a row from 100 to 120 the line begins at 110, behind the button.
        const bool fromTop = FoldState < 0 || PrevFoldState != -3;
        const int top = fromTop ? Rect.top() : (Rect.top() + firstBottom) / 2;
        Canvas.MoveTo(x, top);
        Canvas.LineTo(x, Rect.bottom() + 1);
        if (FoldState == -1) {
            // Raises the stroke so that a thick pen stays inside the strip: a pen of 1 gives the
            // bottom row, a pen of 3 gives two rows above it.
            const int y = Rect.bottom() - pen.Width() + 1;
            Canvas.MoveTo(x, y);
            Canvas.LineTo(button.right() + 1, y);
        }
    }
    // The button comes after the fold line so that its picture covers the line passing behind it.
    if (FoldState == 0 || FoldState == 1) {
        const QImage picture = FGutter->ExpandButton(FoldState);
        if (picture.isNull()) {
            Canvas.Font().Assign(*FFont);
            Canvas.Brush().SetStyle(bsClear);
            Canvas.TextOut(button.left(), button.top(), FoldState == 0 ? QStringLiteral("-") : QStringLiteral("+"));
            Canvas.Brush().SetStyle(bsSolid);
        } else {
            Canvas.Draw(button.left(), button.top(), picture);
        }
    }
}

void TCustomSyntaxMemo::PaintGutterSeparator(TCanvas &Canvas, int Top, int Bottom)
{
    if (!FGutter->Visible() || FGutter->Width() <= 0 || !FGutter->ShowSeparator() || Bottom <= Top)
        return;
    // The gutter's own columns end at width - 1, so the separator takes the two columns after it:
    // one in the control's background colour, then one in the separator's colour.
    const int width = FGutter->Width();
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Pen().SetColor(FSettings.Color);
    Canvas.MoveTo(width, Top);
    Canvas.LineTo(width, Bottom);
    Canvas.Pen().SetColor(FGutter->SeparatorColor());
    Canvas.MoveTo(width + 1, Top);
    Canvas.LineTo(width + 1, Bottom);
}

// ---- Clicks and the pointer ----------------------------------------------------------------------

bool TCustomSyntaxMemo::IsOverExpandButton(int Line, int FoldState, QPoint Point)
{
    // Only states 0 and 1 have a button, as in PaintGutterLine.
    if (!FGutter->Visible() || (FoldState != 0 && FoldState != 1) || Line < 0 || Line >= LineCount())
        return false;
    const int top = CaretPosToPixel(QPoint(0, Line)).y();
    // Uses the first sub-line's height, like the painting, so that the area that reacts matches
    // the button on a wrapped line.
    const std::vector<int> heights = SubLineHeights(GetLineLayout(Line), DefaultLineHeight());
    return ExpandButtonRect(top, top + heights[0]).contains(Point);
}

void TCustomSyntaxMemo::PopupGutterMenu(QMenu *Menu, QPoint Point)
{
    // QMenu::popup returns at once, without waiting for a choice; a null menu does nothing.
    if (Menu)
        Menu->popup(viewport()->mapToGlobal(Point));
}

// The first taker gets the click: an object under the mouse with a matching menu or handler, then
// the gutter's menu, then the gutter's event. Only a click that reaches the event can go on to
// start a selection.
void TCustomSyntaxMemo::GutterClick(int Line, Qt::MouseButton Button, QPoint Point, Qt::KeyboardModifiers Shift)
{
    const std::weak_ptr<bool> alive = FAlive;
    TGutterObjectList objects;
    CollectGutterObjects(Line, objects);
    if (alive.expired())
        return;
    // Below the text there is no line to measure, so the layout starts at the top of the text
    // area.
    const int top = Line >= 0 && Line < LineCount() ? CaretPosToPixel(QPoint(0, Line)).y() : FTextTop;
    LayoutGutterObjects(Line, top, objects);
    for (int i = 0; i < objects.Count(); ++i) {
        TCustomGutterObject *object = objects.Items(i);
        // An object that is hit but has nothing for this button does not stop the search; one
        // behind it may still take the click.
        if (!object || !object->Bounds().contains(Point))
            continue;
        if (Button == Qt::RightButton && object->PopupMenu()) {
            PopupGutterMenu(object->PopupMenu(), Point);
            return;
        }
        if (Button == Qt::LeftButton && object->OnClick().Assigned()) {
            // The handler may free the object, its collection or the control.
            const TMethod handler = object->OnClick();
            handler.Invoke<TOnGutterObjectClick>(object, Line, Shift);
            return;
        }
    }
    if (Button == Qt::RightButton && FGutter->PopupMenu()) {
        PopupGutterMenu(FGutter->PopupMenu(), Point);
        return;
    }
    FOnGutterClick.Invoke<TGutterClickEvent>(this, Line, Button, Shift, Point);
    // The handler may have destroyed the control, and the selection below needs its members.
    if (alive.expired())
        return;
    // A selection starts at the line, and dragging on extends it.
    if (Button == Qt::LeftButton && FGutter->CanMoveCaret(Point.x()) && Line >= 0 && Line < LineCount())
        BeginMouseSelect(QPoint(0, Line), Shift);
}

TCustomGutterObject *TCustomSyntaxMemo::GutterObjectAt(int X, int Y)
{
    if (!FGutter->Visible() || X < 0 || X >= FGutter->Width())
        return nullptr;
    // The line is looked up at the left edge of the text, as X itself lies in the gutter; only Y
    // matters here.
    const int line = PixelToCaretPos(FTextLeft, Y).y();
    if (line < 0 || line >= LineCount())
        return nullptr;
    TGutterObjectList objects;
    CollectGutterObjects(line, objects);
    LayoutGutterObjects(line, CaretPosToPixel(QPoint(0, line)).y(), objects);
    for (int i = 0; i < objects.Count(); ++i) {
        TCustomGutterObject *object = objects.Items(i);
        // The first object hit decides. If it belongs to no collection the answer is null, even
        // when another object lies behind it.
        if (object && object->Bounds().contains(QPoint(X, Y)))
            return object->Collection() ? object : nullptr;
    }
    return nullptr;
}

int TCustomSyntaxMemo::GutterCursorAt(int X, int Y)
{
    // The cursor comes from the object under the mouse, else from the band, else from the gutter.
    // The result is a number for CursorShapeOf, not yet a Qt shape.
    if (const TCustomGutterObject *object = GutterObjectAt(X, Y))
        return object->Cursor();
    const int band = FGutter->BandAt(X);
    if (band >= 0)
        return FGutter->Bands()->Items(band)->Cursor();
    return FGutter->Cursor();
}

Qt::CursorShape TCustomSyntaxMemo::CursorShapeOf(int Cursor)
{
    // Several numbers share a shape where Qt has no separate one in use here, such as -11 and -17.
    // A number outside the table gives the arrow.
    static const struct {
        int Cursor;
        Qt::CursorShape Shape;
    } table[] = {
        {0, Qt::ArrowCursor},          {-1, Qt::BlankCursor},       {-2, Qt::ArrowCursor},
        {-3, Qt::CrossCursor},         {-4, Qt::IBeamCursor},       {-5, Qt::SizeAllCursor},
        {-6, Qt::SizeBDiagCursor},     {-7, Qt::SizeVerCursor},     {-8, Qt::SizeFDiagCursor},
        {-9, Qt::SizeHorCursor},       {-10, Qt::UpArrowCursor},    {-11, Qt::WaitCursor},
        {-12, Qt::DragCopyCursor},     {-13, Qt::ForbiddenCursor},  {-14, Qt::SplitHCursor},
        {-15, Qt::SplitVCursor},       {-16, Qt::DragCopyCursor},   {-17, Qt::WaitCursor},
        {-18, Qt::ForbiddenCursor},    {-19, Qt::BusyCursor},       {-20, Qt::WhatsThisCursor},
        {-21, Qt::PointingHandCursor}, {-22, Qt::SizeAllCursor},
    };
    for (const auto &row : table)
        if (row.Cursor == Cursor)
            return row.Shape;
    return Qt::ArrowCursor;
}

// ---- Line colours ------------------------------------------------------------------------------------

void TCustomSyntaxMemo::ApplyGutterLineColors(int Line, TLineHighlightAttr &Record)
{
    // Can run while the line is being laid out, which is why CollectGutterObjects reads the record
    // as it stands instead of asking for a layout.
    TGutterObjectList objects;
    CollectGutterObjects(Line, objects);
    for (int i = 0; i < objects.Count(); ++i) {
        const TCustomGutterObject *object = objects.Items(i);
        // An object without any colour is passed over entirely, so its SelInvertColors has no
        // effect.
        if (!object || (object->BgColor() == clNone && object->ForeColor() == clNone))
            continue;
        // Each colour is taken separately and later objects win: if the first sets both and the
        // second only BgColor, the line gets the second's background and the first's text colour.
        if (object->BgColor() != clNone)
            Record.BgColor = object->BgColor();
        if (object->ForeColor() != clNone)
            Record.FontColor = object->ForeColor();
        if (object->SelInvertColors())
            Record.Inverted = true;
    }
}

void TCustomSyntaxMemo::UpdateLineNumbersWidth()
{
    if (FLineNumbers->UpdateWidth(MeasureCanvas(), *FGutter) >= 0 || !FLineNumbers->Visible() || !FGutter->Visible())
        return;
    // Without AutoSize the band still grows (never shrinks) to hold the highest number beside
    // the fold mark, so that no digit is cut or hidden.
    int digits = 1;
    // The highest number is counted, not the number of lines: 95 lines starting at 10 end at 104,
    // so 3 digits. An empty text still gets one. 64 bits keep the sum from overflowing.
    for (qint64 n = qint64(LineCount()) + FLineNumbers->FirstLineNumber() - 1; n >= 10; n /= 10)
        ++digits;
    TCanvas &canvas = MeasureCanvas();
    canvas.Font().Assign(*FLineNumbers->Font());
    // "8" stands for the width of any digit: 3 digits of 7 pixels with a margin of 2 need 25. This
    // must come before ExpandButtonRect below, which may change the font of the same canvas.
    int needed = digits * canvas.TextWidth(QStringLiteral("8")) + 2 * FLineNumbers->Margin();
    const int band = FLineNumbers->Band() >= 0 && FLineNumbers->Band() < FGutter->Bands()->Count() ? FLineNumbers->Band() : -1;
    const int buttonBand =
        FGutter->ExpBtnBand() >= 0 && FGutter->ExpBtnBand() < FGutter->Bands()->Count() ? FGutter->ExpBtnBand() : -1;
    // As in PaintGutterLine, two invalid bands count as shared, so the button's room is added in
    // that case too.
    if (band == buttonBand)
        needed += ExpandButtonRect(0, DefaultLineHeight()).width() + 2;
    if (band >= 0) {
        TGutterBand *item = FGutter->Bands()->Items(band);
        if (item->Width() < needed)
            item->SetWidth(needed);
    } else if (FGutter->Width() < needed) {
        // Numbers outside any band use the whole gutter, so the gutter itself is widened.
        FGutter->SetWidth(needed);
    }
}

// ---- Text margins -----------------------------------------------------------------------------------

int TCustomSyntaxMemo::TextMarginX(const TvxTextMargin *Margin)
{
    // With position 80, 10 columns scrolled away, characters 8 wide and the text starting at 40, x
    // is 70 * 8 + 40 = 600. A margin scrolled out to the left gives an x below FTextLeft.
    return (Margin->Position() - FScrollPosX) * DefTextExt().width() + FTextLeft;
}

TvxTextMargin *TCustomSyntaxMemo::TextMarginAt(int X)
{
    for (int i = 0; i < FTextMargins->Count(); ++i) {
        TvxTextMargin *margin = FTextMargins->Items(i);
        // Catches the margin up to 2 pixels to either side; of two that close together, the
        // earlier in the collection is returned.
        if (margin->Visible() && std::abs(TextMarginX(margin) - X) < 3)
            return margin;
    }
    return nullptr;
}

int TCustomSyntaxMemo::TextMarginDragColumn(int X)
{
    const int width = DefTextExt().width();
    // The reverse of TextMarginX, rounded to the nearest column: with the same numbers X = 603
    // gives 10 + 70 = 80, and 605 gives 81. The column is not limited, so an X far to the left can
    // make it negative.
    return FScrollPosX + int(std::lround(double(X - FTextLeft) / width));
}

void TCustomSyntaxMemo::PaintTextMargins(TCanvas &Canvas, int Top, int Bottom)
{
    for (int i = 0; i < FTextMargins->Count(); ++i) {
        const TvxTextMargin *margin = FTextMargins->Items(i);
        if (!margin->Visible())
            continue;
        const int x = TextMarginX(margin);
        // A margin scrolled past the left edge would otherwise be drawn across the gutter.
        if (x < FTextLeft)
            continue;
        Canvas.Pen().Assign(margin->Pen()->Pen());
        Canvas.MoveTo(x, Top);
        Canvas.LineTo(x, Bottom);
    }
}
