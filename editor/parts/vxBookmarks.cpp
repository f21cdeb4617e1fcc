/*
 * Ties numbered bookmarks to text offsets: a position change asks the owning collection's
 * LineOfPos for the gutter line, and collection updates are passed on to OnChange.
 */
#include "vxBookmarks.h"

TBookmark::TBookmark(TCollection *Collection) : TCustomGutterObject(Collection) {}

void TBookmark::SetPosition(int Value)
{
    if (Value != FPosition) {
        FPosition = Value;
        FMoved = true;
    }
    // Outside the test above, so the line is looked up again even when the offset stays the same.
    // Without a TBookmarks owner or a LineOfPos the line is left as it was.
    if (auto *bookmarks = qobject_cast<TBookmarks *>(Collection()); bookmarks && bookmarks->LineOfPos)
        SetLine(bookmarks->LineOfPos(FPosition));
}

void TBookmark::Assign(const TPersistent *Source)
{
    TCustomGutterObject::Assign(Source);
    if (const auto *other = qobject_cast<const TBookmark *>(Source)) {
        // Written directly, because SetPosition would set FMoved and look the line up again.
        FBmIndex = other->FBmIndex;
        FPosition = other->FPosition;
        FMoved = other->FMoved;
        FRemovable = other->FRemovable;
    }
}

TBookmarks::TBookmarks(QObject *Owner) : TCollection(ItemClassOf<TBookmark>(), Owner) {}

TBookmark *TBookmarks::Find(int BmIndex) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->BmIndex() == BmIndex)
            return Items(i);
    return nullptr;
}

void TBookmarks::Update(TCollectionItem *Item)
{
    Q_UNUSED(Item);
    if (OnChange)
        OnChange();
}

// ---- TMarker ------------------------------------------------------------------------------------------

QString TMarker::AsText() const
{
    return QStringLiteral("%1;%2;%3;%4;%5").arg(ScrollPosX).arg(TopLine).arg(CaretX).arg(CaretY).arg(Position);
}
