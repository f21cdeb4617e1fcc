/*
 * Keeps an ordered, owning list of items and tells subclasses about changes through the virtual
 * Notify and Update. Construction, destruction and SetCollection of an item all meet in InsertItem
 * and RemoveItem, which keep the list, the item's back pointer and its QObject parent in step.
 * FUpdateCount holds back Update, but not Notify, until the outermost EndUpdate. FCreating holds
 * back the announcement while Insert is still constructing an item.
 */
#include "Collections.h"

namespace {

[[noreturn]] void RaiseIndexError(int Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

} // namespace

TCollectionItem::TCollectionItem(TCollection *Collection)
{
    SetCollection(Collection);
}

TCollectionItem::~TCollectionItem()
{
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection *Value)
{
    // Setting the same collection again must do nothing: otherwise the item would be taken out,
    // added again at the end and given a new ID.
    if (Value == FCollection)
        return;
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this);
}

int TCollectionItem::Index() const
{
    return FCollection ? int(FCollection->FItems.indexOf(this)) : -1;
}

void TCollectionItem::SetIndex(int Value)
{
    const int current = Index();
    if (current < 0 || current == Value)
        return;
    if (Value < 0 || Value >= FCollection->Count())
        RaiseIndexError(Value);
    FCollection->FItems.move(current, Value);
    Changed(true);
}

QString TCollectionItem::DisplayName() const
{
    return QString::fromLatin1(metaObject()->className());
}

void TCollectionItem::SetDisplayName(const QString &Value)
{
    Q_UNUSED(Value);
    Changed(false);
}

void TCollectionItem::Changed(bool AllItems)
{
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(TItemClass ItemClass, QObject *Owner) : TPersistent(Owner), FItemClass(std::move(ItemClass)) {}

TCollection::~TCollection()
{
    // Items leave quietly: nobody listens to a collection that is going away. They go from the
    // front: both this list and the object tree find an item there at once, while the last
    // one is found only after a walk over all the others.
    FUpdateCount = 1;
    // Each delete reaches RemoveItem through the item's destructor, which shortens FItems, so the
    // loop ends without removing anything itself.
    while (!FItems.isEmpty())
        delete FItems.first();
}

TCollectionItem *TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= FItems.size())
        RaiseIndexError(Index);
    return FItems[Index];
}

TCollectionItem *TCollection::Add()
{
    return Insert(int(FItems.size()));
}

TCollectionItem *TCollection::Insert(int Index)
{
    if (Index < 0 || Index > FItems.size())
        RaiseIndexError(Index);
    // The item is announced once it is completely built, never from inside its constructor.
    ++FCreating;
    TCollectionItem *item = nullptr;
    try {
        item = FItemClass.Create(this);
    } catch (...) {
        --FCreating;
        throw;
    }
    --FCreating;
    // The constructor appended the item, so with three items present Insert(1) finds the new one
    // at 3 and moves it to 1; Add moves it onto its own place.
    FItems.move(FItems.size() - 1, Index);
    Notify(item, cnAdded);
    Changed();
    return item;
}

void TCollection::Delete(int Index)
{
    TCollectionItem *item = Items(Index);
    Notify(item, cnDeleting);
    // This clears the item's FCollection, so its destructor finds no collection left to leave and
    // the removal is not reported twice.
    RemoveItem(item); // while the item is still whole
    delete item;
}

void TCollection::Clear()
{
    if (FItems.isEmpty())
        return;
    BeginUpdate();
    // From the front, for the reason given in the destructor.
    while (!FItems.isEmpty()) {
        TCollectionItem *item = FItems.first();
        RemoveItem(item);
        delete item;
    }
    EndUpdate();
}

void TCollection::Move(int CurIndex, int NewIndex)
{
    Items(CurIndex)->SetIndex(NewIndex);
}

TCollectionItem *TCollection::FindItemID(int ID) const
{
    for (TCollectionItem *item : FItems)
        if (item->FID == ID)
            return item;
    return nullptr;
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // A call without an open block is ignored, so the count cannot go negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCollection::Assign(const TPersistent *Source)
{
    const auto *source = qobject_cast<const TCollection *>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Clearing this collection would free the very items about to be copied.
    if (source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem *from : source->FItems)
            Add()->Assign(from);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::Update(TCollectionItem *Item)
{
    Q_UNUSED(Item);
}

void TCollection::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    Q_UNUSED(Item);
    Q_UNUSED(Action);
}

void TCollection::InsertItem(TCollectionItem *Item)
{
    FItems.append(Item);
    Item->FCollection = this;
    // IDs count up and are not reused after a removal, so an ID still identifies an item when its
    // index shifts; an item moved to another collection gets a new one there.
    Item->FID = FNextID++;
    Item->setParent(this);
    if (FCreating == 0) {
        Notify(Item, cnAdded);
        Changed();
    }
}

void TCollection::RemoveItem(TCollectionItem *Item)
{
    // Notify runs first, while the item is still listed and Index still gives its position.
    Notify(Item, cnExtracting);
    if (const qsizetype at = FItems.indexOf(Item); at >= 0)
        FItems.removeAt(at);
    Item->FCollection = nullptr;
    Item->setParent(nullptr);
    Changed();
}
