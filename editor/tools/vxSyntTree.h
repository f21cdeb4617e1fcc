#pragma once
// TSyntaxTreeView: the code browser. A read-only tree of the block ranges the document's analyzer
// found and whose rules ask to be shown, nested as they nest and optionally sorted into group
// nodes named by the rule's group path. It attaches to one editor control as a plug-in, rebuilds
// itself 500 ms after each finished analysis, keeps its expanded, selected and top nodes across
// rebuilds, follows the caret, jumps to a range on double click and moves a range's code when
// its node is dropped onto a sibling.
//
// A build runs as a time-sliced job (one range per step) on a detached set of nodes, which
// replaces the shown tree only when complete. A text change during a build drops it and leaves the
// previous tree; positions of the shown tree are mapped to the current text through the change
// fixer until the next build.
//
// The replacement is cut into steps of bounded work too, so that a large tree does not hold the
// event loop: the view state of the shown tree is read, the new nodes are sorted and matched
// against it, the shown nodes are taken off, the new ones put in a few hundred at a time and the
// view state applied; the old nodes are freed in later steps. From the first of these steps to the
// last the view takes no input and does not follow the caret; from taking the shown nodes off
// until the view state is back it paints nothing, so no half tree is ever seen. A request for a
// build meanwhile is answered when the swap is done; a text change before the shown nodes are
// taken off drops the swap like a build, later it is kept for the new tree.
//
// Group paths: parts separated by "\" ("\\" is a literal backslash); an empty part goes to the
// root level, ".." one level up, "." takes the node reached so far, a last part equal to the
// current node's own text takes that node, and any other name finds or creates a child.

#include "vxLists.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalViews.h"
#include "vxSyntMemoPlugins.h"

#include "Methods.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <vector>

class TClientSyntAnalyzer;
class TCustomSyntaxMemo;
class TImageList;
class TTextRange;
class TTimeSlicedJob;

enum TSyntaxTreeAction { staNone, staDefault, staMoveCaret, staSelect };
enum TTreeSortType { stNone, stData, stText, stBoth };

// The data of every node the view creates.
class TSyntNodeRange : public TRange {
public:
    TSyntNodeRange(int AStart, int AEnd, QTreeWidgetItem *ANode) : TRange(AStart, AEnd), Node(ANode) {}
    QTreeWidgetItem *Node;
    // Into the view's node styles; -1 none.
    int StyleIndex = -1;
    // The child nodes by text (lower case); the first of equal texts is found.
    QMap<QString, QTreeWidgetItem *> ChildNames;
};

// Sender, Range, Accept (in-out).
using TAcceptRangeEvent = void(QObject *Sender, TTextRange *Range, bool &Accept);
// Sender, Current, Total.
using TTreeLoadProgressEvent = void(QObject *Sender, int Current, int Total);
// Sender, Node, Range.
using TCreateTreeNodeEvent = void(QObject *Sender, QTreeWidgetItem *Node, TTextRange *Range);
// Sender, Range, Node (in-out): the parent the range's node goes under.
using TSelectParentNodeEvent = void(QObject *Sender, TTextRange *Range, QTreeWidgetItem *&Node);
using TTreeNotifyEvent = void(QObject *Sender);

class TCustomSyntaxTreeView : public QTreeWidget, public IvxSyntClient, public IvxTextClient, public IvxCaretListener {
    Q_OBJECT
public:
    // The item data role that carries a node's TSyntNodeRange.
    static constexpr int NodeRangeRole = Qt::UserRole + 1;
    // The image index a node was given (-1 none).
    static constexpr int ImageIndexRole = Qt::UserRole + 2;
    static constexpr int RebuildDelay = 500;

    explicit TCustomSyntaxTreeView(QWidget *Parent = nullptr);
    ~TCustomSyntaxTreeView() override;

