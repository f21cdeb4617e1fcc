#pragma once
// Where a request path leads below a document root, and whether it stays there.
//
// A request path is joined to the root and expanded lexically ("." and ".." resolved) to give the
// full path a program is told about. Whether it lies inside the root is decided on the real
// paths: symbolic links are resolved as far as the path exists, and the target must equal the
// root or continue it after a separator, compared case-sensitively, so "/www2" is not inside
// "/www" and a link inside the root to a file elsewhere is outside.

#include <string>

namespace platform::http {

// Root followed by RequestPath, made absolute and lexically normal. An empty RequestPath gives
// the root itself.
std::string ExpandRequestPath(const std::string &Root, const std::string &RequestPath);

// True when Target lies inside Root (or is Root), with links resolved as described above.
bool LiesInsideRoot(const std::string &Target, const std::string &Root);

// Root as LiesInsideRoot compares against it: absolute, links resolved, no trailing separator
// (but "/" itself). Resolved once, it spares every later check the walk over the root's links.
std::string ResolveRoot(const std::string &Root);
// LiesInsideRoot for a root already given by ResolveRoot.
bool LiesInsideResolvedRoot(const std::string &Target, const std::string &ResolvedRoot);

} // namespace platform::http
