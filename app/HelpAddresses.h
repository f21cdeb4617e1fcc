#pragma once
// The web addresses of the help commands: where the online PHP manual, the web search, the
// project's page and its support mail go. They are settings ([addresses] of the settings file);
// an address set empty switches its command off.
//
// Every address is built with QUrl: a function name becomes a percent-encoded path segment and a
// search word a percent-encoded UTF-8 query value, so that "&", "#", blanks and non-ASCII letters
// neither break the address nor add parameters of their own.

#include <QString>
#include <QUrl>

class TCustomIniFile;

struct THelpAddresses {
    QString PhpManual;   // scheme and host of the PHP manual
    QString WebSearch;   // scheme and host of the search service, or a whole query prefix
    QString ProjectPage; // scheme and host of the project's site
    QString Support;     // the support mail address

    static THelpAddresses Defaults();
    // The [addresses] keys, each falling back to its default when the key is missing.
    static THelpAddresses Read(const TCustomIniFile &Settings);
};

// Base + "/manual/en/function." + Name ("_" -> "-") + ".php"; invalid when Base is empty.
QUrl PhpManualFunctionUrl(const QString &Base, const QString &Name);
// Base + "/manual/en/".
QUrl PhpManualIndexUrl(const QString &Base);
// Base + "/search?q=" + Word; an address that already carries a query ("...?q=") gets the word
// appended as it stands.
QUrl WebSearchUrl(const QString &Base, const QString &Word);
// Base + "/yjb.php", the page that the About box and "Donate" open.
QUrl ProjectPageUrl(const QString &Base);
// A mail to Address with the subject "YJB PHP Editor"; invalid when Address is empty.
QUrl SupportMailUrl(const QString &Address);

// Opens Url with the desktop; a refusal is named in a message. True when it was opened.
bool OpenAddress(const QUrl &Url);
