// The connection's listings of a database's tables and columns, on the test server.
#include "MariaDbTestServer.h"
#include "MySqlConnection.h"

#include <gtest/gtest.h>

using platform::MySqlConnection;
using platform::MySqlTableColumns;

namespace {

// Decodes each literal as UTF-8 and keeps the order given, so comparing with such a list checks
// the order of the names as well as the names.
QStringList Names(std::initializer_list<const char *> Names)
{
    QStringList list;
    for (const char *name : Names)
        list << QString::fromUtf8(name);
    return list;
}

} // namespace

// The cases are names that break a statement when left bare: "order lines" and "line no" hold a
// space, "group" and "order" are reserved words. The expected columns are not alphabetical
// ("order_id" stands before "line no"), so a sorted answer would fail.
TEST(MySqlListings, FieldNamesQuoteTheTableAndKeepTheServersOrder)
{
    MySqlConnection connection;
    connection.Open(mariadbtest::PanelParams());
    const struct {
        const char *Table;
        QStringList Columns;
    } cases[] = {
        {"order lines", Names({"order_id", "line no", "product", "qty"})},
        {"group", Names({"id", "order", "label"})},
        {"log", Names({"logged", "message"})},
        {"customer_cities", Names({"name", "city"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(connection.FieldNames(QString::fromUtf8(c.Table)), c.Columns) << c.Table;
    // A table that does not exist must throw; an empty list would look like a table without
    // columns.
    EXPECT_THROW(connection.FieldNames(QStringLiteral("no such table")), platform::EMySqlError);
}

TEST(MySqlListings, TablesWithColumnsListsTablesAndViewsInOneGo)
{
    MySqlConnection connection;
    connection.Open(mariadbtest::PanelParams());
    // Tables sort by name, with "customer_cities" before "customers" because "_" comes before "s"
    // in ASCII, while columns stay in table order.
    const QVector<MySqlTableColumns> expected = {
        {QStringLiteral("customer_cities"), Names({"name", "city"})},
        {QStringLiteral("customers"), Names({"id", "name", "city"})},
        {QStringLiteral("group"), Names({"id", "order", "label"})},
        {QStringLiteral("log"), Names({"logged", "message"})},
        {QStringLiteral("numbers"), Names({"n", "word"})},
        {QStringLiteral("order lines"), Names({"order_id", "line no", "product", "qty"})},
    };
    EXPECT_EQ(connection.TablesWithColumns(QLatin1String(mariadbtest::kShopDatabase)), expected);
    // The same tables as the plain listing, and the columns as the per-table listing gives them.
    QStringList tables;
    // One expected list serves all three listings, so they cannot drift apart in names or order.
    for (const MySqlTableColumns &table : expected) {
        tables << table.Table;
        EXPECT_EQ(connection.FieldNames(table.Table), table.Columns) << table.Table.toStdString();
    }
    EXPECT_EQ(connection.TableNames(QLatin1String(mariadbtest::kShopDatabase)), tables);

    // Another database than the current one, and names that are text, not statement.
    EXPECT_EQ(connection.TablesWithColumns(QLatin1String(mariadbtest::kArchiveDatabase)),
              (QVector<MySqlTableColumns>{{QStringLiteral("old_orders"), Names({"id", "closed"})}}));
    // Pasted in unescaped, the quotes and the backslash would end or bend the literal, and the OR
    // text would match every database. Taken as text, each is just an unknown database, which
    // gives an empty list and no error.
    for (const char *odd : {"it's", "x' OR '1'='1", "back\\slash", "nothing"})
        EXPECT_TRUE(connection.TablesWithColumns(QString::fromUtf8(odd)).isEmpty()) << odd;
}

TEST(MySqlListings, ARefusedLogInNamesTheUserButNotThePassword)
{
    auto params = mariadbtest::PanelParams();
    params.Password = QStringLiteral("wrong-secret-91");
    MySqlConnection connection;
    try {
        connection.Open(params);
        // FAIL records the failure and returns from the test, so the catch below sees only what
        // Open threw.
        FAIL() << "the log-in was taken";
    } catch (const platform::EMySqlError &error) {
        const QString message = error.Message();
        EXPECT_TRUE(message.contains(QLatin1String(mariadbtest::kPanelUser))) << message.toStdString();
        EXPECT_FALSE(message.contains(params.Password)) << message.toStdString();
    }
    // The connection is declared outside the try so that its state can be checked here: a refused
    // log-in must leave no handle behind.
    EXPECT_FALSE(connection.IsOpen());
}
