#pragma once
// The page setup of the editor's printer: the base dialog with the rendering options, the line
// numbers' position and font, and printing the selection.

#include "vxPageSetupBase.h"

class TPageSetupEditorDlg : public TPageSetupBaseDlg {
    Q_OBJECT
public:
    explicit TPageSetupEditorDlg(QWidget *Parent = nullptr);

    void ReadFromPrinter(TvxCustomPrinter *Printer) override;
    void WriteToPrinter(TvxCustomPrinter *Printer) override;

    QCheckBox *CheckWordWrap;
    QCheckBox *CheckHideCollapsed;
    QCheckBox *CheckTransparent;
    QCheckBox *CheckLineHL;
    QCheckBox *CheckRangeHL;
    QCheckBox *CheckBox1;
    QCheckBox *CheckPrintStaples;
    QComboBox *ComboBox3;
    QPushButton *Button3;

private:
    TFont *FNumbersFont;
};
