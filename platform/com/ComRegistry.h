#pragma once
// The class registry: the HKEY_CLASSES_ROOT keys of our programs, in TRegistry::ClassesFileName().
//
//   CLSID\{clsid}                        default: description; "AppID" = {appid}
//   CLSID\{clsid}\InprocServer32         default: absolute path of the server library
//   CLSID\{clsid}\LocalServer32          default: absolute path of the server program
//   CLSID\{clsid}\ProgID                 default: the program id
//   CLSID\{clsid}\VersionIndependentProgID
//   CLSID\{clsid}\Implemented Categories\{catid}
//   <ProgID>\CLSID                       default: {clsid}
//   Interface\{iid}                      default: interface name
//   Interface\{iid}\ProxyStubClsid32     default: {clsid of the proxy/stub library}
//
// The file decides what gets loaded and started, so it is only believed when neither it nor its
// folder can be written by anyone but the user (and neither is a link): an untrusted registry
// reads as one where nothing is registered (and is not even parsed), the reason is logged, and
// writing to it fails with that reason.

#include "Guid.h"
#include "HResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace com {

struct TClassRegistration {
    CLSID Clsid;
    QString Description;
    QString InprocServer; // absolute path of a shared library, or empty
    QString LocalServer;  // absolute path of a program, or empty
    QString ProgId;       // "Name.Class.1", or empty
    QString VersionIndependentProgId;
    GUID AppId = GUID_NULL;
    QList<CATID> Categories;
};

// Is the class registry file (and its folder) one we may believe?
bool ClassRegistryTrusted();
// Why it is not ("The class registry ... is not used: its group may write it (mode 0620)"); empty
// when it is.
QString ClassRegistryDistrust();

// Writes the class's keys (replacing earlier ones of that class); throws EFileError when the file
// cannot be written or is not trusted.
void RegisterComClass(const TClassRegistration &registration);
// Removes the class's key and the program-id keys that point to it.
void UnregisterComClass(REFCLSID clsid);

// The server paths registered for the class; empty when none is (or the registry is untrusted).
QString InprocServerOf(REFCLSID clsid);
QString LocalServerOf(REFCLSID clsid);
// The class's name (the default value of its key); empty when it has none.
QString ClassDescriptionOf(REFCLSID clsid);
// The class of a program id; false when it has none.
bool ClsidFromProgId(const QString &progId, CLSID &clsid);

// Classes that implement the component category, in the order of the file.
QList<CLSID> ClassesOfCategory(REFCLSID catid);

void RegisterProxyStub(REFIID iid, const QString &interfaceName, REFCLSID proxyStubClsid);
void UnregisterProxyStub(REFIID iid);
// The proxy/stub class of an interface; GUID_NULL when none is registered.
CLSID ProxyStubOf(REFIID iid);

} // namespace com
