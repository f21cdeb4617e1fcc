/*
 * Implements base component behaviour: copying between objects, naming, and telling linked
 * components when one of them goes away. Two components link in both directions through
 * FFreeNotifies, while a plain QObject is watched through its destroyed signal and held in
 * FWatchedObjects; both paths end in Notification with opRemove. A new name that is not empty must
 * pass IsValidIdent and FindComponent before it is set.
 */
#include "Components.h"

namespace {

QString ClassNameOf(const QObject *Object)
{
    return Object ? QString::fromLatin1(Object->metaObject()->className()) : QStringLiteral("nil");
}

} // namespace

void TPersistent::Assign(const TPersistent *Source)
{
    // The source does the copying through its AssignTo; the base AssignTo just raises, so a class
    // with no copy of its own ends in EConvertError.
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a nil to a %1").arg(ClassNameOf(this)));
}

void TPersistent::AssignTo(TPersistent *Dest) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassNameOf(this), ClassNameOf(Dest)));
}

TComponent::TComponent(QObject *AOwner) : TPersistent(AOwner) {}

TComponent::~TComponent()
{
    // Set before any notification goes out, so handlers can already see that this component is
    // dying.
    FComponentState |= csDestroying;
    // The owner hears of it first, then everyone linked to us; each link is cut before the
    // call so that a handler freeing further components finds consistent lists.
    if (auto *owner = qobject_cast<TComponent *>(parent()); owner && !owner->FComponentState.testFlag(csDestroying))
        owner->Notification(this, opRemove);
    while (!FFreeNotifies.isEmpty()) {
        TComponent *other = FFreeNotifies.takeLast();
        other->FFreeNotifies.removeAll(this);
        // The owner is skipped here because it was told above, or is being destroyed itself.
        if (other != parent())
            other->Notification(this, opRemove);
    }
    // Connections to destroyed() die with this QObject; nothing else to undo.
}

void TComponent::SetName(const QString &NewName)
{
    if (NewName == objectName())
        return;
    if (!NewName.isEmpty() && !platform::IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(NewName));
    if (!NewName.isEmpty()) {
        // The search ignores case, so renaming edit1 to Edit1 finds this very component; the
        // comparison with this lets that through.
        if (QObject *same = platform::FindComponent(parent(), NewName); same && same != this)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
    }
    setObjectName(NewName);
}

void TComponent::SetLoading(bool Value)
{
    FComponentState.setFlag(csLoading, Value);
}

void TComponent::Loaded() {}

void TComponent::GetChildren(const std::function<void(TComponent *)> &Proc, QObject *Root) const
{
    Q_UNUSED(Proc);
    Q_UNUSED(Root);
}

void TComponent::Notification(QObject *AComponent, TOperation Operation)
{
    Q_UNUSED(AComponent);
    Q_UNUSED(Operation);
}

void TComponent::FreeNotification(QObject *AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Linking both sides lets either one, on destruction, remove itself from the other's list.
    if (auto *other = qobject_cast<TComponent *>(AComponent)) {
        LinkNotification(other);
        other->LinkNotification(this);
        return;
    }
    // A second connection would deliver opRemove twice.
    if (FWatchedObjects.contains(AComponent))
        return;
    FWatchedObjects.append(AComponent);
    // By the time destroyed is emitted the object is only a QObject, so dying serves for identity,
    // not for casts to its former class.
    connect(AComponent, &QObject::destroyed, this, [this](QObject *dying) {
        FWatchedObjects.removeAll(dying);
        Notification(dying, opRemove);
    });
}

void TComponent::RemoveFreeNotification(QObject *AComponent)
{
    if (auto *other = qobject_cast<TComponent *>(AComponent)) {
        UnlinkNotification(other);
        other->UnlinkNotification(this);
        return;
    }
    if (FWatchedObjects.removeAll(AComponent) > 0)
        disconnect(AComponent, &QObject::destroyed, this, nullptr);
}

void TComponent::LinkNotification(TComponent *Other)
{
    if (!FFreeNotifies.contains(Other))
        FFreeNotifies.append(Other);
}

void TComponent::UnlinkNotification(TComponent *Other)
{
    FFreeNotifies.removeAll(Other);
}

namespace platform {

// ASCII only: Edit1 and _x pass, while 1Edit, Font.Name and an empty string fail.
bool IsValidIdent(QStringView Name)
{
    if (Name.isEmpty())
        return false;
    auto isAsciiLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    if (!isAsciiLetter(Name.front()))
        return false;
    for (QChar c : Name)
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

// Looks at direct children only and returns the first match; an empty name finds nothing, even
// when unnamed children exist.
QObject *FindComponent(const QObject *Owner, QStringView Name)
{
    if (!Owner || Name.isEmpty())
        return nullptr;
    for (QObject *child : Owner->children())
        if (child->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

} // namespace platform
