#pragma once
// The query window ("Execute"): on the MySQL panel's connection the user picks a table, gets a
// starting statement for it, may edit and run the statement, and then browses and edits the
// chosen table's rows in a grid with a navigator.
//
// Execute Query runs the statement, then reopens the chosen table in the grid (the grid shows the
// table, not the statement's result) and puts the server's info text, or "<n> row(s) affected",
// into the status line Memo1. A failed statement, a failed post or a lost connection puts the
// server's message there instead and leaves the grid as it was.

#include "MyTableModel.h"

#include <QDialog>

class QAction;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolBar;

class TfrmExecute : public QDialog {
    Q_OBJECT
public:
    TfrmExecute(platform::MySqlConnection &Connection, QWidget *Parent = nullptr);

    // The toolbar's command "Execute Query", disabled until a table is chosen.
    QAction *execute = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPlainTextEdit *sm1 = nullptr;
    QTableView *GvDBGrid1 = nullptr;
    QToolBar *DBAdvGlowNavigator1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    TMyTableModel MyTable1;

    // The navigator's buttons, by the object names nbFirst ... nbCancel.
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel };
    QAction *NavigatorButton(TNavigateBtn Button) const { return FNavigator[Button]; }

    // Fills ComboBox1 with the connection's tables.
    void FormShow();
    void ComboBox1Change();
    void executeExecute();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // Runs a step of the grid; a failure's message goes to the status line.
    template <typename Step> bool Guard(Step &&step);
    void Navigate(TNavigateBtn Button);
    // The grid's current cell follows the table's current row, and the navigator its state.
    void FollowTable();
    void GridRowChosen(int Row);
    void ShowStatus(const QString &Text);

    platform::MySqlConnection &FConnection;
    QAction *FNavigator[nbCancel + 1] = {};
    bool FFollowing = false;
};
