#pragma once
// Connection to the private MariaDB server that the test run starts (scripts/mariadb-test-server.sh)
// with the fixture schema: the databases QBTEST (default), qbother and qbscratch.

#include "MySqlConnection.h"

#include <QString>
#include <memory>

platform::MySqlConnectionParams TestServerParams(const QString &database = QStringLiteral("QBTEST"));
std::unique_ptr<platform::MySqlConnection> ConnectTestServer(const QString &database = QStringLiteral("QBTEST"));
