#pragma once
// An owning pointer to an interface: holds one reference and releases it when it goes.

#include "Unknown.h"

#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to `p`.
    ComPtr(T *p) : FPtr(p)
    {
        if (FPtr)
            FPtr->AddRef();
    }
    ComPtr(const ComPtr &other) : ComPtr(other.FPtr) {}
    ComPtr(ComPtr &&other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr &operator=(const ComPtr &other)
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr &operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    // Takes over a reference the caller owns (as an [out] argument gives one).
    static ComPtr Attach(T *p)
    {
        ComPtr result;
        result.FPtr = p;
        return result;
    }
    // Gives up the reference without releasing it.
    T *Detach() { return std::exchange(FPtr, nullptr); }

    void Reset()
    {
        if (T *p = std::exchange(FPtr, nullptr))
            p->Release();
    }
    void Swap(ComPtr &other) noexcept { std::swap(FPtr, other.FPtr); }

    T *Get() const { return FPtr; }
    T *operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

    // For an [out] argument: releases what is held and answers the place to write the new pointer.
    T **Out()
    {
        Reset();
        return &FPtr;
    }
    void **OutVoid() { return reinterpret_cast<void **>(Out()); }

    // Asks the object for interface `U`; a null result on failure.
    template <class U>
    ComPtr<U> As(HRESULT *result = nullptr) const
    {
        ComPtr<U> other;
        HRESULT hr = FPtr ? FPtr->QueryInterface(U::Iid, other.OutVoid()) : E_POINTER;
        if (result)
            *result = hr;
        return other;
    }

    friend bool operator==(const ComPtr &a, const ComPtr &b) { return a.FPtr == b.FPtr; }

private:
    T *FPtr = nullptr;
};
