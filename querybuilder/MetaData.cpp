/*
 * Holds tables and their columns in memory and finds them by name. Table lookup is a linear scan
 * that compares through the virtual SameTableName, so a subclass can change the matching rule
 * without replacing the scan; column lookup goes through a hash that AddColumn fills. The base
 * GetTable searches just what is already in Tables, while GetSubqueryTable creates an entry when
 * it finds none.
 */
#include "MetaData.h"

#include "MySqlConnection.h"

int TColumn::Index() const
{
    for (int i = 0; i < Table->ColumnCount(); ++i)
        if (Table->GetColumn(i) == this)
            return i;
    return -1;
}

TDataTable::TDataTable(QString owner, QString name, quint8 kind)
    : Owner(std::move(owner)), Name(std::move(name)), Kind(kind)
{
    // Takes index 0, so real columns start at 1 and a ColumnCount() of 1 means no column is known.
    AddColumn(QStringLiteral("*"));
}

TColumn *TDataTable::FindColumn(const QString &name) const { return FByFoldedName.value(name.toCaseFolded()); }

TColumn *TDataTable::AddColumn(const QString &name)
{
    Columns.push_back(std::make_unique<TColumn>(name, this));
    const QString folded = name.toCaseFolded();
    if (!FByFoldedName.contains(folded))
        FByFoldedName.insert(folded, Columns.back().get());
    return Columns.back().get();
}

TMetaData::~TMetaData() = default;

QString TMetaData::GetDefaultOwner() { return QString(); }

bool TMetaData::SameTableName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TDataTable *TMetaData::FindLoadedTable(const QString &owner, const QString &name)
{
    for (const auto &table : Tables)
        if (SameTableName(table->Name, name) && SameTableName(table->Owner, owner))
            return table.get();
    return nullptr;
}

TDataTable *TMetaData::GetTable(const QString &owner, const QString &name)
{
    return FindLoadedTable(owner.isEmpty() ? GetDefaultOwner() : owner, name);
}

TDataTable *TMetaData::GetSubqueryTable(const QString &text)
{
    for (const auto &table : SubqueryTables)
        if (table->Name.compare(text, Qt::CaseInsensitive) == 0)
            return table.get();
    // The key is the whole subquery text, so the same query with different spacing gets a table of
    // its own.
    auto table = std::make_unique<TDataTable>(QString(), text, TDataTable::KindDerived);
    if (Query) {
        try {
            for (const QString &name : Query->ResultColumns(text))
                table->AddColumn(name);
        } catch (const Exception &) {
            // Columns of a subquery the server cannot prepare stay unknown: the table keeps "*".
        }
    }
    // Stored after a failure too, so the same text is not sent to the server again.
    SubqueryTables.push_back(std::move(table));
    return SubqueryTables.back().get();
}
