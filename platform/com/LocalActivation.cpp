#include "LocalActivation.h"

namespace com {

HRESULT PublishClassObject(DWORD, REFCLSID, IUnknown *, DWORD) { return S_OK; }
void WithdrawClassObject(DWORD) {}
HRESULT LocalGetClassObject(REFCLSID, REFIID, void **) { return REGDB_E_CLASSNOTREG; }

} // namespace com
