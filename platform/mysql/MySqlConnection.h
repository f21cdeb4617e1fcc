#pragma once
// One client connection to a MySQL-compatible server. It runs statements and hands back their
// rows as text, and it can prepare a statement only to learn the names of its result columns
// without running it. Every failure throws EMySqlError with the server's message; no message
// ever holds the password.

#include "Exception.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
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
// A value bound to a placeholder of a prepared statement; an empty optional binds NULL.
using MySqlParams = QVector<std::optional<QString>>;

// One table (or view) of a database with its column names in the server's order.
struct MySqlTableColumns {
    QString Table;
    QStringList Columns;
    bool operator==(const MySqlTableColumns &) const = default;
};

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

    // Opens with these parameters, which become Params(); AfterConnect runs after a success.
    void Open(const MySqlConnectionParams &params);
    void Open() { Open(FParams); }
    // Closes an open connection; AfterDisconnect runs then.
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }

    // The parameters of the next Open(); Database follows SetDatabase.
    MySqlConnectionParams &Params() { return FParams; }
    const MySqlConnectionParams &Params() const { return FParams; }

    // Opens (through OnLogin when LoginPrompt is on and a handler is set) or closes the connection.
    void SetConnected(bool connected);
    bool Connected() const { return IsOpen(); }
    bool LoginPrompt = false;
    // Lets the user confirm or change Params() and opens the connection; false when the user gave up.
    std::function<bool(MySqlConnection &connection)> OnLogin;
    std::function<void()> AfterConnect;
    std::function<void()> AfterDisconnect;

    // The current default database: the one named at opening or chosen since, exactly as given.
    QString Database() const { return FParams.Database; }
    // Makes a database the default one; an empty name leaves the connection without one.
    void SetDatabase(const QString &name);
    // The names of the databases the server shows this user, and of the tables of one database.
    QStringList DatabaseNames();
    QStringList TableNames(const QString &database);
    // The column names of one table (or view) of the current database, in the server's order.
    QStringList FieldNames(const QString &table);
    // Every table and view of a database with its columns, read in one catalogue query: tables
    // ordered by name, columns by position.
    QVector<MySqlTableColumns> TablesWithColumns(const QString &database);
    // A name in backquotes, for a statement.
    static QString QuoteName(const QString &name);
    // A text as a string literal for a statement on this connection, escaped by the client library.
    QString QuoteText(const QString &text);

    // Runs one statement; a statement without a result set gives empty field names and rows.
    MySqlResult Query(const QString &sql);
    // Runs one statement whose values come only through its "?" placeholders, prepared on the
    // server, so no value is ever read as SQL; answers the number of rows it changed.
    quint64 Execute(const QString &sql, const MySqlParams &params);
    // The server's info text about the last statement ("Rows matched: 1  Changed: 1  Warnings: 0"),
    // empty when it gave none.
    QString Info() const { return FInfo; }

    // The columns that identify one row of a table of the current database: its primary key, else
    // the first unique key whose columns are all NOT NULL; empty when the table has neither.
    QStringList RowKey(const QString &table);

    // The names of the result columns of a statement, read from a prepared statement that is
    // never executed.
    QStringList ResultColumns(const QString &sql);

private:
    [[noreturn]] void RaiseLastError(const QString &context);
    void CloseHandle();
    QStringList FirstColumn(const QString &sql);
    st_mysql *Handle(); // throws when the connection is closed

    st_mysql *FHandle = nullptr;
    MySqlConnectionParams FParams;
    QString FInfo;
};

} // namespace platform
