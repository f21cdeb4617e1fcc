// The item lists, the password cipher and the five item files, on files in a temporary folder.
#include "ItemCipher.h"
#include "ItemFiles.h"
#include "SiteList.h"

#include "CodePage.h"
#include "IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace itemfiles;

namespace {

// The tests that hash the phrase themselves use the raw bytes of the same constant, so both forms
// must stay equal. Latin-1 maps each byte to one character, which keeps them so.
const QString kPhrase = QLatin1String(itemcipher::kDefaultPassPhrase);

// The path hangs on the PENDREL_SOURCE_DIR environment variable. With the variable unset it starts
// at "/app/tests/items/", and the fixtures are looked for from the root of the file system.
QString Fixture(const QString &Name)
{
    return qEnvironmentVariable("PENDREL_SOURCE_DIR") + QStringLiteral("/app/tests/items/") + Name;
}

// A file that cannot be opened gives an empty array, the same answer as for an empty file.
QByteArray FileBytes(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user's locale for the length of a test.
struct TLocaleGuard {
    // Holds the default locale as it was before the guard. Members are initialised before the
    // constructor body runs, and a default-constructed QLocale copies the current default, so the
    // old value is taken before setDefault replaces it.
    QLocale Saved;
    explicit TLocaleGuard(const QLocale &Locale) { QLocale::setDefault(Locale); }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // later tests do not inherit its locale.
    ~TLocaleGuard() { QLocale::setDefault(Saved); }
};

// googletest builds a new object of this type for every test, so each test starts with an empty
// folder of its own and file names such as "ftp.ini" can be used again without clashing.
struct ItemFiles : ::testing::Test {
    QTemporaryDir Dir;
    QString Path(const char *Name) const { return Dir.filePath(QLatin1String(Name)); }
    // Writes into a fresh store and flushes it; answers the file's bytes.
    template <class Write>
    QByteArray Written(const char *Name, Write &&WriteList)
    {
        // The store works on a path in the temporary folder. The file stays there after the call,
        // which lets a test read it back later under the same name.
        TMemIniFile ini(Path(Name));
        WriteList(ini);
        // The bytes are read from the disk, not from the store, so the flush has to come first.
        ini.UpdateFile();
        return FileBytes(Path(Name));
    }
};

} // namespace

// ---- The list -----------------------------------------------------------------------------------

TEST(SiteList, OwnsItsRecordsAndFindsNamesAndAddressesIgnoringCase)
{
    // The names below hold an umlaut, and they are looked up with a German default locale in
    // force.
    TLocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
    TFTPSiteList<TFTPSiteInfo> sites;
    TFTPSiteInfo *home = sites.AddNew();
    home->Name = QStringLiteral("Home");
    home->Address = QStringLiteral("ftp.example.org");
    auto office = std::make_unique<TFTPSiteInfo>();
    office->Name = QStringLiteral("Büro");
    office->Address = QStringLiteral("127.0.0.1");
    // The plain pointer is taken before the move, because the unique_ptr is null afterwards. It
    // serves to check that the list keeps this very object and not a copy.
    TFTPSiteInfo *officeRecord = office.get();
    // Add answers the index of the new record: "Home" holds 0, so this one gets 1.
    EXPECT_EQ(sites.Add(std::move(office)), 1);
    sites.AddNew()->Name = QStringLiteral("Home"); // a second of the same name: the first wins

    EXPECT_EQ(sites.GetCount(), 3);
    EXPECT_EQ(sites.GetItem(1), officeRecord);
    // With three records the valid indexes are 0 to 2. An index just past either end gives null
    // instead of failing.
    EXPECT_EQ(sites.GetItem(3), nullptr);
    EXPECT_EQ(sites.GetItem(-1), nullptr);
    EXPECT_EQ(sites.IndexOf(officeRecord), 1);
    // Each text is looked up both as a name and as an address, and -1 means not found. "Hom" shows
    // that a beginning is not enough, "Buro" that ü and u stay different letters. The empty text
    // finds no name, since all three records have one, but matches the first empty address, at
    // index 2.
    const struct {
        const char *Text;
        int ByName;
        int ByAddress;
    } cases[] = {
        {"home", 0, -1}, {"HOME", 0, -1}, {"BÜRO", 1, -1}, {"büro", 1, -1}, {"Buro", -1, -1},
        {"FTP.Example.ORG", -1, 0}, {"127.0.0.1", -1, 1}, {"Hom", -1, -1},
        {"", -1, 2}, // the third has no address
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sites.FindByName(QString::fromUtf8(c.Text)), c.ByName) << c.Text;
        EXPECT_EQ(sites.FindByAddress(QString::fromUtf8(c.Text)), c.ByAddress) << c.Text;
    }

