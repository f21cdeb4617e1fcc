/*
 * Carries calls between apartments over connections, as frames made of a type byte and a fixed
 * header. On the calling side a proxy manager builds a frame, enters a pending call and waits,
 * while RouteFrame matches the reply to it by call id. On the serving side RouteFrame finds the
 * exported object and has Serve run the call on the thread of the object's apartment. The export
 * and import tables, reference counts and pending calls share ChannelMutex, and references to be
 * given up are collected under it and released after it is let go. An open batch defers the
 * waiting.
 */
#include "Channel.h"

#include "CallBatch.h"
#include "ChannelStatistics.h"
#include "ComInterfaces.h"
#include "ComObject.h"
#include "ComRegistry.h"

#include <QFile>
#include <QStringList>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace com {
namespace {

// --- exported objects ---

struct TExport {
    // Equal to the entry's key in Exports, and the number a peer names in its calls and releases.
    std::uint64_t Id = 0;
    // Holds one COM reference for each connection in Counts, however high that connection's count
    // is.
    IUnknown *Identity = nullptr;
    // The apartment that was current when the object was first exported; calls from peers run
    // there, and so do releases while it lives.
    TApartment *Owner = nullptr;
    std::map<TConnection *, ULONG> Counts; // references held for each importing connection
};

// Under ChannelMutex.
std::unordered_map<std::uint64_t, TExport> Exports;
// The reverse of Exports, so that an object sent again keeps its id. Both maps must change
// together, as EraseExport does.
std::unordered_map<IUnknown *, std::uint64_t> ExportIds;
// Raised before use, so the first id is 1. Ids are not handed out again, so a late call or release
// for an erased object finds nothing rather than a newer object.
std::uint64_t NextExportId = 0;
std::atomic<std::size_t> LiveProxyManagers{0};

// A reference to give up once the channel lock is free. A null Owner means that it is released on
// the calling thread instead of being posted.
struct TRelease {
    TApartment *Owner;
    IUnknown *Identity;
};

// Releases the references on the owner's thread (posted there when this is another one).
void ReleaseAll(const std::vector<TRelease> &releases)
{
    // Callers have left the channel lock by now: it is taken again below for posting, and a final
    // Release can destroy an object whose own references lead back into the channel.
    for (const TRelease &release : releases) {
        TApartment *current = TApartment::Current();
        if (release.Owner == current || !release.Owner) {
            release.Identity->Release();
            continue;
        }
        bool posted = false;
        {
            std::lock_guard lock(ChannelMutex());
            // The owner may have ended since the release was collected, so the check and the post
            // are made under one hold of the lock. When it has ended, nobody would run the posted
            // work and the reference is released here.
            if (TApartment::OfThread(release.Owner->ThreadId()) == release.Owner) {
                IUnknown *identity = release.Identity;
                release.Owner->Post([identity] { identity->Release(); });
                posted = true;
            }
        }
        if (!posted)
            release.Identity->Release();
    }
}

// Under ChannelMutex: forgets what `connection` held of `entry`; true when nothing is left.
bool DropCounts(TExport &entry, TConnection *connection, ULONG count, std::vector<TRelease> &releases)
{
    // A connection without an entry adds no release, so a repeated release message cannot take a
    // reference that belongs to another connection.
    const auto found = entry.Counts.find(connection);
    if (found == entry.Counts.end())
        return entry.Counts.empty();
    // With 3 counted, a release of 3 drops the entry and its one COM reference. With 4 counted,
    // because the object was sent once more while that release was on its way, 1 stays and the
    // object remains exported.
    if (count >= found->second) {
        entry.Counts.erase(found);
        releases.push_back({entry.Owner, entry.Identity});
    } else {
        found->second -= count;
    }
    return entry.Counts.empty();
}

// Needs the channel lock. The identity is read for the reverse map before the entry holding it
// goes; no reference is released here, that is the caller's part.
void EraseExport(std::uint64_t id)
{
    const auto found = Exports.find(id);
    if (found == Exports.end())
        return;
    ExportIds.erase(found->second.Identity);
    Exports.erase(found);
}

// --- frames ---

constexpr std::size_t kCallHeader = 4 + 1 + 8 + 8 + 16 + 4;

// 17 bytes in a frame to be sent. A received frame lacks the first four, so there the type is at
// 0, the call id at 1, the result at 9 and the values at 13.
constexpr std::size_t kReplyHeader = 4 + 1 + 8 + 4;

// Sends a reply; `frame` holds kReplyHeader bytes for the header and then the [out] values.
void SendReply(TConnection &connection, std::uint64_t callId, HRESULT hr, TBytes &frame)
{
    frame[4] = msgReply;
    std::memcpy(&frame[5], &callId, 8);
    std::memcpy(&frame[13], &hr, 4);
    // The owner serving the frames of one read answers them with one write after the last.
    if (connection.HoldsReplies() && connection.Owner() == TApartment::Current())
        connection.Hold(frame);
    else
        connection.Send(frame);
}

// An answer without [out] values, used where a call is refused before it reaches an object.
void SendReply(TConnection &connection, std::uint64_t callId, HRESULT hr)
{
    TBytes frame(kReplyHeader);
    SendReply(connection, callId, hr, frame);
}

// Serves one call on the thread of the object called.
void Serve(const std::shared_ptr<TConnection> &connection, const TBytes &frame)
{
    // Reading starts after the type byte. A header cut short gets no answer, since its call id
    // cannot be relied on.
    TWireReader header(frame.data() + 1, frame.size() - 1);
    const std::uint64_t callId = std::uint64_t(header.Hyper());
    const std::uint64_t objectId = std::uint64_t(header.Hyper());
    const IID iid = header.Guid();
    const ULONG method = header.ULong();
    if (header.Bad())
        return;
    IUnknown *identity = nullptr;
    {
        std::lock_guard lock(ChannelMutex());
        const auto found = Exports.find(objectId);
        // The id alone is not enough: the calling connection must itself hold a reference to the
        // object, or it is answered as disconnected.
        if (found != Exports.end() && found->second.Counts.count(connection.get())) {
            identity = found->second.Identity;
            // Keeps the object alive through the call, since a release or a broken connection may
            // drop the exported reference while the method runs.
            identity->AddRef();
        }
    }
    if (!identity) {
        SendReply(*connection, callId, RPC_E_DISCONNECTED);
        return;
    }
    // 41 - 4 = 37: the header constant counts the four leading bytes that a received frame no
    // longer has.
    const std::size_t argsAt = kCallHeader - 4;
    TWireReader in(frame.data() + argsAt, frame.size() - argsAt, connection.get());
    TWireWriter out(connection.get());
    // Leaves room for the reply header, which SendReply fills in once the result is known; the
    // [out] values are appended behind it.
    out.Bytes().resize(kReplyHeader);
    HRESULT hr = RPC_E_INVALID_DATA;
    // QueryInterface is the one IUnknown method that crosses the wire. AddRef and Release are
    // counted in the proxy manager, which gives its references back with a single msgRelease.
    if (method == 0 && iid == IUnknown::Iid) {
        const IID wanted = in.Guid();
        if (!in.Bad()) {
            IUnknown *face = nullptr;
            hr = ComGuard([&] { return identity->QueryInterface(wanted, reinterpret_cast<void **>(&face)); });
            if (SUCCEEDED(hr)) {
                out.Interface(wanted, face);
                // Writing the reference made the export take its own hold on the object, so the
                // one from QueryInterface is given back.
                face->Release();
            }
        }
    } else if (const TProxyStubEntry *entry = FindProxyStub(iid); !entry) {
        // Methods 0 to 2 belong to IUnknown, so a table with Methods = 5 admits 3 and 4. The
        // bounds are checked before the stub sees the number.
        hr = E_NOINTERFACE;
    } else if (method < 3 || method >= entry->Methods) {
        hr = RPC_E_INVALID_DATA;
    } else {
        void *face = nullptr;
        hr = ComGuard([&] { return identity->QueryInterface(iid, &face); });
        if (SUCCEEDED(hr)) {
            hr = entry->Invoke(face, method, in, out);
            static_cast<IUnknown *>(face)->Release();
        }
    }
    identity->Release();
    // A failed call answers with the header alone, dropping values the stub may already have
    // written.
    if (FAILED(hr))
        out.Bytes().resize(kReplyHeader);
    SendReply(*connection, callId, hr, out.Bytes());
}

// --- proxy/stub tables ---

std::mutex TablesMutex;
std::unordered_map<IID, const TProxyStubEntry *> Entries;
QStringList LoadedProxyStubLibraries;

// An identifier already present keeps its first entry, so a library loaded later cannot replace a
// built-in interface. The map stores pointers into the table, which must therefore stay in memory.
void AddTable(const TProxyStubTable &table)
{
    for (std::size_t i = 0; i < table.Count; ++i)
        Entries.emplace(*table.Entries[i].Iid, &table.Entries[i]);
}

// A reader that owns the bytes it reads. The base is built first, from the buffer's address, and
// moving the pointer afterwards leaves the buffer where it is, so the reader stays valid.
struct TReply : TWireReader {
    TReply(std::unique_ptr<TBytes> bytes, std::size_t offset, IMarshalContext *context)
        : TWireReader(bytes->data() + offset, bytes->size() - offset, context), Bytes(std::move(bytes))
    {
    }
    std::unique_ptr<TBytes> Bytes;
};

// The open batch of this thread, if any.
thread_local TCallBatch::TState *OpenBatch = nullptr;

} // namespace

