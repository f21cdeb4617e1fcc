#pragma once
// The parameters of a request: name=value pairs of the query and, for a form post
// ("application/x-www-form-urlencoded"), of the body, in that order, each %-decoded with "+" as
// a blank.

#include "HttpMessages.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

class TRequestParams {
public:
    TRequestParams() = default;
    explicit TRequestParams(const THttpRequest &Request);

    // Adds the pairs of an urlencoded text ("a=1&b=%20x"); a pair without "=" has an empty value.
    void AddEncoded(std::string_view Text);

    // The value of the first parameter named Name (case-sensitive), or empty.
    std::string Value(std::string_view Name) const;
    bool Has(std::string_view Name) const;
    const std::vector<std::pair<std::string, std::string>> &Pairs() const { return FPairs; }

    // Decodes %XX escapes and "+"; a malformed escape stays as it is.
    static std::string DecodeComponent(std::string_view Text);

private:
    std::vector<std::pair<std::string, std::string>> FPairs;
};

} // namespace platform::http
