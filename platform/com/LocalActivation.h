#pragma once
// Activation across processes: publishing a class object on the class's socket, and reaching the
// class object of a running (or newly started) local server.

#include "Unknown.h"

namespace com {

// Makes `factory` reachable by other processes on the socket named after `clsid`.
HRESULT PublishClassObject(DWORD cookie, REFCLSID clsid, IUnknown *factory, DWORD flags);
void WithdrawClassObject(DWORD cookie);

// The class object of a running local server, or of one started from LocalServer32.
HRESULT LocalGetClassObject(REFCLSID clsid, REFIID iid, void **object);
// A new instance made by such a server's class object, in the same exchange that reaches the server.
HRESULT LocalCreateInstance(REFCLSID clsid, REFIID iid, void **object);

} // namespace com

namespace com {
class TApartment;
// Withdraws the class objects the apartment published (when it is left).
void WithdrawApartmentClassObjects(TApartment *apartment);
} // namespace com
