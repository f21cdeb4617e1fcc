// The View menu and the status bar's hint as a user meets them in the real main window, and the
// commands that only work with a document.
#include "ShellTestSupport.h"

#include "ActionCatalog.h"

#include "vxSyntTree.h"

#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

using namespace shelltest;

// Each item is triggered twice, so bar and check mark are compared in both states and the window
// ends as it began.
TEST(Views, ToolbarAndStatusBarItemsHideThenShowAndEndChecked)
{
    Shell shell;
    shell.Start();
    // Pairs a menu item with the widget it controls. The pointers come from the running window, so
    // the table can only be filled after the start.
    const struct {
        const char *Item;
        QWidget *Bar;
    } cases[] = {
        {"Common1", shell.Main->maintolbar},
        {"PHP4", shell.Main->PHPtoolbar},
        {"HTML4", shell.Main->HTMLtoolbar},
        {"Statusbar1", shell.Main->SB},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Item);
        QAction *item = shell.Main->Action(QLatin1String(c.Item));
        // The steps below assume a visible bar; from an unchecked start each of them would expect
        // the opposite.
        ASSERT_TRUE(item->isChecked());
        shell.Trigger(c.Item);
        // isHidden reports the widget's own hidden state, so the result does not depend on whether
        // the window around it is on the screen.
        EXPECT_TRUE(c.Bar->isHidden());
        EXPECT_FALSE(item->isChecked());
        shell.Trigger(c.Item);
        EXPECT_FALSE(c.Bar->isHidden());
        EXPECT_TRUE(item->isChecked());
    }
    EXPECT_TRUE(shell.Exit());
}

TEST(Views, ToolPanelCommandsBringTheirPageAndACollapsedPaneBack)
{
    Shell shell;
    shell.Start();
    QSplitter *splitter = shell.Main->LMDSplitterPanel1;
    // The user drags the pane wider, then closes it.
    splitter->setSizes({300, 600});
    // Qt sends splitterMoved for a dragged handle but not for setSizes, so the test sends it by
    // hand to let the window learn the new width.
    emit splitter->splitterMoved(300, 1);
    // The width is read back, as the splitter fits the requested 300 and 600 to the space it
    // really has.
    const int open = splitter->sizes().first();
    ASSERT_GT(open, 0);
    // Closed without the signal, so the last width the window was told of is still the open one,
    // and the command must bring that back.
    splitter->setSizes({0, 900});
    ASSERT_EQ(splitter->sizes().first(), 0);
    shell.Trigger("CodeTemplates2");
    EXPECT_EQ(splitter->sizes().first(), open);
    EXPECT_EQ(shell.Main->AdvOfficePager1->currentIndex(), 5);
    EXPECT_EQ(shell.Main->AdvOfficePager1->tabText(5), QStringLiteral("Code templates"));

    const struct {
        const char *Item;
        int Page;
    } cases[] = {{"Projects1", 0}, {"Code1", 1}, {"MySQLExplorer1", 2}, {"FileBrowser1", 3}, {"Clipboard1", 4}, {"CodeTemplates2", 5}};
    // The pager stands on page 5 here, so every step, from 0 up to 5 again, has to change the
    // page.
    for (const auto &c : cases) {
        shell.Trigger(c.Item);
        EXPECT_EQ(shell.Main->AdvOfficePager1->currentIndex(), c.Page) << c.Item;
    }
    EXPECT_TRUE(shell.Exit());
}

TEST(Views, TheStatusTipOfWhatIsUnderTheMouseShowsInPanel5)
{
    Shell shell;
    shell.Start();
    shell.Main->activateWindow();
    QWidget *button = shell.Main->maintolbar->widgetForAction(shell.Main->Action(QStringLiteral("actOpen")));
    ASSERT_NE(button, nullptr);
    // The pointer first goes elsewhere, so that the next move really enters the button.
    QTest::mouseMove(shell.Main->SB, QPoint(5, 5));
    QTest::mouseMove(button, button->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(shell.Main->SBPanels[5]->text(), QStringLiteral("Open ..."));
    EXPECT_FALSE(shell.Main->SBPanels[0]->isHidden()) << "the panels stay, no message covers them";
    // QStatusBar hides its ordinary widgets while a temporary message shows. The hint is therefore
    // written into a panel, and the message stays empty.
    EXPECT_TRUE(shell.Main->SB->currentMessage().isEmpty());
    EXPECT_TRUE(shell.Exit());
}

TEST(Views, DocumentCommandsAndTheCodeTreeWaitForADocument)
{
    Shell shell;
    // Answers the prompt about the file that does not exist. The start then ends with no document
    // at all.
    shell.Prompts << mrOk;
    shell.Start({shell.WorkFile(QStringLiteral("missing.php"))});
    ASSERT_EQ(shell.Main->GetFrameCount(), 0);
    shell.Main->updateActions();
    QStringList built;
    // Keeps the names that are both built and actions; menus and widgets in the list are left out,
    // as the loops below ask an action for its state.
    for (const char *name : DocumentActionNames())
        if (shell.Main->IsBuilt(QLatin1String(name)) && shell.Main->Action(QLatin1String(name)))
            built << QLatin1String(name);
    // With an empty list both loops below would pass without checking anything.
    ASSERT_FALSE(built.isEmpty());
    for (const QString &name : built)
        EXPECT_FALSE(shell.Main->Action(name)->isEnabled()) << name.toStdString();
    EXPECT_FALSE(shell.Main->SyntaxTreeView1->isEnabled());

    const QString file = shell.WorkFile(QStringLiteral("page.php"));
    WriteBytes(file, "<?php echo 1;\n");
    ASSERT_NE(shell.Main->OpenFile(file), nullptr);
    QApplication::processEvents();
    shell.Main->updateActions();
    for (const QString &name : built)
        EXPECT_TRUE(shell.Main->Action(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(shell.Main->SyntaxTreeView1->isEnabled());
    EXPECT_TRUE(shell.Exit());
}
