#include "ServerLibraries.h"

#include <QFile>
#include <QList>

#include <dlfcn.h>

#include <mutex>

namespace com {
namespace {

using TGetClassObject = HRESULT (*)(REFCLSID, REFIID, void **);
using TCanUnloadNow = HRESULT (*)();

struct TLibrary {
    QString Path;
    TGetClassObject GetClassObject = nullptr;
    TCanUnloadNow CanUnloadNow = nullptr;
};

std::mutex Mutex;
QList<TLibrary> Libraries;

// A bare name is looked for in the system's order, starting with the run path of the program.
// dlmopen into the main namespace is dlopen, but, unlike a dlopen that a sanitizer runtime
// intercepts, it searches the run path of the program that called it.
void *Open(const QString &library)
{
    return ::dlmopen(LM_ID_BASE, QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

} // namespace

HRESULT LibraryGetClassObject(const QString &path, REFCLSID clsid, REFIID iid, void **object)
{
    TGetClassObject get = nullptr;
    {
        std::lock_guard lock(Mutex);
        for (const TLibrary &library : std::as_const(Libraries)) {
            if (library.Path == path)
                get = library.GetClassObject;
        }
        if (!get) {
            void *handle = Open(path);
            if (!handle)
                return CO_E_DLLNOTFOUND;
            TLibrary library;
            library.Path = path;
            library.GetClassObject = reinterpret_cast<TGetClassObject>(::dlsym(handle, "DllGetClassObject"));
            library.CanUnloadNow = reinterpret_cast<TCanUnloadNow>(::dlsym(handle, "DllCanUnloadNow"));
            if (!library.GetClassObject) {
                ::dlclose(handle);
                return CO_E_DLLNOTFOUND;
            }
            Libraries << library;
            get = library.GetClassObject;
        }
    }
    return ComGuard([&] { return get(clsid, iid, object); });
}

void FreeUnusedLibraries()
{
    std::lock_guard lock(Mutex);
    Libraries.removeIf([](const TLibrary &library) {
        return library.CanUnloadNow && ComGuard([&] { return library.CanUnloadNow(); }) == S_OK;
    });
}

HRESULT CallLibraryEntry(const QString &library, const char *entry)
{
    void *handle = Open(library);
    if (!handle)
        return CO_E_DLLNOTFOUND;
    auto call = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, entry));
    const HRESULT hr = call ? ComGuard([&] { return call(); }) : E_FAIL;
    ::dlclose(handle); // the mapping stays (RTLD_NODELETE)
    return hr;
}

} // namespace com
