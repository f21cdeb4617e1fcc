// Reading statements into the query model: what the model holds, and the positioned errors. The
// tables are the fixture schema held in memory: no server is needed here.

#include "FixtureSchema.h"
#include "SQLParser.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads SQL text into the query model and checks what the model holds, what the writer makes of it
// and where errors are reported. Statements are resolved against tables in memory, so column and
// table checks can compare pointers. Many tests are tables of cases run in a loop, and several
// write the model out, read that text again and expect the same text once more. Later tests build
// their own models to compare the MySQL and the general dialect, and a parameterised table pairs
// faulty statements with their exact messages and positions.
class ReaderTest : public ::testing::Test {
protected:
    std::unique_ptr<TSelect> Read(const char *sql)
    {
        // Each call fills a fresh model, which points at the fixture's tables and so must not
        // outlive the fixture. A reader error passes through to the test and fails it.
        auto select = std::make_unique<TSelect>(&MetaData);
        ReadSelect(QString::fromUtf8(sql), *select);
        return select;
    }
    // The effective top of WHERE, below the hidden root the reader puts above it.
    static TCriterion *WhereTop(const TSelect &select)
    {
        // EXPECT is used because ASSERT works just in functions returning void. A statement
        // without WHERE leaves Where null, so callers must pass one that has the clause.
        EXPECT_TRUE(select.Where->Hidden);
        EXPECT_EQ(select.Where->Children.Count(), 1);
        return select.Where->Children[0];
    }

    TFixtureMetaData MetaData;
};

TEST_F(ReaderTest, LoneStarInAnyCase)
{
    auto s = Read("select * from orders");
    ASSERT_EQ(s->SelectList.Count(), 1);
    EXPECT_EQ(s->SelectList[0]->Expression.Text, "*");
    // A lone star is kept as text and is not tied to a column, although tables do have a "*"
    // column.
    EXPECT_EQ(s->SelectList[0]->Expression.Column, nullptr);
    ASSERT_EQ(s->FromList.Count(), 1);
    EXPECT_EQ(s->FromList[0]->Table->Name, "orders");
    EXPECT_EQ(s->Where, nullptr);
}

TEST_F(ReaderTest, ColumnsAggregatesAndGroupByResolveThroughTheAlias)
{
    auto s = Read("SELECT o.id, SUM(o.amount) AS total FROM orders o GROUP BY o.id");
    ASSERT_EQ(s->SelectList.Count(), 2);
    const TExpression &id = s->SelectList[0]->Expression;
    ASSERT_NE(id.Column, nullptr);
    EXPECT_EQ(id.Column->Name, "id");
    // The alias o leads to the FROM entry itself, not just to the table. That is what tells two
    // uses of one table apart.
    EXPECT_EQ(id.FromItem, s->FromList[0]);
    const TSelectListItem *total = s->SelectList[1];
    EXPECT_EQ(total->Alias, "total");
    EXPECT_EQ(total->Expression.Aggregate, "SUM");
    // The function name and its argument are held apart: SUM in Aggregate, and the argument here
    // as text without the qualifier o.
    EXPECT_EQ(total->Expression.Text, "amount");
    ASSERT_NE(total->Expression.Column, nullptr);
    ASSERT_EQ(s->GroupBy.Count(), 1);
    // The same object, not an equal copy: both mentions of o.id find the one column of the one
    // table.
    EXPECT_EQ(s->GroupBy[0]->Column, id.Column);
}

TEST_F(ReaderTest, FunctionWithAliasWithoutAsIsStillTheFunction)
{
    // Taken as a plain column, COUNT(id) cnt would be written back as id AS cnt.
    auto s = Read("SELECT COUNT(id) cnt, MAX(amount) + 1 top FROM orders");
    EXPECT_EQ(s->SelectList[0]->Alias, "cnt");
    EXPECT_EQ(s->SelectList[0]->Expression.Aggregate, "COUNT");
    // The text is put together again from the aggregate and the resolved column, which adds the
    // table's name.
    EXPECT_EQ(ExpressionText(s->SelectList[0]->Expression, s.get()), "COUNT(orders.id)");
    EXPECT_EQ(s->SelectList[1]->Alias, "top");
    // The call is just a part of this expression, so there is no aggregate and no column, and the
    // whole stays text.
    EXPECT_EQ(s->SelectList[1]->Expression.Aggregate, "");
    EXPECT_EQ(s->SelectList[1]->Expression.Text, "MAX(amount) + 1");
    EXPECT_EQ(s->SelectList[1]->Expression.Column, nullptr);
}

TEST_F(ReaderTest, NumbersAndStringsAreNeverColumnsOrAliases)
{
    // Double quotes make a string in MySQL and backticks make a name, so of the two spellings of
    // id the last one alone is a column.
    auto s = Read("SELECT 0x1F, 1e3, 2.5, \"id\", `id` FROM orders WHERE status = \"open\"");
    ASSERT_EQ(s->SelectList.Count(), 5);
    // The first four entries are literals. If 0x1F were split after the 0, the rest would pass for
    // an alias.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->SelectList[i]->Alias, "") << i;
        EXPECT_EQ(s->SelectList[i]->Expression.Column, nullptr) << i;
    }
    EXPECT_EQ(s->SelectList[0]->Expression.Text, "0x1F");
    EXPECT_EQ(s->SelectList[1]->Expression.Text, "1e3");
    EXPECT_EQ(s->SelectList[3]->Expression.Text, "\"id\"");
    ASSERT_NE(s->SelectList[4]->Expression.Column, nullptr);
    // The single comparison lies below the top node, and GetEffective goes down to it.
    const TCriterion *c = WhereTop(*s)->GetEffective();
    EXPECT_NE(c->Left.Column, nullptr);
    EXPECT_EQ(c->Right.Column, nullptr);
    EXPECT_EQ(c->Right.Text, "\"open\"");
}

