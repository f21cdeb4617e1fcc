#pragma once
// Setting up an FTP client for a site: the site's address, log-in, port, mode and first folder,
// then the proxy settings of the settings file ("proxysettings", written by the proxy dialog).

#include "MFtp.h"

class TCustomIniFile;
class TFTPSiteInfo;

// The proxy settings as the settings file holds them. Without "cbProxy.Checked" = "True" the
// client connects directly (no proxy type, no proxy server), whatever it used before.
// The password is read enciphered ("edPassword.Protected", through PassPhrase), or plain from
// files written before that key existed.
void ApplyProxySettings(TMFtp &Client, const TCustomIniFile &Settings, const QString &PassPhrase);

// Copies Site into Client (the port text as a number, 21 when it is none), then the proxy.
void SetUpSiteConnection(TMFtp &Client, const TFTPSiteInfo &Site, const TCustomIniFile &Settings,
                         const QString &PassPhrase);
