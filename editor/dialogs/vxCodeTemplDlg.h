#pragma once
// The small dialog for a code template's name and description. The caller sets the caption
// ("Add Code Template" or "Edit Code Template") and checks the name after OK.

#include <QDialog>

class QLineEdit;

class TAddTemplateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddTemplateDlg(QWidget *Parent = nullptr);

    QLineEdit *NameEdit() const { return FName; }
    QLineEdit *DescriptionEdit() const { return FDescription; }

private:
    QLineEdit *FName;
    QLineEdit *FDescription;
};