    // The later records move down by one: "Büro" goes from 1 to 0 and the second "Home" from 2 to
    // 1, where the search by name now finds it.
    sites.Delete(0);
    sites.Delete(7); // outside: nothing happens
    EXPECT_EQ(sites.GetCount(), 2);
    EXPECT_EQ(sites.IndexOf(officeRecord), 0);
    EXPECT_EQ(sites.FindByName(QStringLiteral("home")), 1);
    sites.Clear();
    EXPECT_EQ(sites.GetCount(), 0);
    // The pointer is only a value to search for here; the record it named must not be read after
    // Clear.
    EXPECT_EQ(sites.IndexOf(officeRecord), -1);
}

// ---- The cipher ---------------------------------------------------------------------------------

TEST(ItemCipher, KnownAnswers)
{
    // A widely used RC4 test pair, which checks the bare cipher apart from the hashing of the
    // phrase and the text encoding around it.
    EXPECT_EQ(itemcipher::Rc4("Key", "Plaintext").toHex().toUpper(), QByteArray("BBF316E8D940AF0AD3"));
    // RC4 combines the data with a key stream by exclusive or, so applying it twice with the same
    // key gives the input back. That is why one function serves both directions.
    EXPECT_EQ(itemcipher::Rc4("Key", itemcipher::Rc4("Key", "Plaintext")), QByteArray("Plaintext"));
    // Pins the SHA-1 digest of the default phrase. The digest is the RC4 key for stored passwords,
    // so another phrase would turn the passwords in existing files into something else.
    EXPECT_EQ(QCryptographicHash::hash(QByteArray(itemcipher::kDefaultPassPhrase), QCryptographicHash::Sha1).toHex(),
              QByteArray("a9af4ad2bc46e598f9672240e0b0e71a8fef40d6"));

    // The stored text is Base64 of the enciphered bytes, and RC4 keeps the length. "secret" has 6
    // bytes and gives 8 characters without padding, while "a" has 1 byte and gives 4 with two
    // padding signs. "päss" has 5 bytes in UTF-8 and so one padding sign. An empty password stays
    // an empty text.
    const struct {
        const char *Password;
        const char *Stored;
    } cases[] = {
        {"secret", "7Pr2dwEQ"},
        {"a", "/g=="},
        {"password123", "7/2ixxWSiAC4A7J="},
        {"päss", "71wxdhc="}, // written as UTF-8
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString password = QString::fromUtf8(c.Password);
        EXPECT_EQ(itemcipher::EncipherPassword(password, kPhrase), QLatin1String(c.Stored)) << c.Password;
        // Starts as true, so the check below proves that a successful call clears the flag and
        // does not merely leave it alone.
        bool unreadable = true;
        EXPECT_EQ(itemcipher::DecipherPassword(QLatin1String(c.Stored), kPhrase, &unreadable), password) << c.Password;
        EXPECT_FALSE(unreadable) << c.Password;
    }
}

