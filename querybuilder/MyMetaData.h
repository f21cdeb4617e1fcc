#pragma once
// The metadata cache on a MySQL connection: the default owner is the connection's database and a
// table's columns come from SHOW COLUMNS. Names are compared the way the server compares them
// (its lower_case_table_names setting), so a cached table is never mistaken for another.

#include "MetaData.h"

class TMyMetaData : public TMetaData {
public:
    QString GetDefaultOwner() override;
    TDataTable *GetTable(const QString &owner, const QString &name) override;

    // Set by the first load from the server's setting; tests may set it beforehand.
    std::optional<bool> TableNamesIgnoreCase;

protected:
    bool SameTableName(const QString &a, const QString &b) override;

private:
    bool IgnoreCase();
};
