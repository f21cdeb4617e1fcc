/*
 * Keeps one process-wide map from class name to metaobject and factory. Registering, finding and
 * removing all take the same mutex and lower-case the name first, which is what makes look-ups
 * ignore case.
 */
#include "ClassRegistry.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Registry {
    std::mutex Lock;
    std::map<QString, TComponentClass> Classes; // key: lower-case class name; nodes never move
};

Registry &TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterComponentClass(const TComponentClass &Class)
{
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    r.Classes.insert_or_assign(QString::fromLatin1(Class.MetaObject->className()).toLower(), Class);
}

const TComponentClass *FindClass(QStringView ClassName)
{
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    auto it = r.Classes.find(ClassName.toString().toLower());
    // The pointer is used after the lock is released: it stays valid until this name is erased,
    // and registering the name again overwrites the object behind it.
    return it == r.Classes.end() ? nullptr : &it->second;
}

void UnregisterClass(QStringView ClassName)
{
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    r.Classes.erase(ClassName.toString().toLower());
}

} // namespace platform
