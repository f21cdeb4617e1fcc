#pragma once
// TFindTextDlg: the "Find Text" form that the find components show. It holds the search text with
// its history, the option boxes and the "Direction", "Scope" and "Origin" groups, and the buttons
// "&OK", "Search &All" and "&Cancel" (modal results OK, All, Cancel). OK is enabled only while the
// text is not empty, "Search &All" follows it, and an OK with an empty text is refused with a
// warning while the form stays open. Which option sets which control is the form's; which options
// and texts go in and come out is the find component's.

#include "vxTextFinder.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// A titled group of radio buttons with an item index, as the forms use them.
class TvxRadioGroup : public QWidget {
    Q_OBJECT
public:
    TvxRadioGroup(const QString &Title, const QStringList &Items, QWidget *Parent = nullptr);
    // -1 when none is checked.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    QAbstractButton *Button(int Index) const;

private:
    QButtonGroup *FButtons;
};

class TFindTextDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFindTextDlg(QWidget *Parent = nullptr);

    QComboBox *TextCombo() const { return FText; }
    QString Text() const;
    void SetText(const QString &Value);
    void SetHistory(const QStringList &Items);

    // The control an option is shown in: a check box is checked, a radio group has item 1.
    // Options the form has no control for read as false and are not set.
    virtual bool Option(TSearchOption Value) const;
    virtual void SetOption(TSearchOption Value, bool On);
    // Whether the form shows the option (a hidden group does not).
    virtual bool Shows(TSearchOption Value) const;

    TvxRadioGroup *DirectionGroup() const { return FDirection; }
    TvxRadioGroup *ScopeGroup() const { return FScope; }
    TvxRadioGroup *OriginGroup() const { return FOrigin; }
    QPushButton *OKButton() const { return FOK; }
    QPushButton *AllButton() const { return FAll; }
    QPushButton *CancelButton() const { return FCancel; }

    // A refused OK keeps the form open.
    void done(int Result) override;

protected:
    // Whether the form may close with OK; shows why not.
    virtual bool CanAccept();
    void showEvent(QShowEvent *Event) override;
    void UpdateButtons();
    QCheckBox *AddCheckBox(const QString &Caption, const QString &Name);

    QGridLayout *FTextRows;
    QVBoxLayout *FOptionBoxes;
    QHBoxLayout *FGroups;

private:
    QComboBox *FText;
    QCheckBox *FCase;
    QCheckBox *FWholeWords;
    QCheckBox *FRegExpr;
    TvxRadioGroup *FDirection;
    TvxRadioGroup *FScope;
    TvxRadioGroup *FOrigin;
    QPushButton *FOK;
    QPushButton *FAll;
    QPushButton *FCancel;
};
