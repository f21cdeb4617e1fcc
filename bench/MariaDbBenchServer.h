#pragma once
// A private MariaDB server for one benchmark process (scripts/mariadb-test-server.sh), started
// once and stopped at exit.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <stdexcept>

namespace benchdb {

// Writes Text to Dir/Name and answers the path, for a schema the benchmark makes itself.
inline QString WriteScript(const QString &Dir, const QString &Name, const QString &Text)
{
    QDir().mkpath(Dir);
    const QString path = Dir + QLatin1Char('/') + Name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the benchmark schema");
    return path;
}

// Starts the server in Dir with the fixture scripts loaded, stops it at exit, and answers its port.
inline unsigned StartServer(const QString &Script, const QString &Dir, const QStringList &Fixtures)
{
    static QString script, dir;
    script = Script;
    dir = Dir;
    QDir().mkpath(Dir);
    if (QProcess::execute(Script, QStringList{QStringLiteral("start"), Dir} + Fixtures) != 0)
        throw std::runtime_error("the MariaDB server did not start");
    std::atexit([] { QProcess::execute(script, {QStringLiteral("stop"), dir}); });
    QFile env(Dir + QStringLiteral("/server.env"));
    env.open(QIODevice::ReadOnly);
    for (const QByteArray &line : env.readAll().split('\n'))
        if (line.startsWith("port="))
            return line.mid(5).trimmed().toUInt();
    throw std::runtime_error("server.env names no port");
}

} // namespace benchdb
