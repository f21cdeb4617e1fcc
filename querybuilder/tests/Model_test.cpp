// The query model's own operations and the writer's layout rules, on tables made in memory.

#include "MetaData.h"
#include "SQLParser.h"

#include <gtest/gtest.h>

#include <ostream>

#include "QStringPrinter.h"

namespace {

// A cache holding fixed tables; the default owner is chosen by the test.
class FixedMetaData : public TMetaData {
public:
    // The owner is fixed here, so a test decides which database counts as the default without any
    // server.
    explicit FixedMetaData(QString defaultOwner) : FDefaultOwner(std::move(defaultOwner)) {}
    QString GetDefaultOwner() override { return FDefaultOwner; }
    TDataTable *Add(const QString &owner, const QString &name, const QStringList &columns)
    {
        // Callers pass the real columns alone. The table still has "*" as its first column, as the
        // AvailableColumns test shows.
        auto table = std::make_unique<TDataTable>(owner, name, TDataTable::KindTable);
        for (const QString &column : columns)
            table->AddColumn(column);
        Tables.push_back(std::move(table));
        // The table lives on the heap and Tables owns it, so this pointer stays good when the
        // vector grows.
        return Tables.back().get();
    }

private:
    QString FDefaultOwner;
};

class ModelTest : public ::testing::Test {
protected:
    // Must stay the first member: the two tables are added to it and Select takes its address
    // while the fixture is being built.
    FixedMetaData MetaData{QStringLiteral("SHOP")};
    TDataTable *Orders = MetaData.Add(QStringLiteral("SHOP"), QStringLiteral("orders"), {"id", "amount", "status"});
    TDataTable *Items = MetaData.Add(QStringLiteral("SHOP"), QStringLiteral("items"), {"id", "order_id"});
    TSelect Select{&MetaData};

