/*
 * Hooks the MySQL panel into the main window at start-up. The panel is made first, because the
 * bound commands, the query window and the builder client work on it or its connection. A toolbar
 * button with a menu is then added, the commands are bound to their handlers, and those that need
 * a connection are switched off until one is chosen. Choosing an entry in the box or
 * double-clicking the tree leads back into the panel.
 */
#include "MysqlInstall.h"

#include "MysqlPanel.h"
#include "QuorvaneClient.h"
#include "SchemaTree.h"
#include "frmExec.h"

#include "Guard.h"
#include "OrvishMain.h"

#include "Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void SetHint(TOrvishMain &Main, const char *Name, const char *Hint)
{
    if (QAction *action = Main.Action(QLatin1String(Name))) {
        action->setToolTip(QLatin1String(Hint));
        action->setStatusTip(QLatin1String(Hint));
    }
}

// The connection menu's items carry their own captions and follow their command's state.
void FillConnectionMenu(TOrvishMain &Main, QMenu &Menu)
{
    const struct {
        const char *Action;
        const char *Caption;
    } items[] = {{"sqlnew", "New Connection"},
                 {"sqledit", "Edit or delete connection"},
                 {"sqlbuild", "Open Query Builder"},
                 {"sqlexecute", "Execute Query"}};
    // A command the main form lacks gets no item. The item triggers the command rather than a
    // handler, so both take the same path; the item for sqlnew is named sqlnewItem.
    for (const auto &entry : items) {
        QAction *command = Main.Action(QLatin1String(entry.Action));
        if (!command)
            continue;
        QAction *item = Menu.addAction(QLatin1String(entry.Caption));
        item->setObjectName(QLatin1String(entry.Action) + QStringLiteral("Item"));
        QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
        const auto follow = [item, command] { item->setEnabled(command->isEnabled()); };
        // The changed signal covers later switches only, hence the direct call after it, which
        // sets the state the item starts with. With item as context the link ends when either
        // action is deleted.
        QObject::connect(command, &QAction::changed, item, follow);
        follow();
    }
}

// New Connection with the connection menu, above the box.
void AddConnectionButton(TOrvishMain &Main)
{
    auto *page = Main.findChild<QWidget *>(QStringLiteral("AdvOfficePage1"));
    auto *layout = page ? qobject_cast<QVBoxLayout *>(page->layout()) : nullptr;
    auto *menu = Main.findChild<QMenu *>(QStringLiteral("mysqlpopup"));
    QAction *newConnection = Main.Action(QStringLiteral("sqlnew"));
    // The checks come before the first change, so a form without one of the parts gets neither
    // menu items nor a bar.
    if (!layout || !menu || !newConnection)
        return;
    FillConnectionMenu(Main, *menu);
    auto *bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("MysqlToolBar"));
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("sqlnewButton"));
    button->setDefaultAction(newConnection);
    button->setMenu(menu);
    // A click on the button starts a new connection; the arrow beside it opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(button);
    layout->insertWidget(0, bar);
}

} // namespace

void InstallMysql(TOrvishMain &Main)
{
    auto *panel = new TMysqlPanel(Main);
    AddConnectionButton(Main);
    SetHint(Main, "sqledit", "Edit or Delete Connection");
    SetHint(Main, "sqlexecute", "Execute Query");
    SetHint(Main, "sqlbuild", "Query Builder");
    SetHint(Main, "sqlinsert", "Bind selected item to editor");

    // Reads the panel's state at each call, so it follows later changes. The commands sqlnew,
    // openbuilder and actmyadmin are bound without it.
    const auto connected = [panel] { return panel->ActionsEnabled(); };
    Main.BindAction(QStringLiteral("sqlnew"), [panel] { panel->sqlnewExecute(); });
    Main.BindAction(QStringLiteral("sqledit"), [panel] { panel->sqleditExecute(); }, connected);
    // The query window is made once and shown modally on each Execute Query.
    auto *queryWindow = new TfrmExecute(panel->MyConnection1, &Main);
    Main.BindAction(QStringLiteral("sqlexecute"), [queryWindow] { platform::Prompts().ShowModal(queryWindow); }, connected);
    // The main form's builder client works on the panel's connection and keeps the SQL it took back.
    auto *quorvane = new TQuorvaneClient(&Main, &Main);
    quorvane->setObjectName(QStringLiteral("Quorvane1"));
    quorvane->SetConnection(&panel->MyConnection1, panel);
    Main.BindAction(QStringLiteral("sqlbuild"), [quorvane] { quorvane->Execute(); }, connected);
    Main.BindAction(QStringLiteral("openbuilder"), [quorvane] { quorvane->Execute(); });
    Main.BindAction(QStringLiteral("sqlinsert"), [panel] { panel->sqlinsertExecute(); }, connected);
    Main.BindAction(QStringLiteral("actmyadmin"), [panel] { panel->actmyadminExecute(); });
    panel->SetActionsEnabled(false);

    // The activated signal reports the user's choice, the same entry again included, and stays
    // quiet when code sets the index; the panel's own methods therefore call cbsqlChange
    // themselves.
    if (QComboBox *box = Main.cbsql)
        QObject::connect(box, &QComboBox::activated, panel,
                         [panel] { app::Guarded("cbsqlChange", [panel] { panel->cbsqlChange(); }); });
    QObject::connect(panel->Tree(), &QTreeWidget::itemDoubleClicked, panel, [panel](QTreeWidgetItem *Node) {
        app::Guarded("treesqlDblClick", [panel, Node] { panel->treesqlDblClick(Node); });
    });
}
