// The builder window as a user meets it: shown offscreen, connected to the MariaDB test server,
// driven with clicks, double clicks, drags and keys. Questions go to a scripted prompts service
// and opened addresses to a recording opener; settings go to a registry file of the test's own.

#include "AtomicFile.h"
#include "CriteriaGrid.h"
#include "DataDiagram.h"
#include "DrawGridEx.h"
#include "GroupFrame.h"
#include "NelMemo.h"
#include "Opener.h"
#include "PageControl.h"
#include "ProgramFolders.h"
#include "QuorvaneConnectForm.h"
#include "QuorvaneForm.h"
#include "Registry.h"
#include "ResultQuery.h"
#include "ScriptedPrompts.h"
#include "WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QImage>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Drives the builder window through real mouse and key events and compares the statement text, the
// select model, the diagram and the stored settings after each action. FormFixture gives every
// test its own profile folder, scripted answers and opener; MakeForm must come before Connect and
// the other helpers, which use the form it creates. The helpers turn table, column and page names
// into points on the window and send events there. Answers are queued before the action that asks
// for them, because the question comes up inside that action. SettingsFixture adds direct access
// to the registry file, to seed values and read back what a hide stored.
const QString CRLF = QStringLiteral("\r\n");

// The services stand before the guards that refer to them, and Form comes last, so it goes first
// even when members are destroyed in reverse order. Form stays null until a test calls MakeForm,
// which lets a test prepare the server or the registry beforehand.
struct FormFixture : ::testing::Test, TestApplication {
    QTemporaryDir Profile;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard PromptsGuard{Prompts};
    TRecordingOpener Opener;
    platform::TOpenerGuard OpenerGuard{Opener};
    std::unique_ptr<TQuorvaneForm> Form;

    FormFixture()
    {
        // Settings go to a registry file of this test alone.
        platform::SetProgramFolders({Profile.path(), Profile.path()});
    }
    ~FormFixture() override
    {
        // The form is freed by hand while the scripted prompts are still installed, and only then
        // is the list of problems read. Anything recorded during teardown therefore still fails
        // the test.
        Form.reset();
        EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    }

    // Gives the test's own file only after the constructor has set the program folders.
    // SettingsFixture may use it in a member initialiser because its base is constructed first.
    static QString RegistryFile() { return TRegistry::DefaultFileName(); }

    // Replaces an earlier form as well: the new one is created first and the old one deleted after
    // that. Settings that the new form should read must therefore have been stored, by hiding the
    // old form, before this call.
    TQuorvaneForm &MakeForm()
    {
        Form.reset(TQuorvaneForm::CreateEmbedded());
        Form->show();
        Form->activateWindow();
        // Shortcuts such as F9 and Ctrl+N fire only in an active window, so being shown is not
        // enough.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        return *Form;
    }

    // Connects the way the add-in object does: parameters given, no login dialog.
    void Connect(const QString &database = QStringLiteral("QBTEST"))
    {
        // The prompt is off only for this one connection. It is switched on again below so that a
        // later actConnect still asks for a login.
        Form->MyConnection.LoginPrompt = false;
        Form->MyConnection.Params() = TestServerParams(database);
        Form->MyConnection.SetConnected(true);
        Form->MyConnection.LoginPrompt = true;
    }

    QTreeWidgetItem *Root() { return Form->tvSchema->topLevelItem(0); }
    // Lists the direct children of the root in tree order, whether or not the root is expanded.
    QStringList TreeTexts()
    {
        QStringList texts;
        for (int i = 0; i < Root()->childCount(); ++i)
            texts << Root()->child(i)->text(0);
        return texts;
    }
    // Throws for an unknown name, so a test that misses a table ends with that name in its report
    // instead of using a null item. The match is exact, database prefix included.
    QTreeWidgetItem *Node(const QString &text)
    {
        for (int i = 0; i < Root()->childCount(); ++i)
            if (Root()->child(i)->text(0) == text)
                return Root()->child(i);
        throw std::runtime_error("no tree node " + text.toStdString());
    }

    // A double click on a node of the tree, as the user makes it.
    void DoubleClick(const QString &text)
    {
        // An item under a collapsed parent has no visible rectangle, and one scrolled out of view
        // has its centre outside the viewport. Both steps must come before the point is taken.
        Root()->setExpanded(true);
        QTreeWidgetItem *node = Node(text);
        Form->tvSchema->scrollToItem(node);
        const QPoint at = Form->tvSchema->visualItemRect(node).center();
        // The event goes to the window at a translated point, not straight to the tree, so Qt
        // itself finds the widget under the mouse as it would for a user.
        QTest::mouseDClick(Win(), Qt::LeftButton, {}, At(Form->tvSchema->viewport(), at));
        QApplication::processEvents();
    }

    // Null until the form has a native window; showing it in MakeForm creates one.
    QWindow *Win() { return Form->windowHandle(); }
    QPoint At(const QWidget *widget, const QPoint &pos) { return widget->mapTo(Form.get(), pos); }

