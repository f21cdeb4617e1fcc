// Prepared statements with bound values, the server's info text and the key that identifies a
// table's rows, on the test server in a database of this test's own.
#include "MariaDbTestServer.h"
#include "MySqlConnection.h"

#include <gtest/gtest.h>

using platform::MySqlConnection;
using platform::MySqlParams;

namespace {

// Gives each case an open connection whose current database is new and empty, so the cases can
// reuse table names such as "t" and name tables without a database prefix.
class MySqlStatements : public ::testing::Test {
protected:
    // ctest runs each case as its own process, maybe side by side: each has its own database.
    const QString kDatabase = QStringLiteral("yjbscratch_st_%1")
                                  .arg(qHash(QByteArray(::testing::UnitTest::GetInstance()->current_test_info()->name())), 0, 16);

    // The database name is computed from the test's name, so a repeated run meets the same one,
    // and the drop clears what an interrupted run left. SetDatabase comes last because the
    // database must exist by then.
    void SetUp() override
    {
        Connection.Open(mariadbtest::PanelParams());
        Connection.Query(QStringLiteral("DROP DATABASE IF EXISTS ") + kDatabase);
        Connection.Query(QStringLiteral("CREATE DATABASE ") + kDatabase + QStringLiteral(" CHARACTER SET utf8mb4"));
        Connection.SetDatabase(kDatabase);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed. If Open threw there, no connection exists to run
        // the drop on.
        if (Connection.IsOpen())
            Connection.Query(QStringLiteral("DROP DATABASE IF EXISTS ") + kDatabase);
    }
    QString Single(const QString &sql)
    {
        const auto result = Connection.Query(sql);
        // Each value(0) falls back to an empty default when nothing is there, so a result without
        // rows reads as "<NULL>" just like a NULL field.
        return result.Rows.value(0).value(0).value_or(QStringLiteral("<NULL>"));
    }
    MySqlConnection Connection;
};

} // namespace

TEST_F(MySqlStatements, BoundValuesAreStoredVerbatimAndNeverReadAsSql)
{
    Connection.Query(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v TEXT NULL)"));
    // Quotes, backslashes, a text that would end the statement and drop the table, characters
    // outside ASCII, and an empty text, which is still a value and not NULL.
    const QString values[] = {
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("back\\slash and \\' and \\\\"),
        QStringLiteral("x'); DROP TABLE t; --"),
        QString::fromUtf8("Grüße, 東京, ½ €"),
        QString(),
    };
    int id = 0;
    for (const QString &value : values) {
        ++id;
        EXPECT_EQ(Connection.Execute(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"),
                                     {QString::number(id), value}),
                  1u);
        // For the empty text this also tells it from NULL, which Single would give as "<NULL>".
        EXPECT_EQ(Single(QStringLiteral("SELECT v FROM t WHERE id = %1").arg(id)), value) << id;
        // Read back through a bound value too: the comparison finds exactly that row.
        EXPECT_EQ(Connection.Execute(QStringLiteral("UPDATE t SET id = id + 100 WHERE v = ?"), {value}), 1u) << id;
        // Moves the row back, so id 3 goes to 103 and returns to 3. Since the id differs each
        // time, a matched row is also a changed one, and the count of 1 shows that exactly one row
        // matched.
        EXPECT_EQ(Connection.Execute(QStringLiteral("UPDATE t SET id = id - 100 WHERE v = ?"), {value}), 1u) << id;
    }
    // The table still exists and holds all five rows, so the DROP TABLE text was stored and not
    // run.
    EXPECT_EQ(Single(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("5"));

    // A NULL is bound as NULL, not as an empty text.
    EXPECT_EQ(Connection.Execute(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"),
                                 MySqlParams{QStringLiteral("9"), std::nullopt}),
              1u);
    // The server decides here: "1" needs both the row and a NULL in it, whereas selecting v itself
    // would read "<NULL>" for a missing row too.
    EXPECT_EQ(Single(QStringLiteral("SELECT v IS NULL FROM t WHERE id = 9")), QStringLiteral("1"));
}

TEST_F(MySqlStatements, FailuresCarryTheServersMessage)
{
    Connection.Query(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    // Puts in the row that the first case below collides with.
    Connection.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("1")});
    // A duplicate key, a misspelt keyword, too few values for the placeholders and an unknown
    // table. Message is only a part of the expected text, so wording around it may differ.
    const struct {
        const char *Sql;
        MySqlParams Params;
        const char *Message;
    } cases[] = {
        {"INSERT INTO t VALUES (?)", {QStringLiteral("1")}, "Duplicate entry '1'"},
        {"INSERT INTO t VALUS (?)", {QStringLiteral("2")}, "SQL syntax"},
        {"INSERT INTO t VALUES (?)", {}, "takes 1 values, 0 were given"},
        {"SELECT * FROM nowhere WHERE id = ?", {QStringLiteral("1")}, "nowhere"},
    };
    for (const auto &c : cases) {
        try {
            Connection.Execute(QString::fromUtf8(c.Sql), c.Params);
            // ADD_FAILURE does not return, so the remaining cases still run.
            ADD_FAILURE() << c.Sql << " did not fail";
        } catch (const platform::EMySqlError &error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.Message))) << error.Message().toStdString();
        }
    }
    // Only the first row is there: no failed statement added one, and the connection still works
    // after four errors.
    EXPECT_EQ(Single(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("1"));
}

