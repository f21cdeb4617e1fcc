// The table metadata cache against the real server.

#include "MyMetaData.h"
#include "TestServer.h"

#include <gtest/gtest.h>

namespace {

// Runs the table cache against a live MySQL server: tests ask for a table by owner and name, then
// check the pointer they get back, its columns and how many tables the cache holds. The fixture
// owns one server connection and its cache for lookups in prepared tables. Tests that create or
// alter tables connect to qbscratch instead, with a cache of their own, and drop their table
// before and after use. The last test leaves the cache aside and checks how the connection itself
// reports errors and returns rows.
QStringList ColumnNames(const TDataTable *table)
{
    QStringList names;
    for (int i = 0; i < table->ColumnCount(); ++i)
        names << table->GetColumn(i)->Name;
    return names;
}

class MetaDataTest : public ::testing::Test {
protected:
    TTestServer Server;
    // A reference into Server, so Server has to stay declared above it: members are initialised in
    // the order of their declaration.
    TMyMetaData &MetaData = Server.MetaData;
};

TEST_F(MetaDataTest, ColumnsComeFromTheServerAfterTheStar)
{
    EXPECT_EQ(MetaData.GetDefaultOwner(), "QBTEST");
    // An empty owner means the default one, which the table then reports as its Owner.
    TDataTable *orders = MetaData.GetTable(QString(), QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(ColumnNames(orders), (QStringList{"*", "id", "customer_id", "amount", "status", "created"}));
    EXPECT_EQ(orders->Owner, "QBTEST");
    EXPECT_EQ(orders->Kind, TDataTable::KindTable);
    // Column names are found whatever their case. With "*" at 0, id at 1 and customer_id at 2,
    // amount is column 3.
    EXPECT_EQ(orders->FindColumn(QStringLiteral("AMOUNT")), orders->GetColumn(3));
    EXPECT_EQ(orders->GetColumn(3)->Index(), 3);
    EXPECT_EQ(orders->GetColumn(3)->Table, orders);
    EXPECT_EQ(MetaData.TableCount(), 1);
}

TEST_F(MetaDataTest, NamesThatNeedQuotingLoad)
{
    struct Case {
        const char *Owner, *Name;
        QStringList Columns;
    };
    // A blank, a reserved word as table name, reserved words as column names, and an owner other
    // than the default.
    const Case cases[] = {
        {"", "order details", {"*", "order_id", "line no", "product", "qty"}},
        {"", "group", {"*", "order", "left", "plain"}},
        {"qbother", "regions", {"*", "id", "city", "label"}},
    };
    for (const Case &c : cases) {
        TDataTable *table = MetaData.GetTable(QString::fromUtf8(c.Owner), QString::fromUtf8(c.Name));
        ASSERT_NE(table, nullptr) << c.Name;
        EXPECT_EQ(ColumnNames(table), c.Columns) << c.Name;
    }
}

TEST_F(MetaDataTest, SameTableIsLoadedOnceAndKeptAsFirstLoaded)
{
    auto scratch = ConnectTestServer(QStringLiteral("qbscratch"));
    scratch->Query(QStringLiteral("DROP TABLE IF EXISTS kept"));
    scratch->Query(QStringLiteral("CREATE TABLE kept (a INT)"));
    TMyMetaData metaData;
    // The cache gets a bare pointer. The connection is declared first and so outlives it.
    metaData.SetQuery(scratch.get());
    TDataTable *first = metaData.GetTable(QString(), QStringLiteral("kept"));
    ASSERT_NE(first, nullptr);
    scratch->Query(QStringLiteral("ALTER TABLE kept ADD COLUMN b INT"));
    // Naming the default owner leads to the same entry as leaving the owner empty.
    EXPECT_EQ(metaData.GetTable(QStringLiteral("qbscratch"), QStringLiteral("kept")), first);
    EXPECT_EQ(metaData.GetTable(QString(), QStringLiteral("kept")), first);
    // Column b exists on the server by now, but pointers into the loaded table must stay good, so
    // it is not read again.
    EXPECT_EQ(ColumnNames(first), (QStringList{"*", "a"}));
    EXPECT_EQ(metaData.TableCount(), 1);
    scratch->Query(QStringLiteral("DROP TABLE kept"));
}

TEST_F(MetaDataTest, TableNamesCompareAsTheServerDoes)
{
    // The fixture server keeps lower_case_table_names = 0: ORDERS is another (missing) table.
    TDataTable *orders = MetaData.GetTable(QString(), QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    // Loading a table has filled in the flag. An optional still without a value would not equal
    // false.
    EXPECT_EQ(MetaData.TableNamesIgnoreCase, std::optional<bool>(false));
    EXPECT_EQ(MetaData.GetTable(QString(), QStringLiteral("ORDERS")), nullptr);
    // The owner is compared by case as well: the database is QBTEST.
    EXPECT_EQ(MetaData.GetTable(QStringLiteral("qbtest"), QStringLiteral("orders")), nullptr);

    // A server that ignores case finds the loaded table under any spelling, without asking again.
    TMyMetaData ignoring;
    // Set before the first lookup. The server behind it does distinguish case, so ORDERS can be
    // found below through the cache alone.
    ignoring.TableNamesIgnoreCase = true;
    ignoring.SetQuery(&Server.Connection());
    TDataTable *first = ignoring.GetTable(QString(), QStringLiteral("orders"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ignoring.GetTable(QString(), QStringLiteral("ORDERS")), first);
    EXPECT_EQ(ignoring.GetTable(QStringLiteral("qbtest"), QStringLiteral("Orders")), first);
    EXPECT_EQ(ignoring.TableCount(), 1);
}

TEST_F(MetaDataTest, UnknownTableGivesNullAndIsNotCached)
{
    auto scratch = ConnectTestServer(QStringLiteral("qbscratch"));
    scratch->Query(QStringLiteral("DROP TABLE IF EXISTS late"));
    TMyMetaData metaData;
    metaData.SetQuery(scratch.get());
    EXPECT_EQ(metaData.GetTable(QString(), QStringLiteral("late")), nullptr);
    EXPECT_EQ(metaData.GetTable(QStringLiteral("nosuchdb"), QStringLiteral("late")), nullptr);
    EXPECT_EQ(metaData.TableCount(), 0);
    scratch->Query(QStringLiteral("CREATE TABLE late (x INT)"));
    // The same lookup failed above. It succeeds now because the miss was not remembered.
    TDataTable *late = metaData.GetTable(QString(), QStringLiteral("late"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(ColumnNames(late), (QStringList{"*", "x"}));
    scratch->Query(QStringLiteral("DROP TABLE late"));
}

TEST_F(MetaDataTest, DerivedTableColumnsComeFromAPreparedStatementThatNeverRuns)
{
    auto scratch = ConnectTestServer(QStringLiteral("qbscratch"));
    scratch->Query(QStringLiteral("DROP TABLE IF EXISTS log"));
    scratch->Query(QStringLiteral("CREATE TABLE log (n INT)"));
    TMyMetaData metaData;
    metaData.SetQuery(scratch.get());
    // Running this text would fail on the second row (a subquery returning several rows):
    // its columns are still known, and the table stays untouched.
    scratch->Query(QStringLiteral("INSERT INTO log VALUES (1), (2)"));
    const QString text = QStringLiteral("SELECT n AS first, (SELECT n FROM log) AS second FROM log");
    TDataTable *derived = metaData.GetSubqueryTable(text);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->Kind, TDataTable::KindDerived);
    EXPECT_EQ(derived->Owner, "");
    EXPECT_EQ(ColumnNames(derived), (QStringList{"*", "first", "second"}));
    // Lowering the case changes just the keywords here, and the text still leads to the table made
    // first.
    EXPECT_EQ(metaData.GetSubqueryTable(text.toLower()), derived);

    // A text the server cannot prepare gives a table with "*" only, never null.
    TDataTable *broken = metaData.GetSubqueryTable(QStringLiteral("SELECT nope FROM nowhere"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(ColumnNames(broken), QStringList{"*"});
    // Derived tables are not counted among the cache's tables, whether their text could be
    // prepared or not.
    EXPECT_EQ(metaData.TableCount(), 0);
    scratch->Query(QStringLiteral("DROP TABLE log"));
}

TEST(MySqlConnection, ReportsFailuresWithoutThePassword)
{
    auto params = TestServerParams();
    params.Password = QStringLiteral("wrong-secret-xyz");
    platform::MySqlConnection connection;
    try {
        connection.Open(params);
        FAIL() << "connected with a wrong password";
    } catch (const platform::EMySqlError &error) {
        EXPECT_FALSE(error.Message().contains(QStringLiteral("wrong-secret-xyz")));
        // 1045 is MySQL's code for denied access, so the failure is the refused login and not an
        // unreachable server.
        EXPECT_EQ(error.Code(), 1045u);
    }
    // A failed Open leaves the connection closed, and a query on it throws instead of returning an
    // empty result.
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_THROW(connection.Query(QStringLiteral("SELECT 1")), platform::EMySqlError);

    auto open = ConnectTestServer();
    EXPECT_THROW(open->Query(QStringLiteral("SELEC 1")), platform::EMySqlError);
    const auto result = open->Query(QStringLiteral("SELECT name, city FROM customers WHERE id IN (3, 4) ORDER BY id"));
    EXPECT_EQ(result.FieldNames, (QStringList{"name", "city"}));
    ASSERT_EQ(result.Rows.size(), 2);
    // SQL NULL arrives as an empty optional, which keeps it apart from an empty string.
    EXPECT_EQ(result.Rows[0][1], std::nullopt);
    EXPECT_EQ(result.Rows[1][0], std::optional<QString>(QStringLiteral("Dan's")));
}

} // namespace