    // Starts a drag on a tree node (press and move past the drag distance); the offscreen
    // platform ends the drag itself at once, as if it were still under way.
    void StartTreeDrag(QTreeWidgetItem *node)
    {
        Root()->setExpanded(true);
        QWidget *viewport = Form->tvSchema->viewport();
        const QPoint at = Form->tvSchema->visualItemRect(node).center();
        QTest::mousePress(Win(), Qt::LeftButton, {}, At(viewport, at));
        // Each step alone exceeds the drag distance. With a distance of 10 the step is 13, and the
        // two moves end 13 and 26 pixels to the right of the press.
        const int step = QApplication::startDragDistance() + 3;
        QTest::mouseMove(Win(), At(viewport, at + QPoint(step, 0)));
        QTest::mouseMove(Win(), At(viewport, at + QPoint(2 * step, 0)));
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, At(viewport, at + QPoint(2 * step, 0)));
        QApplication::processEvents();
    }
    // Maps a tree item to its model index. The root needs its own branch because it is not among
    // its own children, where indexOfChild would give -1.
    QModelIndex IndexOf(QTreeWidgetItem *node)
    {
        QAbstractItemModel *model = Form->tvSchema->model();
        const QModelIndex root = model->index(0, 0);
        return node == Root() ? root : model->index(Root()->indexOfChild(node), 0, root);
    }
    // The drag arriving over the diagram's canvas and dropped there; whether the canvas took it.
    bool DropOnDiagram(QTreeWidgetItem *node, const QPoint &canvasPos)
    {
        // The caller owns the data that mimeData returns, while the drag events hold only a plain
        // pointer to it. It has to live until the drop has been handled.
        std::unique_ptr<QMimeData> mime(Form->tvSchema->model()->mimeData({IndexOf(node)}));
        QWidget *canvas = Form->sbDiagram->Canvas();
        QDragEnterEvent enter(canvasPos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &enter);
        QDragMoveEvent move(canvasPos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        // A drop follows only where the last move was accepted, as in a real drag. A refusal
        // therefore shows as false without a drop event being sent.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(canvasPos), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }

    // The index must be in range. The tests expect the windows in the order in which their tables
    // joined the FROM list.
    TTableForm *Window(int index) { return Form->TableWindows().at(index); }
    // Finds a column's row by its exact text and throws when there is none, so a wrong name can't
    // turn into a click at row -1.
    int ColumnIndex(TTableForm *window, const QString &name)
    {
        for (int i = 0; i < window->FieldsList->count(); ++i)
            if (window->FieldsList->item(i)->text() == name)
                return i;
        throw std::runtime_error("no column " + name.toStdString());
    }
    // Clicks the middle of the check box instead of setting the item's state, so the list's own
    // mouse handling has to carry the change into the model.
    void Tick(TTableForm *window, const QString &column)
    {
        const int index = ColumnIndex(window, column);
        QTest::mouseClick(Win(), Qt::LeftButton, {},
                          At(window->FieldsList->viewport(), window->FieldsList->CheckBoxRect(index).center()));
        QApplication::processEvents();
    }
    static QPoint NamePoint(const TTableForm *window, int index)
    {
        const TFieldsListBox *list = window->FieldsList;
        // Lies 12 pixels right of the check box and halfway down the row, so a press starts on the
        // name and not on the box. A box ending at x 16 in a row with top 40 and height 18 gives
        // the point (28, 49).
        return {list->CheckBoxRect(index).right() + 12, list->ItemRect(index).Top + list->ItemHeight() / 2};
    }
    // Drags a column of one window onto a column of another.
    void DragColumn(TTableForm *from, const QString &fromColumn, TTableForm *to, const QString &toColumn)
    {
        QWidget *source = from->FieldsList->viewport();
        const QPoint press = NamePoint(from, ColumnIndex(from, fromColumn));
        // This point is in the coordinates of the target list, unlike press, which belongs to the
        // source list. Each has to be mapped through its own viewport below.
        const QPoint release = NamePoint(to, ColumnIndex(to, toColumn));
        QTest::mousePress(Win(), Qt::LeftButton, {}, At(source, press));
        // The first move only gets past the drag distance, so that the drag has begun before the
        // mouse arrives over the other window.
        QTest::mouseMove(Win(), At(source, press + QPoint(QApplication::startDragDistance() + 2, 1)));
        QTest::mouseMove(Win(), At(to->FieldsList->viewport(), release));
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, At(to->FieldsList->viewport(), release));
        QApplication::processEvents();
    }

    // Goes through the tab bar, so a page that refuses to be left can stop the change, which
    // setting the page in code might not show. It relies on pages and tabs sharing the same index.
    void ClickTab(TPageControl *pages, QWidget *page)
    {
        QTabBar *bar = pages->TabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pages->IndexOf(page)).center());
        QApplication::processEvents();
    }

    // Types at the end of the SQL page's text, as the user edits it.
    void TypeOnSqlPage(const QString &replacement)
    {
        Form->meSQL->setFocus();
        // The old text is removed first, so the argument becomes the whole text of the page. The
        // replacement is then typed key by key, which makes it count as the user's edit.
        Form->meSQL->SetText(QString());
        QTest::keyClicks(Form->meSQL, replacement);
        QApplication::processEvents();
    }

    // Collects the result grid as text and sorts the rows, because a statement without ORDER BY
    // promises no row order. The sort compares strings, not numbers: "300.00" comes before "5.25".
    // Expected rows must be written in that order.
    QVector<QStringList> ResultRows()
    {
        QVector<QStringList> rows;
        QAbstractItemModel *model = Form->dgResult->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model->columnCount(); ++c)
                row << model->index(r, c).data().toString();
            rows << row;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // A name private to this test process, for databases and tables it makes.
    static QString Private(const QString &stem) { return stem + QString::number(::getpid()); }
};

// ---------------------------------------------------------------------------------------------
// Connection

TEST_F(FormFixture, ConnectingFillsStatusOwnersAndTree)
{
    MakeForm();
    EXPECT_EQ(Form->windowTitle(), "Quorvane for MySQL");
    EXPECT_EQ(Form->stConnectionStatus->text(), "Disconnected");
    Connect();
    EXPECT_EQ(Form->stConnectionStatus->text(), "Connected");
    EXPECT_EQ(Form->stUserStatus->text(), "QBTEST@127.0.0.1");

    QStringList owners;
    // Databases with this prefix are made and dropped by another test here, perhaps at the same
    // moment in another process. They are left out of both lists so that the comparison stays
    // stable.
    for (int i = 0; i < Form->cbOwner->count(); ++i)
        if (!Form->cbOwner->itemText(i).startsWith(QLatin1String("qbwin_")))
            owners << Form->cbOwner->itemText(i);
    // The expected names come from the server over a second connection, so the test doesn't depend
    // on which other databases happen to exist there.
    auto server = ConnectTestServer();
    QStringList expected{QStringLiteral("(ALL)")};
    for (const QString &name : server->DatabaseNames())
        if (!name.startsWith(QLatin1String("qbwin_")))
            expected << name;
    EXPECT_EQ(owners, expected);
    EXPECT_TRUE(owners.contains("qbother"));
    EXPECT_EQ(Form->cbOwner->currentText(), "QBTEST");

    EXPECT_EQ(Root()->text(0), "Tables");
    const QStringList tables = TreeTexts();
    // One comparison covers both cases: the first four names must be present, while "regions" must
    // be absent because it belongs to qbother and not to QBTEST.
    for (const char *name : {"customers", "orders", "order details", "group", "regions"})
        EXPECT_EQ(tables.contains(QLatin1String(name)), std::string(name) != "regions") << name;

    // Under "(ALL)" every node names its database.
    Form->cbOwner->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(Form->MyConnection.Database().isEmpty());
    const QStringList all = TreeTexts();
    EXPECT_TRUE(all.contains("QBTEST.customers"));
    EXPECT_TRUE(all.contains("QBTEST.order details"));
    EXPECT_TRUE(all.contains("qbother.regions"));
    // With no default database the server answers NULL, which arrives as a value that is not set.
    // This checks the session on the server, not just the form's own idea of it.
    EXPECT_FALSE(Form->MyConnection.Query(QStringLiteral("SELECT DATABASE()")).Rows[0][0].has_value());

    // Disconnect empties it all again.
    Form->actDisconnect->trigger();
    EXPECT_EQ(Form->stConnectionStatus->text(), "Disconnected");
    EXPECT_TRUE(Form->stUserStatus->text().isEmpty());
    EXPECT_EQ(Form->cbOwner->count(), 0);
    // Stops here if the root is gone, since the next lines use it without a check.
    ASSERT_EQ(Form->tvSchema->topLevelItemCount(), 1);
    EXPECT_EQ(Root()->text(0), "Tables");
    EXPECT_EQ(Root()->childCount(), 0);
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// The database has to exist when the form connects, so that the owner list offers it, and be gone
// when it is chosen. A second connection makes and drops it behind the form's back.
TEST_F(FormFixture, ChoosingADroppedDatabaseRestoresThePreviousOne)
{
    auto server = ConnectTestServer();
    const QString name = Private(QStringLiteral("qbwin_gone"));
    server->Query(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + name);
    MakeForm();
    Connect();
    const int index = Form->cbOwner->findText(name);
    // Rules out both -1 for a name that is not listed and 0, which is the "(ALL)" entry.
    ASSERT_GT(index, 0);
    server->Query(QStringLiteral("DROP DATABASE ") + name);
    const QStringList treeBefore = TreeTexts();

    // Queued before the choice, because the error box opens while setCurrentIndex is still
    // running.
    Prompts << mrOk;
    Form->cbOwner->setCurrentIndex(index);
    QApplication::processEvents();
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages()[0].contains(name)) << Prompts.Messages()[0].toStdString();
    EXPECT_EQ(Form->cbOwner->currentText(), "QBTEST");
    EXPECT_EQ(Form->MyConnection.Database(), "QBTEST");
    EXPECT_EQ(TreeTexts(), treeBefore);
}

