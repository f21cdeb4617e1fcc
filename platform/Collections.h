#pragma once
// Owned lists of published items: the collections that streams write as < item ... end >.
//
// A TCollection owns its TCollectionItems (freeing an item takes it out of its collection; the
// collection frees its items when cleared or destroyed). Every structural change (add, delete,
// move, clear, assign, end of an update block) calls the collection's Update(nullptr); a change
// of one item calls Update(Item). Inside BeginUpdate/EndUpdate nothing is reported; the final
// EndUpdate reports one Update(nullptr).
//
// Items are created by the collection's item class (ItemClassOf<T>()); T needs a constructor
// T(TCollection *). Add() and Insert() announce the item (Notify cnAdded, then Update(nullptr))
// once it is completely built. An item constructed straight into a collection (new T(collection))
// is announced from TCollectionItem's constructor, before T's own constructor has run: Notify
// must then not look past TCollectionItem. Prefer Add(). Likewise Delete() and Clear() take an item
// out (Notify cnExtracting) before freeing it, while freeing an item directly (delete item) reports
// from ~TCollectionItem.

#include "Components.h"

#include <QList>
#include <functional>

class TCollection;

// Raised for an index outside a list: "List index out of bounds (N)".
class EListError : public Exception {
public:
    using Exception::Exception;
};

class TCollectionItem : public TPersistent {
    Q_OBJECT
public:
    explicit TCollectionItem(TCollection *Collection = nullptr);
    ~TCollectionItem() override;

    TCollection *Collection() const { return FCollection; }
    // Moves the item into another collection (or out of any, with null).
    void SetCollection(TCollection *Value);

    int ID() const { return FID; }
    int Index() const;
    // Moves the item to position Value (a structural change); raises EListError when out of range.
    virtual void SetIndex(int Value);

    virtual QString DisplayName() const;
    virtual void SetDisplayName(const QString &Value);

protected:
    // Reports the change to the collection: Update(this), or Update(nullptr) when AllItems.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
    int FID = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
    Q_OBJECT
public:
    struct TItemClass {
        const QMetaObject *MetaObject = nullptr;
        std::function<TCollectionItem *(TCollection *)> Create;
    };
    template <class T>
    static TItemClass ItemClassOf()
    {
        return {&T::staticMetaObject, [](TCollection *c) -> TCollectionItem * { return new T(c); }};
    }

    TCollection(TItemClass ItemClass, QObject *Owner = nullptr);
    ~TCollection() override;

    QObject *Owner() const { return parent(); }
    const QMetaObject *ItemClass() const { return FItemClass.MetaObject; }

    int Count() const { return int(FItems.size()); }
    // Raises EListError for an index outside 0..Count-1.
    TCollectionItem *Items(int Index) const;
    TCollectionItem *Add();
    TCollectionItem *Insert(int Index);
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);
    TCollectionItem *FindItemID(int ID) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Clears this collection and adds a copy of each item of Source (items copied with Assign),
    // reported as one structural change.
    void Assign(const TPersistent *Source) override;

protected:
    // Reports a change when no update block is open.
    void Changed();
    // Item is the changed item, or null for a structural change.
    virtual void Update(TCollectionItem *Item);
    virtual void Notify(TCollectionItem *Item, TCollectionNotification Action);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem *Item);
    void RemoveItem(TCollectionItem *Item);

    TItemClass FItemClass;
    QList<TCollectionItem *> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
    int FCreating = 0; // inside Add/Insert: the item is announced after its constructor
};

template <class T>
T *ItemOf(const TCollection *Collection, int Index)
{
    return static_cast<T *>(Collection->Items(Index));
}
