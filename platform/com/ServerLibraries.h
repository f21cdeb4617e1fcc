#pragma once
// The in-process server libraries this process has loaded, by path. A library is opened once
// (RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) and never unmapped: forgetting it only means its class
// objects are asked for again after a new load.

#include "Unknown.h"

#include <QString>

namespace com {

// DllGetClassObject of the library at `path`, loading it on first use.
HRESULT LibraryGetClassObject(const QString &path, REFCLSID clsid, REFIID iid, void **object);
void FreeUnusedLibraries();
// Calls the named entry ("DllRegisterServer", "DllUnregisterServer") of a library by path or name.
HRESULT CallLibraryEntry(const QString &library, const char *entry);

} // namespace com
