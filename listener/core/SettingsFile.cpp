/*
 * Moves the listener's two settings records between memory and one section of an INI file. A load
 * and a save take the same path: a store is opened, Read or Write works on the store alone, and a
 * single UpdateFile puts the result on disk. A load can therefore change the file as well, because
 * Read puts defaults into the store for keys it finds missing. Class ids pass through ClassIdText
 * and ClassIdFromText on their way out and in.
 */
#include "SettingsFile.h"

#include "CodePage.h"
#include "ConversionCodePage.h"
#include "Exception.h"
#include "IniFile.h"
#include "ProgramFolders.h"

namespace listener {

namespace {

const QString kSection = QStringLiteral("init");
// The marker is also a value: a key whose text is just "-" is treated as missing.
const QString kAbsent = QStringLiteral("-");   // what a missing text key reads as
const QString kAllAddresses = QStringLiteral("*");
constexpr int kAbsentNumber = -1;             // what a missing number key reads as
// Texts longer than these limits are cut to their first characters, not refused.
constexpr int kLongestAddress = 1023;
constexpr int kLongestClassText = 79;

// A number key; kAbsentNumber when the key is missing or holds no number.
int ReadNumber(const TCustomIniFile &ini, const char *key)
{
    return ini.ReadInteger(kSection, QLatin1String(key), kAbsentNumber);
}

// A switch key: -1 or absent takes the default and writes it back; other numbers are on unless 0.
bool ReadSwitch(TCustomIniFile &ini, const char *key, bool defaultValue)
{
    // A stored 2 reads as on and stays 2 in the store; the number is normalized when Write stores
    // the switch.
    const int value = ReadNumber(ini, key);
    if (value == kAbsentNumber) {
        ini.WriteBool(kSection, QLatin1String(key), defaultValue);
        return defaultValue;
    }
    return value != 0;
}

void Read(TCustomIniFile &ini, ListenerSettings &settings, GeneralSettings &general)
{
    const int port = ReadNumber(ini, "port");
    // The number stays an int until it has passed this test: narrowed first, 65537 would become 1
    // and be accepted. A missing key reads as -1 and fails here too, so it needs no branch of its
    // own; the timeout below relies on the same.
    if (port < 1 || port > 65535) {
        settings.Port = kDefaultPort;
        ini.WriteInteger(kSection, QStringLiteral("port"), kDefaultPort);
    } else {
        settings.Port = std::uint16_t(port);
    }

    const int timeout = ReadNumber(ini, "timeout");
    if (timeout <= 0) {
        settings.Timeout = kDefaultTimeoutMs;
        ini.WriteInteger(kSection, QStringLiteral("timeout"), kDefaultTimeoutMs);
    } else {
        settings.Timeout = timeout;
    }

    const QString address = ini.ReadString(kSection, QStringLiteral("address"), kAbsent).left(kLongestAddress);
    if (address == kAbsent) {
        settings.Address = QString::fromLatin1(kDefaultAddress);
        ini.WriteString(kSection, QStringLiteral("address"), settings.Address);
    } else {
        // In memory an empty address stands for all addresses; Write turns it back into "*".
        settings.Address = address == kAllAddresses ? QString() : address;
    }

    const QString siteClass = ini.ReadString(kSection, QStringLiteral("siteclass"), kAbsent).left(kLongestClassText);
    if (siteClass == kAbsent) {
        general.SiteClass = QUuid();
        ini.WriteString(kSection, QStringLiteral("siteclass"), QString());
    } else {
        // Text that is no braced class id gives the null id but stays in the store as it was,
        // until Write replaces it with the braced zeros.
        general.SiteClass = ClassIdFromText(siteClass);
    }

    settings.BreakOnLoad = ReadSwitch(ini, "breakonload", true);
    settings.BreakOnFinish = ReadSwitch(ini, "breakonfinish", true);
    general.DisableCheckUpdates = ReadSwitch(ini, "disable_check_updates", false);

    const int lastCheck = ReadNumber(ini, "lastchk");
    // A stored -1 cannot be told from a missing key and becomes 0; other negative numbers are
    // kept.
    if (lastCheck == kAbsentNumber) {
        general.LastCheck = 0;
        ini.WriteInteger(kSection, QStringLiteral("lastchk"), 0);
    } else {
        general.LastCheck = lastCheck;
    }

    // A page we cannot convert is as good as none; nothing is written back for it.
    bool found = false;
    // Read as text so that toInt can report success: the empty default of a missing key fails to
    // convert, and no number has to be set aside to mean "missing".
    const int codePage = ini.ReadString(kSection, QStringLiteral("codepage"), QString()).toInt(&found);
    general.CodePage = found && platform::IsCodePageSupported(codePage) ? codePage : DefaultConversionCodePage();

    // The accept wait has no key, so each load resets it to the default.
    settings.AcceptWait = kDefaultAcceptWaitMs;
    // This happens before the store is saved, so a failed write of the file does not hold it back.
    SetConversionCodePage(general.CodePage);
}

// Changes the store only; the caller saves it. Values go out unchecked, since the ranges are
// enforced in Read, and the accept wait is left out.
void Write(TCustomIniFile &ini, const ListenerSettings &settings, const GeneralSettings &general)
{
    ini.WriteInteger(kSection, QStringLiteral("port"), settings.Port);
    ini.WriteInteger(kSection, QStringLiteral("timeout"), settings.Timeout);
    ini.WriteString(kSection, QStringLiteral("address"), settings.Address.isEmpty() ? kAllAddresses : settings.Address);
    ini.WriteString(kSection, QStringLiteral("siteclass"), ClassIdText(general.SiteClass));
    ini.WriteBool(kSection, QStringLiteral("breakonload"), settings.BreakOnLoad);
    ini.WriteBool(kSection, QStringLiteral("breakonfinish"), settings.BreakOnFinish);
    ini.WriteBool(kSection, QStringLiteral("disable_check_updates"), general.DisableCheckUpdates);
    ini.WriteInteger(kSection, QStringLiteral("lastchk"), general.LastCheck);
    ini.WriteInteger(kSection, QStringLiteral("codepage"), general.CodePage);
}

} // namespace

QString SettingsFilePath(const QString &extension)
{
    return platform::ProfileFile(QLatin1String(kListenerProgramName) + extension);
}

bool LoadSaveSettings(ListenerSettings &settings, GeneralSettings &general, bool read, QString *error)
{
    return LoadSaveSettingsIn(SettingsFilePath(), settings, general, read, error);
}

bool LoadSaveSettingsIn(const QString &fileName, ListenerSettings &settings, GeneralSettings &general, bool read,
                        QString *error)
{
    // One store for the whole pass, so that the file is replaced once with every key in place.
    TMemIniFile ini(fileName);
    if (read)
        Read(ini, settings, general);
    else
        Write(ini, settings, general);
    // Only a failed save becomes a false result; what the steps above throw goes on to the caller.
    try {
        ini.UpdateFile();
    } catch (const Exception &e) {
        if (error)
            *error = e.Message();
        return false;
    }
    return true;
}

QString ClassIdText(const QUuid &classId)
{
    // QUuid writes its hexadecimal digits in lower case, hence the conversion.
    return classId.toString(QUuid::WithBraces).toUpper();
}

QUuid ClassIdFromText(const QString &text)
{
    // Blanks around the text are dropped. The braces are checked here because QUuid::fromString
    // also takes an id without them; malformed text inside braces comes back from it as the null
    // id.
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) || !trimmed.endsWith(QLatin1Char('}')))
        return QUuid();
    return QUuid::fromString(trimmed);
}

} // namespace listener
