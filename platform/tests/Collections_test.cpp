// Collections: ownership of items, order, Assign, and how changes are reported.

#include "Collections.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class TNamedItem : public TCollectionItem {
    Q_OBJECT
public:
    explicit TNamedItem(TCollection *Collection) : TCollectionItem(Collection) {}
    QString DisplayName() const override { return FName; }
    void SetDisplayName(const QString &Value) override
    {
        FName = Value;
        Changed(false);
    }
    void Assign(const TPersistent *Source) override
    {
        if (auto *other = qobject_cast<const TNamedItem *>(Source)) {
            FName = other->FName;
            Changed(false);
            return;
        }
        TCollectionItem::Assign(Source);
    }
    QString FName;
};

// Records every Update as "all" (structural) or the changed item's name.
class TRecordingCollection : public TCollection {
    Q_OBJECT
public:
    TRecordingCollection() : TCollection(ItemClassOf<TNamedItem>()) {}
    TNamedItem *AddNamed(const QString &name)
    {
        auto *item = static_cast<TNamedItem *>(Add());
        item->FName = name;
        return item;
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Count(); ++i)
            names.append(Items(i)->DisplayName());
        return names;
    }
    QStringList Updates;
    QStringList Notes;

protected:
    void Update(TCollectionItem *Item) override { Updates.append(Item ? Item->DisplayName() : QStringLiteral("all")); }
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override
    {
        static const char *const names[] = {"added", "extracting", "deleting"};
        // An item freed directly is reported from its base destructor: no longer a TNamedItem.
        const auto *named = qobject_cast<const TNamedItem *>(Item);
        Notes.append(QLatin1String(names[Action]) + u' ' + (named ? named->FName : QStringLiteral("?")));
    }
};

TEST(Collections, StructuralChangesAndItemChangesAreReported)
{
    struct Case {
        const char *what;
        std::function<void(TRecordingCollection &)> act;
        QStringList names;
        QStringList updates;
    };
    const Case cases[] = {
        {"add", [](TRecordingCollection &c) { c.AddNamed("d"); }, {"a", "b", "c", "d"}, {"all"}},
        {"item change", [](TRecordingCollection &c) { static_cast<TNamedItem *>(c.Items(1))->SetDisplayName("B"); },
         {"a", "B", "c"}, {"B"}},
        {"delete", [](TRecordingCollection &c) { c.Delete(0); }, {"b", "c"}, {"all"}},
        {"free an item", [](TRecordingCollection &c) { delete c.Items(2); }, {"a", "b"}, {"all"}},
        {"move", [](TRecordingCollection &c) { c.Move(0, 2); }, {"b", "c", "a"}, {"all"}},
        {"set index", [](TRecordingCollection &c) { c.Items(2)->SetIndex(0); }, {"c", "a", "b"}, {"all"}},
        {"move to same place", [](TRecordingCollection &c) { c.Move(1, 1); }, {"a", "b", "c"}, {}},
        {"insert", [](TRecordingCollection &c) { static_cast<TNamedItem *>(c.Insert(1))->FName = "x"; }, {"a", "x", "b", "c"}, {"all"}},
        {"clear", [](TRecordingCollection &c) { c.Clear(); }, {}, {"all"}},
        {"update block coalesces",
         [](TRecordingCollection &c) {
             c.BeginUpdate();
             c.AddNamed("d");
             c.BeginUpdate();
             static_cast<TNamedItem *>(c.Items(0))->SetDisplayName("A");
             c.Delete(1);
             c.EndUpdate();
             c.Move(0, 1);
             c.EndUpdate();
         },
         {"c", "A", "d"}, {"all"}},
    };
    for (const Case &c : cases) {
        TRecordingCollection collection;
        for (const char *name : {"a", "b", "c"})
            collection.AddNamed(name);
        collection.Updates.clear();
        c.act(collection);
        EXPECT_EQ(collection.Names(), c.names) << c.what;
        EXPECT_EQ(collection.Updates, c.updates) << c.what;
    }
}

