#pragma once
// What the built-in server's request handler may know of the editor: the active document's file
// name, the PHP program and the document root. The GUI thread replaces the whole snapshot under a
// lock whenever one of them changes; connection threads take a copy of the pointer and never
// touch an editor object, so no connection thread ever waits on the GUI thread.

#include <memory>
#include <mutex>
#include <string>

namespace run {

struct TRunSnapshot {
    std::string FileName;   // the active document's file; empty for an untitled one or none
    std::string PhpProgram; // the configured CGI program; empty when none is set
    std::string Root;       // the document root, ending in "/"
};

class TRunSnapshotHolder {
public:
    TRunSnapshotHolder() : FSnapshot(std::make_shared<const TRunSnapshot>()) {}

    std::shared_ptr<const TRunSnapshot> Get() const
    {
        std::lock_guard lock(FMutex);
        return FSnapshot;
    }
    void Set(TRunSnapshot Snapshot)
    {
        auto next = std::make_shared<const TRunSnapshot>(std::move(Snapshot));
        std::lock_guard lock(FMutex);
        FSnapshot = std::move(next);
    }

private:
    mutable std::mutex FMutex;
    std::shared_ptr<const TRunSnapshot> FSnapshot;
};

// The root a document gives: the folder of FileName with a trailing "/", or TmpFolder (with its
// "/") for an untitled document.
std::string DocumentRoot(const std::string &FileName, const std::string &TmpFolder);

} // namespace run
