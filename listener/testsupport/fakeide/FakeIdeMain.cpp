// The fake IDE as a local server: started by activation, serves its classes on the main thread
// and quits a few seconds after its last object went.

#include "FakeIde.h"

#include "ComObject.h"

#include <QElapsedTimer>

int main()
{
    CoInitialize();
    const struct {
        CLSID Clsid;
        TClassFactory::TCreate Create;
    } classes[] = {{fakeide::CLSID_FakeIde, &fakeide::CreateSite2},
                   {fakeide::CLSID_FakeIdeSiteOnly, &fakeide::CreateSiteOnly},
                   // Last: a test that reached the control finds every site class of this process
                   // served. (A site class not yet served would have a session start an IDE of
                   // its own, one the test does not control.)
                   {fakeide::CLSID_FakeIdeControl, &fakeide::CreateControl}};
    std::vector<DWORD> cookies;
    std::vector<ComPtr<IClassFactory>> factories;
    for (const auto &c : classes) {
        ComPtr<IClassFactory> factory;
        *factory.Out() = new TClassFactory(c.Create);
        factory->AddRef();
        DWORD cookie = 0;
        if (FAILED(CoRegisterClassObject(c.Clsid, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
            return 1;
        cookies.push_back(cookie);
        factories.push_back(factory);
    }
    const long factoriesOnly = ModuleLockCount();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 4000) {
        CoDispatchApartment(100);
        if (ModuleLockCount() > factoriesOnly)
            idle.restart();
    }
    for (DWORD cookie : cookies)
        CoRevokeClassObject(cookie);
    factories.clear();
    CoUninitialize();
    return 0;
}
