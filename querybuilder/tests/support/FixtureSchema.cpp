/*
 * Scans the fixture SQL line by line with regular expressions and builds a table object with its
 * column names for each CREATE TABLE it recognises. Two variables carry the scan from line to
 * line: the database named by the last USE and the table whose body is still open. Lookups work on
 * what the constructor loaded, so a fixture that cannot be opened makes construction throw.
 */
#include "FixtureSchema.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

QString FixtureSqlPath()
{
    return qEnvironmentVariable("PENDREL_SOURCE_DIR") + QStringLiteral("/querybuilder/tests/data/fixture.sql");
}

namespace {

QString Unquote(QString name)
{
    if (name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("``"), QLatin1String("`"));
    return name;
}

} // namespace

TFixtureMetaData::TFixtureMetaData()
{
    QFile file(FixtureSqlPath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture.sql not found: " + FixtureSqlPath().toStdString());
    static const QRegularExpression use(QStringLiteral(R"(^USE\s+(\w+);)"));
    static const QRegularExpression create(QStringLiteral(R"(^CREATE TABLE\s+(`[^`]+`|\w+)\s*\((.*)$)"));
    static const QRegularExpression column(QStringLiteral(R"(^\s*(`[^`]+`|\w+)\s)"));
    // Tested before the column pattern, so a key definition adds no column; a backquoted column
    // named after one of these words starts with a backquote and is kept.
    static const QRegularExpression notColumn(QStringLiteral(R"(^\s*(PRIMARY|KEY|INDEX|UNIQUE|CONSTRAINT|FOREIGN)\b)"));
    QString owner;
    TDataTable *table = nullptr;
    const auto addColumns = [&](const QString &text) {
        // One column per line, or several on one line (CREATE TABLE t (a INT, b INT);).
        for (const QString &part : text.split(QLatin1Char(','))) {
            if (notColumn.match(part).hasMatch())
                continue;
            // The added blank lets a part that is only a name match, since the pattern wants white
            // space after it.
            const auto m = column.match(part + QLatin1Char(' '));
            if (m.hasMatch() && !m.captured(1).front().isDigit())
                table->AddColumn(Unquote(m.captured(1)));
        }
    };
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (auto m = use.match(line); m.hasMatch()) {
            owner = m.captured(1);
            continue;
        }
        if (auto m = create.match(line); m.hasMatch()) {
            Tables.push_back(std::make_unique<TDataTable>(owner, Unquote(m.captured(1)), TDataTable::KindTable));
            table = Tables.back().get();
            QString rest = m.captured(2);
            // The end is chopped before the parentheses are dropped: "a INT, b DECIMAL(10,2));"
            // becomes "a INT, b DECIMAL(10,2)" and then "a INT, b DECIMAL", giving a and b. A
            // header with nothing after its bracket adds no column and leaves the table open for
            // the next lines.
            const bool ends = rest.endsWith(QLatin1String(");"));
            if (ends)
                rest.chop(2);
            // Type arguments such as DECIMAL(10,2) hold commas: drop what stands in parentheses.
            rest.replace(QRegularExpression(QStringLiteral(R"(\([^()]*\))")), QString());
            addColumns(rest);
            if (ends)
                table = nullptr;
            continue;
        }
        if (!table)
            continue;
        if (line.startsWith(QLatin1String(");"))) {
            table = nullptr;
            continue;
        }
        QString text = line;
        text.replace(QRegularExpression(QStringLiteral(R"(\([^()]*\))")), QString());
        addColumns(text);
    }
}

TDataTable *TFixtureMetaData::GetTable(const QString &owner, const QString &name)
{
    return FindLoadedTable(owner.isEmpty() ? GetDefaultOwner() : owner, name);
}
