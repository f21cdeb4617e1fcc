#pragma once
// The channel's objects: exported objects (held once per importing connection) and proxy
// managers (one per imported object and connection, with one interface proxy per interface).

#include "Apartment.h"
#include "Marshal.h"

#include <memory>

namespace com {

enum TMessage : std::uint8_t { msgCall = 1, msgReply = 2, msgRelease = 3, msgHello = 4, msgActivate = 5 };

// A new connection to a class's socket begins with the client's activation request, msgActivate
// {kind, iid}, answered by msgHello {HRESULT, interface}. The server makes an instance before it
// answers, so one that ends when unused cannot end between handing out its class object and
// being asked for an object.
enum TActivation : std::uint32_t { actClassObject = 0, actInstance = 1 };

// What QueryInterface of a proxy answers for this identifier: its TProxyManager (with a reference).
constexpr IID IID_ProxyManager = MakeGuid("{5B8E3F40-2C1A-4D7B-9E55-0A7C3D9B1F20}");

// The proxies and stubs of an interface: built in, or from its registered proxy/stub library.
const TProxyStubEntry *FindProxyStub(REFIID iid);

// Drops every reference that other connections hold on the object `identity` (its IUnknown).
void DisconnectObject(IUnknown *identity);

class TProxyManager final : public IProxyChannel {
public:
    TProxyManager(std::shared_ptr<TConnection> connection, std::uint64_t remoteId);

    HRESULT ProxyQueryInterface(REFIID iid, void **object) override;
    ULONG ProxyAddRef() override;
    ULONG ProxyRelease() override;
    TWireWriter BeginCall() override;
    HRESULT Invoke(REFIID iid, ULONG method, TWireWriter &in, TWireReader **reply) override;
    void EndCall(TWireReader *reply) override;

    // The interface `iid` of a reference that arrived as `sentIid`.
    HRESULT InterfaceOf(REFIID iid, REFIID sentIid, void **object);

    const std::shared_ptr<TConnection> &Connection() const { return FConnection; }
    std::uint64_t RemoteId() const { return FRemoteId; }
    // Under the channel lock: references the peer counted for this process.
    ULONG RemoteRefs = 0;

private:
    class TIdentity final : public IUnknown {
    public:
        explicit TIdentity(TProxyManager *manager) : FManager(manager) {}
        HRESULT QueryInterface(REFIID iid, void **object) override { return FManager->ProxyQueryInterface(iid, object); }
        ULONG AddRef() override { return FManager->ProxyAddRef(); }
        ULONG Release() override { return FManager->ProxyRelease(); }

    private:
        TProxyManager *FManager;
    };
    struct TFace {
        IID Iid;
        const TProxyStubEntry *Entry;
        void *Proxy;
    };

    ~TProxyManager();
    HRESULT LocalFace(REFIID iid, void **object);

    std::shared_ptr<TConnection> FConnection;
    std::uint64_t FRemoteId;
    std::atomic<ULONG> FLocal{0};
    TIdentity FIdentity{this};
    std::mutex FFacesMutex;
    std::vector<TFace> FFaces;
    std::vector<IID> FRefused;
};

} // namespace com
