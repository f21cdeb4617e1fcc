#pragma once
// "Multi-Replace Select": picks one of the groups that can run on an editor, by category, shows
// its notes, and runs it.

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TCustomSyntaxMemo;
class TvxMultiReplace;
class TvxReplaceGroup;

class TMultiReplaceSelectDlg : public QDialog {
    Q_OBJECT
public:
    TMultiReplaceSelectDlg(TvxMultiReplace *Tool, TCustomSyntaxMemo *Memo, QWidget *Parent = nullptr);

    // The group chosen in the list, else the first one listed, else null.
    TvxReplaceGroup *ChosenGroup() const;
    // Whether "&Execute" ran a group.
    bool Executed() const { return FExecuted; }

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FillCategories();
    void FillGroups();
    void ShowNotes();
    void ExecuteChosen();

    TvxMultiReplace *FTool;
    TCustomSyntaxMemo *FMemo;
    QComboBox *FCategories;
    QComboBox *FGroups;
    QPlainTextEdit *FNotes;
    QPushButton *FExecute;
    bool FExecuted = false;
};

// Shows the dialog for Memo; True when a group was run from it.
bool ShowMultiReplaceSelectDlg(TvxMultiReplace *Tool, TCustomSyntaxMemo *Memo);
