#pragma once
// "Select macro command": picks one command of the default command table and the data of a
// macro event, checking that the data fits the command before it closes.

#include <QDialog>
#include <QString>

class QLineEdit;
class QTreeWidget;

// Why Data cannot go with Command (0: none selected), or an empty string when it can:
//   no command: "Command is not selected"
//   17, 430:    two integers joined by ";" (430 also empty), else "Invalid data format. Must be:\r\n0;0"
//   341:        exactly one character (code point), else "Data must be of one character"
//   342, 573:   any data
//   others:     empty data, else "This command does not support data"
QString MacroCommandDataError(int Command, const QString &Data);

class TvxMacroCmdEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TvxMacroCmdEditDlg(QWidget *Parent = nullptr);

    // Selects the row of Command and scrolls it into view; 0 (or an unknown number) selects none.
    void SetCommand(int Command);
    // The selected command, 0 when none is.
    int Command() const;
    void SetData(const QString &Data);
    QString Data() const;

    // Closes with OK only when the data fits the command; otherwise shows why and stays open.
    void accept() override;

private:
    QTreeWidget *FCommands;
    QLineEdit *FData;
};

// Shows the dialog with Command preselected (0: none) and Data in the edit; on OK both take
// the choice and the answer is True.
bool ShowMacroCmdEditDlg(int &Command, QString &Data, QWidget *Parent = nullptr);