// The calls of one open batch. Add queues them, SettleOldest takes their answers in the order
// made, and Finish runs until none is left. It is used by the thread that opened the batch; the
// pending tables it enters calls into are shared and need the channel lock.
struct TCallBatch::TState {
    struct TCall {
        std::shared_ptr<TConnection> Connection;
        std::uint64_t Id = 0;
        TPendingCall Pending;
    };
    // Calls sent but not yet answered are kept few: their answers pile up unread while this
    // thread writes, and a peer that cannot write them must never stop reading what is written.
    static constexpr std::size_t kMostUnanswered = 256;

    TApartment *Apartment = nullptr;
    // A deque because adding at the back and removing at the front leave the other elements in
    // place; a vector would move them and break the pointers in the pending tables.
    std::deque<TCall> Calls; // unanswered, oldest first; the pending tables point into it
    std::vector<std::shared_ptr<TConnection>> Connections;
    // Keeps the earliest failure; later ones do not replace it.
    HRESULT First = S_OK;
    bool Settling = false;

    // Holds a call's frame; its answer is waited for later.
    void Add(const std::shared_ptr<TConnection> &connection, std::uint64_t callId, TBytes &frame)
    {
        TCall &call = Calls.emplace_back();
        call.Connection = connection;
        call.Id = callId;
        call.Pending.Waiter = Apartment;
        {
            std::lock_guard lock(ChannelMutex());
            // Entered before the frame is held, because any later write on the connection may send
            // it and bring the answer.
            connection->Pending.emplace(callId, &call.Pending);
        }
        connection->Hold(frame);
        if (std::find(Connections.begin(), Connections.end(), connection) == Connections.end())
            Connections.push_back(connection);
        // The 257th call sends what is held and then settles the oldest until 128 are left, so the
        // wait comes once in a long run rather than at each call past the limit.
        if (Calls.size() > kMostUnanswered && !Settling) {
            Flush();
            while (Calls.size() > kMostUnanswered / 2)
                SettleOldest();
        }
    }
    // Before a call that waits: whatever is held goes out first.
    void Flush() const
    {
        for (const auto &connection : Connections)
            connection->Flush();
    }
    // Waits for the oldest call's answer (serving calls meanwhile) and notes a failure.
    void SettleOldest()
    {
        // Calls served during the wait may add to the batch, but never settle: the oldest is ours.
        Settling = true;
        // The reference stays valid while calls served during the wait append to the deque.
        TCall &call = Calls.front();
        HRESULT hr;
        if (First == RPC_E_CALL_CANCELED) {
            // Nobody waits for the rest any more.
            std::lock_guard lock(ChannelMutex());
            // The entry must leave the pending table before the call is popped below, or a late
            // answer would be written into freed memory.
            call.Connection->Pending.erase(call.Id);
            hr = S_OK;
        } else if (!call.Pending.Done) {
            hr = Apartment->Wait(call.Pending, *call.Connection, call.Id);
        } else {
            std::lock_guard lock(ChannelMutex());
            // Already answered, or failed by Break, which leaves its error in Result.
            hr = call.Pending.Result;
        }
        // A completed wait says only that an answer came; the callee's own result is inside the
        // reply, at offset 9 after the type and the call id. Fewer than 13 bytes cannot hold it
        // and count as a lost peer.
        if (SUCCEEDED(hr) && First != RPC_E_CALL_CANCELED) {
            if (call.Pending.Reply.size() >= 13)
                std::memcpy(&hr, call.Pending.Reply.data() + 9, 4);
            else
                hr = RPC_E_SERVER_UNAVAILABLE;
        }
        if (FAILED(hr) && SUCCEEDED(First))
            First = hr;
        Calls.pop_front();
        Settling = false;
    }
    HRESULT Finish()
    {
        // Frames still held must go out first, or the waits below would be for calls the callee
        // has not received.
        Flush();
        while (!Calls.empty())
            SettleOldest();
        Connections.clear();
        return First;
    }
};

