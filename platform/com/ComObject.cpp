/*
 * Keeps one lock count for the module, raised by live objects and by LockServer alike, and makes
 * objects by calling the creation function that each factory holds.
 */
#include "ComObject.h"

namespace {
std::atomic<long> LockCount{0};
}

void ModuleLock() { ++LockCount; }
void ModuleUnlock() { --LockCount; }
long ModuleLockCount() { return LockCount.load(); }

HRESULT TClassFactory::CreateInstance(IUnknown *outer, REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return ComGuard([&] { return FCreate(iid, object); });
}

HRESULT TClassFactory::LockServer(LONG lock)
{
    if (lock)
        ModuleLock();
    else
        ModuleUnlock();
    return S_OK;
}
