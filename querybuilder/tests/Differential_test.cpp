// A differential test: random statements over the fixture schema, of the kinds users write (joins
// of each kind, nested AND/OR/XOR/NOT conditions, operators, functions, CASE, INTERVAL, subqueries,
// GROUP BY/HAVING, ORDER BY by name, alias, position and expression, LIMIT with numbers or
// placeholders, locking clauses, modifiers, comments, calls written with blanks, columns spelt in
// another case, a view with HAVING). Every other statement runs in a database whose name is in
// lower case. For every statement the server runs and the reader accepts, the written text must
// return the same rows (in the same order: every ORDER BY ends with all result positions, so the
// order is fully decided) under the same column names, and read back to itself.
//
// QB_DIFF_STATEMENTS sets how many statements (default 2000), QB_DIFF_SEED the first seed; each
// statement has its own seed, printed with a failure so that one statement can be replayed alone.

#include "SQLParser.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <QMap>
#include <random>

namespace {

// Builds random SELECT statements from a seed and compares what a live server returns for the
// original and for the rewritten text. Generator works in two steps: Head makes everything up to
// HAVING, the test learns the column count from the server, and Tail adds ORDER BY, LIMIT and
// locking. Head leaves its tables, aliases and the Distinct and Grouped flags for Tail, and Tail
// leaves in Binds the values for its placeholders. A statement depends on the whole sequence of
// draws, so adding or moving one changes what a seed produces.
struct Column {
    const char *Name;
    char Type; // 'i' number, 's' text, 'd' date
};

struct Table {
    const char *Name;
    std::vector<Column> Columns;
};

// Has to match the tables on the test server, since a wrong name here only raises the count of
// rejected statements. The first column of a table serves as its join key in Head. Each table has
// at least one 'i' column, which lets ColumnRef find a number. Names recur between tables, so a
// bare name can be ambiguous.
const std::vector<Table> Tables = {
    {"t", {{"a", 'i'}, {"b", 'i'}, {"c", 's'}}},
    {"t1", {{"id", 'i'}, {"a", 'i'}}},
    {"t2", {{"id", 'i'}, {"b", 'i'}}},
    {"t3", {{"id", 'i'}, {"c", 's'}}},
    {"emp", {{"id", 'i'}, {"name", 's'}, {"manager_id", 'i'}}},
    {"orders", {{"id", 'i'}, {"customer_id", 'i'}, {"amount", 'i'}, {"status", 's'}, {"created", 'd'}}},
    {"customers", {{"id", 'i'}, {"name", 's'}, {"city", 's'}}},
    {"pairs", {{"a", 'i'}, {"b", 'i'}}},
    {"posts", {{"id", 'i'}, {"title", 's'}, {"created", 'd'}, {"start", 'i'}}},
    {"v", {{"a", 'i'}, {"b", 'i'}}},
};

// T points into Tables or to a static table in Head, both of which outlive the generator. Ref is
// the alias if there is one, otherwise the table name.
struct FromEntry {
    const Table *T;
    QString Ref; // what qualifies its columns
};

class Generator {
public:
    // One generator makes one statement: Head and Tail append to the lists and do not clear them.
    explicit Generator(quint32 seed) : R(seed) {}

    // The statement without its ORDER BY and LIMIT, and the tail given the result's column count.
    QString Head();
    // Call after Head, whose state it reads. resultColumns must be at least 1, because a position
    // is drawn from that range.
    QString Tail(int resultColumns);
    // The values the program binds to the tail's placeholders, in order.
    QStringList Binds;

private:
    // Gives 0 to n - 1, and n must be at least 1. The C++ standard leaves the distribution's
    // algorithm open, so another standard library may make a different statement from the same
    // seed.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(R); }
    // Chance(12) holds for the draws 0 to 11, that is 12 in 100.
    bool Chance(int percent) { return Pick(100) < percent; }
    // The list must not be empty. The result refers into it, so with a temporary list it has to be
    // used within the same expression, as Leaf does.
    template <class T>
    const T &Any(const std::vector<T> &items) { return items[static_cast<size_t>(Pick(static_cast<int>(items.size())))]; }