TCallBatch::TCallBatch()
{
    // An inner batch, or one opened outside an apartment, gets no state, and its Close answers
    // S_OK at once. The outer batch keeps the calls and reports their failures.
    if (OpenBatch || !TApartment::Current())
        return;
    FState = std::make_unique<TState>();
    FState->Apartment = TApartment::Current();
    OpenBatch = FState.get();
}

TCallBatch::~TCallBatch() { Close(); }

HRESULT TCallBatch::Close()
{
    if (!FState)
        return S_OK;
    const HRESULT hr = FState->Finish();
    // Cleared after Finish, so calls made by work served during the closing still find the batch,
    // and before the state is freed, so that the pointer does not dangle.
    OpenBatch = nullptr;
    FState.reset();
    return hr;
}

const TProxyStubEntry *FindProxyStub(REFIID iid)
{
    // Held for the whole search, loading included, so two threads asking for the same interface do
    // not load its library twice.
    std::lock_guard lock(TablesMutex);
    if (Entries.empty())
        AddTable(ComInterfacesProxyStubs());
    if (const auto found = Entries.find(iid); found != Entries.end())
        return found->second;
    const CLSID clsid = ProxyStubOf(iid);
    if (clsid == GUID_NULL)
        return nullptr;
    const QString path = InprocServerOf(clsid);
    if (path.isEmpty() || LoadedProxyStubLibraries.contains(path))
        return nullptr;
    // Noted before the attempt, so a library that fails to load or lacks the entry point is not
    // tried again in this process.
    LoadedProxyStubLibraries.push_back(path);
    // RTLD_NODELETE keeps the library mapped, since Entries points into its table and proxies run
    // its code.
    void *handle = ::dlmopen(LM_ID_BASE, QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        return nullptr;
    auto info = reinterpret_cast<const TProxyStubTable *(*)()>(::dlsym(handle, "GetProxyDllInfo"));
    if (!info)
        return nullptr;
    if (const TProxyStubTable *table = info())
        AddTable(*table);
    // A library may be registered for an interface that its table does not contain, so the search
    // is repeated rather than its success assumed.
    const auto found = Entries.find(iid);
    return found == Entries.end() ? nullptr : found->second;
}

// --- routing ---

void RouteFrame(const std::shared_ptr<TConnection> &connection, TBytes &frame)
{
    // An empty frame has no type byte to look at.
    if (frame.empty())
        return;
    TWireReader reader(frame.data() + 1, frame.size() - 1);
    switch (frame[0]) {
    case msgCall: {
        const std::uint64_t callId = std::uint64_t(reader.Hyper());
        const std::uint64_t objectId = std::uint64_t(reader.Hyper());
        TApartment *owner = nullptr;
        {
            std::lock_guard lock(ChannelMutex());
            if (const auto found = Exports.find(objectId); found != Exports.end())
                owner = found->second.Owner;
        }
        if (!owner || reader.Bad()) {
            SendReply(*connection, callId, RPC_E_DISCONNECTED);
        } else if (owner == TApartment::Current()) {
            Serve(connection, frame);
        } else {
            // The posted work runs after this function returns, so it takes over the frame's bytes
            // and keeps the connection alive by its shared pointer.
            auto held = std::make_shared<TBytes>(std::move(frame));
            std::lock_guard lock(ChannelMutex());
            if (TApartment::OfThread(owner->ThreadId()) == owner)
                owner->Post([connection, held] { Serve(connection, *held); });
        }
        break;
    }
    case msgReply: {
        const std::uint64_t callId = std::uint64_t(reader.Hyper());
        TApartment *waiter = nullptr;
        {
            std::lock_guard lock(ChannelMutex());
            const auto found = connection->Pending.find(callId);
            if (found == connection->Pending.end())
                return; // cancelled meanwhile
            // The record lives on the caller's stack or in its batch. It is filled, and its waiter
            // read, under the lock, because once Done is set the caller may return and the record
            // be gone.
            TPendingCall *call = found->second;
            connection->Pending.erase(found);
            call->Reply = std::move(frame);
            call->Done = true;
            waiter = call->Waiter;
        }
        // When the waiting thread is the one routing this frame, it sees Done by itself.
        if (waiter != TApartment::Current())
            waiter->Wake();
        break;
    }
    case msgRelease: {
        const std::uint64_t objectId = std::uint64_t(reader.Hyper());
        const ULONG count = reader.ULong();
        std::vector<TRelease> releases;
        {
            std::lock_guard lock(ChannelMutex());
            const auto found = Exports.find(objectId);
            // A malformed message changes no count. The export is erased when no connection holds
            // it any more, while the COM reference is released after the lock.
            if (found != Exports.end() && !reader.Bad() && DropCounts(found->second, connection.get(), count, releases))
                EraseExport(objectId);
        }
        ReleaseAll(releases);
        break;
    }
    default:
        break;
    }
}

void TConnection::Break()
{
    // The exchange lets one caller through, so pending calls fail once and references are dropped
    // once even if several threads find the connection broken.
    if (FBroken.exchange(true))
        return;
    std::vector<TApartment *> waiters;
    std::vector<TRelease> releases;
    {
        std::lock_guard lock(ChannelMutex());
        for (auto &[id, call] : Pending) {
            // Done with an error and no reply is how a waiting caller, or a batch, learns that the
            // peer went.
            call->Done = true;
            call->Result = RPC_E_SERVER_UNAVAILABLE;
            waiters.push_back(call->Waiter);
        }
        Pending.clear();
        // Ids are gathered first, since erasing from the map inside the loop would invalidate its
        // iterator.
        std::vector<std::uint64_t> emptied;
        for (auto &[id, entry] : Exports) {
            // ULONG(-1) is the largest count, so DropCounts removes the whole entry whatever
            // number is held.
            if (entry.Counts.count(this) && DropCounts(entry, this, ULONG(-1), releases))
                emptied.push_back(id);
        }
        for (std::uint64_t id : emptied)
            EraseExport(id);
    }
    ::shutdown(FFd, SHUT_RDWR);
    for (TApartment *waiter : waiters) {
        if (waiter != TApartment::Current())
            waiter->Wake();
    }
    // Leaving the owner's list may drop the last other reference to this connection, and the
    // function is still running in it.
    auto self = shared_from_this();
    if (FOwner == TApartment::Current())
        FOwner->RemoveConnection(this);
    ReleaseAll(releases);
}

// Takes back the objects an ending apartment exported. Owner is left null so that ReleaseAll
// releases on the calling thread instead of posting. An object held by two connections, with
// counts 5 and 1, gives two releases, one for each connection.
void DisconnectApartmentObjects(TApartment *apartment)
{
    std::vector<TRelease> releases;
    {
        std::lock_guard lock(ChannelMutex());
        std::vector<std::uint64_t> owned;
        for (auto &[id, entry] : Exports) {
            if (entry.Owner != apartment)
                continue;
            for (std::size_t i = 0; i < entry.Counts.size(); ++i)
                releases.push_back({nullptr, entry.Identity});
            owned.push_back(id);
        }
        for (std::uint64_t id : owned)
            EraseExport(id);
    }
    ReleaseAll(releases);
}

// --- references on the wire ---

void TConnection::WriteInterface(TWireWriter &writer, REFIID iid, IUnknown *object)
{
    // The kind byte tells the reader what follows: 0 for no object, 1 for an exported object with
    // id and interface, 2 for one of the reader's own objects with its id alone.
    std::uint8_t kind = 0;
    IUnknown *identity = nullptr;
    if (object && SUCCEEDED(object->QueryInterface(IUnknown::Iid, reinterpret_cast<void **>(&identity)))) {
        TProxyManager *manager = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_ProxyManager, reinterpret_cast<void **>(&manager)))) {
            // Sending a proxy back over its own connection returns the original object. A proxy of
            // some other connection is exported like a local object, and calls to it pass through
            // this process.
            const bool back = manager->Connection().get() == this;
            const std::uint64_t id = manager->RemoteId();
            manager->ProxyRelease();
            if (back) {
                // The peer's own object goes back to it as itself.
                kind = 2;
                writer.Raw(&kind, 1);
                const hyper raw = hyper(id);
                writer.Hyper(raw);
                identity->Release();
                return;
            }
        }
        std::uint64_t id;
        {
            std::lock_guard lock(ChannelMutex());
            const auto known = ExportIds.find(identity);
            if (known != ExportIds.end()) {
                id = known->second;
            } else {
                id = ++NextExportId;
                TExport entry;
                entry.Id = id;
                entry.Identity = identity;
                entry.Owner = TApartment::Current();
                Exports.emplace(id, entry);
                ExportIds.emplace(identity, id);
            }
            // The count rises with each sending, but a COM reference is taken for the first alone:
            // sent three times, the object has count 3 and one reference. The peer counts arrivals
            // likewise and gives them back together.
            if (++Exports[id].Counts[this] == 1)
                identity->AddRef();
        }
        identity->Release();
        kind = 1;
        writer.Raw(&kind, 1);
        writer.Hyper(hyper(id));
        writer.Guid(iid);
        return;
    }
    writer.Raw(&kind, 1);
}

