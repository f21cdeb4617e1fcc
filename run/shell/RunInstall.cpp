#include "RunInstall.h"

#include "DebugRun.h"
#include "MessageList.h"
#include "SyntaxCheck.h"

#include "Guard.h"
#include "OrvishMain.h"

#include <QAction>
#include <QTabWidget>
#include <QToolBar>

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
