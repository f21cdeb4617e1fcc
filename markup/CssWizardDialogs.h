#pragma once
// The dialogs of the CSS wizards. Each says what it inserts (Insertion) from its fields as they
// stand when OK is pressed; the texts are built by CssWizards.h.

#include "CssWizards.h"
#include "PlainWizardFrame.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

// The "File:" row of the import dialogs, with its "..." browse button and "Full Path".
class TCssFileDialog : public TPlainWizardFrame {
    Q_OBJECT
public:
    TCssFileDialog(const TPlainWizardHeading &Heading, THelpRouter *Router, QWidget *Parent);
    void SpeedButton1Click();
    QLineEdit *edFilename;
    QPushButton *SpeedButton1;
    QCheckBox *cbFullPath;
};

// "CSS: Import": a link to a style sheet
class TfrmCSSimportf : public TCssFileDialog {
    Q_OBJECT
public:
    TfrmCSSimportf(THelpRouter *Router, QWidget *Parent);
    TInsertion Insertion() const;
};

// The ten media type check boxes of the @import and @media dialogs.
class TCssMediaBoxes {
public:
    void AddTo(QFormLayout &Layout);
    QStringList Checked() const;
    QCheckBox *Boxes[10] = {};
};

// "CSS: Import  Rule"
class TfrmCSSimportrul : public TCssFileDialog {
    Q_OBJECT
public:
    TfrmCSSimportrul(THelpRouter *Router, QWidget *Parent);
    TInsertion Insertion() const;
    TCssMediaBoxes Media;
};

// "CSS: Media Rule"
class TfrmCSSimportmed : public TPlainWizardFrame {
    Q_OBJECT
public:
    TfrmCSSimportmed(THelpRouter *Router, QWidget *Parent);
    TInsertion Insertion() const;
    TCssMediaBoxes Media;
};

// "CSS: Create Selector", simple
class TfrmCSSwizsim : public TPlainWizardFrame {
    Q_OBJECT
public:
    TfrmCSSwizsim(THelpRouter *Router, QWidget *Parent);
    TInsertion Insertion() const;
    void lbClick();
    QListWidget *lb;
    QLineEdit *edSelector;
};

// "CSS: Create Selector", class or ID
class TfrmCSSwizcl : public TPlainWizardFrame {
    Q_OBJECT
public:
    TfrmCSSwizcl(THelpRouter *Router, QWidget *Parent);
    TInsertion Insertion() const;
    void lbClick();
    void edChange();
    void clClick();
    void idClick();
    QListWidget *lb;
    QRadioButton *cl;
    QRadioButton *id;
    QLineEdit *ed;
    QLineEdit *edSel;

private:
    QString Element() const;
};

// "CSS: Create Selector", contextual
class TfrmCSSwizcont : public TPlainWizardFrame {
    Q_OBJECT
public:
    TfrmCSSwizcont(THelpRouter *Router, QWidget *Parent);
    TInsertion Insertion() const;
    void lbClick();
    void lb2Click();
    QListWidget *lb;
    QLineEdit *edSelector;
    QListWidget *lb2;
    QLineEdit *edSelector2;
};

// "CSS: Positioning"
class TfrmCSSlayer : public TPlainWizardFrame {
    Q_OBJECT
public:
    TfrmCSSlayer(THelpRouter *Router, QWidget *Parent);
    TInsertion Insertion() const;
    QLineEdit *edID;
    QComboBox *cbPosition;
    QLineEdit *edLeft;
    QLineEdit *edTop;
    QLineEdit *edWidth;
    QLineEdit *edHeight;
    QLineEdit *edZindex;
};
