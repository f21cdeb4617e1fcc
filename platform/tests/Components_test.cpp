// Components: names within an owner, free notification, Assign errors and the class registry.

#include "ClassRegistry.h"
#include "Components.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Holds a reference to another object and drops it when told that object is going away.
class TWatcher : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
    // A second call with another target replaces FTarget but leaves the earlier request in place,
    // so the watcher goes on hearing of both.
    void Watch(QObject *Target)
    {
        FTarget = Target;
        FreeNotification(Target);
    }
    // Not owned, and only valid until Notification clears it.
    QObject *FTarget = nullptr;
    // One entry per removal in order of arrival: the component's name, or "object" for a plain
    // QObject.
    QStringList Heard;

protected:
    void Notification(QObject *AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Other operations are ignored, so Heard counts removals alone.
        if (Operation != opRemove)
            return;
        // A dying component is still whole while we hear of it.
        if (auto *c = qobject_cast<TComponent *>(AComponent))
            Heard.append(c->Name());
        else
            Heard.append(QStringLiteral("object"));
        // Only addresses are compared. An owner also hears of components it never watched, and
        // those must leave FTarget alone.
        if (AComponent == FTarget)
            FTarget = nullptr;
    }
};

TEST(Components, NamesAreIdentifiersUniqueInTheOwner)
{
    struct Case {
        const char *name;
        const char *error; // null: accepted
    };
    // An empty name is allowed, and names clash without regard to case, so TAKEN meets Taken. The
    // message repeats the name as it was asked for. Letters outside ASCII are refused.
    const Case cases[] = {
        {"Button1", nullptr},       {"_x9", nullptr},         {"", nullptr},
        {"Taken", "A component named Taken already exists"}, {"TAKEN", "A component named TAKEN already exists"},
        {"1st", "'1st' is not a valid component name"},      {"a b", "'a b' is not a valid component name"},
        {"caf\u00e9", "'caf\u00e9' is not a valid component name"},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh owner. The component on the stack is declared after it and so
        // goes first, taking itself off the owner before the owner frees the one made with new.
        QObject owner;
        TComponent taken(&owner);
        taken.SetName(QStringLiteral("Taken"));
        auto *component = new TComponent(&owner);
        // A known earlier name makes it visible that a refused SetName leaves the old one in
        // place.
        component->SetName(QStringLiteral("Before"));
        const QString name = QString::fromUtf8(c.name);
        if (!c.error) {
            component->SetName(name);
            EXPECT_EQ(component->Name(), name);
            continue;
        }
        try {
            component->SetName(name);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EComponentError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
        }
        EXPECT_EQ(component->Name(), "Before") << c.name;
    }
    // Setting the same name again must not clash with the component itself, and a component
    // without an owner has no neighbours to clash with. A search without an owner finds nothing,
    // even though a component called Same exists.
    TComponent alone;
    alone.SetName(QStringLiteral("Same"));
    alone.SetName(QStringLiteral("Same"));
    EXPECT_EQ(FindComponent(nullptr, u"Same"), nullptr);
}

// Either side may die first. A dying target must reach the watcher, and a dying watcher must
// withdraw its request from the target, whether that is a component or a plain QObject.
TEST(Components, FreeNotificationReachesBothSides)
{
    struct Case {
        const char *what;
        bool targetIsComponent;
        bool watcherDiesFirst;
    };
    const Case cases[] = {
        {"component target dies", true, false},
        {"plain QObject target dies", false, false},
        {"watcher dies first", true, true},
        {"watcher of a plain QObject dies first", false, true},
    };
    for (const Case &c : cases) {
        auto *watcher = new TWatcher;
        QObject *target = nullptr;
        if (c.targetIsComponent) {
            auto *component = new TComponent;
            component->SetName(QStringLiteral("Target"));
            target = component;
        } else {
            target = new QObject;
        }
        watcher->Watch(target);
        watcher->Watch(target); // asking twice links once
        if (c.watcherDiesFirst) {
            delete watcher;
            delete target; // must not call back into the freed watcher
            // The watcher is gone, so its fields can't be checked. What counts here is that
            // deleting the target got through without a call into freed memory.
            continue;
        }
        delete target;
        EXPECT_EQ(watcher->FTarget, nullptr) << c.what;
        // Exactly one entry, although Watch was called twice.
        EXPECT_EQ(watcher->Heard, QStringList({c.targetIsComponent ? "Target" : "object"})) << c.what;
        delete watcher;
    }
}

TEST(Components, RemovedFreeNotificationStaysSilent)
{
    TWatcher watcher;
    auto *component = new TComponent;
    auto *object = new QObject;
    watcher.Watch(component);
    watcher.Watch(object);
    // Withdrawing has to work for both kinds of target, which can't be assumed from one of them.
    // FTarget is not touched by it and still holds the old address afterwards, so only Heard is
    // looked at.
    watcher.RemoveFreeNotification(component);
    watcher.RemoveFreeNotification(object);
    delete component;
    delete object;
    EXPECT_TRUE(watcher.Heard.isEmpty());
}

TEST(Components, OwnerHearsOfItsComponentsAndFreesThem)
{
    auto *owner = new TWatcher;
    auto *first = new TComponent(owner);
    first->SetName(QStringLiteral("First"));
    // QPointer turns null when its object is destroyed, which lets the last check see that the
    // owner freed this one.
    QPointer<TComponent> second = new TComponent(owner);
    // Linked both ways with its own component: told once, not twice.
    owner->FreeNotification(first);
    delete first;
    EXPECT_EQ(owner->Heard, QStringList({"First"}));
    // Heard dies with the owner, so it had to be checked before this.
    delete owner;
    EXPECT_TRUE(second.isNull());
}

// The base class knows no way to copy, so Assign ends in an error that names both classes. A null
// source raises the same type of exception.
TEST(Components, AssignWithoutACopyRuleRaises)
{
    TComponent a, b;
    try {
        a.Assign(&b);
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
    }
    EXPECT_THROW(a.Assign(nullptr), EConvertError);
}

TEST(Components, ClassRegistryCreatesByName)
{
    // Registration outlasts this test body, so the class is taken out again at the end.
    RegisterClass<TWatcher>();
    QObject owner;
    const TComponentClass *cls = FindClass(u"twatcher");
    // The pointer is used right below, so the test must stop here when the lookup fails.
    ASSERT_NE(cls, nullptr) << "class names compare ignoring case";
    EXPECT_EQ(cls->MetaObject, &TWatcher::staticMetaObject);
    // Create is called through the registry entry and returns the base type, hence the cast to see
    // that a TWatcher was really made. The owner passed in frees it when the test ends.
    TComponent *made = cls->Create(&owner);
    EXPECT_NE(qobject_cast<TWatcher *>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(FindClass(u"TNoSuchClass"), nullptr);
    UnregisterClass(u"TWatcher");
    EXPECT_EQ(FindClass(u"TWatcher"), nullptr);
}

} // namespace

#include "Components_test.moc"
