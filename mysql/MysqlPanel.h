#pragma once
// The main window's MySQL panel: the connection box (cbsql), the schema tree (treesql) and the
// commands New Connection, Edit or delete connection, Insert Name and phpMyAdmin.
//
// One TMysqlPanel lives beside the main form (its child, found with MysqlPanelOf). It owns the
// panel's connection MyConnection1, which the query window and the query builder share, and the
// state of the feature for the run: the name last confirmed in the connection dialog and the
// box's choice before New Connection cleared it.
//
// Choosing a connection, or confirming one in the dialog, opens MyConnection1 with the record's
// parameters and lists its database's tables and views with their columns. The record is saved
// before the connection is tried, so a failure never leaves the box and the list apart; the
// server's message is shown and the tree stays empty.

#include "MySqlConnection.h"

#include <QObject>
#include <QString>

class QComboBox;
class QTreeWidgetItem;
class TOrvishMain;
class TSchemaTree;
class TfrmSQL;

class TMysqlPanel : public QObject {
    Q_OBJECT
public:
    explicit TMysqlPanel(TOrvishMain &Main);
    ~TMysqlPanel() override;

    platform::MySqlConnection MyConnection1;
    QString LastMysqlConnectionName;
    int PrevMysqlIndex = -1;

    static constexpr const char *kNoMyAdmin = "Please set PHPMyAdmin address in Options>Miscellaneous";

    TSchemaTree *Tree() const { return FTree; }
    // sqledit, sqlexecute, sqlbuild and sqlinsert go on and off together.
    bool ActionsEnabled() const { return FActionsEnabled; }
    void SetActionsEnabled(bool Enabled);

    // Edits connection Index of the main form's list in a new dialog; -1 adds a new connection
    // first. True after OK or Delete; ConfirmedByOk() tells which.
    bool EditMysqlConnection(int Index);
    bool ConfirmedByOk() const { return FConfirmed; }
    void sqlnewExecute();
    void sqleditExecute();
    // The user chose a connection in the box.
    void cbsqlChange();
    // Opens MyConnection1 with the parameters it holds and lists the tables; false (the server's
    // message shown, the tree empty) when that failed.
    bool FillSchemaTree();
    // A double click inserts a column's name into the document; the insert action any node's.
    void treesqlDblClick(QTreeWidgetItem *Node);
    void sqlinsertExecute();
    void actmyadminExecute();

    // The dialog in use while EditMysqlConnection runs (tests drive it).
    TfrmSQL *Dialog() const { return FDialog; }

private:
    // Puts Name into the active document in place of its selection.
    void InsertName(const QString &Name);

    TOrvishMain &FMain;
    QComboBox *FBox = nullptr;
    TSchemaTree *FTree = nullptr;
    TfrmSQL *FDialog = nullptr;
    bool FActionsEnabled = false;
    bool FConfirmed = false;
};

// The MySQL panel of the main form, or null before the feature joined it.
TMysqlPanel *MysqlPanelOf(const TOrvishMain &Main);
