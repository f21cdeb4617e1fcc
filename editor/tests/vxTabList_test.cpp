// Tab stops and the display columns they make.

#include "SyntMemoTestSupport.h"

#include "vxMemoStrings.h"

#include <gtest/gtest.h>

namespace {

// Each write replaces the whole list. Numbers are picked out whatever separates them, so "8, 4
// ,12" reads back sorted and with single blanks as "4 8 12".
TEST(TabList, AsStringRoundTripsAndRefusesDuplicates)
{
    TTabList tabs;
    int changes = 0;
    tabs.OnChange = [&] { ++changes; };
    tabs.SetAsString(QStringLiteral("4 8"));
    EXPECT_EQ(tabs.AsString(), QStringLiteral("4 8"));
    tabs.SetAsString(QStringLiteral("8, 4 ,12"));
    EXPECT_EQ(tabs.AsString(), QStringLiteral("4 8 12"));
    // Text without a number is no error: it empties the list and still counts as a change, the
    // third here.
    tabs.SetAsString(QStringLiteral("no digits"));
    EXPECT_EQ(tabs.Count(), 0);
    EXPECT_EQ(changes, 3);
    try {
        // The first 4 is stored before the second one raises, so the list ends up holding "4"
        // rather than its former content.
        tabs.SetAsString(QStringLiteral("4,4"));
        ADD_FAILURE() << "duplicate accepted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Duplicate tab position"));
    }
    EXPECT_EQ(tabs.AsString(), QStringLiteral("4"));
    EXPECT_EQ(changes, 4) << "the layout refreshes also after a failed write";
}

TEST(TabList, NumbersPastTheIntegerRange)
{
    TTabList tabs;
    // Stops are read from left to right. The second number does not fit an int, so 4 is already
    // stored and 8 is never reached.
    EXPECT_THROW(tabs.SetAsString(QStringLiteral("4 123456789012 8")), EConvertError);
    EXPECT_EQ(tabs.AsString(), QStringLiteral("4")) << "the stops before the bad number stay";
    tabs.SetAsString(QStringLiteral("2147483647"));
    EXPECT_EQ(tabs.NextTabPos(2147483647), 2147483647) << "clamped, not wrapped";
    tabs.SetAsString(QStringLiteral("10 2147483640"));
    // The last gap, 2147483640 - 10, would carry the next stop past the int range, so the result
    // is the largest int.
    EXPECT_EQ(tabs.NextTabPos(2147483645), 2147483647);
    EXPECT_EQ(tabs.NextTabPos(-5), 10);
}

TEST(TabList, NextTabPos)
{
    // Past the last stop its distance from the one before repeats: "4 8" at 9 gives 8 + 4 = 12. A
    // single stop repeats its distance from 0, so "4" at 5 gives 8. With "0" or no stops the step
    // is one column. A column on a stop moves on to the next.
    struct Case {
        const char *Stops;
        int Col, Next;
    } cases[] = {
        {"4 8", 9, 12},  {"4 8", 0, 4},  {"4 8", 4, 8},  {"4 8", 8, 12}, {"4 8", 13, 16},
        {"4", 5, 8},     {"4", 3, 4},    {"4", 4, 8},    {"0", 0, 1},    {"0", 7, 8},
        {"", 7, 8},      {"", 0, 1},     {"2 3", 3, 4},  {"2 3", 10, 11},
    };
    for (const Case &c : cases) {
        TTabList tabs;
        tabs.SetAsString(QString::fromLatin1(c.Stops));
        EXPECT_EQ(tabs.NextTabPos(c.Col), c.Next) << "stops '" << c.Stops << "' at " << c.Col;
    }
}

// As a base class, WithApp is constructed before the Memo member and destroyed after it.
class DisplayColumns : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo; // tab stop 4
};

TEST_F(DisplayColumns, TabsExpandToTheStops)
{
    // Columns: "a" 0, tab 1-3, "b" 4, tab 5-7, "cd" 8-9.
    const QString line = QStringLiteral("a\tb\tcd");
    Memo.GetLines()->SetTextStr(line + QStringLiteral("\r\nxyz"));
    struct Case {
        // Past the line end each character column adds one display column: the line has 6
        // characters and is 10 wide, so 8 gives 12.
        int CharColumn, Display;
    } toDisplay[] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 8}, {6, 10}, {8, 12}};
    for (const Case &c : toDisplay) {
        EXPECT_EQ(Memo.LinePosToColumn(line, c.CharColumn), c.Display) << c.CharColumn;
        EXPECT_EQ(Memo.CaretToDisplay(QPoint(c.CharColumn, 0)), QPoint(c.Display, 0));
    }
    struct Back {
        // Columns inside a tab go back to the tab itself: 2 and 3 both give 1, so this direction
        // does not undo every column exactly.
        int Display, CharColumn;
    } fromDisplay[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 3}, {9, 5}, {10, 6}, {13, 9}};
    for (const Back &c : fromDisplay)
        EXPECT_EQ(Memo.ColumnToCaretPos(QPoint(c.Display, 0)), QPoint(c.CharColumn, 0)) << c.Display;

    // A line outside the text keeps the column both ways.
    EXPECT_EQ(Memo.CaretToDisplay(QPoint(5, 7)), QPoint(5, 7));
    EXPECT_EQ(Memo.ColumnToCaretPos(QPoint(5, 7)), QPoint(5, 7));
    EXPECT_EQ(Memo.ColumnToCaretPos(QPoint(6, 1)), QPoint(6, 1));

    // Other stops re-lay out the columns.
    Memo.TabList()->SetAsString(QStringLiteral("2 6"));
    // With stops 2 and 6 the first tab ends at 2, "b" stands there, and the second tab ends at 6,
    // where "c" starts.
    EXPECT_EQ(Memo.LinePosToColumn(line, 4), 6);
}

} // namespace
