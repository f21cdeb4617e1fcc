#include "RunInstall.h"

#include "DebugRun.h"
#include "MessageList.h"
#include "RunScript.h"
#include "SyntaxCheck.h"

#include "RunServer.h"

#include "Guard.h"
#include "OrvishMain.h"
#include "RunOptionsDialog.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// The toolbar's debug button: unlike the menu item it takes PHP documents only, so it is an
// action of its own, enabled together with the menu's.
void PlaceDebugButton(TOrvishMain &Main, TDebugRun *Debug)
{
    QAction *menuItem = Main.Action(QStringLiteral("Debug"));
    auto *button = new QAction(menuItem ? menuItem->icon() : QIcon(), QStringLiteral("Debug"), &Main);
    button->setObjectName(QStringLiteral("debubt"));
    button->setToolTip(QStringLiteral("Debug"));
    QObject::connect(button, &QAction::triggered, Debug,
                     [Debug] { app::Guarded("debubtClick", [Debug] { Debug->debubtClick(); }); });
    if (menuItem) {
        button->setEnabled(menuItem->isEnabled());
        QObject::connect(menuItem, &QAction::changed, button, [button, menuItem] { button->setEnabled(menuItem->isEnabled()); });
    }
    if (menuItem && Main.maintolbar->actions().contains(menuItem)) {
        Main.maintolbar->insertAction(menuItem, button);
        Main.maintolbar->removeAction(menuItem);
    } else {
        Main.maintolbar->addAction(button);
    }
}

// "Configure browsers" stands on the Run menu after the browser commands; the toolbar's Run
// button drops down all four.
void PlaceBrowserCommands(TOrvishMain &Main, TRunScript *Script)
{
    auto *action = new QAction(QStringLiteral("Configure browsers"), &Main);
    action->setObjectName(QStringLiteral("configurebrowsers"));
    QObject::connect(action, &QAction::triggered, Script, [Script] {
        app::Guarded("configurebrowsersExecute", [Script] { Script->configurebrowsersExecute(); });
    });
    QAction *last = Main.Action(QStringLiteral("RunOP"));
    const auto menus = last ? last->associatedObjects() : QObjectList();
    for (QObject *owner : menus)
        if (auto *menu = qobject_cast<QMenu *>(owner))
            menu->addAction(action);
    QAction *run = Main.Action(QStringLiteral("Run"));
    if (auto *button = run ? qobject_cast<QToolButton *>(Main.maintolbar->widgetForAction(run)) : nullptr) {
        auto *drop = new QMenu(button);
        for (const char *name : {"RunIE", "RunFF", "RunOP"})
            if (QAction *browser = Main.Action(QLatin1String(name)))
                drop->addAction(browser);
        drop->addAction(action);
        button->setMenu(drop);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// Run Script: the built-in server the main form owns, the roads, the browsers, and the snapshot
// the server's handler reads, kept current from the GUI thread.
void InstallRunScript(TOrvishMain &Main, const std::function<bool()> &DocumentOpen)
{
    auto *server = new run::TRunServer(&Main);
    server->setObjectName(QStringLiteral("RunServer"));
    auto *script = new TRunScript(Main, *server);
    Main.BindAction(QStringLiteral("Run"), [script] { script->RunExecute(); }, DocumentOpen);
    Main.BindAction(QStringLiteral("RunIE"), [script] { script->RunIEExecute(); }, DocumentOpen);
    Main.BindAction(QStringLiteral("RunFF"), [script] { script->RunFFExecute(); }, DocumentOpen);
    Main.BindAction(QStringLiteral("RunOP"), [script] { script->RunOPExecute(); }, DocumentOpen);
    PlaceBrowserCommands(Main, script);
    Main.BuiltInServerActive = [server] { return server->Active(); };

    // The active document, its file name (the window's caption follows both) and the options.
    QObject::connect(Main.PageControl1, &QTabWidget::currentChanged, script, [script](int) { app::Guarded("UpdateSnapshot", [&] { script->UpdateSnapshot(); }); });
    QObject::connect(&Main, &QWidget::windowTitleChanged, script, [script](const QString &) { app::Guarded("UpdateSnapshot", [&] { script->UpdateSnapshot(); }); });
    if (frmRunOptions)
        QObject::connect(frmRunOptions, &QDialog::accepted, script, [script] { app::Guarded("UpdateSnapshot", [&] { script->UpdateSnapshot(); }); });
    script->UpdateSnapshot();

    // At the end no connection thread may outlive the window, and no copy is left to be published.
    QObject::connect(&Main, &TOrvishMain::Closed, script, [server, script] {
        server->Stop();
        script->DeleteCopies();
    });
}

} // namespace

void InstallRun(TOrvishMain &Main)
{
    TOrvishMain *main = &Main;
    auto *check = new TSyntaxCheck(Main);
    auto *debug = new TDebugRun(Main);
    const auto documentOpen = [main] { return main->GetActiveFrame() != nullptr; };

    Main.BindAction(QStringLiteral("syntaxcheck"), [check] { check->syntaxcheckExecute(); }, documentOpen);
    Main.BindAction(QStringLiteral("Debug"), [debug] { debug->Debug1Click(); }, documentOpen);
    PlaceDebugButton(Main, debug);
    InstallRunScript(Main, documentOpen);

    auto *help = new QAction(QStringLiteral("Debugger help"), &Main);
    help->setObjectName(QStringLiteral("debughelp"));
    QObject::connect(help, &QAction::triggered, debug,
                     [debug] { app::Guarded("debughelpExecute", [debug] { debug->debughelpExecute(); }); });

    // Another document made active empties both lists, unless a message's own file was opened.
    QObject::connect(Main.PageControl1, &QTabWidget::currentChanged, check, [check, debug](int) {
        if (debug->OpeningFile())
            return;
        check->Model()->Clear();
        debug->Model()->Clear();
    });
}
