#pragma once
// "Multi-Replace Tool": edits a copy of a multi-replace tool's groups in a tree of groups, rules
// and sub-rules, with one page for the selected group and one for the selected rule. Every edit
// is written into the copy at once; OK hands the copy back.

#include <QDialog>

class QAction;
class QCheckBox;
class QKeySequenceEdit;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCollection;
class TCustomSyntaxMemo;
class TSyntAnalyzer;
class TSyntaxMemo;
class TvxMultiReplace;
class TvxReplaceGroup;
class TvxReplaceItem;

class TMultiReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMultiReplaceDlg(QWidget *Parent = nullptr);

    // The dialog's own tool, which holds the groups edited.
    TvxMultiReplace *Tool() const { return FTool; }
    // Fills the tree from the tool's groups; no node is selected.
    void Reload();

    TSyntAnalyzer *RegExprLexer() const { return FRegExprLexer; }
    TSyntAnalyzer *TemplateLexer() const { return FTemplateLexer; }

private:
    QTreeWidgetItem *AddGroupNode(TvxReplaceGroup *Group);
    QTreeWidgetItem *AddRuleNode(QTreeWidgetItem *Parent, TvxReplaceItem *Rule);
    TvxReplaceGroup *GroupOf(const QTreeWidgetItem *Node) const;
    TvxReplaceItem *RuleOf(const QTreeWidgetItem *Node) const;
    void ShowPage();
    void FillGroupPage(TvxReplaceGroup *Group);
    void FillRulePage(TvxReplaceItem *Rule);
    void GroupEdited();
    void RuleEdited();
    void FlagsClicked();
    void UpdateRuleLexers();
    void UpdateActions();
    // Runs a handler; an error it raises is shown.
    void Guarded(const std::function<void()> &Step);

    void LoadFile();
    void SaveFile();
    void AddGroup();
    void AddRule();
    void DeleteNode();

    TvxMultiReplace *FTool;
    TSyntAnalyzer *FRegExprLexer;
    TSyntAnalyzer *FTemplateLexer;
    QTreeWidget *FTree;
    QStackedWidget *FPages;
    QWidget *FGroupPage;
    QWidget *FRulePage;
    QAction *FLoad;
    QAction *FSave;
    QAction *FAddGroup;
    QAction *FAddRule;
    QAction *FDelete;
    // Group page.
    QLineEdit *FDisplayName;
    QLineEdit *FCategory;
    QKeySequenceEdit *FShortCut;
    QLineEdit *FGroupIndex;
    QCheckBox *FOnlySelection;
    TSyntaxMemo *FCheckStart;
    TSyntaxMemo *FNotes;
    // Rule page.
    TSyntaxMemo *FFindText;
    TSyntaxMemo *FReplaceText;
    QLineEdit *FPassNumber;
    QCheckBox *FRegularExpr;
    QCheckBox *FReplaceTemplate;
    QCheckBox *FCaseSensitive;
    QCheckBox *FKeepPosition;
    QCheckBox *FWordBreakBound;
    bool FUpdating = false;
};

// Edits a copy of Tool's groups; on OK Tool takes them; True. False on Cancel or a null Tool.
bool ShowMultiReplaceDlg(TvxMultiReplace *Tool);
