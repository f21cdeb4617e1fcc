// The MySQL panel's connections on the real main window against the test server: the dialog,
// what mysql.ini keeps, the box, the schema tree and the failures the server reports.
#include "MysqlTestSupport.h"

using namespace mysqltest;

namespace {

// Drives the connection commands through the main window with scripted answers, then compares what
// they leave behind: the records in mysql.ini, the connection box, the schema tree, the enabled
// actions and the messages shown. The order in a test matters: an answer is queued first, and
// Trigger then runs the command that uses it. Shells are made per test, or per block where a test
// needs two starting states, so connection lists do not carry over. The two helpers below read the
// panel's own flag together with these actions, which are expected to switch with it.
constexpr const char *kConnectionActions[] = {"sqledit", "sqlinsert"};

// Not the opposite of ConnectionActionsDisabled: with sqledit on and sqlinsert off both return
// false, so a half-switched state fails whichever of the two a test expects.
bool ConnectionActionsEnabled(MysqlShell &Shell)
{
    bool all = Shell.Panel()->ActionsEnabled();
    for (const char *name : kConnectionActions)
        all = all && Shell.ActionEnabled(name);
    return all;
}

bool ConnectionActionsDisabled(MysqlShell &Shell)
{
    bool none = !Shell.Panel()->ActionsEnabled();
    for (const char *name : kConnectionActions)
        none = none && !Shell.ActionEnabled(name);
    return none;
}

} // namespace

TEST(MysqlNewConnection, OkStoresTheConnectionSelectsItAndListsItsTables)
{
    MysqlShell shell;
    ASSERT_TRUE(ConnectionActionsDisabled(shell));
    EXPECT_TRUE(shell.ActionEnabled("sqlnew"));
    QString server, port;
    // Starts as the opposite of what is expected, like echo below, so the checks fail if the
    // dialog's answer never ran.
    bool deleteEnabled = true;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    const TConnectionFields fields;
    // The dialog's defaults are copied out before Fill overwrites them. The lambda holds
    // references to the locals above, which works because Trigger runs it while they are still in
    // scope.
    shell.AnswerDialog(
        [&](TfrmSQL &Dialog) {
            server = Dialog.edServer->currentText();
            port = Dialog.edPort->text();
            deleteEnabled = Dialog.btndelete->isEnabled();
            echo = Dialog.edPassword->echoMode();
            MysqlShell::Fill(Dialog, fields);
        },
        "btConnect");
    shell.Trigger("sqlnew");

    EXPECT_EQ(server, QStringLiteral("localhost"));
    EXPECT_EQ(port, QStringLiteral("3306"));
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(echo, QLineEdit::Password);

    // mysql.ini holds the record, its password enciphered.
    const QByteArray file = shell.StoredFile();
    EXPECT_TRUE(file.contains("[mysql]")) << file.constData();
    EXPECT_TRUE(file.contains("Count=1")) << file.constData();
    EXPECT_TRUE(file.contains("Connection0.Name=shop")) << file.constData();
    EXPECT_TRUE(file.contains("Connection0.Password=")) << file.constData();
    // The raw bytes must lack the plain password, while the record read back with the pass phrase
    // must hold it. Together the two checks tell an enciphered password from one that was dropped.
    EXPECT_FALSE(file.contains(mariadbtest::kPanelPassword)) << file.constData();
    const auto stored = shell.StoredConnections();
    // Stops the test here when the count is wrong, since the lines below index the first record.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, fields.Name);
    EXPECT_EQ(stored[0].Address, fields.Server);
    EXPECT_EQ(stored[0].UserName, fields.User);
    EXPECT_EQ(stored[0].Password, fields.Password);
    EXPECT_EQ(QString::number(stored[0].Port), fields.Port);
    EXPECT_EQ(stored[0].Database, fields.Database);

    // The box selects the new name, the tree shows tables and the view with their columns.
    EXPECT_EQ(shell.Main->cbsql->currentText(), QStringLiteral("shop"));
    EXPECT_EQ(shell.Main->cbsql->currentIndex(), 0);
    EXPECT_EQ(shell.TreeLines(), ShopTree());
    EXPECT_EQ(TSchemaTree::ImageIndex(shell.Node(QStringLiteral("order lines"))), 308);
    EXPECT_EQ(TSchemaTree::ImageIndex(shell.Node(QStringLiteral("order lines"), QStringLiteral("line no"))), 196);
    EXPECT_TRUE(ConnectionActionsEnabled(shell));
    EXPECT_TRUE(shell.Panel()->MyConnection1.IsOpen());
    EXPECT_TRUE(shell.Prompts.Messages().isEmpty()) << shell.Prompts.Messages().join(u'\n').toStdString();
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();

    // A second connection goes after the first and is the one chosen.
    TConnectionFields archive;
    // User, password, server and port keep the fixture's defaults, so the different tree below can
    // only come from the other database.
    archive.Name = QStringLiteral("archive");
    archive.Database = QLatin1String(mariadbtest::kArchiveDatabase);
    shell.NewConnection(archive);
    EXPECT_EQ(shell.Main->cbsql->currentIndex(), 1);
    EXPECT_EQ(shell.TreeLines(), QStringList{QStringLiteral("old_orders: id, closed")});
    // Choose sends the box's activated signal itself, because Qt does not emit it when
    // setCurrentIndex is called from code.
    shell.Choose(0);
    EXPECT_EQ(shell.TreeLines(), ShopTree());
}

