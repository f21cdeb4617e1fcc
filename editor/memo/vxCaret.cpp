/*
 * Places, blinks and paints a text caret whose look comes from one of four shape objects. A holder
 * passes a place to ShowAt, which picks a shape, computes its rectangle, restarts the blink timer
 * when needed and asks for repaints through OnInvalidate; Draw then paints from the stored shape,
 * rectangle and phase. A shape setter reports through the shape's OnChange to ShapeChanged, which
 * reruns ShowAt with the stored place. The caret's own switches and focus changes go to the holder
 * instead, which is expected to call ShowAt again.
 */
#include "vxCaret.h"

#include "Exception.h"
#include "TCanvas.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

// ---- TvxCaretShape ---------------------------------------------------------------------------------

TvxCaretShape::TvxCaretShape(int InitialWidth, QObject *Owner) : TPersistent(Owner), FWidth(InitialWidth) {}

void TvxCaretShape::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TvxCaretShape::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    if (Value > 100)
        throw Exception(QStringLiteral("Caret width should be less 100%"));
    FWidth = Value;
    Changed();
}

void TvxCaretShape::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    if (Value > 100)
        throw Exception(QStringLiteral("Caret height should be less 100%"));
    FHeight = Value;
    Changed();
}

// There is no equality test here, so each call notifies, even with the same picture.
void TvxCaretShape::SetBitmap(const QImage &Value)
{
    FBitmap = Value;
    Changed();
}

void TvxCaretShape::SetStretch(bool Value)
{
    if (Value == FStretch)
        return;
    FStretch = Value;
    // Without a picture the setting changes nothing that shows.
    if (!FBitmap.isNull())
        Changed();
}

void TvxCaretShape::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TvxCaretShape::SetIsGray(bool Value)
{
    if (Value == FIsGray)
        return;
    FIsGray = Value;
    Changed();
}

void TvxCaretShape::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed();
}

void TvxCaretShape::SetBlinkTime(unsigned Value)
{
    if (Value == FBlinkTime)
        return;
    FBlinkTime = Value;
    Changed();
}

void TvxCaretShape::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TvxCaretShape *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // The fields are written directly, not through the setters, so the owning caret is rebuilt
    // once and not once for each property.
    FWidth = other->FWidth;
    FHeight = other->FHeight;
    FBitmap = other->FBitmap;
    FStretch = other->FStretch;
    FColor = other->FColor;
    FIsGray = other->FIsGray;
    FVisible = other->FVisible;
    Changed();
}

// ---- TvxCaret ---------------------------------------------------------------------------------------

TvxCaret::TvxCaret(QObject *Owner) : TPersistent(Owner)
{
    // The order matches the shape indexes: insert 2 pixels, overwrite the full cell, read-only 1
    // pixel, custom 2 pixels.
    static constexpr int kWidths[] = {-2, 100, -1, -2};
    for (int i = 0; i < 4; ++i) {
        FShapes[i] = new TvxCaretShape(kWidths[i], this);
        FShapes[i]->OnChange = [this](TvxCaretShape *Shape) { ShapeChanged(Shape); };
    }
    FBlinkTimer = new QTimer(this);
    QObject::connect(FBlinkTimer, &QTimer::timeout, this, [this] { Blink(); });
}

TvxCaret::~TvxCaret()
{
    // The callbacks capture this caret, so they are cleared before its members go away.
    for (TvxCaretShape *shape : FShapes)
        shape->OnChange = nullptr;
}

void TvxCaret::AssignShape(int Index, TvxCaretShape *Value)
{
    // The values are copied and the pointer is kept, so FShape stays comparable with the entries
    // of FShapes. Null is ignored.
    if (Value && Value != FShapes[Index])
        FShapes[Index]->Assign(Value);
}

void TvxCaret::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    if (OnChange)
        OnChange();
}

void TvxCaret::SetUseCustom(bool Value)
{
    if (Value == FUseCustom)
        return;
    FUseCustom = Value;
    if (OnChange)
        OnChange();
}

void TvxCaret::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TvxCaret *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    for (int i = 0; i < 4; ++i)
        FShapes[i]->Assign(other->FShapes[i]);
    FVisible = other->FVisible;
    FUseCustom = other->FUseCustom;
    // The shape copies above may already have run ShowAt with the old switches; this call lets the
    // holder place the caret by the new ones.
    if (OnChange)
        OnChange();
}

// UseCustom wins over everything, so the custom shape is chosen even on a read-only control
// without AlwaysShow.
TvxCaretShape *TvxCaret::ChooseShape(const TCaretPlace &Place) const
{
    if (FUseCustom)
        return Custom();
    if (Place.ReadOnly)
        return Place.AlwaysShow ? ReadOnly() : nullptr;
    return Place.Overwrite ? Overwrite() : Insert();
}

