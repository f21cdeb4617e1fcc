#pragma once
// The fixture schema (tests/data/fixture.sql) held in memory: a metadata cache with the same
// databases, tables and columns as the test server, for the reader and writer tests that need no
// server. The tables are taken from the fixture's CREATE TABLE statements, so the two never differ.

#include "MetaData.h"

#include <QString>

class TFixtureMetaData : public TMetaData {
public:
    TFixtureMetaData();
    QString GetDefaultOwner() override { return QStringLiteral("QBTEST"); }
    // Loaded tables are found by name; nothing is asked of a server.
    TDataTable *GetTable(const QString &owner, const QString &name) override;
};

// The fixture file's path in the source tree.
QString FixtureSqlPath();
