/*
 * Builds the log-in dialogue as data and sends nothing itself; the caller walks the list and acts
 * on the Secret and SitePass marks.
 */
#include "FtpProxyLogin.h"

namespace platform::ftp {

QList<TFtpLoginLine> ProxyLoginLines(TProxyType Type, const TFtpLoginSite &Site)
{
    const TFtpLoginLine user{QStringLiteral("USER"), Site.Username, false, false};
    const TFtpLoginLine pass{QStringLiteral("PASS"), Site.Password, true, true};
    // Only the user@site and site!user forms carry the site's port, and only when it is not 21.
    const QString siteWithPort = Site.Port != 21 ? Site.Server + u':' + QString::number(Site.Port) : Site.Server;
    switch (Type) {
    case proxyHost:
        return {{QStringLiteral("HOST"), Site.Server}, user, pass};
    case proxyHostUser:
        // With port 2121 the argument reads server:2121!user; with 21 the port is left out.
        return {{QStringLiteral("USER"), siteWithPort + u'!' + Site.Username}, pass};
    case proxyOpen:
        return {{QStringLiteral("OPEN"), Site.Server}, user, pass};
    case proxySite:
        // The proxy's PASS carries no SitePass mark, so a 230 to the proxy's USER does not skip
        // it.
        return {{QStringLiteral("USER"), Site.ProxyUsername},
                {QStringLiteral("PASS"), Site.ProxyPassword, true, false},
                {QStringLiteral("SITE"), Site.Server},
                user,
                pass};
    case proxyUserSite:
        return {{QStringLiteral("USER"), Site.Username + u'@' + siteWithPort}, pass};
    case proxyNone:
    default:
        return {user, pass};
    }
}

} // namespace platform::ftp
