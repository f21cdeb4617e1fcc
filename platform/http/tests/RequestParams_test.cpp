// Request parameters from the query and from a form body; content types by file name.
#include "MimeType.h"
#include "RequestParams.h"

#include <gtest/gtest.h>

using namespace platform::http;

TEST(RequestParams, DecodesQueryAndFormBodyInOrder)
{
    // ContentType and Body are tested by their first character below: an empty ContentType adds no
    // header, and an empty Body makes the request a GET. Want compares the pairs in order, so
    // duplicates or swapped pairs fail.
    struct Case {
        const char *Query;
        const char *ContentType;
        const char *Body;
        std::vector<std::pair<std::string, std::string>> Want;
    };
    // In "flag&&=v&x=" the empty piece between the two ampersands gives no pair, while "=v" gives
    // a pair with an empty name. "%zz%4" stays whole, since z is no hex digit and %4 lacks its
    // second one.
    const Case cases[] = {
        {"a=1&b=x+y", "", "", {{"a", "1"}, {"b", "x y"}}},
        {"q=%3Cb%3E&e=%e2%82%ac", "", "", {{"q", "<b>"}, {"e", "\xe2\x82\xac"}}},
        {"flag&&=v&x=", "", "", {{"flag", ""}, {"", "v"}, {"x", ""}}},
        {"bad=%zz%4", "", "", {{"bad", "%zz%4"}}},
        {"a=1", "application/x-www-form-urlencoded", "ParamName=X&Param=1", {{"a", "1"}, {"ParamName", "X"}, {"Param", "1"}}},
        {"", "Application/X-WWW-Form-Urlencoded; charset=UTF-8", "k=v%26w", {{"k", "v&w"}}},
        // A body that is no form (a JSON post, a file upload) gives no parameters.
        {"", "application/json", "a=1", {}},
        {"", "multipart/form-data; boundary=x", "a=1", {}},
    };
    for (const Case &c : cases) {
        THttpRequest r;
        r.Method = *c.Body ? "POST" : "GET";
        r.Query = c.Query;
        if (*c.ContentType)
            r.Headers.emplace_back("Content-Type", c.ContentType);
        r.Body = c.Body;
        EXPECT_EQ(TRequestParams(r).Pairs(), c.Want) << c.Query << " / " << c.Body;
    }
    // A repeated name keeps both pairs, but Value gives the first, "1"; names differ by case, so
    // "A" is not found.
    THttpRequest r;
    r.Query = "a=1&a=2";
    const TRequestParams p(r);
    EXPECT_EQ(p.Value("a"), "1");
    EXPECT_TRUE(p.Has("a"));
    EXPECT_FALSE(p.Has("A"));
}

// The extension alone decides, in either case: "INDEX.HTM" counts as HTML. An unknown or absent
// extension gives application/octet-stream.
TEST(MimeType, ByNameWithUnknownAsOctetStream)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/www/style.css", "text/css"},
        {"/www/index.html", "text/html"},
        {"/www/INDEX.HTM", "text/html"},
        {"/www/logo.png", "image/png"},
        {"/www/app.js", "application/javascript"},
        {"/www/data.unknownext", "application/octet-stream"},
        {"/www/noextension", "application/octet-stream"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetMimeType(c.first), c.second) << c.first;
}
