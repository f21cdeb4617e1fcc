#pragma once
// What generated proxies and stubs stand on: the wire form of values, and the two faces of the
// channel they call. Everything here is inline or abstract, so a proxy/stub library needs nothing
// of the host but these declarations (host and libraries come from one compiler).
//
// Wire form, in host byte order (both ends run on one machine): long, unsigned long and enum as
// 32 bits; hyper as 64 bits; GUID as its 16 bytes; BSTR as a 32-bit character count (0xFFFFFFFF
// for a null BSTR) followed by its UTF-16 units; an interface pointer as a reference written by
// the channel; a structure as its members in order.

#include "Bstr.h"
#include "Unknown.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace com {

class TWireWriter;
class TWireReader;

// The channel as marshalling code sees it: writes and reads interface references.
class IMarshalContext {
public:
    // Writes a reference to `object` (null allowed) as interface `iid`.
    virtual void WriteInterface(TWireWriter &writer, REFIID iid, IUnknown *object) = 0;
    // Reads a reference into `*object` (with a reference the caller owns; null for a null one).
    virtual HRESULT ReadInterface(TWireReader &reader, REFIID iid, void **object) = 0;

protected:
    ~IMarshalContext() = default;
};

class TWireWriter {
public:
    explicit TWireWriter(IMarshalContext *context = nullptr) : FContext(context) {}

    void Raw(const void *data, std::size_t size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        FBytes.insert(FBytes.end(), bytes, bytes + size);
    }
    void Long(LONG v) { Raw(&v, sizeof v); }
    void ULong(ULONG v) { Raw(&v, sizeof v); }
    void Hyper(hyper v) { Raw(&v, sizeof v); }
    void Guid(const GUID &v) { Raw(&v, sizeof v); }
    void Bstr(const OLECHAR *v)
    {
        if (!v) {
            ULong(0xFFFFFFFFu);
            return;
        }
        const ULONG length = SysStringLen(v);
        ULong(length);
        Raw(v, std::size_t(length) * 2);
    }
    void Interface(REFIID iid, IUnknown *object)
    {
        if (FContext)
            FContext->WriteInterface(*this, iid, object);
        else
            FUnmarshallable = true;
    }

    std::vector<unsigned char> &Bytes() { return FBytes; }
    IMarshalContext *Context() const { return FContext; }
    // An interface pointer was written where no channel takes it.
    bool Unmarshallable() const { return FUnmarshallable; }

private:
    std::vector<unsigned char> FBytes;
    IMarshalContext *FContext;
    bool FUnmarshallable = false;
};

// Reads what a TWireWriter wrote. Reading past the end, or a count larger than what is left, makes
// the reader bad and answers zero values from then on.
class TWireReader {
public:
    TWireReader(const unsigned char *data, std::size_t size, IMarshalContext *context = nullptr)
        : FPos(data), FEnd(data + size), FContext(context)
    {
    }

    bool Raw(void *out, std::size_t size)
    {
        if (FBad || std::size_t(FEnd - FPos) < size) {
            FBad = true;
            std::memset(out, 0, size);
            return false;
        }
        std::memcpy(out, FPos, size);
        FPos += size;
        return true;
    }
    LONG Long()
    {
        LONG v;
        Raw(&v, sizeof v);
        return v;
    }
    ULONG ULong()
    {
        ULONG v;
        Raw(&v, sizeof v);
        return v;
    }
    hyper Hyper()
    {
        hyper v;
        Raw(&v, sizeof v);
        return v;
    }
    GUID Guid()
    {
        GUID v;
        Raw(&v, sizeof v);
        return v;
    }
    // A new BSTR the caller owns.
    BSTR Bstr()
    {
        const ULONG length = ULong();
        if (FBad || length == 0xFFFFFFFFu)
            return nullptr;
        if (std::size_t(FEnd - FPos) / 2 < length) {
            FBad = true;
            return nullptr;
        }
        // Copied straight from the buffer (SysAllocStringLen copies bytewise, so alignment is no matter).
        BSTR text = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(static_cast<const void *>(FPos)), length);
        FPos += std::size_t(length) * 2;
        return text;
    }
    void Interface(REFIID iid, void **object)
    {
        *object = nullptr;
        if (FBad)
            return;
        if (!FContext || FAILED(FContext->ReadInterface(*this, iid, object)))
            FBad = true;
    }

    bool Bad() const { return FBad; }
    void SetBad() { FBad = true; }
    bool AtEnd() const { return FPos == FEnd; }
    IMarshalContext *Context() const { return FContext; }

private:
    const unsigned char *FPos;
    const unsigned char *FEnd;
    IMarshalContext *FContext;
    bool FBad = false;
};

// The channel as an interface proxy sees it: the object's reference count and identity, and the
// call itself.
class IProxyChannel {
public:
    virtual HRESULT ProxyQueryInterface(REFIID iid, void **object) = 0;
    virtual ULONG ProxyAddRef() = 0;
    virtual ULONG ProxyRelease() = 0;
    // A writer for the [in] values of a call of method `method` of interface `iid`.
    virtual TWireWriter BeginCall() = 0;
    // Sends the call and waits for its answer (serving calls into this thread meanwhile). On a
    // success `*reply` reads the [out] values until EndCall. A method without [out] values passes
    // no `reply`; its call may then be sent without waiting (see TCallBatch).
    virtual HRESULT Invoke(REFIID iid, ULONG method, TWireWriter &in, TWireReader **reply) = 0;
    virtual void EndCall(TWireReader *reply) = 0;

protected:
    ~IProxyChannel() = default;
};

// Calls method `method` of `object` (an interface pointer of the stub's interface) with the values
// read from `in`, writing the [out] values to `out` on success.
using TStubInvoke = HRESULT (*)(void *object, ULONG method, TWireReader &in, TWireWriter &out);
// A proxy of the interface over `channel`; the pointer returned is the interface pointer.
using TProxyCreate = void *(*)(IProxyChannel *channel);
using TProxyDestroy = void (*)(void *proxy);

struct TProxyStubEntry {
    const IID *Iid;
    const char *Name;
    ULONG Methods; // slots, the three of IUnknown included
    TProxyCreate CreateProxy;
    TProxyDestroy DestroyProxy;
    TStubInvoke Invoke;
};

struct TProxyStubTable {
    const TProxyStubEntry *Entries;
    std::size_t Count;
};

} // namespace com
