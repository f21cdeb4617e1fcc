/*
 * Keeps the settings and band geometry of the strip beside the text and finds the objects that may
 * show on a line. Changes to bands, objects and the collapse pen travel up through callbacks to
 * the gutter, which passes them on as a repaint, a layout change or an object change. Line lookups
 * use an index that a change merely marks stale; the next lookup rebuilds it. Bands store no
 * positions: they lie side by side from x = 0, and the geometry queries add up the widths,
 * counting a negative one as 0.
 */
#include "vxGutter.h"

#include "vxSyntAnalBlockRules.h" // TPublishedPen

#include <QPainter>
#include <algorithm>

// ---- TCustomGutterObject ------------------------------------------------------------------------

TCustomGutterObject::TCustomGutterObject(TCollection *Collection) : TCollectionItem(Collection) {}

// Written out because Store needs field and value of one type, and here a QPointer field meets a
// plain pointer. The list is not owned; if it is destroyed, the field reads as null.
void TCustomGutterObject::SetImageList(TImageList *Value)
{
    if (FImageList == Value)
        return;
    FImageList = Value;
    Changed(false);
}

void TCustomGutterObject::SetPopupMenu(QMenu *Value)
{
    if (FPopupMenu == Value)
        return;
    FPopupMenu = Value;
    Changed(false);
}

void TCustomGutterObject::SetOnCheckLine(const TMethod &Value)
{
    // Swapping one handler for another leaves the line index right, so that case notifies nobody.
    const bool was = FOnCheckLine.Assigned();
    FOnCheckLine = Value;
    // Whether the object is asked on every line depends on the handler (the line index).
    if (was != FOnCheckLine.Assigned())
        Changed(false);
}

bool TCustomGutterObject::CheckLine(int ALine)
{
    bool show = ALine == FLine;
    FOnCheckLine.Invoke<TOnCheckLine>(this, ALine, show);
    return show;
}

void TCustomGutterObject::Assign(const TPersistent *Source)
{
    // Band, SubLine, Tag, PopupMenu and the two handlers keep the target's own values.
    const auto *other = qobject_cast<const TCustomGutterObject *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    FLine = other->FLine;
    FImageIndex = other->FImageIndex;
    FMargin = other->FMargin;
    FImageList = other->FImageList;
    FHint = other->FHint;
    FForeColor = other->FForeColor;
    FBgColor = other->FBgColor;
    FSelInvertColors = other->FSelInvertColors;
    FName = other->FName;
    FCursor = other->FCursor;
    Changed(false);
}

// ---- TGutterObjects -----------------------------------------------------------------------------

TGutterObjects::TGutterObjects(QObject *Owner) : TCollection(ItemClassOf<TGutterObject>(), Owner) {}

void TGutterObjects::Update(TCollectionItem *Item)
{
    Q_UNUSED(Item);
    FIndexValid = false;
    if (OnChange)
        OnChange();
}

void TGutterObjects::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    // Adding or removing an item shifts the positions of those behind it, and the index stores
    // positions.
    FIndexValid = false;
}

// Puts an object into one list at most: with a handler it is asked on all lines whatever its Line,
// otherwise it is filed under its line. One with neither a handler nor a line of 0 or more is left
// out and is never a candidate.
void TGutterObjects::Rebuild()
{
    FByLine.clear();
    FAsked.clear();
    for (int i = 0; i < Count(); ++i) {
        const TCustomGutterObject *object = Items(i);
        if (object->OnCheckLine().Assigned())
            FAsked.push_back(i);
        else if (object->Line() >= 0)
            FByLine[object->Line()].push_back(i);
    }
    FIndexValid = true;
}

// The result refers to a member of this collection, so it holds only until the next call or
// change; copy it if handlers may run while it is in use.
const std::vector<int> &TGutterObjects::CandidatesOf(int Line)
{
    if (!FIndexValid)
        Rebuild();
    FMerged.clear();
    const auto found = FByLine.constFind(Line);
    if (found == FByLine.constEnd())
        return FAsked;
    if (FAsked.empty())
        return found.value();
    // Both lists ascend because Rebuild walks the items in order, and they share no index. With 1
    // and 4 on the line and 2 asked everywhere, the result is 1, 2, 4.
    std::merge(found->begin(), found->end(), FAsked.begin(), FAsked.end(), std::back_inserter(FMerged));
    return FMerged;
}

// ---- TGutterBand --------------------------------------------------------------------------------

