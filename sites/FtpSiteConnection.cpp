/*
 * Fills a TMFtp from a site entry and from the stored proxy settings. SetUpSiteConnection ends
 * with ApplyProxySettings, which also works alone for a client whose server fields come from
 * elsewhere. Neither connects; logging in is left to the caller.
 */
#include "FtpSiteConnection.h"

#include "ItemCipher.h"
#include "SiteList.h"

#include "IniFile.h"

namespace {

const QString kSection = QStringLiteral("proxysettings");

// The proxy types in the order of the proxy dialog's box.
constexpr TMFtp::TProxyType kProxyTypes[] = {TMFtp::proxyNone, TMFtp::proxyHost, TMFtp::proxyHostUser,
                                             TMFtp::proxyOpen, TMFtp::proxySite, TMFtp::proxyUserSite};

} // namespace

void ApplyProxySettings(TMFtp &Client, const TCustomIniFile &Settings, const QString &PassPhrase)
{
    // The comparison is exact, so \"true\" or \"1\" counts as unchecked.
    if (Settings.ReadString(kSection, QStringLiteral("cbProxy.Checked"), QString()) != QLatin1String("True")) {
        Client.SetProxyType(TMFtp::proxyNone);
        Client.SetProxyServer(QString());
        return;
    }
    const int type = Settings.ReadInteger(kSection, QStringLiteral("ComboBox1.ItemIndex"), 0);
    // The stored number is a position in kProxyTypes: 2 gives proxyHostUser, while -1 or 6 lies
    // outside and gives proxyNone.
    Client.SetProxyType(type >= 0 && type < int(std::size(kProxyTypes)) ? kProxyTypes[type] : TMFtp::proxyNone);
    bool ok = false;
    const int port = Settings.ReadString(kSection, QStringLiteral("port.Text"), QString()).trimmed().toInt(&ok);
    // \" 8080 \" is trimmed to 8080; an empty or non-numeric text gives 0.
    Client.SetProxyPort(ok ? port : 0);
    Client.SetProxyServer(Settings.ReadString(kSection, QStringLiteral("edAddress.Text"), QString()));
    Client.SetProxyUsername(Settings.ReadString(kSection, QStringLiteral("edUserName.Text"), QString()));
    const QString stored = Settings.ReadString(kSection, QStringLiteral("edPassword.Protected"), QString());
    // The key's presence decides, not its content: an enciphered entry that is empty still wins
    // over a plain one.
    Client.SetProxyPassword(Settings.ValueExists(kSection, QStringLiteral("edPassword.Protected"))
                                ? itemcipher::DecipherPassword(stored, PassPhrase)
                                : Settings.ReadString(kSection, QStringLiteral("edPassword.Text"), QString()));
}

void SetUpSiteConnection(TMFtp &Client, const TFTPSiteInfo &Site, const TCustomIniFile &Settings, const QString &PassPhrase)
{
    Client.SetServer(Site.Address);
    Client.SetUsername(Site.UserName);
    Client.SetPassword(Site.Password);
    bool ok = false;
    const int port = Site.Port.trimmed().toInt(&ok);
    Client.SetPort(ok ? port : 21);
    Client.SetPassive(Site.Passive);
    Client.SetTransferMode(Site.TransferAscii ? TMFtp::tmAscii : TMFtp::tmBinary);
    Client.SetInitialDirectory(Site.RootDir);
    ApplyProxySettings(Client, Settings, PassPhrase);
}
