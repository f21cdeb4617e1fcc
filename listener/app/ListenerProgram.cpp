#include "ListenerProgram.h"

#include "Com.h"
#include "CoHarwick.h"
#include "DebugSession.h"
#include "HarwickIdentity.h"
#include "InstanceLock.h"
#include "ListenerWindow.h"
#include "OsError.h"
#include "Prompts.h"
#include "QuitSignals.h"
#include "ServerModule.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace listener {

namespace {

constexpr int kAcceptEveryMs = 300;
constexpr int kTidyFirstMs = 100;
constexpr int kTidyEveryMs = 2000;

QString HResultText(HRESULT hr)
{
    return QStringLiteral("0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
}

// Arms the shutdown timer of a COM-started process that nobody calls. Only once the loop is
// about to run: building the window takes longer than the delay beside another instance, and a
// client's activation waiting meanwhile must be served before the timer can end the process.
void ArmShutdownTimer(ServerModule &module)
{
    module.Lock();
    module.Unlock();
}

// The shutdown delay of a COM-started process: HARWICK_SHUTDOWN_DELAY_MS (milliseconds) takes the
// place of the usual one when set, so that the program's tests see it end without waiting it out.
void SetShutdownDelay(ServerModule &module)
{
    bool ok = false;
    const int delayMs = qEnvironmentVariableIntValue("HARWICK_SHUTDOWN_DELAY_MS", &ok);
    if (ok && delayMs >= 0)
        module.SetShutdownDelayMs(delayMs);
}

} // namespace

void ShowFatalError(const QString &text, int code)
{
    QString message = text;
    if (code != 0)
        message += QLatin1Char('\n') + QString::fromLocal8Bit(OsErrorText(code).c_str());
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    platform::Prompts().MessageDlg(message, mtError, mbOK, QLatin1String(kProductTitle));
}

int MainLoop(CoHarwick &listener, ServerModule &module, bool startListening)
{
    // Before listening: from then on a newcomer may ask this process to give way (SIGTERM), and it
    // must end cleanly even while still starting.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::QuitRequested, qApp, &QCoreApplication::quit);

    listener.LoadSettings();
    if (startListening)
        listener.Start(listener.Settings());
    QObject::connect(&module, &ServerModule::ShutdownWanted, qApp, &QCoreApplication::quit);

    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        ListenerWindow window(listener, module);
        QObject::connect(&window, &ListenerWindow::ExitRequested, qApp, &QCoreApplication::quit);
        window.Begin();
        ArmShutdownTimer(module);
        QCoreApplication::exec();
        window.End();
        listener.StopAll(true);
        return 0;
    }

    listener.UpdateTray();
    QTimer tidy;
    tidy.setSingleShot(true);
    QObject::connect(&tidy, &QTimer::timeout, [&] {
        tidy.start(kTidyEveryMs);
        CoFreeUnusedLibraries();
        listener.RemoveEndedSession();
        listener.UpdateTray();
    });
    tidy.start(kTidyFirstMs);

    QTimer accept;
    QObject::connect(&accept, &QTimer::timeout, [&] {
        if (listener.RegularAccept())
            tidy.start(ListenerCore::kTrayRefreshSoonMs);
    });
    accept.start(kAcceptEveryMs);
    ArmShutdownTimer(module);

    QCoreApplication::exec();

    accept.stop();
    tidy.stop();
    listener.StopAll(true);
    return 0;
}

int RunListener(const CommandLine &commandLine)
{
    // The lock file lives in the socket folder: nothing is made there before it proved private.
    HRESULT hr = CoInitializeSecurity();
    if (FAILED(hr)) {
        ShowFatalError(QStringLiteral("Security initialization failed.\n") + ComSocketFolder() +
                       QStringLiteral(" is not a private folder of this user (") + HResultText(hr) +
                       QLatin1Char(')'));
        return 1;
    }
    bool anotherInstance = false;
    InstanceLock lock(InstanceLock::DefaultFileName());
    if (!lock.TryAcquire()) {
        if (!commandLine.ComActivated || !lock.TakeOver()) {
            if (!commandLine.ComActivated) {
                ShowFatalError(QStringLiteral("WQD Listener is already running."));
                return 1;
            }
            anotherInstance = true;
        }
    }

    hr = CoInitialize();
    if (FAILED(hr)) {
        ShowFatalError(QStringLiteral("COM initialization failed.\n") + HResultText(hr));
        return 1;
    }

    ServerModule module;
    module.SetComActivated(commandLine.ComActivated);
    module.SetAnotherInstance(anotherInstance);
    SetShutdownDelay(module);
    ComPtr<CoHarwickFactory> factory;
    *factory.Out() = new CoHarwickFactory(module, [&module] {
        return new DebugSession(kListenerBanner, ProcessHold{[&module] { module.Lock(); }, [&module] { module.Unlock(); }});
    });
    factory->AddRef();

    DWORD cookie = 0;
    hr = CoRegisterClassObject(CLSID_CoHarwick, factory->Identity(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    if (FAILED(hr)) {
        ShowFatalError(QStringLiteral("RegisterClassObjects() failed.\n") + HResultText(hr));
        factory->Shutdown();
        factory = nullptr;
        CoUninitialize();
        return 1;
    }

    const int result = MainLoop(factory->Object(), module, !anotherInstance);

    CoRevokeClassObject(cookie);
    factory->Shutdown();
    factory = nullptr;
    CoUninitialize();
    lock.Release();
    return result;
}

} // namespace listener
