#pragma once
// The entry points of a proxy/stub library (one made from interface definitions):
//   PENDREL_PROXY_STUB_SERVER(ProxyStubClsid, ThingsProxyStubs())
// DllRegisterServer registers the library as the class `clsid` and every interface of its table
// under Interface\{iid}\ProxyStubClsid32; GetProxyDllInfo hands the channel the table.

#include "InprocServer.h"
#include "Marshal.h"

HRESULT ProxyStubRegister(REFCLSID clsid, const com::TProxyStubTable &table, const void *anchor) noexcept;
HRESULT ProxyStubUnregister(REFCLSID clsid, const com::TProxyStubTable &table) noexcept;

#define PENDREL_PROXY_STUB_SERVER(clsid, table)                                                                     \
    PENDREL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void **object)                               \
    {                                                                                                             \
        if (object)                                                                                               \
            *object = nullptr;                                                                                    \
        return CLASS_E_CLASSNOTAVAILABLE;                                                                         \
    }                                                                                                             \
    /* The channel keeps the proxies' code for the whole run. */                                                 \
    PENDREL_COM_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }                                             \
    PENDREL_COM_EXPORT HRESULT DllRegisterServer()                                                               \
    {                                                                                                             \
        return ProxyStubRegister(clsid, table, reinterpret_cast<const void *>(&DllRegisterServer));              \
    }                                                                                                             \
    PENDREL_COM_EXPORT HRESULT DllUnregisterServer() { return ProxyStubUnregister(clsid, table); }               \
    PENDREL_COM_EXPORT const com::TProxyStubTable *GetProxyDllInfo() { return &(table); }
