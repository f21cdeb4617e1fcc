/*
 * Works out two absolute folder paths, one for the shipped data and one for the user's profile,
 * and fills the profile with shipped files it lacks. At start-up SetUpProgramFolders resolves both
 * paths, creates the profile, stores the pair for the whole process and then copies. Later lookups
 * go through ProgramFolders, which resolves the pair itself if nothing was stored. The program
 * name is shared state too: it shapes the environment variable and the default folder, so it must
 * be set before the first resolution.
 */
#include "ProgramFolders.h"

#include "AtomicFile.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

namespace platform {

namespace {

const QString kProfileSwitch = QStringLiteral("--profile");

QString &CurrentProgramName()
{
    static QString name = QStringLiteral("Pendrel");
    return name;
}

// An empty optional means the folders are not resolved yet; ProgramFolders fills it on first use.
std::optional<TProgramFolders> &CurrentFolders()
{
    static std::optional<TProgramFolders> folders;
    return folders;
}

// A relative path is taken from the current directory at the time of the call, and "." and ".."
// are folded by text: "../p" asked from /home/u/w gives /home/u/p.
QString Absolute(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

const QString &ProgramName()
{
    return CurrentProgramName();
}

void SetProgramName(const QString &name)
{
    CurrentProgramName() = name;
}

QString TakeProfileArgument(QStringList &arguments)
{
    QString folder;
    // The index moves on only when nothing was removed, since a removal shifts the next argument
    // into place i. With several switches the last one wins, and a trailing "--profile" without a
    // folder is dropped and changes nothing.
    for (qsizetype i = 1; i < arguments.size();) {
        const QString &arg = arguments.at(i);
        if (arg == kProfileSwitch) {
            if (i + 1 < arguments.size()) {
                folder = arguments.at(i + 1);
                arguments.remove(i, 2);
            } else {
                arguments.remove(i, 1);
            }
            continue;
        }
        if (arg.startsWith(kProfileSwitch + QLatin1Char('='))) {
            // The text must be taken before the removal, because arg refers into the list.
            // "--profile=/tmp/p" gives "/tmp/p"; "--profile=" gives an empty text and so cancels
            // an earlier folder.
            folder = arg.mid(kProfileSwitch.size() + 1);
            arguments.remove(i, 1);
            continue;
        }
        ++i;
    }
    // Without the test an empty text would become the current directory instead of "none given".
    return folder.isEmpty() ? QString() : Absolute(folder);
}

QString ResolveProfileFolder(const QStringList &arguments, const QProcessEnvironment &environment)
{
    return ResolveProfileFolder(arguments, environment, ProgramName());
}

QString ResolveProfileFolder(const QStringList &arguments, const QProcessEnvironment &environment,
                             const QString &programName)
{
    // Works on a copy, so the caller's list keeps its switch.
    QStringList rest = arguments;
    const QString fromArguments = TakeProfileArgument(rest);
    if (!fromArguments.isEmpty())
        return fromArguments;
    const QString fromEnvironment = environment.value(programName.toUpper() + QStringLiteral("_PROFILE"));
    if (!fromEnvironment.isEmpty())
        return Absolute(fromEnvironment);
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            home = QDir::homePath();
        config = home + QStringLiteral("/.config");
    }
    return Absolute(config + QLatin1Char('/') + programName.toLower());
}

QString ResolveDataFolder(const QString &programDir, const QProcessEnvironment &environment)
{
    const QString beside = Absolute(programDir + QStringLiteral("/data"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString source = environment.value(QStringLiteral("PENDREL_SOURCE_DIR"));
    if (!source.isEmpty() && QFileInfo(source + QStringLiteral("/data")).isDir())
        return Absolute(source + QStringLiteral("/data"));
    // Also the answer when neither folder exists; CopyMissingShippedFiles then finds nothing to
    // copy.
    return beside;
}

TCopyReport CopyMissingShippedFiles(const QString &dataFolder, const QString &profileFolder)
{
    TCopyReport report;
    const QDir data(dataFolder);
    if (!data.exists())
        return report;
    QStringList files;
    // Lists files, not folders, so an empty shipped folder is not recreated in the profile.
    QDirIterator it(dataFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << data.relativeFilePath(it.next());
    files.sort(); // a stable order for the report
    for (const QString &relative : files) {
        const QString target = profileFolder + QLatin1Char('/') + relative;
        // lexists, not exists: a dangling link the user made is theirs too.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        try {
            const QString folder = QFileInfo(target).absolutePath();
            if (!QDir().mkpath(folder))
                throw EFileError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
            // The copy is the user's to change: writable by them whatever the shipped mode.
            struct stat st {};
            const QString source = data.filePath(relative);
            // Keeps the permission bits and adds read and write for the owner: 0444 becomes 0644
            // and 0555 becomes 0755. If the mode cannot be read, 0644 is used.
            mode_t mode = ::stat(QFile::encodeName(source).constData(), &st) == 0 ? (st.st_mode & 0777) | 0600 : 0644;
            WriteFileAtomically(target, ReadWholeFile(source), mode);
            report.Copied << relative;
        } catch (const Exception &e) {
            report.Errors << e.Message();
        }
    }
    return report;
}

const TProgramFolders &ProgramFolders()
{
    std::optional<TProgramFolders> &folders = CurrentFolders();
    if (!folders) {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without an application object there are no arguments, and the current directory stands
        // in for the program's.
        QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
        const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                                : QDir::currentPath();
        folders = TProgramFolders{ResolveProfileFolder(arguments, environment),
                                  ResolveDataFolder(programDir, environment)};
    }
    return *folders;
}

void SetProgramFolders(const TProgramFolders &folders)
{
    CurrentFolders() = folders;
}

TCopyReport SetUpProgramFolders(QStringList &arguments, const QString &programDir,
                                const QProcessEnvironment &environment)
{
    // Resolve first: the next line strips the switch from the caller's list, and after that the
    // chosen folder could no longer be read from it.
    const QString profile = ResolveProfileFolder(arguments, environment);
    TakeProfileArgument(arguments);
    // Must be asked before mkpath, after which the folder exists either way and a new one would
    // not get its private mode.
    const bool existed = QFileInfo(profile).isDir();
    if (!QDir().mkpath(profile))
        throw EFileError(QStringLiteral("Cannot create the profile folder \"%1\"").arg(profile));
    // Settings and item files may hold the user's secrets: a new profile is the user's alone.
    if (!existed)
        QFile::setPermissions(profile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TProgramFolders folders{profile, ResolveDataFolder(programDir, environment)};
    SetProgramFolders(folders);
    return CopyMissingShippedFiles(folders.Data, folders.Profile);
}

QString ProfileFile(const QString &name)
{
    return ProgramFolders().Profile + QLatin1Char('/') + name;
}

QString DataFile(const QString &name)
{
    return ProgramFolders().Data + QLatin1Char('/') + name;
}

} // namespace platform
