// The rows of the criteria grid without any widget: statements read from the MariaDB test server
// are shown as rows, changed with AND, OR, NOT and Delete, expanded and collapsed; the rows must
// always show the tree exactly once and the written statement must say what the rows show.

#include "CriteriaRows.h"
#include "MyMetaData.h"
#include "SQLParser.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>
#include <ostream>
#include <random>

// Tests the rows that TCriteriaRows makes from a WHERE tree. The fixture's Read parses a statement
// into a TSelect and points Rows at its tree, so each test calls it before touching Rows. The
// tests then change the tree through Rows and check it in up to three ways: Describe turns rows
// into comparable text, ShowsTreeOnce compares the rows with the tree node by node, and Run
// compares what statements return on the server. Rows works on the tree that Select owns, so a
// change made through the one is seen in the other. PrintTo stands outside the unnamed namespace
// so that GoogleTest finds it by argument lookup and prints a QString as quoted text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// One row as "level|last|parent|expanded|left|text|right".
QString Describe(const TCriteriaRows &rows, int i)
{
    // An open row gives "+" and only a closed one is asked for its box, so "box" means closed but
    // able to open and "-" means nothing to open. The three texts go into one arg call, which
    // replaces their places in a single pass; a percent sign inside a condition such as 'O%' is
    // then not taken for a place marker.
    const TRowData &row = rows.Rows[i];
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(row.Level)
        .arg(row.IsLast ? "last" : "-")
        .arg(row.Parent)
        .arg(row.Expanded ? "+" : (rows.HasBox(i) ? "box" : "-"))
        .arg(rows.LeftText(i), rows.RowText(i), rows.RightText(i));
}

// One line per row in grid order, so a list index in an expectation is also the row index.
QStringList Describe(const TCriteriaRows &rows)
{
    QStringList lines;
    for (int i = 0; i < rows.Count(); ++i)
        lines << Describe(rows, i);
    return lines;
}

// Complements Describe with what the texts can't tell: the address of each row's node and the
// number of its saved rows. Two snapshots are equal only if the rows stand for the very same
// nodes, not just for nodes that read alike. Saved rows are counted, not descended into.
QString SavedSnapshot(const QVector<TRowData> &rows)
{
    QStringList parts;
    for (const TRowData &row : rows)
        parts << QStringLiteral("%1/%2/%3/%4/%5/%6")
                     .arg(row.Level)
                     .arg(row.IsLast)
                     .arg(row.Parent)
                     .arg(row.Expanded)
                     .arg(quintptr(row.Criterion))
                     .arg(row.SavedRows.size());
    return parts.join(QLatin1Char(';'));
}

// Whether the rows show every visible node of the tree exactly once and no hidden node. A row
// shows its chain of single children; an expanded row also the first condition it shows in its
// own line, a collapsed row everything below its chain.
::testing::AssertionResult ShowsTreeOnce(const TCriteriaRows &rows)
{
    // Without a root there is no tree to show, so any row at all is a failure. The message binds
    // to the failure only, because << comes before ?: in precedence.
    if (!rows.Root)
        return rows.Rows.isEmpty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "rows without root";
    // How often each node is shown. Entries appear only by counting, since the later lookups use
    // value(), which inserts nothing; the final size check relies on that.
    QHash<const TCriterion *, int> shown;
    // Counts all visible nodes below the given one, but not that node itself, which the caller has
    // counted already. A hidden child is skipped together with its whole subtree.
    std::function<void(const TCriterion *)> all = [&](const TCriterion *node) {
        for (const auto &child : node->Children)
            if (!child->Hidden) {
                ++shown[child.get()];
                all(child.get());
            }
    };
    for (int i = 0; i < rows.Count(); ++i) {
        const TRowData &row = rows.Rows[i];
        // A parent must stand above its row, be exactly one level higher and be open, since the
        // children of a closed row have no rows. Row 0 is left out because it names itself: its
        // Parent is 0.
        if (i > 0 && (row.Parent < 0 || row.Parent >= i || rows.Rows[row.Parent].Level != row.Level - 1 ||
                      !rows.Rows[row.Parent].Expanded))
            return ::testing::AssertionFailure() << "row " << i << " has the bad parent " << row.Parent;
        if (i == 0 && (row.Level != 0 || row.Criterion != rows.Root))
            return ::testing::AssertionFailure() << "row 0 is not the root row";
        const TCriterion *node = row.Criterion;
        // Walks down while there is exactly one visible child, counting each node on the way. For
        // a root holding a hidden join and "o.amount > 50", row 0 counts both the root and that
        // condition. Afterwards node is the end of the chain, with no visible child or with
        // several.
        for (;;) {
            ++shown[node];
            if (VisibleCount(node->Children) != 1)
                break;
            node = GetVisibleItem(node->Children, 0);
        }
        if (row.Expanded) {
            if (!rows.HasBox(i))
                return ::testing::AssertionFailure() << "row " << i << " is expanded without a box";
            // Only the node itself is counted, not what is below it. It can be null, as for "(c.id
            // = 1) AND NOT (c.city = 'Oslo')", where row 0 has no text and the first group gets a
            // row of its own.
            if (const TCriterion *first = rows.FirstShown(i))
                ++shown[first];
        } else {
            // A closed row writes its whole group into one text, so everything below the chain
            // counts as shown here. A plain condition has no children and adds nothing.
            all(node);
        }
    }
    int visible = 0;
    // Walks the tree independently of the rows and stops at the first node whose count is not 1: 0
    // means that no row shows it, 2 that two rows do. The root is checked even if it is marked
    // hidden.
    std::function<::testing::AssertionResult(const TCriterion *)> check = [&](const TCriterion *node) {
        ++visible;
        if (shown.value(node) != 1)
            return ::testing::AssertionFailure() << "a node is shown " << shown.value(node) << " times: "
                                                 << CriterionText(node, nullptr, true, false, true, {}, {}, {}).toStdString();
        for (const auto &child : node->Children)
            if (!child->Hidden)
                if (auto r = check(child.get()); !r)
                    return r;
        return ::testing::AssertionSuccess();
    };
    if (auto r = check(rows.Root); !r)
        return r;
    // At this point each visible node has its one entry, so any surplus entry belongs to a node
    // that the walk did not reach.
    if (shown.size() != visible)
        return ::testing::AssertionFailure() << shown.size() - visible << " hidden nodes are shown";
    return ::testing::AssertionSuccess();
}

