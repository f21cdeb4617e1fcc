#pragma once
// Event properties that streams bind by method name.
//
// An event property is a Q_PROPERTY of type TMethod: the handler the event calls plus the name of
// the owner's method it was bound to. The stream writer writes the name (an event without a name
// is never written); the reader looks the name up in the TMethodTable of the root's owner
// (a root that implements IMethodProvider, or the table given to the reader) and stores both.
// A name the table lacks is a read error.
//
//   class TTokenRule ... {
//       Q_PROPERTY(TMethod OnMatchToken READ OnMatchToken WRITE SetOnMatchToken)
//   };
//   using TMatchTokenProc = void(TTokenRule *, TParserResults *, const QString &, int, int &);
//   table.Add("SyntAnal1MatchToken", std::function<TMatchTokenProc>(...));
//   rule->OnMatchToken().Invoke<TMatchTokenProc>(rule, results, text, pos, len);

#include "Exception.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <any>
#include <functional>

class TMethod {
public:
    TMethod() = default;
    TMethod(QString Name, std::any Code) : FName(std::move(Name)), FCode(std::move(Code)) {}

    const QString &Name() const { return FName; }
    bool Assigned() const { return FCode.has_value(); }

    // Calls the handler when one is bound. A handler of another signature is a programming error
    // and raises Exception naming the method.
    template <class Signature, class... Args>
    void Invoke(Args &&...args) const
    {
        if (!FCode.has_value())
            return;
        if (const auto *fn = std::any_cast<std::function<Signature>>(&FCode))
            (*fn)(std::forward<Args>(args)...);
        else
            throw Exception(QStringLiteral("Method %1 has another signature than its event").arg(FName));
    }

    // Two bindings are equal when they name the same method (the handler is not comparable).
    friend bool operator==(const TMethod &a, const TMethod &b)
    {
        return a.FName == b.FName && a.FCode.has_value() == b.FCode.has_value();
    }

private:
    QString FName;
    std::any FCode;
};

Q_DECLARE_METATYPE(TMethod)

// A binding of Handler, called as Signature, under the method name Name.
template <class Signature, class F>
TMethod Method(const char *Name, F &&Handler)
{
    return TMethod(QLatin1String(Name), std::function<Signature>(std::forward<F>(Handler)));
}

// The methods an owner offers to event properties, by name (compared ignoring case).
class TMethodTable {
public:
    template <class Signature>
    void Add(const QString &Name, std::function<Signature> Code)
    {
        FMethods.insert(Name.toLower(), TMethod(Name, std::any(std::move(Code))));
    }
    // The method bound under Name, or null.
    const TMethod *Find(const QString &Name) const
    {
        auto it = FMethods.constFind(Name.toLower());
        return it == FMethods.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QString, TMethod> FMethods;
};

// Implemented by owners (forms) whose methods streams may name.
class IMethodProvider {
public:
    virtual ~IMethodProvider() = default;
    virtual const TMethodTable *MethodTable() const = 0;
};
