/*
 * Tests each prefix of the request path that ends at a "/" or at the path's end, shortest first.
 * The name is checked before the disk is asked. The first prefix that passes both wins, and the
 * remainder becomes the extra path.
 */
#include "CGIScriptPath.h"

#include "DocumentPath.h"

#include <sys/stat.h>

namespace run {

namespace {

bool EndsWithPhp(const std::string &Path, size_t End)
{
    static constexpr char suffix[] = ".php";
    constexpr size_t n = sizeof suffix - 1;
    if (End < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = Path[End - n + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    // A name of its own, not a bare ".php" after a "/".
    return End > n && Path[End - n - 1] != '/';
}

} // namespace

std::optional<TCGIScriptPath> FindCGIScript(const std::string &Root, const std::string &RequestPath)
{
    size_t end = 0;
    while (end < RequestPath.size()) {
        // For "/a.php/x" end becomes 6, so "/a.php" is tested and "/x" is left over.
        end = RequestPath.find('/', end + 1);
        if (end == std::string::npos)
            end = RequestPath.size();
        if (!EndsWithPhp(RequestPath, end))
            continue;
        const std::string prefix = RequestPath.substr(0, end);
        const std::string file = platform::http::ExpandRequestPath(Root, prefix);
        struct stat st {};
        // A folder named "a.php" fails here, and the search goes on with longer prefixes.
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !platform::http::LiesInsideRoot(file, Root))
            continue;
        return TCGIScriptPath{prefix, RequestPath.substr(end), file};
    }
    return std::nullopt;
}

} // namespace run