HRESULT TConnection::ReadInterface(TWireReader &reader, REFIID iid, void **object)
{
    *object = nullptr;
    std::uint8_t kind = 0;
    reader.Raw(&kind, 1);
    if (reader.Bad())
        return RPC_E_INVALID_DATA;
    if (kind == 0)
        return S_OK;
    const std::uint64_t id = std::uint64_t(reader.Hyper());
    // One of this process's own objects came home, so the caller gets the object itself and no
    // proxy.
    if (kind == 2) {
        IUnknown *identity = nullptr;
        {
            std::lock_guard lock(ChannelMutex());
            const auto found = Exports.find(id);
            if (found != Exports.end()) {
                identity = found->second.Identity;
                identity->AddRef();
            }
        }
        if (!identity)
            return RPC_E_DISCONNECTED;
        const HRESULT hr = identity->QueryInterface(iid, object);
        identity->Release();
        return hr;
    }
    if (kind != 1)
        return RPC_E_INVALID_DATA;
    const IID sentIid = reader.Guid();
    if (reader.Bad())
        return RPC_E_INVALID_DATA;
    TProxyManager *manager = nullptr;
    {
        std::lock_guard lock(ChannelMutex());
        const auto found = Imports.find(id);
        if (found != Imports.end()) {
            manager = found->second;
        } else {
            manager = new TProxyManager(shared_from_this(), id);
            Imports.emplace(id, manager);
        }
        // Both counts rise under the lock. ProxyRelease looks again under the same lock, so a
        // manager found here cannot be deleted before this reference is added.
        ++manager->RemoteRefs;
        manager->ProxyAddRef();
    }
    const HRESULT hr = manager->InterfaceOf(iid, sentIid, object);
    // Drops the temporary hold. If no interface was handed out and nobody else holds the manager,
    // this ends it and returns the peer's reference.
    manager->ProxyRelease();
    return hr;
}