TEST(ItemCipher, OlderEightBitPasswordsDamagedTextAndOtherPhrases)
{
    // The expected text further down depends on byte E4 being ä, which holds in code page 1252.
    // With another page the rest would fail for no useful reason, so the test stops here.
    ASSERT_EQ(platform::AnsiCodePage(), 1252);
    // "päss" as cp1252 bytes, as older versions stored it: not UTF-8, so read in the ANSI page.
    EXPECT_EQ(itemcipher::Rc4(QCryptographicHash::hash(QByteArray(itemcipher::kDefaultPassPhrase), QCryptographicHash::Sha1),
                              QByteArray("p\xE4ss"))
                  .toBase64(),
              QByteArray("73vmdg=="));
    // In UTF-8 the byte E4 opens a three-byte sequence, but a plain "s" follows it. The deciphered
    // bytes are therefore not valid UTF-8, and the ANSI page decides. The flag argument may be
    // left out.
    EXPECT_EQ(itemcipher::DecipherPassword(QStringLiteral("73vmdg=="), kPhrase), QStringLiteral("päss"));

    // Signs outside the Base64 alphabet, a blank inside otherwise good text, characters beyond
    // ASCII, and padding without data. Each must give an empty password and raise the flag, rather
    // than a password made from the part that could be read.
    for (const char *damaged : {"!!!", "7Pr2 dwEQ", "€€€€", "="}) {
        // Starts as false here, the reverse of the known answers test, so that the call has to set
        // it.
        bool unreadable = false;
        EXPECT_EQ(itemcipher::DecipherPassword(QString::fromUtf8(damaged), kPhrase, &unreadable), QString()) << damaged;
        EXPECT_TRUE(unreadable) << damaged;
    }

    const QString other = itemcipher::EncipherPassword(QStringLiteral("secret"), QStringLiteral("another phrase"));
    EXPECT_NE(other, QStringLiteral("7Pr2dwEQ"));
    // A wrong phrase still yields some text, since RC4 has no check of its own. The test therefore
    // asks only that the result is not the password, and says nothing about the flag.
    EXPECT_NE(itemcipher::DecipherPassword(other, kPhrase), QStringLiteral("secret"));
    EXPECT_EQ(itemcipher::DecipherPassword(other, QStringLiteral("another phrase")), QStringLiteral("secret"));
}

// ---- The files ----------------------------------------------------------------------------------