// Needs four answers: one for each of the three login dialogs and one for the error box after the
// last failure. None may be left over at the end.
TEST_F(FormFixture, WrongPasswordGivesThreeTriesThenTheServersError)
{
    MakeForm();
    Form->MyConnection.Params() = TestServerParams();
    Form->MyConnection.Params().Password = QStringLiteral("wrong");
    QStringList captions;
    QVector<bool> masked;
    QStringList errors;
    for (int i = 0; i < 3; ++i)
        Prompts.Add(TScriptedAnswer::Act([&](QObject *dialog) {
            auto *form = qobject_cast<TQuorvaneConnectForm *>(dialog);
            captions << form->windowTitle();
            masked << (form->edPassword->echoMode() == QLineEdit::Password);
            errors << form->lbError->text();
            return mrOk; // "Connect"
        }));
    Prompts << mrOk; // the error box
    Form->actConnect->trigger();

    EXPECT_EQ(captions, QStringList(3, QStringLiteral("Connect")));
    EXPECT_EQ(masked, QVector<bool>(3, true));
    // The first dialog opens without an error, and the second shows why the first try failed. The
    // third failure has no further dialog to appear in and goes to the message box.
    EXPECT_TRUE(errors[0].isEmpty());
    EXPECT_TRUE(errors[1].contains("Access denied")) << errors[1].toStdString();
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages()[0].contains("Access denied"));
    EXPECT_FALSE(Form->MyConnection.Connected());
    EXPECT_EQ(Form->stConnectionStatus->text(), "Disconnected");
    EXPECT_EQ(Prompts.Remaining(), 0u);
}

