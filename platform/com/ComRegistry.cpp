/*
 * Stores classes, program ids and proxy/stub links as keys of the class registry file, and looks
 * them up again. Whatever opens the file does so through its own TClassesRoot, which checks the
 * file and its folder first. Lookups ask MayRead beforehand, so distrust gives them an empty
 * answer and a warning, while the functions that write let EFileError reach their caller. The text
 * of the last warning is the only state kept between calls.
 */
#include "ComRegistry.h"

#include "Registry.h"

#include "Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace com {
namespace {

const QString kClsid = QStringLiteral("CLSID");

QString ClassKey(REFCLSID clsid) { return QStringLiteral("\\CLSID\\") + GuidToString(clsid); }

// Why a path is not private to this user (owned by another, writable by group or others, a
// link); empty when it is, or when it does not exist.
QString NotPrivate(const QString &path)
{
    struct stat st {};
    // lstat looks at a link itself, where stat would follow it and hide it from the test below. Of
    // the errors only ENOENT passes, so that a first registration can create the path; others
    // count as distrust.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (st.st_uid != ::getuid())
        return QStringLiteral("it belongs to user id %1").arg(st.st_uid);
    // The mask drops the file type bits: st_mode 0100620 & 07777 is 0620, which lacks the 0002 bit
    // but has 0020, so the group reason below is given. With 0666 both bits are set and this wider
    // reason wins.
    if (st.st_mode & S_IWOTH)
        return QStringLiteral("anyone may write it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (st.st_mode & S_IWGRP)
        return QStringLiteral("its group may write it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

// Says once per reason why the registry is not read.
void ReportDistrust(const QString &reason)
{
    static std::mutex lock;
    // Only the latest reason is remembered: repeats stay silent, but reasons A, B, A give three
    // warnings.
    static QString last;
    std::lock_guard guard(lock);
    if (reason == last)
        return;
    last = reason;
    qWarning("%s", qPrintable(reason));
}

// A registry whose root is the class registry file. The file is only read (and so parsed) once
// its folder and it have been found private: it decides what gets loaded and started.
struct TClassesRoot : TRegistry {
    // The check runs while the base's argument is evaluated, so a throw comes before TRegistry is
    // constructed.
    TClassesRoot() : TRegistry(CheckedFileName()) { SetRootKey(TRootKey::HKEY_CLASSES_ROOT); }
    static QString CheckedFileName()
    {
        const QString why = ClassRegistryDistrust();
        if (!why.isEmpty())
            throw EFileError(why);
        return TRegistry::ClassesFileName();
    }
};

// False (with the reason said) when the registry may not be read.
bool MayRead()
{
    const QString why = ClassRegistryDistrust();
    if (why.isEmpty())
        return true;
    ReportDistrust(why);
    return false;
}

QString DefaultOf(const QString &key)
{
    if (!MayRead())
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
    // Only a folder made here gets mode 0700; an existing one keeps its mode and is judged by
    // NotPrivate. Without the chmod, a umask of 002 would leave 0775, which NotPrivate refuses.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

} // namespace

QString ClassRegistryDistrust()
{
    const QString file = TRegistry::ClassesFileName();
    const QString folder = QFileInfo(file).path();
    // The folder counts as much as the file, since whoever can write a folder can replace the
    // files in it whatever their own modes.
    if (const QString why = NotPrivate(folder); !why.isEmpty())
        return QStringLiteral("The class registry %1 is not used: %2 (its folder %3)").arg(file, why, folder);
    if (const QString why = NotPrivate(file); !why.isEmpty())
        return QStringLiteral("The class registry %1 is not used: %2").arg(file, why);
    return {};
}

bool ClassRegistryTrusted() { return ClassRegistryDistrust().isEmpty(); }

void RegisterComClass(const TClassRegistration &r)
{
    EnsureFolder();
    // Clears the earlier keys first, so a field left empty now does not keep its old value, and
    // old program ids are found while the class key still names them.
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
    // The link is written in both directions: ClsidFromProgId follows the one from the program id,
    // UnregisterComClass the one from the class.
    if (!r.ProgId.isEmpty()) {
        WriteDefault(registry, key + QStringLiteral("\\ProgID"), r.ProgId);
        WriteDefault(registry, QLatin1Char('\\') + r.ProgId + QStringLiteral("\\CLSID"), GuidToString(r.Clsid));
    }
    if (!r.VersionIndependentProgId.isEmpty()) {
        WriteDefault(registry, key + QStringLiteral("\\VersionIndependentProgID"), r.VersionIndependentProgId);
        WriteDefault(registry, QLatin1Char('\\') + r.VersionIndependentProgId + QStringLiteral("\\CLSID"),
                     GuidToString(r.Clsid));
    }
    // A category has no value; the existence of its key is what ClassesOfCategory tests.
    for (const CATID &catid : r.Categories)
        registry.OpenKey(key + QStringLiteral("\\Implemented Categories\\") + GuidToString(catid), true);
}

void UnregisterComClass(REFCLSID clsid)
{
    TClassesRoot registry;
    const QString key = ClassKey(clsid);
    const QString clsidText = GuidToString(clsid);
    // The program ids are read from below the class key, so this loop has to come before that key
    // is deleted.
    for (const QString &name : {QStringLiteral("\\ProgID"), QStringLiteral("\\VersionIndependentProgID")}) {
        if (!registry.OpenKeyReadOnly(key + name))
            continue;
        const QString progId = registry.ReadString(QString());
        registry.CloseKey();
        // An empty id would turn the path to delete into the bare root, and one with a backslash
        // would lead to a key further down.
        if (progId.isEmpty() || progId.contains(QLatin1Char('\\')))
            continue;
        if (registry.OpenKeyReadOnly(QLatin1Char('\\') + progId + QStringLiteral("\\CLSID"))) {
            // Another class may have taken over the program id since; its key then stays.
            // Hexadecimal digits may be in either case, hence the comparison.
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
    // A missing key or an untrusted registry reads as empty text, which GuidFromString refuses, so
    // `clsid` keeps its value.
    return GuidFromString(DefaultOf(QLatin1Char('\\') + progId + QStringLiteral("\\CLSID")), clsid);
}

QList<CLSID> ClassesOfCategory(REFCLSID catid)
{
    QList<CLSID> result;
    if (!MayRead())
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
