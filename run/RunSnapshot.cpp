#include "RunSnapshot.h"

namespace run {

std::string DocumentRoot(const std::string &FileName, const std::string &TmpFolder)
{
    std::string root;
    if (FileName.empty()) {
        root = TmpFolder;
    } else {
        const size_t slash = FileName.rfind('/');
        root = slash == std::string::npos ? std::string() : FileName.substr(0, slash);
    }
    if (root.empty() || root.back() != '/')
        root += '/';
    return root;
}

} // namespace run
