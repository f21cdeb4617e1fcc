// Reading a statement and writing it back: the exact layout, idempotence, and that the server
// returns the same rows for the written statement as for the original.

#include "MyMetaData.h"
#include "SQLParser.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Says how strictly a case's rows are compared once its text has been checked. Same and SameOrder
// both run the written and the original statement on the test server, and differ only in the
// keepOrder flag passed along; NotRun leaves the text checks as the whole test. SameOrder belongs
// to statements with an ORDER BY. Without one, SQL leaves the row order open, so demanding equal
// order could fail for two equivalent statements.
enum class Rows { Same, SameOrder, NotRun };

// One statement with its expected layout. Both texts are literals, so an instance holds plain
// pointers that stay valid for the whole run and can be copied freely by the test framework. A
// changed layout rule in the writer usually touches many entries at once, as nearly all of them
// share the same clause and indent pattern.
struct RoundTrip {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as googletest requires. PrintTo also shows it in place of
    // the raw struct.
    const char *Name;
    // Decoded as UTF-8. The line break in an escaped \n matters where a -- or # comment precedes
    // it, because it ends that comment.
    const char *Input;
    // Bare columns gain their table (status becomes orders.status), while free expressions such as
    // amount * 2 keep their text. Positions in ORDER BY turn into names where possible: with c.*
    // covering places 1 to 3 and o.id at 4, "ORDER BY 5 DESC, 2" becomes "5 DESC, c.name", since
    // place 5 is an expression without an alias. A break inside a kept expression stays a lone LF:
    // in "amount -- plain\n + 1" it must survive, or the comment would swallow the "+ 1".
    const char *Output; // exact, with the writer's CR LF breaks
    // Use SameOrder when the input has an ORDER BY, so that a wrongly resolved position or a lost
    // DESC can show up as a different row order.
    Rows Check;
};

