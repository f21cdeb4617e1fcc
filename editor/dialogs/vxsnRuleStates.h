#pragma once
// The frame that edits the four parser-state masks of a rule (token, block or sub-lexer rule):
// "Present:" and "Absent:" under "Check parser states", "Set:" and "Reset:" under "Modify parser
// states", each a decimal 32-bit integer. An edit writes when it loses the focus after a change or
// on Enter; a text that is not a number is reported and the edits are refilled from the rule.

#include <QPointer>
#include <QWidget>

class QLineEdit;
class TRuleCollectionItem;

class TRuleStatesFrame : public QWidget {
    Q_OBJECT
public:
    explicit TRuleStatesFrame(QWidget *Parent = nullptr);

    TRuleCollectionItem *Rule() const { return FRule; }
    // Attaches Rule (or none) and fills the edits; attaching the attached rule does nothing.
    void SetRule(TRuleCollectionItem *Rule);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowRule();
    // Writes the edit's text to its row's property when the edit was changed.
    void StoreEdit(int Row);

    QPointer<TRuleCollectionItem> FRule;
    QLineEdit *FEdits[4] = {};
};
