#pragma once
// The publish dialog's own settings: "xferdemo3.ini" in the profile, section "demomain".
//
// Check boxes are stored as "True" and "False" (anything but "True", a missing key too, reads as
// unchecked), texts as they are, the server type as an integer. The password is kept enciphered
// with the item-file cipher; a plain "FtpPassword_Text" of older files is read when the
// enciphered key is missing and dropped on the next save. The file holds a password, so it is
// written atomically and readable by its owner only.

#include <QString>
#include <QStringList>

struct TPublishSettings {
    QString FtpBandWidth = QStringLiteral("0");
    bool FtpCopyAllDir = true;
    bool FtpDelDone = false;
    bool FtpDelOldTar = false;
    QString FtpHost;
    QString FtpKeepAlive = QStringLiteral("30");
    QString FtpLocDir;
    bool FtpNoFeatCmd = false;
    bool FtpNoMd5Crc = false;
    bool FtpNoTmpFile = false;
    bool FtpNoZlib = false;
    bool FtpPassive = true;
    QString FtpPassword;
    QString FtpPath = QStringLiteral("/");
    QString FtpPort = QStringLiteral("21");
    QString FtpPortSsl = QStringLiteral("990");
    bool FtpReplace = true;
    int FtpServerType = 0;
    QString FtpSrcFile = QStringLiteral("*.*");
    bool FtpSubdirs = true;
    QString FtpUsername;
    bool ShowDiagsHigh = true;
    bool ShowDiagsLow = false;
    bool ShowDiagsSSL = false;
    bool FtpNoUtf8 = false;
    bool ftpNoHost = false;
    bool ftpIgnoreUtf8 = false;
    QStringList FtpHostItems;   // the hosts used before, newest first
};

inline constexpr const char *kPublishSettingsFile = "xferdemo3.ini";
inline constexpr const char *kPublishSection = "demomain";
// The host history keeps at most this many entries.
inline constexpr int kPublishHostHistory = 51;

// Reads Path over Settings; false (Settings unchanged) when the file is missing or unreadable.
bool LoadPublishSettings(const QString &Path, const QString &PassPhrase, TPublishSettings &Settings);
// Writes the section, keys in their fixed order; throws EFileError when the file cannot be written.
void SavePublishSettings(const QString &Path, const QString &PassPhrase, const TPublishSettings &Settings);
// The history after Host was used: a host not listed yet goes first, the oldest making room.
QStringList RememberHost(QStringList Items, const QString &Host);
