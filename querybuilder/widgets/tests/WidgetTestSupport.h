#pragma once
// What the builder's widget tests share: QString values readable in failures, the texts of a list
// box, and an application per fixture with a connection to the test server and its metadata.

#include "MyMetaData.h"
#include "SQLParser.h"
#include "TestApplication.h"
#include "TestServer.h"

#include <QListWidget>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

inline QStringList Texts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The application comes first so that it outlives every widget the derived fixture makes.
struct ServerWidgetFixture : ::testing::Test, TestApplication {
    std::unique_ptr<platform::MySqlConnection> Connection = ConnectTestServer();
    TMyMetaData MetaData;

    ServerWidgetFixture() { MetaData.SetQuery(Connection.get()); }
};