    // ---- Properties ------------------------------------------------------------------------------
    TCustomSyntaxMemo *SyntaxMemo() const { return FMemo; }
    void SetSyntaxMemo(TCustomSyntaxMemo *Value);
    TSyntaxTreeAction ClickAction() const { return FClickAction; }
    void SetClickAction(TSyntaxTreeAction Value) { FClickAction = Value; }
    bool AutoSynchronize() const { return FAutoSynchronize; }
    void SetAutoSynchronize(bool Value);
    std::uint32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(std::uint32_t Value);
    bool AutoCollapse() const { return FAutoCollapse; }
    void SetAutoCollapse(bool Value);
    int MaxLevels() const { return FMaxLevels; }
    void SetMaxLevels(int Value);
    TTreeSortType SortType() const { return FSortType; }
    void SetSortType(TTreeSortType Value) { FSortType = Value; }
    // Node images (not owned).
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Value) { FImages = Value; }

    TMethod OnTreeUpdated, OnAcceptRange, OnLoadProgress, OnCreateTreeNode, OnCreateGroupNode, OnSelectParentNode;

    // ---- Plug-in services ------------------------------------------------------------------------
    void FormatChanged() override {}
    void Finished() override;
    bool CaretPosChanged() override;
    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override;

    // ---- Operations ------------------------------------------------------------------------------
    // Marks the tree stale and builds it again from the finished analysis (cleared without one).
    void RefreshTree();
    void ClearTree();
    // Builds from Analyzer: AllowAbort as a time-sliced job that a text change drops, else at once.
    void BuildTree(TClientSyntAnalyzer *Analyzer, bool AllowAbort);
    // Selects the node of the innermost range at the caret.
    void SyncSelection();

    // ---- State, for the program and for tests ------------------------------------------------------
    static TSyntNodeRange *NodeRange(const QTreeWidgetItem *Node);
    bool Building() const { return FBuilding; }
    bool Stale() const { return FStale; }
    bool TimerActive() const { return FTimer.isActive(); }
    // What the rebuild timer does when it fires.
    void TimerTick();
    // Whether a finished build is being put in place of the shown tree.
    bool Swapping() const { return FSwap != nullptr; }
    // One step of the view's background work (building, swapping in, freeing old nodes), as the
    // event loop runs it; answers whether work remains.
    bool RunJobStep();
    const TChangeFixer &ChangeFixer() const { return FFixer; }
    // The node styles (copies of the rules' styles).
    TSyntaxFormat *NodeStyle(int Index) const { return FStyles.at(std::size_t(Index)).get(); }
    // The top-level node with this text (ignoring case; the first of equal texts), else null.
    QTreeWidgetItem *FindRootNode(const QString &Text) const;
    // Whether a drag of Source's range onto Target's range would move code.
    bool CanDropOn(QTreeWidgetItem *Source, QTreeWidgetItem *Target) const;
    // Moves the code of Source's range in front of Target's range (one undo step).
    bool DropOn(QTreeWidgetItem *Source, QTreeWidgetItem *Target);

protected:
    virtual void DoTreeUpdated();
    virtual void DoCreateTreeNode(QTreeWidgetItem *Node, TTextRange *Range);
    virtual void DoCreateGroupNode(QTreeWidgetItem *Node, TTextRange *Range);
    virtual void DoSelectParentNode(TTextRange *Range, QTreeWidgetItem *&Node);
    virtual bool AcceptRange(TTextRange *Range);

    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    struct TBuild;
    // Visits one range; false when the build is complete.
    bool BuildStep(TBuild &Build);
    void AddRange(TBuild &Build, QTreeWidgetItem *Parent);
    QTreeWidgetItem *GroupNode(TBuild &Build, const QString &Path, QTreeWidgetItem *Parent);
    QTreeWidgetItem *NewNode(TBuild &Build, QTreeWidgetItem *Parent, const QString &Text, int Start, int End,
                             bool Sync);
    void ApplyNodeStyle(TBuild &Build, QTreeWidgetItem *Node, TSyntaxFormat *Style);
    struct TSwap;
    struct TDiscard;
    // Puts the finished build in place of the shown tree and restores the view state, in steps.
    void BeginSwap();
    // One step of the swap; false when it is complete.
    bool SwapStep(TSwap &Swap);
    void CaptureStep(TSwap &Swap);
    void MatchStep(TSwap &Swap);
    void Detach(TSwap &Swap);
    void AttachStep(TSwap &Swap);
    void ExpandStep(TSwap &Swap);
    void RestoreViewState(TSwap &Swap);
    void EndSwap();
    // Ends the job's current slice after this step; the job goes on in the next turn.
    void YieldSlice();
    // Drops the build, and the swap while the shown nodes are still in place.
    void AbortBuild();
    // Drops the swap at any point (the tree is then cleared).
    void DropSwap();
    void EndBuild(int Total);
    void ReportProgress(int Current, int Total);
    void ClickNode();
    void MemoDestroyed();
    // Current-text key of a node with data for the saved view state.
    int NodeKey(const TSyntNodeRange &Data) const;

    QPointer<TCustomSyntaxMemo> FMemo;
    TSyntaxTreeAction FClickAction = staSelect;
    bool FAutoSynchronize = false;
    std::uint32_t FGroupIndex = 0;
    bool FAutoCollapse = false;
    int FMaxLevels = 0;
    TTreeSortType FSortType = stNone;
    QPointer<TImageList> FImages;

    bool FStale = true;
    bool FBuilding = false;
    bool FRebuildRequested = false;
    bool FDestroying = false;
    bool FSyncPending = false;
    QMap<QString, QTreeWidgetItem *> FRootNames;
    std::unique_ptr<TRangeCollection> FSyncRanges;
    std::vector<std::unique_ptr<TSyntNodeRange>> FOtherRanges;
    TChangeFixer FFixer;
    std::vector<std::unique_ptr<TSyntaxFormat>> FStyles;
    QTimer FTimer;
    std::unique_ptr<TBuild> FBuild;
    std::unique_ptr<TSwap> FSwap;
    // Old nodes and their data, freed a few at a time.
    std::unique_ptr<TDiscard> FDiscard;
    TTimeSlicedJob *FJob = nullptr;
    QMetaObject::Connection FMemoDestroyed;
    // The node a left press started on, for dragging it onto a sibling.
    QTreeWidgetItem *FDragNode = nullptr;
    QPoint FPressPos;
    bool FDraggingNode = false;
};

class TSyntaxTreeView : public TCustomSyntaxTreeView {
    Q_OBJECT
public:
    using TCustomSyntaxTreeView::TCustomSyntaxTreeView;
};