// The order of the members matters: they are destroyed from the last to the first, so Rows goes
// before the statement it points into, and the statement before the metadata and the connection it
// was read with.
struct RowsFixture : ::testing::Test {
    std::unique_ptr<platform::MySqlConnection> Connection;
    TMyMetaData MetaData;
    std::unique_ptr<TSelect> Select;
    TCriteriaRows Rows;

    RowsFixture()
    {
        Connection = ConnectTestServer();
        MetaData.SetQuery(Connection.get());
    }

    // Can be called repeatedly in one test. Assigning Select destroys the previous tree, so
    // criterion pointers taken before a Read must not be used after it, and Rows gets its
    // statement and root anew.
    void Read(const QString &sql)
    {
        Select = std::make_unique<TSelect>(&MetaData);
        ReadSelect(sql, *Select);
        Rows.Select = Select.get();
        // Called when an edit needs a root and the statement has none. It captures the fixture,
        // not the statement, so it reaches whichever statement Select holds at the time of the
        // call.
        Rows.OnNewRoot = [this] {
            auto root = std::make_unique<TCriterion>();
            root->Kind = TCriterion::KindAnd;
            root->Hidden = true;
            // The raw pointer is taken before the move, which leaves root empty. The statement
            // owns the new node from then on, and the rows only refer to it.
            TCriterion *made = root.get();
            Select->SetWhere(std::move(root));
            return made;
        };
        // Where is null for a statement without a WHERE; the rows then start with a count of 0.
        Rows.SetRoot(Select->Where.get());
    }

    // The same statement that GetSQL spreads over several lines, here on a single one, which keeps
    // the expected texts short.
    QString OneLine() const { return WriteSelect(*Select, QString(), QString()); }

