/*
 * Joins a statement editor, a table grid and a status line on one shared connection. Choosing a
 * table names it in MyTable1 and writes a starting statement; running the statement reopens that
 * table. Grid moves and navigator buttons both end in MyTable1's current row, and FollowTable
 * brings the grid and the buttons back in line with it. Database errors are caught in Guard and
 * shown in Memo1.
 */
#include "frmExec.h"

#include "Guard.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using platform::EMySqlError;

// The connection is held by reference, here and for the table model, so it must outlive the
// dialog.
TfrmExecute::TfrmExecute(platform::MySqlConnection &Connection, QWidget *Parent)
    : QDialog(Parent), MyTable1(Connection), FConnection(Connection)
{
    setObjectName(QStringLiteral("frmExecute"));
    setWindowTitle(QStringLiteral("Execute"));
    resize(640, 520);
    auto *layout = new QVBoxLayout(this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    execute = bar->addAction(QStringLiteral("Execute Query"));
    execute->setObjectName(QStringLiteral("execute"));
    execute->setEnabled(false);
    connect(execute, &QAction::triggered, this, [this] { app::Guarded("executeExecute", [&] { executeExecute(); }); });
    bar->addWidget(new QLabel(QStringLiteral("Select database table"), bar));
    ComboBox1 = new QComboBox(bar);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumContentsLength(20);
    bar->addWidget(ComboBox1);
    // activated comes only from the user's choice, so refilling the box in FormShow does not
    // overwrite the statement in sm1.
    connect(ComboBox1, &QComboBox::activated, this, [this] { app::Guarded("ComboBox1Change", [&] { ComboBox1Change(); }); });
    layout->addWidget(bar);

    sm1 = new QPlainTextEdit(this);
    sm1->setObjectName(QStringLiteral("sm1"));
    sm1->setLineWrapMode(QPlainTextEdit::NoWrap);
    sm1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sm1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(sm1, 1);

    GvDBGrid1 = new QTableView(this);
    GvDBGrid1->setObjectName(QStringLiteral("GvDBGrid1"));
    // Must come before selectionModel() is used below: setModel gives the view a new selection
    // model, and a connection made to an earlier one would hear nothing.
    GvDBGrid1->setModel(&MyTable1);
    GvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    GvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    GvDBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    // Rows of a big table are all of one height: no measuring per row.
    GvDBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GvDBGrid1->verticalHeader()->setDefaultSectionSize(GvDBGrid1->fontMetrics().height() + 6);
    layout->addWidget(GvDBGrid1, 3);
    // The view commits an open editor to the old row before it announces the new one, so the
    // edit is in the buffer when the row change posts it.
    connect(GvDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &Current) { app::Guarded("GridRowChosen", [&] { GridRowChosen(Current.row()); }); });

    DBAdvGlowNavigator1 = new QToolBar(this);
    DBAdvGlowNavigator1->setObjectName(QStringLiteral("DBAdvGlowNavigator1"));
    const struct {
        const char *Name;
        const char *Caption;
    } buttons[] = {{"nbFirst", "First"},   {"nbPrior", "Prior"},   {"nbNext", "Next"}, {"nbLast", "Last"},
                   {"nbInsert", "Insert"}, {"nbDelete", "Delete"}, {"nbPost", "Post"}, {"nbCancel", "Cancel"}};
    // i indexes both the captions and FNavigator and is cast to TNavigateBtn, so the entries of
    // buttons must stay in the order of the enum.
    for (int i = nbFirst; i <= nbCancel; ++i) {
        QAction *action = DBAdvGlowNavigator1->addAction(QLatin1String(buttons[i].Caption));
        action->setObjectName(QLatin1String(buttons[i].Name));
        const auto button = static_cast<TNavigateBtn>(i);
        connect(action, &QAction::triggered, this, [this, button] { app::Guarded("Navigate", [&] { Navigate(button); }); });
        FNavigator[i] = action;
    }
    layout->addWidget(DBAdvGlowNavigator1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(Memo1->fontMetrics().height() * 3 + 12);
    layout->addWidget(Memo1);

    auto *buttonsRow = new QHBoxLayout;
    buttonsRow->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Dialog buttons are auto-default otherwise, and Enter pressed in another control could then
    // trigger this one.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { app::Guarded("BitBtn1Click", [&] { BitBtn1Click(); }); });
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    buttonsRow->addWidget(BitBtn1);
    buttonsRow->addWidget(Button2);
    layout->addLayout(buttonsRow);

    connect(&MyTable1, &TMyTableModel::StateChanged, this, [this] { app::Guarded("FollowTable", [&] { FollowTable(); }); });
    // Comes last because it uses the grid and every navigator action; this first call gives the
    // buttons their starting state.
    FollowTable();
}

// Returns false after showing an EMySqlError. Other exceptions pass through to the caller, which
// for the signal handlers is app::Guarded.
template <typename Step> bool TfrmExecute::Guard(Step &&step)
{
    try {
        step();
        return true;
    } catch (const EMySqlError &error) {
        ShowStatus(error.Message());
        return false;
    }
}

void TfrmExecute::ShowStatus(const QString &Text)
{
    Memo1->setPlainText(Text);
}

void TfrmExecute::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    app::Guarded("execute, show", [this] { FormShow(); });
}

