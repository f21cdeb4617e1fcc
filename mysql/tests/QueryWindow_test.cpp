// The query window on the panel's connection: the starting statement, running statements, the
// status line, and the grid's writes through the navigator, against copies of the fixture's tables
// in a database of each test's own.
#include "MysqlTestSupport.h"

#include "frmExec.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>

using namespace mysqltest;

namespace {

using Nav = TfrmExecute::TNavigateBtn;

// A main form whose panel connection works on a private copy of the fixture's tables. A test
// passes its steps to InWindow, drives the window with the static helpers, and compares what the
// grid shows (GridRows) with what the server holds (Stored).
struct QueryShell : MysqlShell {
    // ctest runs each case as its own process, maybe side by side: each has its own database.
    const QString Database = QStringLiteral("yjbscratch_qw_%1")
                                 .arg(qHash(QByteArray(::testing::UnitTest::GetInstance()->current_test_info()->name())), 0, 16);
    // A session separate from the panel's. Reads through it show what has reached the server, not
    // what the grid still holds as an unposted edit, and it stays usable when a test kills the
    // panel's session.
    platform::MySqlConnection Admin;

    // The database and its tables are complete before NewConnection, because the panel's
    // connection names that database in its fields.
    QueryShell()
    {
        Admin.Open(mariadbtest::PanelParams());
        // The name is the same on each run of a test, so a database left by a run that never
        // reached the destructor would make the CREATE fail.
        Admin.Query(QStringLiteral("DROP DATABASE IF EXISTS ") + Database);
        Admin.Query(QStringLiteral("CREATE DATABASE ") + Database + QStringLiteral(" CHARACTER SET utf8mb4"));
        for (const char *table : {"customers", "order lines", "group", "log"}) {
            const QString source = QStringLiteral("yjbshop.") + platform::MySqlConnection::QuoteName(QLatin1String(table));
            const QString copy = Database + QLatin1Char('.') + platform::MySqlConnection::QuoteName(QLatin1String(table));
            // LIKE copies the indexes along with the columns. The copies need the primary keys of
            // the originals, and CREATE TABLE ... SELECT would lose them.
            Admin.Query(QStringLiteral("CREATE TABLE %1 LIKE %2").arg(copy, source));
            Admin.Query(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(copy, source));
        }
        // Two identical rows in a table without a key: no WHERE clause on their values could pick
        // out just one. The read-only test expects these two rows alone, so the fixture's own log
        // must be empty.
        Admin.Query(QStringLiteral("INSERT INTO %1.log VALUES ('2026-01-02 03:04:05', 'started'), "
                                   "('2026-01-02 03:04:05', 'started')")
                        .arg(Database));
        // From here on unqualified names on this connection mean the copies, which Stored relies
        // on.
        Admin.SetDatabase(Database);
        TConnectionFields fields;
        fields.Database = Database;
        NewConnection(fields);
    }
    // This runs before the base shell is destroyed, so the panel may still have the database
    // selected; that alone does not stop the drop.
    ~QueryShell()
    {
        if (Admin.IsOpen())
            Admin.Query(QStringLiteral("DROP DATABASE IF EXISTS ") + Database);
    }

    // Null until Execute Query has made the window for the first time.
    TfrmExecute *Window() const { return Main->findChild<TfrmExecute *>(); }

    // Opens the query window through Execute Query; Act drives it, then it is closed.
    void InWindow(const std::function<void(TfrmExecute &)> &Act)
    {
        // Queued before the trigger, because the answer is used up while the action is still
        // running. Act has therefore finished when InWindow returns, and tests may capture their
        // locals by reference.
        Prompts.Add(TScriptedAnswer::Act([Act](QObject *Object) -> TModalResult {
            auto *window = qobject_cast<TfrmExecute *>(Object);
            // Some other dialog took the answer: it is cancelled and Act does not run, so a test
            // that must know its steps ran sets a flag inside them.
            if (!window)
                return mrCancel;
            // The clicks of the helpers aim at positions on the screen, so the window has to be
            // visible and laid out before Act begins.
            window->show();
            QApplication::processEvents();
            Act(*window);
            QTest::mouseClick(window->Button2, Qt::LeftButton);
            return mrCancel;
        }));
        Trigger("sqlexecute");
    }

