/*
 * Copies settings between gutter objects and between gutters. Fields are written directly, not
 * through the setters, so the owner is notified once, after the whole copy.
 */
#include "vxGutter.h"

TCustomGutterObject::TCustomGutterObject(TCollection *Collection) : TCollectionItem(Collection) {}

void TCustomGutterObject::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TCustomGutterObject *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    FLine = other->FLine;
    FImageIndex = other->FImageIndex;
    FMargin = other->FMargin;
    FHint = other->FHint;
    FForeColor = other->FForeColor;
    FBgColor = other->FBgColor;
    FSelInvertColors = other->FSelInvertColors;
    FName = other->FName;
    FCursor = other->FCursor;
    Changed(false);
}

void TGutter::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TGutter *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Must be compared before the fields are overwritten. Width 30 with a separator gives 32 and a
    // hidden gutter 0, so a width change between two hidden gutters moves nothing and raises only
    // OnChange.
    const bool moved = TextOffset() != other->TextOffset();
    FVisible = other->FVisible;
    FWidth = other->FWidth;
    FShowSeparator = other->FShowSeparator;
    FSeparatorColor = other->FSeparatorColor;
    FMouseMoveCaret = other->FMouseMoveCaret;
    if (moved && OnLayoutChange)
        OnLayoutChange();
    else if (OnChange)
        OnChange();
}