TEST_F(FormFixture, LoginDialogTakesACorrectedPasswordAndCancelGivesUp)
{
    MakeForm();
    Form->MyConnection.Params() = TestServerParams();
    // The good password is kept aside before it is overwritten, so that the second dialog can type
    // it.
    const QString password = Form->MyConnection.Params().Password;
    Form->MyConnection.Params().Password = QStringLiteral("wrong");
    // The first dialog is accepted as it stands and fails with the wrong password, which brings up
    // the second.
    Prompts.Add(TScriptedAnswer::Act([](QObject *) { return mrOk; }));
    Prompts.Add(TScriptedAnswer::Act([&](QObject *dialog) {
        auto *form = qobject_cast<TQuorvaneConnectForm *>(dialog);
        form->edPassword->clear();
        QTest::keyClicks(form->edPassword, password);
        return mrOk;
    }));
    Form->actConnect->trigger();
    EXPECT_TRUE(Form->MyConnection.Connected());
    EXPECT_EQ(Form->stConnectionStatus->text(), "Connected");

    // Connect again: the old connection goes first; Cancel leaves it closed without a message.
    Prompts.Add(TScriptedAnswer::Cancel());
    Form->actConnect->trigger();
    EXPECT_FALSE(Form->MyConnection.Connected());
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST_F(FormFixture, DoubleClickedTablesLineUpAndDropsLandWhereDropped)
{
    MakeForm();
    Connect();
    DoubleClick(QStringLiteral("customers"));
    ASSERT_EQ(Form->TableWindows().size(), 1);
    // The first window starts 32 pixels in from both edges. The next keeps the same top and leaves
    // a gap of 32: after a window 150 wide it starts at 32 + 150 + 32 = 214.
    EXPECT_EQ(Window(0)->pos(), QPoint(32, 32));
    DoubleClick(QStringLiteral("orders"));
    ASSERT_EQ(Form->TableWindows().size(), 2);
    EXPECT_EQ(Window(1)->pos(), QPoint(Window(0)->x() + Window(0)->width() + 32, 32));
    EXPECT_EQ(Window(1)->Caption(), "QBTEST.orders");

    // The root node is no table: the diagram refuses it.
    StartTreeDrag(Root());
    EXPECT_FALSE(DropOnDiagram(Root(), QPoint(300, 200)));
    EXPECT_EQ(Form->TableWindows().size(), 2);

    QTreeWidgetItem *details = Node(QStringLiteral("order details"));
    // The press and moves exercise the tree's side of the drag, and DropOnDiagram then plays the
    // arrival on the canvas. The two are separate because the offscreen drag ends before it
    // reaches a target.
    StartTreeDrag(details);
    EXPECT_TRUE(DropOnDiagram(details, QPoint(120, 260)));
    ASSERT_EQ(Form->TableWindows().size(), 3);
    EXPECT_EQ(Window(2)->pos(), QPoint(120, 260));
    EXPECT_EQ(Form->GetSelect()->FromList.Count(), 3);
    // The name holds a space, so the statement is only valid with the name in backquotes.
    EXPECT_TRUE(Form->GetSQL().contains("`order details`")) << Form->GetSQL().toStdString();
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

TEST_F(FormFixture, UnderAllATableKeepsItsDatabase)
{
    // A quoted name may hold a point: the node still names the right database and table.
    auto scratch = ConnectTestServer(QStringLiteral("qbscratch"));
    const QString dotted = Private(QStringLiteral("win.dot"));
    // Without the backquotes the server would read the part before the point as a database name.
    scratch->Query(QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (a INT)").arg(dotted));
    MakeForm();
    Connect();
    Form->cbOwner->setCurrentIndex(0);
    QApplication::processEvents();
    DoubleClick(QStringLiteral("qbother.regions"));
    DoubleClick(QStringLiteral("QBTEST.customers"));
    ASSERT_EQ(Form->TableWindows().size(), 2);
    Tick(Window(0), QStringLiteral("city"));
    // The FROM list carries the database of each table, while the column is qualified by the table
    // name alone.
    EXPECT_EQ(Form->GetSQL(), "SELECT" + CRLF + "  regions.city" + CRLF + "FROM" + CRLF + "  qbother.regions," + CRLF
                                  + "  QBTEST.customers");

    // The node's text now holds two points. The expected result is the owner "qbscratch" with
    // everything after the first point as the table name.
    DoubleClick(QStringLiteral("qbscratch.") + dotted);
    ASSERT_EQ(Form->TableWindows().size(), 3);
    EXPECT_EQ(Window(2)->Table->Owner, "qbscratch");
    EXPECT_EQ(Window(2)->Table->Name, dotted);
    EXPECT_TRUE(Form->GetSQL().endsWith("qbscratch.`" + dotted + "`")) << Form->GetSQL().toStdString();
    scratch->Query(QStringLiteral("DROP TABLE `%1`").arg(dotted));
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// The table is listed in the tree when the form connects and dropped on the server afterwards, so
// the node is stale by the time it is double clicked. The form must leave both the diagram and the
// FROM list alone and show no message.
TEST_F(FormFixture, ATableThatCannotBeLoadedAddsNothing)
{
    auto scratch = ConnectTestServer(QStringLiteral("qbscratch"));
    const QString table = Private(QStringLiteral("win_gone"));
    scratch->Query(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (a INT)").arg(table));
    MakeForm();
    Connect(QStringLiteral("qbscratch"));
    Root()->setExpanded(true);
    // Proves that the tree did list the table; otherwise the empty diagram below would prove
    // nothing.
    ASSERT_NO_THROW(Node(table));
    scratch->Query(QStringLiteral("DROP TABLE ") + table);
    DoubleClick(table);
    EXPECT_TRUE(Form->TableWindows().isEmpty());
    EXPECT_EQ(Form->GetSelect()->FromList.Count(), 0);
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The key path: tables, columns, a join, the statement and its rows

TEST_F(FormFixture, TicksAndADraggedJoinMakeTheStatement)
{
    MakeForm();
    Connect();
    DoubleClick(QStringLiteral("customers"));
    DoubleClick(QStringLiteral("orders"));
    TTableForm *customers = Window(0);
    TTableForm *orders = Window(1);
    Tick(customers, QStringLiteral("name"));
    Tick(orders, QStringLiteral("amount"));
    // Two ticked columns give four rows, and a single column gives three in the removal test
    // below: the grid holds two rows more than it has entries.
    EXPECT_EQ(Form->dgSelection->RowCount(), 4);
    DragColumn(orders, QStringLiteral("customer_id"), customers, QStringLiteral("id"));

    TSelect *select = Form->GetSelect();
    ASSERT_EQ(select->JoinCriteria.size(), 1);
    TCriterion *join = select->JoinCriteria[0];
    EXPECT_TRUE(join->Hidden);
    EXPECT_EQ(join->Operator, "=");
    // The column dropped on becomes the left side and the dragged one the right, so this drag from
    // orders to customers reads customers.id = orders.customer_id.
    EXPECT_EQ(join->Left.Column->Name, "id");
    EXPECT_EQ(join->Right.Column->Name, "customer_id");
    ASSERT_TRUE(select->Where);
    EXPECT_EQ(select->Where->Kind, TCriterion::KindAnd);
    // The first join creates a hidden AND group as the root of the WHERE tree. The group's child,
    // the entry in JoinCriteria and the connector's Join are the same criterion object, which is
    // why the pointers are compared.
    EXPECT_TRUE(select->Where->Hidden);
    ASSERT_EQ(select->Where->Children.Count(), 1);
    EXPECT_EQ(select->Where->Children[0], join);
    EXPECT_EQ(Form->dgJoins->RowCount(), 3);
    ASSERT_EQ(Form->sbDiagram->Connectors().size(), 1);
    EXPECT_EQ(Form->sbDiagram->Connectors()[0]->Join, join);

    const QString expected = "SELECT" + CRLF + "  customers.name," + CRLF + "  orders.amount" + CRLF + "FROM" + CRLF
                             + "  customers," + CRLF + "  orders" + CRLF + "WHERE" + CRLF
                             + "  customers.id = orders.customer_id";
    EXPECT_EQ(Form->GetSQL(), expected);

    // F9 runs it on the server.
    QTest::keyClick(Form.get(), Qt::Key_F9);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsResult);
    EXPECT_FALSE(Form->actRun->isEnabled());
    // Rows stand in text order, as ResultRows sorts them, so Alice's "300.00" comes before her
    // "5.25".
    EXPECT_EQ(ResultRows(), (QVector<QStringList>{{"Alice", "300.00"},
                                                  {"Alice", "5.25"},
                                                  {"Bob", "25.00"},
                                                  {"Bob", "70.50"},
                                                  {"Carol", "120.00"},
                                                  {"Dan's", "70.50"}}));
    // Ctrl+Tab in the result grid goes on to the first page and closes the query.
    Form->dgResult->setFocus();
    QTest::keyClick(Form->dgResult, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsDataDiagram);
    // Leaving the Result page closes the query, and that is what makes the run action available
    // again.
    EXPECT_FALSE(Form->quResult->Active());
    EXPECT_TRUE(Form->actRun->isEnabled());

    // Deleting the line takes the join out of the statement.
    TConnector *line = Form->sbDiagram->Connectors()[0];
    // The Delete key acts on the selected line, so it has to be selected first. Neither line nor
    // join is used after the key, since both have left their lists by then.
    line->SetSelected(true);
    QTest::keyClick(Form->sbDiagram->Manager(), Qt::Key_Delete);
    EXPECT_TRUE(Form->sbDiagram->Connectors().isEmpty());
    EXPECT_TRUE(select->JoinCriteria.isEmpty());
    EXPECT_EQ(Form->dgJoins->RowCount(), 2);
    EXPECT_EQ(Form->GetSQL(), "SELECT" + CRLF + "  customers.name," + CRLF + "  orders.amount" + CRLF + "FROM" + CRLF
                                  + "  customers," + CRLF + "  orders");
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

TEST_F(FormFixture, RemovingATablePrunesWhatNamesIt)
{
    MakeForm();
    Connect();
    // The statement names the orders table in every clause beside something that belongs to
    // customers, so each clause shows whether just the right part goes.
    Form->SetSQL(QStringLiteral("SELECT c.name, o.amount, o.status FROM customers c, orders o "
                                "WHERE c.id = o.customer_id AND o.amount > 10 AND c.city = 'Oslo' "
                                "GROUP BY c.name, o.amount, o.status ORDER BY o.amount DESC, c.name"));
    ASSERT_EQ(Form->TableWindows().size(), 2);
    ASSERT_EQ(Form->sbDiagram->Connectors().size(), 1);
    TTableForm *orders = Window(1);
    ASSERT_EQ(orders->FromItem->Alias, "o");

    // The Delete key in the window's column list removes its table.
    orders->FieldsList->setFocus();
    QTest::keyClick(orders->FieldsList, Qt::Key_Delete);
    QApplication::processEvents();

    EXPECT_EQ(Form->TableWindows().size(), 1);
    EXPECT_TRUE(Form->sbDiagram->Connectors().isEmpty());
    TSelect *select = Form->GetSelect();
    EXPECT_TRUE(select->JoinCriteria.isEmpty());
    // Removing o takes two of three selected columns, two of three group columns and one of two
    // sort columns. In the WHERE, the join and the test on o.amount go, and only the test on
    // c.city is left.
    EXPECT_EQ(select->SelectList.Count(), 1);
    EXPECT_EQ(select->OrderBy.Count(), 1);
    EXPECT_EQ(select->GroupBy.Count(), 1);
    EXPECT_EQ(Form->GetSQL(), "SELECT" + CRLF + "  c.name" + CRLF + "FROM" + CRLF + "  customers c" + CRLF + "WHERE" + CRLF
                                  + "  c.city = 'Oslo'" + CRLF + "GROUP BY" + CRLF + "  c.name" + CRLF + "ORDER BY"
                                  + CRLF + "  c.name");
    EXPECT_EQ(Form->dgSelection->RowCount(), 3);
}

// Removes the left table of an outer join, which the ON clause of the other table names. That
// table must stay as a plain FROM entry without its ON clause, and the emptied column list is
// written as "*".
TEST_F(FormFixture, RemovingTheTableOfAnOnClauseDropsTheJoin)
{
    MakeForm();
    Connect();
    Form->SetSQL(QStringLiteral("SELECT c.name FROM customers c LEFT OUTER JOIN orders o ON o.customer_id = c.id"));
    ASSERT_EQ(Form->TableWindows().size(), 2);
    Window(0)->FieldsList->setFocus();
    QTest::keyClick(Window(0)->FieldsList, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(Form->GetSQL(), "SELECT" + CRLF + "  *" + CRLF + "FROM" + CRLF + "  orders o");
    EXPECT_TRUE(Form->GetSelect()->JoinCriteria.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Text in and out

TEST_F(FormFixture, AReadableTextBecomesTheModel)
{
    MakeForm();
    Connect();
    Form->SetSQL(QStringLiteral("select name , city from customers c join orders o on o.customer_id=c.id "));
    // Setting the text from code does not count as a change by the user, even though the statement
    // is rewritten below.
    EXPECT_FALSE(Form->Modified());
    // The statement is written from the model, not copied: keywords become upper case, the layout
    // is fixed, and the bare columns gain the alias c of the table that has them.
    const QString written = "SELECT" + CRLF + "  c.name," + CRLF + "  c.city" + CRLF + "FROM" + CRLF + "  customers c JOIN"
                            + CRLF + "  orders o ON o.customer_id = c.id";
    EXPECT_EQ(Form->GetSQL(), written);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsDataDiagram);
    ASSERT_EQ(Form->TableWindows().size(), 2);
    EXPECT_EQ(Window(0)->FromItem, Form->GetSelect()->FromList[0]);
    EXPECT_EQ(Window(1)->FromItem, Form->GetSelect()->FromList[1]);
    EXPECT_EQ(Window(0)->FieldsList->item(ColumnIndex(Window(0), "name"))->checkState(), Qt::Checked);
    EXPECT_EQ(Window(0)->FieldsList->item(ColumnIndex(Window(0), "id"))->checkState(), Qt::Unchecked);
    EXPECT_EQ(Form->sbDiagram->Connectors().size(), 1);

    // A second text reuses the windows of its tables.
    TTableForm *customers = Window(0);
    Form->SetSQL(QStringLiteral("SELECT id FROM customers"));
    ASSERT_EQ(Form->TableWindows().size(), 1);
    EXPECT_EQ(Window(0), customers);
    EXPECT_TRUE(Form->sbDiagram->Connectors().isEmpty());

    // An unreadable text lands raw on the SQL page, with an empty model and no message.
    const QString bad = QStringLiteral("SELECT FROM WHERE nothing");
    Form->SetSQL(bad);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsSQL);
    EXPECT_EQ(Form->meSQL->Text(), bad);
    EXPECT_EQ(Form->GetSelect()->FromList.Count(), 0);
    EXPECT_TRUE(Form->TableWindows().isEmpty());
    // The model is empty here, yet the raw text comes back, so a caller that only stores what it
    // gets doesn't lose the user's statement.
    EXPECT_EQ(Form->GetSQL(), bad);
    EXPECT_FALSE(Form->Modified());
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// Never connects, so the text can't be matched against tables. It must come back unchanged, lower
// case included, and be shown on the SQL page without counting as modified.
TEST_F(FormFixture, WhileDisconnectedTheTextComesBackAsItWas)
{
    MakeForm();
    const QString text = QStringLiteral("select * from customers where id = 1");
    Form->SetSQL(text);
    EXPECT_EQ(Form->GetSQL(), text);
    EXPECT_FALSE(Form->Modified());
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsSQL);
    EXPECT_EQ(Form->meSQL->Text(), text);
}

TEST_F(FormFixture, TheSqlPageIsReadWhenLeftAndARejectedEditIsDroppedOnTheSecondTry)
{
    MakeForm();
    Connect();
    Form->SetSQL(QStringLiteral("SELECT name FROM customers"));
    ClickTab(Form->pcMain, Form->tsSQL);
    // Entering the page writes the current model into the editor, so the edit starts from the
    // statement as the model has it.
    EXPECT_EQ(Form->meSQL->Text(), Form->GetSelect()->GetSQL());

    TypeOnSqlPage(QStringLiteral("SELECT id, city FROM customers"));
    EXPECT_TRUE(Form->Modified());
    // Leaving the page is the moment when the typed text is read into the model; until then only
    // the modified mark has changed.
    ClickTab(Form->pcMain, Form->tsDataDiagram);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsDataDiagram);
    EXPECT_EQ(Form->GetSQL(), "SELECT" + CRLF + "  customers.id," + CRLF + "  customers.city" + CRLF + "FROM" + CRLF
                                  + "  customers");

    // A text the reader rejects keeps the page and shows where; the second try leaves it.
    ClickTab(Form->pcMain, Form->tsSQL);
    TypeOnSqlPage(QStringLiteral("SELECT id FROM customers WHERE"));
    // One answer for two attempts: only the first may show the message, and the second must leave
    // without asking.
    Prompts << mrOk;
    ClickTab(Form->pcMain, Form->tsDataDiagram);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsSQL);
    // The click was made on the bar itself, so the bar's own index is checked too. It must not
    // stand on a tab whose page was refused.
    EXPECT_EQ(Form->pcMain->TabBar()->currentIndex(), Form->pcMain->IndexOf(Form->tsSQL));
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages()[0].startsWith("SQL [1, ")) << Prompts.Messages()[0].toStdString();
    ClickTab(Form->pcMain, Form->tsDataDiagram);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsDataDiagram);
    EXPECT_EQ(Prompts.Messages().size(), 1);
    // The statement is still the one last accepted, with id as the first of several columns, and
    // not the rejected text.
    EXPECT_TRUE(Form->GetSQL().startsWith("SELECT" + CRLF + "  customers.id," + CRLF));
}

TEST_F(FormFixture, RunningFromTheSqlPageRunsItsTextAndServerErrorsStopTheChange)
{
    MakeForm();
    Connect();
    Form->SetSQL(QStringLiteral("SELECT name FROM customers"));
    ClickTab(Form->pcMain, Form->tsSQL);
    // The model still selects every customer at this point. The single row "Alice" below shows
    // that the text on the page was run, condition included.
    TypeOnSqlPage(QStringLiteral("SELECT name FROM customers WHERE id = 2"));
    QTest::keyClick(Form->meSQL, Qt::Key_F9);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsResult);
    EXPECT_EQ(ResultRows(), (QVector<QStringList>{{"Alice"}}));
    ClickTab(Form->pcMain, Form->tsDataDiagram);
    EXPECT_FALSE(Form->quResult->Active());

    // A table dropped on the server meanwhile: the Result page is not entered.
    auto scratch = ConnectTestServer(QStringLiteral("qbscratch"));
    const QString table = Private(QStringLiteral("win_run"));
    scratch->Query(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (a INT)").arg(table));
    // The table must still exist here, because its columns are needed to read the statement into a
    // model. Only the drop that follows makes the run fail, with an error from the server.
    Form->SetSQL(QStringLiteral("SELECT a FROM qbscratch.%1").arg(table));
    ASSERT_EQ(Form->TableWindows().size(), 1);
    scratch->Query(QStringLiteral("DROP TABLE ") + table);
    Prompts << mrOk;
    Form->actRun->trigger();
    // A failed query keeps the page from which the run was started instead of showing an empty
    // result.
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsDataDiagram);
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages()[0].contains("doesn't exist")) << Prompts.Messages()[0].toStdString();
    EXPECT_FALSE(Form->quResult->Active());
}

TEST_F(FormFixture, NewAndUniqueRecordsActOnTheModel)
{
    MakeForm();
    Connect();
    Form->SetSQL(QStringLiteral("SELECT city FROM customers"));
    // Clicks near the left edge at mid-height, where the box is. A check box reacts only over its
    // box and label, and the centre of a wide one can lie beyond both.
    QTest::mouseClick(Form->cbUniqueRecords, Qt::LeftButton, {}, QPoint(5, Form->cbUniqueRecords->height() / 2));
    EXPECT_TRUE(Form->GetSelect()->Distinct);
    EXPECT_TRUE(Form->GetSQL().startsWith("SELECT DISTINCT" + CRLF));

    // The other direction: the box has to follow a statement that was set from outside.
    Form->SetSQL(QStringLiteral("SELECT DISTINCT name FROM customers"));
    EXPECT_TRUE(Form->cbUniqueRecords->isChecked());

    // Moves the lower pages away from the first one, so the check after Ctrl+N can tell that New
    // brings them back.
    ClickTab(Form->pcSelect, Form->tsSorting);
    QTest::keyClick(Form.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Form->GetSelect()->FromList.Count(), 0);
    EXPECT_TRUE(Form->TableWindows().isEmpty());
    EXPECT_FALSE(Form->cbUniqueRecords->isChecked());
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsDataDiagram);
    EXPECT_EQ(Form->pcSelect->ActivePage(), Form->tsSelection);
    // A new statement made by the user counts as a change, unlike one given through SetSQL.
    EXPECT_TRUE(Form->Modified());
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(FormFixture, SaveLoadAndCopy)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("query.sql"));
    MakeForm();
    Connect();
    Form->SetSQL(QStringLiteral("SELECT c.name, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id "
                                "WHERE o.amount > 20 ORDER BY o.amount DESC"));
    const QString text = Form->GetSQL();

    Prompts.Add(TScriptedAnswer::Choose({file}));
    Form->actSaveToFile->trigger();
    ASSERT_EQ(Prompts.Records().size(), 1u);
    EXPECT_EQ(Prompts.Records()[0].Request.FileName, "Untitled");
    EXPECT_EQ(Prompts.Records()[0].Request.DefaultExt, "sql");
    EXPECT_EQ(Prompts.Records()[0].Request.Filter, "SQL script|*.sql|All Files|*.*");
    // The folder of the chosen file becomes the default folder, and the next dialog starts there,
    // as the second record shows.
    EXPECT_EQ(Form->DefaultDir(), folder.path());

    Form->actNewSQL->trigger();
    // Makes sure the model has really been emptied, so that the equal text after loading can only
    // have come from the file.
    ASSERT_NE(Form->GetSQL(), text);
    Prompts.Add(TScriptedAnswer::Choose({file}));
    Form->actLoadFromFile->trigger();
    EXPECT_EQ(Prompts.Records()[1].Request.InitialDir, folder.path());
    EXPECT_EQ(Form->GetSQL(), text);
    EXPECT_EQ(Form->TableWindows().size(), 2);
    EXPECT_EQ(Form->sbDiagram->Connectors().size(), 1);

    // A file the reader rejects is reported and the model stays.
    const QString bad = folder.filePath(QStringLiteral("bad.sql"));
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("SELECT FROM customers");
    // Closing writes out the buffered bytes; without it the form could read an empty file.
    out.close();
    Prompts.Add(TScriptedAnswer::Choose({bad}));
    Prompts << mrOk;
    Form->actLoadFromFile->trigger();
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages()[0].startsWith("SQL ["));
    EXPECT_EQ(Form->GetSQL(), text);
    // So is one that cannot be read at all.
    Prompts.Add(TScriptedAnswer::Choose({folder.filePath(QStringLiteral("missing.sql"))}));
    Prompts << mrOk;
    Form->actLoadFromFile->trigger();
    EXPECT_EQ(Prompts.Messages().size(), 2);
    EXPECT_EQ(Form->GetSQL(), text);

    Form->actCopyToClipboard->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