    // Sorting makes two results comparable although the statements give no ORDER BY. Duplicates
    // stay in the list, so a statement that returns a row twice differs from one that returns it
    // once.
    QStringList Run(const QString &sql)
    {
        QStringList rows;
        for (const platform::MySqlRow &row : Connection->Query(sql).Rows) {
            QStringList fields;
            for (const auto &field : row)
                fields << field.value_or(QStringLiteral("NULL"));
            rows << fields.join(QLatin1Char('|'));
        }
        // Without this the comparison would depend on the order in which the server happens to
        // deliver the rows.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The condition that a row's column 1 edits; it must exist without making anything.
    TCriterion *Condition(int index)
    {
        // The false forbids making a condition, so a missing one shows up as null instead of being
        // created by the lookup. The expectation does not end the test; null still reaches the
        // caller.
        TCriterion *node = Rows.CellCriterion(index, 1, false);
        EXPECT_NE(node, nullptr) << "row " << index;
        return node;
    }
};

// ---------------------------------------------------------------------------------------------

struct RowsCase {
    const char *Name;
    // Only the WHERE part, keyword included; the test puts the same SELECT and FROM before it.
    const char *Sql;
    QVector<int> Toggles; // rows expanded or collapsed, in order, before the rows are compared
    QStringList Expected;
};

// Each case compares the rows right after reading and toggling, without any edit. An open group
// shows its first condition in its own line, so "c.id = 1 AND c.name = 'Bob'" gives two rows and
// not three: row 0 is the root with "c.id = 1", row 1 has AND on its left and level 1.
TEST_F(RowsFixture, RowsOfStatements)
{
    const QString from = QStringLiteral("SELECT * FROM customers c, orders o ");
    // clang-format off
    const RowsCase cases[] = {
        {"two_conditions", "WHERE c.id = 1 AND c.name = 'Bob'", {},
         {"0|last|0|+||c.id = 1|", "1|last|0|-|AND|c.name = 'Bob'|"}},
        {"or_group_in_and", "WHERE c.id > 1 AND (c.city = 'Oslo' OR c.city = 'Rome')", {},
         {"0|last|0|+||c.id > 1|", "1|last|0|box|AND|(c.city = 'Oslo' OR c.city = 'Rome')|"}},
        {"or_group_in_and_expanded", "WHERE c.id > 1 AND (c.city = 'Oslo' OR c.city = 'Rome') AND c.name <> 'Eve'", {1},
         {"0|last|0|+||c.id > 1|", "1|-|0|+|AND|c.city = 'Oslo'|(", "2|last|1|-|OR|c.city = 'Rome' )|",
          "1|last|0|-|AND|c.name <> 'Eve'|"}},
        {"or_at_the_top", "WHERE c.city = 'Oslo' OR c.city = 'Rome'", {},
         {"0|last|0|+||c.city = 'Oslo'|(", "1|last|0|-|OR|c.city = 'Rome' )|"}},
        {"not_over_group", "WHERE c.city = 'Oslo' AND NOT (c.id = 1 AND c.name = 'Bob')", {},
         {"0|last|0|+||c.city = 'Oslo'|", "1|last|0|box|AND|(c.id = 1 AND c.name = 'Bob')|NOT"}},
        {"not_over_group_expanded", "WHERE c.city = 'Oslo' AND NOT (c.id = 1 AND c.name = 'Bob')", {1},
         {"0|last|0|+||c.city = 'Oslo'|", "1|last|0|+|AND NOT|c.id = 1|(", "2|last|1|-|AND|c.name = 'Bob' )|"}},
        {"not_over_everything", "WHERE NOT (c.id = 1 AND c.name = 'Bob')", {},
         {"0|last|0|+|NOT (|c.id = 1|", "1|last|0|-|AND|c.name = 'Bob' )|"}},
        {"not_over_or_collapsed", "WHERE NOT (c.id = 1 OR c.name = 'Bob')", {0},
         {"0|last|0|box|NOT (|(c.id = 1 OR c.name = 'Bob') )|"}},
        {"single_child_groups", "WHERE (c.id = 1) AND NOT (c.city = 'Oslo')", {},
         {"0|last|0|+|||", "1|-|0|-|(|c.id = 1 )|", "1|last|0|-|AND NOT (|c.city = 'Oslo' )|"}},
        {"single_child_group_over_a_group", "WHERE c.id = 1 AND NOT ((c.city = 'Oslo' OR c.city = 'Rome'))", {},
         {"0|last|0|+||c.id = 1|", "1|last|0|box|AND NOT (|(c.city = 'Oslo' OR c.city = 'Rome') )|"}},
        {"single_condition", "WHERE c.id = 1", {},
         {"0|last|0|-||c.id = 1|"}},
        {"negated_single_condition", "WHERE NOT (c.id = 1)", {},
         {"0|last|0|-|NOT (|c.id = 1 )|"}},
        {"negated_simple_first", "WHERE NOT c.id = 1 OR c.city = 'Oslo'", {},
         {"0|last|0|+||c.id = 1|( NOT", "1|last|0|-|OR|c.city = 'Oslo' )|"}},
        {"joins_get_no_row", "WHERE o.customer_id = c.id AND o.amount > 50", {},
         {"0|last|0|-||o.amount > 50|"}},
        {"joins_among_several", "WHERE o.customer_id = c.id AND o.amount > 50 AND o.status = 'paid'", {},
         {"0|last|0|+||o.amount > 50|", "1|last|0|-|AND|o.status = 'paid'|"}},
        {"lone_join", "WHERE o.customer_id = c.id", {},
         {"0|last|0|-||< New Criterion >|"}},
    };
    // clang-format on
    for (const RowsCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Read(from + QLatin1String(c.Sql));
        // Reading leaves the root row open and nested groups closed, and Toggle flips that. So {1}
        // opens the OR group in or_group_in_and_expanded, while {0} closes the whole tree in
        // not_over_or_collapsed. An index counts the rows as they stand after the toggles before
        // it.
        for (int row : c.Toggles)
            Rows.Toggle(row);
        EXPECT_EQ(Describe(Rows), c.Expected);
        EXPECT_TRUE(ShowsTreeOnce(Rows));
    }
}

TEST_F(RowsFixture, EmptyWhereShowsOneEmptyRowAndMakesNothing)
{
    Read(QStringLiteral("SELECT * FROM customers c"));
    // There are no rows, yet index 0 can still be asked for its texts and gives the placeholder,
    // so a grid has something to show for an empty WHERE.
    EXPECT_EQ(Rows.Count(), 0);
    EXPECT_EQ(Rows.RowText(0), QStringLiteral("< New Criterion >"));
    EXPECT_EQ(Rows.LeftText(0), QString());
    EXPECT_EQ(Rows.CellCriterion(0, 1, false), nullptr);
    EXPECT_EQ(Select->Where, nullptr) << "looking at the row makes no root";
    // Editing it makes the root and the empty condition that is edited.
    TCriterion *edited = Rows.CellCriterion(0, 1, true);
    ASSERT_NE(edited, nullptr);
    ASSERT_NE(Select->Where, nullptr);
    // The rows must have taken over the root that the statement owns. With a root of their own,
    // later edits would never reach the written SQL.
    EXPECT_EQ(Rows.Root, Select->Where.get());
    EXPECT_EQ(Describe(Rows), QStringList{"0|last|0|-||< New Criterion >|"});
    EXPECT_EQ(Rows.CellCriterion(0, 1, true), edited) << "the same condition, not a second one";
    // The root and its empty condition exist now, but they add no WHERE to the statement.
    EXPECT_EQ(Select->GetSQL(), QStringLiteral("SELECT\r\n  *\r\nFROM\r\n  customers c"));
}

TEST_F(RowsFixture, CollapsedRowsComeBackAsTheyWere)
{
    Read(QStringLiteral("SELECT * FROM customers c WHERE c.id > 0 AND (c.city = 'Oslo' OR "
                        "(c.name = 'Bob' AND c.id < 3) OR c.city IS NULL) AND c.name <> 'x'"));
    // The outer group has to open first. Before that, row 2 is "c.name <> 'x'"; only once row 1 is
    // open does index 2 mean the inner AND group.
    Rows.Expand(1);
    Rows.Expand(2);
    const QStringList open{"0|last|0|+||c.id > 0|",
                           "1|-|0|+|AND|c.city = 'Oslo'|(",
                           "2|-|1|+|OR|c.name = 'Bob'|",
                           "3|last|2|-|AND|c.id < 3|",
                           "2|last|1|-|OR|c.city IS NULL )|",
                           "1|last|0|-|AND|c.name <> 'x'|"};
    ASSERT_EQ(Describe(Rows), open);
    // Taken while all rows are open, to prove later that closing and opening again restores the
    // same nodes and leaves no saved rows behind that were not there before.
    const QString savedBefore = SavedSnapshot(Rows.Rows);

    Rows.Collapse(1);
    EXPECT_EQ(Describe(Rows), (QStringList{"0|last|0|+||c.id > 0|",
                                           "1|-|0|box|AND|(c.city = 'Oslo' OR c.name = 'Bob' AND c.id < 3 OR c.city IS NULL)|",
                                           "1|last|0|-|AND|c.name <> 'x'|"}));
    EXPECT_EQ(Rows.Rows[2].Parent, 0) << "rows after the collapsed block keep their parent";
    // The saved rows are the former rows 2, 3 and 4. The group's first condition, "c.city =
    // 'Oslo'", is not among them because row 1 shows it itself.
    ASSERT_EQ(Rows.Rows[1].SavedRows.size(), 3);
    EXPECT_EQ(Rows.Rows[1].SavedRows[0].Parent, 0) << "saved parents are relative to the collapsed row";
    // Before closing, the parent of "c.id < 3" was row 2. Relative to the closed row 1 that is 2 -
    // 1 = 1, which stays right even if the block moves up or down while it is closed.
    EXPECT_EQ(Rows.Rows[1].SavedRows[1].Parent, 1);
    EXPECT_TRUE(ShowsTreeOnce(Rows));
    Rows.Expand(1);
    // Row 2 was open when row 1 closed over it and is open again without a call of its own,
    // because the saved rows bring their state back.
    EXPECT_EQ(Describe(Rows), open);
    EXPECT_EQ(SavedSnapshot(Rows.Rows), savedBefore);

    // Collapsing an outer row drops the saved rows of the rows inside it: they open fresh.
    Rows.Collapse(2);
    // Row 2 is closed first, so it holds saved rows of its own at the moment the root row closes
    // over it.
    Rows.Collapse(0);
    EXPECT_EQ(Rows.Count(), 1);
    EXPECT_TRUE(ShowsTreeOnce(Rows));
    Rows.Expand(0);
    EXPECT_EQ(Describe(Rows)[1], QStringLiteral("1|-|0|+|AND|c.city = 'Oslo'|(")) << "an open row comes back open";
    EXPECT_EQ(Describe(Rows)[2], QStringLiteral("2|-|1|box|OR|c.name = 'Bob' AND c.id < 3|"));
    EXPECT_TRUE(Rows.Rows[2].SavedRows.isEmpty());
    // With nothing saved, the rows below are built from the tree again and must come out as they
    // were the first time.
    Rows.Expand(2);
    EXPECT_EQ(Describe(Rows)[3], QStringLiteral("3|last|2|-|AND|c.id < 3|"));
    EXPECT_TRUE(ShowsTreeOnce(Rows));
    // A row without children does not open.
    const QStringList before = Describe(Rows);
    // Row 3 is the plain condition "c.id < 3", which has no box.
    Rows.Toggle(3);
    EXPECT_EQ(Describe(Rows), before);
}

// ---------------------------------------------------------------------------------------------

enum class Op { And, Or, Not, Delete };

// Row and Col name the cell an operation starts from. Column 1 means the condition in the row and
// column 0 the group the row stands for, so Delete at (1, 0) in delete_in_nested_group removes the
// whole OR group. On the row of a closed group column 1 means the group as well, as in
// and_on_and_group_appends.
struct OpCase {
    const char *Name;
    const char *Where;
    Op Operation;
    int Row, Col;
    QStringList Expected; // rows afterwards
    int Current;          // the row that becomes current
    const char *Same;     // a statement that must return the same rows once the new condition is filled
};

TEST_F(RowsFixture, OperationsOnTheTree)
{
    // Both ids are selected, so each pair of a customer and an order can be told apart in the
    // results.
    const QString from = QStringLiteral("SELECT c.id, o.id FROM customers c, orders o ");
    // New conditions are filled with "c.id = 2" so that the statement can be checked on the server.
    // clang-format off
    const OpCase cases[] = {
        {"and_in_or_group_wraps", "WHERE c.city = 'Oslo' OR c.city = 'Rome'", Op::And, 1, 1,
         {"0|last|0|+||c.city = 'Oslo'|(", "1|last|0|+|OR|c.city = 'Rome'|", "2|last|1|-|AND|< New Criterion > )|"}, 2,
         "WHERE c.city = 'Oslo' OR (c.city = 'Rome' AND c.id = 2)"},
        {"or_in_or_group_inserts", "WHERE c.city = 'Oslo' OR c.city = 'Rome'", Op::Or, 0, 1,
         {"0|last|0|+||c.city = 'Oslo'|(", "1|-|0|-|OR|< New Criterion >|", "1|last|0|-|OR|c.city = 'Rome' )|"}, 1,
         "WHERE c.city IN ('Oslo', 'Rome') OR c.id = 2"},
        {"or_on_or_group_row_appends", "WHERE c.id = 1 AND (c.city = 'Oslo' OR c.city = 'Rome')", Op::Or, 1, 0,
         {"0|last|0|+||c.id = 1|", "1|last|0|+|AND|c.city = 'Oslo'|(", "2|-|1|-|OR|c.city = 'Rome'|",
          "2|last|1|-|OR|< New Criterion > )|"}, 3,
         "WHERE c.id = 1 AND (c.city IN ('Oslo', 'Rome') OR c.id = 2)"},
        {"and_on_and_group_appends", "WHERE c.id = 1 OR (c.city = 'Oslo' AND c.name = 'Bob')", Op::And, 1, 1,
         {"0|last|0|+||c.id = 1|(", "1|last|0|+|OR|c.city = 'Oslo'|", "2|-|1|-|AND|c.name = 'Bob'|",
          "2|last|1|-|AND|< New Criterion > )|"}, 3,
         "WHERE c.id = 1 OR (c.city = 'Oslo' AND c.name = 'Bob' AND c.id = 2)"},
        {"and_in_and_group_inserts", "WHERE c.id = 1 AND c.name = 'Bob'", Op::And, 1, 1,
         {"0|last|0|+||c.id = 1|", "1|-|0|-|AND|c.name = 'Bob'|", "1|last|0|-|AND|< New Criterion >|"}, 2,
         "WHERE c.id = 1 AND c.name = 'Bob' AND c.id = 2"},
        {"or_on_single_condition", "WHERE c.id = 1", Op::Or, 0, 1,
         {"0|last|0|+||c.id = 1|(", "1|last|0|-|OR|< New Criterion > )|"}, 1,
         "WHERE c.id IN (1, 2)"},
        {"delete_one_of_two", "WHERE c.city = 'Oslo' OR c.city = 'Rome'", Op::Delete, 1, 1,
         {"0|last|0|-||c.city = 'Oslo'|"}, 0, "WHERE c.city = 'Oslo'"},
        {"delete_first_of_two", "WHERE c.city = 'Oslo' OR c.city = 'Rome'", Op::Delete, 0, 1,
         {"0|last|0|-||c.city = 'Rome'|"}, 0, "WHERE c.city = 'Rome'"},
        {"delete_in_nested_group", "WHERE c.id > 0 AND (c.city = 'Oslo' OR c.city = 'Rome') AND c.name <> 'x'", Op::Delete, 1, 0,
         {"0|last|0|+||c.id > 0|", "1|last|0|-|AND|c.name <> 'x'|"}, 0, "WHERE c.id > 0 AND c.name <> 'x'"},
        {"delete_keeps_not_of_group", "WHERE NOT (c.city = 'Oslo' OR c.city = 'Rome')", Op::Delete, 1, 1,
         {"0|last|0|-|NOT (|c.city = 'Oslo' )|"}, 0, "WHERE NOT c.city = 'Oslo'"},
        {"not_on_condition", "WHERE c.id = 1 AND c.name = 'Bob'", Op::Not, 1, 1,
         {"0|last|0|+||c.id = 1|", "1|last|0|-|AND|c.name = 'Bob'|NOT"}, 1, "WHERE c.id = 1 AND c.name <> 'Bob'"},
        {"not_on_group_row", "WHERE c.id > 0 AND (c.city = 'Oslo' OR c.city = 'Rome')", Op::Not, 1, 0,
         {"0|last|0|+||c.id > 0|", "1|last|0|box|AND|(c.city = 'Oslo' OR c.city = 'Rome')|NOT"}, 1,
         "WHERE c.id > 0 AND NOT (c.city = 'Oslo' OR c.city = 'Rome')"},
    };
    // clang-format on
    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Read(from + QLatin1String(c.Where));
        int current = -1;
        switch (c.Operation) {
        // An AND inside an OR group can't simply join the group. In and_in_or_group_wraps the
        // condition "c.city = 'Rome'" is replaced by a new AND group that holds it and the empty
        // condition, which gives three rows with the new one at index 2. In a group that is
        // already AND the new condition goes in directly.
        case Op::And: current = Rows.AddCriterion(c.Row, c.Col, TCriterion::KindAnd); break;
        case Op::Or: current = Rows.AddCriterion(c.Row, c.Col, TCriterion::KindOr); break;
        case Op::Not: current = Rows.InvertCriterion(c.Row, c.Col); break;
        // A group left with one member gives way to it, so two conditions become a single row
        // without parentheses. A negated group keeps its NOT: "NOT (Oslo OR Rome)" without Rome
        // must still exclude Oslo.
        case Op::Delete: current = Rows.DeleteCriterion(c.Row, c.Col); break;
        }
        EXPECT_EQ(Describe(Rows), c.Expected);
        EXPECT_EQ(current, c.Current);
        EXPECT_TRUE(ShowsTreeOnce(Rows));
        // Only these two operations add a condition. It has to be filled before the comparison,
        // since an empty one is not written and the result would not match Same.
        if (c.Operation == Op::And || c.Operation == Op::Or) {
            TCriterion *added = Condition(current);
            ASSERT_NE(added, nullptr);
            EXPECT_TRUE(added->IsLeaf() && added->Left.Text.isEmpty() && added->Operator.isEmpty());
            // The whole comparison goes into the left text and the operator stays empty; the
            // condition is then written just as this text.
            added->Left.Text = QStringLiteral("c.id = 2");
        }
        // Results are compared, not texts, because Same may word the condition differently: "c.id
        // IN (1, 2)" stands for "c.id = 1 OR c.id = 2".
        EXPECT_EQ(Run(Select->GetSQL()), Run(from + QLatin1String(c.Same))) << Select->GetSQL().toStdString();
    }
}

