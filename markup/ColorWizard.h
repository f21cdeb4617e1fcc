#pragma once
// The colour dialog: a colour picker with the swatch "Selected:" and the edit "Value:". It serves
// the main form's colour command, which puts the value in front of the selection, and the "..."
// colour buttons of the table and font wizards, which copy the value into their field. The user
// may type any text into "Value:"; it is used as it stands.

#include "PlainWizardFrame.h"

#include <QColor>

class QColorDialog;
class QLineEdit;
class TOrvishMain;

// "#" and six lower-case hexadecimal digits: pure red is "#ff0000".
QString ColorToHtml(const QColor &Color);

class TfrmColor : public TPlainWizardFrame {
    Q_OBJECT
public:
    TfrmColor(THelpRouter *Router, QWidget *Parent);
    QString Value() const;
    // Shows Color in the swatch and writes its value into "Value:".
    void HexaColorPicker1Change(const QColor &Color);
    QColorDialog *HexaColorPicker1;
    QLabel *mbColorPreview1;
    QLineEdit *edit1;
};

// A "..." colour button's work: shows the colour dialog (owned by Owner, freed in every case)
// and on OK writes its value into Field.
void PickColorInto(QWidget *Owner, QLineEdit &Field);

// The main form's colour command: only with an active document; on OK the value goes in front of
// the selection.
void ExecuteColorWizard(TOrvishMain &Main);