// ---------------------------------------------------------------------------------------------
// Settings

struct SettingsFixture : FormFixture {
    // Opened on the same file that the form uses. It is initialised after FormFixture's
    // constructor has pointed the program folders at the test's profile.
    TRegistry Reg{RegistryFile()};
    void Store(std::initializer_list<std::pair<const char *, int>> values)
    {
        // The leading backslash makes the path start at the root whatever key is open now, and
        // true creates the key when it is missing.
        Reg.OpenKey(QLatin1Char('\\') + TQuorvaneForm::RegKey(), true);
        for (const auto &[name, value] : values)
            Reg.WriteInteger(QLatin1String(name), value);
    }
    int Stored(const char *name)
    {
        Reg.OpenKey(QLatin1Char('\\') + TQuorvaneForm::RegKey(), false);
        // A missing value reads as -1, which lets a test tell "never written" from a stored 0.
        return Reg.ValueExists(QLatin1String(name)) ? Reg.ReadInteger(QLatin1String(name)) : -1;
    }
};

TEST_F(SettingsFixture, StoredBoundsAreKeptOnTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        int Left, Top, Width, Height;
        QRect Expected;
    };
    // A window is kept where it was as long as 20 pixels of its width remain on the screen. With a
    // screen 800 wide, Left 780 stays and Left 781 sends the window to (0, 0). A size larger than
    // the screen is cut to the screen's size, while the position (10, 10) is kept.
    const Case cases[] = {
        {40, 30, 500, 400, QRect(40, 30, 500, 400)},
        {screen.width() - 19, 30, 500, 400, QRect(0, 0, 500, 400)},
        {40, screen.height() - 10, 500, 400, QRect(0, 0, 500, 400)},
        {screen.width() - 20, 10, 500, 400, QRect(screen.width() - 20, 10, 500, 400)},
        {10, 10, screen.width() + 300, screen.height() + 1, QRect(10, 10, screen.width(), screen.height())},
    };
    for (const Case &c : cases) {
        Store({{"WindowState", 0}, {"Left", c.Left}, {"Top", c.Top}, {"Width", c.Width}, {"Height", c.Height}});
        // The form is never shown: the stored bounds are already applied when it is created.
        std::unique_ptr<TQuorvaneForm> form(TQuorvaneForm::CreateEmbedded());
        EXPECT_EQ(QRect(form->pos(), form->size()), c.Expected) << c.Left << "," << c.Top;
    }
}