TEST_F(RowsFixture, NotOfAOneChildAndGroupUnderTheRoot)
{
    Read(QStringLiteral("SELECT c.name, o.id FROM customers c, orders o WHERE o.customer_id = c.id AND o.amount > 50"));
    // value() gives null instead of failing when the list is empty, so the assertion below can
    // report a join that was not recognised.
    TCriterion *join = Select->JoinCriteria.value(0);
    ASSERT_NE(join, nullptr);
    // Column 0 of the root row means the group that holds the condition and the join.
    const int current = Rows.InvertCriterion(0, 0);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(Describe(Rows), QStringList{"0|last|0|-||o.amount > 50|NOT"});
    ASSERT_EQ(Rows.Root->Children.Count(), 2) << "the group of one was replaced by its condition";
    // Compares addresses: the join must be the same node in its old place, because JoinCriteria
    // refers to it by pointer.
    EXPECT_EQ(Rows.Root->Children[0], join);
    EXPECT_EQ(Select->JoinCriteria, QVector<TCriterion *>{join});
    // The NOT stands before the amount only. Had it been put on the root, it would have negated
    // the join condition too.
    EXPECT_EQ(OneLine(), QStringLiteral("SELECT c.name, o.id FROM customers c, orders o WHERE o.customer_id = c.id AND "
                                        "NOT o.amount > 50"));
    // Once more: the same condition loses its NOT again.
    Rows.InvertCriterion(0, 1);
    EXPECT_EQ(OneLine(), QStringLiteral("SELECT c.name, o.id FROM customers c, orders o WHERE o.customer_id = c.id AND "
                                        "o.amount > 50"));
}

