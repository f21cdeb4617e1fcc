// String lists: sorting, duplicate rules, case sensitivity, text, names and values, errors.

#include "StringList.h"

#include <gtest/gtest.h>

namespace {

QStringList Contents(const TStrings &list)
{
    return list.ToStringList();
}

TEST(StringList, AddFollowsSortingDuplicatesAndCase)
{
    struct Case {
        const char *what;
        bool sorted;
        TDuplicates duplicates;
        bool caseSensitive;
        QStringList adds;
        QStringList expected;
        // Each index is the position at the time of that call; later inserts may shift the entry.
        // In the "sorted insert" row, delta and alpha both go in at 0, charlie at 1 between them,
        // and bravo at 1 before charlie.
        QList<int> indexes; // what each Add returned
        // When an Add raises, indexes holds only the calls before it: in the dupError row "a"
        // returns 0 and "A" raises, leaving {0}.
        bool raises;
    };
    const Case cases[] = {
        {"unsorted keeps order and duplicates", false, dupIgnore, false, {"b", "a", "b"}, {"b", "a", "b"}, {0, 1, 2}, false},
        {"sorted insert", true, dupAccept, false, {"delta", "alpha", "charlie", "bravo"}, {"alpha", "bravo", "charlie", "delta"}, {0, 0, 1, 1}, false},
        {"dupIgnore returns the existing index", true, dupIgnore, false, {"b", "a", "b"}, {"a", "b"}, {0, 0, 1}, false},
        {"dupIgnore ignores case by default", true, dupIgnore, false, {"Word", "word"}, {"Word"}, {0, 0}, false},
        {"case-sensitive keeps both", true, dupIgnore, true, {"word", "Word"}, {"Word", "word"}, {0, 0}, false},
        {"dupAccept inserts before equal ones", true, dupAccept, false, {"a", "b", "B"}, {"a", "B", "b"}, {0, 1, 1}, false},
        {"dupError raises", true, dupError, false, {"a", "A"}, {"a"}, {0}, true},
    };
    // The first row shows that the duplicate rule has no effect on an unsorted list: dupIgnore is
    // set, yet the second "b" is kept.
    for (const Case &c : cases) {
        TStringList list;
        // All three settings come before the first Add, since they decide where an entry goes and
        // whether it is taken.
        list.SetDuplicates(c.duplicates);
        list.SetCaseSensitive(c.caseSensitive);
        list.SetSorted(c.sorted);
        QList<int> indexes;
        bool raised = false;
        try {
            for (const QString &s : c.adds)
                indexes.append(list.Add(s));
        } catch (const EStringListError &e) {
            raised = true;
            EXPECT_EQ(e.Message(), "String list does not allow duplicates") << c.what;
        }
        EXPECT_EQ(raised, c.raises) << c.what;
        EXPECT_EQ(Contents(list), c.expected) << c.what;
        EXPECT_EQ(indexes, c.indexes) << c.what;
    }
}

TEST(StringList, FindAndIndexOfHonourCase)
{
    struct Case {
        bool sorted;
        bool caseSensitive;
        const char *sought;
        int index;
    };
    const Case cases[] = {
        {true, false, "BETA", 1}, {true, true, "BETA", -1}, {true, true, "beta", 1}, {false, false, "GAMMA", 2},
        {false, true, "GAMMA", -1}, {true, false, "zeta", -1},
    };
    // The entries are added in alphabetical order, so sorting moves nothing and one expected index
    // serves for both kinds of list.
    for (const Case &c : cases) {
        TStringList list;
        list.SetCaseSensitive(c.caseSensitive);
        list.AddStrings(QStringList{"alpha", "beta", "gamma"});
        list.SetSorted(c.sorted);
        EXPECT_EQ(list.IndexOf(QLatin1String(c.sought)), c.index) << c.sought << " sorted=" << c.sorted << " cs=" << c.caseSensitive;
    }
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.AddStrings(QStringList{"b", "d"});
    int at = -1;
    // Find reports a miss but still sets the position: "c" belongs between "b" at 0 and "d" at 1,
    // so it would go in at 1.
    EXPECT_FALSE(sorted.Find("c", at));
    EXPECT_EQ(at, 1) << "where it would go";
}

TEST(StringList, ErrorsLeaveTheListAsItWas)
{
    struct Case {
        const char *what;
        // Each action starts from a sorted list of three entries. The bounds checks of Insert and
        // Move are reached by turning sorting off first, because a sorted list refuses these calls
        // with another message.
        std::function<void(TStringList &)> act;
        const char *message;
    };
    const Case cases[] = {
        {"read past the end", [](TStringList &l) { l.Get(3); }, "List index out of bounds (3)"},
        {"negative index", [](TStringList &l) { l.Get(-1); }, "List index out of bounds (-1)"},
        {"delete past the end", [](TStringList &l) { l.Delete(7); }, "List index out of bounds (7)"},
        {"insert past the end", [](TStringList &l) { l.SetSorted(false); l.Insert(4, "x"); }, "List index out of bounds (4)"},
        {"object past the end", [](TStringList &l) { l.GetObject(3); }, "List index out of bounds (3)"},
        {"insert into sorted", [](TStringList &l) { l.Insert(0, "x"); }, "Operation not allowed on sorted list"},
        {"put into sorted", [](TStringList &l) { l.Put(0, "x"); }, "Operation not allowed on sorted list"},
        {"move in sorted", [](TStringList &l) { l.Move(0, 2); }, "Operation not allowed on sorted list"},
        {"move past the end", [](TStringList &l) { l.SetSorted(false); l.Move(0, 3); }, "List index out of bounds (3)"},
    };
    for (const Case &c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.AddStrings(QStringList{"a", "b", "c"});
        try {
            c.act(list);
            // ADD_FAILURE records the failure without leaving the test, so the remaining rows
            // still run.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EStringListError &e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.message)) << c.what;
        }
        // Turning sorting off in some rows leaves the order alone, so the same contents are
        // expected in every row.
        EXPECT_EQ(Contents(list), QStringList({"a", "b", "c"})) << c.what;
    }
}

TEST(StringList, ChangeEventsCoalesceInUpdateBlocks)
{
    TStringList list;
    int changes = 0, changing = 0;
    // The handlers capture the counters and the list by reference, so all of them have to live as
    // long as the list can report changes.
    list.OnChange = [&](QObject *sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    list.OnChanging = [&](QObject *) { ++changing; };
    list.Add("a");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changing, 1);
    // Inside the block the count of changes stands still. Two adds and a delete are then reported
    // together by EndUpdate, as one further call of each handler.
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.Delete(0);
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changing, 2);
    // Replacing the text drops the old entries and adds two new ones, yet listeners are told once,
    // without an explicit update block.
    list.SetText("x\r\ny");
    EXPECT_EQ(changes, 3) << "SetText is one change";
}

