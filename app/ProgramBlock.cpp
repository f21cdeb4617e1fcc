/*
 * Starts the editor and runs its event loop. RunProgram sets up the application object, the
 * prompts, the opener and a socket pair for signals, then lets Start create the forms behind a
 * splash window. A signal travels as one byte from the handler through the pair to a notifier in
 * the loop. The order of the local objects matters: they are destroyed in reverse, so the form
 * goes before the application and the prompts.
 */
#include "ProgramBlock.h"

#include "Guard.h"
#include "GuardedApplication.h"
#include "OrvishMain.h"
#include "SettingsForms.h"
#include "Splash.h"

#include "DesktopOpener.h"
#include "Exception.h"
#include "Opener.h"
#include "ProgramFolders.h"
#include "Prompts.h"
#include "WidgetPrompts.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

TProgramBlock::TProgramBlock(QStringList Arguments, QString ProgramDir, QProcessEnvironment Environment)
    : FArguments(std::move(Arguments)), FProgramDir(std::move(ProgramDir)), FEnvironment(std::move(Environment))
{
}

// Defined here because deleting the form needs the full TOrvishMain, which the header only
// declares.
TProgramBlock::~TProgramBlock()
{
    FMain.reset();
}

TOrvishMain *TProgramBlock::Start()
{
    const platform::TCopyReport report = platform::SetUpProgramFolders(FArguments, FProgramDir, FEnvironment);
    for (const QString &error : report.Errors)
        app::Log(error);

    // Owned by a unique_ptr, so an exception while the forms are created removes the splash too.
    auto splash = std::make_unique<Tsplashform>(platform::DataFile(QStringLiteral("splash.jpg")));
    splash->show();
    splash->repaint();
    splash->StepIt();
    QCoreApplication::instance()->setProperty("Title", QStringLiteral("YJB PHP Editor"));
    splash->StepIt();
    splash->StepIt();

    // The forms in their order; those of later work join here through Installs.
    FMain = std::make_unique<TOrvishMain>(FArguments.mid(1));
    // Set before FormCreate, so code called from there on can use the global.
    OrvishMain = FMain.get();
    FMain->FormCreate();
    // The data module and the options dialog; documents are made only once the dialog exists.
    CreateSettingsForms(*FMain);
    for (const TFeatureInstall &install : Installs)
        install(*FMain);
    splash->StepIt();
    splash->StepIt();

    splash->hide();
    splash.reset();
    FMain->show();
    return FMain.get();
}

namespace {

int SignalPipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    const char byte = 1;
    // write may be called in a signal handler; a failed write has nowhere to be reported.
    [[maybe_unused]] const auto written = ::write(SignalPipe[1], &byte, 1);
}

} // namespace

int RunProgram(int argc, char **argv, std::vector<TFeatureInstall> Installs)
{
    app::TGuardedApplication application(argc, argv);
    TWidgetPrompts prompts;
    platform::TPromptsGuard promptsGuard(prompts);
    TDesktopOpener opener;
    platform::TOpenerGuard openerGuard(opener);

    // SIGTERM and SIGINT close the window as File > Exit does: the handler only writes a byte, the
    // loop does the closing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    TProgramBlock block(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    block.Installs = std::move(Installs);
    try {
        block.Start();
    } catch (const Exception &error) {
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
        return 1;
    }
    // A signal that came during start-up left its byte in the socket, so the window is closed once
    // the loop runs.
    QSocketNotifier notifier(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, [&block] {
        char byte = 0;
        // One byte per activation; further bytes fire the notifier again.
        [[maybe_unused]] const auto got = ::read(SignalPipe[0], &byte, 1);
        if (block.Main())
            block.Main()->close();
    });
    return application.exec();
}
