#include "ItemFiles.h"

#include "ItemCipher.h"

#include "IniFile.h"

#include <QLocale>

namespace itemfiles {

namespace {

// The keys of record Index in one file.
class TRecordKeys {
public:
    // TRecordKeys("Site", 3) turns "Name" into "Site3.Name". The dot ends the number, which keeps
    // the keys of record 1 apart from those of record 10.
    TRecordKeys(const char *Prefix, int Index)
        : FPrefix(QLatin1String(Prefix) + QString::number(Index) + QLatin1Char('.'))
    {
    }
    QString operator()(const char *Field) const { return FPrefix + QLatin1String(Field); }

private:
    QString FPrefix;
};

const QString kCount = QStringLiteral("Count");

// Every record written has keys of its own, so a damaged Count larger than the section cannot
// make the reader build millions of empty records.
int StoredCount(const TCustomIniFile &Ini, const QString &Section)
{
    // A negative Count reads as 0. The upper bound counts keys, not records: one complete FTP site
    // has 8 fields, which with Count makes 9 keys, so a Count of 1000000 is cut to 9. Records
    // without keys of their own then come out with default values.
    const int count = std::max(0, Ini.ReadInteger(Section, kCount, 0));
    return std::min(count, int(Ini.ReadSection(Section).size()));
}

} // namespace

QDate ParseStoredDate(const QString &Text, QDate Fallback)
{
    const QString text = Text.trimmed();
    // The ISO form is tried first because the writers use it and it does not depend on the locale.
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date;
    // This is the default locale at the time of the call, so how an older date reads can change
    // with the user's regional settings.
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    date = locale.toDate(text, format);
    if (date.isValid())
        return date;
    // A short format such as "dd.MM.yy" is retried as "dd.MM.yyyy". The test keeps a format that
    // already has four digits from being doubled to eight.
    if (!format.contains(QLatin1String("yyyy"))) {
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        date = locale.toDate(text, format);
        if (date.isValid())
            return date;
    }
    // Empty text, as from a missing key, fails every attempt and ends here.
    return Fallback;
}

// ---- ftp.ini ------------------------------------------------------------------------------------

void ReadFtpSites(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo> &Sites, const QString &PassPhrase)
{
    const QString section = QStringLiteral("SITES");
    Sites.Clear();
    // The count is taken once, before the loop, and the list is already empty by then, so records
    // from an earlier load never mix with the new ones.
    const int count = StoredCount(Ini, section);
    for (int i = 0; i < count; ++i) {
        const TRecordKeys key("Site", i);
        auto site = std::make_unique<TFTPSiteInfo>();
        site->Name = Ini.ReadString(section, key("Name"), {});
        site->Address = Ini.ReadString(section, key("Address"), {});
        site->UserName = Ini.ReadString(section, key("UserName"), {});
        site->RootDir = Ini.ReadString(section, key("RootDir"), {});
        // The port is kept as text here, unlike the integer of the MySQL connections, so an empty
        // port stays empty when it is written and read again.
        site->Port = Ini.ReadString(section, key("port1"), {});
        // Without their keys, a site is passive and does not transfer as ASCII; the two defaults
        // are opposite.
        site->Passive = Ini.ReadBool(section, key("passive1"), true);
        site->TransferAscii = Ini.ReadBool(section, key("trtype1"), false);
        // Text that cannot be decoded leaves the password empty and sets the flag of this record
        // alone; the loop goes on with the other sites.
        site->Password = itemcipher::DecipherPassword(Ini.ReadString(section, key("Password"), {}), PassPhrase,
                                                      &site->PasswordUnreadable);
        // The list takes ownership, so site is null from here on.
        Sites.Add(std::move(site));
    }
}

void WriteFtpSites(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo> &Sites, const QString &PassPhrase)
{
    const QString section = QStringLiteral("SITES");
    // This has to come before any write, as it would remove the new keys too. Without it, going
    // from 5 sites to 3 would leave the keys of Site3 and Site4 in the section.
    Ini.EraseSection(section);
    Ini.WriteInteger(section, kCount, Sites.GetCount());
    for (int i = 0; i < Sites.GetCount(); ++i) {
        const TFTPSiteInfo &site = *Sites.GetItem(i);
        const TRecordKeys key("Site", i);
        Ini.WriteString(section, key("Name"), site.Name);
        Ini.WriteString(section, key("Address"), site.Address);
        Ini.WriteString(section, key("UserName"), site.UserName);
        Ini.WriteString(section, key("RootDir"), site.RootDir);
        Ini.WriteString(section, key("port1"), site.Port);
        Ini.WriteBool(section, key("passive1"), site.Passive);
        Ini.WriteBool(section, key("trtype1"), site.TransferAscii);
        // PasswordUnreadable is not consulted or stored: the password is enciphered as it stands
        // in the record, and an empty one is written as empty text.
        Ini.WriteString(section, key("Password"), itemcipher::EncipherPassword(site.Password, PassPhrase));
    }
}

// ---- projects.ini -------------------------------------------------------------------------------

void ReadProjects(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo2> &Projects)
{
    const QString section = QStringLiteral("Projects");
    Projects.Clear();
    const int count = StoredCount(Ini, section);
    for (int i = 0; i < count; ++i) {
        const TRecordKeys key("Project", i);
        auto project = std::make_unique<TFTPSiteInfo2>();
        project->Name = Ini.ReadString(section, key("Name"), {});
        project->Address = Ini.ReadString(section, key("Address"), {});
        // A missing key gives -1, which stays distinct from a stored 0.
        project->Server = Ini.ReadInteger(section, key("server"), -1);
        project->RemoteFolder = Ini.ReadString(section, key("remotefolder"), {});
        project->RemoteUrl = Ini.ReadString(section, key("remoteurl"), {});
        Projects.Add(std::move(project));
    }
}

void WriteProjects(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo2> &Projects)
{
    const QString section = QStringLiteral("Projects");
    Ini.EraseSection(section);
    for (int i = 0; i < Projects.GetCount(); ++i) {
        const TFTPSiteInfo2 &project = *Projects.GetItem(i);
        const TRecordKeys key("Project", i);
        Ini.WriteString(section, key("Name"), project.Name);
        Ini.WriteString(section, key("Address"), project.Address);
        Ini.WriteInteger(section, key("server"), project.Server);
        Ini.WriteString(section, key("remotefolder"), project.RemoteFolder);
        Ini.WriteString(section, key("remoteurl"), project.RemoteUrl);
    }
    // Count follows the records in this section. ReadProjects finds it by name, so the position
    // affects only the layout of the file.
    Ini.WriteInteger(section, kCount, Projects.GetCount());
}

// ---- todo.ini -----------------------------------------------------------------------------------

void ReadTodoItems(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo5> &Items, QDate Today)
{
    const QString section = QStringLiteral("todo");
    Items.Clear();
    const int count = StoredCount(Ini, section);
    for (int i = 0; i < count; ++i) {
        const TRecordKeys key("todo", i);
        auto item = std::make_unique<TFTPSiteInfo5>();
        item->Name = Ini.ReadString(section, key("name"), {});
        item->File = Ini.ReadString(section, key("file"), {});
        item->Project = Ini.ReadString(section, key("project"), {});
        // The key is spelled "prority" in the reader and the writer alike. Existing files carry
        // this spelling, so correcting it would make their priorities read as empty.
        item->Priority = Ini.ReadString(section, key("prority"), {});
        item->Status = Ini.ReadString(section, key("status"), {});
        item->Notes = Ini.ReadString(section, key("notes"), {});
        // Start and End fall back to the same Today, passed in by the caller, so all records of
        // one load agree even if midnight passes meanwhile.
        item->Start = ParseStoredDate(Ini.ReadString(section, key("start"), {}), Today);
        // The number is taken as stored, with no range check; a missing key gives 0.
        item->Complete = Ini.ReadInteger(section, key("complete"), 0);
        item->End = ParseStoredDate(Ini.ReadString(section, key("end"), {}), Today);
        Items.Add(std::move(item));
    }
}

void WriteTodoItems(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo5> &Items)
{
    const QString section = QStringLiteral("todo");
    // As the whole section goes, a key in it that this writer does not know is lost on saving.
    Ini.EraseSection(section);
    Ini.WriteInteger(section, kCount, Items.GetCount());
    for (int i = 0; i < Items.GetCount(); ++i) {
        const TFTPSiteInfo5 &item = *Items.GetItem(i);
        const TRecordKeys key("todo", i);
        Ini.WriteString(section, key("name"), item.Name);
        Ini.WriteString(section, key("file"), item.File);
        Ini.WriteString(section, key("project"), item.Project);
        Ini.WriteString(section, key("prority"), item.Priority);
        Ini.WriteString(section, key("status"), item.Status);
        Ini.WriteString(section, key("notes"), item.Notes);
        // The ISO form reads back on the first attempt of ParseStoredDate under any locale. An
        // invalid date becomes empty text, which the next load turns into its Today.
        Ini.WriteString(section, key("start"), item.Start.toString(Qt::ISODate));
        Ini.WriteInteger(section, key("complete"), item.Complete);
        Ini.WriteString(section, key("end"), item.End.toString(Qt::ISODate));
    }
}

// ---- mysql.ini ----------------------------------------------------------------------------------

void ReadMysqlConnections(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo7> &Connections,
                          const QString &PassPhrase)
{
    const QString section = QStringLiteral("mysql");
    Connections.Clear();
    const int count = StoredCount(Ini, section);
    for (int i = 0; i < count; ++i) {
        const TRecordKeys key("Connection", i);
        auto connection = std::make_unique<TFTPSiteInfo7>();
        connection->Name = Ini.ReadString(section, key("Name"), {});
        connection->Address = Ini.ReadString(section, key("Address"), {});
        connection->UserName = Ini.ReadString(section, key("UserName"), {});
        connection->Database = Ini.ReadString(section, key("database"), {});
        // 3306 is the standard MySQL port, taken when the key is missing.
        connection->Port = Ini.ReadInteger(section, key("port"), 3306);
        // As with the FTP sites, a failed decoding is noted in the record itself and the
        // connection is still added with its other fields.
        connection->Password = itemcipher::DecipherPassword(Ini.ReadString(section, key("Password"), {}), PassPhrase,
                                                            &connection->PasswordUnreadable);
        Connections.Add(std::move(connection));
    }
}

void WriteMysqlConnections(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo7> &Connections,
                           const QString &PassPhrase)
{
    const QString section = QStringLiteral("mysql");
    // Erasing first also removes the enciphered passwords of connections that are no longer in the
    // list.
    Ini.EraseSection(section);
    Ini.WriteInteger(section, kCount, Connections.GetCount());
    for (int i = 0; i < Connections.GetCount(); ++i) {
        const TFTPSiteInfo7 &connection = *Connections.GetItem(i);
        const TRecordKeys key("Connection", i);
        Ini.WriteString(section, key("Name"), connection.Name);
        Ini.WriteString(section, key("Address"), connection.Address);
        Ini.WriteString(section, key("UserName"), connection.UserName);
        Ini.WriteString(section, key("database"), connection.Database);
        Ini.WriteInteger(section, key("port"), connection.Port);
        // The pass phrase has to be the one later given to ReadMysqlConnections; the file holds no
        // hint of which one was used.
        Ini.WriteString(section, key("Password"), itemcipher::EncipherPassword(connection.Password, PassPhrase));
    }
}

// ---- codetemplates.ini --------------------------------------------------------------------------

void ReadCodeTemplates(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo3> &Templates)
{
    const QString section = QStringLiteral("Templates");
    Templates.Clear();
    const int count = StoredCount(Ini, section);
    // Code lines are numbered from 1; gaps are skipped, and no template has more lines than the
    // section has keys.
    const int keyCount = int(Ini.ReadSection(section).size());
    for (int i = 0; i < count; ++i) {
        const TRecordKeys key("Template", i);
        auto codeTemplate = std::make_unique<TFTPSiteInfo3>();
        codeTemplate->Name = Ini.ReadString(section, key("Name"), {});
        codeTemplate->Address = Ini.ReadString(section, key("Address"), {});
        // The search runs through all numbers up to keyCount instead of stopping at the first
        // missing one. With templcode1, templcode2 and templcode4 present, Code gets three lines
        // in that order, without a blank line for the gap.
        for (int n = 1; n <= keyCount; ++n) {
            const QString line = key("templcode") + QString::number(n);
            // Testing for the key, not for empty text, keeps blank lines of a template: a key with
            // an empty value adds an empty line, a missing key adds nothing.
            if (Ini.ValueExists(section, line))
                codeTemplate->Code << Ini.ReadString(section, line, {});
        }
        Templates.Add(std::move(codeTemplate));
    }
}

} // namespace itemfiles