TEST(StringList, TextSplitsEveryLineBreakStyle)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}}, {"a", {"a"}}, {"a\r\nb", {"a", "b"}}, {"a\nb\n", {"a", "b"}}, {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
    };
    // A break at the very end adds no empty line, so "a\nb\n" gives two entries. A carriage return
    // with its line feed counts as one break, and two such pairs in a row leave one empty entry
    // between them.
    for (const Case &c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(Contents(list), c.lines) << c.text.toStdString();
    }
    TStringList list;
    list.AddStrings(QStringList{"a", "b"});
    // Text puts a break after every entry, the last one included, and uses carriage return plus
    // line feed until SetLineBreak changes it.
    EXPECT_EQ(list.Text(), "a\r\nb\r\n");
    list.SetLineBreak("\n");
    EXPECT_EQ(list.Text(), "a\nb\n");
}

TEST(StringList, NamesValuesObjectsAndAssign)
{
    TStringList list;
    list.AddStrings(QStringList{"Host=example.org", "Port=21", "plain"});
    // Names are matched without regard to case, so "host" finds the entry written as Host.
    EXPECT_EQ(list.Values("host"), "example.org");
    EXPECT_EQ(list.Names(1), "Port");
    // An entry without an equals sign has no name, which reads as empty rather than as an error.
    EXPECT_EQ(list.Names(2), "");
    // The three calls cover the three outcomes: an existing name is changed in place, an unknown
    // one is appended, and an empty value removes the entry. Host was first, so Port moves up to
    // index 0.
    list.SetValue("Port", "2121");
    list.SetValue("User", "me");
    list.SetValue("Host", "");
    EXPECT_EQ(Contents(list), QStringList({"Port=2121", "plain", "User=me"}));

    // Serves only as a unique address to attach and look up; the tests do not read its value.
    int marker = 0;
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.AddObject("b", &marker);
    sorted.AddObject("a", nullptr);
    sorted.AddObject("B", nullptr); // ignored duplicate keeps its object
    // "a" was inserted before "b", so the object has to move along with its text from index 0 to
    // 1.
    EXPECT_EQ(sorted.GetObject(1), &marker);
    EXPECT_EQ(sorted.IndexOfObject(&marker), 1);

    TStringList copy;
    copy.Add("old");
    // Assign replaces the old contents and takes the attached objects along with the strings.
    copy.Assign(&sorted);
    EXPECT_EQ(Contents(copy), QStringList({"a", "b"}));
    EXPECT_EQ(copy.GetObject(1), &marker);
    EXPECT_TRUE(copy.Equals(&sorted));

    TStringList unsorted;
    unsorted.AddStrings(QStringList{"a", "b", "c"});
    // Move takes the entry out and puts it back at the new index: a b c becomes b c a. Exchange
    // then swaps the first two, giving c b a.
    unsorted.Move(0, 2);
    unsorted.Exchange(0, 1);
    EXPECT_EQ(Contents(unsorted), QStringList({"c", "b", "a"}));
}

TEST(StringList, ChangingCaseSensitivityResortsASortedList)
{
    TStringList list;
    list.SetSorted(true);
    // Comparison ignores case at first, so "b" and "B" are duplicates, and without this rule the
    // second of each pair would be dropped.
    list.SetDuplicates(dupAccept);
    list.AddStrings(QStringList{"b", "B", "a", "A"});
    // The order under the old comparison is no longer valid under the new one, so the list must
    // sort itself again. Capitals now come before all small letters.
    list.SetCaseSensitive(true);
    EXPECT_EQ(Contents(list), QStringList({"A", "B", "a", "b"}));
    // The search has to pass "A" at index 0 and stop at the exact match.
    EXPECT_EQ(list.IndexOf("a"), 2);
}

} // namespace
