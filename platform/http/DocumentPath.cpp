/*
 * Turns request paths into file paths and tells whether a path lies inside a root. Expansion is
 * purely lexical, while the inside test resolves links on both sides first. ResolveRoot lets a
 * caller resolve the root once for many tests.
 */
#include "DocumentPath.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace platform::http {

namespace {

// Links resolved for the part that exists; the rest normalised lexically. Never throws.
fs::path RealPath(const fs::path &p)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(p, ec);
    if (ec)
        r = p.lexically_normal();
    return r;
}

fs::path Absolute(const fs::path &p)
{
    std::error_code ec;
    fs::path r = fs::absolute(p, ec);
    return ec ? p : r;
}

std::string WithoutTrailingSeparator(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

std::string ExpandRequestPath(const std::string &Root, const std::string &RequestPath)
{
    const fs::path root = Absolute(fs::path(Root));
    // Plain concatenation: a request path begins with "/", which operator/ would take as a new root.
    std::string joined = root.string();
    if (!RequestPath.empty()) {
        if (joined.empty() || joined.back() != '/')
            joined += '/';
        joined += RequestPath;
    }
    // The result can leave the root: "/srv/www" with "/../x" gives "/srv/x", so it still needs the
    // inside test.
    return WithoutTrailingSeparator(fs::path(joined).lexically_normal().string());
}

bool LiesInsideRoot(const std::string &Target, const std::string &Root)
{
    return LiesInsideResolvedRoot(Target, ResolveRoot(Root));
}

std::string ResolveRoot(const std::string &Root)
{
    return WithoutTrailingSeparator(RealPath(Absolute(fs::path(Root))).string());
}

bool LiesInsideResolvedRoot(const std::string &Target, const std::string &ResolvedRoot)
{
    const std::string &root = ResolvedRoot;
    const std::string target = WithoutTrailingSeparator(RealPath(Absolute(fs::path(Target))).string());
    if (target == root)
        return true;
    // This root already ends in the separator, so the general test below would look for it one
    // place too far.
    if (root == "/")
        return !target.empty() && target.front() == '/';
    // The separator check keeps "/srv/www2/a" out of "/srv/www": its character at index 8 is "2".
    return target.size() > root.size() && target.compare(0, root.size(), root) == 0 && target[root.size()] == '/';
}

} // namespace platform::http