TEST_F(SettingsFixture, MaximizedAndMinimizedWindowsStoreTheirStateOnly)
{
    // Known bounds are stored first, so the test can see that hiding a maximized window leaves
    // them untouched instead of writing the size of the full screen.
    Store({{"Left", 11}, {"Top", 12}, {"Width", 500}, {"Height", 400}});
    MakeForm();
    Form->showMaximized();
    QApplication::processEvents();
    Form->hide();
    EXPECT_EQ(Stored("WindowState"), 2);
    EXPECT_EQ(Stored("Left"), 11);
    EXPECT_EQ(Stored("Width"), 500);

    // Removes the seeded values, so that -1 below proves the minimized form wrote no bounds of its
    // own.
    QFile::remove(RegistryFile());
    MakeForm();
    Form->showMinimized();
    QApplication::processEvents();
    Form->hide();
    // Minimized is stored as 0, the same value as for a normal window, so the next start does not
    // open minimized.
    EXPECT_EQ(Stored("WindowState"), 0);
    EXPECT_EQ(Stored("Left"), -1);
    EXPECT_EQ(Stored("Width"), -1);

    // A maximized window comes back maximized.
    Store({{"WindowState", 2}});
    std::unique_ptr<TQuorvaneForm> form(TQuorvaneForm::CreateEmbedded());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

// The default folder is kept under the root key and not with the form's other settings, so both
// places are looked at. While it is empty the value must be missing, not present and blank.
TEST_F(SettingsFixture, DefaultDirSitsAtTheRootAndIsNeverWrittenEmpty)
{
    MakeForm();
    Form->hide();
    Reg.OpenKey(QStringLiteral("\\"), true);
    EXPECT_FALSE(Reg.ValueExists(QStringLiteral("DefaultDir")));
    // Shows that the hide did write the settings, so the missing folder above is a choice and not
    // a skipped save.
    EXPECT_EQ(Stored("WindowState"), 0);

    QTemporaryDir folder;
    // Settings are stored on a hide, so the form has to be visible again before the second one can
    // store the folder.
    Form->show();
    Prompts.Add(TScriptedAnswer::Choose({folder.filePath(QStringLiteral("a.sql"))}));
    Form->actSaveToFile->trigger();
    Form->hide();
    Reg.OpenKey(QStringLiteral("\\"), false);
    EXPECT_EQ(Reg.ReadString(QStringLiteral("DefaultDir")), folder.path());
    Reg.OpenKey(QLatin1Char('\\') + TQuorvaneForm::RegKey(), false);
    EXPECT_FALSE(Reg.ValueExists(QStringLiteral("DefaultDir")));

    std::unique_ptr<TQuorvaneForm> again(TQuorvaneForm::CreateEmbedded());
    EXPECT_EQ(again->DefaultDir(), folder.path());
}

TEST_F(SettingsFixture, LayoutComesBackAndNothingIsWrittenWithoutAHide)
{
    MakeForm();
    Form->resize(760, 540);
    QApplication::processEvents();
    Form->dgSelection->SetColWidth(0, 201);
    Form->dgSelection->SetColWidth(5, 33);
    // The two panes' sizes are added up so that the new sizes share the same total and the
    // splitter has nothing to rescale. With a total of 700 the panes get 460 and 240.
    const int total = Form->Splitter1->sizes()[0] + Form->Splitter1->sizes()[1];
    Form->Splitter1->setSizes({total - 240, 240});
    const int height = Form->Splitter2->sizes()[0] + Form->Splitter2->sizes()[1];
    Form->Splitter2->setSizes({height - 230, 230});
    Form->tbSQL->hide();
    QApplication::processEvents();
    // The real sizes are read back after layout, because a splitter may adjust what it was asked
    // for to the panes' minimum sizes.
    const int rightWidth = Form->pnRight->width();
    const int selectHeight = Form->pcSelect->height();
    Form->hide();
    EXPECT_EQ(Stored("Splitter"), rightWidth);
    EXPECT_EQ(Stored("HSplitter"), selectHeight);

    MakeForm();
    QApplication::processEvents();
    EXPECT_EQ(Form->dgSelection->ColWidth(0), 201);
    // This column was not changed before the hide, so it shows that each width returns to its own
    // column.
    EXPECT_EQ(Form->dgSelection->ColWidth(1), 65);
    EXPECT_EQ(Form->dgSelection->ColWidth(5), 33);
    EXPECT_EQ(Form->pnRight->width(), rightWidth);
    EXPECT_EQ(Form->pcSelect->height(), selectHeight);
    EXPECT_FALSE(Form->tbSQL->isVisible());
    EXPECT_TRUE(Form->tbTools->isVisible());

    // Freed while shown: the registry file stays as it was.
    const QByteArray before = platform::ReadWholeFile(RegistryFile());
    // A change is made that a save would have to record. Freeing the form without a hide must
    // leave the file the same byte for byte.
    Form->dgSelection->SetColWidth(0, 99);
    Form.reset();
    EXPECT_EQ(platform::ReadWholeFile(RegistryFile()), before);
}

// ---------------------------------------------------------------------------------------------
// Pages below the diagram, help and about

TEST_F(FormFixture, CriteriaToolbarsActOnTheirOwnGridsAndFramesRefreshWhenShown)
{
    MakeForm();
    Connect();
    Form->SetSQL(QStringLiteral("SELECT name, city FROM customers"));
    ClickTab(Form->pcSelect, Form->tsCriteria);
    // Finds the button that the tool bar made for an action, so the click passes through the bar.
    // The action has to belong to that bar, or there is no button to click.
    auto button = [](QToolBar *bar, QAction *action) { return qobject_cast<QToolButton *>(bar->widgetForAction(action)); };
    QTest::mouseClick(button(Form->dcCriteria, Form->actAndCriterion), Qt::LeftButton);
    EXPECT_TRUE(Form->GetSelect()->Where);
    EXPECT_FALSE(Form->GetSelect()->Having);
    // The grid works on the statement's own criteria tree and not on a copy, hence the comparison
    // of addresses.
    EXPECT_EQ(Form->FWhereGrid->Root(), Form->GetSelect()->Where.get());

    ClickTab(Form->pcSelect, Form->tsGroupCriteria);
    QTest::mouseClick(button(Form->dcGroupCriteria, Form->actAndGroupCriterion), Qt::LeftButton);
    ASSERT_TRUE(Form->GetSelect()->Having);
    EXPECT_EQ(Form->FHavingGrid->Root(), Form->GetSelect()->Having.get());

    // The Group page's lists are filled when it shows, and again when a table comes while it shows.
    EXPECT_EQ(Form->frGrouping->lbxColumns->count(), 0);
    ClickTab(Form->pcSelect, Form->tsGroup);
    // The selected columns come first in the order of the statement, and id, which is not
    // selected, follows.
    EXPECT_EQ(Texts(Form->frGrouping->lbxColumns),
              (QStringList{"customers.name", "customers.city", "customers.id"}));
    DoubleClick(QStringLiteral("orders"));
    EXPECT_TRUE(Texts(Form->frGrouping->lbxColumns).contains("orders.amount"));
}

// The tabs below the diagram are what a mouse user reaches those pages by: at the window's first
// layout they must be as tall as the bar wants and paint their captions.
TEST_F(FormFixture, PageTabsBelowTheDiagramShowAtTheFirstLayout)
{
    for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        // MakeForm is not used here because it shows the form at its own size; the size under test
        // has to be set before the first layout.
        Form.reset(TQuorvaneForm::CreateEmbedded());
        Form->resize(size);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::processEvents();
        QTabBar *bar = Form->pcSelect->TabBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_GE(bar->height(), bar->sizeHint().height());
        EXPECT_GT(Form->pcSelect->height() - bar->height(), 100) << "the pages keep room below their tabs";
        // Every tab lies inside the bar, and the bar inside the window.
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
        EXPECT_TRUE(Form->rect().contains(QRect(bar->mapTo(Form.get(), QPoint(0, 0)), bar->size())));
        // The captions are painted: the window's picture of the bar holds more than its background.
        const QImage picture = Form->grab().toImage();
        const QRect tab(bar->mapTo(Form.get(), bar->tabRect(0).topLeft()), bar->tabRect(0).size());
        ASSERT_FALSE(tab.isEmpty());
        QSet<QRgb> colours;
        // Counts the different colours inside the first tab. A tab left blank would have very few,
        // while drawn letters add more.
        for (int y = tab.top(); y <= tab.bottom(); ++y)
            for (int x = tab.left(); x <= tab.right(); ++x)
                colours.insert(picture.pixel(picture.devicePixelRatio() * x, picture.devicePixelRatio() * y));
        EXPECT_GT(colours.size(), 2) << "the Selection tab shows its caption";
    }
}