    static void Choose(TfrmExecute &Window, const QString &Table)
    {
        const int index = Window.ComboBox1->findText(Table);
        // A failed ASSERT in a helper leaves only the helper; the test itself goes on with its
        // next step.
        ASSERT_GE(index, 0) << Table.toStdString();
        Window.ComboBox1->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand.
        emit Window.ComboBox1->activated(index);
    }
    // Replaces the statement but leaves the chosen table alone. A table must have been chosen
    // before, since execute is disabled until then and triggering a disabled action does nothing.
    static void Run(TfrmExecute &Window, const QString &Sql)
    {
        Window.sm1->setPlainText(Sql);
        Window.execute->trigger();
        QApplication::processEvents();
    }
    // Chooses a table and runs its starting statement, as the user opens a table to browse it.
    static void Browse(TfrmExecute &Window, const QString &Table)
    {
        Choose(Window, Table);
        Window.execute->trigger();
        QApplication::processEvents();
    }
    // Clicking a cell of another row also leaves the current one, which posts a pending edit.
    // Tests use this helper both to select and to post.
    static void ClickCell(TfrmExecute &Window, int Row, int Column)
    {
        QTableView *grid = Window.GvDBGrid1;
        const QModelIndex index = grid->model()->index(Row, Column);
        // A cell scrolled out of view has no usable rectangle, and the click would miss it.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    // Types a cell's new text in the grid's editor and confirms it with Enter.
    static void TypeCell(TfrmExecute &Window, int Row, int Column, const QString &Text)
    {
        // The click comes first, so typing into a different row than the one being edited posts
        // that edit before the new one starts.
        ClickCell(Window, Row, Column);
        QTableView *grid = Window.GvDBGrid1;
        QTest::keyClick(grid, Qt::Key_F2);
        // The view makes its editor a child of the viewport. None is found when the cell cannot be
        // edited.
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        // With everything selected the first letter replaces the old text. An empty Text types
        // nothing, so Enter would confirm the old value instead of clearing the cell.
        editor->selectAll();
        // Letters beyond ASCII have no key of their own: they come in as an input method sends them.
        for (const QChar c : Text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(editor, c.toLatin1());
            else
                editor->insert(QString(c));
        }
        // Enter hands the text to the model only; the row stays pending until it is left or Post
        // is pressed.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    static void Press(TfrmExecute &Window, Nav Button)
    {
        QAction *action = Window.NavigatorButton(Button);
        // Triggering a disabled action is silently ignored, so without this check a test could go
        // on as if the button had worked.
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
        QApplication::processEvents();
    }
    // Rows as the grid displays them, including edited and inserted rows not yet posted. A NULL
    // shows as empty text here, so Carol without a city reads "3|Carol|", while Stored would give
    // "3|Carol|<NULL>".
    static QStringList GridRows(const TfrmExecute &Window)
    {
        QStringList rows;
        const QAbstractItemModel *model = Window.GvDBGrid1->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    // The table's rows read on the second connection, "a|b|c" each, NULL as "<NULL>", in key order.
    QStringList Stored(const QString &Table, const QString &Order)
    {
        QStringList rows;
        // Table is quoted here but Order goes in as it is, so the caller quotes any name in it
        // that needs it, such as `line no`.
        const auto result = Admin.Query(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                            .arg(platform::MySqlConnection::QuoteName(Table), Order));
        for (const auto &row : result.Rows) {
            QStringList cells;
            for (const auto &cell : row)
                cells << cell.value_or(QStringLiteral("<NULL>"));
            rows << cells.join(u'|');
        }
        return rows;
    }
    QStringList Customers() { return Stored(QStringLiteral("customers"), QStringLiteral("id")); }
};

// The fixture's customers as id, name and city. Neither row holds a NULL, so the same list serves
// for GridRows and for Stored.
const QStringList kCustomers = {QStringLiteral("1|Bob|Oslo"), QStringLiteral("2|Alice|Lima")};

} // namespace

// The table names are the point: one contains a space and the other is a reserved word, so both
// statements would fail on the server without the back quotes.
TEST(QueryWindow, ExecuteWaitsForATableWhoseNameIsQuotedInTheStartingStatement)
{
    QueryShell shell;
    EXPECT_TRUE(shell.ActionEnabled("sqlexecute"));
    bool shown = false;
    shell.InWindow([&](TfrmExecute &window) {
        shown = true;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Execute"));
        EXPECT_EQ(window.ComboBox1->count(), 4);
        EXPECT_FALSE(window.execute->isEnabled());
        QueryShell::Choose(window, QStringLiteral("order lines"));
        EXPECT_TRUE(window.execute->isEnabled());
        EXPECT_EQ(window.sm1->toPlainText(), QStringLiteral("SELECT * FROM `order lines`"));
        QueryShell::Choose(window, QStringLiteral("group"));
        EXPECT_EQ(window.sm1->toPlainText(), QStringLiteral("SELECT * FROM `group`"));
        window.execute->trigger();
        EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("0 row(s) affected"));
        // The table is empty, yet the grid still gets its three columns from the result.
        EXPECT_EQ(window.GvDBGrid1->model()->columnCount(), 3);
    });
    EXPECT_TRUE(shown);
    // The window is made once: a second Execute Query shows the same one, its choice kept.
    TfrmExecute *first = shell.Window();
    shell.InWindow([&](TfrmExecute &window) {
        EXPECT_EQ(&window, first);
        EXPECT_EQ(window.ComboBox1->currentText(), QStringLiteral("group"));
    });
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

// The cases build on each other: each starts from the rows the one before it left, so their order
// matters. None of these statements returns rows, and the grid is expected to show the chosen
// table afterwards.
TEST(QueryWindow, AStatementRunsThenTheGridReopensTheTableAndTheStatusTellsWhatTheServerDid)
{
    QueryShell shell;
    shell.InWindow([&](TfrmExecute &window) {
        QueryShell::Browse(window, QStringLiteral("customers"));
        EXPECT_EQ(QueryShell::GridRows(window), kCustomers);
        // The status is a plain row count where the server sends no text of its own, as for this
        // SELECT and the DELETE below; for the UPDATE and the INSERT of several rows it is the
        // server's text.
        EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("2 row(s) affected"));
        const struct {
            const char *Sql;
            QStringList Grid;
            const char *Status;
        } cases[] = {
            {"UPDATE customers SET city = 'Rome' WHERE id = 1",
             {QStringLiteral("1|Bob|Rome"), QStringLiteral("2|Alice|Lima")},
             "Rows matched: 1  Changed: 1  Warnings: 0"},
            {"INSERT INTO customers VALUES (3, 'Carol', NULL), (4, 'Dan', 'Kyiv')",
             {QStringLiteral("1|Bob|Rome"), QStringLiteral("2|Alice|Lima"), QStringLiteral("3|Carol|"),
              QStringLiteral("4|Dan|Kyiv")},
             "Records: 2  Duplicates: 0  Warnings: 0"},
            {"DELETE FROM customers WHERE id > 2",
             {QStringLiteral("1|Bob|Rome"), QStringLiteral("2|Alice|Lima")},
             "2 row(s) affected"},
        };
        for (const auto &c : cases) {
            QueryShell::Run(window, QString::fromUtf8(c.Sql));
            EXPECT_EQ(QueryShell::GridRows(window), c.Grid) << c.Sql;
            EXPECT_EQ(window.Memo1->toPlainText(), QLatin1String(c.Status)) << c.Sql;
        }
    });
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(QueryWindow, AFailedStatementOrALostConnectionShowsTheServersMessageAndKeepsTheGrid)
{
    QueryShell shell;
    shell.InWindow([&](TfrmExecute &window) {
        QueryShell::Browse(window, QStringLiteral("customers"));
        // WHER makes the statement a syntax error, so the server changes nothing and the rows
        // shown before must still be there.
        QueryShell::Run(window, QStringLiteral("UPDATE customers SET city = 'X' WHER id = 1"));
        EXPECT_TRUE(window.Memo1->toPlainText().contains(QStringLiteral("SQL syntax"))) << window.Memo1->toPlainText().toStdString();
        EXPECT_EQ(QueryShell::GridRows(window), kCustomers);

        // The id has to be asked for on the panel's own connection, as CONNECTION_ID() names the
        // session that runs it. The KILL then comes from the other session, which lives on.
        const QString id = shell.Panel()->MyConnection1.Query(QStringLiteral("SELECT CONNECTION_ID()")).Rows[0][0].value();
        shell.Admin.Query(QStringLiteral("KILL ") + id);
        QueryShell::Run(window, QStringLiteral("SELECT * FROM customers"));
        const QString message = window.Memo1->toPlainText();
        // The wording depends on the moment at which the client notices the loss, so any of the
        // three will do.
        EXPECT_TRUE(message.contains(QStringLiteral("gone away")) || message.contains(QStringLiteral("Lost connection"))
                    || message.contains(QStringLiteral("killed")))
            << message.toStdString();
        EXPECT_EQ(QueryShell::GridRows(window), kCustomers);
    });
    EXPECT_EQ(shell.Customers(), kCustomers);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(QueryGrid, AnEditIsPostedWhenAnotherRowIsChosenAndCancelRevertsIt)
{
    QueryShell shell;
    // After the C++ escapes this holds one single backslash and one pair, along with both kinds of
    // quotes. Escaping that drops or doubles a backslash would change the stored text.
    const QString odd = QString::fromUtf8("it's \"x\" \\ back\\\\slash Grüße 東京");
    shell.InWindow([&](TfrmExecute &window) {
        QueryShell::Browse(window, QStringLiteral("customers"));
        EXPECT_FALSE(window.NavigatorButton(Nav::nbPost)->isEnabled());

        QueryShell::TypeCell(window, 0, 2, QStringLiteral("Paris"));
        EXPECT_TRUE(window.NavigatorButton(Nav::nbPost)->isEnabled());
        EXPECT_EQ(shell.Customers(), kCustomers) << "posted before the row was left";
        QueryShell::ClickCell(window, 1, 0);
        EXPECT_EQ(shell.Customers(), (QStringList{QStringLiteral("1|Bob|Paris"), QStringLiteral("2|Alice|Lima")}));

        // Cancel before posting: the grid and the table keep the old value.
        QueryShell::TypeCell(window, 1, 1, QStringLiteral("Zed"));
        EXPECT_EQ(window.GvDBGrid1->model()->index(1, 1).data().toString(), QStringLiteral("Zed"));
        QueryShell::Press(window, Nav::nbCancel);
        EXPECT_EQ(window.GvDBGrid1->model()->index(1, 1).data().toString(), QStringLiteral("Alice"));
        // Leaving the row after the cancel must have nothing left to post.
        QueryShell::ClickCell(window, 0, 0);
        EXPECT_EQ(shell.Customers(), (QStringList{QStringLiteral("1|Bob|Paris"), QStringLiteral("2|Alice|Lima")}));

        // Quotes, backslashes and letters beyond ASCII arrive verbatim; Post writes at once.
        QueryShell::TypeCell(window, 0, 1, odd);
        QueryShell::Press(window, Nav::nbPost);
        // Back in Browse means the post succeeded; a failed one would keep the edit open and put
        // the reason in the memo, which is printed here.
        EXPECT_EQ(window.MyTable1.State(), TMyTableModel::TState::Browse) << window.Memo1->toPlainText().toStdString();
    });
    EXPECT_EQ(shell.Customers(), (QStringList{QStringLiteral("1|") + odd + QStringLiteral("|Paris"), QStringLiteral("2|Alice|Lima")}));
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(QueryGrid, DeleteAndInsertChangeExactlyOneRowOfATableWithATwoColumnKey)
{
    QueryShell shell;
    // Sorted by both key columns, since order_id alone would leave the lines of order 10 in no
    // fixed order.
    const auto lines = [&shell] { return shell.Stored(QStringLiteral("order lines"), QStringLiteral("order_id, `line no`")); };
    shell.InWindow([&](TfrmExecute &window) {
        QueryShell::Browse(window, QStringLiteral("order lines"));
        QueryShell::ClickCell(window, 1, 2);
        QueryShell::Press(window, Nav::nbDelete);
        EXPECT_EQ(lines(), QStringList{QStringLiteral("10|1|pen|3")});
        EXPECT_EQ(QueryShell::GridRows(window), QStringList{QStringLiteral("10|1|pen|3")});

        QueryShell::Press(window, Nav::nbInsert);
        // The new row exists in the grid's model only; the table still has one row until the post.
        EXPECT_EQ(window.GvDBGrid1->model()->rowCount(), 2);
        QueryShell::TypeCell(window, 1, 0, QStringLiteral("10"));
        // 10 and 1 are already the key of the pen line. All four cells are typed in the same row,
        // so nothing is posted between them.
        QueryShell::TypeCell(window, 1, 1, QStringLiteral("1"));
        QueryShell::TypeCell(window, 1, 2, QStringLiteral("nib"));
        QueryShell::TypeCell(window, 1, 3, QStringLiteral("7"));
        EXPECT_EQ(lines(), QStringList{QStringLiteral("10|1|pen|3")}) << "inserted before the post";
        // The same key again: the post fails with the server's message, the new row is kept.
        QueryShell::Press(window, Nav::nbPost);
        EXPECT_TRUE(window.Memo1->toPlainText().contains(QStringLiteral("Duplicate entry"))) << window.Memo1->toPlainText().toStdString();
        EXPECT_EQ(window.MyTable1.State(), TMyTableModel::TState::Insert);
        // Only the line number is typed again: the failed post kept the other cells, and 10|3 is a
        // free key. Clicking row 0 then posts the row.
        QueryShell::TypeCell(window, 1, 1, QStringLiteral("3"));
        QueryShell::ClickCell(window, 0, 0);
        EXPECT_EQ(lines(), (QStringList{QStringLiteral("10|1|pen|3"), QStringLiteral("10|3|nib|7")}));
    });
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(QueryGrid, AFailedPostShowsTheMessageAndKeepsTheEditOnItsRow)
{
    QueryShell shell;
    shell.InWindow([&](TfrmExecute &window) {
        QueryShell::Browse(window, QStringLiteral("customers"));
        // Bob's id goes from 1 to 2, which is Alice's key, so the post set off by the next click
        // must fail.
        QueryShell::TypeCell(window, 0, 0, QStringLiteral("2"));
        QueryShell::ClickCell(window, 1, 1);
        EXPECT_TRUE(window.Memo1->toPlainText().contains(QStringLiteral("Duplicate entry '2'"))) << window.Memo1->toPlainText().toStdString();
        // The click went to row 1, but the selection must come back to the row with the failed
        // edit. The view and the table model have to agree on that row, or the next change would
        // go to the wrong record.
        EXPECT_EQ(window.GvDBGrid1->currentIndex().row(), 0);
        EXPECT_EQ(window.MyTable1.CurrentRow(), 0);
        EXPECT_EQ(window.GvDBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("2"));
        EXPECT_EQ(shell.Customers(), kCustomers);
        // Mended, the same edit posts on the next row change.
        QueryShell::TypeCell(window, 0, 0, QStringLiteral("5"));
        QueryShell::ClickCell(window, 1, 1);
    });
    // Stored sorts by id, so Bob with his new 5 now comes after Alice.
    EXPECT_EQ(shell.Customers(), (QStringList{QStringLiteral("2|Alice|Lima"), QStringLiteral("5|Bob|Oslo")}));
}

// Without a key a single row cannot be addressed, so the buttons that write are off, the cells
// refuse an editor, and moving between rows still works.
TEST(QueryGrid, AKeylessTableIsShownReadOnly)
{
    QueryShell shell;
    shell.InWindow([&](TfrmExecute &window) {
        QueryShell::Browse(window, QStringLiteral("log"));
        EXPECT_EQ(QueryShell::GridRows(window),
                  (QStringList{QStringLiteral("2026-01-02 03:04:05|started"), QStringLiteral("2026-01-02 03:04:05|started")}));
        EXPECT_TRUE(window.MyTable1.ReadOnly());
        for (Nav button : {Nav::nbInsert, Nav::nbDelete, Nav::nbPost})
            EXPECT_FALSE(window.NavigatorButton(button)->isEnabled()) << int(button);
        EXPECT_TRUE(window.NavigatorButton(Nav::nbNext)->isEnabled());
        EXPECT_FALSE(window.GvDBGrid1->model()->flags(window.GvDBGrid1->model()->index(0, 1)) & Qt::ItemIsEditable);
        QueryShell::ClickCell(window, 0, 1);
        QTest::keyClick(window.GvDBGrid1, Qt::Key_F2);
        EXPECT_EQ(window.GvDBGrid1->viewport()->findChild<QLineEdit *>(), nullptr);
        // A keyed table opened after it is writable again.
        QueryShell::Browse(window, QStringLiteral("group"));
        EXPECT_TRUE(window.NavigatorButton(Nav::nbInsert)->isEnabled());
    });
    // Both identical rows are still on the server after the attempt to edit one.
    EXPECT_EQ(shell.Stored(QStringLiteral("log"), QStringLiteral("message")).size(), 2);
}
