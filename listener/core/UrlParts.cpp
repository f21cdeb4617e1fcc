/*
 * Splits a URL into its parts with two PCRE2 patterns. The first cuts the whole text into scheme,
 * authority, path, query and fragment; the second cuts the authority into user, password, host and
 * port. Match runs a pattern and hands out its groups, and Parse leaves 0 or the PCRE2 error in
 * Result.
 */
#include "UrlParts.h"

// Must come before the include: it maps the pcre2 names to the 8-bit functions, which fit
// std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace listener {

namespace {

struct CodeFree {
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchFree {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};

// Matches `subject` against `pattern`; 0 with the groups, or the compile or match error.
class Match {
public:
    // Group and Present may be called only after this has returned 0.
    int Run(const char *pattern, const std::string &subject)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        FCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset,
                                  nullptr));
        if (!FCode)
            return error;
        FData.reset(pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
        if (!FData)
            return PCRE2_ERROR_NOMEMORY;
        const int matched = pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                        0, FData.get(), nullptr);
        // No match is a negative result too, so the caller sees it as an error.
        if (matched < 0)
            return matched;
        // Only the address is kept, so the subject must outlive the calls to Group.
        FSubject = &subject;
        return 0;
    }
    // Group `n`; empty when it did not take part.
    std::string Group(int n) const
    {
        if (n >= int(pcre2_get_ovector_count(FData.get())))
            return {};
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(FData.get());
        if (ovector[2 * n] == PCRE2_UNSET)
            return {};
        return FSubject->substr(ovector[2 * n], ovector[2 * n + 1] - ovector[2 * n]);
    }
    bool Present(int n) const
    {
        if (n >= int(pcre2_get_ovector_count(FData.get())))
            return false;
        return pcre2_get_ovector_pointer(FData.get())[2 * n] != PCRE2_UNSET;
    }

private:
    std::unique_ptr<pcre2_code, CodeFree> FCode;
    std::unique_ptr<pcre2_match_data, MatchFree> FData;
    const std::string *FSubject = nullptr;
};

int DecimalPort(const std::string &text)
{
    // At most five digits, so the sum cannot overflow; 0 stands for no usable port, as with
    // "70000".
    if (text.empty() || text.size() > 5)
        return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : 0;
}

} // namespace

void UrlParts::Parse(const std::string &url)
{
    *this = UrlParts();
    Match whole;
    Result = whole.Run("^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#(.*))?", url);
    if (Result != 0)
        return;
    Scheme = whole.Group(2);
    Path = whole.Group(5);
    Query = whole.Group(7);
    Fragment = whole.Group(9);
    // Without "//" there is no authority to split: "a.php?x=1" ends here with its path and query
    // and a Result of 0.
    if (!whole.Present(4))
        return;
    const std::string authority = whole.Group(4);
    Match parts;
    // Group 7 is a host inside brackets, group 8 a plain one: "[::1]:81" gives "::1" and port 81.
    // A host is required, so an empty authority leaves an error in Result while the parts set
    // above remain.
    Result = parts.Run("^(([^@:]+)(:([^@:]+))?@)?((\\[([^]]+)\\])|([^:@]+))(:([^:@]+))?", authority);
    if (Result != 0)
        return;
    User = parts.Group(2);
    Password = parts.Group(4);
    Host = parts.Present(7) ? parts.Group(7) : parts.Group(8);
    Port = DecimalPort(parts.Group(10));
}

} // namespace listener
