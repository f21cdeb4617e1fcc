/*
 * Publishes a finished snapshot to the connection threads and derives the document root from the
 * open file's name.
 */
#include "RunSnapshot.h"

#include "DocumentPath.h"

namespace run {

void TRunSnapshotHolder::Set(TRunSnapshot Snapshot)
{
    Snapshot.ResolvedRoot = Snapshot.Root.empty() ? std::string() : platform::http::ResolveRoot(Snapshot.Root);
    auto next = std::make_shared<const TRunSnapshot>(std::move(Snapshot));
    std::lock_guard lock(FMutex);
    FSnapshot = std::move(next);
}

std::string DocumentRoot(const std::string &FileName, const std::string &TmpFolder)
{
    std::string root;
    if (FileName.empty()) {
        root = TmpFolder;
    } else {
        // "/srv/a/x.php" gives "/srv/a" and "/x.php" an empty text; the slash added below makes
        // them "/srv/a/" and "/".
        const size_t slash = FileName.rfind('/');
        root = slash == std::string::npos ? std::string() : FileName.substr(0, slash);
    }
    if (root.empty() || root.back() != '/')
        root += '/';
    return root;
}

} // namespace run
