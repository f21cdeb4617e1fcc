#pragma once
// Classes that the stream reader can create by name. A class is registered once, usually at
// program start (RegisterClass<TLibSyntAnalyzer>()), and is then found by its class name as
// written in streams, compared ignoring case.

#include <QObject>
#include <QString>
#include <functional>

class TComponent;

namespace platform {

struct TComponentClass {
    const QMetaObject *MetaObject = nullptr;
    std::function<TComponent *(QObject *Owner)> Create;
};

// Registering a class again replaces the earlier entry of that name.
void RegisterComponentClass(const TComponentClass &Class);

template <class T>
void RegisterClass()
{
    RegisterComponentClass({&T::staticMetaObject, [](QObject *Owner) -> TComponent * { return new T(Owner); }});
}

// The registered class of that name, or null.
const TComponentClass *FindClass(QStringView ClassName);

// Removes a registration (tests use it to show an unknown class).
void UnregisterClass(QStringView ClassName);

} // namespace platform