void TGutterBand::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TGutterBand *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    FWidth = other->FWidth;
    FColor = other->FColor;
    FLeftBound = other->FLeftBound;
    FRightBound = other->FRightBound;
    FGradient = other->FGradient;
    FGradientRight = other->FGradientRight;
    FCursor = other->FCursor;
    FMouseMoveCaret = other->FMouseMoveCaret;
    Changed(false);
}

TGutterBands::TGutterBands(QObject *Owner) : TCollection(ItemClassOf<TGutterBand>(), Owner) {}

void TGutterBands::Update(TCollectionItem *Item)
{
    Q_UNUSED(Item);
    if (OnChange)
        OnChange();
}

// ---- TGutterObjectList --------------------------------------------------------------------------

void TGutterObjectList::Add(TCustomGutterObject *Object)
{
    if (!Object)
        return;
    // Bookmarks are never the list's, even outside their collection.
    FItems.append({Object, Object->Collection() == nullptr && !Object->inherits("TBookmark")});
}

void TGutterObjectList::Release()
{
    // Taken out first: freeing an object may run code that looks at the list.
    const QList<TEntry> items = std::exchange(FItems, {});
    // Ownership was noted when the object was added, but it may have been freed or have joined a
    // collection since, so both are checked again before deleting.
    for (const TEntry &entry : items)
        if (entry.Owned && entry.Object && entry.Object->Collection() == nullptr)
            delete entry.Object.data();
}

// ---- TGutter ------------------------------------------------------------------------------------

TGutter::TGutter(QObject *Owner)
    : TPersistent(Owner), FBands(new TGutterBands(this)), FObjects(new TGutterObjects(this)),
      FCollapsePen(new TPublishedPen(this))
{
    FCollapsePen->SetColor(clGray);
    FCollapsePen->OnChange = [this] {
        if (OnChange)
            OnChange();
    };
    // Bands take a detour through BandsChanged because a new band width can alter the gutter's own
    // width under AutoSize.
    FBands->OnChange = [this] { BandsChanged(); };
    FObjects->OnChange = [this] {
        if (OnObjectsChange)
            OnObjectsChange();
    };
    SetExpandButtons(DefaultExpandButtons());
}

