#pragma once
// The component model: persistent objects and components on top of QObject.
//
// A component's Owner is its QObject parent and its Name is objectName(); an owner frees its
// components with it. Published properties are Q_PROPERTY declarations (see PublishedProperties.h
// for how they are streamed and how defaults are declared).
//
// TPersistent  - Assign/AssignTo, the copy protocol of every streamable object.
// TComponent   - name rules, Tag, loading state, Loaded, free notification, parent component.
//
// Free notification: A->FreeNotification(B) links A and B both ways; when either is destroyed the
// other's Notification(dying, opRemove) runs while the dying one is still intact (for a TComponent)
// or from QObject::destroyed (for any other QObject, which is then only good for comparing). The
// owner of a component is told the same way when one of its components is destroyed.

#include "Exception.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// A plain event with only a sender.
using TNotifyEvent = std::function<void(QObject *Sender)>;

enum TOperation { opInsert, opRemove };

// Raised for a component name that is not an identifier or is taken in the owner.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// Raised when Assign is given a source it cannot copy.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class TPersistent : public QObject {
    Q_OBJECT
public:
    explicit TPersistent(QObject *parent = nullptr) : QObject(parent) {}

    // Copies Source into this object. The default asks Source->AssignTo(this) and raises
    // EConvertError ("Cannot assign a TX to a TY") when neither side knows the other.
    // A null Source raises as well, naming "nil".
    virtual void Assign(const TPersistent *Source);

protected:
    virtual void AssignTo(TPersistent *Dest) const;
};

class TComponent : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_CLASSINFO("default:Tag", "0")
public:
    enum TComponentStateFlag { csLoading = 0x1, csReading = 0x2, csDestroying = 0x4 };
    Q_DECLARE_FLAGS(TComponentState, TComponentStateFlag)

    explicit TComponent(QObject *AOwner = nullptr);
    ~TComponent() override;

    QObject *Owner() const { return parent(); }
    QString Name() const { return objectName(); }
    // Raises EComponentError when NewName is not empty and not an identifier, or when another
    // component of the owner already has it (names compare ignoring case).
    virtual void SetName(const QString &NewName);

    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    bool IsLoading() const { return FComponentState.testFlag(csLoading); }
    // The stream reader sets csLoading on every component it reads and clears it right
    // before calling Loaded.
    void SetLoading(bool Value);
    // Runs once the whole stream is read and every reference in it is resolved.
    virtual void Loaded();

    // The components this one streams as nested objects, in order. Nothing by default.
    virtual void GetChildren(const std::function<void(TComponent *Child)> &Proc, QObject *Root) const;
    // The component that lists this one as a child (not the owner). None by default.
    virtual TComponent *GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent *Value) { Q_UNUSED(Value); }

    void FreeNotification(QObject *AComponent);
    void RemoveFreeNotification(QObject *AComponent);

protected:
    // Told when a component this one asked about (or one it owns) is going away.
    virtual void Notification(QObject *AComponent, TOperation Operation);

private:
    void LinkNotification(TComponent *Other);
    void UnlinkNotification(TComponent *Other);

    int FTag = 0;
    TComponentState FComponentState;
    QList<TComponent *> FFreeNotifies;    // components linked both ways
    QList<QObject *> FWatchedObjects;     // other QObjects watched through destroyed()
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TComponent::TComponentState)

namespace platform {

// True for a Pascal-style identifier: a letter or underscore, then letters, digits, underscores.
bool IsValidIdent(QStringView Name);

// The direct child of Owner whose objectName equals Name ignoring case, or null.
QObject *FindComponent(const QObject *Owner, QStringView Name);

} // namespace platform
