#pragma once
// The command lines of the syntax check and the debug run: argument vectors for php-cgi, never a
// shell string, and the environment it runs in.
//
// php-cgi turns into a CGI program when it finds a CGI variable in its environment (it then
// answers "Security Alert!" instead of running the file), so those are taken out. The two "-d"
// switches keep PHP's messages on the error output even when a php.ini logs them to a file.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace run {

// The php.ini of the profile's PHP folder, or an empty text when there is none: without the
// file, "-c" would make php-cgi run with no configuration at all.
QString ProfilePhpIni(const QString &ProfileFolder);

// "-c <ini>" (only with an ini), then the switches that send messages to the error output.
QStringList PhpBaseArguments(const QString &IniFile);
// Lint of a file: the base arguments, "-l", the file.
QStringList PhpCheckArguments(const QString &IniFile, const QString &FileName);
// A run of a script: the base arguments, the script.
QStringList PhpDebugArguments(const QString &IniFile, const QString &Script);

// The environment of the editor without the CGI request variables.
QProcessEnvironment PhpEnvironment(const QProcessEnvironment &Editor = QProcessEnvironment::systemEnvironment());

} // namespace run