// --- proxy managers ---

TProxyManager::TProxyManager(std::shared_ptr<TConnection> connection, std::uint64_t remoteId)
    : FConnection(std::move(connection)), FRemoteId(remoteId)
{
    ++LiveProxyManagers;
}

// Interface proxies live as long as their manager; releasing one of them lowers the shared count.
TProxyManager::~TProxyManager()
{
    --LiveProxyManagers;
    for (const TFace &face : FFaces)
        face.Entry->DestroyProxy(face.Proxy);
}

ULONG TProxyManager::ProxyAddRef() { return ++FLocal; }

ULONG TProxyManager::ProxyRelease()
{
    const ULONG count = --FLocal;
    if (count != 0)
        return count;
    ULONG remote = 0;
    {
        std::lock_guard lock(ChannelMutex());
        // Between reaching zero and taking the lock, ReadInterface may have found this manager and
        // used it again; it then has to stay.
        if (FLocal.load() != 0)
            return 0; // taken up again by a reference that arrived meanwhile
        const auto found = FConnection->Imports.find(FRemoteId);
        if (found != FConnection->Imports.end() && found->second == this)
            FConnection->Imports.erase(found);
        // Returns all references received so far in one message. One sent by the peer meanwhile is
        // not included, so the peer's count stays above zero for it.
        remote = RemoteRefs;
    }
    if (remote && !FConnection->Broken()) {
        TBytes message(4 + 1 + 8 + 4);
        message[4] = msgRelease;
        std::memcpy(&message[5], &FRemoteId, 8);
        std::memcpy(&message[13], &remote, 4);
        FConnection->Send(message);
    }
    delete this;
    return 0;
}

