/*
 * Builds the argument lists and the environment for running PHP as a child program. The syntax
 * check and the debug run share one base list, so the ini file and the logging settings come
 * before the script's name. The environment is a copy of the caller's without the variables that
 * mark a web request.
 */
#include "PhpCommand.h"

#include <QDir>
#include <QFileInfo>

namespace run {

namespace {

// The request's meta-variables of CGI/1.1 and the redirect marker of the PHP CGI program; any
// of the first ones puts php-cgi into CGI mode. Request headers (HTTP_...) go as well.
constexpr const char *kCgiVariables[] = {
    "SERVER_SOFTWARE", "SERVER_NAME", "GATEWAY_INTERFACE", "REQUEST_METHOD", "REDIRECT_STATUS",
    "SERVER_PROTOCOL", "SERVER_PORT", "SERVER_ADDR", "REQUEST_URI", "QUERY_STRING", "SCRIPT_NAME",
    "SCRIPT_FILENAME", "PATH_INFO", "PATH_TRANSLATED", "DOCUMENT_ROOT", "CONTENT_TYPE",
    "CONTENT_LENGTH", "REMOTE_ADDR", "REMOTE_HOST", "REMOTE_PORT", "REMOTE_USER", "REMOTE_IDENT",
    "AUTH_TYPE", "REDIRECT_URL", "ORIG_PATH_INFO",
};

} // namespace

QString ProfilePhpIni(const QString &ProfileFolder)
{
    const QString ini = QDir(ProfileFolder).filePath(QStringLiteral("PHP/php.ini"));
    // Given an empty name, PhpBaseArguments leaves out -c and PHP looks for its ini file itself.
    return QFileInfo(ini).isFile() ? ini : QString();
}

QStringList PhpBaseArguments(const QString &IniFile)
{
    QStringList arguments;
    if (!IniFile.isEmpty())
        arguments << QStringLiteral("-c") << IniFile;
    // Settings passed with -d override those of the ini file.
    arguments << QStringLiteral("-d") << QStringLiteral("log_errors=1") << QStringLiteral("-d")
              << QStringLiteral("error_log=");
    return arguments;
}

QStringList PhpCheckArguments(const QString &IniFile, const QString &FileName)
{
    // With -l PHP checks the syntax without running the script.
    return PhpBaseArguments(IniFile) << QStringLiteral("-l") << FileName;
}

QStringList PhpDebugArguments(const QString &IniFile, const QString &Script)
{
    return PhpBaseArguments(IniFile) << Script;
}

QProcessEnvironment PhpEnvironment(const QProcessEnvironment &Editor)
{
    QProcessEnvironment environment = Editor;
    for (const char *name : kCgiVariables)
        environment.remove(QLatin1String(name));
    // Loops over Editor's keys while removing from the copy.
    for (const QString &name : Editor.keys())
        if (name.startsWith(QLatin1String("HTTP_")))
            environment.remove(name);
    return environment;
}

} // namespace run