TEST_F(ReaderTest, InnerJoinKeepsItsKeywordsAndTakesTheOnConditionAsJoin)
{
    auto s = Read("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.customer_id");
    ASSERT_EQ(s->FromList.Count(), 2);
    // The first table follows FROM directly, so it has no join words.
    EXPECT_TRUE(s->FromList[0]->JoinKeywords.isEmpty());
    EXPECT_EQ(s->FromList[1]->JoinKeywords, (TIntegerArray{kwINNER, kwJOIN}));
    ASSERT_NE(s->FromList[1]->OnCriterion, nullptr);
    ASSERT_EQ(s->JoinCriteria.size(), 1);
    // JoinCriteria points at the node inside the ON tree and makes no copy, so the pointer is good
    // as long as that tree is.
    EXPECT_EQ(s->JoinCriteria[0], s->FromList[1]->OnCriterion->Children[0]);
    EXPECT_EQ(JoinKeywordText({kwLEFT, kwOUTER, kwJOIN}), " LEFT OUTER JOIN");
}

TEST_F(ReaderTest, JoinInWhereIsHiddenOthersStayVisible)
{
    auto s = Read("SELECT c.name FROM customers c, orders o WHERE c.id = o.customer_id AND o.amount > 5");
    TCriterion *top = WhereTop(*s);
    EXPECT_EQ(top->Kind, TCriterion::KindAnd);
    ASSERT_EQ(top->Children.Count(), 2);
    // The comparison of two tables' columns counts as a join and is hidden, but it stays in the
    // tree at its place. The comparison with 5 is an ordinary condition.
    EXPECT_TRUE(top->Children[0]->Hidden);
    EXPECT_FALSE(top->Children[1]->Hidden);
    ASSERT_EQ(s->JoinCriteria.size(), 1);
    EXPECT_EQ(s->JoinCriteria[0], top->Children[0]);
    // Two children, one of them hidden, leave one to show.
    EXPECT_EQ(VisibleCount(top->Children), 1);
}

TEST_F(ReaderTest, GroupingOfAndOr)
{
    struct Case {
        const char *Where;
        const char *Shape;
    };
    // Shape is the tree written as calls. Groups of the same kind are merged, so (a = 1 AND b = 2)
    // AND a = 3 has three children on one level. Where each operand of an AND is negated, the
    // group turns into one negated OR: NOT a = 1 AND NOT b = 2 becomes NOT OR(a = 1, b = 2). Under
    // XOR the negations stay where they are.
    const Case cases[] = {
        {"a = 1 OR b = 2 AND a = 3 OR b = 4", "OR(a = 1, AND(b = 2, a = 3), b = 4)"},
        {"a = 1 AND b = 2 OR a = 3", "OR(AND(a = 1, b = 2), a = 3)"},
        {"NOT a = 1 AND NOT b = 2", "NOT OR(a = 1, b = 2)"},
        {"NOT (a = 1 OR b = 2)", "NOT (OR(a = 1, b = 2))"},
        {"(a = 1 AND b = 2) AND a = 3", "AND(a = 1, b = 2, a = 3)"},
        {"a BETWEEN 1 AND 5 AND b = 2", "AND(a BETWEEN 1 AND 5, b = 2)"},
        // MySQL's XOR binds between AND and OR; || and && are its OR and AND
        {"a = 1 XOR b = 2 AND a = 3", "XOR(a = 1, AND(b = 2, a = 3))"},
        {"a = 1 OR b = 2 XOR a = 3 XOR b = 4", "OR(a = 1, XOR(b = 2, a = 3, b = 4))"},
        {"a = 1 || b = 2 && a = 3", "OR(a = 1, AND(b = 2, a = 3))"},
        {"NOT a = 1 XOR NOT b = 2", "XOR(NOT a = 1, NOT b = 2)"},
        {"(a = 1 XOR b = 2) XOR a = 3", "XOR(a = 1, b = 2, a = 3)"},
        // a subquery in parentheses is an operand; := is no comparison
        {"(SELECT COUNT(*) FROM t2 WHERE b > 1) > 0 AND a = 1", "AND((SELECT COUNT(*) FROM t2 WHERE b > 1) > 0, a = 1)"},
        {"@n := a OR b = 1", "OR(@n := a, b = 1)"},
        {"CASE WHEN a = 1 AND b = 2 THEN 1 END = 1 OR b = 3", "OR(CASE WHEN a = 1 AND b = 2 THEN 1 END = 1, b = 3)"},
    };
    // The lambda calls itself for child nodes, so it needs a named type and captures itself by
    // reference.
    std::function<QString(const TCriterion *)> shape = [&](const TCriterion *c) {
        QString text = c->Negated ? QStringLiteral("NOT ") : QString();
        // A leaf is its non-empty parts joined by blanks. For @n := a that is a single part, as no
        // comparison splits it.
        if (c->Children.Count() == 0)
            return text + JoinNonEmpty({c->Left.Text, c->Operator, c->Right.Text}, QStringLiteral(" "));
        QStringList parts;
        for (const auto &child : c->Children)
            parts << shape(child.get());
        // A node of none of the three kinds adds no word, just parentheses. So NOT (a = 1 OR b =
        // 2) shows as NOT (OR(a = 1, b = 2)): a negated node around one group.
        const char *kind = c->Kind == TCriterion::KindAnd  ? "AND"
                           : c->Kind == TCriterion::KindOr ? "OR"
                           : c->Kind == TCriterion::KindXor ? "XOR"
                                                            : "";
        return text + QString::fromLatin1(kind) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    };
    for (const Case &c : cases) {
        auto s = Read(QStringLiteral("SELECT a FROM pairs WHERE %1").arg(QString::fromLatin1(c.Where)).toUtf8().constData());
        // The top is taken as it is, without GetEffective, which would skip groups of one and lose
        // their NOT.
        EXPECT_EQ(shape(WhereTop(*s)).toStdString(), c.Shape) << c.Where;
    }
}

