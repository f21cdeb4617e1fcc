#pragma once
// The SQL dialect a statement is read and written in. It travels with the statement (TSelect), so
// two builders, or a test, never switch it for each other.
//
// The general dialect takes "..." as a quoted name, knows no join keywords and writes the outer-join
// marker "(+)". The MySQL dialect takes "..." as a string, "#" and "-- " as line comments, the join
// keywords INNER, JOIN, LEFT, OUTER, RIGHT, CROSS, NATURAL and STRAIGHT_JOIN, reads the MySQL
// clauses (select modifiers, USING, index hints, LIMIT) and writes no outer-join marker.

#include <QString>
#include <QVector>

using TIntegerArray = QVector<qint32>;

struct TSQLDialect {
    bool MySql = false;
    QString OuterJoinMark = QStringLiteral("(+)");
    TIntegerArray JoinKeywords;

    static TSQLDialect General() { return TSQLDialect(); }
    static TSQLDialect MySQL();
};
