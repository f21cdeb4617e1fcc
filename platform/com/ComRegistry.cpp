#include "ComRegistry.h"

#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace com {
namespace {

const QString kClsid = QStringLiteral("CLSID");

QString ClassKey(REFCLSID clsid) { return QStringLiteral("\\CLSID\\") + GuidToString(clsid); }

// Owned by this user, not writable by group or others, and not a link.
bool PrivatePath(const QString &path, bool mustExist)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return !mustExist && errno == ENOENT;
    if (S_ISLNK(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A registry whose root is the class registry file.
struct TClassesRoot : TRegistry {
    TClassesRoot() : TRegistry(TRegistry::ClassesFileName()) { SetRootKey(TRootKey::HKEY_CLASSES_ROOT); }
};

QString DefaultOf(const QString &key)
{
    if (!ClassRegistryTrusted())
        return {};
    TClassesRoot registry;
    if (!registry.OpenKeyReadOnly(key))
        return {};
    return registry.ReadString(QString());
}

void WriteDefault(TRegistry &registry, const QString &key, const QString &value)
{
    registry.OpenKey(key, true);
    registry.WriteString(QString(), value);
    registry.CloseKey();
}

void EnsureFolder()
{
    const QString folder = QFileInfo(TRegistry::ClassesFileName()).path();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

} // namespace

bool ClassRegistryTrusted()
{
    const QString file = TRegistry::ClassesFileName();
    return PrivatePath(QFileInfo(file).path(), false) && PrivatePath(file, false);
}

void RegisterComClass(const TClassRegistration &r)
{
    EnsureFolder();
    UnregisterComClass(r.Clsid);
    TClassesRoot registry;
    const QString key = ClassKey(r.Clsid);
    WriteDefault(registry, key, r.Description);
    if (!(r.AppId == GUID_NULL)) {
        registry.OpenKey(key, true);
        registry.WriteString(QStringLiteral("AppID"), GuidToString(r.AppId));
        registry.CloseKey();
    }
    if (!r.InprocServer.isEmpty())
        WriteDefault(registry, key + QStringLiteral("\\InprocServer32"), r.InprocServer);
    if (!r.LocalServer.isEmpty())
        WriteDefault(registry, key + QStringLiteral("\\LocalServer32"), r.LocalServer);
    if (!r.ProgId.isEmpty()) {
        WriteDefault(registry, key + QStringLiteral("\\ProgID"), r.ProgId);
        WriteDefault(registry, QLatin1Char('\\') + r.ProgId + QStringLiteral("\\CLSID"), GuidToString(r.Clsid));
    }
    if (!r.VersionIndependentProgId.isEmpty()) {
        WriteDefault(registry, key + QStringLiteral("\\VersionIndependentProgID"), r.VersionIndependentProgId);
        WriteDefault(registry, QLatin1Char('\\') + r.VersionIndependentProgId + QStringLiteral("\\CLSID"),
                     GuidToString(r.Clsid));
    }
    for (const CATID &catid : r.Categories)
        registry.OpenKey(key + QStringLiteral("\\Implemented Categories\\") + GuidToString(catid), true);
}

void UnregisterComClass(REFCLSID clsid)
{
    TClassesRoot registry;
    const QString key = ClassKey(clsid);
    const QString clsidText = GuidToString(clsid);
    for (const QString &name : {QStringLiteral("\\ProgID"), QStringLiteral("\\VersionIndependentProgID")}) {
        if (!registry.OpenKeyReadOnly(key + name))
            continue;
        const QString progId = registry.ReadString(QString());
        registry.CloseKey();
        if (progId.isEmpty() || progId.contains(QLatin1Char('\\')))
            continue;
        if (registry.OpenKeyReadOnly(QLatin1Char('\\') + progId + QStringLiteral("\\CLSID"))) {
            const bool ours = registry.ReadString(QString()).compare(clsidText, Qt::CaseInsensitive) == 0;
            registry.CloseKey();
            if (ours)
                registry.DeleteKey(QLatin1Char('\\') + progId);
        }
    }
    registry.DeleteKey(key);
}

QString InprocServerOf(REFCLSID clsid) { return DefaultOf(ClassKey(clsid) + QStringLiteral("\\InprocServer32")); }
QString LocalServerOf(REFCLSID clsid) { return DefaultOf(ClassKey(clsid) + QStringLiteral("\\LocalServer32")); }
QString ClassDescriptionOf(REFCLSID clsid) { return DefaultOf(ClassKey(clsid)); }

bool ClsidFromProgId(const QString &progId, CLSID &clsid)
{
    if (progId.isEmpty() || progId.contains(QLatin1Char('\\')))
        return false;
    return GuidFromString(DefaultOf(QLatin1Char('\\') + progId + QStringLiteral("\\CLSID")), clsid);
}

QList<CLSID> ClassesOfCategory(REFCLSID catid)
{
    QList<CLSID> result;
    if (!ClassRegistryTrusted())
        return result;
    TClassesRoot registry;
    if (!registry.OpenKeyReadOnly(QStringLiteral("\\CLSID")))
        return result;
    const QStringList classes = registry.GetKeyNames();
    const QString category = GuidToString(catid);
    for (const QString &name : classes) {
        CLSID clsid;
        if (!GuidFromString(name, clsid))
            continue;
        if (registry.KeyExists(QStringLiteral("\\CLSID\\") + name + QStringLiteral("\\Implemented Categories\\") +
                               category))
            result << clsid;
    }
    return result;
}

void RegisterProxyStub(REFIID iid, const QString &interfaceName, REFCLSID proxyStubClsid)
{
    EnsureFolder();
    TClassesRoot registry;
    const QString key = QStringLiteral("\\Interface\\") + GuidToString(iid);
    WriteDefault(registry, key, interfaceName);
    WriteDefault(registry, key + QStringLiteral("\\ProxyStubClsid32"), GuidToString(proxyStubClsid));
}

void UnregisterProxyStub(REFIID iid)
{
    TClassesRoot registry;
    registry.DeleteKey(QStringLiteral("\\Interface\\") + GuidToString(iid));
}

CLSID ProxyStubOf(REFIID iid)
{
    CLSID clsid;
    if (!GuidFromString(DefaultOf(QStringLiteral("\\Interface\\") + GuidToString(iid) + QStringLiteral("\\ProxyStubClsid32")),
                        clsid))
        return GUID_NULL;
    return clsid;
}

} // namespace com
