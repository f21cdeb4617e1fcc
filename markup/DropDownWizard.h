#pragma once
// The drop-down menu wizard: its dialog with the list of choices, and the small dialog that
// edits one choice. The list's columns are "Value" (what the form submits) and "Choice" (what the
// page shows).

#include "FormWizards.h"
#include "WizardFrame.h"

class QCheckBox;
class QSpinBox;
class QTreeWidget;

// Exchanges the contents of rows Index1 and Index2; 1 when done, 0 when either index is -1 or
// beyond the last row.
int SwapListItems(QTreeWidget &List, int Index1, int Index2);

// "DropDown Properties": one choice.
class TfrmDrProp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDrProp(QWidget *Parent);
    QLineEdit *Edit1; // "Choice:"
    QLineEdit *Edit2; // "Value:"
    QPushButton *OKButton;
    QPushButton *CancelButton;
};

// "DropDown"
class TfrmFormdr : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormdr(THelpRouter *Router, QWidget *Parent);
    TDropDownFields Fields() const;

    void Button3Click(); // Add
    void Button4Click(); // Modify
    void Button5Click(); // Remove
    void Button6Click(); // Move Up
    void Button7Click(); // Move Down

    QTreeWidget *lv;
    QPushButton *Button3;
    QPushButton *Button4;
    QPushButton *Button5;
    QPushButton *Button6;
    QPushButton *Button7;
    QSpinBox *seSize;
    QSpinBox *seHeight;
    QCheckBox *cbDisabled;

private:
    // Shows the properties dialog starting with Choice and Value; true with them set on OK.
    bool EditChoice(QString &Choice, QString &Value);
    void MoveSelected(int Offset);
};