TEST_F(ItemFiles, EachFileIsWrittenInItsShapeAndReadsBack)
{
    // The lists filled here serve twice: they are written and compared byte for byte with the
    // fixtures, then compared field by field with what the readers return. The byte comparison
    // also covers the order of the keys and the line breaks.
    TFTPSiteList<TFTPSiteInfo> sites;
    {
        TFTPSiteInfo *site = sites.AddNew();
        *site = {QStringLiteral("ftp.example.org"), QStringLiteral("Home"), QStringLiteral("joe"), QStringLiteral("secret"),
                 QStringLiteral("/www"), QStringLiteral("21"), true, false, false};
        // The second record leaves user, password and folder empty, so the fixture also settles
        // how empty values are written.
        site = sites.AddNew();
        *site = {QStringLiteral("127.0.0.1"), QStringLiteral("Shop"), {}, {}, {}, QStringLiteral("2121"), false, true, false};
    }
    EXPECT_EQ(Written("ftp.ini", [&](TCustomIniFile &ini) { WriteFtpSites(ini, sites, kPhrase); }),
              FileBytes(Fixture(QStringLiteral("ftp.ini"))));

    TFTPSiteList<TFTPSiteInfo2> projects;
    *projects.AddNew() = {QStringLiteral("/home/joe/blog"), QStringLiteral("Blog"), QStringLiteral("/www/blog"),
                          QStringLiteral("http://example.org/blog/"), 0};
    *projects.AddNew() = {QStringLiteral("/home/joe/local"), QStringLiteral("Local"), {}, {}, -1};
    EXPECT_EQ(Written("projects.ini", [&](TCustomIniFile &ini) { WriteProjects(ini, projects); }),
              FileBytes(Fixture(QStringLiteral("projects.ini"))));

    TFTPSiteList<TFTPSiteInfo5> todo;
    *todo.AddNew() = {QStringLiteral("/home/joe/blog/login.php"), QStringLiteral("Fix login"), QStringLiteral("Blog"),
                      QStringLiteral("High"), QStringLiteral("Open"), QStringLiteral("after the release"), 40,
                      QDate(2024, 12, 16), QDate(2025, 1, 31)};
    EXPECT_EQ(Written("todo.ini", [&](TCustomIniFile &ini) { WriteTodoItems(ini, todo); }),
              FileBytes(Fixture(QStringLiteral("todo.ini"))));

    TFTPSiteList<TFTPSiteInfo7> connections;
    *connections.AddNew() = {QStringLiteral("127.0.0.1"), QStringLiteral("Local"), QStringLiteral("root"),
                             QStringLiteral("password123"), QStringLiteral("blog"), 3306, false};
    *connections.AddNew() = {QStringLiteral("localhost"), QStringLiteral("Spare"), {}, {}, {}, 3307, false};
    EXPECT_EQ(Written("mysql.ini", [&](TCustomIniFile &ini) { WriteMysqlConnections(ini, connections, kPhrase); }),
              FileBytes(Fixture(QStringLiteral("mysql.ini"))));

    // What was written reads back field for field.
    const TMemIniFile ftp(Path("ftp.ini")), project(Path("projects.ini")), todoFile(Path("todo.ini")),
        mysql(Path("mysql.ini"));
    // The readers get new stores opened on the files that Written left behind, so the values
    // really come from the disk.
    TFTPSiteList<TFTPSiteInfo> sitesBack;
    ReadFtpSites(ftp, sitesBack, kPhrase);
    // This must be an ASSERT: GetItem answers null for an index outside the list, and the loop
    // below dereferences its result.
    ASSERT_EQ(sitesBack.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TFTPSiteInfo &a = *sites.GetItem(i), &b = *sitesBack.GetItem(i);
        // Tying the fields compares them all in one step. The last flag of the record is not part
        // of the comparison.
        EXPECT_EQ(std::tie(a.Address, a.Name, a.UserName, a.Password, a.RootDir, a.Port, a.Passive, a.TransferAscii),
                  std::tie(b.Address, b.Name, b.UserName, b.Password, b.RootDir, b.Port, b.Passive, b.TransferAscii))
            << i;
    }
    TFTPSiteList<TFTPSiteInfo2> projectsBack;
    ReadProjects(project, projectsBack);
    ASSERT_EQ(projectsBack.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TFTPSiteInfo2 &a = *projects.GetItem(i), &b = *projectsBack.GetItem(i);
        EXPECT_EQ(std::tie(a.Address, a.Name, a.RemoteFolder, a.RemoteUrl, a.Server),
                  std::tie(b.Address, b.Name, b.RemoteFolder, b.RemoteUrl, b.Server))
            << i;
    }
    TFTPSiteList<TFTPSiteInfo5> todoBack;
    // The fallback date differs from both dates of the record, so a date that could not be read
    // would show up as 2000-01-01.
    ReadTodoItems(todoFile, todoBack, QDate(2000, 1, 1));
    ASSERT_EQ(todoBack.GetCount(), 1);
    {
        const TFTPSiteInfo5 &a = *todo.GetItem(0), &b = *todoBack.GetItem(0);
        EXPECT_EQ(std::tie(a.File, a.Name, a.Project, a.Priority, a.Status, a.Notes, a.Complete, a.Start, a.End),
                  std::tie(b.File, b.Name, b.Project, b.Priority, b.Status, b.Notes, b.Complete, b.Start, b.End));
    }
    TFTPSiteList<TFTPSiteInfo7> connectionsBack;
    ReadMysqlConnections(mysql, connectionsBack, kPhrase);
    ASSERT_EQ(connectionsBack.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TFTPSiteInfo7 &a = *connections.GetItem(i), &b = *connectionsBack.GetItem(i);
        EXPECT_EQ(std::tie(a.Address, a.Name, a.UserName, a.Password, a.Database, a.Port),
                  std::tie(b.Address, b.Name, b.UserName, b.Password, b.Database, b.Port))
            << i;
    }

    // Code templates: lines in the order of their numbers, whatever the order of the keys;
    // records beyond Count are not read.
    const TMemIniFile templatesFile(Fixture(QStringLiteral("codetemplates.ini")));
    TFTPSiteList<TFTPSiteInfo3> templates;
    ReadCodeTemplates(templatesFile, templates);
    ASSERT_EQ(templates.GetCount(), 2);
    EXPECT_EQ(templates.GetItem(0)->Name, QStringLiteral("fe"));
    EXPECT_EQ(templates.GetItem(0)->Address, QStringLiteral("foreach loop"));
    EXPECT_EQ(templates.GetItem(0)->Code, (QStringList{QStringLiteral("foreach ($items as $item) {"),
                                                       QStringLiteral("|"), QStringLiteral("}")}));
    // Numbers 1 and 3 without 2 give two lines.
    EXPECT_EQ(templates.GetItem(1)->Code, (QStringList{QStringLiteral("switch ($value) {"), QStringLiteral("}")}));
}