TEST_F(ReaderTest, ConditionParts)
{
    struct Case {
        const char *Where;
        const char *Left, *Operator, *Right;
    };
    // The parts keep the typed text: the line break inside IS NULL stays in the operator, while
    // blanks between the parts belong to none. The AND of BETWEEN is part of the right side.
    // EXISTS has no left side and no operator, so the whole condition is on the right.
    const Case cases[] = {
        {"amount BETWEEN 1 AND 5", "amount", "BETWEEN", "1 AND 5"},
        {"customer_id IS NOT NULL", "customer_id", "IS NOT NULL", ""},
        {"customer_id  IS\nNULL", "customer_id", "IS\nNULL", ""},
        {"status NOT IN ('a', 'b')", "status", "NOT IN", "('a', 'b')"},
        {"id <=> 5", "id", "<=>", "5"},
        {"id <> 5", "id", "<>", "5"},
        {"(id + amount) > 5", "(id + amount)", ">", "5"},
        {"EXISTS (SELECT 1 FROM customers)", "", "", "EXISTS (SELECT 1 FROM customers)"},
    };
    for (const Case &c : cases) {
        auto s = Read(QStringLiteral("SELECT id FROM orders WHERE %1").arg(QString::fromLatin1(c.Where)).toUtf8().constData());
        // Each condition is a single comparison, so the effective node is the leaf that holds the
        // three parts.
        const TCriterion *node = WhereTop(*s)->GetEffective();
        EXPECT_EQ(node->Left.Text.toStdString(), c.Left) << c.Where;
        EXPECT_EQ(node->Operator.toStdString(), c.Operator) << c.Where;
        EXPECT_EQ(node->Right.Text.toStdString(), c.Right) << c.Where;
    }
}

TEST_F(ReaderTest, OrderByNumbersCountTheColumnsOfStars)
{
    // customers has three real columns, so 4 is the first column of pairs.
    auto s = Read("SELECT * FROM customers, pairs ORDER BY 4");
    ASSERT_EQ(s->OrderBy.Count(), 1);
    ASSERT_NE(s->OrderBy[0]->Expression.Column, nullptr);
    EXPECT_EQ(s->OrderBy[0]->Expression.Column->Name, "a");
    // The star has no select entry per column to link to, so the position is held as a column
    // together with its FROM entry, here the second.
    EXPECT_EQ(s->OrderBy[0]->Expression.FromItem, s->FromList[1]);

    auto t = Read("SELECT c.*, o.id FROM customers c, orders o ORDER BY 4, 2");
    // c.* covers positions 1 to 3, so 4 is o.id, the second select entry, and the two are linked
    // in both directions.
    EXPECT_EQ(t->OrderBy[0]->SelectItem, t->SelectList[1]);
    EXPECT_EQ(t->SelectList[1]->OrderByItem, t->OrderBy[0]);
    // Position 2 lies inside the star: there is no entry of its own to link, but its column, name,
    // is known.
    EXPECT_EQ(t->OrderBy[1]->SelectItem, nullptr);
    EXPECT_EQ(t->OrderBy[1]->Expression.Column->Name, "name");
}

TEST_F(ReaderTest, OrderByNameLinksTheSelectEntry)
{
    auto s = Read("SELECT o.id, o.amount AS amt FROM orders o ORDER BY amt DESC, id, o.status");
    ASSERT_EQ(s->OrderBy.Count(), 3);
    // amt is found as an alias.
    EXPECT_EQ(s->OrderBy[0]->SelectItem, s->SelectList[1]);
    EXPECT_TRUE(s->OrderBy[0]->Descending);
    // id has no alias and is found through the column of the first entry, although it is typed
    // without o.
    EXPECT_EQ(s->OrderBy[1]->SelectItem, s->SelectList[0]);
    // status is not selected, so the entry has a column and no link.
    EXPECT_EQ(s->OrderBy[2]->SelectItem, nullptr);
    EXPECT_EQ(s->OrderBy[2]->Expression.Column->Name, "status");
}

