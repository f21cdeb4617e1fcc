#pragma once
// The lines a client sends to log in to a site, directly or through an FTP proxy of one of six
// kinds. The client connects to the proxy instead of the site, sends these lines in order and
// goes on while the replies are positive (2xx or 3xx); the site's PASS is left out when its USER
// was already answered with 230.

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::ftp {

// The kinds, in the order users choose them.
enum TProxyType { proxyNone, proxyHost, proxyHostUser, proxyOpen, proxySite, proxyUserSite };

struct TFtpLoginLine {
    QString Command;       // "USER", "PASS", "HOST", ...
    QString Argument;
    bool Secret = false;   // shown as "****" in the log
    bool SitePass = false; // the site's PASS: skipped after a 230
};

struct TFtpLoginSite {
    QString Server;
    int Port = 21;
    QString Username;
    QString Password;
    QString ProxyUsername;
    QString ProxyPassword;
};

// The log-in lines for Type (proxyNone: the plain USER and PASS).
QList<TFtpLoginLine> ProxyLoginLines(TProxyType Type, const TFtpLoginSite &Site);

} // namespace platform::ftp
