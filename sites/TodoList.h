#pragma once
// The to-do page of the main window: its toolbar (New ToDo, Edit ToDo, Open file.., the
// double-click options and the three views), the list's selection and double click, and the View
// menu's "ToDo List". Every change is written to todo.ini at once and the list rebuilt from it.
//
// One TTodoList lives beside the main form (its child, found with TodoListOf).

#include <QObject>

class QAction;
class QActionGroup;
class TOrvishMain;
class TTodoView;

class TTodoList : public QObject {
    Q_OBJECT
public:
    // Puts the styled view in the place of the form's list and fills the page's toolbar.
    explicit TTodoList(TOrvishMain &Main);

    TTodoView *View = nullptr;
    QAction *TBXItem4 = nullptr;      // New ToDo
    QAction *medittodo = nullptr;     // Edit ToDo
    QAction *mfiletodo = nullptr;     // Open file..
    QAction *mtododbclick = nullptr;  // Open ToDo on Double Click
    QAction *mtodofiliopen = nullptr; // Open file on Double Click
    QAction *TBXItem6 = nullptr;      // Icons (tag 0)
    QAction *TBXItem7 = nullptr;      // List (tag 2)
    QAction *TBXItem8 = nullptr;      // Reports (tag 3)

    // The projects.ini the entry dialog's project box lists.
    static QString ProjectStore();

    void TBItem3Click();
    void lvtodoDblClick();
    void lvtodoSelectItem();
    void medittodoClick();
    void mfiletodoClick();
    void miconstodoClick(QAction *Item);
    void oDoList1Click();

    // The position of the selected row, -1 without one.
    int SelectedIndex() const;

private:
    bool EditTodo(int Index);
    void SaveAndReload();
    QAction *AddItem(const char *Name, const QString &Caption);

    TOrvishMain &FMain;
};

// The to-do page of the main form, or null before the feature joined it.
TTodoList *TodoListOf(const TOrvishMain &Main);
