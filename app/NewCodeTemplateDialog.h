#pragma once
// The "New code template" dialog (Tfrmtempate): name, description and code of a snippet about to
// be added. "Ok" with an empty name or code warns and stays open; names and descriptions take at
// most 20 characters.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tfrmtempate : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmtempate(QWidget *Parent);

    QLineEdit *DBEdit1 = nullptr; // "Code template Name :"
    QLineEdit *DBEdit2 = nullptr; // "Template description :"
    QPlainTextEdit *DBMemo1 = nullptr; // "Code :"
    QPushButton *BitBtn1 = nullptr; // "Ok"
    QPushButton *BitBtn2 = nullptr; // "Cancel"

private:
    void OkClick();
};
