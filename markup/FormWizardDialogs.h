#pragma once
// The dialogs of the form wizards (the drop-down menu's is in DropDownWizard.h). Each maps its
// widgets to the fields of its element (FormWizards.h) and nothing more.

#include "FormWizards.h"
#include "WizardFrame.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

// "Form Container"
class TfrmFormc : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormc(THelpRouter *Router, QWidget *Parent);
    TFormFields Fields() const;
    QLineEdit *edAction;
    QComboBox *cbMethod;
    QComboBox *cbTarget;
    QComboBox *cbEncType;
};

// "Button": push, submit or reset
class TfrmFormbut : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormbut(THelpRouter *Router, QWidget *Parent);
    TButtonFields Fields() const;
    QRadioButton *rbPush;
    QRadioButton *rbSubmit;
    QRadioButton *rbReset;
    QLineEdit *edValue;
    QLineEdit *edURL;
};

// "Image Button", with a "Preview" tab for the browsed picture
class TfrmFormim : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormim(THelpRouter *Router, QWidget *Parent);
    TImageButtonFields Fields() const;
    void SpeedButton1Click();
    QLineEdit *edPicture;
    QPushButton *SpeedButton1;
    QCheckBox *cbFullPath;
    QComboBox *cbAlign;
    QLineEdit *edBorder;
    QLineEdit *edWidth;
    QLineEdit *edHeight;
    QLabel *Image1;
};

// "Textfield" and "Password": the same fields for two elements
class TTextFieldDialog : public TWizardFrame {
    Q_OBJECT
public:
    TTextFieldDialog(const TWizardHeading &Heading, THelpRouter *Router, QWidget *Parent);
    TTextFieldFields Fields() const;
    QLineEdit *edValue;
    QComboBox *cbAlign;
    QLineEdit *edSize;
    QLineEdit *edMaxLength;
    QCheckBox *cbReadonly;
};
class TfrmFormt : public TTextFieldDialog {
    Q_OBJECT
public:
    TfrmFormt(THelpRouter *Router, QWidget *Parent);
};
class TfrmFormp : public TTextFieldDialog {
    Q_OBJECT
public:
    TfrmFormp(THelpRouter *Router, QWidget *Parent);
};

// "Hidden Field"
class TfrmFormh : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormh(THelpRouter *Router, QWidget *Parent);
    THiddenFields Fields() const;
    QLineEdit *edValue;
};

// "Textbox"
class TfrmFormtb : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormtb(THelpRouter *Router, QWidget *Parent);
    TTextAreaFields Fields() const;
    QLineEdit *edCols;
    QLineEdit *edRows;
    QComboBox *cbWrap;
    QLineEdit *edMaxLength;
    QCheckBox *cbReadonly;
    QCheckBox *cbDisabled;
    QPlainTextEdit *mContents;
};

// "Radio Button"
class TfrmFormr : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormr(THelpRouter *Router, QWidget *Parent);
    TRadioFields Fields() const;
    QLineEdit *edValue;
    QComboBox *cbAlign;
    QCheckBox *cbChecked;
};

// "Checkbox"
class TfrmFormch : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormch(THelpRouter *Router, QWidget *Parent);
    TCheckBoxFields Fields() const;
    QLineEdit *edValue;
    QComboBox *cbAlign;
    QRadioButton *rbChecked;
    QRadioButton *rbUnchecked;
};

// "File Upload"
class TfrmFormf : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFormf(THelpRouter *Router, QWidget *Parent);
    TFileUploadFields Fields() const;
    QLineEdit *edAccept;
    QSpinBox *seSize;
    QLineEdit *edValue;
};
