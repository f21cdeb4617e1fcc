#pragma once
// The PHP program that the syntax check, the debug run and Run Script start: "edPathtoexe" of the
// run options (by default the profile's PHP/php-cgi, else the php-cgi on PATH).

#include <QString>

struct TRunOptionsModel;
class TOrvishMain;

// The configured program, or an empty text when the setting is empty or names no file.
QString PhpProgram(const TRunOptionsModel &Options);

// As PhpProgram; when there is none, says "Please specify path to PHP executable(php-cgi.exe)"
// and opens the options dialog on its first page, then answers an empty text.
QString RequirePhpProgram(TOrvishMain &Main);
