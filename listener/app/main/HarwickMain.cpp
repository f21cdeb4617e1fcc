// The debugger listener program: a background server of the user's session that the debugger
// extension reaches over TCP and IDEs reach over COM.

#include "CommandLine.h"
#include "HarwickIdentity.h"
#include "ListenerProgram.h"
#include "ProgramFolders.h"
#include "Prompts.h"
#include "Registration.h"
#include "SettingsFile.h"
#include "WidgetPrompts.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <exception>
#include <memory>

using namespace listener;

namespace {

// The profile folder (settings and log file) of this run, made when missing.
bool SetUpFolders(QStringList &arguments)
{
    platform::SetProgramName(QLatin1String(kListenerProgramName));
    platform::TakeProfileArgument(arguments);
    // The folder is looked up in the application's own argument list, because `arguments` has just
    // been handed to TakeProfileArgument and may no longer name it.
    const QString profile = platform::ResolveProfileFolder(QCoreApplication::arguments(),
                                                           QProcessEnvironment::systemEnvironment());
    // mkpath also succeeds when the folder already exists, so a failure means the run has nowhere
    // to keep its settings and log.
    if (!QDir().mkpath(profile)) {
        ShowFatalError(QStringLiteral("Cannot create the profile folder %1.").arg(profile));
        return false;
    }
    platform::SetProgramFolders({profile, platform::ResolveDataFolder(QCoreApplication::applicationDirPath(),
                                                                      QProcessEnvironment::systemEnvironment())});
    return true;
}

// Gives the process exit code: 0 when RegisterListener answers an empty text, 1 after its error
// text has gone to standard error. With noService the service entry is removed before the
// registration is written.
int Register(bool noService)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (noService)
        RemoveServiceEntry();
    const QString error = RegisterListener(program, ProxyStubLibraryBeside(program));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

int Unregister()
{
    const QString error = UnregisterListener(ProxyStubLibraryBeside(QCoreApplication::applicationFilePath()));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes first because the platform name, the argument list and the program's path are asked of
    // the application object.
    QApplication application(argc, argv);
    // The server has work to do without a window, so closing its last one must not end the event
    // loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QLatin1String(kListenerProgramName));

    // A box on a screen nobody sees would hang a server started in the background.
    std::unique_ptr<TWidgetPrompts> prompts;
    const QString platformName = QGuiApplication::platformName();
    if (platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal")) {
        prompts = std::make_unique<TWidgetPrompts>();
        platform::SetPrompts(prompts.get());
    }

    QStringList arguments = QCoreApplication::arguments();
    if (!SetUpFolders(arguments))
        return 1;
    // Drops the program name, so ParseCommandLine sees just the options left after the profile
    // argument was taken.
    arguments.removeFirst();
    const CommandLine commandLine = ParseCommandLine(arguments);
    // The prompts object was made outside this block, so it still exists while the handler shows
    // its message. Registration and usage return from inside the switch; Run leaves it and enters
    // RunListener.
    try {
        switch (commandLine.Action) {
        case ProgramAction::RegServer:
            return Register(false);
        case ProgramAction::RegServerNoService:
            return Register(true);
        case ProgramAction::UnregServer:
            return Unregister();
        case ProgramAction::Usage:
            ShowFatalError(QLatin1String(kUsageText));
            return 0;
        case ProgramAction::Run:
            break;
        }
        return RunListener(commandLine);
    } catch (const std::exception &error) {
        ShowFatalError(QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
