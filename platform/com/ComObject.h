#pragma once
// The base of our object classes: one object with one or more interface faces that share one
// reference count. `TComObject<IFoo, IBar>` answers QueryInterface for IUnknown (always through
// the first face, so the identity is one pointer), for IFoo, IBar and every interface they extend.
// A class may answer more by overriding FindInterface.
//
// Every live object holds a lock on its module (ModuleLockCount), which is what an in-process
// server's DllCanUnloadNow and a local server's shutdown look at.

#include "ComPtr.h"
#include "Unknown.h"

#include <atomic>
#include <new>
#include <utility>

// The lock count of this module (program or server library): live objects plus LockServer(true)
// calls not yet undone.
void ModuleLock();
void ModuleUnlock();
long ModuleLockCount();

template <class First, class... Rest>
class TComObject : public First, public Rest... {
public:
    TComObject() { ModuleLock(); }
    virtual ~TComObject() { ModuleUnlock(); }
    TComObject(const TComObject &) = delete;
    TComObject &operator=(const TComObject &) = delete;

    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        void *face = iid == IUnknown::Iid ? static_cast<void *>(Identity()) : FindInterface(iid);
        if (!face)
            return E_NOINTERFACE;
        *object = face;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++FRefCount; }
    ULONG Release() override
    {
        const ULONG count = --FRefCount;
        if (count == 0)
            delete this;
        return count;
    }

    IUnknown *Identity() { return static_cast<IUnknown *>(static_cast<First *>(this)); }

protected:
    // The face for `iid` (not IUnknown), without a reference; null when the object has none.
    virtual void *FindInterface(REFIID iid)
    {
        void *face = FaceOf<First, First>(iid);
        ((face = face ? face : FaceOf<Rest, Rest>(iid)), ...);
        return face;
    }

private:
    template <class Face, class I>
    void *FaceOf(REFIID iid)
    {
        if constexpr (std::is_void_v<I> || std::is_same_v<I, IUnknown>)
            return nullptr;
        else if (iid == I::Iid)
            return static_cast<I *>(static_cast<Face *>(this));
        else
            return FaceOf<Face, typename I::Base>(iid);
    }

    std::atomic<ULONG> FRefCount{0};
};

// Makes an object of class T with `args` and answers its interface `iid` in `*object`; the object
// goes again when that fails. Exceptions of the constructor become E_FAIL (E_OUTOFMEMORY for
// memory).
template <class T, class... Args>
HRESULT CreateComObject(REFIID iid, void **object, Args &&...args) noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    try {
        T *created = new T(std::forward<Args>(args)...);
        created->AddRef();
        const HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// A class factory for a class made by `create` (which answers the requested interface of a new
// object). Refuses aggregation; LockServer locks this module.
class TClassFactory : public TComObject<IClassFactory> {
public:
    using TCreate = HRESULT (*)(REFIID iid, void **object);
    explicit TClassFactory(TCreate create) : FCreate(create) {}

    HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) override;
    HRESULT LockServer(LONG lock) override;

private:
    TCreate FCreate;
};
