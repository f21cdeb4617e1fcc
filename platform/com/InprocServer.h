#pragma once
// What an in-process server library is made of. The library lists its classes in a table and
// exports the four entry points with PENDREL_INPROC_SERVER(table):
//
//   const TServerClass Classes[] = {
//       {CLSID_Thing, "Thing.Thing.1", "Thing.Thing", "The thing", &CreateThing},
//   };
//   PENDREL_INPROC_SERVER(Classes)
//
// DllRegisterServer writes each class's keys with InprocServer32 = the library's absolute path;
// DllCanUnloadNow answers S_OK only while no object of the library lives and no LockServer holds
// it. Build the library with pendrel_com_inproc_server() (only the entry points are exported, so
// the library's copy of this layer stays its own).

#include "ComObject.h"

#include <cstddef>
#include <iterator>

struct TServerClass {
    CLSID Clsid;
    const char *ProgId;                   // or null
    const char *VersionIndependentProgId; // or null
    const char *Description;
    TClassFactory::TCreate Create;
};

HRESULT ServerGetClassObject(const TServerClass *classes, std::size_t count, REFCLSID clsid, REFIID iid,
                             void **object) noexcept;
HRESULT ServerCanUnloadNow() noexcept;
// `anchor` is any address inside the library (it finds the library's file).
HRESULT ServerRegister(const TServerClass *classes, std::size_t count, const void *anchor) noexcept;
HRESULT ServerUnregister(const TServerClass *classes, std::size_t count) noexcept;
// The absolute path of the shared object holding `anchor`; empty when it cannot be told.
QString LibraryPathOf(const void *anchor);

#define PENDREL_COM_EXPORT extern "C" __attribute__((visibility("default")))

#define PENDREL_INPROC_SERVER(classes)                                                                              \
    PENDREL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **object)                     \
    {                                                                                                             \
        return ServerGetClassObject(classes, std::size(classes), clsid, iid, object);                             \
    }                                                                                                             \
    PENDREL_COM_EXPORT HRESULT DllCanUnloadNow() { return ServerCanUnloadNow(); }                                \
    PENDREL_COM_EXPORT HRESULT DllRegisterServer()                                                               \
    {                                                                                                             \
        return ServerRegister(classes, std::size(classes), reinterpret_cast<const void *>(&DllRegisterServer));  \
    }                                                                                                             \
    PENDREL_COM_EXPORT HRESULT DllUnregisterServer() { return ServerUnregister(classes, std::size(classes)); }
