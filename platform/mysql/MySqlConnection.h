#pragma once
// One client connection to a MySQL-compatible server. It runs statements and hands back their
// rows as text, and it can prepare a statement only to learn the names of its result columns
// without running it. Every failure throws EMySqlError with the server's message; no message
// ever holds the password.

#include "Exception.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct st_mysql;

namespace platform {

class EMySqlError : public Exception {
public:
    EMySqlError(QString message, unsigned code) : Exception(std::move(message)), FCode(code) {}
    unsigned Code() const noexcept { return FCode; }

private:
    unsigned FCode;
};

struct MySqlConnectionParams {
    QString Host = QStringLiteral("localhost");
    unsigned Port = 3306;
    QString User;
    QString Password;
    QString Database;
    QString UnixSocket;      // used instead of TCP when not empty
    unsigned ConnectTimeout = 10; // seconds; 0 leaves the client's default
};

// A NULL field is an empty optional.
using MySqlRow = QVector<std::optional<QString>>;

struct MySqlResult {
    QStringList FieldNames;
    QVector<MySqlRow> Rows;
    quint64 AffectedRows = 0;
};

class MySqlConnection {
public:
    MySqlConnection();
    ~MySqlConnection();
    MySqlConnection(const MySqlConnection &) = delete;
    MySqlConnection &operator=(const MySqlConnection &) = delete;

    void Open(const MySqlConnectionParams &params);
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }

    // The database named when the connection was opened, exactly as given.
    QString Database() const { return FParams.Database; }

    // Runs one statement; a statement without a result set gives empty field names and rows.
    MySqlResult Query(const QString &sql);

    // The names of the result columns of a statement, read from a prepared statement that is
    // never executed.
    QStringList ResultColumns(const QString &sql);

private:
    [[noreturn]] void RaiseLastError(const QString &context);
    st_mysql *Handle(); // throws when the connection is closed

    st_mysql *FHandle = nullptr;
    MySqlConnectionParams FParams;
};

} // namespace platform
