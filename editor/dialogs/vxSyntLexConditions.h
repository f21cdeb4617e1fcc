#pragma once
// The "Conditions" page of the lexer dialog: the conditions of one block rule. A list of entries,
// "+" and "-", "Ignore case", the condition type, the token-type editor (the lexer's token type
// names, one per line, with a check image in the gutter for each type the condition accepts)
// and the "Keys list" editor. Entries are reordered by dragging.

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TImageList;
class TSingleTagCondition;
class TSyntaxMemo;
class TTagBlockCondition;

// The list entry of condition Index: the index padded with blanks to four characters, then the
// first key (with " ..." when there are more), or else "<", the name of the lowest token type in
// the mask, ", ..." when more types are set, and ">"; only the index when there is neither.
QString ConditionEntryText(int Index, const TSingleTagCondition &Condition, const QStringList &TokenTypeNames);

class TBlockConditionsPage : public QWidget {
    Q_OBJECT
public:
    // Only these token types have a bit in a condition's mask.
    static constexpr int MaskBits = 32;

    explicit TBlockConditionsPage(QWidget *Parent = nullptr);
    ~TBlockConditionsPage() override;

    // Shows the conditions of Rule (or none) and selects the first.
    void SetRule(TTagBlockCondition *Rule);
    TTagBlockCondition *Rule() const { return FRule; }
    // The token type names the entries and the token-type editor show.
    void SetTokenTypeNames(const QStringList &Names);
    TSingleTagCondition *SelectedCondition() const;
    // Toggles the bit of token type Line of the selected condition; lines from MaskBits on have
    // none and are left alone.
    void ToggleTokenType(int Line);
    // Writes the keys editor to the selected condition when it was changed.
    void StoreKeys();

    QListWidget *List() const { return FList; }
    TSyntaxMemo *TokenTypesEditor() const { return FTokenTypes; }
    TSyntaxMemo *KeysEditor() const { return FKeys; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Refill(int Select);
    void SelectionChanged();
    void UpdateEntry();
    void AddCondition();
    void DeleteCondition();
    void MoveCondition(int From, int To);
    bool LineChecked(int Line) const;

    QPointer<TTagBlockCondition> FRule;
    QStringList FNames;
    bool FUpdating = false;
    QListWidget *FList;
    QPushButton *FAdd;
    QPushButton *FDelete;
    QCheckBox *FIgnoreCase;
    QComboBox *FCondType;
    TSyntaxMemo *FTokenTypes;
    TSyntaxMemo *FKeys;
    TImageList *FChecks;
};