    TFromListItem *AddFrom(TDataTable *table, const QString &alias = QString())
    {
        // The list takes ownership. The returned pointer is for looking at the entry and linking
        // to it.
        return Select.FromList.Add(std::make_unique<TFromListItem>(alias, table));
    }
};

TEST_F(ModelTest, AddingTheSameColumnGivesExprNames)
{
    TFromListItem *from = AddFrom(Orders);
    TColumn *id = Orders->FindColumn(QStringLiteral("id"));
    QStringList names;
    // The first entry can go by the column's own name and gets no alias. The second and third
    // would repeat it, so they become Expr_1 and Expr_2.
    for (int i = 0; i < 3; ++i)
        names << Select.AddColumn(id, from, -1)->Alias;
    EXPECT_EQ(names, (QStringList{"", "Expr_1", "Expr_2"}));
    // An expression without a column is "Expr", then Expr_3 here as Expr_1 and Expr_2 are taken.
    TSelectListItem free;
    free.Expression.Text = QStringLiteral("1 + 1");
    // The entry is not in the list. MakeColumnAlias compares it with the entries that are there
    // and changes nothing but its alias.
    Select.MakeColumnAlias(&free);
    EXPECT_EQ(free.Alias, "Expr");
    TSelectListItem star;
    star.Expression.Text = QStringLiteral("*");
    star.Alias = QStringLiteral("x");
    // SQL allows no alias on a star, so the one set above is removed.
    Select.MakeColumnAlias(&star);
    EXPECT_EQ(star.Alias, "");
    // Insertion at an index puts the entry there.
    TSelectListItem *first = Select.AddColumn(Orders->FindColumn(QStringLiteral("amount")), from, 0);
    EXPECT_EQ(Select.SelectList[0], first);
}

TEST_F(ModelTest, TableAliasesCountUp)
{
    AddFrom(Orders);
    // The alias is worked out before the entry joins the list. With one orders there it becomes
    // orders_1; once that is added, the next one becomes orders_2.
    auto second = std::make_unique<TFromListItem>(QString(), Orders);
    Select.MakeTableAlias(second.get());
    EXPECT_EQ(second->Alias, "orders_1");
    Select.FromList.Add(std::move(second));
    auto third = std::make_unique<TFromListItem>(QString(), Orders);
    Select.MakeTableAlias(third.get());
    EXPECT_EQ(third->Alias, "orders_2");
    auto other = std::make_unique<TFromListItem>(QStringLiteral("x"), Items);
    Select.MakeTableAlias(other.get());
    // A table that is not in the list yet needs no alias, so even the given "x" is cleared.
    EXPECT_EQ(other->Alias, "");
}

TEST_F(ModelTest, LinksBetweenSelectAndOrderEntries)
{
    TFromListItem *from = AddFrom(Orders);
    TOrderByItem *byAmount = Select.OrderBy.Add(std::make_unique<TOrderByItem>());
    // The column alone is set, with no FROM entry, and that is enough for the link made below.
    byAmount->Expression.Column = Orders->FindColumn(QStringLiteral("amount"));
    TOrderByItem *free = Select.OrderBy.Add(std::make_unique<TOrderByItem>());
    free->Expression.Text = QStringLiteral("RAND()");

    // Adding the column finds the waiting ORDER BY entry and links the two in both directions.
    TSelectListItem *amount = Select.AddColumn(Orders->FindColumn(QStringLiteral("amount")), from, -1);
    EXPECT_EQ(amount->OrderByItem, byAmount);
    EXPECT_EQ(byAmount->SelectItem, amount);

    auto *expression = Select.SelectList.Add(std::make_unique<TSelectListItem>());
    expression->Expression.Text = QStringLiteral("RAND()");
    // Both texts are RAND(), but neither has a column, and equal text alone makes no link.
    Select.LinkSelectItem(free);
    EXPECT_EQ(free->SelectItem, nullptr);

    // The linked ORDER BY entry goes together with the select entry, so neither amount nor
    // byAmount may be used after this call.
    Select.DeleteSelectItem(amount);
    EXPECT_EQ(Select.SelectList.Count(), 1);
    ASSERT_EQ(Select.OrderBy.Count(), 1);
    EXPECT_EQ(Select.OrderBy[0], free);
}

TEST_F(ModelTest, AvailableColumns)
{
    TFromListItem *first = AddFrom(Orders);
    TFromListItem *second = AddFrom(Orders, QStringLiteral("o2"));
    Select.AddColumn(Orders->FindColumn(QStringLiteral("id")), second, -1);
    TAvailableColumns columns;
    // With both flags set, stars and columns already selected are left out. The selected id
    // belongs to o2, so orders.id is still offered: a column counts together with its FROM entry.
    Select.GetAvailableColumns(columns, true, true);
    QStringList seen;
    for (const TAvailableColumn &c : columns)
        seen << c.FromItem->Name() + QLatin1Char('.') + c.Column->Name;
    EXPECT_EQ(seen, (QStringList{"orders.id", "orders.amount", "orders.status", "o2.amount", "o2.status"}));
    Select.GetAvailableColumns(columns, false, false);
    // Two entries of three columns and a star make 8. The list is refilled, not extended, or the 5
    // from before would make it 13.
    EXPECT_EQ(columns.size(), 8);
    EXPECT_EQ(columns[0].Column->Name, "*");
    EXPECT_EQ(columns[0].FromItem, first);
}

TEST_F(ModelTest, EffectiveNodeSkipsGroupsOfOne)
{
    TCriterion root;
    root.Kind = TCriterion::KindAnd;
    TCriterion *hidden = root.Children.Add(std::make_unique<TCriterion>());
    // The hidden child does not count, which leaves the OR group as the root's one visible child.
    hidden->Hidden = true;
    TCriterion *group = root.Children.Add(std::make_unique<TCriterion>());
    group->Kind = TCriterion::KindOr;
    TCriterion *leaf = group->Children.Add(std::make_unique<TCriterion>());
    // The search goes from the root to its one visible child, and from there to that group's one
    // child.
    EXPECT_EQ(root.GetEffective(), leaf);
    EXPECT_FALSE(root.IsLeaf());
    EXPECT_TRUE(leaf->IsLeaf());
    // The index counts visible children: 0 is the group, though it is second in the list, and 1 is
    // past the end and gives null.
    EXPECT_EQ(GetVisibleItem(root.Children, 0), group);
    EXPECT_EQ(GetVisibleItem(root.Children, 1), nullptr);
    group->Children.Add(std::make_unique<TCriterion>());
    // With two children the group means something itself, so the search stops there.
    EXPECT_EQ(root.GetEffective(), group);
}

TEST_F(ModelTest, WriterEdgeCases)
{
    // No FROM entries: nothing, even with select entries.
    auto *item = Select.SelectList.Add(std::make_unique<TSelectListItem>());
    item->Expression.Text = QStringLiteral("1");
    EXPECT_EQ(Select.GetSQL(), "");
    // Empties the select list so that the next case has FROM entries alone.
    Select.SelectList.Clear();

    // FROM entries but no select entries: "*".
    AddFrom(Orders, QStringLiteral("o"));
    EXPECT_EQ(Select.GetSQL(), "SELECT\r\n  *\r\nFROM\r\n  orders o");
}

TEST_F(ModelTest, OrderByWritesAliasPositionOrExpression)
{
    FixedMetaData metaData(QStringLiteral("SHOP"));
    metaData.Add(QStringLiteral("SHOP"), QStringLiteral("t"), {"a", "b", "c"});
    TSelect select(&metaData);
    // The star stands for positions 1 to 3, so 4 is a + 1, 5 is bee, 6 is COUNT(c) and 7 is c.
    // Entries without an alias that are not plain columns keep a number, bee is written by alias,
    // and c by its qualified name.
    ReadSelect(QStringLiteral("SELECT t.*, a + 1, b AS bee, COUNT(c), c FROM t ORDER BY 4, 5, 6, 7 DESC"), select);
    EXPECT_EQ(WriteSelect(select, QString(), QString()),
              "SELECT t.*, a + 1, t.b AS bee, COUNT(c), t.c FROM t ORDER BY 4, bee, 6, t.c DESC");
}

TEST(Writer, DefaultDatabaseIsLeftOutWhateverItsCase)
{
    // A database in lower case, as most are: its tables are written without it.
    FixedMetaData metaData(QStringLiteral("test"));
    metaData.Add(QStringLiteral("test"), QStringLiteral("orders"), {"id"});
    // The same table name in a second database, so a name without owner has to resolve through the
    // default.
    metaData.Add(QStringLiteral("other"), QStringLiteral("orders"), {"id"});
    TSelect plain(&metaData);
    ReadSelect(QStringLiteral("SELECT id FROM orders"), plain);
    EXPECT_EQ(WriteSelect(plain, QString(), QString()), "SELECT orders.id FROM orders");
    TSelect aliased(&metaData);
    ReadSelect(QStringLiteral("SELECT id FROM test.orders o"), aliased);
    EXPECT_EQ(WriteSelect(aliased, QString(), QString()), "SELECT o.id FROM orders o");
    // A table of another database keeps it in FROM; its columns are known by the table's name.
    TSelect other(&metaData);
    ReadSelect(QStringLiteral("SELECT other.orders.id FROM other.orders"), other);
    EXPECT_EQ(WriteSelect(other, QString(), QString()), "SELECT orders.id FROM other.orders");
}

TEST(Writer, OneLineAndQuotedNames)
{
    FixedMetaData metaData(QStringLiteral("SHOP"));
    // A reserved word, a name with a backtick inside and a plain name: the first two need quotes,
    // ok does not.
    metaData.Add(QStringLiteral("SHOP"), QStringLiteral("my table"), {"select", "x`y", "ok"});
    metaData.Add(QStringLiteral("other db"), QStringLiteral("t"), {"id"});
    TSelect select(&metaData);
    ReadSelect(QStringLiteral("SELECT `select`, `x``y` `from`, ok FROM `my table` WHERE ok > 1 AND (ok < 5 OR ok = 9) "
                              "GROUP BY ok HAVING COUNT(*) > 1 ORDER BY `from`"),
               select);
    // Empty strings for both layout arguments give one line. The backtick inside x`y is doubled
    // again, and the OR group keeps its parentheses under AND.
    EXPECT_EQ(WriteSelect(select, QString(), QString()),
              "SELECT `my table`.`select`, `my table`.`x``y` AS `from`, `my table`.ok FROM `my table` "
              "WHERE `my table`.ok > 1 AND (`my table`.ok < 5 OR `my table`.ok = 9) "
              "GROUP BY `my table`.ok HAVING COUNT(*) > 1 ORDER BY `from`");
    TSelect other(&metaData);
    ReadSelect(QStringLiteral("SELECT id FROM `other db`.t"), other);
    // Columns are qualified by the table's name alone, so the quoted database appears just in
    // FROM.
    EXPECT_EQ(other.GetSQL(), "SELECT\r\n  t.id\r\nFROM\r\n  `other db`.t");
}

TEST(Writer, StringHelpers)
{
    EXPECT_EQ(IfEmpty(QString(), QStringLiteral("b")), "b");
    EXPECT_EQ(IfEmpty(QStringLiteral("a"), QStringLiteral("b")), "a");
    EXPECT_EQ(IfThen(true, QStringLiteral("a"), QStringLiteral("b")), "a");
    EXPECT_EQ(IfThen(false, QStringLiteral("a"), QStringLiteral("b")), "b");
    // Empty parts are dropped together with their separator, so no doubled or trailing comma
    // appears.
    EXPECT_EQ(JoinNonEmpty({"a", "", "b", ""}, QStringLiteral(", ")), "a, b");
}

} // namespace
