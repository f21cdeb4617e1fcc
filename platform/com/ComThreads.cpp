// The calls of the layer that reach into the channel: disconnecting an object, cancelling and
// serving a thread's calls, and handing interfaces from one thread's apartment to another's.
#include "Apartment.h"
#include "Channel.h"
#include "Com.h"
#include "ComObject.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

HRESULT CoDisconnectObject(IUnknown *object, DWORD)
{
    if (!object)
        return E_INVALIDARG;
    IUnknown *identity = nullptr;
    if (FAILED(object->QueryInterface(IUnknown::Iid, reinterpret_cast<void **>(&identity))))
        return E_INVALIDARG;
    // Any interface of the object may be passed in, but its IUnknown is the one pointer that
    // stands for it. The reference held here keeps the object alive while the channel drops its
    // own.
    com::DisconnectObject(identity);
    identity->Release();
    return S_OK;
}

DWORD CoGetCurrentThreadId() { return DWORD(::syscall(SYS_gettid)); }

HRESULT CoCancelCall(DWORD threadId)
{
    // The apartment belongs to another thread, so lookup and Cancel share one hold of the lock.
    std::lock_guard lock(com::ChannelMutex());
    com::TApartment *apartment = com::TApartment::OfThread(pid_t(threadId));
    if (!apartment)
        return E_INVALIDARG;
    return apartment->Cancel() ? S_OK : E_FAIL;
}

int CoApartmentDescriptor()
{
    com::TApartment *apartment = com::TApartment::Current();
    return apartment ? apartment->Descriptor() : -1;
}

void CoDispatchApartment(int waitMs)
{
    if (com::TApartment *apartment = com::TApartment::Current())
        apartment->DispatchOnce(std::max(waitMs, 0));
}

// --- handing interfaces to other threads ---

namespace {

class TMarshalStream : public TComObject<IMarshalStream> {
public:
    ~TMarshalStream() override
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    ComPtr<IUnknown> Proxy; // a proxy handed over as it is
    int FFd = -1;           // else: the other end of a pair whose first end exported the object
    com::TBytes Reference;
    IID Iid;
};

} // namespace

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown *object, IMarshalStream **stream)
{
    if (!object || !stream)
        return E_POINTER;
    *stream = nullptr;
    com::TApartment *apartment = com::TApartment::Current();
    if (!apartment)
        return CO_E_NOTINITIALIZED;
    auto *result = new TMarshalStream;
    // The count starts at 0; this reference is the one the caller receives, and on failure Release
    // destroys the stream.
    result->AddRef();
    result->Iid = iid;
    void *manager = nullptr;
    if (SUCCEEDED(object->QueryInterface(com::IID_ProxyManager, &manager))) {
        static_cast<com::TProxyManager *>(manager)->ProxyRelease();
        result->Proxy = object;
    } else {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            result->Release();
            return E_OUTOFMEMORY;
        }
        // The near end belongs to this thread's apartment, where calls on the object have to run;
        // the encoded reference travels in the stream, not through the socket.
        auto near = std::make_shared<com::TConnection>(fds[0], apartment);
        apartment->AddConnection(near);
        com::TWireWriter writer(near.get());
        writer.Interface(iid, object);
        result->Reference = std::move(writer.Bytes());
        result->FFd = fds[1];
    }
    *stream = result;
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(IMarshalStream *stream, REFIID iid, void **object)
{
    if (!stream || !object)
        return E_POINTER;
    *object = nullptr;
    com::TApartment *apartment = com::TApartment::Current();
    HRESULT hr = CO_E_NOTINITIALIZED;
    // The cast is unchecked: the stream must come from CoMarshalInterThreadInterfaceInStream. Past
    // the null test it is released on success and failure alike, so the caller must not use it
    // again.
    auto *ours = static_cast<TMarshalStream *>(stream);
    if (apartment && ours->Proxy) {
        hr = ours->Proxy->QueryInterface(iid, object);
    } else if (apartment && ours->FFd >= 0) {
        // The connection takes the descriptor over; the -1 left behind keeps the stream's
        // destructor from closing it.
        auto far = std::make_shared<com::TConnection>(std::exchange(ours->FFd, -1), apartment);
        apartment->AddConnection(far);
        com::TWireReader reader(ours->Reference.data(), ours->Reference.size(), far.get());
        hr = far->ReadInterface(reader, ours->Iid, object);
        // The reference was written for the interface named when marshalling, so it is read as
        // that one and another `iid` is asked of the result.
        if (SUCCEEDED(hr) && !(iid == ours->Iid)) {
            IUnknown *first = static_cast<IUnknown *>(*object);
            *object = nullptr;
            hr = first->QueryInterface(iid, object);
            first->Release();
        }
        // Without an interface to hand out, nothing would use this connection, so it is broken
        // here.
        if (FAILED(hr) || !*object)
            far->Break();
    }
    stream->Release();
    return hr;
}