TEST(MysqlNewConnection, OkRefusesMissingFieldsAndBadPortsAndKeepsTheDialog)
{
    // Each case spoils one field after all of them were filled properly, so a refusal can be put
    // down to that field alone. The numeric ports lie just below and well above the range: 0 is
    // under 1, and 70000 is over 65535.
    const struct {
        const char *What;
        std::function<void(TfrmSQL &)> Spoil;
    } cases[] = {
        {"no name", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edName, QString()); }},
        {"no user", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edUsername, QString()); }},
        {"no server", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edServer, QString()); }},
        {"no database", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edDatabase, QString()); }},
        {"no port", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edPort, QString()); }},
        {"port x", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edPort, QStringLiteral("x")); }},
        {"port 70000", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edPort, QStringLiteral("70000")); }},
        {"port 0", [](TfrmSQL &D) { MysqlShell::TypeInto(D.edPort, QStringLiteral("0")); }},
    };
    MysqlShell shell;
    for (const auto &c : cases) {
        // -1 is neither the expected 0 nor a result the dialog starts with, so it shows when the
        // answer did not run.
        int resultAfterOk = -1;
        bool visibleAfterOk = false;
        shell.AnswerDialog(
            [&](TfrmSQL &Dialog) {
                MysqlShell::Fill(Dialog, {});
                c.Spoil(Dialog);
                // OK is clicked inside the answer so that the dialog's state can be read between
                // the refusal and the Cancel click that AnswerDialog makes afterwards.
                QTest::mouseClick(Dialog.btConnect, Qt::LeftButton);
                resultAfterOk = Dialog.result();
                // The result alone would not do: QDialog's Rejected is 0 too, so only the visible
                // window shows that the dialog stayed open.
                visibleAfterOk = Dialog.isVisible();
            },
            "btCancel");
        // Queued after the dialog's answer because the warning comes up while that answer is still
        // running.
        shell.Prompts << mrOk; // the warning
        // Messages pile up over the rounds of this shared shell; mid() from this count leaves just
        // the current round's.
        const size_t asked = shell.Prompts.Messages().size();
        shell.Trigger("sqlnew");
        EXPECT_EQ(shell.Prompts.Messages().mid(qsizetype(asked)),
                  QStringList{QLatin1String(TfrmSQL::kMissingFields)})
            << c.What;
        EXPECT_EQ(resultAfterOk, 0) << c.What;
        EXPECT_TRUE(visibleAfterOk) << c.What;
        // Cancel must take the new record away again, which also gives the next round an empty
        // list to start from.
        EXPECT_EQ(shell.Main->FMysqlConnections.GetCount(), 0) << c.What;
    }
    EXPECT_TRUE(shell.StoredConnections().empty());
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(MysqlNewConnection, AWrongPasswordIsSavedAndTheServersMessageShown)
{
    MysqlShell shell;
    TConnectionFields fields;
    // Distinctive text, so that finding it in the server's message below could not be a
    // coincidence.
    fields.Password = QStringLiteral("not-the-password-5");
    shell.AnswerDialog([fields](TfrmSQL &Dialog) { MysqlShell::Fill(Dialog, fields); }, "btConnect");
    shell.Prompts << mrOk; // the server's message
    shell.Trigger("sqlnew");

    ASSERT_EQ(shell.Prompts.Messages().size(), 1);
    const QString message = shell.Prompts.Messages().constFirst();
    EXPECT_TRUE(message.contains(QStringLiteral("Access denied"))) << message.toStdString();
    EXPECT_FALSE(message.contains(fields.Password)) << message.toStdString();
    const auto stored = shell.StoredConnections();
    // Saving does not depend on the log-in: the record is on disk with the wrong password, exactly
    // as typed.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Password, fields.Password);
    // The failed connection stays chosen although its tree is empty and nothing is open; that is
    // what lets sqledit reach the record below.
    EXPECT_EQ(shell.Main->cbsql->currentText(), fields.Name);
    EXPECT_EQ(shell.Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(shell.Panel()->MyConnection1.IsOpen());
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();

    // Edited to the right password, the same record connects.
    shell.AnswerDialog(
        [](TfrmSQL &Dialog) { MysqlShell::TypeInto(Dialog.edPassword, QLatin1String(mariadbtest::kPanelPassword)); },
        "btConnect");
    // Only the password was retyped, so a full tree also proves that the dialog took its other
    // fields from the record. The count of 1 below shows that editing changes the record and does
    // not add a second.
    shell.Trigger("sqledit");
    EXPECT_EQ(shell.TreeLines(), ShopTree());
    EXPECT_EQ(shell.StoredConnections().size(), 1u);
}

TEST(MysqlCancelAndDelete, CancelRemovesTheNewRecordAndRestoresTheChoiceBefore)
{
    // With nothing chosen before: nothing chosen after and the actions off.
    {
        MysqlShell shell;
        shell.AnswerDialog([](TfrmSQL &Dialog) { MysqlShell::TypeInto(Dialog.edName, QStringLiteral("x")); },
                           "btCancel");
        shell.Trigger("sqlnew");
        EXPECT_EQ(shell.Main->FMysqlConnections.GetCount(), 0);
        // -1 is the combo box's index for no selection.
        EXPECT_EQ(shell.Main->cbsql->currentIndex(), -1);
        EXPECT_TRUE(ConnectionActionsDisabled(shell));
        EXPECT_TRUE(shell.StoredConnections().empty());
    }
    // With a connection chosen before: it is chosen again, its tree and actions stay.
    {
        MysqlShell shell;
        shell.NewConnection();
        // With no Act the dialog is left untouched and Cancel is clicked at once.
        shell.AnswerDialog(nullptr, "btCancel");
        shell.Trigger("sqlnew");
        EXPECT_EQ(shell.Main->FMysqlConnections.GetCount(), 1);
        EXPECT_EQ(shell.Main->cbsql->currentText(), QStringLiteral("shop"));
        EXPECT_TRUE(ConnectionActionsEnabled(shell));
        EXPECT_EQ(shell.TreeLines(), ShopTree());
        EXPECT_EQ(shell.StoredConnections().size(), 1u);
        EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
    }
}

TEST(MysqlCancelAndDelete, DeleteClearsTheTreeAndDisablesTheActions)
{
    MysqlShell shell;
    TConnectionFields archive;
    archive.Name = QStringLiteral("archive");
    archive.Database = QLatin1String(mariadbtest::kArchiveDatabase);
    shell.NewConnection(archive);
    // The shop connection goes in second and is the one chosen, so Delete must remove index 1 and
    // leave archive, at index 0, alone.
    shell.NewConnection();
    ASSERT_EQ(shell.TreeLines(), ShopTree());
    bool deleteEnabled = false;
    shell.AnswerDialog([&](TfrmSQL &Dialog) { deleteEnabled = Dialog.btndelete->isEnabled(); }, "btndelete");
    shell.Trigger("sqledit");

    EXPECT_TRUE(deleteEnabled);
    EXPECT_EQ(shell.Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(ConnectionActionsDisabled(shell));
    // The remaining connection is not chosen in place of the deleted one: the box still has one
    // entry but no selection.
    EXPECT_EQ(shell.Main->cbsql->currentIndex(), -1);
    EXPECT_EQ(shell.Main->cbsql->count(), 1);
    const auto stored = shell.StoredConnections();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, QStringLiteral("archive"));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(MysqlDialog, TheDatabaseBoxListsTheServersDatabasesOnAConnectionOfItsOwn)
{
    MysqlShell shell;
    shell.NewConnection();
    QStringList listed;
    QString kept;
    shell.AnswerDialog(
        [&](TfrmSQL &Dialog) {
            // Opening the list runs the hook that fills it. The list is closed again before the
            // items are read and Cancel is clicked.
            Dialog.edDatabase->showPopup();
            Dialog.edDatabase->hidePopup();
            for (int i = 0; i < Dialog.edDatabase->count(); ++i)
                listed << Dialog.edDatabase->itemText(i);
            // Filling the list must not replace the database name already in the box.
            kept = Dialog.edDatabase->currentText();
        },
        "btCancel");
    shell.Trigger("sqledit");

    EXPECT_TRUE(listed.contains(QLatin1String(mariadbtest::kShopDatabase))) << listed.join(u' ').toStdString();
    EXPECT_TRUE(listed.contains(QLatin1String(mariadbtest::kArchiveDatabase))) << listed.join(u' ').toStdString();
    EXPECT_EQ(kept, QLatin1String(mariadbtest::kShopDatabase));
    // The panel's connection was left alone: it still answers, and the tree keeps its nodes.
    ASSERT_TRUE(shell.Panel()->MyConnection1.IsOpen());
    // The table is named without its database, so the query also shows that the panel's connection
    // still has the shop database as its current one. Rows hold text, hence the string compared
    // below.
    const auto count = shell.Panel()->MyConnection1.Query(QStringLiteral("SELECT COUNT(*) FROM numbers"));
    ASSERT_EQ(count.Rows.size(), 1);
    EXPECT_EQ(count.Rows[0][0], QStringLiteral("100000"));
    EXPECT_EQ(shell.TreeLines(), ShopTree());

    // A refused log-in in the dialog shows the server's message and leaves the box as it was.
    QStringList after;
    shell.AnswerDialog(
        [&](TfrmSQL &Dialog) {
            MysqlShell::TypeInto(Dialog.edPassword, QStringLiteral("wrong"));
            Dialog.edDatabase->showPopup();
            Dialog.edDatabase->hidePopup();
            for (int i = 0; i < Dialog.edDatabase->count(); ++i)
                after << Dialog.edDatabase->itemText(i);
        },
        "btCancel");
    shell.Prompts << mrOk;
    shell.Trigger("sqledit");
    ASSERT_EQ(shell.Prompts.Messages().size(), 1);
    EXPECT_TRUE(shell.Prompts.Messages()[0].contains(QStringLiteral("Access denied")));
    // The items listed in the first dialog do not carry over: this box starts without any, and a
    // refused log-in adds none.
    EXPECT_TRUE(after.isEmpty()) << after.join(u' ').toStdString();
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(MysqlChoose, ADroppedDatabaseShowsTheServersMessageOnceAndAnEmptyTree)
{
    MysqlShell shell;
    const QString scratch = QStringLiteral("yjbscratch_gone");
    {
        platform::MySqlConnection root;
        root.Open(mariadbtest::PanelParams(QString()));
        // Clears away a database left by a run that stopped before the drop further down, which
        // would make the CREATE fail.
        root.Query(QStringLiteral("DROP DATABASE IF EXISTS ") + scratch);
        root.Query(QStringLiteral("CREATE DATABASE ") + scratch);
        root.Query(QStringLiteral("CREATE TABLE ") + scratch + QStringLiteral(".t (a INT)"));
    }
    TConnectionFields gone;
    gone.Name = QStringLiteral("gone");
    gone.Database = scratch;
    shell.NewConnection(gone);
    shell.NewConnection();
    // Connecting once while the database exists shows that the later failure comes from the drop
    // and not from the connection's settings. Here gone is index 0 and shop is index 1.
    shell.Choose(0);
    ASSERT_EQ(shell.TreeLines(), QStringList{QStringLiteral("t: a")});
    {
        platform::MySqlConnection root;
        root.Open(mariadbtest::PanelParams(QString()));
        root.Query(QStringLiteral("DROP DATABASE ") + scratch);
    }
    // Moves to the other connection first, so that choosing index 0 again is a real change that
    // has to open the dropped database anew.
    shell.Choose(1);
    ASSERT_EQ(shell.TreeLines(), ShopTree());
    shell.Prompts << mrOk;
    shell.Choose(0);

    ASSERT_EQ(shell.Prompts.Messages().size(), 1) << shell.Prompts.Messages().join(u'\n').toStdString();
    EXPECT_TRUE(shell.Prompts.Messages()[0].contains(scratch)) << shell.Prompts.Messages()[0].toStdString();
    EXPECT_EQ(shell.Tree()->topLevelItemCount(), 0);
    // The box keeps the user's choice even though it could not be opened.
    EXPECT_EQ(shell.Main->cbsql->currentText(), QStringLiteral("gone"));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(MysqlPanelLayout, OneTreeOnTheMySqlPageAndAConnectionMenuThatFollowsItsCommands)
{
    MysqlShell shell;
    // Searches the whole main window by object name, so a second tree on another page would be
    // counted as well.
    const auto trees = shell.Main->findChildren<QTreeWidget *>(QStringLiteral("treesql"));
    ASSERT_EQ(trees.size(), 1);
    EXPECT_EQ(trees[0], shell.Tree());
    EXPECT_TRUE(shell.Tree()->isVisible());
    EXPECT_EQ(shell.Tree()->parentWidget()->objectName(), QStringLiteral("AdvOfficePage1"));

    auto *button = shell.Main->findChild<QToolButton *>(QStringLiteral("sqlnewButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    QStringList captions;
    for (QAction *item : button->menu()->actions())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("New Connection"), QStringLiteral("Edit or delete connection"),
                                     QStringLiteral("Open Query Builder"), QStringLiteral("Execute Query")}));
    // Second of the four items, relying on the order just checked.
    QAction *edit = button->menu()->actions().at(1);
    // The enabled state is refreshed here, so it must be called again after the connection is
    // added.
    shell.Main->updateActions();
    EXPECT_FALSE(edit->isEnabled());
    shell.NewConnection();
    shell.Main->updateActions();
    EXPECT_TRUE(edit->isEnabled());

    // The menu's item runs its command: Edit or delete connection opens the dialog on the record.
    QString name;
    shell.AnswerDialog([&](TfrmSQL &Dialog) { name = Dialog.edName->text(); }, "btCancel");
    // Triggers the menu's own item and not the command by name, which is what proves the two are
    // linked.
    edit->trigger();
    QApplication::processEvents();
    EXPECT_EQ(name, QStringLiteral("shop"));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}