TEST_F(RowsFixture, HiddenJoinsSurviveEveryChange)
{
    const QString sql = QStringLiteral("SELECT c.name, o.id FROM customers c, orders o WHERE o.customer_id = c.id AND "
                                       "o.amount > 50 AND o.status = 'paid'");
    struct Step {
        const char *Name;
        // Gets the rows as an argument, so the steps need no captures and can be listed before a
        // statement is read.
        std::function<void(TCriteriaRows &)> Run;
        const char *Same;
    };
    // In each step the visible conditions change while the join stays ANDed with the rest. For
    // "wrap" they move into an OR group of their own; if the join went along, rows with "o.id =
    // 16" would match customers that don't belong to the order.
    const Step steps[] = {
        {"wrap", [](TCriteriaRows &r) { r.AddCriterion(0, 0, TCriterion::KindOr); },
         "WHERE o.customer_id = c.id AND (o.amount > 50 AND o.status = 'paid' OR o.id = 16)"},
        {"negate", [](TCriteriaRows &r) { r.InvertCriterion(0, 0); },
         "WHERE o.customer_id = c.id AND NOT (o.amount > 50 AND o.status = 'paid')"},
        {"delete", [](TCriteriaRows &r) { r.DeleteCriterion(1, 1); }, "WHERE o.customer_id = c.id AND o.amount > 50"},
        {"delete_group", [](TCriteriaRows &r) { r.DeleteCriterion(0, 0); }, "WHERE o.customer_id = c.id"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.Name);
        Read(sql);
        // Fetched again for each step, because Read replaces the whole tree.
        TCriterion *join = Select->JoinCriteria.value(0);
        ASSERT_NE(join, nullptr);
        step.Run(Rows);
        EXPECT_TRUE(ShowsTreeOnce(Rows));
        EXPECT_EQ(Select->JoinCriteria, QVector<TCriterion *>{join});
        EXPECT_GE(Rows.Root->Children.IndexOf(join), 0) << "the join ends under the root";
        EXPECT_TRUE(join->Hidden);
        // Fills the empty condition that "wrap" leaves, which would otherwise be missing from the
        // SQL. A left side counts as empty only if it has neither a text nor a column, so existing
        // conditions are not overwritten.
        for (int i = 0; i < Rows.Count(); ++i)
            if (TCriterion *node = Rows.CellCriterion(i, 1, false);
                node && node->IsLeaf() && node->Left.Text.isEmpty() && !node->Left.Column)
                node->Left.Text = QStringLiteral("o.id = 16");
        EXPECT_EQ(Run(Select->GetSQL()),
                  Run(QStringLiteral("SELECT c.name, o.id FROM customers c, orders o ") + QLatin1String(step.Same)))
            << Select->GetSQL().toStdString();
    }
}

