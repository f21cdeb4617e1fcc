/*
 * Writes and removes what COM needs to find the listener: its class, its two program ids and its
 * proxy/stub library. Registering goes from the class to the program ids to the library, and
 * unregistering takes the AppID entry, the class and then the library. Registry exceptions and
 * failed HRESULTs both come back to the caller as a readable text, with an empty string for
 * success.
 */
#include "Registration.h"

#include "Com.h"
#include "ComRegistry.h"
#include "HarwickIdentity.h"
#include "Registry.h"

#include <QFileInfo>

#include <exception>

namespace listener {

namespace {

QString ErrorText(HRESULT hr)
{
    // The unsigned cast keeps a failure code, which is negative as an HRESULT, at eight plain
    // digits: E_FAIL gives 0x80004005.
    return QStringLiteral("0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
}

void WriteProgIdKey(TRegistry &registry, const char *progId)
{
    registry.OpenKey(QLatin1Char('\\') + QLatin1String(progId), true);
    registry.WriteString(QString(), QLatin1String(kProductTitle));
    registry.CloseKey();
}

} // namespace

QString ProxyStubLibraryBeside(const QString &program)
{
    return QFileInfo(program).absolutePath() + QStringLiteral("/libTessivo.so");
}

// Catches nothing itself; UnregisterListener calls it inside its try block.
void RemoveServiceEntry()
{
    TRegistry registry(TRegistry::ClassesFileName());
    registry.SetRootKey(TRootKey::HKEY_CLASSES_ROOT);
    const QString key = QStringLiteral("\\AppID\\") + GuidToString(APPID_Harwick);
    if (registry.KeyExists(key))
        registry.DeleteKey(key);
}

QString RegisterListener(const QString &program, const QString &proxyStubLibrary)
{
    try {
        com::TClassRegistration r;
        r.Clsid = CLSID_CoHarwick;
        r.Description = QLatin1String(kProductTitle);
        // The entry is read by processes with other working directories, so a relative path would
        // not lead back to the program.
        r.LocalServer = QFileInfo(program).absoluteFilePath();
        r.ProgId = QLatin1String(kProgId);
        r.VersionIndependentProgId = QLatin1String(kVersionIndependentProgId);
        r.AppId = APPID_Harwick;
        com::RegisterComClass(r);
        TRegistry registry(TRegistry::ClassesFileName());
        registry.SetRootKey(TRootKey::HKEY_CLASSES_ROOT);
        WriteProgIdKey(registry, kProgId);
        WriteProgIdKey(registry, kVersionIndependentProgId);
    } catch (const std::exception &error) {
        // Both values go into one arg call, so a percent sign in the file name is not taken for a
        // place marker.
        return QStringLiteral("Cannot write the class registry %1: %2")
            .arg(TRegistry::ClassesFileName(), QString::fromLocal8Bit(error.what()));
    }
    // This step reports by HRESULT and not by exception. When it fails, the class entries written
    // above stay.
    const HRESULT hr = RegisterServerLibrary(proxyStubLibrary);
    if (FAILED(hr))
        return QStringLiteral("Cannot register %1 (%2)").arg(proxyStubLibrary, ErrorText(hr));
    return QString();
}

QString UnregisterListener(const QString &proxyStubLibrary)
{
    try {
        RemoveServiceEntry();
        com::UnregisterComClass(CLSID_CoHarwick);
    } catch (const std::exception &error) {
        return QStringLiteral("Cannot write the class registry %1: %2")
            .arg(TRegistry::ClassesFileName(), QString::fromLocal8Bit(error.what()));
    }
    // A library that is gone leaves nothing of its own to remove.
    if (QFileInfo::exists(proxyStubLibrary)) {
        const HRESULT hr = UnregisterServerLibrary(proxyStubLibrary);
        if (FAILED(hr))
            return QStringLiteral("Cannot unregister %1 (%2)").arg(proxyStubLibrary, ErrorText(hr));
    }
    return QString();
}

} // namespace listener
