#pragma once
// Finding a command in the key mapping editor's tree: by caption text, by one key of its
// keystrokes, or by its command number.
//
// TFindTextInCmdTreeDlg  the form: the tree find form with its own "Scope" group ("&Caption",
//                        "&Shortcut", "C&ommand ID"); OK needs a shortcut text that converts, or
//                        an integer, for the scope chosen.
// TvxFindInCmdTreeDlg    the search: command nodes carry their item and the image index 1.

#include "vxFInTreeDlg.h"
#include "vxSyntDlg.h"

class TvxCommandItem;
class TvxRadioGroup;

// The data of the command tree's nodes (column 0): a command node holds its item (a QObject
// pointer) in CmdItemRole and 1 in CmdImageRole; a category node holds the complement of its
// category number in CmdItemRole.
inline constexpr int CmdItemRole = Qt::UserRole + 1;
inline constexpr int CmdImageRole = Qt::UserRole + 2;
// The item of a command node, null for any other node.
TvxCommandItem *CommandItemOfNode(const QTreeWidgetItem *Node);

class TFindTextInCmdTreeDlg : public TFindTextDlg {
    Q_OBJECT
public:
    explicit TFindTextInCmdTreeDlg(QWidget *Parent = nullptr);

    TvxRadioGroup *CommandScopeGroup() const { return FCommandScope; }

protected:
    bool CanAccept() override;

private:
    TvxRadioGroup *FCommandScope;
};

class TvxFindInCmdTreeDlg : public TvxFindInTreeDialog {
    Q_OBJECT
public:
    enum { scCaption = 0, scShortcut = 1, scCommandID = 2 };

    explicit TvxFindInCmdTreeDlg(QObject *AOwner = nullptr);

    int Scope() const { return FScope; }
    void SetScope(int Value) { FScope = Value; }

    QDialog *CreateDialogForm() override;
    void FillDialog(QDialog *Form) override;
    void ReadDialog(QDialog *Form) override;
    bool MatchNode(QTreeWidgetItem *Node) override;

private:
    int FScope = scCaption;
};