TEST_F(RowsFixture, EmptyConditionsWriteNothing)
{
    Read(QStringLiteral("SELECT c.name FROM customers c WHERE c.id = 1"));
    // The row appears in the grid at once, while the statement stays as it was until the condition
    // has some content.
    Rows.AddCriterion(0, 1, TCriterion::KindAnd);
    EXPECT_EQ(Rows.RowText(1), QStringLiteral("< New Criterion >"));
    EXPECT_EQ(Select->GetSQL(), QStringLiteral("SELECT\r\n  c.name\r\nFROM\r\n  customers c\r\nWHERE\r\n  c.id = 1"));
    EXPECT_EQ(Run(Select->GetSQL()), QStringList{"Bob"});

    // NOT over a condition that was never filled.
    Read(QStringLiteral("SELECT c.name FROM customers c"));
    // There is no root and no condition yet, so inverting has to make both before it can set the
    // NOT.
    Rows.InvertCriterion(0, 1);
    ASSERT_NE(Select->Where, nullptr);
    EXPECT_EQ(Rows.RowText(0), QStringLiteral("< New Criterion >"));
    EXPECT_EQ(Rows.RightText(0), QStringLiteral("NOT"));
    EXPECT_EQ(Select->GetSQL(), QStringLiteral("SELECT\r\n  c.name\r\nFROM\r\n  customers c"));

    // An OR group of two empty conditions: no WHERE at all; one filled: just that one.
    Read(QStringLiteral("SELECT c.name FROM customers c"));
    // From no rows at all this gives two empty conditions: the one that row 0 stood for and the
    // one added by OR.
    Rows.AddCriterion(0, 1, TCriterion::KindOr);
    EXPECT_EQ(Describe(Rows), (QStringList{"0|last|0|+||< New Criterion >|(", "1|last|0|-|OR|< New Criterion > )|"}));
    EXPECT_EQ(OneLine(), QStringLiteral("SELECT c.name FROM customers c"));
    // Written straight into the node without another Read or SetRoot; the statement picks it up
    // the next time it is written. With one of two members filled, neither OR nor parentheses are
    // written.
    Condition(1)->Left.Text = QStringLiteral("c.city = 'Rome'");
    EXPECT_EQ(OneLine(), QStringLiteral("SELECT c.name FROM customers c WHERE c.city = 'Rome'"));
    EXPECT_EQ(Run(Select->GetSQL()), QStringList{"Eve"});

    // Nested: an empty condition inside a negated group leaves the group's NOT in place.
    Read(QStringLiteral("SELECT c.name FROM customers c WHERE NOT (c.city = 'Oslo' OR c.city IS NULL)"));
    // Row 1 is "c.city IS NULL", already inside the negated OR group, so the new condition joins
    // that group as its third member.
    Rows.AddCriterion(1, 1, TCriterion::KindOr);
    EXPECT_EQ(OneLine(), QStringLiteral("SELECT c.name FROM customers c WHERE NOT (c.city = 'Oslo' OR c.city IS NULL)"));
    EXPECT_EQ(Run(Select->GetSQL()), (QStringList{"Alice", "Eve"}));
}

