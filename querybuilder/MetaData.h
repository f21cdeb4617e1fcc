#pragma once
// Tables and columns as the query model sees them. A table is loaded once, kept for the life of the
// cache and handed out by reference: nobody else frees tables or columns. Every table's column
// list starts with the pseudo column "*", which stands for all its columns.

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class MySqlConnection;
}

class TDataTable;

class TColumn {
public:
    TColumn(QString name, TDataTable *table) : Name(std::move(name)), Table(table) {}
    int Index() const; // position in the table's column list

    QString Name;
    TDataTable *Table;
};

class TDataTable {
public:
    enum : quint8 { KindTable = 0, KindDerived = 3 };

    TDataTable(QString owner, QString name, quint8 kind);

    TColumn *FindColumn(const QString &name) const; // ignores case; the first of that name
    TColumn *GetColumn(int index) const { return Columns[static_cast<size_t>(index)].get(); }
    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    TColumn *AddColumn(const QString &name);

    // Added through AddColumn only: FindColumn looks names up in an index kept beside the list.
    std::vector<std::unique_ptr<TColumn>> Columns;
    QString Owner;
    QString Name;
    quint8 Kind;

private:
    QHash<QString, TColumn *> FByFoldedName; // case-folded name -> first column of that name
};

class TMetaData {
public:
    TMetaData() = default;
    virtual ~TMetaData();
    TMetaData(const TMetaData &) = delete;
    TMetaData &operator=(const TMetaData &) = delete;

    // The connection every statement of the cache runs on (not owned); may stay null.
    void SetQuery(platform::MySqlConnection *query) { Query = query; }

    int TableCount() const { return static_cast<int>(Tables.size()); }
    TDataTable *GetTableByIndex(int index) const { return Tables[static_cast<size_t>(index)].get(); }

    virtual QString GetDefaultOwner();
    // Whether owner names the default database, compared as the server compares database names.
    bool IsDefaultOwner(const QString &owner) { return SameTableName(owner, GetDefaultOwner()); }
    // The table, loaded when needed; null when it cannot be loaded.
    virtual TDataTable *GetTable(const QString &owner, const QString &name);
    // The derived table of a subquery text; never null (only "*" when its columns are unknown).
    virtual TDataTable *GetSubqueryTable(const QString &text);

    std::vector<std::unique_ptr<TDataTable>> Tables;
    std::vector<std::unique_ptr<TDataTable>> SubqueryTables;
    platform::MySqlConnection *Query = nullptr;

protected:
    // Whether two table or database names name the same thing on the server.
    virtual bool SameTableName(const QString &a, const QString &b);
    TDataTable *FindLoadedTable(const QString &owner, const QString &name);
};
