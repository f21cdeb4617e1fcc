#pragma once
// Reads the component text form (ComponentText.h) into live objects.
//
// The text's object is read into an existing Component: its name (TComponent::SetName, which a
// class may override to ignore), its properties, then its nested objects. A nested "object" is
// created by its registered class (ClassRegistry.h) with the root as owner, named, given its
// containing component as parent component, and read the same way; "inherited" and "inline"
// objects are existing components of the root found by name. Component references are resolved
// by name once the whole text is read; then every component read gets Loaded(), in reading order.
//
// Binary values of the names a class defines through IDefinedBinaryProperties (DefinedProperties.h)
// are handed to it; binary values of published properties are read and dropped.
//
// Read errors (unknown property, unknown class, bad value, unknown method, unresolved reference,
// an exception from a setter) go to the error handler: Yes skips that value or nested object,
// however deep, and reading goes on; All does the same and silences the handler for the rest of
// this read; No (or no handler) stops the read with EReadError. Syntax errors cannot be skipped:
// they raise EParserError before anything is changed.

#include "ComponentText.h"
#include "Methods.h"

#include <QByteArrayView>
#include <QObject>
#include <functional>

class TComponent;

namespace platform {

class EReadError : public Exception {
public:
    using Exception::Exception;
};

enum class TReadErrorAnswer { Yes, No, All };
using TReadErrorHandler = std::function<TReadErrorAnswer(const QString &Message)>;

struct TReadOptions {
    // Owner of created components and the scope of names; default: the component's owner, or
    // the component itself when it has none.
    QObject *Root = nullptr;
    // Methods for event properties; default: the root's, when it implements IMethodProvider.
    const TMethodTable *Methods = nullptr;
    TReadErrorHandler OnError;
};

void ReadComponentText(QObject *Component, QByteArrayView Text, const TReadOptions &Options = {});

} // namespace platform
