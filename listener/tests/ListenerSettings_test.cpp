// The listener's settings file: what each key reads as, what is written back when reading, and
// the form every key is written in. The files are real files in a temporary folder, read back
// through the same INI rules a user's editor would see.

#include "CodePage.h"
#include "ConversionCodePage.h"
#include "IniFile.h"
#include "ProgramFolders.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace listener;

namespace {

// Runs one function, LoadSaveSettingsIn, in both directions: its fourth argument is true to read
// the file into the two structures and false to write them out. A typical test puts bytes down
// with WriteAll, goes through Load, then compares the structures with the result and the file with
// Key, because a read may also change the file. The fixture supplies a path in a temporary folder
// that lives as long as the test. Some state outlasts a test: the conversion code page, the ANSI
// code page, the program name and the program folders belong to the process. The profile test
// needs no files and works only on paths.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives an empty array, the same as an empty file, so a caller
    // has to check the content and not just the absence of an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper: the
// calling test records the failure and carries on. The bytes reach the disk when the local QFile
// closes at the end, so the next reader sees them complete.
void WriteAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The value of a key in the file as another reader sees it; none when the key is absent.
std::optional<QString> Key(const QString &fileName, const char *key)
{
    TIniFile ini(fileName);
    // ValueExists is asked first because ReadString would return the same empty string for an
    // absent key and for one with no value. After a first read, "siteclass" is present but empty,
    // while "codepage" is absent and gives nullopt.
    if (!ini.ValueExists(QStringLiteral("init"), QLatin1String(key)))
        return std::nullopt;
    return ini.ReadString(QStringLiteral("init"), QLatin1String(key), QString());
}

struct Loaded {
    ListenerSettings Settings;
    GeneralSettings General;
};

// Reads with fresh structures, so nothing carries over from an earlier case. Failure is reported
// with EXPECT and the structures are still returned, which lets the caller's checks run too.
// Reading may rewrite the file, so look at the file's keys after this call.
Loaded Load(const QString &fileName)
{
    Loaded loaded;
    QString error;
    EXPECT_TRUE(LoadSaveSettingsIn(fileName, loaded.Settings, loaded.General, true, &error)) << error.toStdString();
    return loaded;
}

class SettingsFileTest : public ::testing::Test {
protected:
    // Only the path is made here, not the file. GoogleTest builds a new fixture for each test, so
    // the folder starts empty and is removed with the fixture.
    QString File() const { return Folder.filePath(QStringLiteral("Harwick.ini")); }
    QTemporaryDir Folder;
};

} // namespace

TEST_F(SettingsFileTest, AMissingFileReadsAsTheDefaultsAndGetsEveryKeyButTheCodePage)
{
    // The starting values differ on purpose from what is expected below. Without that, a read that
    // left a field untouched could still pass.
    ListenerSettings settings;
    settings.AcceptWait = 10000;
    settings.Port = 1;
    settings.Address = QStringLiteral("10.1.1.1");
    GeneralSettings general;
    general.SiteClass = QUuid::createUuid();
    general.LastCheck = 77;
    ASSERT_TRUE(LoadSaveSettingsIn(File(), settings, general, true));

    EXPECT_EQ(settings.Port, 7869);
    EXPECT_EQ(settings.Timeout, 30000);
    EXPECT_EQ(settings.AcceptWait, 10) << "reading sets the accept wait";
    EXPECT_EQ(settings.Address, "127.0.0.1") << "only this machine by default";
    EXPECT_TRUE(settings.BreakOnLoad);
    EXPECT_TRUE(settings.BreakOnFinish);
    EXPECT_TRUE(general.SiteClass.isNull());
    EXPECT_FALSE(general.DisableCheckUpdates);
    EXPECT_EQ(general.LastCheck, 0);
    // Compared with the function and not with a number, since the default depends on the locale
    // the tests run in.
    EXPECT_EQ(general.CodePage, DefaultConversionCodePage());

    const struct {
        const char *key;
        const char *value;
    } written[] = {{"port", "7869"},        {"timeout", "30000"},     {"address", "127.0.0.1"},
                   {"siteclass", ""},       {"breakonload", "1"},     {"breakonfinish", "1"},
                   {"disable_check_updates", "0"}, {"lastchk", "0"}};
    for (const auto &w : written) {
        SCOPED_TRACE(w.key);
        EXPECT_EQ(Key(File(), w.key), std::optional<QString>(QLatin1String(w.value)));
    }
    EXPECT_EQ(Key(File(), "codepage"), std::nullopt) << "the code page is never written back when reading";
}

