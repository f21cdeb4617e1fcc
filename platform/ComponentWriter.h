#pragma once
// Writes live objects in the component text form (ComponentText.h).
//
// The object is written with its class name and objectName, then its published properties that
// differ from their declared defaults (PublishedProperties.h), then the binary values of the
// properties it defines through IDefinedBinaryProperties (DefinedProperties.h), then the components its
// GetChildren lists, as nested objects. Component references and names are written relative to
// the root: a component of the root by its name, others as Owner.Name.

#include "ComponentText.h"

#include <QByteArray>
#include <QObject>

namespace platform {

// Root defaults to the component's owner, or the component itself when it has none.
TTextObject ComponentToText(const QObject *Component, const QObject *Root = nullptr);
QByteArray WriteComponentText(const QObject *Component, const QObject *Root = nullptr);

} // namespace platform