// clang-format off
const RoundTrip Cases[] = {
    {"lone_star", "select * from orders",
     "SELECT\r\n  *\r\nFROM\r\n  orders", Rows::Same},
    {"sample_group_by", "SELECT o.id, SUM(o.amount) AS total FROM orders o GROUP BY o.id",
     "SELECT\r\n  o.id,\r\n  SUM(o.amount) AS total\r\nFROM\r\n  orders o\r\nGROUP BY\r\n  o.id", Rows::Same},
    {"sample_where", "SELECT o.id FROM orders o WHERE o.id > 5",
     "SELECT\r\n  o.id\r\nFROM\r\n  orders o\r\nWHERE\r\n  o.id > 5", Rows::Same},
    {"aggregates_without_as", "SELECT status, COUNT(id) n, MAX(amount) FROM orders GROUP BY status",
     "SELECT\r\n  orders.status,\r\n  COUNT(orders.id) AS n,\r\n  MAX(amount)\r\nFROM\r\n  orders\r\nGROUP BY\r\n  orders.status", Rows::Same},
    {"aggregate_of_star", "SELECT status, COUNT(*) AS cnt, count(*) c2 FROM orders GROUP BY status",
     "SELECT\r\n  orders.status,\r\n  COUNT(*) AS cnt,\r\n  count(*) AS c2\r\nFROM\r\n  orders\r\nGROUP BY\r\n  orders.status", Rows::Same},
    {"inner_join", "SELECT c.name, o.id FROM customers c INNER JOIN orders o ON c.id = o.customer_id",
     "SELECT\r\n  c.name,\r\n  o.id\r\nFROM\r\n  customers c INNER JOIN\r\n  orders o ON c.id = o.customer_id", Rows::Same},
    {"left_outer_join", "SELECT c.name, o.id FROM customers c LEFT OUTER JOIN orders o ON c.id = o.customer_id AND o.status = 'paid'",
     "SELECT\r\n  c.name,\r\n  o.id\r\nFROM\r\n  customers c LEFT OUTER JOIN\r\n  orders o ON c.id = o.customer_id AND o.status = 'paid'", Rows::Same},
    {"right_join", "SELECT c.name, o.id FROM customers c RIGHT JOIN orders o ON o.customer_id = c.id",
     "SELECT\r\n  c.name,\r\n  o.id\r\nFROM\r\n  customers c RIGHT JOIN\r\n  orders o ON o.customer_id = c.id", Rows::Same},
    {"plain_join", "SELECT * FROM orders o JOIN customers c ON o.customer_id = c.id",
     "SELECT\r\n  *\r\nFROM\r\n  orders o JOIN\r\n  customers c ON o.customer_id = c.id", Rows::Same},
    {"join_in_where", "SELECT c.name, o.amount FROM customers c, orders o WHERE c.id = o.customer_id AND o.amount > 50",
     "SELECT\r\n  c.name,\r\n  o.amount\r\nFROM\r\n  customers c,\r\n  orders o\r\nWHERE\r\n  c.id = o.customer_id AND\r\n  o.amount > 50", Rows::Same},
    {"lone_join_in_where", "SELECT c.name, o.amount FROM customers c, orders o WHERE c.id = o.customer_id",
     "SELECT\r\n  c.name,\r\n  o.amount\r\nFROM\r\n  customers c,\r\n  orders o\r\nWHERE\r\n  c.id = o.customer_id", Rows::Same},
    {"or_inside_and", "SELECT id FROM orders WHERE (status = 'open' OR status = 'void') AND amount > 9",
     "SELECT\r\n  orders.id\r\nFROM\r\n  orders\r\nWHERE\r\n  ( orders.status = 'open' OR\r\n    orders.status = 'void'\r\n  ) AND\r\n  orders.amount > 9", Rows::Same},
    {"and_inside_or", "SELECT id FROM orders WHERE status = 'open' AND amount > 9 OR status = 'void'",
     "SELECT\r\n  orders.id\r\nFROM\r\n  orders\r\nWHERE\r\n  orders.status = 'open' AND\r\n  orders.amount > 9 OR\r\n  orders.status = 'void'", Rows::Same},
    {"de_morgan", "SELECT id FROM orders WHERE NOT status = 'paid' AND NOT amount < 10",
     "SELECT\r\n  orders.id\r\nFROM\r\n  orders\r\nWHERE\r\n  NOT (\r\n    orders.status = 'paid' OR\r\n    orders.amount < 10\r\n  )", Rows::Same},
    {"not_over_group", "SELECT id FROM orders WHERE NOT (status = 'paid' AND amount < 10)",
     "SELECT\r\n  orders.id\r\nFROM\r\n  orders\r\nWHERE\r\n  NOT (\r\n    orders.status = 'paid' AND\r\n    orders.amount < 10\r\n  )", Rows::Same},
    {"between", "SELECT id FROM orders WHERE amount BETWEEN 5 AND 80 AND status <> 'void'",
     "SELECT\r\n  orders.id\r\nFROM\r\n  orders\r\nWHERE\r\n  orders.amount BETWEEN 5 AND 80 AND\r\n  orders.status <> 'void'", Rows::Same},
    {"operators", "SELECT id FROM orders WHERE customer_id IS NOT NULL AND status NOT IN ('void', 'open') AND status NOT LIKE 'x%' AND amount >= 5 AND amount <= 100 AND customer_id <=> 1",
     "SELECT\r\n  orders.id\r\nFROM\r\n  orders\r\nWHERE\r\n  orders.customer_id IS NOT NULL AND\r\n  orders.status NOT IN ('void', 'open') AND\r\n  orders.status NOT LIKE 'x%' AND\r\n  orders.amount >= 5 AND\r\n  orders.amount <= 100 AND\r\n  orders.customer_id <=> 1", Rows::Same},
    {"is_null", "SELECT id FROM orders WHERE customer_id IS NULL OR amount != 70.5",
     "SELECT\r\n  orders.id\r\nFROM\r\n  orders\r\nWHERE\r\n  orders.customer_id IS NULL OR\r\n  orders.amount != 70.5", Rows::Same},
    {"order_by_alias", "SELECT o.id, o.amount AS amt FROM orders o ORDER BY amt DESC, o.id",
     "SELECT\r\n  o.id,\r\n  o.amount AS amt\r\nFROM\r\n  orders o\r\nORDER BY\r\n  amt DESC,\r\n  o.id", Rows::SameOrder},
    {"order_by_position", "SELECT o.status, COUNT(*) AS n, MIN(o.id) FROM orders o GROUP BY o.status ORDER BY 2 DESC, 3",
     "SELECT\r\n  o.status,\r\n  COUNT(*) AS n,\r\n  MIN(o.id)\r\nFROM\r\n  orders o\r\nGROUP BY\r\n  o.status\r\nORDER BY\r\n  n DESC,\r\n  3", Rows::SameOrder},
    {"order_by_star_expansion", "SELECT * FROM customers, pairs ORDER BY 4, 1",
     "SELECT\r\n  *\r\nFROM\r\n  customers,\r\n  pairs\r\nORDER BY\r\n  pairs.a,\r\n  customers.id", Rows::SameOrder},
    {"order_by_after_table_star", "SELECT c.*, o.id, o.amount * 2 FROM customers c, orders o WHERE c.id = o.customer_id ORDER BY 5 DESC, 2",
     "SELECT\r\n  c.*,\r\n  o.id,\r\n  o.amount * 2\r\nFROM\r\n  customers c,\r\n  orders o\r\nWHERE\r\n  c.id = o.customer_id\r\nORDER BY\r\n  5 DESC,\r\n  c.name", Rows::SameOrder},
    {"distinct", "SELECT DISTINCT status FROM orders",
     "SELECT DISTINCT\r\n  orders.status\r\nFROM\r\n  orders", Rows::Same},
    {"all", "SELECT ALL status FROM orders",
     "SELECT\r\n  orders.status\r\nFROM\r\n  orders", Rows::Same},
    {"derived_table", "SELECT d.status, d.total FROM (SELECT status, SUM(amount) AS total FROM orders GROUP BY status) d WHERE d.total > 50",
     "SELECT\r\n  d.status,\r\n  d.total\r\nFROM\r\n  (SELECT status, SUM(amount) AS total FROM orders GROUP BY status) d\r\nWHERE\r\n  d.total > 50", Rows::Same},
    {"comments", "SELECT /* who */ name -- the name\nFROM customers # all of them\nWHERE id < 3 -- first two",
     "SELECT\r\n  customers.name\r\nFROM\r\n  customers\r\nWHERE\r\n  customers.id < 3", Rows::Same},
    {"comment_inside_expression", "SELECT amount -- plain\n + 1 AS more, id FROM orders",
     "SELECT\r\n  amount -- plain\n + 1 AS more,\r\n  orders.id\r\nFROM\r\n  orders", Rows::Same},
    {"other_database", "SELECT label FROM qbother.regions r WHERE qbother.r.id > 1",
     "SELECT\r\n  r.label\r\nFROM\r\n  qbother.regions r\r\nWHERE\r\n  r.id > 1", Rows::Same},
    {"join_across_databases", "SELECT c.name, r.label FROM customers c INNER JOIN qbother.regions r ON c.city = r.city",
     "SELECT\r\n  c.name,\r\n  r.label\r\nFROM\r\n  customers c INNER JOIN\r\n  qbother.regions r ON c.city = r.city", Rows::Same},
    {"owner_qualified_column", "SELECT regions.label FROM qbother.regions",
     "SELECT\r\n  regions.label\r\nFROM\r\n  qbother.regions", Rows::Same},
    {"free_expressions", "SELECT id, amount * 2 AS double_amount, CONCAT(status, '-', id) tag, CASE WHEN amount > 50 THEN 'big' ELSE 'small' END AS size FROM orders WHERE amount * 2 > 100 OR id % 2 = 0",
     "SELECT\r\n  orders.id,\r\n  amount * 2 AS double_amount,\r\n  CONCAT(status, '-', id) AS tag,\r\n  CASE WHEN amount > 50 THEN 'big' ELSE 'small' END AS size\r\nFROM\r\n  orders\r\nWHERE\r\n  amount * 2 > 100 OR\r\n  id % 2 = 0", Rows::Same},
    {"parenthesised_left_operand", "SELECT a, b FROM pairs WHERE (a + b) > 5 AND (a) < 5",
     "SELECT\r\n  pairs.a,\r\n  pairs.b\r\nFROM\r\n  pairs\r\nWHERE\r\n  (a + b) > 5 AND\r\n  (a) < 5", Rows::Same},
    {"in_subquery", "SELECT name FROM customers WHERE id IN (SELECT customer_id FROM orders WHERE amount > 60)",
     "SELECT\r\n  customers.name\r\nFROM\r\n  customers\r\nWHERE\r\n  customers.id IN (SELECT customer_id FROM orders WHERE amount > 60)", Rows::Same},
    {"string_literals", "SELECT name FROM customers WHERE name = \"Bob\" OR name = 'Dan''s' OR name = \"Dan\\'s\" OR city = 'it''s \"x\"'",
     "SELECT\r\n  customers.name\r\nFROM\r\n  customers\r\nWHERE\r\n  customers.name = \"Bob\" OR\r\n  customers.name = 'Dan''s' OR\r\n  customers.name = \"Dan\\'s\" OR\r\n  customers.city = 'it''s \"x\"'", Rows::Same},
    {"quoted_names_with_blanks", "SELECT `line no`, product AS `the product` FROM `order details` WHERE qty > 1",
     "SELECT\r\n  `order details`.`line no`,\r\n  `order details`.product AS `the product`\r\nFROM\r\n  `order details`\r\nWHERE\r\n  `order details`.qty > 1", Rows::Same},
    {"reserved_names", "SELECT g.`order`, `left` AS `select` FROM `group` g ORDER BY g.`order` DESC",
     "SELECT\r\n  g.`order`,\r\n  g.`left` AS `select`\r\nFROM\r\n  `group` g\r\nORDER BY\r\n  g.`order` DESC", Rows::SameOrder},
    {"having", "SELECT status, COUNT(*) FROM orders GROUP BY status HAVING NOT COUNT(*) > 2",
     "SELECT\r\n  orders.status,\r\n  COUNT(*)\r\nFROM\r\n  orders\r\nGROUP BY\r\n  orders.status\r\nHAVING\r\n  NOT (COUNT(*) > 2)", Rows::Same},
    {"having_or", "SELECT status FROM orders GROUP BY status HAVING COUNT(*) > 2 OR MAX(amount) > 100",
     "SELECT\r\n  orders.status\r\nFROM\r\n  orders\r\nGROUP BY\r\n  orders.status\r\nHAVING\r\n  ( COUNT(*) > 2 OR\r\n    MAX(amount) > 100\r\n  )", Rows::Same},
    {"multi_line_crlf", "SELECT\r\n  c.name,\r\n  c.city\r\nFROM\r\n  customers c\r\nWHERE\r\n  c.city = 'Oslo'",
     "SELECT\r\n  c.name,\r\n  c.city\r\nFROM\r\n  customers c\r\nWHERE\r\n  c.city = 'Oslo'", Rows::Same},
};
// clang-format on