TEST_F(ItemFiles, FilesOfOlderVersionsRead)
{
    // Needed before the to-do list is read, because its dates are interpreted by the default
    // locale.
    TLocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
    // A fixed day stands in for the current one, so the fallback can be tested exactly on whatever
    // day the test runs.
    const QDate today(2026, 3, 1);
    // CR LF line breaks, 8-bit text, dates in the locale's short format, missing keys.
    TFTPSiteList<TFTPSiteInfo> sites;
    // The temporary store lives until the end of the whole statement, so it outlasts the reading.
    ReadFtpSites(TMemIniFile(Fixture(QStringLiteral("legacy/ftp.ini"))), sites, kPhrase);
    ASSERT_EQ(sites.GetCount(), 2) << "records beyond Count are not read";
    EXPECT_EQ(sites.GetItem(0)->Password, QStringLiteral("secret"));
    EXPECT_TRUE(sites.GetItem(0)->Passive);
    EXPECT_FALSE(sites.GetItem(0)->TransferAscii);
    EXPECT_EQ(sites.GetItem(1)->Name, QStringLiteral("Büro"));
    EXPECT_EQ(sites.GetItem(1)->Password, QStringLiteral("päss"));
    EXPECT_FALSE(sites.GetItem(1)->Passive);
    EXPECT_TRUE(sites.GetItem(1)->TransferAscii) << "any non-zero integer is true";
    // QString compares a null and an empty string as equal, so this accepts either for the absent
    // user name.
    EXPECT_EQ(sites.GetItem(1)->UserName, QString());

    TFTPSiteList<TFTPSiteInfo5> todo;
    ReadTodoItems(TMemIniFile(Fixture(QStringLiteral("legacy/todo.ini"))), todo, today);
    ASSERT_EQ(todo.GetCount(), 2);
    EXPECT_EQ(todo.GetItem(0)->File, QStringLiteral("C:\\blog\\login.php"));
    EXPECT_EQ(todo.GetItem(0)->Priority, QStringLiteral("High"));
    EXPECT_EQ(todo.GetItem(0)->Complete, 40);
    EXPECT_EQ(todo.GetItem(0)->Start, QDate(2024, 12, 16));
    EXPECT_EQ(todo.GetItem(0)->End, QDate(2025, 1, 31));
    EXPECT_EQ(todo.GetItem(1)->Start, today) << "not a date";
    EXPECT_EQ(todo.GetItem(1)->End, today) << "missing";
    EXPECT_EQ(todo.GetItem(1)->Complete, 0);

    TFTPSiteList<TFTPSiteInfo7> connections;
    ReadMysqlConnections(TMemIniFile(Fixture(QStringLiteral("legacy/mysql.ini"))), connections, kPhrase);
    ASSERT_EQ(connections.GetCount(), 1);
    EXPECT_EQ(connections.GetItem(0)->Password, QStringLiteral("password123"));
    EXPECT_EQ(connections.GetItem(0)->Port, 3306);

    TFTPSiteList<TFTPSiteInfo2> projects;
    ReadProjects(TMemIniFile(Fixture(QStringLiteral("legacy/projects.ini"))), projects);
    ASSERT_EQ(projects.GetCount(), 1);
    EXPECT_EQ(projects.GetItem(0)->Server, -1) << "no server key: no site";
    EXPECT_EQ(projects.GetItem(0)->RemoteUrl, QStringLiteral("http://example.org/blog/"));
}

TEST_F(ItemFiles, StoredDatesReadAsIsoThenInTheLocaleElseToday)
{
    const QDate today(2026, 3, 1);
    // The ISO form is tried first, so "2024-12-16" reads the same in both locales. "16.12.2024" is
    // a date in German but not in US English, where today is given. A year of two digits falls in
    // the 1900s: "16.12.24" is 1924. "2024-02-30" has the ISO shape but names no real day, so it
    // also ends as today.
    const struct {
        const char *Locale;
        const char *Text;
        QDate Expected;
    } cases[] = {
        {"de_DE", "2024-12-16", QDate(2024, 12, 16)}, {"de_DE", "16.12.2024", QDate(2024, 12, 16)},
        {"de_DE", "16.12.24", QDate(1924, 12, 16)},   {"en_US", "12/16/2024", QDate(2024, 12, 16)},
        {"en_US", "2024-12-16", QDate(2024, 12, 16)}, {"en_US", "16.12.2024", today},
        {"de_DE", "garbage", today},                  {"de_DE", "", today},
        {"de_DE", "2024-02-30", today},
    };
    for (const auto &c : cases) {
        // Made anew inside the loop, so the previous locale is back before the next case sets its
        // own.
        TLocaleGuard locale{QLocale(QLatin1String(c.Locale))};
        EXPECT_EQ(ParseStoredDate(QLatin1String(c.Text), today), c.Expected) << c.Locale << " " << c.Text;
    }
}