TEST_F(ReaderTest, DeepNestingIsAnErrorNotACrash)
{
    const QString head = QStringLiteral("SELECT id FROM orders WHERE ");
    auto nested = [&](int depth) {
        // Wraps id = 1 in the given number of parentheses, so the first one stands right after
        // head.
        return head + QString(depth, QLatin1Char('(')) + QStringLiteral("id = 1") + QString(depth, QLatin1Char(')'));
    };
    TSelect fine(&MetaData);
    // 200 levels are still accepted, the deepest nesting the reader allows.
    ReadSelect(nested(200), fine);
    EXPECT_EQ(fine.GetSQL().count(QLatin1Char('(')), 0) << "groups of one are no parentheses";
    TSelect deep(&MetaData);
    try {
        // Far beyond the limit: a reader that recursed this deep could use up the stack before it
        // reported anything.
        ReadSelect(nested(100000), deep);
        FAIL() << "no error";
    } catch (const ESQLError &error) {
        // head is 28 characters long, so the 201st parenthesis, the first one refused, stands in
        // column 229.
        EXPECT_EQ(error.Message().toStdString(),
                  QStringLiteral("SQL [1, %1]: Conditions nested too deeply").arg(head.size() + 201).toStdString());
    }
}

TEST_F(ReaderTest, CollapseBlanksKeepsTheLastCharacter)
{
    // A run of blanks becomes one space, but a last character that is a blank is kept as it is.
    // The line break at the end therefore stays a line break.
    EXPECT_EQ(CollapseBlanks(QStringLiteral("a \t\r\n b  c\n")), "a b c\n");
    EXPECT_EQ(CollapseBlanks(QStringLiteral(" ")), " ");
    EXPECT_EQ(CollapseBlanks(QString()), "");
}

TEST_F(ReaderTest, MySqlClausesAreHeldInTheModel)
{
    auto s = Read("SELECT DISTINCTROW HIGH_PRIORITY SQL_NO_CACHE t1.id FROM t1 NATURAL LEFT JOIN t2 AS y "
                  "CROSS JOIN t3 x USE INDEX (i) IGNORE KEY FOR ORDER BY (j) STRAIGHT_JOIN emp ON emp.id = x.id "
                  "JOIN t2 USING (id, `b`) LIMIT 5 OFFSET 2");
    // DISTINCTROW sets the same flag as DISTINCT. It is not among the modifiers, and the written
    // text says DISTINCT.
    EXPECT_TRUE(s->Distinct);
    EXPECT_EQ(s->Modifiers, (QStringList{"HIGH_PRIORITY", "SQL_NO_CACHE"}));
    ASSERT_EQ(s->FromList.Count(), 5);
    EXPECT_EQ(s->FromList[1]->JoinKeywords, (TIntegerArray{kwNATURAL, kwLEFT, kwJOIN}));
    EXPECT_EQ(s->FromList[1]->Alias, "y");
    EXPECT_EQ(s->FromList[2]->JoinKeywords, (TIntegerArray{kwCROSS, kwJOIN}));
    // Index hints are kept as one piece of text, including the ORDER BY inside them, which must
    // not start the statement's own clause.
    EXPECT_EQ(s->FromList[2]->IndexHints, "USE INDEX (i) IGNORE KEY FOR ORDER BY (j)");
    EXPECT_EQ(s->FromList[3]->JoinKeywords, TIntegerArray{kwSTRAIGHT_JOIN});
    // Names are held without their backticks. The writer adds quotes where a name needs them, so
    // `b` comes back as b.
    EXPECT_EQ(s->FromList[4]->UsingColumns, (QStringList{"id", "b"}));
    // Both limits are text, not numbers, which also leaves room for placeholders such as ? or :n.
    EXPECT_EQ(s->LimitCount, "5");
    EXPECT_EQ(s->LimitOffset, "2");
    EXPECT_EQ(WriteSelect(*s, QString(), QString()).toStdString(),
              "SELECT DISTINCT HIGH_PRIORITY SQL_NO_CACHE t1.id FROM t1 NATURAL LEFT JOIN t2 y CROSS JOIN "
              "t3 x USE INDEX (i) IGNORE KEY FOR ORDER BY (j) STRAIGHT_JOIN emp ON emp.id = x.id JOIN t2 USING (id, b) "
              "LIMIT 5 OFFSET 2");

    auto comma = Read("SELECT a FROM t LIMIT 3, 4");
    // In the comma form the offset comes first: LIMIT 3, 4 skips 3 rows and returns 4.
    EXPECT_EQ(comma->LimitOffset, "3");
    EXPECT_EQ(comma->LimitCount, "4");
}

