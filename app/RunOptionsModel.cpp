/*
 * Builds a complete set of options in two layers. A defaults function first fills every field,
 * then Read takes a copy and replaces each field with the stored value, falling back to the
 * default where the section has no key. The two defaults functions share the program and browser
 * lookups but differ in host, root folder and timer. Nothing is written back here, and the only
 * state is the model passed by value. NewLineBreakStyle later turns the radio flags of a filled
 * model into one code.
 */
#include "RunOptionsModel.h"

#include "IniFile.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kSection = QStringLiteral("runoptions");

// Only the exact text "True" reads as true. A stored "true" or "1" therefore gives false even when
// Default is true, because Default counts only for an absent key.
bool ReadBool(const TCustomIniFile &Ini, const char *Control, bool Default)
{
    const QString value = Ini.ReadString(kSection, QLatin1String(Control) + QStringLiteral(".Checked"),
                                         Default ? QStringLiteral("True") : QStringLiteral("False"));
    return value == QLatin1String("True");
}

// Takes the whole key, suffix included, whereas ReadBool and ReadText append ".Checked" and
// ".Text" to a control name.
int ReadInt(const TCustomIniFile &Ini, const char *Key, int Default)
{
    return Ini.ReadInteger(kSection, QLatin1String(Key), Default);
}

QString ReadText(const TCustomIniFile &Ini, const char *Control, const QString &Default)
{
    return Ini.ReadString(kSection, QLatin1String(Control) + QStringLiteral(".Text"), Default);
}

} // namespace

QString TRunOptionsModel::DefaultPhpCgi(const QString &ProfileFolder)
{
    const QString own = ProfileFolder + QStringLiteral("/PHP/php-cgi");
    if (QFileInfo(own).isExecutable())
        return own;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
    return onPath.isEmpty() ? own : onPath;
}

void TRunOptionsModel::SetBrowserDefaults()
{
    // No Internet Explorer here; the others as found on PATH (empty when missing).
    edPathIE.clear();
    edPathFF = QStandardPaths::findExecutable(QStringLiteral("firefox"));
    if (edPathFF.isEmpty())
        edPathFF = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    edPathOP = QStandardPaths::findExecutable(QStringLiteral("opera"));
}

TRunOptionsModel TRunOptionsModel::DialogDefaults(const QString &ProfileFolder)
{
    TRunOptionsModel model;
    model.edPathtoexe = DefaultPhpCgi(ProfileFolder);
    model.edRootdirectory = QStringLiteral("/var/www/html");
    model.SetBrowserDefaults();
    model.edHost = QStringLiteral("localhost");
    model.edphpmyadmin = QStringLiteral("http://");
    return model;
}

// Host, root folder and edphpmyadmin stay empty here, and setimer is 0 instead of the struct's 1.
TRunOptionsModel TRunOptionsModel::ReaderDefaults(const QString &ProfileFolder)
{
    TRunOptionsModel model;
    model.edPathtoexe = DefaultPhpCgi(ProfileFolder);
    model.SetBrowserDefaults();
    model.setimer = 0;
    return model;
}

// Numbers are taken as stored, with no range check, so users of an index must guard it as
// NewTextFormat does.
TRunOptionsModel TRunOptionsModel::Read(const TCustomIniFile &Ini, const TRunOptionsModel &Defaults)
{
    TRunOptionsModel m = Defaults;
    m.cbPort = ReadInt(Ini, "cbPort.ItemIndex", Defaults.cbPort);
    m.edPathtoexe = ReadText(Ini, "edPathtoexe", Defaults.edPathtoexe);
    m.cbUseExternal = ReadBool(Ini, "cbUseExternal", Defaults.cbUseExternal);
    // Stored under ".Enabled", so ReadBool with its fixed ".Checked" suffix can't read it.
    m.gfExternalHTTP = Ini.ReadString(kSection, QStringLiteral("gfExternalHTTP.Enabled"),
                                      Defaults.gfExternalHTTP ? QStringLiteral("True") : QStringLiteral("False"))
        == QLatin1String("True");
    m.edHost = ReadText(Ini, "edHost", Defaults.edHost);
    m.edRootdirectory = ReadText(Ini, "edRootdirectory", Defaults.edRootdirectory);
    m.cbtimer = ReadBool(Ini, "cbtimer", Defaults.cbtimer);
    m.setimer = ReadInt(Ini, "setimer.Value", Defaults.setimer);
    m.cbshowhints = ReadBool(Ini, "cbshowhints", Defaults.cbshowhints);
    m.edphpmyadmin = ReadText(Ini, "edphpmyadmin", Defaults.edphpmyadmin);
    m.cbfilestabposition = ReadInt(Ini, "cbfilestabposition.ItemIndex", Defaults.cbfilestabposition);
    // One radio group: the first checked button wins, Windows when none is.
    m.rbwind = ReadBool(Ini, "rbwind", false);
    m.rbmac = ReadBool(Ini, "rbmac", false);
    m.rbunix = ReadBool(Ini, "rbunix", false);
    // The flags were read with false, not with their defaults. Otherwise a file holding only
    // rbunix as True would also leave the default rbwind set.
    if (!m.rbwind && !m.rbmac && !m.rbunix) {
        m.rbwind = Defaults.rbwind;
        m.rbmac = Defaults.rbmac;
        m.rbunix = Defaults.rbunix;
    }
    m.cbuni = ReadInt(Ini, "cbuni.ItemIndex", Defaults.cbuni);
    m.StartOption.clear();
    // The first key that reads true ends the search. With rbnewPHP stored False and rbnewCSS True,
    // the loop passes three keys and stops at rbnewCSS. If all read false, StartOption stays
    // empty.
    for (const char *key : kStartOptionKeys) {
        const bool byDefault = Defaults.StartOption == QLatin1String(key);
        if (ReadBool(Ini, key, byDefault)) {
            m.StartOption = QLatin1String(key);
            break;
        }
    }
    m.edPathHelp = ReadText(Ini, "edPathHelp", Defaults.edPathHelp);
    m.cbOnlineHelp = ReadBool(Ini, "cbOnlineHelp", Defaults.cbOnlineHelp);
    m.edPathIE = ReadText(Ini, "edPathIE", Defaults.edPathIE);
    m.edPathFF = ReadText(Ini, "edPathFF", Defaults.edPathFF);
    m.edPathOP = ReadText(Ini, "edPathOP", Defaults.edPathOP);
    m.cbBrackets = ReadBool(Ini, "cbBrackets", Defaults.cbBrackets);
    for (int i = 0; i < 5; ++i) {
        // Control names count from 1, so index 0 reads "cbbrackets1.Checked".
        const QByteArray control = "cbbrackets" + QByteArray::number(i + 1);
        m.cbbrackets[i] = ReadBool(Ini, control.constData(), Defaults.cbbrackets[i]);
    }
    return m;
}

// rbwind is not consulted: Windows is the answer whenever neither other flag is set.
int TRunOptionsModel::NewLineBreakStyle() const
{
    if (rbunix)
        return lbUnix;
    if (rbmac)
        return lbMac;
    return lbWindows;
}
