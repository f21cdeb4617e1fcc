/*
 * Loads table definitions from the server on demand and caches them. GetTable fills in the default
 * owner, settles the name comparison rule, searches the cache and then runs SHOW COLUMNS; a failed
 * load stores nothing. The rule is kept in TableNamesIgnoreCase once the server has answered, and
 * the comparisons of later lookups share it.
 */
#include "MyMetaData.h"

#include "MySqlConnection.h"
#include "SQLNames.h"

QString TMyMetaData::GetDefaultOwner()
{
    return Query ? Query->Database() : QString();
}

bool TMyMetaData::IgnoreCase()
{
    if (!TableNamesIgnoreCase && Query && Query->IsOpen()) {
        try {
            const auto result = Query->Query(QStringLiteral("SELECT @@lower_case_table_names"));
            // 0 gives false, 1 or 2 gives true. Without a usable value the rule stays unset, and
            // names compare case-sensitively until an answer arrives.
            if (!result.Rows.isEmpty() && !result.Rows[0].isEmpty() && result.Rows[0][0])
                TableNamesIgnoreCase = result.Rows[0][0]->trimmed() != QLatin1String("0");
        } catch (const Exception &) {
            // Asked again with the next table.
        }
    }
    return TableNamesIgnoreCase.value_or(false);
}

bool TMyMetaData::SameTableName(const QString &a, const QString &b)
{
    return a.compare(b, IgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

TDataTable *TMyMetaData::GetTable(const QString &owner, const QString &name)
{
    const QString realOwner = owner.isEmpty() ? GetDefaultOwner() : owner;
    IgnoreCase(); // learn the server's rule before the first comparison
    if (TDataTable *table = FindLoadedTable(realOwner, name))
        return table;
    if (!Query || name.isEmpty())
        return nullptr;
    auto table = std::make_unique<TDataTable>(realOwner, name, TDataTable::KindTable);
    try {
        QString target = SQLQuoteName(name);
        if (!realOwner.isEmpty())
            target = SQLQuoteName(realOwner) + QLatin1Char('.') + target;
        const auto result = Query->Query(QStringLiteral("SHOW COLUMNS FROM ") + target);
        for (const auto &row : result.Rows)
            if (!row.isEmpty() && row[0])
                table->AddColumn(*row[0]);
    } catch (const Exception &) {
        return nullptr; // unknown table or lost connection: asked again next time
    }
    // Just the "*" from the constructor is there, so no column came back and the table is not
    // cached.
    if (table->ColumnCount() <= 1)
        return nullptr;
    Tables.push_back(std::move(table));
    return Tables.back().get();
}