// Answers from what is known here: S_OK with a proxy, E_NOINTERFACE when the object refused this
// interface before, or S_FALSE when it has not been settled yet.
HRESULT TProxyManager::LocalFace(REFIID iid, void **object)
{
    std::lock_guard lock(FFacesMutex);
    for (const TFace &face : FFaces) {
        if (face.Iid == iid) {
            *object = face.Proxy;
            ProxyAddRef();
            return S_OK;
        }
    }
    for (const IID &refused : FRefused) {
        if (refused == iid)
            return E_NOINTERFACE;
    }
    return S_FALSE;
}

HRESULT TProxyManager::InterfaceOf(REFIID iid, REFIID sentIid, void **object)
{
    // An interface other than the one sent must be asked for. The one sent needs no question, as
    // the peer already had the object in that form.
    if (iid != sentIid && iid != IUnknown::Iid)
        return ProxyQueryInterface(iid, object);
    if (iid == IUnknown::Iid) {
        *object = static_cast<IUnknown *>(&FIdentity);
        ProxyAddRef();
        return S_OK;
    }
    HRESULT hr = LocalFace(iid, object);
    if (hr != S_FALSE)
        return hr;
    const TProxyStubEntry *entry = FindProxyStub(iid);
    if (!entry)
        return REGDB_E_IIDNOTREG;
    // The table was searched without this lock, as that may load a library. Another thread may
    // have made the proxy meanwhile, so the list is read again to keep one proxy for each
    // interface.
    std::lock_guard lock(FFacesMutex);
    for (const TFace &face : FFaces) {
        if (face.Iid == iid) {
            *object = face.Proxy;
            ProxyAddRef();
            return S_OK;
        }
    }
    void *proxy = entry->CreateProxy(this);
    FFaces.push_back({iid, entry, proxy});
    *object = proxy;
    ProxyAddRef();
    return S_OK;
}

