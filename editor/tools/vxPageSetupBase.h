#pragma once
// "Page Setup": margins in units, orientation, colours, header and footer with their fonts. Reads
// a printer's settings before it is shown and writes them back after OK (IvxPageSetupDialog).

#include "vxPrint.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TAutoCompletePopup;
class TSyntAnalyzer;
class TSyntaxMemo;

class TPageSetupBaseDlg : public QDialog, public IvxPageSetupDialog {
    Q_OBJECT
public:
    explicit TPageSetupBaseDlg(QWidget *Parent = nullptr);
    ~TPageSetupBaseDlg() override;

    void ReadFromPrinter(TvxCustomPrinter *Printer) override;
    void WriteToPrinter(TvxCustomPrinter *Printer) override;

    QLineEdit *EditLeft() const { return FEdits[0]; }
    QLineEdit *EditTop() const { return FEdits[1]; }
    QLineEdit *EditRight() const { return FEdits[2]; }
    QLineEdit *EditBottom() const { return FEdits[3]; }
    QComboBox *CBUnits() const { return FUnitsBox; }
    QComboBox *Orientation() const { return FOrientation; }
    QComboBox *Colors() const { return FColors; }
    TSyntaxMemo *HeaderEditor() const { return FHeaderMemo; }
    TSyntaxMemo *FooterEditor() const { return FFooterMemo; }
    // The editors' lexer: every field between two "#" is framed.
    TSyntAnalyzer *FieldLexer() const { return FLexer; }
    QGroupBox *OptionsGroup() const { return FOptions; }
    QPushButton *HeaderFontButton() const { return FHeaderFontButton; }
    QPushButton *FooterFontButton() const { return FFooterFontButton; }
    // The field completion of both editors ("#PAGE#" shown as "PAGE" ...), bound to the one in use.
    TAutoCompletePopup *FieldPopup() const { return FFieldPopup; }
    // The units the margin edits show.
    TvxCustomPrinter::TPrintUnits ShownUnits() const { return FUnits; }

    // Checks the margins first: a text that is not a number says "Invalid value" and keeps the
    // dialog open.
    void accept() override;

protected:
    // The font chooser with Font; on OK Font takes the choice. True on OK.
    bool PickFont(TFont *Font);
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The first margin edit whose text is not a number, else null.
    QLineEdit *InvalidMargin() const;
    void ShowInvalid(QLineEdit *Edit);
    void UnitsChosen(int Index);
    // The font chooser with Font; on OK Font, its button and its editor take the choice.
    void ChooseFont(TFont *Font, QPushButton *Button, TSyntaxMemo *Memo);

    QLineEdit *FEdits[4];
    QComboBox *FUnitsBox;
    QComboBox *FOrientation;
    QComboBox *FColors;
    QGroupBox *FOptions;
    QPushButton *FHeaderFontButton;
    QPushButton *FFooterFontButton;
    TFont *FHeaderFont;
    TFont *FFooterFont;
    TSyntaxMemo *FHeaderMemo;
    TSyntaxMemo *FFooterMemo;
    TSyntAnalyzer *FLexer;
    TAutoCompletePopup *FFieldPopup;
    TvxCustomPrinter::TPrintUnits FUnits = TvxCustomPrinter::puInch;
    bool FUpdating = false;
};