void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.Name; }

// Turns CR LF into LF so that a failure message prints as ordinary lines. The parameter is taken
// by value because replace() edits the string in place; the caller's text keeps its breaks.
QString Shown(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// One full pass from text to TSelect and back to text. Each call builds its own TSelect, so a
// second pass can carry over nothing from the first except what the shared metaData holds.
QString WriteBack(const QString &input, TMetaData &metaData)
{
    // The statement text alone is not enough: resolving "ORDER BY 4, 1" over "SELECT *" to pairs.a
    // and customers.id takes the column lists of both tables, which come from the metadata.
    TSelect select(&metaData);
    ReadSelect(input, select);
    return select.GetSQL();
}

// googletest builds a new fixture for each table entry, so every case starts with its own
// TTestServer object.
class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {
protected:
    TTestServer Server;
    // A shorthand for the server's own metadata. Members are initialised in declaration order, so
    // Server has to stay declared above this reference.
    TMyMetaData &MetaData = Server.MetaData;
};

TEST_P(RoundTripTest, WritesExpectedTextIdempotentlyWithTheSameRows)
{
    const RoundTrip &c = GetParam();
    const QString output = WriteBack(QString::fromUtf8(c.Input), MetaData);
    // Compares the raw text, so a missing CR fails here. Being an EXPECT, it lets the later checks
    // run too, which tells a mere layout change from one that also alters the rows.
    EXPECT_EQ(output.toStdString(), c.Output);

    // Feeds in the actual output, not c.Output, so stability is tested even when the layout
    // differs from the expected one. For de_morgan, "NOT a AND NOT b" is first written as "NOT (a
    // OR b)", and this second pass must leave that form alone.
    const QString again = WriteBack(output, MetaData);
    // Line breaks are normalised on both sides, so this check ignores CR LF against LF; the exact
    // comparison above covers them.
    EXPECT_EQ(Shown(again).toStdString(), Shown(output).toStdString()) << "reading the output again changes it";

    if (c.Check != Rows::NotRun) {
        const bool keepOrder = c.Check == Rows::SameOrder;
        // The original statement serves as the reference, so no expected rows are stored in the
        // table. This catches rewrites that look right but change the meaning, such as a misplaced
        // bracket when AND and OR are mixed.
        EXPECT_EQ(Server.Rows(output, keepOrder), Server.Rows(QString::fromUtf8(c.Input), keepOrder));
    }
}

// Makes one test per entry, named after it, so a single statement can be picked with a filter such
// as *de_morgan. A new entry in Cases needs no further registration.
INSTANTIATE_TEST_SUITE_P(Statements, RoundTripTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
