#pragma once
// The dialogs of the list, table, meta tag and font wizards. Each maps its widgets to the fields
// of its markup (ContentWizards.h); the table and font dialogs fill their colour fields through
// the colour dialog (ColorWizard.h).

#include "ContentWizards.h"
#include "PlainWizardFrame.h"
#include "WizardFrame.h"

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QFontComboBox;

// "List editor"
class TfrmList : public TWizardFrame {
    Q_OBJECT
public:
    TfrmList(THelpRouter *Router, QWidget *Parent);
    TListFields Fields() const;
    void rbOrderedClick();
    void rbUnorderedClick();
    void SpeedButton1Click(); // picture browse
    void SpeedButton2Click(); // "+"
    void SpeedButton3Click(); // "-"
    QRadioButton *rbOrdered;
    QRadioButton *rbUnordered;
    QComboBox *cbType;
    QSpinBox *edPosition;
    QLineEdit *edImage;
    QPushButton *SpeedButton1;
    QCheckBox *cbFullPath;
    QListWidget *lbList;
    QPushButton *SpeedButton2;
    QPushButton *SpeedButton3;

private:
    void SetOrdered(bool Ordered);
};

// "Table Editor"
class TfrmTable : public TWizardFrame {
    Q_OBJECT
public:
    TfrmTable(THelpRouter *Router, QWidget *Parent);
    TTableFields Fields() const;
    void SpeedButton1Click(); // background image browse
    QSpinBox *edRows;
    QSpinBox *edCols;
    QLineEdit *edWidth;
    QCheckBox *cbWidthPercent;
    QLineEdit *edHeight;
    QCheckBox *cbHeightPercent;
    QComboBox *cbAlign;
    QLineEdit *edCellpadding;
    QLineEdit *edCellspacing;
    QLineEdit *edBackground;
    QPushButton *SpeedButton1;
    QCheckBox *cbFullPath;
    QLineEdit *edBorder;
    QLineEdit *edBGColor;
    QLineEdit *edBorderColor;
    QLineEdit *edBorderDark;
    QLineEdit *edBorderLight;
    QPushButton *SpeedButton2; // "Border color:"
    QPushButton *SpeedButton3; // "Border dark:"
    QPushButton *SpeedButton4; // "Border Light"
    QPushButton *SpeedButton5; // "BG Color:"
    QLineEdit *edPagesize;
    QLineEdit *edSummary;
};

// "Meta Information"
class TfrmMeta : public TPlainWizardFrame {
    Q_OBJECT
public:
    TfrmMeta(THelpRouter *Router, QWidget *Parent);
    TMetaFields Fields() const;
    QComboBox *cbType;
    QPlainTextEdit *mContent;
};

// "Font editor"
class TfrmFont : public TWizardFrame {
    Q_OBJECT
public:
    TfrmFont(THelpRouter *Router, QWidget *Parent);
    TFontFields Fields() const;
    void SpeedButton1Click(); // colour
    QFontComboBox *cbFont;
    QComboBox *cbSize;
    QLineEdit *edColor;
    QPushButton *SpeedButton1;
    QCheckBox *Styles[int(TFontStyle::Count)];
    QCheckBox *Tags[int(TFontTag::Count)];
    QLineEdit *edPointsize;
};
