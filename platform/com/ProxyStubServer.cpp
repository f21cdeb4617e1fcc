/*
 * Ties each interface of a table to one proxy/stub class in the registry and undoes it, with
 * exceptions turned into E_FAIL.
 */
#include "ProxyStubServer.h"

#include "ComRegistry.h"

HRESULT ProxyStubRegister(REFCLSID clsid, const com::TProxyStubTable &table, const void *anchor) noexcept
{
    return ComGuard([&] {
        const QString path = LibraryPathOf(anchor);
        // Checked before anything is written, so a failed path lookup leaves the registry as it
        // was.
        if (path.isEmpty())
            return SELFREG_E_CLASS;
        com::TClassRegistration r;
        r.Clsid = clsid;
        r.Description = QStringLiteral("PSFactoryBuffer");
        r.InprocServer = path;
        com::RegisterComClass(r);
        for (std::size_t i = 0; i < table.Count; ++i)
            com::RegisterProxyStub(*table.Entries[i].Iid, QString::fromLatin1(table.Entries[i].Name), clsid);
        return S_OK;
    });
}

HRESULT ProxyStubUnregister(REFCLSID clsid, const com::TProxyStubTable &table) noexcept
{
    return ComGuard([&] {
        for (std::size_t i = 0; i < table.Count; ++i) {
            // An interface since registered to another class keeps that entry; only those still
            // naming `clsid` are removed.
            if (com::ProxyStubOf(*table.Entries[i].Iid) == clsid)
                com::UnregisterProxyStub(*table.Entries[i].Iid);
        }
        com::UnregisterComClass(clsid);
        return S_OK;
    });
}
