#pragma once
// What the built-in server's request handler may know of the editor: the active document's file
// name, the PHP program and the document root. The GUI thread replaces the whole snapshot under a
// lock whenever one of them changes; connection threads take a copy of the pointer and never
// touch an editor object, so no connection thread ever waits on the GUI thread. The root's links
// are resolved as it stands when the snapshot is set.

#include <memory>
#include <mutex>
#include <string>

namespace run {

struct TRunSnapshot {
    std::string FileName;   // the active document's file; empty for an untitled one or none
    std::string PhpProgram; // the configured CGI program; empty when none is set
    std::string Root;       // the document root, ending in "/"
    // Root with its links resolved (platform::http::ResolveRoot), filled by the holder when the
    // snapshot is set, so that no request has to resolve it again.
    std::string ResolvedRoot;
};

class TRunSnapshotHolder {
public:
    TRunSnapshotHolder() : FSnapshot(std::make_shared<const TRunSnapshot>()) {}

    std::shared_ptr<const TRunSnapshot> Get() const
    {
        std::lock_guard lock(FMutex);
        return FSnapshot;
    }
    // Resolves the root (outside the lock), then replaces the snapshot.
    void Set(TRunSnapshot Snapshot);

private:
    mutable std::mutex FMutex;
    std::shared_ptr<const TRunSnapshot> FSnapshot;
};

// The root a document gives: the folder of FileName with a trailing "/", or TmpFolder (with its
// "/") for an untitled document.
std::string DocumentRoot(const std::string &FileName, const std::string &TmpFolder);

} // namespace run