    QString Gap(); // a blank, sometimes a comment
    QString ColumnRef(char *type = nullptr, bool numeric = false);
    QString Value(char type);
    QString Operand(char *type);
    QString Condition(int depth, bool aggregates);
    QString Leaf(bool aggregates);
    QString Aggregate();
    QString Alias();

    std::mt19937 R;
    std::vector<FromEntry> From;
    // Once set, Tail orders by aliases and positions and leaves other columns out, as those need
    // not have a single value per group.
    bool Grouped = false;
    bool Distinct = false;
    // In the order of the select list, repeats included; the length also feeds the number in the
    // next generated name.
    QStringList Aliases;
    // Kept exactly as spelt, so that the select list, GROUP BY and HAVING name the same column in
    // the same way.
    QStringList GroupColumns;
};

QString Generator::Gap()
{
    switch (Pick(30)) {
    case 0: return QStringLiteral(" /* note */ ");
    // The line break ends the comment; without it the rest of the statement would be swallowed.
    // The same goes for the # form.
    case 1: return QStringLiteral(" -- note\n");
    case 2: return QStringLiteral(" # note\n");
    case 3: return QStringLiteral("\n  ");
    default: return QStringLiteral(" ");
    }
}

QString Generator::ColumnRef(char *type, bool numeric)
{
    // Needs a filled From. The loop has no bound of its own, but it ends by attempt 20 at the
    // latest, when the type is no longer checked.
    for (int attempt = 0;; ++attempt) {
        const FromEntry &entry = From[static_cast<size_t>(Pick(static_cast<int>(From.size())))];
        const Column &column = Any(entry.T->Columns);
        // A number is a strong preference and no guarantee: after twenty misses the next column is
        // taken whatever its type.
        if (numeric && column.Type != 'i' && attempt < 20)
            continue;
        if (type)
            *type = column.Type;
        // Column names ignore case; the result column is named as spelt.
        const QString name = Chance(12) ? QString::fromLatin1(column.Name).toUpper() : QString::fromLatin1(column.Name);
        // Counts the tables in From that have this column; a bare name is allowed when there is
        // just one. With t and t1 joined, "a" counts 2 and is written as t.a or t1.a, while "b"
        // counts 1 and goes bare half of the time. The count uses the schema's spelling, not the
        // upper-cased one.
        int owners = 0;
        for (const FromEntry &other : From)
            for (const Column &c : other.T->Columns)
                owners += QLatin1String(c.Name) == QLatin1String(column.Name);
        if (owners == 1 && Chance(50))
            return name;
        return entry.Ref + QLatin1Char('.') + name;
    }
}

// The numbers given to Pick are the array lengths written out by hand, so an added literal needs
// its count raised as well.
QString Generator::Value(char type)
{
    static const char *const texts[] = {"'x'", "'y'", "'Bob'", "'paid'", "'Oslo'", "'p'", "\"open\"", "'Amy'"};
    static const char *const dates[] = {"'2024-02-11'", "'2024-03-01'", "'2024-04-20'", "'2024-01-05'"};
    if (type == 's')
        return QString::fromLatin1(texts[Pick(8)]);
    if (type == 'd')
        return QString::fromLatin1(dates[Pick(4)]);
    static const int numbers[] = {0, 1, 2, 3, 5, 10, 20, 70, 100, 200};
    return QString::number(numbers[Pick(10)]);
}

QString Generator::Operand(char *type)
{
    char t = 'i';
    QString column = ColumnRef(&t);
    *type = t;
    // *type follows the value made, not the column drawn: LENGTH(name) reports 'i', so the caller
    // compares it with a number. INTERVAL is added to dates alone; another column drawn in that
    // case comes back plain.
    switch (Pick(12)) {
    case 0: *type = 'i'; return QStringLiteral("%1 + %2").arg(ColumnRef(nullptr, true), Value('i'));
    case 1: *type = 'i'; return QStringLiteral("%1 - %2").arg(ColumnRef(nullptr, true), ColumnRef(nullptr, true));
    case 2: *type = 'i'; return QStringLiteral("(%1 * 2)").arg(ColumnRef(nullptr, true));
    case 3: *type = 's'; return QStringLiteral("CONCAT(%1, '-')").arg(column);
    case 4: *type = 'i'; return QStringLiteral("COALESCE(%1, 0)").arg(ColumnRef(nullptr, true));
    case 5:
        *type = 'i';
        // Leaf calls Operand again, so this recurses. One draw in 12 leads here and makes two more
        // operands, on average 1/6 of a further call, so the nesting dies out quickly.
        return QStringLiteral("CASE WHEN %1 THEN 1 WHEN %2 THEN 2 ELSE 0 END").arg(Leaf(false), Leaf(false));
    case 6:
        if (t == 'd')
            return column + QStringLiteral(" + INTERVAL 1 DAY");
        return column;
    case 7: *type = 's'; return QStringLiteral("BINARY ") + column;
    case 8: *type = 'i'; return QStringLiteral("LENGTH(%1)").arg(column);
    default: return column;
    }
}

QString Generator::Leaf(bool aggregates)
{
    // `aggregates` marks a HAVING condition of a grouped statement. There an alias from the select
    // list may stand in for the aggregate.
    if (aggregates && Chance(60)) {
        static const char *const ops[] = {">", "<", ">=", "=", "<>"};
        if (!Aliases.isEmpty() && Chance(30))
            return QStringLiteral("%1 %2 %3").arg(Any(std::vector<QString>(Aliases.begin(), Aliases.end())),
                                                 QLatin1String(ops[Pick(5)]), Value('i'));
        return QStringLiteral("%1 %2 %3").arg(Aggregate(), QLatin1String(ops[Pick(5)]), Value('i'));
    }
    if (aggregates) {
        // Only grouped columns may stand outside an aggregate here.
        const QString column = GroupColumns.isEmpty() ? QStringLiteral("COUNT(*)") : GroupColumns[Pick(static_cast<int>(GroupColumns.size()))];
        return QStringLiteral("%1 IS NOT NULL").arg(column);
    }
    char type = 'i';
    const QString left = Operand(&type);
    // Cases 0 to 11 are the special forms; the remaining 4 draws of 16 give a plain comparison.
    // Literals follow the type Operand reported for the left side.
    switch (Pick(16)) {
    case 0: return QStringLiteral("%1 BETWEEN %2 AND %3").arg(left, Value(type), Value(type));
    case 1: return left + QStringLiteral(" IS NULL");
    case 2: return left + QStringLiteral(" IS NOT NULL");
    case 3: return QStringLiteral("%1 IN (%2, %3, %4)").arg(left, Value(type), Value(type), Value(type));
    case 4: return QStringLiteral("%1 NOT IN (%2, %3)").arg(left, Value(type), Value(type));
    // QString::arg has no escape for a percent sign and leaves "%%" as it is, so the replace
    // afterwards turns '%%x%%' into '%x%'.
    case 5: return QStringLiteral("%1 LIKE '%%x%%'").arg(left).replace(QLatin1String("%%"), QLatin1String("%"));
    case 6: return QStringLiteral("%1 = %2").arg(ColumnRef(), ColumnRef());
    // The column is drawn from the outer FROM list, so the subquery can be correlated. Names
    // inside it resolve against its own t3 first, then outwards.
    case 7: return QStringLiteral("EXISTS (SELECT 1 FROM t3 WHERE t3.id = %1)").arg(ColumnRef(nullptr, true));
    case 8: return QStringLiteral("(SELECT COUNT(*) FROM t2 WHERE t2.b > %1) > 1").arg(Value('i'));
    case 9: return QStringLiteral("%1 IN (SELECT id FROM t3)").arg(ColumnRef(nullptr, true));
    case 10: return QStringLiteral("(%1 + 1) > %2").arg(ColumnRef(nullptr, true), Value('i'));
    case 11: return QStringLiteral("%1 <=> %2").arg(left, Value(type));
    default: {
        static const char *const ops[] = {"=", "<>", "!=", ">", "<", ">=", "<="};
        return QStringLiteral("%1 %2 %3").arg(left, QLatin1String(ops[Pick(7)]), Value(type));
    }
    }
}

QString Generator::Condition(int depth, bool aggregates)
{
    QString text;
    // Depth falls by one per level and 0 forces a leaf. With at most three parts per level, depth
    // 3 yields no more than 27 leaves.
    if (depth == 0 || Chance(35)) {
        text = Leaf(aggregates);
    } else {
        // AND and OR stand twice and so come up in 2 of 7 draws each. Parts of mixed connectives
        // are joined without parentheses between them, which leaves the grouping to operator
        // precedence.
        static const char *const connectives[] = {"AND", "OR", "XOR", "&&", "||", "AND", "OR"};
        const int count = 2 + Pick(2);
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts << Condition(depth - 1, aggregates);
        text = parts[0];
        for (int i = 1; i < count; ++i)
            text += Gap() + QLatin1String(connectives[Pick(7)]) + Gap() + parts[i];
        if (Chance(50))
            text = QLatin1Char('(') + text + QLatin1Char(')');
    }
    // A text that already begins with a parenthesis gets no second pair, even if that one closes
    // early: "(a + 1) > 2" becomes "NOT (a + 1) > 2". The other branch puts NOT before the bare
    // text, where it covers just the first part of an AND or OR chain.
    if (Chance(20))
        text = QStringLiteral("NOT ") + (text.startsWith(QLatin1Char('(')) ? text : QLatin1Char('(') + text + QLatin1Char(')'));
    else if (Chance(8))
        text = QStringLiteral("NOT ") + text;
    return text;
}

// Blanks go inside the parentheses and not before them: by default the server does not take COUNT
// followed by a blank as the function call.
QString Generator::Aggregate()
{
    static const char *const functions[] = {"COUNT", "SUM", "MAX", "MIN"};
    if (Chance(25))
        return Chance(80) ? QStringLiteral("COUNT(*)") : QStringLiteral("COUNT( * )");
    if (Chance(20))
        return QStringLiteral("%1( %2 )").arg(QLatin1String(functions[Pick(4)]), ColumnRef(nullptr, true));
    return QStringLiteral("%1(%2)").arg(QLatin1String(functions[Pick(4)]), ColumnRef(nullptr, true));
}

QString Generator::Alias()
{
    // Sometimes twice the same, sometimes the name of a column: both are traps for name lookup.
    static const char *const columnNames[] = {"a", "b", "c", "id", "amount", "name"};
    // The number is the count of aliases so far plus 0 or 1. A first alias x1 (0 + 1) can
    // therefore be followed by a second x1 (1 + 0).
    const QString name = Chance(25) ? QString::fromLatin1(columnNames[Pick(6)])
                                    : QStringLiteral("x%1").arg(Aliases.size() + Pick(2));
    // Recorded as a side effect, so Alias is to be called just when its text goes into the
    // statement. Tail and HAVING draw from this list.
    Aliases << name;
    switch (Pick(4)) {
    case 0: return QStringLiteral(" AS ") + name;
    case 1: return QLatin1Char(' ') + name;
    case 2: return QStringLiteral(" AS '") + name + QLatin1Char('\'');
    default: return QStringLiteral(" AS `") + name + QLatin1Char('`');
    }
}

QString Generator::Head()
{
    // FROM list first: the select list refers to it.
    QString from;
    const int tables = 1 + Pick(3);
    for (int i = 0; i < tables; ++i) {
        const Table &table = Tables[static_cast<size_t>(Pick(static_cast<int>(Tables.size())))];
        // The same table can be drawn twice. The server refuses two entries under one name, so a
        // repeated table gets an alias.
        bool taken = false;
        for (const FromEntry &entry : From)
            taken = taken || entry.Ref == QLatin1String(table.Name);
        QString ref = QString::fromLatin1(table.Name);
        QString item = ref;
        if (taken || Chance(40)) {
            ref = QStringLiteral("e%1").arg(i);
            item += (Chance(50) ? QStringLiteral(" AS ") : QStringLiteral(" ")) + ref;
        }
        // The derived table can stand in the first place only and replaces the table drawn for it.
        if (i == 0 && Chance(8)) {
            ref = QStringLiteral("d");
            item = QStringLiteral("(SELECT id, a FROM t1 WHERE a > 5) AS d");
            // Static, because From keeps its address until Tail has run. Its columns mirror the
            // select list of the subquery above.
            static const Table derived{"d", {{"id", 'i'}, {"a", 'i'}}};
            From.push_back({&derived, ref});
            from = item;
            continue;
        }
        // The index hint belongs after the alias, which is already part of item here.
        if (QLatin1String(table.Name) == QLatin1String("t2") && Chance(15))
            item += QStringLiteral(" USE INDEX (ib)");
        const FromEntry entry{&table, ref};
        if (i == 0) {
            From.push_back(entry);
            from = item;
            continue;
        }
        // A copy, since the push_back below may move the vector's elements.
        const FromEntry previous = From.back();
        bool sharedId = false;
        for (const Column &c : table.Columns)
            for (const Column &p : previous.T->Columns)
                sharedId = sharedId || (QLatin1String(c.Name) == QLatin1String("id") && QLatin1String(p.Name) == QLatin1String("id"));
        // Added before the ON condition is built, so that the condition can use columns of the new
        // table too.
        From.push_back(entry);
        // Mostly the first columns of the two neighbours: t1 followed by t3 gives " ON t1.id =
        // t3.id". The text is drawn for each join, also for the kinds that leave it out.
        const QString on = QStringLiteral(" ON ") + (Chance(70) ? QStringLiteral("%1.%2 = %3.%4")
                                                                      .arg(previous.Ref, QLatin1String(previous.T->Columns[0].Name), ref,
                                                                           QLatin1String(table.Columns[0].Name))
                                                                : Condition(1, false));
        switch (Pick(10)) {
        case 0: from += QStringLiteral(",") + Gap() + item; break;
        case 1: from += QStringLiteral(" INNER JOIN ") + item + on; break;
        case 2: from += QStringLiteral(" LEFT JOIN ") + item + on; break;
        case 3: from += QStringLiteral(" LEFT OUTER JOIN ") + item + on; break;
        case 4: from += QStringLiteral(" RIGHT JOIN ") + item + on; break;
        case 5: from += QStringLiteral(" CROSS JOIN ") + item; break;
        case 6: from += QStringLiteral(" STRAIGHT_JOIN ") + item + on; break;
        case 7:
            // USING needs an id on both sides. Without one the draw falls to the next case, which
            // allows NATURAL in statements of exactly two tables, and otherwise on to a plain JOIN
            // with ON.
            if (sharedId) {
                from += (Chance(50) ? QStringLiteral(" JOIN ") : QStringLiteral(" LEFT JOIN ")) + item + QStringLiteral(" USING (id)");
                break;
            }
            [[fallthrough]];
        case 8:
            if (tables == 2 && Chance(50)) {
                from += (Chance(50) ? QStringLiteral(" NATURAL JOIN ") : QStringLiteral(" NATURAL LEFT JOIN ")) + item;
                break;
            }
            [[fallthrough]];
        default: from += QStringLiteral(" JOIN ") + item + on; break;
        }
    }

    QStringList head{QStringLiteral("SELECT")};
    // DISTINCTROW means the same as DISTINCT, so it sets the flag too. Five draws of 12 add no
    // modifier.
    switch (Pick(12)) {
    case 0: head << QStringLiteral("DISTINCT"); Distinct = true; break;
    case 1: head << QStringLiteral("DISTINCTROW"); Distinct = true; break;
    case 2: head << QStringLiteral("ALL"); break;
    case 3: head << QStringLiteral("SQL_NO_CACHE"); break;
    case 4: head << QStringLiteral("HIGH_PRIORITY SQL_CALC_FOUND_ROWS"); break;
    case 5: head << QStringLiteral("SQL_NO_CACHE ALL"); break;
    case 6: head << QStringLiteral("SQL_BIG_RESULT DISTINCT"); Distinct = true; break;
    default: break;
    }

    Grouped = Chance(25);
    QStringList items;
    QString group;
    if (Grouped) {
        const int count = 1 + Pick(2);
        for (int i = 0; i < count; ++i)
            GroupColumns << ColumnRef();
        for (const QString &column : GroupColumns)
            items << column + (Chance(30) ? Alias() : QString());
        items << Aggregate() + (Chance(60) ? Alias() : QString());
        // "GROUP BY 1" groups by the first item alone, even with two group columns. Whether such a
        // statement runs is the server's decision; a refusal is counted and skipped.
        group = QStringLiteral(" GROUP BY ") + (Chance(15) ? QStringLiteral("1") : GroupColumns.join(QStringLiteral(", ")));
    } else {
        // A star goes first because the server takes a bare * in no later place. It may be
        // followed by 0 to 2 items; without it there are 1 to 4, so the list is never empty.
        if (Chance(12))
            items << (Chance(50) ? QStringLiteral("*") : From[0].Ref + QStringLiteral(".*"));
        const int count = items.isEmpty() ? 1 + Pick(4) : Pick(3);
        for (int i = 0; i < count; ++i) {
            char type = 'i';
            QString item;
            switch (Pick(8)) {
            case 0: item = Operand(&type); break;
            case 1: item = QStringLiteral("MONTHNAME(%1)").arg(ColumnRef()); break;
            case 4: {
                // calls as people type them, blanks and all; a column in parentheses
                static const char *const calls[] = {"ROUND( %1 / 3, 1 )", "COALESCE( %1 ,0)", "LENGTH(  %1 )", "(%1)",
                                                    "ABS(%1) "};
                item = QString::fromLatin1(calls[Pick(5)]).arg(ColumnRef(nullptr, true));
                break;
            }
            case 2: item = QStringLiteral("(SELECT COUNT(*) FROM t3 WHERE t3.id = %1)").arg(ColumnRef(nullptr, true)); break;
            case 3:
                // (window functions over a derived table have crashed the server)
                if (From[0].Ref != QLatin1String("d")) {
                    item = QStringLiteral("SUM(%1) OVER (ORDER BY %2)").arg(ColumnRef(nullptr, true), ColumnRef());
                    break;
                }
                [[fallthrough]];
            default: item = ColumnRef(); break;
            }
            items << item + (Chance(40) ? Alias() : QString());
        }
    }
    // join() gets one separator, so a single drawn gap stands after every comma of this list.
    QString sql = head.join(QLatin1Char(' ')) + Gap() + items.join(QLatin1Char(',') + Gap()) + Gap() +
                  QStringLiteral("FROM ") + from;
    if (Chance(60))
        sql += Gap() + QStringLiteral("WHERE ") + Condition(2 + Pick(2), false);
    sql += group;
    if (Grouped && Chance(50))
        sql += QStringLiteral(" HAVING ") + Condition(Pick(2), true);
    // HAVING without GROUP BY over the columns a star brings (views among them)
    if (!Grouped && items.size() == 1 && items[0] == QLatin1String("*") && Chance(50))
        sql += QStringLiteral(" HAVING ") + Leaf(false);
    return sql;
}

QString Generator::Tail(int resultColumns)
{
    // Three statements in ten get no tail at all; the test sorts their rows before comparing.
    if (!Chance(70))
        return QString();
    QStringList items;
    const int count = Pick(3);
    for (int i = 0; i < count; ++i) {
        QString item;
        // DISTINCT statements order by positions alone, since the server may refuse to sort
        // distinct rows by something outside the select list.
        const int kind = Distinct ? 0 : Pick(4);
        if (kind == 0 || (kind == 1 && Aliases.isEmpty()))
            item = QString::number(1 + Pick(resultColumns));
        else if (kind == 1)
            item = Aliases[Pick(static_cast<int>(Aliases.size()))];
        else if (kind == 2 && !Grouped)
            item = Chance(30) ? QString::fromLatin1(Any(From[0].T->Columns).Name) : ColumnRef();
        else if (!Grouped)
            item = QStringLiteral("COALESCE(%1, 0) * 2").arg(ColumnRef(nullptr, true));
        else
            item = QString::number(1 + Pick(resultColumns));
        items << item + (Chance(30) ? QStringLiteral(" DESC") : QString());
    }
    // Every result position last: the order of the rows is then fully decided.
    for (int i = 1; i <= resultColumns; ++i)
        items << QString::number(i);
    QString tail = QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
    const QString limit = QString::number(1 + Pick(4));
    const QString offset = QString::number(Pick(3));
    switch (Pick(8)) {
    case 0: tail += QStringLiteral(" LIMIT %1").arg(limit); break;
    case 1: tail += QStringLiteral(" LIMIT %1, %2").arg(offset, limit); break;
    case 2: tail += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit, offset); break;
    // placeholders the program binds, in the order they stand
    case 3: tail += QStringLiteral(" LIMIT ?"); Binds << limit; break;
    // Binds follows the placeholders from left to right, and the two forms differ: with offset 1
    // and limit 3, "LIMIT ?, ?" binds 1 then 3, while ":count OFFSET :offset" binds 3 then 1.
    case 4: tail += QStringLiteral(" LIMIT ?, ?"); Binds << offset << limit; break;
    case 5: tail += QStringLiteral(" LIMIT :count OFFSET :offset"); Binds << limit << offset; break;
    default: break;
    }
    switch (Pick(12)) {
    case 0: tail += QStringLiteral(" FOR UPDATE"); break;
    case 1: tail += QStringLiteral(" LOCK IN SHARE MODE"); break;
    case 2: tail += QStringLiteral(" FOR UPDATE SKIP LOCKED"); break;
    default: break;
    }
    return tail;
}