// ---------------------------------------------------------------------------------------------

// Random scripts of every operation on random rows; new conditions are filled with conditions on
// the statement's columns or left empty. After each step the rows show the tree exactly once and
// the written statement is read back and returns on the server what the statement written from
// the re-read model returns.
TEST_F(RowsFixture, RandomScriptsKeepRowsAndStatementInStep)
{
    // The starting shapes differ on purpose: a hidden join beside nested groups, a negated group,
    // no WHERE at all, and groups with a single child.
    const QStringList statements{
        "SELECT c.id, o.id FROM customers c, orders o WHERE o.customer_id = c.id AND o.amount > 20 AND "
        "(c.city = 'Oslo' OR c.city IS NULL OR (o.status = 'paid' AND o.amount < 100))",
        "SELECT c.id FROM customers c WHERE NOT (c.id = 1 OR c.id = 2) AND c.name <> 'Eve'",
        "SELECT c.id FROM customers c",
        "SELECT o.id FROM orders o WHERE (o.status = 'open') AND NOT ((o.amount > 5 OR o.id = 10))"};
    const QStringList operators{"=", "<>", ">", "<=", "IS NULL", "IS NOT NULL", "LIKE"};
    const QStringList values{"1", "2", "70.5", "'Oslo'", "'paid'", "'O%'"};
    int steps = 0;
    for (int s = 0; s < statements.size(); ++s) {
        for (unsigned seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(testing::Message() << "statement " << s << " seed " << seed);
            Read(statements[s]);
            // Each pair of statement and seed gets its own start value, for example 11 * 7919 + 2
            // = 87111 for statement 2 with seed 11. The standard fixes the numbers mt19937 yields,
            // so a failing script can be repeated from the trace.
            std::mt19937 random(seed * 7919 + s);
            // Gives 0 to n - 1, and 0 for an n of 0 or less, where the remainder would be
            // undefined.
            auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(random() % unsigned(n)); };
            for (int step = 0; step < 30; ++step, ++steps) {
                // With no rows the index is 0, the empty placeholder row, which the operations
                // accept too.
                const int row = pick(std::max(1, Rows.Count()));
                const int col = pick(2);
                // Of the six values 0 and 1 add a condition, 2 inverts, 3 deletes, and both 4 and
                // 5 toggle, so opening and closing comes up twice as often as deleting.
                const int action = pick(6);
                SCOPED_TRACE(testing::Message() << "step " << step << " action " << action << " row " << row << " col " << col);
                if (action <= 1) {
                    const int current = Rows.AddCriterion(row, col, action == 0 ? TCriterion::KindAnd : TCriterion::KindOr);
                    TCriterion *added = Rows.CellCriterion(current, 1, false);
                    // About one new condition in four stays empty, so later steps also work on
                    // trees with unfilled conditions.
                    if (added && pick(4) > 0) {
                        TAvailableColumns columns;
                        Select->GetAvailableColumns(columns, false, true);
                        const TAvailableColumn &column = columns[pick(static_cast<int>(columns.size()))];
                        // Column, source table and text are set together, so the condition refers
                        // to a real column of the statement and not just to a piece of text.
                        added->Left.Column = column.Column;
                        added->Left.FromItem = column.FromItem;
                        added->Left.Text = column.Column->Name;
                        added->Operator = operators[pick(static_cast<int>(operators.size()))];
                        // "IS NULL" and "IS NOT NULL" are complete without a right side; a value
                        // after them would not be valid SQL.
                        if (!added->Operator.startsWith(QLatin1String("IS")))
                            added->Right.Text = values[pick(static_cast<int>(values.size()))];
                    }
                } else if (action == 2) {
                    Rows.InvertCriterion(row, col);
                } else if (action == 3) {
                    Rows.DeleteCriterion(row, col);
                } else {
                    Rows.Toggle(row);
                }
                // Ends the test at the first broken state, because further steps would work on
                // rows that no longer match the tree. The message lists the rows.
                ASSERT_TRUE(ShowsTreeOnce(Rows)) << Describe(Rows).join(QLatin1Char('\n')).toStdString();
                // The texts are not compared; this only makes sure that one can be built for each
                // row after any step.
                for (int i = 0; i < Rows.Count(); ++i)
                    (void)Rows.RowText(i);
                const QString sql = Select->GetSQL();
                // A second model, filled from nothing but the written SQL. It shares the metadata
                // and leaves the tree being edited untouched.
                TSelect reread(&MetaData);
                ASSERT_NO_THROW(ReadSelect(sql, reread)) << sql.toStdString();
                const QString rewritten = reread.GetSQL();
                // The two texts may differ in form, so their results are compared. A difference
                // here means that writing or reading changed the meaning of the condition.
                EXPECT_EQ(Run(sql), Run(rewritten)) << sql.toStdString() << "\n--\n" << rewritten.toStdString();
            }
        }
    }
    // 4 statements * 3 seeds * 30 steps = 360, which proves that each script ran to its end.
    EXPECT_EQ(steps, 360);
}

} // namespace