// Every page of the window as the user sees it at 1024x768, kept as pictures beside the test
// (QuorvaneForm-<platform>-<page>.png); run once more on a real X server by CTest.
TEST_F(FormFixture, PicturesOfEveryPage)
{
    Form.reset(TQuorvaneForm::CreateEmbedded());
    Form->resize(1024, 768);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Connect();
    // Uses a join, a WHERE, a GROUP BY, a HAVING and an ORDER BY, so that the pages below the
    // diagram have something to show.
    Form->SetSQL(QStringLiteral("SELECT c.name, c.city, SUM(o.amount) AS total FROM customers c "
                                "JOIN orders o ON o.customer_id = c.id WHERE c.city <> 'Oslo' "
                                "GROUP BY c.name, c.city HAVING SUM(o.amount) > 10 ORDER BY total DESC"));
    ASSERT_EQ(Form->pcMain->ActivePage(), Form->tsDataDiagram);
    const QString folder = QStringLiteral(FORM_SCREENSHOT_DIR);
    // Handles pending events first, so that layout and painting for the page just opened are
    // finished before the picture is taken.
    auto keep = [&](const QString &page) {
        QApplication::processEvents();
        const QString file =
            QStringLiteral("%1/QuorvaneForm-%2-%3.png").arg(folder, QGuiApplication::platformName(), page);
        EXPECT_TRUE(Form->grab().save(file)) << file.toStdString();
    };
    QTabBar *lower = Form->pcSelect->TabBar();
    EXPECT_GE(lower->height(), lower->sizeHint().height());
    for (int i = 0; i < Form->pcSelect->PageCount(); ++i) {
        ClickTab(Form->pcSelect, Form->pcSelect->Page(i));
        EXPECT_EQ(Form->pcSelect->ActivePageIndex(), i) << lower->tabText(i).toStdString();
        keep(QStringLiteral("Diagram-") + lower->tabText(i).remove(QLatin1Char(' ')));
    }
    ClickTab(Form->pcMain, Form->tsSQL);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsSQL);
    keep(QStringLiteral("SQL"));
    // Opening the Result page by its tab runs the statement, just as F9 does; no separate run is
    // needed for the rows checked below.
    ClickTab(Form->pcMain, Form->tsResult);
    EXPECT_EQ(Form->pcMain->ActivePage(), Form->tsResult);
    EXPECT_GT(Form->dgResult->model()->rowCount(), 0);
    keep(QStringLiteral("Result"));
}