TEST_F(MySqlStatements, InfoTellsWhatTheLastStatementDid)
{
    Connection.Query(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v INT NOT NULL)"));
    Connection.Query(QStringLiteral("INSERT INTO t VALUES (1, 1), (2, 2), (3, 3)"));
    EXPECT_EQ(Connection.Info(), QStringLiteral("Records: 3  Duplicates: 0  Warnings: 0"));
    // Rows 1 and 2 match and neither holds 5 yet, so both count as changed.
    Connection.Query(QStringLiteral("UPDATE t SET v = 5 WHERE id < 3"));
    EXPECT_EQ(Connection.Info(), QStringLiteral("Rows matched: 2  Changed: 2  Warnings: 0"));
    // Row 1 already holds 5 from the update above, so it matches but does not change. This also
    // shows that Execute sets the info text as Query does.
    Connection.Execute(QStringLiteral("UPDATE t SET v = ? WHERE id = ?"), {QStringLiteral("5"), QStringLiteral("1")});
    EXPECT_EQ(Connection.Info(), QStringLiteral("Rows matched: 1  Changed: 0  Warnings: 0"));
    // A statement that gives no info text clears the last one.
    Connection.Query(QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(Connection.Info(), QString());
    // Leaves a non-empty info text behind; without it the check after the failing statement would
    // pass even if nothing had been cleared.
    Connection.Query(QStringLiteral("UPDATE t SET v = 6 WHERE id = 3"));
    try {
        Connection.Query(QStringLiteral("UPDATE nowhere SET v = 1"));
    } catch (const platform::EMySqlError &) {
    }
    EXPECT_EQ(Connection.Info(), QString());
}

TEST_F(MySqlStatements, RowKeyIsThePrimaryKeyElseAUniqueKeyWithoutNulls)
{
    // The primary key names its columns in another order than the table does, and the answer must
    // follow the key: "b c", then "a". The unique key on u is NOT NULL and would qualify, but the
    // primary key goes first.
    Connection.Query(QStringLiteral("CREATE TABLE pk (a INT, `b c` INT, u INT NOT NULL, PRIMARY KEY (`b c`, a), UNIQUE (u))"));
    // k1 is passed over because x may be NULL, and k3 because it is not unique, which leaves k2
    // with z before y.
    Connection.Query(QStringLiteral("CREATE TABLE uniq (x INT NULL, y INT NOT NULL, z INT NOT NULL, "
                                    "UNIQUE KEY k1 (x, y), UNIQUE KEY k2 (z, y), KEY k3 (y))"));
    // A unique key on a nullable column admits several rows with NULL, so it cannot identify one
    // row and the answer is empty.
    Connection.Query(QStringLiteral("CREATE TABLE nullable (x INT NULL, UNIQUE (x))"));
    Connection.Query(QStringLiteral("CREATE TABLE plain (x INT NOT NULL, KEY (x))"));
    // Reserved words as table and column name, which work only when quoted.
    Connection.Query(QStringLiteral("CREATE TABLE `select` (`from` INT PRIMARY KEY)"));
    const struct {
        const char *Table;
        QStringList Key;
    } cases[] = {
        {"pk", {QStringLiteral("b c"), QStringLiteral("a")}},
        {"uniq", {QStringLiteral("z"), QStringLiteral("y")}},
        {"nullable", {}},
        {"plain", {}},
        {"select", {QStringLiteral("from")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Connection.RowKey(QString::fromUtf8(c.Table)), c.Key) << c.Table;
    // An unknown table must throw, since an empty answer already means a table without a usable
    // key.
    EXPECT_THROW(Connection.RowKey(QStringLiteral("nowhere")), platform::EMySqlError);
}
