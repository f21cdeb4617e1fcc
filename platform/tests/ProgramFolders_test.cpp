/*
 * Checks where the program keeps its files at start-up: a profile folder the user may change and a
 * data folder with the shipped files. Set-up takes the profile switch out of the arguments,
 * settles both folders, copies the shipped files the profile lacks and stores the folders for
 * later lookups. Arguments and environment are passed in, so the tests replace both without
 * touching the real ones. File work is done in temporary folders, which vanish with the objects
 * that own them.
 */
#include "AtomicFile.h"
#include "ProgramFolders.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

namespace {

// Starts from an empty environment, so variables of the machine running the tests cannot change a
// result. A name left out is truly unset.
QProcessEnvironment Env(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : values)
        env.insert(name, value);
    return env;
}

} // namespace

TEST(ProgramFolders, ProfileComesFromArgumentThenEnvironmentThenConfigHome)
{
    // A relative switch value is resolved against the current folder, so its expected path has to
    // be built at run time.
    const QString cwd = QDir::currentPath();
    struct Case {
        const char *what;
        QStringList arguments;
        QProcessEnvironment env;
        // The first source that applies wins: switch, profile variable, configuration home, then
        // .config under HOME. The last two get a "pendrel" folder added and the first two are
        // taken as they are, less a trailing slash: "/p/eq/" becomes "/p/eq".
        QString expected;
    } cases[] = {
        {"argument wins", {"Pendrel", "--profile", "/p/arg", "file.php"},
         Env({{"PENDREL_PROFILE", "/p/env"}, {"XDG_CONFIG_HOME", "/xdg"}}), "/p/arg"},
        {"argument with =", {"Pendrel", "--profile=/p/eq/"}, Env({{"PENDREL_PROFILE", "/p/env"}}), "/p/eq"},
        {"relative argument", {"Pendrel", "--profile", "rel"}, Env({}), cwd + "/rel"},
        {"environment", {"Pendrel", "file.php"}, Env({{"PENDREL_PROFILE", "/p/env"}, {"XDG_CONFIG_HOME", "/xdg"}}),
         "/p/env"},
        {"config home", {"Pendrel"}, Env({{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}), "/xdg/pendrel"},
        {"relative config home is ignored", {"Pendrel"}, Env({{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "/home/u"}}),
         "/home/u/.config/pendrel"},
        {"home only", {"Pendrel"}, Env({{"HOME", "/home/u"}}), "/home/u/.config/pendrel"},
        {"a file named like the switch is not it", {"Pendrel", "--profiles"}, Env({{"HOME", "/h"}}),
         "/h/.config/pendrel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResolveProfileFolder(c.arguments, c.env), c.expected);
    }

    QStringList arguments{"Pendrel", "--profile", "/p", "file.php", "r"};
    // Takes the switch and its value out of the list, so that "/p" is not later opened as a file.
    EXPECT_EQ(TakeProfileArgument(arguments), "/p");
    EXPECT_EQ(arguments, QStringList({"Pendrel", "file.php", "r"})) << "the file arguments keep their places";
}

TEST(ProgramFolders, DataFolderBesideTheProgramElseInTheSourceTree)
{
    QTemporaryDir bin, source;
    QDir(source.path()).mkpath("data");
    const auto env = Env({{"PENDREL_SOURCE_DIR", qPrintable(source.path())}});
    // The program's folder has no "data" yet, so the source tree is used. Once that folder is made
    // below, it wins although the variable is still set.
    EXPECT_EQ(ResolveDataFolder(bin.path(), env), source.path() + "/data");
    QDir(bin.path()).mkpath("data");
    EXPECT_EQ(ResolveDataFolder(bin.path(), env), bin.path() + "/data");
}

TEST(ProgramFolders, StartUpCopiesOnlyTheShippedFilesTheProfileLacks)
{
    QTemporaryDir bin, home;
    const QString data = bin.path() + "/data";
    const QString profile = home.path() + "/profile";
    QDir().mkpath(data + "/templ/sub");
    WriteFileAtomically(data + "/123.lxl", "shipped lexers");
    WriteFileAtomically(data + "/phphints.dat", "shipped hints");
    WriteFileAtomically(data + "/templ/php.php", "<?php");
    // Shipped read-only on purpose: a copy that kept mode 0444 could not be edited by the user,
    // and the mode check below would fail.
    WriteFileAtomically(data + "/templ/sub/deep.txt", "deep", 0444);
    // The profile already has "templ" with one of its files. Copying must therefore go file by
    // file and into subfolders, not skip a folder because it exists.
    QDir().mkpath(profile + "/templ");
    WriteFileAtomically(profile + "/123.lxl", "the user's lexers");
    WriteFileAtomically(profile + "/templ/php.php", "user template");

    QStringList arguments{"Pendrel", "--profile", profile, "x.php"};
    const TCopyReport report = SetUpProgramFolders(arguments, bin.path(), Env({}));
    // Names are relative to the data folder. Of four shipped files the profile has two, so the
    // other two are reported.
    EXPECT_EQ(report.Copied, QStringList({"phphints.dat", "templ/sub/deep.txt"}));
    EXPECT_TRUE(report.Errors.isEmpty()) << report.Errors.join('\n').toStdString();
    EXPECT_EQ(arguments, QStringList({"Pendrel", "x.php"}));
    EXPECT_EQ(ReadWholeFile(profile + "/123.lxl"), "the user's lexers");
    EXPECT_EQ(ReadWholeFile(profile + "/templ/php.php"), "user template");
    EXPECT_EQ(ReadWholeFile(profile + "/templ/sub/deep.txt"), "deep");
    struct stat st {};
    ::stat(QFile::encodeName(profile + "/templ/sub/deep.txt").constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the user may change the copy";

    // These lookups take no arguments and answer from what the set-up call stored, so they must
    // come after it.
    EXPECT_EQ(ProgramFolders().Profile, profile);
    EXPECT_EQ(ProgramFolders().Data, data);
    EXPECT_EQ(ProfileFile("registry.ini"), profile + "/registry.ini");
    EXPECT_EQ(DataFile("phphints.dat"), data + "/phphints.dat");

    // A second start copies nothing; a file the user deleted comes back.
    arguments = QStringList{"Pendrel", "--profile", profile};
    EXPECT_TRUE(SetUpProgramFolders(arguments, bin.path(), Env({})).Copied.isEmpty());
    QFile::remove(profile + "/phphints.dat");
    // The call before removed the switch from this list. Without filling it again, set-up would
    // not be told of this profile.
    arguments = QStringList{"Pendrel", "--profile", profile};
    EXPECT_EQ(SetUpProgramFolders(arguments, bin.path(), Env({})).Copied, QStringList({"phphints.dat"}));
}

TEST(ProgramFolders, AFileThatCannotBeCopiedDoesNotStopTheOthers)
{
    QTemporaryDir bin, home;
    const QString data = bin.path() + "/data";
    QDir().mkpath(data + "/b");
    WriteFileAtomically(data + "/a.txt", "a");
    WriteFileAtomically(data + "/b/inner.txt", "b");
    WriteFileAtomically(data + "/c.txt", "c");
    // The profile has a plain file where the shipped files have a folder.
    WriteFileAtomically(home.path() + "/b", "in the way");
    const TCopyReport report = CopyMissingShippedFiles(data, home.path());
    // The folder "b" fails because a plain file has its name, yet "c.txt" after it is still
    // copied.
    EXPECT_EQ(report.Copied, QStringList({"a.txt", "c.txt"}));
    // One error for the blocked folder, naming it. The user's file in its place is neither
    // replaced nor removed, as the check below shows.
    ASSERT_EQ(report.Errors.size(), 1);
    EXPECT_TRUE(report.Errors.front().contains("b")) << report.Errors.front().toStdString();
    EXPECT_EQ(ReadWholeFile(home.path() + "/b"), "in the way");
    // A missing data folder means nothing to copy.
    EXPECT_TRUE(CopyMissingShippedFiles(home.path() + "/no-data", home.path()).Copied.isEmpty());
}
