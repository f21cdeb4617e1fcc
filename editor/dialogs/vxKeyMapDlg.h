#pragma once
// The key mapping editor: a frame listing the customizable commands by category, with the
// keystrokes of the selected command, a field to press a key in, and buttons that add it as a new
// keystroke, extend the selected keystroke into a chord with it, or delete the selected keystroke.
// The tree's popup expands and collapses it and finds commands (TvxFindInCmdTreeDlg).
// ShowKeyMappingDlg (TSyntKeyMapping::Customize) shows it in a dialog on a copy of a mapping.

#include <QWidget>

class QAction;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TSyntKeyMapping;
class TvxCommandItem;
class TvxFindInCmdTreeDlg;
class TvxHotKey;

class TvxKeyMappingEditor : public QWidget {
    Q_OBJECT
public:
    explicit TvxKeyMappingEditor(QWidget *Parent = nullptr);

    // The mapping edited (not owned); setting it rebuilds the tree.
    TSyntKeyMapping *KeyMapping() const { return FKeyMapping; }
    void SetKeyMapping(TSyntKeyMapping *Value);
    // The command design mode is not offered: always false.
    bool IsDesign() const { return false; }

    // The command whose keystrokes are listed, or null.
    TvxCommandItem *CurrentItem() const { return FCurrentItem; }
    TvxFindInCmdTreeDlg *FindDialog() const { return FFindDialog; }

    // Builds the tree again, keeping expanded nodes expanded, and selects Item's node (null: the
    // node selected before).
    void RebuildTree(TvxCommandItem *Item = nullptr);
    // Refills the keystroke list of the current item and selects row Index (-1: the row selected
    // before; the first row when Index is not a row).
    void FillKeystrokes(int Index);
    // False, with the offending command and keystroke selected and the message shown, while a
    // keystroke is bound twice.
    bool CheckBeforeClose();

    QTreeWidget *Tree() const { return FTree; }
    QListWidget *KeystrokeList() const { return FList; }
    TvxHotKey *KeyEdit() const { return FKeyEdit; }

private:
    void SelectCommand(TvxCommandItem *Item);
    void TreeSelectionChanged();
    void UpdateButtons();
    void AddKeystroke();
    void ExtendKeystroke();
    void DeleteKeystroke();
    void SearchAgain();
    QTreeWidgetItem *NodeOfItem(const TvxCommandItem *Item) const;

    TSyntKeyMapping *FKeyMapping = nullptr;
    TvxCommandItem *FCurrentItem = nullptr;
    TvxFindInCmdTreeDlg *FFindDialog;
    QTreeWidget *FTree;
    QListWidget *FList;
    TvxHotKey *FKeyEdit;
    QPushButton *FAdd;
    QPushButton *FExtend;
    QPushButton *FDelete;
    bool FUpdating = false;
};

// Shows the editor on a copy of Mapping in "Customize Key Mapping"; on OK, which a duplicate
// keystroke refuses, the copy is assigned to Mapping and the answer is true.
bool ShowKeyMappingDlg(TSyntKeyMapping *Mapping);