// A variable that is unset or no number gives the fallback.
int EnvNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

TEST(Differential, WrittenStatementsReturnTheSameRowsUnderTheSameNames)
{
    // The same tables in a database named in upper case and in one named in lower case.
    TTestServer upperCase;
    TTestServer lowerCase(QStringLiteral("qblower"));
    const int statements = EnvNumber("QB_DIFF_STATEMENTS", 2000);
    const quint32 firstSeed = static_cast<quint32>(EnvNumber("QB_DIFF_SEED", 15001));
    int accepted = 0, rejectedByServer = 0, failures = 0;
    QMap<QString, int> refusals;
    // Stops after five failures, so a fault that hits many statements does not flood the output.
    for (int i = 0; i < statements && failures < 5; ++i) {
        const quint32 seed = firstSeed + static_cast<quint32>(i);
        // Chosen by the seed and not by the position in the run, so a statement replayed alone
        // meets the same database. The default first seed is odd and starts with the lower-case
        // one.
        TTestServer &server = seed % 2 ? lowerCase : upperCase;
        Generator generator(seed);
        QString sql = generator.Head();
        int columns = 0;
        try {
            // LIMIT 0 returns the column names without rows. The server has to count them, as a
            // star expands there.
            columns = static_cast<int>(server.Connection().Query(sql + QStringLiteral(" LIMIT 0")).FieldNames.size());
        } catch (const platform::EMySqlError &error) {
            // A lost connection ends the test. Counted as a rejection, it would turn the remaining
            // statements into rejections as well.
            if (error.Code() >= 2000 && error.Code() < 3000)
                FAIL() << "lost the server: " << error.Message().toStdString() << " (seed " << seed << ")";
            ++rejectedByServer;
            continue;
        } catch (const Exception &) {
            ++rejectedByServer;
            continue;
        }
        sql += generator.Tail(columns);
        TTestServer::TResult expected;
        try {
            // Values replace the placeholders just in the text sent to the server; the reader gets
            // sql with them still in place. The same Binds serve the written text later, so the
            // writer has to keep their order.
            expected = server.Result(BindPlaceholders(sql, generator.Binds), true);
        } catch (const Exception &) {
            ++rejectedByServer;
            continue;
        }
        // The leading blank matters: a window function writes "OVER (ORDER BY", with a parenthesis
        // in front, and does not order the result. The form searched for comes from Tail.
        const bool ordered = sql.contains(QLatin1String(" ORDER BY "));
        TSelect select(&server.MetaData);
        try {
            ReadSelect(sql, select);
        } catch (const ESQLError &error) {
            // A refusal by the reader is no failure; it is tallied by message and printed at the
            // end.
            ++refusals[error.Text];
            continue;
        }
        ++accepted;
        const QString written = select.GetSQL();
        const auto where = [&] {
            return QStringLiteral("seed %1 (%2)\n--- original\n%3\n--- written\n%4")
                .arg(seed)
                .arg(&server == &lowerCase ? QStringLiteral("qblower") : QStringLiteral("QBTEST"), sql, written)
                .toStdString();
        };
        TTestServer::TResult actual;
        try {
            actual = server.Result(BindPlaceholders(written, generator.Binds), true);
        } catch (const platform::EMySqlError &error) {
            // Codes 2000 to 2999 are the client's own: the connection is gone, nothing more to learn.
            if (error.Code() >= 2000 && error.Code() < 3000)
                FAIL() << "lost the server: " << error.Message().toStdString() << "\n" << where();
            ADD_FAILURE() << "the server rejects the written text: " << error.Message().toStdString() << "\n" << where();
            ++failures;
            continue;
        } catch (const Exception &error) {
            ADD_FAILURE() << "the server rejects the written text: " << error.Message().toStdString() << "\n" << where();
            ++failures;
            continue;
        }
        // Without ORDER BY the server may return rows in any order, so both sides are sorted.
        // Duplicate rows still count, as sorting keeps them. Ordered results are compared just as
        // they came.
        if (!ordered) {
            std::sort(expected.Rows.begin(), expected.Rows.end());
            std::sort(actual.Rows.begin(), actual.Rows.end());
        }
        if (actual.Names != expected.Names) {
            ADD_FAILURE() << "other column names: " << actual.Names.join(QStringLiteral(" | ")).toStdString() << " for "
                          << expected.Names.join(QStringLiteral(" | ")).toStdString() << "\n" << where();
            ++failures;
            continue;
        }
        if (actual.Rows != expected.Rows) {
            ADD_FAILURE() << "other rows\n" << where();
            ++failures;
            continue;
        }
        // A new TSelect, so nothing from the first reading can help the second. Writing it has to
        // give the same text again.
        TSelect again(&server.MetaData);
        try {
            ReadSelect(written, again);
        } catch (const ESQLError &error) {
            ADD_FAILURE() << "the written text does not read: " << error.Message().toStdString() << "\n" << where();
            ++failures;
            continue;
        }
        if (again.GetSQL() != written) {
            ADD_FAILURE() << "the written text does not read back to itself\n" << where() << "\n--- again\n"
                          << again.GetSQL().toStdString();
            ++failures;
        }
    }
    std::printf("differential: %d statements, %d accepted and the same, %d rejected by the server, refused:",
                statements, accepted, rejectedByServer);
    for (auto it = refusals.begin(); it != refusals.end(); ++it)
        std::printf(" \"%s\" %d;", it.key().toUtf8().constData(), it.value());
    std::printf("\n");
    // The generator writes what the reader is meant to hold: most statements must be accepted.
    EXPECT_GT(accepted, statements / 2);
}

} // namespace
