/*
 * Checks a list of name and value pairs that keeps the order in which names were first added. Set
 * adds a pair or changes the one of the same name, Merge does so for each pair of another list,
 * and the mode given to either decides what becomes of a value already there.
 */
#include "NameValueList.h"

#include <gtest/gtest.h>

namespace listener {
namespace {

TEST(NameValueListTest, SetOnAnExistingPairFollowsTheMode)
{
    struct Case {
        int Mode;
        const char *Value;
    };
    // With "a" stored and "b" set, mode 0 replaces, 1 keeps the old value, and 2 to 4 join both
    // with a comma, semicolon or colon.
    const Case cases[] = {{0, "b"}, {1, "a"}, {2, "a,b"}, {3, "a;b"}, {4, "a:b"}};
    for (const Case &c : cases) {
        NameValueList list;
        list.Set("x", "1", 0);
        list.Set("Cookie", "a", 0);
        list.Set("Cookie", "b", c.Mode);
        ASSERT_EQ(list.Size(), 2u) << "mode " << c.Mode;
        EXPECT_EQ(list.Pairs()[1].Value, c.Value) << "mode " << c.Mode;
    }
}

TEST(NameValueListTest, ANameDifferingInCaseIsAppendedAndMergeKeepsOrder)
{
    NameValueList list;
    list.Set("cookie", "a", 0);
    list.Set("Cookie", "b", 3);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Pairs()[0].Value, "a");
    EXPECT_EQ(list.Pairs()[1].Name, "Cookie");

    NameValueList other;
    other.Set("cookie", "c", 0);
    other.Set("new", "d", 0);
    // "cookie" matches only the first pair; "new" matches none and goes to the end.
    list.Merge(other, 2);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.Pairs()[0].Value, "a,c");
    EXPECT_EQ(list.Pairs()[2].Name, "new");
}

TEST(NameValueListTest, FormatEntryJoinAndEnvironmentStrings)
{
    NameValueList list;
    list.Set("", "GET / HTTP/1.1", 0);
    list.Set("Accept", "*/*", 0);
    list.Set("Empty", "", 0);
    list.Set("", "GET /x HTTP/1.1", 0); // the empty name is a name like any other
    EXPECT_EQ(list.Size(), 3u);

    EXPECT_EQ(list.FormatEntry(3, ": ", "\r\n"), "");
    EXPECT_EQ(list.FormatEntry(0, ": ", "\r\n"), "GET /x HTTP/1.1\r\n");
    EXPECT_EQ(list.FormatEntry(1, ": ", "\r\n"), "Accept: */*\r\n");
    // An empty name or value drops the separator too, but not the line end.
    EXPECT_EQ(list.FormatEntry(2, ": ", "\r\n"), "Empty\r\n");
    EXPECT_EQ(list.Join(": ", "\r\n"), "GET /x HTTP/1.1\r\nAccept: */*\r\nEmpty\r\n");

    NameValueList bothEmpty;
    bothEmpty.Set("", "", 0);
    EXPECT_EQ(bothEmpty.FormatEntry(0, ": ", "\r\n"), "\r\n");

    NameValueList environment;
    environment.Set("PATH", "/usr/bin", 0);
    environment.Set("PHPRC", "", 0);
    EXPECT_EQ(EnvStrings::FromList(environment, "="), (std::vector<std::string>{"PATH=/usr/bin", "PHPRC"}));
}

} // namespace
} // namespace listener
