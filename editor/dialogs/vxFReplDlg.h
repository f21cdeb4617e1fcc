#pragma once
// TReplaceTextDlg: the "Replace Text" form. The find form with the replacement text and its
// history, "&Prompt on replace" and "Replace &with template" (usable only while "Reg&ular
// expressions" is checked), and "Replace &All" as its third button.

#include "vxFTextDlg.h"

class TReplaceTextDlg : public TFindTextDlg {
    Q_OBJECT
public:
    explicit TReplaceTextDlg(QWidget *Parent = nullptr);

    QComboBox *ReplaceCombo() const { return FReplace; }
    QString ReplaceText() const;
    void SetReplaceText(const QString &Value);
    void SetReplaceHistory(const QStringList &Items);

    bool Option(TSearchOption Value) const override;
    void SetOption(TSearchOption Value, bool On) override;
    bool Shows(TSearchOption Value) const override;

private:
    void UpdateTemplate();

    QComboBox *FReplace;
    QCheckBox *FPrompt;
    QCheckBox *FTemplate;
    QCheckBox *FRegExpr;
};
