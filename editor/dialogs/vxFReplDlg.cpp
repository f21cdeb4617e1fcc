/*
 * Extends the find form with a replacement text and two more options. Option, SetOption and Shows
 * handle those two options here and pass the others to the base, so a caller can treat both forms
 * alike. The template box is enabled and disabled along with the regular expression box.
 */
#include "vxFReplDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TReplaceTextDlg::TReplaceTextDlg(QWidget *Parent) : TFindTextDlg(Parent)
{
    setObjectName(QStringLiteral("ReplaceTextDlg"));
    setWindowTitle(QStringLiteral("Replace Text"));

    FReplace = new QComboBox(this);
    FReplace->setObjectName(QStringLiteral("cbReplaceText"));
    FReplace->setEditable(true);
    FReplace->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what is searched: no inline completion from the history.
    FReplace->setCompleter(nullptr);
    auto *label = new QLabel(QStringLiteral("&Replace with:"), this);
    label->setBuddy(FReplace);
    // Row 0 of this base-class grid holds the search text, so the replacement lines up beneath it.
    FTextRows->addWidget(label, 1, 0);
    FTextRows->addWidget(FReplace, 1, 1);

    FPrompt = AddCheckBox(QStringLiteral("&Prompt on replace"), QStringLiteral("cbPrompt"));
    FTemplate = AddCheckBox(QStringLiteral("Replace &with template"), QStringLiteral("cbTemplate"));
    // The base keeps its own pointer private, so the box is found by object name. The name must
    // stay the same in TFindTextDlg, or the connect and UpdateTemplate would work on null.
    FRegExpr = findChild<QCheckBox *>(QStringLiteral("cbRegularExpr"));
    AllButton()->setText(QStringLiteral("Replace &All"));

    // The replacement follows the search text; the new boxes follow the other options.
    QWidget::setTabOrder(TextCombo(), FReplace);
    QWidget::setTabOrder(FReplace, findChild<QCheckBox *>(QStringLiteral("cbCaseSensitive")));
    QWidget::setTabOrder(FRegExpr, FPrompt);
    QWidget::setTabOrder(FPrompt, FTemplate);
    QWidget::setTabOrder(FTemplate, DirectionGroup());

    connect(FRegExpr, &QCheckBox::toggled, this, [this] { UpdateTemplate(); });
    // The toggled signal comes only with a change, so the starting state has to be set once here.
    UpdateTemplate();
}

QString TReplaceTextDlg::ReplaceText() const
{
    return FReplace->currentText();
}

void TReplaceTextDlg::SetReplaceText(const QString &Value)
{
    FReplace->setEditText(Value);
}

void TReplaceTextDlg::SetReplaceHistory(const QStringList &Items)
{
    // Clearing the list also empties the edit field, so the typed text is saved and put back.
    const QString text = FReplace->currentText();
    FReplace->clear();
    FReplace->addItems(Items);
    FReplace->setEditText(text);
}

bool TReplaceTextDlg::Option(TSearchOption Value) const
{
    switch (Value) {
    case ftPromtOnReplace: return FPrompt->isChecked();
    case ftReplaceTemplate: return FTemplate->isChecked();
    default: return TFindTextDlg::Option(Value);
    }
}

void TReplaceTextDlg::SetOption(TSearchOption Value, bool On)
{
    switch (Value) {
    case ftPromtOnReplace: FPrompt->setChecked(On); break;
    case ftReplaceTemplate: FTemplate->setChecked(On); break;
    default: TFindTextDlg::SetOption(Value, On); break;
    }
    UpdateTemplate();
}

bool TReplaceTextDlg::Shows(TSearchOption Value) const
{
    return Value == ftPromtOnReplace || Value == ftReplaceTemplate || TFindTextDlg::Shows(Value);
}

// Changes only whether the box can be used. Its check mark stays, and is still there when regular
// expressions are turned on again.
void TReplaceTextDlg::UpdateTemplate()
{
    FTemplate->setEnabled(FRegExpr->isChecked());
}