TEST_F(ItemFiles, MissingFileGivesAnEmptyListAndDamagedCountsStayBounded)
{
    TFTPSiteList<TFTPSiteInfo> sites;
    // The list starts with one record, so the count of 0 below shows that the reader empties the
    // list first, even when there is no file.
    sites.AddNew();
    ReadFtpSites(TMemIniFile(Path("missing.ini")), sites, kPhrase);
    EXPECT_EQ(sites.GetCount(), 0);

    QFile file(Path("huge.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The count is the largest 32-bit integer, while the section has data for one record. A reader
    // that took the count at its word would try to create over two billion records.
    file.write("[Projects]\nCount=2147483647\nProject0.Name=Only\n");
    file.close();
    TFTPSiteList<TFTPSiteInfo2> projects;
    ReadProjects(TMemIniFile(Path("huge.ini")), projects);
    // The section holds two keys, Count and one name, and the list may not grow beyond that
    // number.
    EXPECT_LE(projects.GetCount(), 2);
    EXPECT_EQ(projects.GetItem(0)->Name, QStringLiteral("Only"));
}

TEST_F(ItemFiles, SaversRewriteTheSectionSoDeletedRecordsAndInjectedLinesLeaveNothing)
{
    TFTPSiteList<TFTPSiteInfo> sites;
    for (const char *name : {"One", "Two", "Three"}) {
        TFTPSiteInfo *site = sites.AddNew();
        site->Name = QLatin1String(name);
        site->Password = QStringLiteral("same");
    }
    // One store is used for all three writes, so keys of an earlier write are still in memory when
    // the next one starts. That is what makes the checks for leftovers meaningful.
    TMemIniFile ini(Path("ftp.ini"), true);
    WriteFtpSites(ini, sites, kPhrase);
    ini.UpdateFile();
    // The same password stores the same text: every record starts a fresh cipher.
    EXPECT_EQ(ini.ReadString(QStringLiteral("SITES"), QStringLiteral("Site0.Password"), {}),
              ini.ReadString(QStringLiteral("SITES"), QStringLiteral("Site2.Password"), {}));

    sites.Delete(2);
    // The store still holds the Site2 keys of "Three". Setting only the keys of the two remaining
    // records would leave them in the file, so the writer has to clear the section first.
    WriteFtpSites(ini, sites, kPhrase);
    ini.UpdateFile();
    const QByteArray bytes = FileBytes(Path("ftp.ini"));
    EXPECT_TRUE(bytes.contains("Count=2\n"));
    EXPECT_FALSE(bytes.contains("Site2.")) << bytes.toStdString();

    // A name holding line breaks cannot start keys or sections of its own.
    sites.Clear();
    // Written as it stands, this name would open a second SITES section with a count of 99. Each
    // CR LF pair must come out as one blank, which gives "Evil [SITES] Count=99" on a single line.
    sites.AddNew()->Name = QStringLiteral("Evil\r\n[SITES]\r\nCount=99");
    WriteFtpSites(ini, sites, kPhrase);
    ini.UpdateFile();
    TFTPSiteList<TFTPSiteInfo> back;
    ReadFtpSites(TMemIniFile(Path("ftp.ini")), back, kPhrase);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetItem(0)->Name, QStringLiteral("Evil [SITES] Count=99"));
    // Read from the disk through a new store: the count is that of the one real record, not the 99
    // from the name.
    EXPECT_EQ(TMemIniFile(Path("ftp.ini")).ReadInteger(QStringLiteral("SITES"), QStringLiteral("Count"), 0), 1);
    EXPECT_EQ(TMemIniFile(Path("ftp.ini")).ReadSections(), QStringList{QStringLiteral("SITES")});
}
