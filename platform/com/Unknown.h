#pragma once
// The root of every object interface: reference counting and asking an object for another of its
// interfaces by identifier. Interfaces are abstract C++ classes; each names its identifier as
// `Iid` and the interface it extends as `Base` (IUnknown's `Base` is void), so that generic code
// (ComPtr, TComObject) finds both without a table.
//
// The rules every object keeps:
// - QueryInterface for IUnknown answers the same pointer whatever face it is asked through (the
//   object's identity); an answer for an interface stays the same for the object's life.
// - A pointer handed out, by QueryInterface or as an [out] argument, carries one reference that the
//   receiver releases; an [in] argument is borrowed for the call.
// - No exception leaves a method: an implementation wraps its body in ComGuard.

#include "Guid.h"
#include "HResult.h"

#include <cstdint>
#include <exception>
#include <type_traits>

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using hyper = std::int64_t;

class IUnknown {
public:
    using Base = void;
    static constexpr IID Iid = MakeGuid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(REFIID iid, void **object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Makes objects of one class. `LockServer(true)` keeps the server that holds the class running (or
// loaded) while no object of it lives.
class IClassFactory : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID Iid = MakeGuid("{00000001-0000-0000-C000-000000000046}");

    virtual HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) = 0;
    virtual HRESULT LockServer(LONG lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Runs `body` (which answers an HRESULT) and turns any exception it throws into E_FAIL, so that
// no exception crosses an interface.
template <class Body>
HRESULT ComGuard(Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return E_FAIL;
    }
}

// Does interface `I` or one it extends carry `iid`?
template <class I>
constexpr bool InterfaceCarries(REFIID iid)
{
    if constexpr (std::is_void_v<I>)
        return false;
    else
        return iid == I::Iid || InterfaceCarries<typename I::Base>(iid);
}
