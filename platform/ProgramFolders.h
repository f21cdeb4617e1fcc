#pragma once
// Where the program finds what it ships and where it keeps what it writes.
//
// - The data folder holds the shipped files, read-only: "data" beside the program binary; a
//   program run from the build tree (tests) finds the source tree's "data" through the
//   PENDREL_SOURCE_DIR environment variable.
// - The profile folder holds everything that is read and written (settings, item files, the lexer
//   library, registry.ini, tmp/ ...): "--profile DIR" on the command line, else the environment
//   variable PENDREL_PROFILE, else "$XDG_CONFIG_HOME/pendrel" ("~/.config/pendrel"). Each program
//   has a profile of its own, named after it: the listener's is HARWICK_PROFILE or
//   "$XDG_CONFIG_HOME/harwick".
// At start-up every shipped file the profile lacks is copied into it; files already there are the
// user's and are never replaced.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform {

struct TProgramFolders {
    QString Profile;
    QString Data;
};

// The program whose folders these are: "Pendrel" unless a program names itself at start-up,
// before the folders are first used. The profile's environment variable is the name in upper case
// followed by "_PROFILE", its default folder the name in lower case.
const QString &ProgramName();
void SetProgramName(const QString &name);

// Removes "--profile DIR" or "--profile=DIR" from the arguments (argument 0, the program, stays)
// and answers DIR made absolute, or an empty text when none was given.
QString TakeProfileArgument(QStringList &arguments);

// The profile folder chosen by the arguments and the environment (absolute, not created), for the
// program of this run or for the one named.
QString ResolveProfileFolder(const QStringList &arguments, const QProcessEnvironment &environment);
QString ResolveProfileFolder(const QStringList &arguments, const QProcessEnvironment &environment,
                             const QString &programName);
// The data folder for a program in `programDir`.
QString ResolveDataFolder(const QString &programDir, const QProcessEnvironment &environment);

struct TCopyReport {
    QStringList Copied; // paths relative to the profile, in the order copied
    QStringList Errors; // one message per file that could not be copied
};

// Copies every file below `dataFolder` that is missing below `profileFolder`, creating folders
// as needed; a failing file does not stop the others. Symbolic links are not followed.
TCopyReport CopyMissingShippedFiles(const QString &dataFolder, const QString &profileFolder);

// The folders of this run. Set once at start-up; until then they are resolved from the
// application's arguments and the environment on first use.
const TProgramFolders &ProgramFolders();
void SetProgramFolders(const TProgramFolders &folders);

// Start-up in one call: takes "--profile" out of `arguments`, resolves both folders, creates the
// profile folder, copies the missing shipped files and makes the folders the ones of this run.
// A profile folder made here gets mode 0700. Throws EFileError when it cannot be created.
TCopyReport SetUpProgramFolders(QStringList &arguments, const QString &programDir,
                                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// A file of the profile / data folder by its relative name ("ftp.ini", "templ/php.php").
QString ProfileFile(const QString &name);
QString DataFile(const QString &name);

} // namespace platform