QImage TGutter::DefaultExpandButtons()
{
    // 16 colours would do; the transparent colour is the bottom-left pixel (the olive rows).
    const QRgb key = qRgb(128, 128, 0);
    QImage image(18, 11, QImage::Format_RGB32);
    // Rows 0 and 10 are not drawn over, so the bottom-left pixel of each half keeps the key
    // colour.
    image.fill(key);
    for (int picture = 0; picture < 2; ++picture) {
        const int left = picture * 9;
        for (int y = 1; y <= 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool frame = y == 1 || y == 9 || x == 0 || x == 8;
                image.setPixel(left + x, y, frame ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        // Row 5 is the middle of the box rows 1 to 9. The second picture adds column 4 to this
        // bar, which turns the minus into a plus.
        for (int x = 2; x <= 6; ++x)
            image.setPixel(left + x, 5, qRgb(0, 0, 0));
        if (picture == 1)
            for (int y = 3; y <= 7; ++y)
                image.setPixel(left + 4, y, qRgb(0, 0, 0));
    }
    return image;
}

void TGutter::SetExpandButtons(const QImage &Value)
{
    FExpandButtons = Value;
    const QList<QImage> pictures =
        Value.isNull() ? QList<QImage>() : TImageList::Split(Value, Value.width() / 2, clDefault);
    // value(i) gives a null image when the list is shorter, so clearing the buttons also clears
    // both cached pictures.
    for (int i = 0; i < 2; ++i)
        FButtonPictures[i] = pictures.value(i);
    if (FVisible && OnChange)
        OnChange();
}

QImage TGutter::ExpandButton(int State) const { return State == 0 || State == 1 ? FButtonPictures[State] : QImage(); }

QSize TGutter::ExpandButtonSize() const
{
    return FExpandButtons.isNull() ? QSize() : QSize(FExpandButtons.width() / 2, FExpandButtons.height());
}

void TGutter::SetImages(TImageList *Value)
{
    if (FImages == Value)
        return;
    FImages = Value;
    if (FVisible && OnChange)
        OnChange();
}

// Copies the contents and keeps the gutter's own collection, so its change handler stays
// connected; null and the collection itself are ignored.
void TGutter::SetBands(TGutterBands *Value)
{
    if (Value && Value != FBands)
        FBands->Assign(Value);
}

void TGutter::SetObjects(TGutterObjects *Value)
{
    if (Value && Value != FObjects)
        FObjects->Assign(Value);
}

void TGutter::SetCollapsePen(TPublishedPen *Value)
{
    if (Value && Value != FCollapsePen)
        FCollapsePen->Assign(*Value);
}

// Under AutoSize the passed value is ignored and the width is summed from the bands again.
void TGutter::SetWidth(int Value)
{
    if (FAutoSize) {
        UpdateAutoSize();
        return;
    }
    Store(FWidth, Value, OnLayoutChange);
}

void TGutter::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    UpdateAutoSize();
}

bool TGutter::UpdateAutoSize()
{
    if (!FAutoSize)
        return false;
    int sum = 0;
    for (int i = 0; i < FBands->Count(); ++i)
        sum += std::max(FBands->Items(i)->Width(), 0);
    if (sum == FWidth)
        return false;
    FWidth = sum;
    if (OnLayoutChange)
        OnLayoutChange();
    return true;
}

void TGutter::BandsChanged()
{
    // A changed width has already been announced as a layout change, so the plain repaint is
    // skipped.
    if (FAutoSize && UpdateAutoSize())
        return;
    if (FVisible && OnChange)
        OnChange();
}

void TGutter::GetBandBounds(int Band, int &Left, int &Right) const
{
    if (Band < 0 || Band >= FBands->Count()) {
        Left = 0;
        Right = FWidth;
        return;
    }
    Left = 0;
    for (int i = 0; i < Band; ++i)
        Left += std::max(FBands->Items(i)->Width(), 0);
    // Right is exclusive: with widths 10, 20 and 15, band 1 gives 10 and 30.
    Right = Left + std::max(FBands->Items(Band)->Width(), 0);
}

int TGutter::BandAt(int X) const
{
    if (X < 0)
        return -1;
    int left = 0;
    for (int i = 0; i < FBands->Count(); ++i) {
        const int width = std::max(FBands->Items(i)->Width(), 0);
        // With widths 10 and 20, X = 10 falls in band 1. A band of width 0 is never hit.
        if (X < left + width)
            return i;
        left += width;
    }
    return -1;
}

bool TGutter::CanMoveCaret(int X) const
{
    if (!FMouseMoveCaret)
        return false;
    const int band = BandAt(X);
    return band < 0 || FBands->Items(band)->MouseMoveCaret();
}

QRect TGutter::GetExpandButtonRect(int Top, int Bottom, QSize ButtonSize) const
{
    int left = 0;
    int right = 0;
    GetBandBounds(FExpBtnBand, left, right);
    // Leaves one pixel column free at the right: in a gutter 30 wide without a button band, a
    // button 9 wide covers x = 20 to 28.
    const int x = right - ButtonSize.width() - 1;
    const int y = (Top + Bottom - ButtonSize.height()) / 2;
    return QRect(x, y, ButtonSize.width(), ButtonSize.height());
}

void TGutter::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TGutter *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Compared before the fields are overwritten; afterwards both sides would agree and the text
    // area would not be moved.
    const bool moved = TextOffset() != other->TextOffset();
    FVisible = other->FVisible;
    FWidth = other->FWidth;
    FColor = other->FColor;
    FImages = other->FImages;
    FExpandButtons = other->FExpandButtons;
    FButtonPictures[0] = other->FButtonPictures[0];
    FButtonPictures[1] = other->FButtonPictures[1];
    FExpBtnBand = other->FExpBtnBand;
    FShowSeparator = other->FShowSeparator;
    {
        // The pen's handler is set aside so that copying it does not ask for a repaint of a
        // half-copied gutter; the notification at the end covers it.
        auto quiet = std::exchange(FCollapsePen->OnChange, nullptr);
        FCollapsePen->Assign(*other->FCollapsePen);
        FCollapsePen->OnChange = std::move(quiet);
    }
    FShowCollapseLine = other->FShowCollapseLine;
    FDoubleBufered = other->FDoubleBufered;
    FPopupMenu = other->FPopupMenu;
    FSeparatorColor = other->FSeparatorColor;
    FAutoSize = other->FAutoSize;
    FCursor = other->FCursor;
    FMouseMoveCaret = other->FMouseMoveCaret;
    FLineBreakObj = other->FLineBreakObj;
    {
        // With the handler in place, AutoSize could recompute the width from partly copied bands
        // and announce a layout change too early.
        auto quiet = std::exchange(FBands->OnChange, nullptr);
        FBands->Assign(other->FBands);
        FBands->OnChange = std::move(quiet);
    }
    FObjects->Assign(other->FObjects);
    if (moved && OnLayoutChange)
        OnLayoutChange();
    else if (OnChange)
        OnChange();
}
