#pragma once
// The snippet dialog "Code Tempates/Snippets" (TfrmCodeT): the table's names in a grid, the
// current snippet's name, description and code, and the buttons Delete (asks first), Save,
// New Snippet, Move Up, Move Down and Close. It edits the table it is given; the caller rebuilds
// the panels and writes the file after it closes. The main window makes it once at start-up and
// shows the same dialog each time; FormShow reads the table again.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TSnippetStore;

class TfrmCodeT : public QDialog {
    Q_OBJECT
public:
    TfrmCodeT(TSnippetStore &Store, QWidget *Parent);

    QTableWidget *DBGrid1 = nullptr;
    QLineEdit *DBEdit1 = nullptr; // "Code template Name :"
    QLineEdit *DBEdit2 = nullptr; // "Template description :"
    QPlainTextEdit *DBMemo1 = nullptr; // "Code :"
    QPushButton *DeleteButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *Button1 = nullptr; // "Move Up"
    QPushButton *Button2 = nullptr; // "Move Down"
    QPushButton *Button3 = nullptr; // "Close"

    void FormShow();
    void Button1Click();
    void Button2Click();

private:
    void FillGrid(int Row);
    void ShowRow(int Row);
    void DataChange();
    void SaveClick();
    void DeleteClick();
    void NewClick();
    void Move(int Step);

    TSnippetStore &FStore;
    bool FNewRecord = false;
    bool FFilling = false;
};
