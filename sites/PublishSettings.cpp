/*
 * Moves the publish dialog's settings between a TPublishSettings and one section of an ini file.
 * Loading fills a copy of the caller's settings key by key and hands it over only when the whole
 * read went through; saving erases the section and writes it again from the struct. Both functions
 * spell out the key names, so a key added or renamed in one needs the same change in the other.
 * The host history is a separate helper that works on a list of its own.
 */
#include "PublishSettings.h"

#include "IniFile.h"
#include "ItemCipher.h"

#include <QFileInfo>

namespace {

const QString kSection = QLatin1String(kPublishSection);

QString Flag(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

bool LoadPublishSettings(const QString &Path, const QString &PassPhrase, TPublishSettings &Settings)
{
    if (!QFileInfo(Path).isFile())
        return false;
    // The reads below go into this copy, so an exception halfway through cannot leave the caller
    // with a mix of old and new values.
    TPublishSettings s = Settings;
    try {
        const TMemIniFile ini(Path, true);
        // The current value doubles as the default: a text key that is missing keeps what the
        // caller passed in.
        const auto text = [&ini](const char *Key, QString &Value) {
            Value = ini.ReadString(kSection, QLatin1String(Key), Value);
        };
        // Unlike a text, a missing flag does not keep the caller's value: FtpPassive starts as
        // true in the struct, yet a file without its key turns it off.
        const auto flag = [&ini](const char *Key, bool &Value) {
            Value = ini.ReadString(kSection, QLatin1String(Key), QString()) == QLatin1String("True");
        };
        text("FtpBandWidth_Text", s.FtpBandWidth);
        flag("FtpCopyAllDir_Checked", s.FtpCopyAllDir);
        flag("FtpDelDone_Checked", s.FtpDelDone);
        flag("FtpDelOldTar_Checked", s.FtpDelOldTar);
        text("FtpHost_Text", s.FtpHost);
        text("FtpKeepAlive_Text", s.FtpKeepAlive);
        text("FtpLocDir_Text", s.FtpLocDir);
        flag("FtpNoFeatCmd_Checked", s.FtpNoFeatCmd);
        flag("FtpNoMd5Crc_Checked", s.FtpNoMd5Crc);
        flag("FtpNoTmpFile_Checked", s.FtpNoTmpFile);
        flag("FtpNoZlib_Checked", s.FtpNoZlib);
        flag("FtpPassive_Checked", s.FtpPassive);
        // The enciphered key wins whenever it exists, even if a plain one stands beside it.
        if (ini.ValueExists(kSection, QStringLiteral("FtpPassword_Protected")))
            s.FtpPassword = itemcipher::DecipherPassword(ini.ReadString(kSection, QStringLiteral("FtpPassword_Protected"), {}),
                                                         PassPhrase);
        else
            text("FtpPassword_Text", s.FtpPassword);
        text("FtpPath_Text", s.FtpPath);
        text("FtpPort_Text", s.FtpPort);
        text("FtpPortSsl_Text", s.FtpPortSsl);
        flag("FtpReplace_Checked", s.FtpReplace);
        // A missing server type gives 0, not the value passed in.
        s.FtpServerType = ini.ReadInteger(kSection, QStringLiteral("FtpServerType_ItemIndex"), 0);
        text("FtpSrcFile_Text", s.FtpSrcFile);
        flag("FtpSubdirs_Checked", s.FtpSubdirs);
        text("FtpUsername_Text", s.FtpUsername);
        flag("ShowDiagsHigh_Checked", s.ShowDiagsHigh);
        flag("ShowDiagsLow_Checked", s.ShowDiagsLow);
        flag("ShowDiagsSSL_Checked", s.ShowDiagsSSL);
        flag("FtpNoUtf8_Checked", s.FtpNoUtf8);
        flag("ftpNoHost_Checked", s.ftpNoHost);
        flag("ftpIgnoreUtf8_Checked", s.ftpIgnoreUtf8);
        // The list passes through one comma-joined text so that a missing key keeps the current
        // history. Skipping empty parts turns an empty text into an empty list instead of a list
        // with one empty host; "a,,b" gives two hosts.
        QString hosts = s.FtpHostItems.join(u',');
        text("FtpHost_Items", hosts);
        s.FtpHostItems = hosts.split(u',', Qt::SkipEmptyParts);
    } catch (const std::exception &) {
        return false;   // a file we cannot read leaves the values as they were
    }
    Settings = s;
    return true;
}

void SavePublishSettings(const QString &Path, const QString &PassPhrase, const TPublishSettings &s)
{
    TMemIniFile ini(Path, true);
    // Written afresh, so that the keys stand in their order and a legacy plain password is gone.
    ini.EraseSection(kSection);
    const auto text = [&ini](const char *Key, const QString &Value) { ini.WriteString(kSection, QLatin1String(Key), Value); };
    const auto flag = [&ini](const char *Key, bool Value) { ini.WriteString(kSection, QLatin1String(Key), Flag(Value)); };
    text("FtpBandWidth_Text", s.FtpBandWidth);
    flag("FtpCopyAllDir_Checked", s.FtpCopyAllDir);
    flag("FtpDelDone_Checked", s.FtpDelDone);
    flag("FtpDelOldTar_Checked", s.FtpDelOldTar);
    text("FtpHost_Text", s.FtpHost);
    text("FtpKeepAlive_Text", s.FtpKeepAlive);
    text("FtpLocDir_Text", s.FtpLocDir);
    flag("FtpNoFeatCmd_Checked", s.FtpNoFeatCmd);
    flag("FtpNoMd5Crc_Checked", s.FtpNoMd5Crc);
    flag("FtpNoTmpFile_Checked", s.FtpNoTmpFile);
    flag("FtpNoZlib_Checked", s.FtpNoZlib);
    flag("FtpPassive_Checked", s.FtpPassive);
    // The password is written under this key alone, so the plain key erased with the section does
    // not come back.
    text("FtpPassword_Protected", itemcipher::EncipherPassword(s.FtpPassword, PassPhrase));
    text("FtpPath_Text", s.FtpPath);
    text("FtpPort_Text", s.FtpPort);
    text("FtpPortSsl_Text", s.FtpPortSsl);
    flag("FtpReplace_Checked", s.FtpReplace);
    ini.WriteInteger(kSection, QStringLiteral("FtpServerType_ItemIndex"), s.FtpServerType);
    text("FtpSrcFile_Text", s.FtpSrcFile);
    flag("FtpSubdirs_Checked", s.FtpSubdirs);
    text("FtpUsername_Text", s.FtpUsername);
    flag("ShowDiagsHigh_Checked", s.ShowDiagsHigh);
    flag("ShowDiagsLow_Checked", s.ShowDiagsLow);
    flag("ShowDiagsSSL_Checked", s.ShowDiagsSSL);
    flag("FtpNoUtf8_Checked", s.FtpNoUtf8);
    flag("ftpNoHost_Checked", s.ftpNoHost);
    flag("ftpIgnoreUtf8_Checked", s.ftpIgnoreUtf8);
    text("FtpHost_Items", s.FtpHostItems.join(u','));
    ini.UpdateFile();
}

// Host is compared exactly, case included. A host already listed keeps its place and does not move
// to the front.
QStringList RememberHost(QStringList Items, const QString &Host)
{
    if (Host.isEmpty() || Items.contains(Host))
        return Items;
    // Makes room before the insertion: a full list of 51 drops its last entry, and the new host
    // brings it from 50 back to 51. A longer list is cut down to the limit too.
    while (Items.size() >= kPublishHostHistory)
        Items.removeLast();
    Items.prepend(Host);
    return Items;
}