void TfrmExecute::FormShow()
{
    Guard([this] {
        const QString chosen = ComboBox1->currentText();
        // Read before the box is cleared, so a failed query leaves the old list and choice in
        // place.
        const QStringList tables = FConnection.TableNames(FConnection.Database());
        ComboBox1->clear();
        ComboBox1->addItems(tables);
        // A table that no longer exists gives index -1, which leaves the box without a choice
        // instead of on the first table.
        ComboBox1->setCurrentIndex(tables.indexOf(chosen));
    });
}

void TfrmExecute::ComboBox1Change()
{
    // An empty choice leaves the current table and the statement alone.
    if (ComboBox1->currentIndex() < 0)
        return;
    execute->setEnabled(true);
    MyTable1.SetTableName(ComboBox1->currentText());
    sm1->setPlainText(QStringLiteral("SELECT * FROM ") + platform::MySqlConnection::QuoteName(ComboBox1->currentText()));
}

void TfrmExecute::executeExecute()
{
    Guard([this] {
        // If this throws, the rest of the step is skipped: the table is not reopened and the grid
        // keeps its rows.
        const platform::MySqlResult result = FConnection.Query(sm1->toPlainText());
        // The status belongs to the user's statement, not to the reading of the table after it.
        const QString info = FConnection.Info();
        MyTable1.Open();
        // When the server gives no info text, three changed rows read "3 row(s) affected".
        ShowStatus(info.isEmpty() ? QStringLiteral("%1 row(s) affected").arg(result.AffectedRows) : info);
    });
}

void TfrmExecute::BitBtn1Click()
{
    // Help context 24 opens through the main window's help router once the shell has one.
}

void TfrmExecute::Navigate(TNavigateBtn Button)
{
    // Is -1 for a table without rows; FollowTable keeps the Last button disabled then.
    const int last = MyTable1.rowCount() - 1;
    Guard([this, Button, last] {
        switch (Button) {
        case nbFirst: MyTable1.SetCurrentRow(0); break;
        // No lower bound is tested here, because FollowTable enables this button only when the
        // current row is above 0; Next is bounded by the last row in the same way.
        case nbPrior: MyTable1.SetCurrentRow(MyTable1.CurrentRow() - 1); break;
        case nbNext: MyTable1.SetCurrentRow(MyTable1.CurrentRow() + 1); break;
        case nbLast: MyTable1.SetCurrentRow(last); break;
        case nbInsert: MyTable1.Insert(); break;
        case nbDelete: MyTable1.Delete(); break;
        case nbPost: MyTable1.Post(); break;
        case nbCancel: MyTable1.Cancel(); break;
        }
    });
    // Runs after a failure too, so the grid and buttons show the state the table is really in, not
    // the one asked for.
    FollowTable();
}

void TfrmExecute::GridRowChosen(int Row)
{
    // FollowTable's own move of the grid raises currentRowChanged again. The flag stops that echo
    // from setting the table's row a second time.
    if (FFollowing)
        return;
    Guard([this, Row] { MyTable1.SetCurrentRow(Row); });
    // After a failed post the grid goes back to the row still being edited.
    FollowTable();
}

void TfrmExecute::FollowTable()
{
    const int row = MyTable1.CurrentRow();
    // With no current row (-1) the grid's cell is left where it is. When the rows already agree
    // nothing is set, so the user's column is undisturbed.
    if (row >= 0 && GvDBGrid1->currentIndex().row() != row) {
        FFollowing = true;
        // Keeps the user in the same column on a row change; a grid without a current cell reports
        // column -1, which becomes 0.
        const int column = qMax(0, GvDBGrid1->currentIndex().column());
        GvDBGrid1->setCurrentIndex(MyTable1.index(row, column));
        FFollowing = false;
    }
    const bool active = MyTable1.Active();
    const bool writable = active && !MyTable1.ReadOnly();
    const bool editing = MyTable1.State() == TMyTableModel::TState::Edit
        || MyTable1.State() == TMyTableModel::TState::Insert;
    const int last = MyTable1.rowCount() - 1;
    // With three rows, last is 2: row 0 enables only Next and Last of these four, row 1 all of
    // them, and row 2 only First and Prior.
    FNavigator[nbFirst]->setEnabled(active && row > 0);
    FNavigator[nbPrior]->setEnabled(active && row > 0);
    FNavigator[nbNext]->setEnabled(active && row >= 0 && row < last);
    FNavigator[nbLast]->setEnabled(active && row >= 0 && row < last);
    // Needs no current row, so a first row can be added to an empty table, while Delete needs one
    // to act on.
    FNavigator[nbInsert]->setEnabled(writable);
    FNavigator[nbDelete]->setEnabled(writable && row >= 0);
    // Post and Cancel make sense only while a row is being changed or added, so both depend on the
    // Edit or Insert state.
    FNavigator[nbPost]->setEnabled(writable && editing);
    FNavigator[nbCancel]->setEnabled(active && editing);
}