TEST_F(ReaderTest, NamesAndAliasesWhereTheServerReadsThem)
{
    struct Case {
        const char *Sql;
        const char *Written; // one line
    };
    // In ORDER BY b, x the column b is written as 2, because its alias x belongs to two entries.
    // In SELECT *, a the star covers 1 to 3, so position 2 is t.b. After JOIN ... USING the shared
    // column appears once in the star, so tables' columns can't simply be added up, and the 3
    // stays a number.
    const Case cases[] = {
        // the last word of an expression is no alias
        {"SELECT a - b, CASE WHEN a > 1 THEN 1 END, BINARY c FROM t",
         "SELECT a - b, CASE WHEN a > 1 THEN 1 END, BINARY c FROM t"},
        {"SELECT created + INTERVAL 1 DAY, created - INTERVAL (id + 1) MONTH m FROM orders",
         "SELECT created + INTERVAL 1 DAY, created - INTERVAL (id + 1) MONTH AS m FROM orders"},
        {"SELECT SUM(b) OVER w, a x, a AS 'y z', CURRENT_DATE d FROM t",
         "SELECT SUM(b) OVER w, t.a AS x, t.a AS `y z`, CURRENT_DATE AS d FROM t"},
        // a bare star is every table's; a bare name in two tables stays as written
        {"SELECT *, id, a FROM t1, t2", "SELECT *, id, t1.a FROM t1, t2"},
        // HAVING means the alias; ORDER BY never names a function of the column
        {"SELECT customer_id, SUM(amount) AS amount FROM orders GROUP BY customer_id HAVING amount > 1 ORDER BY customer_id",
         "SELECT orders.customer_id, SUM(orders.amount) AS amount FROM orders GROUP BY orders.customer_id HAVING amount > 1 ORDER BY orders.customer_id"},
        {"SELECT MONTHNAME(created) FROM posts ORDER BY created", "SELECT MONTHNAME(created) FROM posts ORDER BY posts.created"},
        // self-join sides; two entries of one name; a star before a position
        {"SELECT e.name, m.name FROM emp e JOIN emp m ON m.id = e.manager_id ORDER BY m.name",
         "SELECT e.name, m.name FROM emp e JOIN emp m ON m.id = e.manager_id ORDER BY m.name"},
        {"SELECT a AS x, b AS x FROM t ORDER BY b, x", "SELECT t.a AS x, t.b AS x FROM t ORDER BY 2, x"},
        {"SELECT *, a FROM t ORDER BY 2", "SELECT *, t.a FROM t ORDER BY t.b"},
        {"SELECT * FROM t1 JOIN t2 USING (id) ORDER BY 3", "SELECT * FROM t1 JOIN t2 USING (id) ORDER BY 3"},
        // modifiers and HAVING without GROUP BY
        {"SELECT ALL ALL a FROM t", "SELECT t.a FROM t"},
        {"SELECT COUNT(*) n FROM t HAVING n > 1", "SELECT COUNT(*) AS n FROM t HAVING n > 1"},
        // a column named like a keyword of another dialect
        {"SELECT start FROM posts WHERE start > 2", "SELECT posts.`start` FROM posts WHERE posts.`start` > 2"},
    };
    for (const Case &c : cases) {
        auto s = Read(c.Sql);
        // The failure message carries the statement, as the loop goes on and several cases may
        // fail in one run.
        EXPECT_EQ(WriteSelect(*s, QString(), QString()).toStdString(), c.Written) << c.Sql;
    }
}

TEST_F(ReaderTest, ClausesPhpCodeWritesAreWrittenBack)
{
    struct Case {
        const char *Sql;
        const char *Written; // one line
    };
    // Turned into LIMIT ? OFFSET ?, the first bound value would become the count instead of the
    // offset, so the comma stays. SUM( a ) keeps its blanks because the server names a result
    // column without alias after the typed text. The closing semicolon is left out.
    const Case cases[] = {
        // placeholders keep the order the program binds them in
        {"SELECT a FROM t LIMIT ?, ?", "SELECT t.a FROM t LIMIT ?, ?"},
        {"SELECT a FROM t LIMIT :n OFFSET :skip", "SELECT t.a FROM t LIMIT :n OFFSET :skip"},
        {"SELECT a FROM t WHERE a = :a LIMIT ?", "SELECT t.a FROM t WHERE t.a = :a LIMIT ?"},
        // locking clauses, in the server's spelling
        {"SELECT a FROM t for share", "SELECT t.a FROM t FOR SHARE"},
        {"SELECT a FROM t LIMIT 1 lock in share mode wait 5", "SELECT t.a FROM t LIMIT 1 LOCK IN SHARE MODE WAIT 5"},
        {"SELECT a FROM t FOR UPDATE NOWAIT;", "SELECT t.a FROM t FOR UPDATE NOWAIT"},
        {"SELECT 1 FROM DUAL WHERE 2 > 1", "SELECT 1 FROM DUAL WHERE 2 > 1"},
        // a select modifier before a parenthesised column: the column is no call
        {"SELECT SQL_NO_CACHE ALL (a) FROM t", "SELECT SQL_NO_CACHE (a) FROM t"},
        {"SELECT SQL_BIG_RESULT DISTINCT(a) FROM t", "SELECT DISTINCT SQL_BIG_RESULT (a) FROM t"},
        // an entry keeps its name: a call as typed, the empty alias
        {"SELECT SUM( a ), MAX(t.b), 'x' AS '' FROM t", "SELECT SUM( a ), MAX(t.b), 'x' AS '' FROM t"},
    };
    for (const Case &c : cases) {
        auto s = Read(c.Sql);
        const QString written = WriteSelect(*s, QString(), QString());
        EXPECT_EQ(written.toStdString(), c.Written) << c.Sql;
        // The written text must be stable: read and written once more, it may not change.
        auto again = Read(written.toUtf8().constData());
        EXPECT_EQ(WriteSelect(*again, QString(), QString()), written) << c.Sql;
    }
}

