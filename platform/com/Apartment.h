#pragma once
// The apartment of a thread: entered with CoInitialize, left with CoUninitialize.

#include "Unknown.h"

namespace com {

class TApartment {
public:
    static HRESULT Enter();
    static void Leave();
    // The calling thread's apartment, or null.
    static TApartment *Current();

private:
    int FEntries = 0;
};

} // namespace com
