// The other process of the round-trip test: serves a class whose CreateInstance makes an echo
// object of the interface asked for. Started by activation ("-Embedding"); quits once no echo
// object has lived for a few seconds.

#include "Com.h"
#include "ComObject.h"
#include "TessivoRoundTrip.h"

#include <QElapsedTimer>

#include <poll.h>

namespace {

constexpr CLSID CLSID_TessivoRoundTrip = MakeGuid("{6E1C7A52-3B8D-4F09-A2C4-5D7E9F1B3C01}");

class EchoFactory final : public TComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return roundtrip::CreateEcho(iid, object);
    }
    HRESULT LockServer(LONG) override { return S_OK; }
};

} // namespace

int main()
{
    CoInitialize();
    ComPtr<IClassFactory> factory;
    CreateComObject<EchoFactory>(IClassFactory::Iid, factory.OutVoid());
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_TessivoRoundTrip, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie)))
        return 1;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 4000) {
        pollfd p{CoApartmentDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 100);
        CoDispatchApartment();
        if (ModuleLockCount() > 1) // more than the factory
            idle.restart();
    }
    CoRevokeClassObject(cookie);
    factory = nullptr;
    CoUninitialize();
    return 0;
}
