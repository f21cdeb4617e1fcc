/*
 * Carries out the entry points of an in-process server from the library's class table. Class
 * requests scan the table for the CLSID and get a factory built around that row's Create;
 * registration walks the same table, writing each row with the library's own path, and
 * unregistration removes by CLSID alone.
 */
#include "InprocServer.h"

#include "ComRegistry.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

HRESULT ServerGetClassObject(const TServerClass *classes, std::size_t count, REFCLSID clsid, REFIID iid,
                             void **object) noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return ComGuard([&] {
        for (std::size_t i = 0; i < count; ++i) {
            if (classes[i].Clsid == clsid)
                return CreateComObject<TClassFactory>(iid, object, classes[i].Create);
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

// S_FALSE also passes SUCCEEDED, so a caller has to compare with S_OK.
HRESULT ServerCanUnloadNow() noexcept { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

QString LibraryPathOf(const void *anchor)
{
    Dl_info info{};
    if (!::dladdr(anchor, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    // canonicalFilePath resolves links and is empty for a file that no longer exists, which
    // ServerRegister turns into SELFREG_E_CLASS.
    const QString path = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    return path;
}

HRESULT ServerRegister(const TServerClass *classes, std::size_t count, const void *anchor) noexcept
{
    return ComGuard([&] {
        // Resolved before the loop, so without a path no class is registered.
        const QString path = LibraryPathOf(anchor);
        if (path.isEmpty())
            return SELFREG_E_CLASS;
        for (std::size_t i = 0; i < count; ++i) {
            com::TClassRegistration r;
            r.Clsid = classes[i].Clsid;
            r.Description = QString::fromUtf8(classes[i].Description ? classes[i].Description : "");
            r.InprocServer = path;
            r.ProgId = QString::fromUtf8(classes[i].ProgId ? classes[i].ProgId : "");
            r.VersionIndependentProgId =
                QString::fromUtf8(classes[i].VersionIndependentProgId ? classes[i].VersionIndependentProgId : "");
            com::RegisterComClass(r);
        }
        return S_OK;
    });
}

HRESULT ServerUnregister(const TServerClass *classes, std::size_t count) noexcept
{
    return ComGuard([&] {
        for (std::size_t i = 0; i < count; ++i)
            com::UnregisterComClass(classes[i].Clsid);
        return S_OK;
    });
}