TEST_F(ReaderTest, WriterParenthesisesByPrecedence)
{
    struct Case {
        const char *Where;
        const char *Written;
    };
    // OR binds weakest, then XOR, then AND, and a group gets parentheses inside a stronger one. In
    // the first case two negated operands of OR become one negated AND, so the inner a = 1 OR b =
    // 2 needs them. An AND under XOR needs none. An assignment binds weaker than AND and gets them
    // too.
    const Case cases[] = {
        {"NOT (a = 1 OR b = 2) OR NOT a = 3", "NOT ((pairs.a = 1 OR pairs.b = 2) AND pairs.a = 3)"},
        {"NOT (a = 1 XOR b = 1) OR NOT a = 3", "NOT ((pairs.a = 1 XOR pairs.b = 1) AND pairs.a = 3)"},
        {"NOT (a = 1 || b = 2) OR NOT a = 3", "NOT ((pairs.a = 1 OR pairs.b = 2) AND pairs.a = 3)"},
        {"(a = 1 OR b = 2) XOR a = 3", "(pairs.a = 1 OR pairs.b = 2) XOR pairs.a = 3"},
        {"a = 1 XOR b = 2 AND a = 3", "pairs.a = 1 XOR pairs.b = 2 AND pairs.a = 3"},
        {"(a = 1 XOR b = 2) AND a = 3", "(pairs.a = 1 XOR pairs.b = 2) AND pairs.a = 3"},
        {"@n := a AND b = 1", "(@n := a) AND pairs.b = 1"},
        {"(SELECT 1)", "(SELECT 1)"},
        {"NOT (SELECT 0)", "NOT (SELECT 0)"},
    };
    for (const Case &c : cases) {
        auto s = Read(QStringLiteral("SELECT a FROM pairs WHERE %1").arg(QString::fromLatin1(c.Where)).toUtf8().constData());
        const QString written = WriteSelect(*s, QString(), QString());
        // The six characters of "WHERE " are skipped, so the condition alone is compared.
        EXPECT_EQ(written.mid(written.indexOf(QLatin1String("WHERE ")) + 6).toStdString(), c.Written) << c.Where;
        // and reads back to itself
        auto again = Read(written.toUtf8().constData());
        EXPECT_EQ(WriteSelect(*again, QString(), QString()), written) << c.Where;
    }
}

TEST_F(ReaderTest, InnerParenthesesKeepTheLayoutOfTheirLevel)
{
    auto s = Read("SELECT a FROM pairs WHERE NOT (a = 1 OR b = 2) OR NOT a = 3");
    // Two negated sides give one NOT ( ... ) around an AND. The inner OR group opens on the line
    // of its first condition, the next condition lines up below that one, and each closing
    // parenthesis starts its own line.
    EXPECT_EQ(s->GetSQL().toStdString(), "SELECT\r\n  pairs.a\r\nFROM\r\n  pairs\r\nWHERE\r\n"
                                         "  NOT (\r\n"
                                         "    ( pairs.a = 1 OR\r\n"
                                         "      pairs.b = 2\r\n"
                                         "    ) AND\r\n"
                                         "    pairs.a = 3\r\n"
                                         "  )");
}

TEST(DialectValue, EachStatementReadsInItsOwnDialect)
{
    // "x" is a string in MySQL and a quoted name in the general dialect; both are in use at once.
    TFixtureMetaData metaData;
    TSelect mySql(&metaData);
    // The dialect belongs to the model. Without the second argument it is MySQL, as for the model
    // above.
    TSelect general(&metaData, TSQLDialect::General());
    ReadSelect(QStringLiteral("SELECT \"a\" FROM t"), mySql);
    ReadSelect(QStringLiteral("SELECT \"a\" FROM t"), general);
    EXPECT_EQ(mySql.SelectList[0]->Expression.Column, nullptr);
    ASSERT_NE(general.SelectList[0]->Expression.Column, nullptr);
    EXPECT_EQ(general.SelectList[0]->Expression.Column->Name, "a");
    // The general dialect knows no MySQL join words: NATURAL is read there as an alias.
    TSelect natural(&metaData, TSQLDialect::General());
    EXPECT_THROW(ReadSelect(QStringLiteral("SELECT a FROM t1 NATURAL JOIN t2"), natural), ESQLError);
}

// One faulty statement and its whole message. The position in brackets is line and column, both
// counted from 1.
struct ErrorCase {
    const char *Sql;
    const char *Message;
};

// googletest finds this through the parameter's type, so it must stay in the namespace of
// ErrorCase. Without it a failure would show the raw bytes of the two pointers.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.Sql; }

// A statement pasted from a script or a log ends in ";": one is read in either dialect, with
// blanks and comments after it, and the written text leaves it out. Anything else after it is an
// error at its position.
TEST(ClosingSemicolon, OneIsReadAndNotWritten)
{
    // A null Written means that the exact text is not compared, just that no semicolon is left in
    // it.
    const struct {
        const char *Sql;
        const char *Written;
    } read[] = {
        {"SELECT id FROM orders;", "SELECT orders.id FROM orders"},
        {"SELECT id FROM orders o ;", "SELECT o.id FROM orders o"},
        {"SELECT id FROM orders WHERE id = 1;  \r\n", "SELECT orders.id FROM orders WHERE orders.id = 1"},
        {"SELECT id FROM orders GROUP BY id;\n/* done */\n", "SELECT orders.id FROM orders GROUP BY orders.id"},
        {"SELECT id FROM orders ORDER BY id DESC; /* end */ ", "SELECT orders.id FROM orders ORDER BY orders.id DESC"},
        {"SELECT COUNT(*) FROM orders o, customers c WHERE o.customer_id = c.id;", nullptr},
    };
    // SELECT id FROM orders has 21 characters, so the first semicolon stands in column 22 and the
    // second, which is refused, in 23. In the last case the semicolon comes before the statement
    // is complete, so the message asks for FROM.
    const struct {
        const char *Sql;
        const char *Message;
    } refused[] = {
        {"SELECT id FROM orders;;", "SQL [1, 23]: SQL command not properly ended"},
        {"SELECT id FROM orders; SELECT 1", "SQL [1, 24]: SQL command not properly ended"},
        {"SELECT id FROM orders WHERE id = 1;\nx", "SQL [2, 1]: SQL command not properly ended"},
        {"SELECT id; FROM orders", "SQL [1, 10]: FROM keyword not found where expected"},
    };
    TFixtureMetaData metaData;
    for (const TSQLDialect &dialect : {TSQLDialect::MySQL(), TSQLDialect::General()}) {
        // Adds the dialect to each failure inside the loop, as both dialects share the same cases
        // and messages.
        SCOPED_TRACE(dialect.MySql ? "MySQL" : "general");
        for (const auto &c : read) {
            TSelect select(&metaData, dialect);
            // Caught per statement, so that one refused text does not end the test for the others.
            try {
                ReadSelect(QString::fromUtf8(c.Sql), select);
            } catch (const ESQLError &error) {
                ADD_FAILURE() << c.Sql << ": " << error.Message().toStdString();
                // After an error the model may be half filled, and writing it would just add
                // misleading failures.
                continue;
            }
            const QString written = WriteSelect(select, QString(), QString());
            EXPECT_FALSE(written.contains(u';')) << written.toStdString();
            // Comparing a std::string with a null pointer is undefined, so the check has to come
            // first.
            if (c.Written) {
                EXPECT_EQ(written.toStdString(), c.Written);
            }
        }
        for (const auto &c : refused) {
            TSelect select(&metaData, dialect);
            try {
                ReadSelect(QString::fromUtf8(c.Sql), select);
                // Reached when the reader accepts the text. ADD_FAILURE notes it and the loop goes
                // on, where FAIL would leave the test.
                ADD_FAILURE() << "no error: " << c.Sql;
            } catch (const ESQLError &error) {
                EXPECT_EQ(error.Message().toStdString(), c.Message) << c.Sql;
            }
        }
    }
}


