#pragma once
// Every method of the listener's interfaces, called with values at their limits: echo objects
// that check what arrives and answer fixed values, and the calls that check what comes back. The
// code is generated from Harwick.idl (make_roundtrip.py), so a method added there is tested too.

#include "Harwick.h"

#include <string>
#include <vector>

namespace roundtrip {

// A new echo object of interface `iid`; E_NOINTERFACE for an interface not in the definitions.
HRESULT CreateEcho(REFIID iid, void **object);

struct Outcome {
    int Interfaces = 0;
    int Methods = 0;
    std::vector<std::string> Failures;
};

// Makes an object of each interface through `factory` (in the peer) and calls every method of it.
Outcome RunAll(IClassFactory *factory);

} // namespace roundtrip