HRESULT TProxyManager::ProxyQueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IUnknown::Iid) {
        *object = static_cast<IUnknown *>(&FIdentity);
        ProxyAddRef();
        return S_OK;
    }
    if (iid == IID_ProxyManager) {
        *object = this;
        ProxyAddRef();
        return S_OK;
    }
    HRESULT hr = LocalFace(iid, object);
    if (hr != S_FALSE)
        return hr;
    // Asked once: the answer is kept.
    TWireWriter in = BeginCall();
    in.Guid(iid);
    TWireReader *reply = nullptr;
    hr = Invoke(IUnknown::Iid, 0, in, &reply);
    if (SUCCEEDED(hr) && reply) {
        reply->Interface(iid, object);
        if (reply->Bad() || !*object)
            hr = E_NOINTERFACE;
    }
    EndCall(reply);
    // A refusal is remembered, but a lost connection or a cancelled wait is not, so a later query
    // asks again.
    if (hr == E_NOINTERFACE) {
        std::lock_guard lock(FFacesMutex);
        FRefused.push_back(iid);
    }
    return hr;
}

// Leaves the header's 41 bytes open for Invoke to fill in; the proxy appends its arguments behind
// them.
TWireWriter TProxyManager::BeginCall()
{
    TWireWriter writer(FConnection.get());
    writer.Bytes().reserve(256);
    writer.Bytes().resize(kCallHeader);
    return writer;
}