// clang-format off
const ErrorCase Errors[] = {
    {"UPDATE orders SET id = 1", "SQL [1, 1]: Missing SELECT keyword"},
    {"", "SQL [1, 1]: Missing SELECT keyword"},
    {"SELECT", "SQL [1, 7]: Unexpected end of SQL command"},
    {"SELECT COUNT(id FROM orders", "SQL [1, 28]: Unexpected end of SQL command"},
    {"SELECT id FROM (SELECT id FROM orders", "SQL [1, 38]: Unexpected end of SQL command"},
    {"SELECT id FROM orders WHERE (id + 1", "SQL [1, 36]: Missing right parenthesis"},
    {"SELECT id FROM orders WHERE id IN (1, 2", "SQL [1, 40]: Unexpected end of SQL command"},
    {"SELECT id, FROM orders", "SQL [1, 12]: Missing expression"},
    {"SELECT id FROM orders WHERE", "SQL [1, 28]: Missing expression"},
    {"SELECT id FROM orders WHERE id IS", "SQL [1, 34]: Missing expression"},
    {"SELECT id FROM orders WHERE id = 1 AND ORDER BY id", "SQL [1, 40]: Missing expression"},
    {"SELECT id FROM orders WHERE NOT", "SQL [1, 32]: Missing expression"},
    {"SELECT id FROM orders WHERE ()", "SQL [1, 30]: Missing expression"},
    {"SELECT id FROM orders o JOIN customers c ON", "SQL [1, 44]: Missing expression"},
    {"SELECT id FROM orders GROUP BY status, HAVING", "SQL [1, 40]: Missing expression"},
    {"SELECT id FROM orders GROUP BY status HAVING", "SQL [1, 45]: Missing expression"},
    {"SELECT id FROM orders ORDER BY id,", "SQL [1, 35]: Missing expression"},
    {"SELECT id, AS x FROM orders", "SQL [1, 12]: Missing expression"},
    {"SELECT id FROM orders GROUP BY , id", "SQL [1, 32]: Missing expression"},
    {"SELECT id FROM orders ORDER BY DESC", "SQL [1, 32]: Missing expression"},
    {"SELECT id AS x y FROM orders", "SQL [1, 16]: FROM keyword not found where expected"},
    {"SELECT id FROM orders x y", "SQL [1, 25]: Invalid table name"},
    {"SELECT id FROM nosuchtable", "SQL [1, 27]: Invalid table name"},
    {"SELECT id FROM qbother.", "SQL [1, 24]: Invalid table name"},
    {"SELECT id FROM 'orders'", "SQL [1, 16]: Invalid table name"},
    {"SELECT id FROM TABLE(x)", "SQL [1, 16]: Table collection expression not supported"},
    {"SELECT id FROM orders WHERE (id = 1 AND status = 'x'", "SQL [1, 53]: Missing right parenthesis"},
    {"SELECT id FROM orders GROUP id", "SQL [1, 29]: Missing BY keyword"},
    {"SELECT id FROM orders ORDER id", "SQL [1, 29]: Missing BY keyword"},
    {"SELECT id FROM orders UNION SELECT id FROM customers", "SQL [1, 23]: Set operators (UNION, INTERSECT, MINUS) not supported"},
    {"SELECT id FROM orders ORDER BY 0", "SQL [1, 33]: ORDER BY item must be the number of a SELECT-list expression"},
    {"SELECT id, status FROM orders ORDER BY 3 DESC", "SQL [1, 46]: ORDER BY item must be the number of a SELECT-list expression"},
    {"SELECT * FROM pairs ORDER BY 3", "SQL [1, 31]: ORDER BY item must be the number of a SELECT-list expression"},
    {"SELECT id FROM orders WHERE id = 1)", "SQL [1, 35]: SQL command not properly ended"},
    // What the model cannot hold is refused, never changed
    {"SELECT a /*!, b */ FROM t", "SQL [1, 10]: Executable comments (/*! ... */) not supported"},
    {"SELECT a /*M!100000 , b */ FROM t", "SQL [1, 10]: Executable comments (/*! ... */) not supported"},
    {"SELECT 1 FROM DUAL d", "SQL [1, 20]: Invalid table name"},
    {"SELECT * FROM (t1 JOIN t2 ON t1.id = t2.id)", "SQL [1, 16]: Joins in parentheses not supported"},
    {"SELECT a FROM t LIMIT x", "SQL [1, 23]: Invalid LIMIT clause: numbers expected"},
    {"SELECT a FROM t LIMIT 1.5", "SQL [1, 23]: Invalid LIMIT clause: numbers expected"},
    {"SELECT a FROM t1 JOIN t2 USING id", "SQL [1, 32]: Invalid USING column list"},
    {"SELECT a FROM t1 JOIN t2 USING (id,)", "SQL [1, 36]: Invalid USING column list"},
    {"SELECT DISTINCT ALL a FROM t", "SQL [1, 17]: Incorrect usage of ALL and DISTINCT"},
    {"SELECT a FROM t INTO @x", "SQL [1, 17]: INTO clause not supported"},
    {"SELECT a FROM t WHERE a = 1 LOCK TABLES", "SQL [1, 29]: LOCK clause not supported"},
    {"SELECT a FROM t FOR SYSTEM_TIME ALL", "SQL [1, 17]: FOR clause not supported"},
    {"SELECT a FROM t FOR UPDATE SKIP", "SQL [1, 32]: LOCKED expected"},
    {"SELECT a FROM t FOR UPDATE ORDER BY a", "SQL [1, 28]: SQL command not properly ended"},
    {"SELECT a FROM t LIMIT : n", "SQL [1, 23]: Invalid LIMIT clause: numbers expected"},
    {"SELECT a FROM t LIMIT ?, x", "SQL [1, 26]: Invalid LIMIT clause: numbers expected"},
    {"SELECT a FROM t EXCEPT SELECT b FROM t", "SQL [1, 17]: Set operators (UNION, INTERSECT, MINUS) not supported"},
    {"SELECT a FROM t LIMIT 1 UNION SELECT b FROM t", "SQL [1, 25]: Set operators (UNION, INTERSECT, MINUS) not supported"},
    {"SELECT a FROM t USE INDEX", "SQL [1, 26]: Unexpected end of SQL command"},
    // Errors of the tokenizer itself
    {"SELECT 'abc FROM orders", "SQL [1, 8]: Unterminated string literal"},
    {"SELECT `abc FROM orders", "SQL [1, 8]: Unterminated quoted name"},
    {"SELECT id /* note", "SQL [1, 11]: Unterminated comment"},
    // Real line numbers and columns, whatever the line breaks
    {"SELECT id\nFROM orders\nWHERE id > 1\nGROUP id", "SQL [4, 7]: Missing BY keyword"},
    {"SELECT id,\r\n       status\r\nFROM orders o\r\nWHERE o.id > 1\r\n  AND o.status IS\r\nORDER BY 1", "SQL [6, 1]: Missing expression"},
    {"SELECT id\rFROM orders\r\n\n  /* two\n lines */ UNION SELECT 1", "SQL [5, 11]: Set operators (UNION, INTERSECT, MINUS) not supported"},
    {"SELECT id, 'multi\nline' AS x y\nFROM orders", "SQL [2, 12]: FROM keyword not found where expected"},
};
// clang-format on

