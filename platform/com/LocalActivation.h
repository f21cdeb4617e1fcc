#pragma once
// Activation across processes: publishing a class object on the class's socket, and reaching the
// class object of a running (or newly started) local server.

#include "Unknown.h"

#include <QString>

// How a registered class object serves: one instance and then no more, or many.
enum : DWORD { REGCLS_SINGLEUSE = 0, REGCLS_MULTIPLEUSE = 1 };

// Checks (and creates, mode 0700) the folder of the channel's sockets: "$XDG_RUNTIME_DIR/yjb-com",
// else "yjb-com" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache). It must be a real
// folder (no link) owned by this user with mode 0700; else the answer is E_ACCESSDENIED, the
// folder and the reason are logged, and no socket is made or reached there.
HRESULT CoInitializeSecurity();
QString ComSocketFolder();

// How long activation waits for a started local server to register its class (30 s).
void SetLocalServerStartTimeout(int milliseconds);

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
