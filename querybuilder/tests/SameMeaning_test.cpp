// Statements users write, read and written back, run on the real server: the written text returns
// the same rows as the original (in the same order where ORDER BY decides it) under the same
// column names (a PHP page fetches $row['SUM(amount)']) and reads back to itself, or the reader
// refuses the statement with a positioned error that names what it cannot hold. Never an accepted
// statement that comes back changed.

#include "SQLParser.h"
#include "TestServer.h"

#include <gtest/gtest.h>

namespace {

enum class Expect { Same, SameOrder, Refused };

struct Statement {
    const char *Name;
    const char *Sql;
    Expect Outcome;
    const char *Refusal = ""; // for Refused: the positioned message
    // Values for the placeholders (? and :name) in the order they stand, separated by ";": the
    // program binds them, and a text that moved one would bind it to another place.
    const char *Binds = "";
};

QStringList Values(const char *binds) { return QString::fromUtf8(binds).split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// Reads the statement and checks what the server makes of the written text: the same column names
// and rows, and a text that reads back to itself. Refusals must be the expected message.
void CheckSameMeaning(TTestServer &server, const Statement &s)
{
    const QString original = QString::fromUtf8(s.Sql);
    TSelect select(&server.MetaData);
    try {
        ReadSelect(original, select);
    } catch (const ESQLError &error) {
        EXPECT_EQ(s.Outcome, Expect::Refused) << "refused: " << error.Message().toStdString();
        EXPECT_EQ(error.Message().toStdString(), s.Refusal);
        return;
    }
    ASSERT_NE(s.Outcome, Expect::Refused) << "accepted: " << select.GetSQL().toStdString();
    const QString written = select.GetSQL();
    const bool keepOrder = s.Outcome == Expect::SameOrder;
    const TTestServer::TResult expected = server.Result(BindPlaceholders(original, Values(s.Binds)), keepOrder);
    const TTestServer::TResult actual = server.Result(BindPlaceholders(written, Values(s.Binds)), keepOrder);
    EXPECT_EQ(actual.Names, expected.Names) << written.toStdString();
    EXPECT_EQ(actual.Rows, expected.Rows) << written.toStdString();

    TSelect again(&server.MetaData);
    ReadSelect(written, again);
    EXPECT_EQ(again.GetSQL().toStdString(), written.toStdString()) << "the written text does not read back to itself";
}

// clang-format off
const Statement Statements[] = {
    // Statements that used to come back with another meaning
    {"natural_join", "SELECT * FROM t1 NATURAL JOIN t2", Expect::Same},
    {"cross_join", "SELECT t1.a, t2.b FROM t1 CROSS JOIN t2", Expect::Same},
    {"distinctrow_column", "SELECT DISTINCTROW a FROM t", Expect::Same},
    {"calc_found_rows", "SELECT SQL_CALC_FOUND_ROWS id FROM orders", Expect::Same},
    {"distinctrow_star", "SELECT DISTINCTROW * FROM t", Expect::Same},
    {"difference_without_alias", "SELECT a - b FROM t", Expect::Same},
    {"case_without_alias", "SELECT CASE WHEN a > 1 THEN 'big' ELSE 'small' END FROM t", Expect::Same},
    {"interval_without_alias", "SELECT created + INTERVAL 1 DAY FROM orders", Expect::Same},
    {"binary_without_alias", "SELECT BINARY c FROM t", Expect::Same},
    {"window_without_alias", "SELECT a, SUM(b) OVER (ORDER BY a) FROM t", Expect::Same},
    {"named_window", "SELECT a, SUM(b) OVER w FROM t WINDOW w AS (ORDER BY a)", Expect::Refused,
     "SQL [1, 32]: WINDOW clause not supported"},
    {"not_or_group_or_not", "SELECT a, b FROM t WHERE NOT (a = 1 OR b = 2) OR NOT c = 'x'", Expect::Same},
    {"not_xor_group_or_not", "SELECT a, b FROM t WHERE NOT (a = 1 XOR b = 1) OR NOT c = 'x'", Expect::Same},
    {"not_pipes_group_or_not", "SELECT a, b FROM t WHERE NOT (a = 1 || b = 2) OR NOT c = 'x'", Expect::Same},
    {"xor_under_and", "SELECT a, b FROM t WHERE a = 1 XOR b = 3 AND c = 'y'", Expect::Same},
    {"pipes_under_and", "SELECT a, b FROM t WHERE a = 1 || b = 3 && c = 'y' XOR NOT (a = 2 XOR b = 3)", Expect::Same},
    {"parenthesised_subquery_condition", "SELECT a FROM t WHERE (SELECT 1)", Expect::Same},
    {"subquery_compared", "SELECT id FROM t1 WHERE (SELECT COUNT(*) FROM t2 WHERE t2.id = t1.id) > 0", Expect::Same},
    {"assignment", "SELECT a FROM t WHERE @n := a", Expect::Same},
    {"limit_offset_comma", "SELECT id, amount FROM orders ORDER BY id LIMIT 0, 2", Expect::SameOrder},
    {"where_then_limit", "SELECT a FROM t WHERE NOT a = 1 AND NOT b = 2 LIMIT 2", Expect::SameOrder},
    {"having_then_limit", "SELECT customer_id FROM orders GROUP BY customer_id HAVING customer_id = 1 OR customer_id = 2 LIMIT 2", Expect::SameOrder},
    {"on_then_next_join", "SELECT t1.id, t2.b, t3.c FROM t1 LEFT JOIN t2 ON NOT t1.id = t2.id AND NOT t2.b = 100 LEFT JOIN t3 ON t3.id = t1.id", Expect::Same},
    {"order_by_column_of_function", "SELECT MONTHNAME(created) FROM posts ORDER BY created", Expect::SameOrder},
    {"self_join_sides", "SELECT e.name, m.name FROM emp e JOIN emp m ON m.id = e.manager_id ORDER BY m.name, e.name", Expect::SameOrder},
    {"star_then_column_by_position", "SELECT *, a FROM t ORDER BY 2, 1, 3, 4", Expect::SameOrder},
    {"having_names_the_alias", "SELECT customer_id, SUM(amount) AS amount FROM orders GROUP BY customer_id HAVING amount > 100", Expect::Same},
    {"two_entries_one_alias", "SELECT a AS x, b AS x FROM t ORDER BY b, a", Expect::SameOrder},
    {"executable_comment", "SELECT a /*!, b */ FROM t", Expect::Refused,
     "SQL [1, 10]: Executable comments (/*! ... */) not supported"},
    {"all_twice", "SELECT ALL ALL a FROM t", Expect::Same},
    {"two_left_joins", "SELECT t1.id, t2.b, t3.c FROM t1 LEFT JOIN t2 ON t2.id = t1.id LEFT JOIN t3 ON t3.id = t1.id", Expect::Same},
    // What MySQL users write every day
    {"as_before_table_alias", "SELECT u.name FROM customers AS u WHERE u.id < 3", Expect::Same},
    {"as_before_derived_alias", "SELECT d.n FROM (SELECT COUNT(*) AS n FROM orders) AS d", Expect::Same},
    {"string_alias", "SELECT name AS 'the name', id AS \"n\" FROM customers ORDER BY `the name`", Expect::SameOrder},
    {"join_using", "SELECT * FROM t1 JOIN t2 USING (id)", Expect::Same},
    {"left_join_using_bare_column", "SELECT id, a, b FROM t1 LEFT JOIN t2 USING (id) ORDER BY id, b", Expect::SameOrder},
    {"natural_left_join", "SELECT * FROM t1 NATURAL LEFT JOIN t2", Expect::Same},
    {"natural_right_join", "SELECT * FROM t1 NATURAL RIGHT JOIN t2", Expect::Same},
    {"straight_join", "SELECT t1.id, t2.b FROM t1 STRAIGHT_JOIN t2 ON t1.id = t2.id", Expect::Same},
    {"limit_count", "SELECT id FROM orders ORDER BY amount DESC, id LIMIT 3", Expect::SameOrder},
    {"limit_offset_word", "SELECT id FROM orders ORDER BY created DESC LIMIT 2 OFFSET 1", Expect::SameOrder},
    {"having_without_group_by", "SELECT COUNT(*) AS n FROM orders HAVING n > 1", Expect::Same},
    {"use_index", "SELECT b FROM t2 USE INDEX (ib) WHERE b > 100", Expect::Same},
    {"force_index_for_order_by", "SELECT b FROM t2 x FORCE INDEX FOR ORDER BY (ib) ORDER BY b", Expect::SameOrder},
    {"ignore_key", "SELECT t2.b FROM t1 JOIN t2 IGNORE KEY (ib) ON t1.id = t2.id", Expect::Same},
    {"modifiers", "SELECT HIGH_PRIORITY SQL_NO_CACHE STRAIGHT_JOIN a FROM t", Expect::Same},
    {"distinct_with_modifier", "SELECT DISTINCT SQL_BIG_RESULT c FROM t", Expect::Same},
    {"closing_semicolon", "SELECT a FROM t WHERE b > 1 ORDER BY a LIMIT 3;", Expect::SameOrder},
    {"everyday_operators", "SELECT a DIV 2, a MOD 2 m, - a, NULL n, 'x' y, CAST(a AS CHAR) z, c COLLATE utf8mb4_bin FROM t "
                           "WHERE c REGEXP '^x' OR c LIKE 'y!%' ESCAPE '!' OR !(a = 1) OR a IS NOT TRUE", Expect::Same},
    {"group_by_with_rollup", "SELECT a, COUNT(*) FROM t GROUP BY a WITH ROLLUP", Expect::Same},
    {"keyword_of_another_role_as_column", "SELECT start FROM posts WHERE start > 2 ORDER BY start", Expect::SameOrder},
    {"union_refused", "SELECT a FROM t UNION SELECT b FROM t", Expect::Refused,
     "SQL [1, 17]: Set operators (UNION, INTERSECT, MINUS) not supported"},
    {"from_less_refused", "SELECT 1", Expect::Refused, "SQL [1, 9]: Unexpected end of SQL command"},
    {"two_statements_refused", "SELECT a FROM t; SELECT b FROM t", Expect::Refused, "SQL [1, 18]: SQL command not properly ended"},
    // What PHP code writes every day
    {"limit_placeholder", "SELECT id FROM orders ORDER BY id LIMIT ?", Expect::SameOrder, "", "2"},
    {"limit_named_placeholder", "SELECT id FROM orders ORDER BY id LIMIT :n", Expect::SameOrder, "", "3"},
    {"limit_two_placeholders", "SELECT id FROM orders WHERE amount > ? ORDER BY id LIMIT ?, ?", Expect::SameOrder, "", "5;1;3"},
    {"offset_placeholder", "SELECT id FROM orders ORDER BY id LIMIT :count OFFSET :skip", Expect::SameOrder, "", "2;3"},
    {"for_update", "SELECT id, amount FROM orders WHERE id = ? FOR UPDATE", Expect::Same, "", "11"},
    {"limit_then_for_update_nowait", "SELECT a FROM t ORDER BY a LIMIT 2 FOR UPDATE NOWAIT", Expect::SameOrder},
    {"for_update_skip_locked", "SELECT a, b FROM t WHERE a > 1 FOR UPDATE SKIP LOCKED", Expect::Same},
    {"lock_in_share_mode", "SELECT c.name FROM customers c WHERE c.id < 3 LOCK IN SHARE MODE", Expect::Same},
    {"from_dual", "SELECT 1 + 1, 'x' AS y FROM DUAL", Expect::Same},
    {"from_dual_where", "SELECT NOW() IS NOT NULL FROM dual WHERE 1 = 1 LIMIT 1", Expect::Same},
    {"common_table_expression_refused", "WITH x AS (SELECT 1 AS a) SELECT a FROM x", Expect::Refused,
     "SQL [1, 1]: Common table expressions are not supported"},
    {"outer_join_mark_refused", "SELECT o.id FROM orders o, customers c WHERE o.customer_id = c.id(+)", Expect::Refused,
     "SQL [1, 66]: Outer-join mark (+) not supported; write the join as LEFT JOIN or RIGHT JOIN"},
    {"select_unique_refused", "SELECT UNIQUE status FROM orders", Expect::Refused,
     "SQL [1, 8]: SELECT UNIQUE not supported (DISTINCT is meant)"},
    {"parenthesised_joins_refused", "SELECT * FROM (t1 JOIN t2 ON t1.id = t2.id)", Expect::Refused,
     "SQL [1, 16]: Joins in parentheses not supported"},
};
// clang-format on

void PrintTo(const Statement &s, std::ostream *os) { *os << s.Name; }

class SameMeaning : public ::testing::TestWithParam<Statement> {
protected:
    TTestServer Server;
};

TEST_P(SameMeaning, WrittenBackReturnsTheSameRowsOrIsRefused) { CheckSameMeaning(Server, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Statements, SameMeaning, ::testing::ValuesIn(Statements),
                         [](const auto &info) { return std::string(info.param.Name); });

// Statements whose written text used to return the same rows under other column names, or could
// not be run, in a database whose name is in lower case (qbshop: orders, users(userID, Name),
// t(a, b), the view v over t).
// clang-format off
const Statement NamesKept[] = {
    {"aggregate_of_bare_column", "SELECT customer_id, SUM(amount) FROM orders GROUP BY customer_id", Expect::Same},
    {"columns_in_another_case", "SELECT userid, name, users.NAME, `USERID` FROM users", Expect::Same},
    {"call_with_blanks", "SELECT ROUND( amount / 3, 1 ), COUNT( * ) FROM orders", Expect::Same},
    {"empty_alias", "SELECT 'x' AS '', a AS \"\" FROM t", Expect::Same},
    {"view_with_having", "SELECT * FROM v HAVING a = 1", Expect::Same},
    {"all_before_parenthesised_column", "SELECT SQL_NO_CACHE ALL (a) FROM t", Expect::Same},
    {"distinct_call_look_alike", "SELECT SQL_BIG_RESULT DISTINCT(a) FROM t", Expect::Same},
    // more of the same kinds
    {"qualified_call_and_comment", "SELECT MAX(t.a), SUM( /* all */ b ) + 1, UPPER(Name) FROM t, users", Expect::Same},
    {"database_qualified_view", "SELECT qbshop.v.a, COUNT(*) FROM qbshop.v GROUP BY qbshop.v.a HAVING qbshop.v.a > 0", Expect::Same},
    {"names_other_servers_reserve", "SELECT g.id, start, `position`, s.schema FROM general g JOIN slow s ON s.id = g.id", Expect::Same},
};
// clang-format on

class NamesKeptTest : public ::testing::TestWithParam<Statement> {
protected:
    TTestServer Server{QStringLiteral("qbshop")};
};

TEST_P(NamesKeptTest, SameRowsUnderTheSameNamesAndWrittenOnceIsWrittenTwice) { CheckSameMeaning(Server, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Faults, NamesKeptTest, ::testing::ValuesIn(NamesKept),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(NamesKeptModel, AnEntryChangedInTheBuilderIsWrittenAsItIsNow)
{
    TTestServer server(QStringLiteral("qbshop"));
    TSelect select(&server.MetaData);
    ReadSelect(QStringLiteral("SELECT SUM( a ), MAX(b) FROM t"), select);
    EXPECT_EQ(select.GetSQL(), "SELECT\r\n  SUM( a ),\r\n  MAX(b)\r\nFROM\r\n  t");
    // A table with a column of the same name joins: the bare name would now be ambiguous, so the
    // column is qualified and the result column keeps its name by an alias.
    TDataTable *other = server.MetaData.GetTable(QString(), QStringLiteral("v"));
    ASSERT_NE(other, nullptr);
    select.FromList.Add(std::make_unique<TFromListItem>(QString(), other))->JoinKeywords = {kwCROSS, kwJOIN};
    const QString joined = select.GetSQL();
    EXPECT_EQ(server.Result(joined).Names, (QStringList{"SUM( a )", "MAX(b)"})) << joined.toStdString();
    // An entry the user changed is named by what it is now.
    select.SelectList[1]->Expression.Aggregate = QStringLiteral("MIN");
    EXPECT_EQ(server.Result(select.GetSQL()).Names, (QStringList{"SUM( a )", "MIN(t.b)"}));
}

TEST(SameMeaningModel, EveryJoinedTableIsInTheModel)
{
    TTestServer server;
    TSelect select(&server.MetaData);
    ReadSelect(QStringLiteral("SELECT t1.id FROM t1 LEFT JOIN t2 ON NOT t1.id = t2.id AND NOT t2.b = 100 "
                              "LEFT JOIN t3 ON t3.id = t1.id NATURAL JOIN t1 AS x CROSS JOIN t2 y USING (id)"),
               select);
    ASSERT_EQ(select.FromList.Count(), 5);
    EXPECT_EQ(select.FromList[2]->Table->Name, "t3");
    EXPECT_EQ(select.FromList[2]->JoinKeywords, (TIntegerArray{kwLEFT, kwJOIN}));
    EXPECT_EQ(select.FromList[3]->JoinKeywords, (TIntegerArray{kwNATURAL, kwJOIN}));
    EXPECT_EQ(select.FromList[3]->Alias, "x");
    EXPECT_EQ(select.FromList[4]->JoinKeywords, (TIntegerArray{kwCROSS, kwJOIN}));
    EXPECT_EQ(select.FromList[4]->UsingColumns, QStringList{"id"});
    EXPECT_EQ(select.JoinCriteria.size(), 2);
}

TEST(SameMeaningModel, GroupCriteriaWithoutGroupByAreWritten)
{
    // Conditions entered on the group criteria page of a statement without GROUP BY.
    TTestServer server;
    TSelect select(&server.MetaData);
    ReadSelect(QStringLiteral("SELECT COUNT(*) AS n, MAX(amount) AS top FROM orders"), select);
    auto having = std::make_unique<TCriterion>();
    TCriterion *condition = having->Children.Add(std::make_unique<TCriterion>());
    condition->Left.Text = QStringLiteral("COUNT(*)");
    condition->Operator = QStringLiteral(">");
    condition->Right.Text = QStringLiteral("100");
    select.SetHaving(std::move(having));
    const QString written = select.GetSQL();
    EXPECT_TRUE(written.contains(QStringLiteral("HAVING\r\n  COUNT(*) > 100"))) << written.toStdString();
    EXPECT_TRUE(server.Rows(written).isEmpty()) << "the group condition was dropped";
}

} // namespace