TEST(Collections, AssignCopiesItemsAsOneChange)
{
    TRecordingCollection source;
    source.AddNamed("x");
    source.AddNamed("y");
    TRecordingCollection target;
    TNamedItem *old = target.AddNamed("old");
    QPointer<TNamedItem> watch(old);
    target.Updates.clear();
    target.Assign(&source);
    EXPECT_EQ(target.Names(), QStringList({"x", "y"}));
    EXPECT_EQ(target.Updates, QStringList({"all"}));
    EXPECT_TRUE(watch.isNull()) << "replaced items are freed";
    EXPECT_NE(target.Items(0), source.Items(0));

    EXPECT_THROW(target.Assign(nullptr), EConvertError);
}

TEST(Collections, NotificationsTellWhichItem)
{
    TRecordingCollection collection;
    collection.AddNamed("a");
    collection.AddNamed("b");
    collection.Delete(0);
    delete collection.Items(0);
    // Add names the item only after construction, so its note carries the empty name.
    EXPECT_EQ(collection.Notes, QStringList({"added ", "added ", "deleting a", "extracting a", "extracting ?"}));
}

TEST(Collections, IndexErrorsNameTheIndex)
{
    TRecordingCollection collection;
    collection.AddNamed("a");
    struct Case {
        const char *what;
        std::function<void()> act;
        const char *message;
    };
    const Case cases[] = {
        {"item past the end", [&] { collection.Items(1); }, "List index out of bounds (1)"},
        {"negative item", [&] { collection.Items(-1); }, "List index out of bounds (-1)"},
        {"delete past the end", [&] { collection.Delete(5); }, "List index out of bounds (5)"},
        {"move past the end", [&] { collection.Move(0, 3); }, "List index out of bounds (3)"},
        {"insert past the end", [&] { collection.Insert(2); }, "List index out of bounds (2)"},
    };
    for (const Case &c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EListError &e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.message)) << c.what;
        }
        EXPECT_EQ(collection.Count(), 1) << c.what;
    }
}

TEST(Collections, ItemsMoveBetweenCollectionsAndKnowTheirPlace)
{
    TRecordingCollection first, second;
    TNamedItem *a = first.AddNamed("a");
    TNamedItem *b = first.AddNamed("b");
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(first.FindItemID(a->ID()), a);
    b->SetCollection(&second);
    EXPECT_EQ(first.Names(), QStringList({"a"}));
    EXPECT_EQ(second.Names(), QStringList({"b"}));
    EXPECT_EQ(b->Collection(), &second);
    EXPECT_EQ(b->parent(), &second);
}

// Freeing a big collection (a key-mapping text replaced, a library unloaded) costs one short
// look-up per item: every taken-out item is found where the search starts. Freed from the back,
// each search walked all the items before it, and 150,000 keystrokes took minutes. The work is
// counted as the position each item is found at, whatever the machine's speed.
class TWalkCountingItem : public TCollectionItem {
public:
    explicit TWalkCountingItem(TCollection *Collection) : TCollectionItem(Collection) {}
    ~TWalkCountingItem() override
    {
        // Still in the collection here when the collection itself is being destroyed.
        if (Walk && Collection())
            *Walk += Index() + 1;
    }
    qint64 *Walk = nullptr;
};

class TWalkCountingCollection : public TCollection {
public:
    TWalkCountingCollection() : TCollection(ItemClassOf<TWalkCountingItem>()) {}
    qint64 Walk = 0;

protected:
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override
    {
        if (Action == cnExtracting)
            Walk += Item->Index() + 1;
    }
};

TEST(Collections, FreeingManyItemsFindsEachAtOnce)
{
    constexpr int count = 5000;
    struct TCase {
        const char *Way;
        std::function<qint64()> Free;
    };
    const TCase cases[] = {
        {"Clear",
         [] {
             TWalkCountingCollection collection;
             for (int i = 0; i < count; ++i)
                 collection.Add();
             collection.Clear();
             EXPECT_EQ(collection.Count(), 0);
             return collection.Walk;
         }},
        {"the destructor",
         [] {
             qint64 walk = 0;
             auto collection = std::make_unique<TWalkCountingCollection>();
             for (int i = 0; i < count; ++i)
                 static_cast<TWalkCountingItem *>(collection->Add())->Walk = &walk;
             collection.reset();
             return walk;
         }},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(c.Free(), count) << c.Way << ": every item is found first in line";
}

} // namespace

#include "Collections_test.moc"