// Works without a connection. Only the file name is compared, since the folder depends on where
// the library lies.
TEST_F(FormFixture, HelpOpensThePageBesideTheLibrary)
{
    MakeForm();
    Form->actHelp->trigger();
    ASSERT_EQ(Opener.Opened().size(), 1u);
    EXPECT_TRUE(Opener.Opened()[0].isLocalFile());
    EXPECT_EQ(QFileInfo(Opener.Opened()[0].toLocalFile()).fileName(), "Quorvane.html");
}

TEST_F(FormFixture, ModalRunEndsWithTheResultSetOrCancel)
{
    MakeForm();
    Form->hide();
    // ShowModal does not return until the form is closed, so the result has to be set by a timer
    // queued beforehand that fires inside its event loop.
    QTimer::singleShot(0, Form.get(), [this] { Form->SetModalResult(mrOk); });
    EXPECT_EQ(Form->ShowModal(), mrOk);
    EXPECT_FALSE(Form->isVisible());

    int asked = 0;
    // Refuses the first request, where asked becomes 1, and allows the second, where it becomes 2.
    Form->OnCloseQuery = [&] { return ++asked > 1; };
    QTimer::singleShot(0, Form.get(), [this] { Form->actExit->trigger(); });
    // Fires after the first exit has been refused, checks that the form is still open, and asks
    // again. Without this second request ShowModal would not return.
    QTimer::singleShot(10, Form.get(), [this] {
        EXPECT_TRUE(Form->isVisible());
        Form->actExit->trigger();
    });
    EXPECT_EQ(Form->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

} // namespace