// A case holds one line of input and what must come of it in memory and in the file. Ports are
// valid from 1 to 65535, so 65536 falls back to 7869 and is rewritten. A negative flag takes its
// own key's default: -1 turns "breakonload" into 1 but "disable_check_updates" into 0. Not all odd
// values are corrected: "breakonfinish=2" counts as true and stays 2, and a class that cannot be
// used reads as null while its text stays as it was.
TEST_F(SettingsFileTest, ValuesOutOfRangeTakeTheDefaultAndAreCorrectedInTheFile)
{
    const struct {
        const char *line;     // what the file holds
        const char *key;      // the key checked afterwards
        const char *written;  // its value in the file after reading
        std::function<bool(const Loaded &)> check;
    } cases[] = {
        {"port=0", "port", "7869", [](const Loaded &l) { return l.Settings.Port == 7869; }},
        {"port=-1", "port", "7869", [](const Loaded &l) { return l.Settings.Port == 7869; }},
        {"port=-5", "port", "7869", [](const Loaded &l) { return l.Settings.Port == 7869; }},
        {"port=70000", "port", "7869", [](const Loaded &l) { return l.Settings.Port == 7869; }},
        {"port=65536", "port", "7869", [](const Loaded &l) { return l.Settings.Port == 7869; }},
        {"port=seven", "port", "7869", [](const Loaded &l) { return l.Settings.Port == 7869; }},
        {"port=65535", "port", "65535", [](const Loaded &l) { return l.Settings.Port == 65535; }},
        {"port=1", "port", "1", [](const Loaded &l) { return l.Settings.Port == 1; }},
        {"timeout=0", "timeout", "30000", [](const Loaded &l) { return l.Settings.Timeout == 30000; }},
        {"timeout=-20", "timeout", "30000", [](const Loaded &l) { return l.Settings.Timeout == 30000; }},
        {"timeout=1500", "timeout", "1500", [](const Loaded &l) { return l.Settings.Timeout == 1500; }},
        {"address=*", "address", "*", [](const Loaded &l) { return l.Settings.Address.isEmpty(); }},
        {"address=localhost", "address", "localhost",
         [](const Loaded &l) { return l.Settings.Address == "localhost"; }},
        {"siteclass=not a class", "siteclass", "not a class",
         [](const Loaded &l) { return l.General.SiteClass.isNull(); }},
        {"siteclass=12345678-1234-1234-1234-123456789abc", "siteclass", "12345678-1234-1234-1234-123456789abc",
         [](const Loaded &l) { return l.General.SiteClass.isNull(); }},
        {"siteclass={12345678-1234-1234-1234-123456789ABC}", "siteclass", "{12345678-1234-1234-1234-123456789ABC}",
         [](const Loaded &l) {
             // The file has capitals and the expected class small letters; QUuid compares the
             // value, so the case of the digits does not matter.
             return l.General.SiteClass == QUuid::fromString(QLatin1String("{12345678-1234-1234-1234-123456789abc}"));
         }},
        {"breakonload=-1", "breakonload", "1", [](const Loaded &l) { return l.Settings.BreakOnLoad; }},
        {"breakonload=0", "breakonload", "0", [](const Loaded &l) { return !l.Settings.BreakOnLoad; }},
        {"breakonfinish=0", "breakonfinish", "0", [](const Loaded &l) { return !l.Settings.BreakOnFinish; }},
        {"breakonfinish=2", "breakonfinish", "2", [](const Loaded &l) { return l.Settings.BreakOnFinish; }},
        {"disable_check_updates=-1", "disable_check_updates", "0",
         [](const Loaded &l) { return !l.General.DisableCheckUpdates; }},
        {"disable_check_updates=1", "disable_check_updates", "1",
         [](const Loaded &l) { return l.General.DisableCheckUpdates; }},
        {"lastchk=-1", "lastchk", "0", [](const Loaded &l) { return l.General.LastCheck == 0; }},
        {"lastchk=46000", "lastchk", "46000", [](const Loaded &l) { return l.General.LastCheck == 46000; }},
        {"PORT=4321", "port", "4321", [](const Loaded &l) { return l.Settings.Port == 4321; }},
        {"Address=*", "ADDRESS", "*", [](const Loaded &l) { return l.Settings.Address.isEmpty(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The section is written as [INIT] while the reader and Key use "init", so all the cases
        // also depend on section names ignoring case. Starting from a QByteArray makes the plus
        // signs join text, as two plain C strings cannot be added.
        WriteAll(File(), QByteArray("[INIT]\n") + c.line + "\n");
        // Loading has to come before Key, because it is the load that corrects the file.
        const Loaded loaded = Load(File());
        EXPECT_TRUE(c.check(loaded));
        EXPECT_EQ(Key(File(), c.key), std::optional<QString>(QLatin1String(c.written)));
    }
}

// The old file has one key to replace, one unknown key, a comment and a foreign section. Port 1
// must become 9000, and the rest must survive the write.
TEST_F(SettingsFileTest, WritingPutsEveryKeyInItsFormAndKeepsWhatItDoesNotKnow)
{
    WriteAll(File(), "; the user's note\n[init]\nport=1\nfavourite=blue\n[other]\nx=1\n");
    ListenerSettings settings;
    settings.Port = 9000;
    settings.Timeout = 4500;
    // An empty address in memory stands for "*" in the file, and the read further down has to turn
    // it back into an empty string.
    settings.Address.clear(); // all addresses
    settings.BreakOnLoad = false;
    settings.BreakOnFinish = true;
    GeneralSettings general;
    // Writing stores the code page, whereas reading leaves that key alone, so "codepage" is
    // expected in the table below.
    general.CodePage = 1251;
    general.DisableCheckUpdates = true;
    general.LastCheck = 46000;
    ASSERT_TRUE(LoadSaveSettingsIn(File(), settings, general, false));

    const struct {
        const char *key;
        const char *value;
    } expected[] = {{"port", "9000"},
                    {"timeout", "4500"},
                    {"address", "*"},
                    {"siteclass", "{00000000-0000-0000-0000-000000000000}"},
                    {"breakonload", "0"},
                    {"breakonfinish", "1"},
                    {"disable_check_updates", "1"},
                    {"lastchk", "46000"},
                    {"codepage", "1251"},
                    {"favourite", "blue"}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(Key(File(), e.key), std::optional<QString>(QLatin1String(e.value)));
    }
    const QByteArray bytes = ReadAll(File());
    EXPECT_TRUE(bytes.startsWith("; the user's note\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("[other]\nx=1")) << bytes.constData();

    // A class is written braced, and what is written reads back the same.
    general.SiteClass = QUuid::fromString(QLatin1String("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"));
    ASSERT_TRUE(LoadSaveSettingsIn(File(), settings, general, false));
    // The digits were given in small letters and are expected in capitals, so the exact text
    // matters here and not only the class it stands for.
    EXPECT_EQ(Key(File(), "siteclass"), std::optional<QString>("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    const Loaded back = Load(File());
    // The listener's fields are compared one by one and AcceptWait is left out, since a read sets
    // it to 10 whatever was in memory at the write.
    EXPECT_EQ(back.Settings.Port, settings.Port);
    EXPECT_EQ(back.Settings.Timeout, settings.Timeout);
    EXPECT_EQ(back.Settings.Address, settings.Address);
    EXPECT_EQ(back.Settings.BreakOnLoad, settings.BreakOnLoad);
    EXPECT_EQ(back.Settings.BreakOnFinish, settings.BreakOnFinish);
    EXPECT_EQ(back.General, general);
}

TEST_F(SettingsFileTest, TheCodePageOfTheFileBecomesTheConversionCodePage)
{
    WriteAll(File(), "[init]\ncodepage=1251\n");
    // Loading does more than fill the structure: it also sets the conversion code page of the
    // whole process, which the next line reads back.
    EXPECT_EQ(Load(File()).General.CodePage, 1251);
    EXPECT_EQ(ConversionCodePage(), 1251);

    // A page we cannot convert counts as absent: the default, and the file keeps what it had.
    for (const char *value : {"12345", "0", "-1", "many"}) {
        SCOPED_TRACE(value);
        WriteAll(File(), QByteArray("[init]\ncodepage=") + value + "\n");
        // The first bad value meets a process still set to 1251, so this shows that a bad page
        // resets the conversion page and does not just leave the previous one in force.
        EXPECT_EQ(Load(File()).General.CodePage, DefaultConversionCodePage());
        EXPECT_EQ(ConversionCodePage(), DefaultConversionCodePage());
        // Unlike a bad port, the bad text is not replaced by the default.
        EXPECT_EQ(Key(File(), "codepage"), std::optional<QString>(QLatin1String(value)));
    }
}

TEST_F(SettingsFileTest, TheDefaultCodePageFollowsTheLocaleCharacterSet)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; isNull at the end relies on that to put back the right state. The checks between
    // are EXPECTs, which do not leave the test, so the restore is reached even when one fails.
    const QByteArray saved = qgetenv("LC_ALL");
    // Set before the UTF-8 check, so that a result of CP_UTF8 proves the locale wins over this
    // setting.
    platform::SetAnsiCodePage(1250);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(DefaultConversionCodePage(), platform::CP_UTF8);
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(DefaultConversionCodePage(), 1250) << "not UTF-8: the platform's ANSI code page setting";
    platform::SetAnsiCodePage(1252);
    // The second value shows that the default is worked out again on each call and not kept from
    // the first.
    EXPECT_EQ(DefaultConversionCodePage(), 1252);
    if (saved.isNull())
        ::unsetenv("LC_ALL");
    else
        ::setenv("LC_ALL", saved.constData(), 1);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenStillReadsAsTheDefaults)
{
    // A folder where the file should be: nothing can replace it.
    ASSERT_TRUE(QDir(Folder.path()).mkdir(QStringLiteral("Harwick.ini")));
    ListenerSettings settings;
    settings.Port = 1;
    GeneralSettings general;
    QString error;
    // The result is false because the defaults could not be written back, yet the structure is
    // filled: Port goes from 1 to 7869. A caller can go on with the settings after a failed read.
    EXPECT_FALSE(LoadSaveSettingsIn(File(), settings, general, true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(settings.Port, 7869);
    EXPECT_FALSE(LoadSaveSettingsIn(File(), settings, general, false, &error));
}

TEST(ListenerProfile, TheListenerHasAProfileOfItsOwnNamedAfterIt)
{
    // The environment is passed in as an object, so the real variables of the process are neither
    // read nor changed. The steps climb in priority: the XDG folder plus the program name in small
    // letters, then the program's own variable, then the --profile argument.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/xdg"));
    // Another program's variable, present from the start, so the first result also shows that the
    // listener ignores it.
    env.insert(QStringLiteral("PENDREL_PROFILE"), QStringLiteral("/p/editor"));
    EXPECT_EQ(platform::ResolveProfileFolder({"Harwick"}, env, QLatin1String(kListenerProgramName)), "/xdg/harwick");
    env.insert(QStringLiteral("HARWICK_PROFILE"), QStringLiteral("/p/listener"));
    EXPECT_EQ(platform::ResolveProfileFolder({"Harwick"}, env, QLatin1String(kListenerProgramName)), "/p/listener");
    EXPECT_EQ(platform::ResolveProfileFolder({"Harwick", "--profile", "/p/arg"}, env,
                                             QLatin1String(kListenerProgramName)),
              "/p/arg");
    EXPECT_EQ(platform::ResolveProfileFolder({"Pendrel"}, env, QStringLiteral("Pendrel")), "/p/editor");

    // The files are named after the program, in its profile.
    platform::SetProgramName(QLatin1String(kListenerProgramName));
    // SettingsFilePath takes no folder or name, it joins the ones set here for the process; only
    // the extension can be passed, with .ini as the default.
    platform::SetProgramFolders({QStringLiteral("/p/listener"), QStringLiteral("/d")});
    EXPECT_EQ(SettingsFilePath(), "/p/listener/Harwick.ini");
    EXPECT_EQ(SettingsFilePath(QStringLiteral(".log")), "/p/listener/Harwick.log");
}
