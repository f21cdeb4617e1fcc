#pragma once
// The private MariaDB server of the test run (scripts/mariadb-test-server.sh, CTest fixture
// "mariadb"): where it listens, read from the server.env it writes. The MySQL panel's fixture
// (mysql/tests/data/fixture.sql) gives the user below rights on its databases.

#include "MySqlConnection.h"

#include <QFile>
#include <QString>

#include <stdexcept>

namespace mariadbtest {

inline constexpr const char *kPanelUser = "yjbpanel";
inline constexpr const char *kPanelPassword = "panel-fixture-3Qk8";
inline constexpr const char *kShopDatabase = "yjbshop";
inline constexpr const char *kArchiveDatabase = "yjbarchive";

inline QString ServerDir()
{
    const QString dir = qEnvironmentVariable("PENDREL_MARIADB_TEST_DIR");
    return dir.isEmpty() ? QStringLiteral(PENDREL_MARIADB_TEST_DIR) : dir;
}

// The port on 127.0.0.1; throws when the server does not run (the test was not started by ctest).
inline unsigned ServerPort()
{
    QFile env(ServerDir() + QStringLiteral("/server.env"));
    if (!env.open(QIODevice::ReadOnly))
        throw std::runtime_error("The MariaDB test server is not running (no server.env); run the tests through ctest");
    for (const QByteArray &line : env.readAll().split('\n'))
        if (line.startsWith("port="))
            return line.mid(5).trimmed().toUInt();
    throw std::runtime_error("server.env names no port");
}

inline platform::MySqlConnectionParams PanelParams(const QString &Database = QLatin1String(kShopDatabase))
{
    platform::MySqlConnectionParams params;
    params.Host = QStringLiteral("127.0.0.1");
    params.Port = ServerPort();
    params.User = QLatin1String(kPanelUser);
    params.Password = QLatin1String(kPanelPassword);
    params.Database = Database;
    return params;
}

} // namespace mariadbtest
