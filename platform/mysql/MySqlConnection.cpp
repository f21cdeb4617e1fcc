/*
 * Wraps one MySQL client handle in Qt types, runs SQL on it and turns failures into EMySqlError.
 * Statements take one of two routes: Query sends plain text and reads the whole result into
 * memory, while Execute prepares the statement and sends its values apart from the SQL. The
 * methods that list databases, tables, columns and keys build their SQL with QuoteName or
 * QuoteText and go through Query. A null FHandle means closed, and Handle throws then, so Open has
 * to come first. FParams keeps the login for later use, and FInfo the server's remark on the
 * latest Query or Execute.
 */
#include "MySqlConnection.h"

#include <mysql.h>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

// The client library's initialisation is not thread-safe, so call_once makes connections
// constructed at the same time on several threads wait until the first has finished it.
void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// The length is passed on because a value may contain zero bytes, at which a plain C string would
// end.
QString FromServer(const char *text, unsigned long length)
{
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

// Frees a prepared statement however the function that made it is left.
struct StatementGuard {
    MYSQL_STMT *Stmt;
    ~StatementGuard()
    {
        if (Stmt)
            mysql_stmt_close(Stmt);
    }
};

// Holds a result set or a statement's metadata; Res is null when there is none, and then nothing
// is freed.
struct ResultGuard {
    MYSQL_RES *Res;
    ~ResultGuard()
    {
        if (Res)
            mysql_free_result(Res);
    }
};

} // namespace

MySqlConnection::MySqlConnection() { InitLibraryOnce(); }

// The owner's hooks are not run from here: the owner may be half gone.
MySqlConnection::~MySqlConnection() { CloseHandle(); }