void TvxCaret::ShowAt(const TCaretPlace &Place)
{
    TvxCaretShape *shape = ChooseShape(Place);
    if (!shape || !shape->Visible() || !FVisible || !Place.Focused) {
        FPlace = Place;
        FPlaced = true;
        Hide();
        return;
    }
    const int cellWidth = Place.CharWidth > 0 ? Place.CharWidth : Place.DefaultWidth;
    const int lineHeight = Place.LineHeight > 0 ? Place.LineHeight : Place.DefaultHeight;
    // With a cell 8 wide, -2 gives 2 pixels, 100 gives 8, and 5 gives 0, which is raised to 1 so
    // that the rectangle is never empty.
    const int width = std::max(shape->Width() < 0 ? -shape->Width() : cellWidth * shape->Width() / 100, 1);
    const int height = std::max(shape->Height() < 0 ? -shape->Height() : lineHeight * shape->Height() / 100, 1);
    // Percent heights stand at the bottom of the line.
    const QRect rect(Place.Pixel.x(), Place.Pixel.y() + lineHeight - height, width, height);
    // These comparisons need the previous shape and rectangle, so they must run before the fields
    // are overwritten.
    const bool rebuilt = shape != FShape || rect != FRect;
    const QRect old = Rect();
    const bool intervalChanged = shape != FShape || !FBlinkTimer->isActive();
    FShape = shape;
    FRect = rect;
    FPlace = Place;
    FPlaced = true;
    // A repeated call for the same place with the timer running leaves the phase alone; otherwise
    // frequent calls would keep the caret from blinking.
    if (rebuilt || intervalChanged) {
        // A moved caret shows at once and blinks from there.
        FPhaseOn = true;
        RestartBlink();
    }
    if (OnInvalidate) {
        if (old.isValid() && old != rect)
            OnInvalidate(old);
        OnInvalidate(rect);
    }
}

void TvxCaret::Hide()
{
    FBlinkTimer->stop();
    if (!FShape)
        return;
    const QRect old = FRect;
    // The shape is cleared before the callback, so a repaint made inside it already finds the
    // caret hidden.
    FShape = nullptr;
    if (OnInvalidate)
        OnInvalidate(old);
}

void TvxCaret::ShapeChanged(TvxCaretShape *Shape)
{
    if (Shape == FShape && FPlaced) {
        // Forgetting the shape makes ShowAt treat it as new, so the timer restarts even if the
        // rectangle is unchanged, as after a new BlinkTime.
        FShape = nullptr;
        ShowAt(FPlace);
    }
}

// A flash time of 1000 gives 500 for each phase; zero or a negative one gives 0, which
// RestartBlink takes as no blinking.
int TvxCaret::BlinkInterval() const
{
    if (!FShape)
        return 0;
    if (FShape->BlinkTime() > 0)
        return int(FShape->BlinkTime());
    // The application's flash time is a whole on-off cycle.
    return std::max(QApplication::cursorFlashTime() / 2, 0);
}

void TvxCaret::RestartBlink()
{
    const int interval = BlinkInterval();
    if (interval <= 0) {
        FBlinkTimer->stop();
        return;
    }
    FBlinkTimer->start(interval);
}

void TvxCaret::Blink()
{
    if (!FShape) {
        FBlinkTimer->stop();
        return;
    }
    FPhaseOn = !FPhaseOn;
    if (OnInvalidate)
        OnInvalidate(FRect);
}

// A picture comes first, then inversion when no colour is set, then a solid fill. IsGray matters
// only while the colour is clNone.
void TvxCaret::Draw(TCanvas &Canvas, TColor Background) const
{
    Q_UNUSED(Background);
    if (!Shown())
        return;
    const TvxCaretShape *shape = FShape;
    if (!shape->Bitmap().isNull()) {
        if (shape->Stretch())
            Canvas.StretchDraw(FRect, shape->Bitmap());
        else
            Canvas.Draw(FRect.left(), FRect.top(), shape->Bitmap());
        return;
    }
    if (shape->Color() == clNone && !shape->IsGray()) {
        Canvas.InvertRect(FRect);
        return;
    }
    // The brush belongs to the caller's canvas, so its colour and style are put back after the
    // fill.
    const TColor saved = Canvas.Brush().Color();
    const TBrushStyle savedStyle = Canvas.Brush().Style();
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(shape->Color() == clNone ? clGray : shape->Color());
    Canvas.FillRect(FRect);
    Canvas.Brush().SetColor(saved);
    Canvas.Brush().SetStyle(savedStyle);
}

void TvxCaret::Watch(QObject *Holder)
{
    if (Holder)
        Holder->installEventFilter(this);
}

bool TvxCaret::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut) && OnChange)
        OnChange();
    return TPersistent::eventFilter(Watched, Event);
}
