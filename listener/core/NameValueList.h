#pragma once
// An ordered list of name/value text pairs, from which the request header fields of a debugged
// page and the environment of a CGI child are built. Names compare exactly, case included.

#include <string>
#include <utility>
#include <vector>

namespace listener {

class NameValueList {
public:
    // What Set does to a pair of the same name that is already there. A new name is always
    // appended at the end, whatever the mode.
    enum SetMode {
        kReplace = 0,
        kKeep = 1,
        kAppendComma = 2,     // value "," new
        kAppendSemicolon = 3, // value ";" new
        kAppendColon = 4,     // value ":" new
    };

    struct Pair {
        std::string Name;
        std::string Value;
    };

    void Set(const std::string &name, const std::string &value, int mode);
    // Set for every pair of `other`, in order.
    void Merge(const NameValueList &other, int mode);
    void Clear() { FPairs.clear(); }

    // Pair `index` as name, separator, value and terminator; the separator only between a
    // non-empty name and a non-empty value; an index outside the list gives "".
    std::string FormatEntry(std::size_t index, const std::string &separator, const std::string &terminator) const;
    // Every entry in order.
    std::string Join(const std::string &separator, const std::string &terminator) const;

    const std::vector<Pair> &Pairs() const { return FPairs; }
    std::size_t Size() const { return FPairs.size(); }
    // The value of the first pair named `name`, or null.
    const std::string *Find(const std::string &name) const;

private:
    std::vector<Pair> FPairs;
};

// The strings of a child's environment: one "name=value" entry per pair (name alone when the
// value is empty, so the child does not see it as a variable).
namespace EnvStrings {
std::vector<std::string> FromList(const NameValueList &list, const std::string &separator);
} // namespace EnvStrings

} // namespace listener