// Reopening closes the old connection first, which runs AfterDisconnect. The parameters are stored
// before the attempt and stay stored when it fails, whereas FHandle is null again after a failed
// connect.
void MySqlConnection::Open(const MySqlConnectionParams &params)
{
    Close();
    // The caller may pass FParams itself, which needs no copy.
    if (&params != &FParams)
        FParams = params;
    FHandle = mysql_init(nullptr);
    if (!FHandle)
        throw EMySqlError(QStringLiteral("Out of memory while creating a MySQL connection"), 0);
    mysql_options(FHandle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (params.ConnectTimeout > 0) {
        unsigned timeout = params.ConnectTimeout;
        mysql_options(FHandle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    }
    // Without a socket path TCP is forced, because on Unix the client library would otherwise take
    // the host "localhost" to mean the local socket file.
    if (params.UnixSocket.isEmpty()) {
        unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(FHandle, MYSQL_OPT_PROTOCOL, &protocol);
    }
    const QByteArray host = params.Host.toUtf8();
    const QByteArray user = params.User.toUtf8();
    const QByteArray password = params.Password.toUtf8();
    const QByteArray database = params.Database.toUtf8();
    const QByteArray socket = params.UnixSocket.toUtf8();
    if (!mysql_real_connect(FHandle, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), params.Port,
                            socket.isEmpty() ? nullptr : socket.constData(), 0)) {
        // The server's message names the user and host at most, never the password.
        const QString message = QString::fromUtf8(mysql_error(FHandle));
        // Code and message are both read before mysql_close, which frees the handle they come
        // from.
        const unsigned code = mysql_errno(FHandle);
        mysql_close(FHandle);
        FHandle = nullptr;
        throw EMySqlError(QStringLiteral("Cannot connect to MySQL server: %1").arg(message), code);
    }
    // Runs with the connection already usable, so the hook may send statements of its own.
    if (AfterConnect)
        AfterConnect();
}

void MySqlConnection::CloseHandle()
{
    if (FHandle) {
        mysql_close(FHandle);
        FHandle = nullptr;
    }
}

// Runs the hook only if a connection was open, so a second Close does nothing. FHandle is already
// null when the hook runs, so a statement sent from it throws.
void MySqlConnection::Close()
{
    if (!FHandle)
        return;
    CloseHandle();
    if (AfterDisconnect)
        AfterDisconnect();
}

// Asking for the present state does nothing. With LoginPrompt set and a hook in OnLogin, opening
// is left entirely to that hook; this method does not open the connection afterwards.
void MySqlConnection::SetConnected(bool connected)
{
    if (connected == IsOpen())
        return;
    if (!connected)
        Close();
    else if (LoginPrompt && OnLogin)
        OnLogin(*this);
    else
        Open();
}

// A backtick inside the name is doubled so that it cannot end the quoting: a`b becomes `a``b`. The
// whole name is quoted as one identifier, so "db.table" would name a single table with a dot in
// it.
QString MySqlConnection::QuoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

void MySqlConnection::SetDatabase(const QString &name)
{
    if (name.isEmpty()) {
        // MySQL has no statement that leaves a session without a database; logging in again
        // without one does, and keeps the character set.
        MYSQL *handle = Handle();
        const QByteArray user = FParams.User.toUtf8();
        const QByteArray password = FParams.Password.toUtf8();
        if (mysql_change_user(handle, user.constData(), password.constData(), nullptr) != 0)
            RaiseLastError(QStringLiteral("Cannot leave the database"));
    } else {
        Query(QStringLiteral("USE ") + QuoteName(name));
    }
    // Both branches throw on failure, so the stored name changes only after the server has
    // switched.
    FParams.Database = name;
}

// Rows whose first column is NULL are skipped, so the list can be shorter than the result.
QStringList MySqlConnection::FirstColumn(const QString &sql)
{
    QStringList names;
    for (const MySqlRow &row : Query(sql).Rows)
        if (!row.isEmpty() && row[0])
            names << *row[0];
    return names;
}

QStringList MySqlConnection::DatabaseNames()
{
    return FirstColumn(QStringLiteral("SHOW DATABASES"));
}

QStringList MySqlConnection::TableNames(const QString &database)
{
    return FirstColumn(QStringLiteral("SHOW TABLES FROM ") + QuoteName(database));
}

QStringList MySqlConnection::FieldNames(const QString &table)
{
    return FirstColumn(QStringLiteral("SHOW COLUMNS FROM ") + QuoteName(table));
}

// Needs an open connection, since escaping depends on the connection's character set. The result
// includes the surrounding quotes.
QString MySqlConnection::QuoteText(const QString &text)
{
    MYSQL *handle = Handle();
    const QByteArray bytes = text.toUtf8();
    // In the worst case each byte gets a backslash, and the library adds a closing zero: 3 bytes
    // of text need room for 7.
    QByteArray escaped(bytes.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long length =
        mysql_real_escape_string(handle, escaped.data(), bytes.constData(), static_cast<unsigned long>(bytes.size()));
    escaped.truncate(static_cast<qsizetype>(length));
    return QLatin1Char('\'') + QString::fromUtf8(escaped) + QLatin1Char('\'');
}

QVector<MySqlTableColumns> MySqlConnection::TablesWithColumns(const QString &database)
{
    // The names are compared in binary so that the order stays the server's whatever the
    // catalogue's collation; a table without columns cannot exist, so the join loses nothing.
    const MySqlResult result = Query(
        QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %1 "
                       "ORDER BY BINARY TABLE_NAME, ORDINAL_POSITION")
            .arg(QuoteText(database)));
    QVector<MySqlTableColumns> tables;
    for (const MySqlRow &row : result.Rows) {
        if (row.size() < 2 || !row[0] || !row[1])
            continue;
        // The ordering keeps a table's rows together, so a new entry starts when the name changes:
        // (a,x), (a,y), (b,z) give a with x and y, then b with z.
        if (tables.isEmpty() || tables.constLast().Table != *row[0])
            tables.append(MySqlTableColumns{*row[0], {}});
        tables.last().Columns.append(*row[1]);
    }
    return tables;
}

// The code 0 marks an error raised by this class itself, not one reported by MySQL.
st_mysql *MySqlConnection::Handle()
{
    if (!FHandle)
        throw EMySqlError(QStringLiteral("MySQL connection is not open"), 0);
    return FHandle;
}

// Reads the error kept in the handle, so it must be called before another library call on that
// handle replaces it. FHandle must not be null.
void MySqlConnection::RaiseLastError(const QString &context)
{
    throw EMySqlError(QStringLiteral("%1: %2").arg(context, QString::fromUtf8(mysql_error(FHandle))),
                      mysql_errno(FHandle));
}

MySqlResult MySqlConnection::Query(const QString &sql)
{
    MYSQL *handle = Handle();
    const QByteArray text = sql.toUtf8();
    FInfo.clear();
    if (mysql_real_query(handle, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        RaiseLastError(QStringLiteral("MySQL statement failed"));
    if (const char *info = mysql_info(handle))
        FInfo = QString::fromUtf8(info);
    MySqlResult result;
    // Fetches all rows at once; the connection takes no further statement until a result has been
    // read completely.
    ResultGuard res{mysql_store_result(handle)};
    if (!res.Res) {
        // A null result is normal for a statement without rows, such as an UPDATE. If the
        // statement does have columns, reading the result has failed.
        if (mysql_field_count(handle) != 0)
            RaiseLastError(QStringLiteral("Reading the MySQL result failed"));
        result.AffectedRows = mysql_affected_rows(handle);
        return result;
    }
    const unsigned fieldCount = mysql_num_fields(res.Res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res.Res);
    for (unsigned i = 0; i < fieldCount; ++i)
        result.FieldNames.append(FromServer(fields[i].name, fields[i].name_length));
    while (MYSQL_ROW row = mysql_fetch_row(res.Res)) {
        // These lengths belong to the row just fetched, so they are asked for again on each turn.
        const unsigned long *lengths = mysql_fetch_lengths(res.Res);
        MySqlRow values;
        values.reserve(static_cast<qsizetype>(fieldCount));
        for (unsigned i = 0; i < fieldCount; ++i) {
            // A null pointer is SQL NULL and becomes nullopt, which keeps it apart from an empty
            // string.
            if (row[i])
                values.append(FromServer(row[i], lengths[i]));
            else
                values.append(std::nullopt);
        }
        result.Rows.append(std::move(values));
    }
    // For a statement with a result set the count is that of the rows read.
    result.AffectedRows = result.Rows.size();
    return result;
}

// Runs one prepared statement with a value for each "?", all sent as UTF-8 text for the server to
// convert. Rows it may produce are not read.
quint64 MySqlConnection::Execute(const QString &sql, const MySqlParams &params)
{
    MYSQL *handle = Handle();
    FInfo.clear();
    StatementGuard stmt{mysql_stmt_init(handle)};
    if (!stmt.Stmt)
        RaiseLastError(QStringLiteral("Preparing the MySQL statement failed"));
    // Statement errors are kept in the statement, not in the connection. The exception takes its
    // text and code before unwinding lets the guard close the statement.
    const auto raise = [&stmt](const char *context) {
        throw EMySqlError(QStringLiteral("%1: %2")
                              .arg(QLatin1String(context), QString::fromUtf8(mysql_stmt_error(stmt.Stmt))),
                          mysql_stmt_errno(stmt.Stmt));
    };
    const QByteArray text = sql.toUtf8();
    if (mysql_stmt_prepare(stmt.Stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        raise("Preparing the MySQL statement failed");
    // The bind call reads as many entries as the statement has placeholders, so a shorter list
    // would be read past its end.
    if (mysql_stmt_param_count(stmt.Stmt) != static_cast<unsigned long>(params.size()))
        throw EMySqlError(QStringLiteral("The MySQL statement takes %1 values, %2 were given")
                              .arg(mysql_stmt_param_count(stmt.Stmt))
                              .arg(params.size()),
                          0);
    // The bytes and lengths must stay put until the statement has run.
    QVector<QByteArray> values(params.size());
    // Each vector gets its full size here and is not resized later, because the binds point into
    // its elements.
    QVector<unsigned long> lengths(params.size());
    QVector<my_bool> nulls(params.size());
    QVector<MYSQL_BIND> binds(params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        MYSQL_BIND &bind = binds[i];
        std::memset(&bind, 0, sizeof bind);
        bind.buffer_type = MYSQL_TYPE_STRING;
        nulls[i] = params[i] ? 0 : 1;
        if (params[i])
            values[i] = params[i]->toUtf8();
        lengths[i] = static_cast<unsigned long>(values[i].size());
        bind.buffer = values[i].data();
        bind.buffer_length = lengths[i];
        bind.length = &lengths[i];
        bind.is_null = &nulls[i];
    }
    if (!binds.isEmpty() && mysql_stmt_bind_param(stmt.Stmt, binds.data()) != 0)
        raise("Binding the MySQL statement's values failed");
    if (mysql_stmt_execute(stmt.Stmt) != 0)
        raise("MySQL statement failed");
    if (const char *info = mysql_info(handle))
        FInfo = QString::fromUtf8(info);
    const my_ulonglong affected = mysql_stmt_affected_rows(stmt.Stmt);
    // The library reports -1 when there is no count, as for a SELECT whose rows were not stored;
    // that becomes 0.
    return affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
}

// Gives the columns of the first unique key in which no column may be NULL, or an empty list if
// the table has none. A unique key with a nullable column does not identify a row, since MySQL
// lets NULL repeat in it.
QStringList MySqlConnection::RowKey(const QString &table)
{
    // SHOW KEYS lists the primary key first, then each key's columns in their order.
    const MySqlResult keys = Query(QStringLiteral("SHOW KEYS FROM ") + QuoteName(table));
    const qsizetype nameAt = keys.FieldNames.indexOf(QLatin1String("Key_name"));
    const qsizetype uniqueAt = keys.FieldNames.indexOf(QLatin1String("Non_unique"));
    const qsizetype columnAt = keys.FieldNames.indexOf(QLatin1String("Column_name"));
    const qsizetype nullAt = keys.FieldNames.indexOf(QLatin1String("Null"));
    if (nameAt < 0 || uniqueAt < 0 || columnAt < 0 || nullAt < 0)
        return {};
    QString current;
    QStringList columns;
    bool usable = false;
    const auto text = [](const MySqlRow &row, qsizetype at) { return row.value(at).value_or(QString()); };
    // Runs one step past the last row so that the last key is judged too. For rows (PRIMARY, a),
    // (PRIMARY, b), (k, c) the name changes at the third, and a and b are returned.
    for (qsizetype i = 0; i <= keys.Rows.size(); ++i) {
        const bool last = i == keys.Rows.size();
        const QString name = last ? QString() : text(keys.Rows[i], nameAt);
        if (last || name != current) {
            if (usable && !columns.isEmpty())
                return columns;
            if (last)
                break;
            current = name;
            columns.clear();
            usable = text(keys.Rows[i], uniqueAt) == QLatin1String("0");
        }
        const MySqlRow &row = keys.Rows[i];
        // One nullable column rules out the whole key; the flag is set afresh only when the next
        // key begins.
        if (text(row, nullAt) == QLatin1String("YES"))
            usable = false;
        columns << text(row, columnAt);
    }
    return {};
}

// Learns the column names by preparing the statement without executing it, so no rows are read and
// nothing is changed.
QStringList MySqlConnection::ResultColumns(const QString &sql)
{
    MYSQL *handle = Handle();
    StatementGuard stmt{mysql_stmt_init(handle)};
    if (!stmt.Stmt)
        RaiseLastError(QStringLiteral("Preparing the MySQL statement failed"));
    const QByteArray text = sql.toUtf8();
    if (mysql_stmt_prepare(stmt.Stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        throw EMySqlError(QStringLiteral("Preparing the MySQL statement failed: %1")
                              .arg(QString::fromUtf8(mysql_stmt_error(stmt.Stmt))),
                          mysql_stmt_errno(stmt.Stmt));
    QStringList names;
    ResultGuard meta{mysql_stmt_result_metadata(stmt.Stmt)};
    // A statement that yields no result set has no metadata, and the list stays empty.
    if (!meta.Res)
        return names;
    const unsigned fieldCount = mysql_num_fields(meta.Res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta.Res);
    for (unsigned i = 0; i < fieldCount; ++i)
        names.append(FromServer(fields[i].name, fields[i].name_length));
    return names;
}

} // namespace platform
