/*
 * Shows four integer masks of a rule in line edits and writes each back on its own. The row number
 * 0 to 3 ties everything together: it indexes StateRows and FEdits and picks the property in
 * StateOf and SetStateOf, so these must keep the same order. SetRule fills the edits through
 * ShowRule, and eventFilter passes Enter and the loss of focus to StoreEdit.
 */
#include "vxsnRuleStates.h"

#include "vxEventGuard.h"
#include "vxSyntAnalTokenRules.h"

#include "Prompts.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Rows in the frame's order: Present, Absent, Set, Reset.
struct TStateRow {
    const char *Name;
    const char *Label;
};

constexpr TStateRow StateRows[4] = {
    {"edPresent", "Present:"}, {"edAbsent", "Absent:"}, {"edSet", "Set:"}, {"edReset", "Reset:"}};

int StateOf(const TRuleCollectionItem &Rule, int Row)
{
    switch (Row) {
    case 0: return Rule.StatesPresent();
    case 1: return Rule.StatesAbsent();
    case 2: return Rule.StatesAdd();
    default: return Rule.StatesRemove();
    }
}

void SetStateOf(TRuleCollectionItem &Rule, int Row, int Value)
{
    switch (Row) {
    case 0: Rule.SetStatesPresent(Value); break;
    case 1: Rule.SetStatesAbsent(Value); break;
    case 2: Rule.SetStatesAdd(Value); break;
    default: Rule.SetStatesRemove(Value); break;
    }
}

} // namespace

TRuleStatesFrame::TRuleStatesFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("RuleStatesFrame"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const char *groups[2] = {"Check parser states", "Modify parser states"};
    for (int g = 0; g < 2; ++g) {
        auto *box = new QGroupBox(QString::fromLatin1(groups[g]), this);
        auto *form = new QFormLayout(box);
        // Group 0 takes rows 0 and 1, group 1 takes rows 2 and 3.
        for (int r = g * 2; r < g * 2 + 2; ++r) {
            auto *edit = new QLineEdit(box);
            edit->setObjectName(QString::fromLatin1(StateRows[r].Name));
            edit->installEventFilter(this);
            form->addRow(QString::fromLatin1(StateRows[r].Label), edit);
            FEdits[r] = edit;
        }
        layout->addWidget(box);
    }
    ShowRule();
}

void TRuleStatesFrame::SetRule(TRuleCollectionItem *Rule)
{
    // Returning early keeps text that is being typed when the same rule is attached again.
    if (Rule == FRule)
        return;
    FRule = Rule;
    ShowRule();
}

void TRuleStatesFrame::ShowRule()
{
    for (int r = 0; r < 4; ++r) {
        QLineEdit *edit = FEdits[r];
        const bool attached = FRule != nullptr;
        edit->setEnabled(attached);
        // Disabled edits take the button face, as the palette's disabled group already does.
        edit->setText(attached ? QString::number(StateOf(*FRule, r)) : QString());
        // Marks the text as the rule's own, so StoreEdit ignores it until the user types.
        edit->setModified(false);
    }
}

void TRuleStatesFrame::StoreEdit(int Row)
{
    QLineEdit *edit = FEdits[Row];
    if (!FRule || !edit->isModified())
        return;
    bool ok = false;
    // Blanks around the number are accepted and so is a minus sign. "0x10", an empty text and
    // 2147483648, one above the largest int, all fail.
    const int value = edit->text().trimmed().toInt(&ok, 10);
    if (!ok) {
        // Built first, because ShowRule overwrites the rejected text.
        const QString message = QStringLiteral("'%1' is not a valid integer value").arg(edit->text());
        // Refilling before the message also clears the modified flag; the message box takes the
        // focus, and that loss of focus would otherwise report the same text again.
        ShowRule();
        platform::Prompts().MessageDlg(message, mtError, mbOK);
        return;
    }
    SetStateOf(*FRule, Row, value);
    edit->setModified(false);
}

bool TRuleStatesFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    return GuardedFilter("rule states", [&] {
        for (int r = 0; r < 4; ++r) {
            if (Watched != FEdits[r])
                continue;
            if (Event->type() == QEvent::FocusOut) {
                StoreEdit(r);
            } else if (Event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(Event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    StoreEdit(r);
                    // Consumed, so that Enter stores the number without also pressing the dialog's
                    // default button.
                    return true;
                }
            }
        }
        return QWidget::eventFilter(Watched, Event);
    });
}