HRESULT TProxyManager::Invoke(REFIID iid, ULONG method, TWireWriter &in, TWireReader **reply)
{
    if (reply)
        *reply = nullptr;
    TApartment *apartment = TApartment::Current();
    if (!apartment)
        return CO_E_NOTINITIALIZED;
    if (FConnection->Broken())
        return RPC_E_SERVER_UNAVAILABLE;
    TBytes &bytes = in.Bytes();
    const std::uint64_t callId = FConnection->NextCallId();
    bytes[4] = msgCall;
    std::memcpy(&bytes[5], &callId, 8);
    std::memcpy(&bytes[13], &FRemoteId, 8);
    std::memcpy(&bytes[21], &iid, 16);
    std::memcpy(&bytes[37], &method, 4);
    if (OpenBatch && OpenBatch->Apartment == apartment) {
        if (!reply) {
            OpenBatch->Add(FConnection, callId, bytes);
            return S_OK;
        }
        // This call waits, so the batched ones go out ahead of it and the callee receives them in
        // the order made.
        OpenBatch->Flush();
    }
    // Lives on this stack while the pending table points to it, so no path may return with the
    // entry still there. It is entered before sending, because the answer can arrive on another
    // thread at once.
    TPendingCall call;
    call.Waiter = apartment;
    {
        std::lock_guard lock(ChannelMutex());
        FConnection->Pending.emplace(callId, &call);
    }
    if (!FConnection->Send(bytes)) {
        std::lock_guard lock(ChannelMutex());
        FConnection->Pending.erase(callId);
        return RPC_E_SERVER_UNAVAILABLE;
    }
    const HRESULT waited = apartment->Wait(call, *FConnection, callId);
    if (FAILED(waited) || call.Reply.empty())
        return FAILED(waited) ? waited : RPC_E_SERVER_UNAVAILABLE;
    // The reply: type, call id, result, [out] values.
    if (call.Reply.size() < 13)
        return RPC_E_INVALID_DATA;
    HRESULT hr;
    std::memcpy(&hr, call.Reply.data() + 9, 4);
    if (SUCCEEDED(hr) && reply)
        *reply = new TReply(std::make_unique<TBytes>(std::move(call.Reply)), 13, FConnection.get());
    return hr;
}

// Takes a reader that Invoke handed out, or null. It must be deleted as the TReply it was made as,
// so that its buffer goes too.
void TProxyManager::EndCall(TWireReader *reply)
{
    delete static_cast<TReply *>(reply);
}

std::size_t ExportedObjects()
{
    std::lock_guard lock(ChannelMutex());
    return Exports.size();
}

std::size_t ImportedObjects() { return LiveProxyManagers.load(); }

void DisconnectObject(IUnknown *identity)
{
    std::vector<TRelease> releases;
    {
        std::lock_guard lock(ChannelMutex());
        const auto known = ExportIds.find(identity);
        if (known != ExportIds.end()) {
            // Each connection in Counts stands for one reference, so as many releases are
            // collected. They run on the calling thread, after both maps have forgotten the
            // object.
            const TExport &entry = Exports[known->second];
            for (std::size_t i = 0; i < entry.Counts.size(); ++i)
                releases.push_back({nullptr, identity});
            EraseExport(known->second);
        }
    }
    ReleaseAll(releases);
}

} // namespace com
