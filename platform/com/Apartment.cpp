#include "Apartment.h"

namespace com {
namespace {
thread_local TApartment *ThreadApartment = nullptr;
}

HRESULT TApartment::Enter()
{
    if (ThreadApartment) {
        ++ThreadApartment->FEntries;
        return S_FALSE;
    }
    ThreadApartment = new TApartment;
    ThreadApartment->FEntries = 1;
    return S_OK;
}

void TApartment::Leave()
{
    if (!ThreadApartment)
        return;
    if (--ThreadApartment->FEntries > 0)
        return;
    delete ThreadApartment;
    ThreadApartment = nullptr;
}

TApartment *TApartment::Current() { return ThreadApartment; }

} // namespace com
