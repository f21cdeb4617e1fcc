#pragma once
// "Editor Options": edits the options of one editor control - the option set, word wrap,
// overwrite mode, gutter, right margin, fonts, numbering style, background colour, undo limit,
// tab stops and mode, collapse level and block indent. OK checks every field before it applies
// anything; a failing check shows its message and the dialog stays open with the user's entries.

#include "TFont.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TColorCombo;
class TCustomSyntaxMemo;

class TCustSyntMemoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCustSyntMemoDlg(QWidget *Parent = nullptr);

    // Fills the controls from Memo.
    void ShowMemo(const TCustomSyntaxMemo &Memo);
    // Checks every field; the first failure's message, or an empty string.
    QString CheckFields() const;
    // Writes the values to Memo in the fixed order (the fields must have passed CheckFields).
    void ApplyTo(TCustomSyntaxMemo &Memo) const;

    // Help: called with the dialog's help context (1); set by the shell, nothing without one.
    static std::function<void(int HelpContext)> &HelpHook();

private:
    void OkClicked();
    void FontClicked(QPushButton *Button, TFont &Font);

    QCheckBox *FOptionBoxes[32] = {}; // by option bit; none for soAutoSelect
    QCheckBox *FWordWrap;
    QCheckBox *FReplaceMode;
    QCheckBox *FGutterVisible;
    TColorCombo *FGutterColor;
    QLineEdit *FGutterWidth;
    QCheckBox *FShowRightMargin;
    TColorCombo *FRightMarginColor;
    QLineEdit *FRightMargin;
    QPushButton *FEditorFontButton;
    QPushButton *FLineFontButton;
    TFont FEditorFont;
    TFont FLineFont;
    QCheckBox *FLineNumbersVisible;
    QComboBox *FNumberingStyle;
    TColorCombo *FColor;
    QLineEdit *FUndoLimit;
    QLineEdit *FTabStops;
    QComboBox *FTabMode;
    QLineEdit *FCollapseLevel;
    QLineEdit *FBlockIndent;
};

// Shows "Editor Options" for Memo; true when it was closed with OK and the values were applied.
bool CustomizeSyntMemo(TCustomSyntaxMemo *Memo);

// Reads Edit's text as an integer: raises "'x' is not a valid integer value" for a text that is
// not one, and the minimum or maximum message for a value outside [Min, Max] (-1: no bound).
int CheckIntRange(const QLineEdit &Edit, int Min, int Max);