class ErrorTable : public ::testing::TestWithParam<ErrorCase> {};

// Runs once for each row of Errors, with a model of its own, so a failing row does not keep the
// others from running.
TEST_P(ErrorTable, MessageAndPosition)
{
    TFixtureMetaData metaData;
    TSelect select(&metaData);
    try {
        ReadSelect(QString::fromUtf8(GetParam().Sql), select);
        // FAIL returns from the test and throws nothing, so the handler below does not see it.
        FAIL() << "no error";
    } catch (const ESQLError &error) {
        EXPECT_EQ(error.Message().toStdString(), GetParam().Message);
    }
    // What was read stays in the model and is freed with it (the sanitizer sees leaks).
}

// The tests are numbered by row, so a row put in the middle changes the names of those after it.
INSTANTIATE_TEST_SUITE_P(Reader, ErrorTable, ::testing::ValuesIn(Errors));

// MySQL has no hierarchical queries and does not reserve CONNECT and START; the general dialect
// keeps refusing them.
TEST(GeneralDialect, RefusesHierarchicalQueries)
{
    // The position is that of the first word of the clause: 35 characters stand before CONNECT, so
    // it is reported in column 36.
    const ErrorCase cases[] = {
        {"SELECT id FROM orders WHERE id = 1 CONNECT BY id", "SQL [1, 36]: Hierarchical query clause not supported"},
        {"SELECT id FROM orders GROUP BY id START WITH id", "SQL [1, 35]: Hierarchical query clause not supported"},
    };
    TFixtureMetaData metaData;
    for (const ErrorCase &c : cases) {
        // The dialect must be given here, since a model made without one reads MySQL.
        TSelect select(&metaData, TSQLDialect::General());
        try {
            ReadSelect(QString::fromUtf8(c.Sql), select);
            ADD_FAILURE() << "no error: " << c.Sql;
        } catch (const ESQLError &error) {
            EXPECT_EQ(error.Message().toStdString(), c.Message);
        }
    }
}

} // namespace
