#include "MySqlConnection.h"

#include <mysql.h>

#include <mutex>

namespace platform {

namespace {

void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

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

MySqlConnection::~MySqlConnection() { Close(); }

void MySqlConnection::Open(const MySqlConnectionParams &params)
{
    Close();
    FParams = params;
    FHandle = mysql_init(nullptr);
    if (!FHandle)
        throw EMySqlError(QStringLiteral("Out of memory while creating a MySQL connection"), 0);
    mysql_options(FHandle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (params.ConnectTimeout > 0) {
        unsigned timeout = params.ConnectTimeout;
        mysql_options(FHandle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    }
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
        const unsigned code = mysql_errno(FHandle);
        mysql_close(FHandle);
        FHandle = nullptr;
        throw EMySqlError(QStringLiteral("Cannot connect to MySQL server: %1").arg(message), code);
    }
}

void MySqlConnection::Close()
{
    if (FHandle) {
        mysql_close(FHandle);
        FHandle = nullptr;
    }
}

st_mysql *MySqlConnection::Handle()
{
    if (!FHandle)
        throw EMySqlError(QStringLiteral("MySQL connection is not open"), 0);
    return FHandle;
}

void MySqlConnection::RaiseLastError(const QString &context)
{
    throw EMySqlError(QStringLiteral("%1: %2").arg(context, QString::fromUtf8(mysql_error(FHandle))),
                      mysql_errno(FHandle));
}

MySqlResult MySqlConnection::Query(const QString &sql)
{
    MYSQL *handle = Handle();
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(handle, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        RaiseLastError(QStringLiteral("MySQL statement failed"));
    MySqlResult result;
    ResultGuard res{mysql_store_result(handle)};
    if (!res.Res) {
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
        const unsigned long *lengths = mysql_fetch_lengths(res.Res);
        MySqlRow values;
        values.reserve(static_cast<qsizetype>(fieldCount));
        for (unsigned i = 0; i < fieldCount; ++i) {
            if (row[i])
                values.append(FromServer(row[i], lengths[i]));
            else
                values.append(std::nullopt);
        }
        result.Rows.append(std::move(values));
    }
    result.AffectedRows = result.Rows.size();
    return result;
}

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
    if (!meta.Res)
        return names;
    const unsigned fieldCount = mysql_num_fields(meta.Res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta.Res);
    for (unsigned i = 0; i < fieldCount; ++i)
        names.append(FromServer(fields[i].name, fields[i].name_length));
    return names;
}

} // namespace platform
