#include "vxSyntTree.h"

#include "vxSyntMemoControl.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"

#include "Graphics.h"
#include "ImageList.h"
#include "TimeSlicedJob.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>

#include <cstdio>
#include <deque>
#include <exception>
#include <iterator>

namespace {

// A range whose build fails ends the build; the failure is logged, never dropped unseen. (Called
// inside a catch block.)
void ReportBuildFailure()
{
    try {
        throw;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "syntax tree: building the tree stopped: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "syntax tree: building the tree stopped: unknown failure\n");
    }
}

int NodeLevel(const QTreeWidgetItem *Node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = Node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Every node of the tree, parents before their children.
QList<QTreeWidgetItem *> AllNodes(const QTreeWidget &Tree)
{
    QList<QTreeWidgetItem *> result;
    std::vector<QTreeWidgetItem *> stack;
    for (int i = Tree.topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(Tree.topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem *item = stack.back();
        stack.pop_back();
        result << item;
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return result;
}

// The parts of a group path: "\" separates, "\\" is one backslash inside a part.
QStringList GroupPathParts(const QString &Path)
{
    QStringList parts;
    QString part;
    for (int i = 0; i < Path.size(); ++i) {
        const QChar c = Path.at(i);
        if (c != QLatin1Char('\\')) {
            part += c;
        } else if (i + 1 < Path.size() && Path.at(i + 1) == QLatin1Char('\\')) {
            part += c;
            ++i;
        } else {
            parts << part;
            part.clear();
        }
    }
    parts << part;
    return parts;
}

// Work per step of a swap or of freeing old nodes: about this many nodes are visited, put in or
// freed, which keeps a step well under a millisecond.
constexpr int NodesPerStep = 256;

// The nodes of Node's subtree, counted no further than Limit + 1.
int SubtreeSize(QTreeWidgetItem *Node, int Limit)
{
    int count = 0;
    std::vector<QTreeWidgetItem *> stack{Node};
    while (!stack.empty()) {
        QTreeWidgetItem *item = stack.back();
        stack.pop_back();
        if (++count > Limit)
            return count;
        for (int i = 0; i < item->childCount() && count + int(stack.size()) <= Limit; ++i)
            stack.push_back(item->child(i));
    }
    return count;
}

// Alphabetically, ignoring case; equal texts keep their order.
void SortByText(QList<QTreeWidgetItem *> &Nodes)
{
    std::stable_sort(Nodes.begin(), Nodes.end(), [](const QTreeWidgetItem *A, const QTreeWidgetItem *B) {
        return A->text(0).compare(B->text(0), Qt::CaseInsensitive) < 0;
    });
}

// A walk over a forest, parents before their children, that stops after any node and goes on
// later. Index is the position of the last node taken in that order.
struct TNodeWalk {
    std::vector<QTreeWidgetItem *> Stack;
    int Index = -1;

    void Start(const QList<QTreeWidgetItem *> &Roots)
    {
        Stack.assign(Roots.rbegin(), Roots.rend());
        Index = -1;
    }
    bool AtEnd() const { return Stack.empty(); }
    QTreeWidgetItem *Take()
    {
        QTreeWidgetItem *node = Stack.back();
        Stack.pop_back();
        ++Index;
        return node;
    }
    // Queues the children of the node just taken.
    void Enter(const QTreeWidgetItem *Node)
    {
        for (int i = Node->childCount() - 1; i >= 0; --i)
            Stack.push_back(Node->child(i));
    }
};

} // namespace

// What a build makes before it replaces the shown tree.
struct TCustomSyntaxTreeView::TBuild {
    explicit TBuild(TClientSyntAnalyzer *AAnalyzer) : Analyzer(AAnalyzer), Count(AAnalyzer->GetRangeCount()) {}
    ~TBuild() { qDeleteAll(Roots); }
    TBuild(const TBuild &) = delete;
    TBuild &operator=(const TBuild &) = delete;

    TClientSyntAnalyzer *Analyzer;
    int Count;
    // The range cursor: the next range to visit.
    int Index = 0;
    int GroupCounter = 0;
    QList<QTreeWidgetItem *> Roots; // owned until installed
    QMap<QString, QTreeWidgetItem *> RootNames;
    std::unique_ptr<TRangeCollection> Sync = std::make_unique<TRangeCollection>();
    std::vector<std::unique_ptr<TSyntNodeRange>> Others;
    std::vector<std::unique_ptr<TSyntaxFormat>> Styles;
    // A range whose nested ranges are being visited: they go under Node, or under Parent when
    // the range is not one of their ancestors.
    struct TOpenRange {
        TTextRange *Range;
        QTreeWidgetItem *Node;
        QTreeWidgetItem *Parent;
    };
    std::vector<TOpenRange> Open;
};

// A finished build on its way into the view. Until Detach the shown tree is untouched and the
// build owns the new nodes; from then on the nodes not yet put in are owned here.
struct TCustomSyntaxTreeView::TSwap {
    enum TPhase { Capture, Match, Attach, Expand, Restore };

    explicit TSwap(std::unique_ptr<TBuild> ABuild) : Build(std::move(ABuild)), Total(Build->Count) {}
    ~TSwap()
    {
        for (const TPending &pending : Pending)
            for (qsizetype i = pending.Next; i < pending.Nodes.size(); ++i)
                delete pending.Nodes.at(i);
    }
    TSwap(const TSwap &) = delete;
    TSwap &operator=(const TSwap &) = delete;

    // Whether the shown nodes were taken off (the view then paints nothing until the end).
    bool Detached() const { return Phase >= Attach; }

    std::unique_ptr<TBuild> Build;
    int Total;
    TPhase Phase = Capture;
    bool Sort = false;
    TNodeWalk Walk;
    // The view state of the shown tree: current-text keys (see NodeKey; minus the index for a
    // node without data).
    QSet<int> ExpandedKeys;
    QTreeWidgetItem *OldSelected = nullptr;
    QTreeWidgetItem *OldTop = nullptr;
    int SelectedKey = 0;
    int TopKey = 0;
    // Where it lands in the new tree.
    std::vector<QTreeWidgetItem *> ToExpand;
    std::size_t Expanded = 0;
    QTreeWidgetItem *Selected = nullptr;
    QTreeWidgetItem *Top = nullptr;
    // New nodes still to put in under Parent (null: the top level), from Next on. A subtree
    // larger than one step goes in without its children, which follow as an entry of their own.
    struct TPending {
        QTreeWidgetItem *Parent;
        QList<QTreeWidgetItem *> Nodes;
        qsizetype Next = 0;
    };
    std::deque<TPending> Pending;
};

struct TCustomSyntaxTreeView::TDiscard {
    TDiscard() = default;
    ~TDiscard() { qDeleteAll(Nodes); }
    TDiscard(const TDiscard &) = delete;
    TDiscard &operator=(const TDiscard &) = delete;

    bool Empty() const { return Nodes.empty() && Ranges.empty() && Collections.empty() && Styles.empty(); }
    // Frees some; answers whether more remains.
    bool Step();

    // Detached nodes; their data stays until they are gone, for handlers that still look.
    std::vector<QTreeWidgetItem *> Nodes;
    std::vector<std::unique_ptr<TSyntNodeRange>> Ranges;
    std::vector<std::unique_ptr<TRangeCollection>> Collections;
    std::vector<std::unique_ptr<TSyntaxFormat>> Styles;
};

bool TCustomSyntaxTreeView::TDiscard::Step()
{
    int budget = NodesPerStep;
    while (budget > 0 && !Nodes.empty()) {
        // Children first, so that no single delete frees a large subtree.
        QTreeWidgetItem *node = Nodes.back();
        Nodes.pop_back();
        const QList<QTreeWidgetItem *> children = node->takeChildren();
        Nodes.insert(Nodes.end(), children.begin(), children.end());
        delete node;
        --budget;
    }
    for (; budget > 0 && !Ranges.empty(); --budget)
        Ranges.pop_back();
    while (budget > 0 && !Collections.empty()) {
        TRangeCollection &ranges = *Collections.back();
        int layer = ranges.GetCount() - 1;
        while (layer >= 0 && ranges.GetItems(layer)->GetCount() == 0)
            --layer;
        if (layer < 0) {
            Collections.pop_back();
            continue;
        }
        TRangeList *list = ranges.GetItems(layer);
        list->Delete(list->GetCount() - 1);
        --budget;
    }
    if (budget > 0)
        Styles.clear();
    return !Empty();
}

TCustomSyntaxTreeView::TCustomSyntaxTreeView(QWidget *Parent)
    : QTreeWidget(Parent), FSyncRanges(std::make_unique<TRangeCollection>())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Node drags edit the document: they are ours, not the widget's internal move.
    setDragEnabled(false);
    FTimer.setInterval(RebuildDelay);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { TCustomSyntaxMemo::Guarded("syntax tree, timer", [this] { TimerTick(); }); });
    FDiscard = std::make_unique<TDiscard>();
    FJob = new TTimeSlicedJob(this, [this] { return RunJobStep(); });
}

TCustomSyntaxTreeView::~TCustomSyntaxTreeView()
{
    FDestroying = true;
    FJob->Stop();
    FBuild.reset();
    FSwap.reset();
    FDiscard.reset();
    FTimer.stop();
    if (FMemo) {
        disconnect(FMemoDestroyed);
        FMemo->RemovePlugin(this);
    }
    clear();
}

TSyntNodeRange *TCustomSyntaxTreeView::NodeRange(const QTreeWidgetItem *Node)
{
    if (!Node)
        return nullptr;
    return reinterpret_cast<TSyntNodeRange *>(Node->data(0, NodeRangeRole).value<quintptr>());
}

// ---- Properties ---------------------------------------------------------------------------------

void TCustomSyntaxTreeView::SetSyntaxMemo(TCustomSyntaxMemo *Value)
{
    if (Value == FMemo)
        return;
    TClientSyntAnalyzer *oldAnalyzer = FMemo ? FMemo->GetClientAnalyzer() : nullptr;
    if (FMemo) {
        disconnect(FMemoDestroyed);
        FMemo->RemovePlugin(this);
    }
    const bool keep = oldAnalyzer && Value && Value->GetClientAnalyzer() == oldAnalyzer;
    if (!keep) {
        AbortBuild();
        ClearTree();
    }
    FMemo = Value;
    if (!FMemo)
        return;
    FMemoDestroyed = connect(FMemo, &QObject::destroyed, this, &TCustomSyntaxTreeView::MemoDestroyed);
    FMemo->AddPlugin(this);
    if (!keep) {
        TClientSyntAnalyzer *analyzer = FMemo->GetClientAnalyzer();
        if (analyzer && analyzer->IsFinished())
            BuildTree(analyzer, false);
    }
}

void TCustomSyntaxTreeView::MemoDestroyed()
{
    FMemo = nullptr;
    AbortBuild();
    ClearTree();
}

void TCustomSyntaxTreeView::SetAutoSynchronize(bool Value)
{
    if (Value == FAutoSynchronize)
        return;
    FAutoSynchronize = Value;
    if (Value)
        RefreshTree();
}

void TCustomSyntaxTreeView::SetGroupIndex(std::uint32_t Value)
{
    if (Value == FGroupIndex)
        return;
    FGroupIndex = Value;
    RefreshTree();
}

void TCustomSyntaxTreeView::SetMaxLevels(int Value)
{
    if (Value == FMaxLevels)
        return;
    FMaxLevels = Value;
    RefreshTree();
}

void TCustomSyntaxTreeView::SetAutoCollapse(bool Value)
{
    if (Value == FAutoCollapse)
        return;
    FAutoCollapse = Value;
    if (FAutoSynchronize)
        SyncSelection();
}

// ---- Plug-in services ---------------------------------------------------------------------------

void TCustomSyntaxTreeView::Finished()
{
    if (!FMemo || FDestroying)
        return;
    FTimer.start();
}

bool TCustomSyntaxTreeView::CaretPosChanged()
{
    SyncSelection();
    return false;
}

void TCustomSyntaxTreeView::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    Q_UNUSED(Sender);
    Q_UNUSED(LineChange);
    // The build in progress reads ranges of the text as it was: it is dropped.
    AbortBuild();
    if (Pos < 0) {
        RefreshTree();
        return;
    }
    FFixer.Add(Pos, Count);
    FStale = true;
    FRebuildRequested = false;
}

void TCustomSyntaxTreeView::TimerTick()
{
    FTimer.stop();
    RefreshTree();
}

// ---- Building -----------------------------------------------------------------------------------

void TCustomSyntaxTreeView::RefreshTree()
{
    FStale = true;
    FRebuildRequested = false;
    TClientSyntAnalyzer *analyzer = FMemo && !FDestroying ? FMemo->GetClientAnalyzer() : nullptr;
    if (!analyzer) {
        AbortBuild();
        ClearTree();
        return;
    }
    if (analyzer->IsFinished())
        BuildTree(analyzer, true);
}

void TCustomSyntaxTreeView::ClearTree()
{
    DropSwap();
    FStale = true;
    clear();
    FRootNames.clear();
    FSyncRanges = std::make_unique<TRangeCollection>();
    FFixer.Clear();
    FOtherRanges.clear();
    FStyles.clear();
}

void TCustomSyntaxTreeView::BuildTree(TClientSyntAnalyzer *Analyzer, bool AllowAbort)
{
    if (FBuilding) {
        FRebuildRequested = true;
        return;
    }
    FBuilding = true;
    FStale = false;
    FBuild = std::make_unique<TBuild>(Analyzer);
    ReportProgress(0, FBuild->Count);
    if (AllowAbort) {
        FJob->Start();
        return;
    }
    try {
        while (BuildStep(*FBuild)) {
        }
    } catch (...) {
        // As in a sliced build: what was built so far is shown.
        ReportBuildFailure();
    }
    BeginSwap();
    while (SwapStep(*FSwap)) {
    }
    EndSwap();
    if (!FDiscard->Empty())
        FJob->Start();
}

bool TCustomSyntaxTreeView::RunJobStep()
{
    // The swap first, so that the view is frozen as briefly as can be; old nodes are freed
    // before a new build starts, so that they do not pile up.
    if (FSwap) {
        if (!SwapStep(*FSwap)) {
            // The new tree is painted in the next turn: after this step, not after a full slice.
            YieldSlice();
            EndSwap();
        } else if (FSwap->Phase == TSwap::Restore) {
            // The last step lays the tree out; it starts a slice of its own.
            YieldSlice();
        }
        return true;
    }
    if (!FDiscard->Empty())
        return FDiscard->Step() || FBuild;
    if (!FBuild)
        return false;
    bool more = false;
    try {
        more = BuildStep(*FBuild);
    } catch (...) {
        // A failing range ends the build with what was built so far.
        ReportBuildFailure();
        more = false;
    }
    if (!more)
        BeginSwap();
    return true;
}

bool TCustomSyntaxTreeView::BuildStep(TBuild &Build)
{
    // One range per step, so that a slice ends inside a large top-level range too. The open
    // ranges whose nested ranges are being visited stand on the stack.
    if (Build.Open.empty()) {
        if (Build.Index < Build.Count)
            AddRange(Build, nullptr);
    } else {
        const TBuild::TOpenRange &open = Build.Open.back();
        TTextRange *next = Build.Index < Build.Count ? Build.Analyzer->GetRanges(Build.Index) : nullptr;
        if (next && next->StartIdx < open.Range->EndIdx) {
            AddRange(Build, next->IsParent(open.Range) ? open.Node : open.Parent);
        } else {
            Build.Open.pop_back();
        }
    }
    if (Build.Open.empty())
        ReportProgress(Build.Index, Build.Count);
    return Build.Index < Build.Count || !Build.Open.empty();
}

void TCustomSyntaxTreeView::AddRange(TBuild &Build, QTreeWidgetItem *Parent)
{
    TClientSyntAnalyzer *analyzer = Build.Analyzer;
    TTextRange *range = analyzer->GetRanges(Build.Index++);
    // A range not shown leaves its nested ranges to the loop that reaches them.
    if (!AcceptRange(range))
        return;
    DoSelectParentNode(range, Parent);
    TTagBlockCondition *rule = range->Rule;

    QTreeWidgetItem *group = Parent;
    const QString path = analyzer->GetRangeGroup(range);
    if (!path.isEmpty()) {
        group = GroupNode(Build, path, Parent);
        if (group && NodeRange(group)) {
            ApplyNodeStyle(Build, group, rule->TreeGroupStyleObj());
            if (rule->TreeGroupImage() != -1) {
                group->setData(0, ImageIndexRole, rule->TreeGroupImage());
                if (FImages && rule->TreeGroupImage() < FImages->Count())
                    group->setIcon(0, QIcon(QPixmap::fromImage(FImages->Image(rule->TreeGroupImage()))));
            }
            DoCreateGroupNode(group, range);
        }
    }
    if (group && FMaxLevels > 0 && NodeLevel(group) >= FMaxLevels - 1) {
        // Too deep: neither this range nor anything inside it gets a node.
        if (range->EndIdx >= 0)
            while (Build.Index < Build.Count && analyzer->GetRanges(Build.Index)->StartIdx <= range->EndIdx)
                ++Build.Index;
        return;
    }

    const int start = analyzer->GetTokens(range->StartIdx)->StartPos;
    const int end = range->EndIdx >= 0 ? analyzer->GetTokens(range->EndIdx)->EndPos : -1;
    QTreeWidgetItem *node = NewNode(Build, group, analyzer->GetRangeName(range), start, end, end >= 0 && FAutoSynchronize);
    node->setData(0, ImageIndexRole, rule->TreeItemImage());
    if (FImages && rule->TreeItemImage() >= 0 && rule->TreeItemImage() < FImages->Count())
        node->setIcon(0, QIcon(QPixmap::fromImage(FImages->Image(rule->TreeItemImage()))));
    ApplyNodeStyle(Build, node, rule->TreeItemStyleObj());
    DoCreateTreeNode(node, range);

    // The ranges that start before its end token are visited next (a range without end has no
    // nested ranges).
    if (range->EndIdx >= 0)
        Build.Open.push_back({range, node, Parent});
}

QTreeWidgetItem *TCustomSyntaxTreeView::GroupNode(TBuild &Build, const QString &Path, QTreeWidgetItem *Parent)
{
    const QStringList parts = GroupPathParts(Path);
    QTreeWidgetItem *cursor = Parent;
    QTreeWidgetItem *result = Parent;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty()) {
            cursor = nullptr;
        } else if (part == QLatin1String("..") && cursor) {
            cursor = cursor->parent();
        } else if (part == QLatin1String(".")) {
            result = cursor;
        } else if (cursor && i == parts.size() - 1 && part == cursor->text(0)) {
            result = cursor;
        } else {
            QTreeWidgetItem *child = nullptr;
            if (!cursor)
                child = Build.RootNames.value(part.toLower());
            else if (TSyntNodeRange *data = NodeRange(cursor))
                child = data->ChildNames.value(part.toLower());
            if (!child)
                child = NewNode(Build, cursor, part, -(++Build.GroupCounter), -1, false);
            cursor = child;
            result = child;
        }
    }
    return result;
}

QTreeWidgetItem *TCustomSyntaxTreeView::NewNode(TBuild &Build, QTreeWidgetItem *Parent, const QString &Text, int Start,
                                                int End, bool Sync)
{
    QTreeWidgetItem *node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem();
    if (!Parent)
        Build.Roots << node;
    node->setText(0, Text);
    node->setData(0, ImageIndexRole, -1);
    auto data = std::make_unique<TSyntNodeRange>(Start, End, node);
    node->setData(0, NodeRangeRole, QVariant::fromValue(quintptr(data.get())));
    QMap<QString, QTreeWidgetItem *> *names = nullptr;
    if (!Parent)
        names = &Build.RootNames;
    else if (TSyntNodeRange *parentData = NodeRange(Parent))
        names = &parentData->ChildNames;
    if (names && !names->contains(Text.toLower()))
        names->insert(Text.toLower(), node);
    if (Sync)
        Build.Sync->Add(std::move(data));
    else
        Build.Others.push_back(std::move(data));
    return node;
}

void TCustomSyntaxTreeView::ApplyNodeStyle(TBuild &Build, QTreeWidgetItem *Node, TSyntaxFormat *Style)
{
    TSyntNodeRange *data = NodeRange(Node);
    if (!Style || !data || data->StyleIndex >= 0)
        return;
    auto copy = std::make_unique<TSyntaxFormat>();
    copy->Assign(Style);
    data->StyleIndex = int(Build.Styles.size());
    // Selected nodes are drawn in the selection's colours by the view itself.
    if (copy->BgColor() != clNone)
        Node->setBackground(0, QBrush(platform::ColorToQColor(copy->BgColor())));
    const TColor color = copy->Font()->Color();
    switch (copy->FormatType()) {
    case TSyntaxFormat::ftCustomFont:
        Node->setFont(0, copy->Font()->ToQFont());
        if (color != clNone)
            Node->setForeground(0, QBrush(platform::ColorToQColor(color)));
        break;
    case TSyntaxFormat::ftFontAttr: {
        if (color != clNone)
            Node->setForeground(0, QBrush(platform::ColorToQColor(color)));
        QFont font = this->font();
        const TFont::TFontStyles styles = copy->Font()->Style();
        font.setBold(styles.testFlag(TFont::fsBold));
        font.setItalic(styles.testFlag(TFont::fsItalic));
        font.setUnderline(styles.testFlag(TFont::fsUnderline));
        font.setStrikeOut(styles.testFlag(TFont::fsStrikeOut));
        Node->setFont(0, font);
        break;
    }
    case TSyntaxFormat::ftColor:
        if (color != clNone)
            Node->setForeground(0, QBrush(platform::ColorToQColor(color)));
        break;
    case TSyntaxFormat::ftBackGround:
        break;
    }
    Build.Styles.push_back(std::move(copy));
}

int TCustomSyntaxTreeView::NodeKey(const TSyntNodeRange &Data) const
{
    return Data.StartPos < 0 ? Data.StartPos : FFixer.OldToCur(Data.StartPos);
}

void TCustomSyntaxTreeView::BeginSwap()
{
    auto swap = std::make_unique<TSwap>(std::move(FBuild));
    swap->Sort = FSortType == stText || FSortType == stBoth;
    if (swap->Sort)
        SortByText(swap->Build->Roots);
    // No selected (or top) node restores none, rather than the node whose key is 0.
    const QList<QTreeWidgetItem *> selected = selectedItems();
    swap->OldSelected = selected.isEmpty() ? nullptr : selected.first();
    swap->OldTop = itemAt(0, 0);
    if (const TSyntNodeRange *data = NodeRange(swap->OldSelected))
        swap->SelectedKey = NodeKey(*data);
    if (const TSyntNodeRange *data = NodeRange(swap->OldTop))
        swap->TopKey = NodeKey(*data);
    QList<QTreeWidgetItem *> roots;
    for (int i = 0; i < topLevelItemCount(); ++i)
        roots << topLevelItem(i);
    swap->Walk.Start(roots);
    FSwap = std::move(swap);
}

bool TCustomSyntaxTreeView::SwapStep(TSwap &Swap)
{
    switch (Swap.Phase) {
    case TSwap::Capture:
        CaptureStep(Swap);
        return true;
    case TSwap::Match:
        MatchStep(Swap);
        return true;
    case TSwap::Attach:
        AttachStep(Swap);
        return true;
    case TSwap::Expand:
        ExpandStep(Swap);
        return true;
    case TSwap::Restore:
        RestoreViewState(Swap);
        return false;
    }
    return false;
}

void TCustomSyntaxTreeView::CaptureStep(TSwap &Swap)
{
    // The view state of the shown tree in positions of the current text. Only nodes with
    // children show whether they are expanded.
    for (int n = 0; n < NodesPerStep && !Swap.Walk.AtEnd(); ++n) {
        QTreeWidgetItem *node = Swap.Walk.Take();
        if (const TSyntNodeRange *data = NodeRange(node)) {
            if (node->childCount() > 0 && node->isExpanded())
                Swap.ExpandedKeys.insert(NodeKey(*data));
        } else {
            if (node == Swap.OldSelected)
                Swap.SelectedKey = -Swap.Walk.Index;
            if (node == Swap.OldTop)
                Swap.TopKey = -Swap.Walk.Index;
        }
        Swap.Walk.Enter(node);
    }
    if (Swap.Walk.AtEnd()) {
        Swap.Walk.Start(Swap.Build->Roots);
        Swap.Phase = TSwap::Match;
    }
}

void TCustomSyntaxTreeView::MatchStep(TSwap &Swap)
{
    // Sorted while detached, so the view never shows the tree unsorted; the order is the one
    // the view will show, which the index keys refer to.
    for (int n = 0; n < NodesPerStep && !Swap.Walk.AtEnd(); ++n) {
        QTreeWidgetItem *node = Swap.Walk.Take();
        if (Swap.Sort && node->childCount() > 1) {
            QList<QTreeWidgetItem *> children = node->takeChildren();
            SortByText(children);
            node->addChildren(children);
        }
        if (const TSyntNodeRange *data = NodeRange(node)) {
            const int i = Swap.Walk.Index;
            if (node->childCount() > 0 && Swap.ExpandedKeys.contains(data->StartPos))
                Swap.ToExpand.push_back(node);
            if (Swap.OldSelected && (data->StartPos == Swap.SelectedKey || (Swap.SelectedKey <= 0 && i == -Swap.SelectedKey)))
                Swap.Selected = node;
            if (Swap.OldTop && (data->StartPos == Swap.TopKey || (Swap.TopKey < 0 && i == -Swap.TopKey)))
                Swap.Top = node;
        }
        Swap.Walk.Enter(node);
    }
    if (Swap.Walk.AtEnd())
        Detach(Swap);
}

void TCustomSyntaxTreeView::Detach(TSwap &Swap)
{
    setUpdatesEnabled(false);
    // A node drag in progress refers to a node that is going.
    if (FDraggingNode)
        viewport()->unsetCursor();
    FDragNode = nullptr;
    FDraggingNode = false;

    const QList<QTreeWidgetItem *> old = invisibleRootItem()->takeChildren();
    FDiscard->Nodes.insert(FDiscard->Nodes.end(), old.begin(), old.end());
    std::move(FOtherRanges.begin(), FOtherRanges.end(), std::back_inserter(FDiscard->Ranges));
    FDiscard->Collections.push_back(std::move(FSyncRanges));
    std::move(FStyles.begin(), FStyles.end(), std::back_inserter(FDiscard->Styles));

    // From here on the new tree is the tree: a text change is recorded for it.
    TBuild &build = *Swap.Build;
    FRootNames = std::move(build.RootNames);
    FSyncRanges = std::move(build.Sync);
    FOtherRanges = std::move(build.Others);
    FStyles = std::move(build.Styles);
    FFixer.Clear();
    Swap.Pending.push_back({nullptr, std::exchange(build.Roots, {})});
    Swap.Build.reset();
    Swap.Phase = TSwap::Attach;
}

void TCustomSyntaxTreeView::AttachStep(TSwap &Swap)
{
    int budget = NodesPerStep;
    while (budget > 0 && !Swap.Pending.empty()) {
        TSwap::TPending &pending = Swap.Pending.front();
        QList<QTreeWidgetItem *> batch;
        while (budget > 0 && pending.Next < pending.Nodes.size()) {
            QTreeWidgetItem *node = pending.Nodes.at(pending.Next);
            int size = SubtreeSize(node, budget);
            if (size > budget) {
                if (!batch.isEmpty())
                    break;
                if (node->childCount() > 0)
                    Swap.Pending.push_back({node, node->takeChildren()});
                size = 1;
            }
            batch << node;
            ++pending.Next;
            budget -= size;
        }
        if (pending.Parent)
            pending.Parent->addChildren(batch);
        else
            addTopLevelItems(batch);
        if (pending.Next == pending.Nodes.size())
            Swap.Pending.pop_front();
        else
            break;
    }
    if (Swap.Pending.empty())
        Swap.Phase = TSwap::Expand;
}

void TCustomSyntaxTreeView::ExpandStep(TSwap &Swap)
{
    for (int n = 0; n < NodesPerStep && Swap.Expanded < Swap.ToExpand.size(); ++n)
        Swap.ToExpand.at(Swap.Expanded++)->setExpanded(true);
    if (Swap.Expanded == Swap.ToExpand.size())
        Swap.Phase = TSwap::Restore;
}

void TCustomSyntaxTreeView::RestoreViewState(TSwap &Swap)
{
    // Selecting must not scroll: the top node decides where the view stands.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    if (Swap.Selected)
        setCurrentItem(Swap.Selected);
    setAutoScroll(scrolls);
    if (Swap.Top) {
        executeDelayedItemsLayout();
        scrollToItem(Swap.Top, QAbstractItemView::PositionAtTop);
        horizontalScrollBar()->setValue(0);
    }
    setUpdatesEnabled(true);
}

void TCustomSyntaxTreeView::YieldSlice()
{
    FJob->Stop();
    QTimer::singleShot(0, FJob, [Job = FJob] { Job->Start(); });
}

void TCustomSyntaxTreeView::EndSwap()
{
    const int total = FSwap->Total;
    FSwap.reset();
    EndBuild(total);
}

void TCustomSyntaxTreeView::EndBuild(int Total)
{
    FBuilding = false;
    ReportProgress(Total, Total);
    if (FRebuildRequested) {
        FRebuildRequested = false;
        FTimer.start();
    }
    SyncSelection();
    DoTreeUpdated();
}

void TCustomSyntaxTreeView::AbortBuild()
{
    if (FSwap && FSwap->Detached())
        return;
    if (!FBuild && !FSwap)
        return;
    FBuild.reset();
    FSwap.reset();
    FBuilding = false;
}

void TCustomSyntaxTreeView::DropSwap()
{
    if (!FSwap)
        return;
    const bool frozen = FSwap->Detached();
    FSwap.reset();
    FBuilding = false;
    if (frozen)
        setUpdatesEnabled(true);
}

void TCustomSyntaxTreeView::ReportProgress(int Current, int Total)
{
    OnLoadProgress.Invoke<TTreeLoadProgressEvent>(static_cast<QObject *>(this), Current, Total);
}

QTreeWidgetItem *TCustomSyntaxTreeView::FindRootNode(const QString &Text) const
{
    return FRootNames.value(Text.toLower());
}

// ---- Events -------------------------------------------------------------------------------------

void TCustomSyntaxTreeView::DoTreeUpdated() { OnTreeUpdated.Invoke<TTreeNotifyEvent>(static_cast<QObject *>(this)); }

void TCustomSyntaxTreeView::DoCreateTreeNode(QTreeWidgetItem *Node, TTextRange *Range)
{
    OnCreateTreeNode.Invoke<TCreateTreeNodeEvent>(static_cast<QObject *>(this), Node, Range);
}

void TCustomSyntaxTreeView::DoCreateGroupNode(QTreeWidgetItem *Node, TTextRange *Range)
{
    OnCreateGroupNode.Invoke<TCreateTreeNodeEvent>(static_cast<QObject *>(this), Node, Range);
}

void TCustomSyntaxTreeView::DoSelectParentNode(TTextRange *Range, QTreeWidgetItem *&Node)
{
    OnSelectParentNode.Invoke<TSelectParentNodeEvent>(static_cast<QObject *>(this), Range, Node);
}

bool TCustomSyntaxTreeView::AcceptRange(TTextRange *Range)
{
    bool accept = Range->Rule && Range->Rule->DisplayInTree() &&
                  (FGroupIndex == 0 || (FGroupIndex & std::uint32_t(Range->Rule->GroupIndex())) != 0);
    OnAcceptRange.Invoke<TAcceptRangeEvent>(static_cast<QObject *>(this), Range, accept);
    return accept;
}

// ---- Following the caret ------------------------------------------------------------------------

void TCustomSyntaxTreeView::SyncSelection()
{
    // During a swap the nodes of the ranges may not be in the view yet; the swap's end follows
    // the caret.
    if (!FMemo || !FAutoSynchronize || !isVisible() || FSwap)
        return;
    if (width() == 0 || height() == 0) {
        FSyncPending = true;
        return;
    }
    FSyncPending = false;
    QList<TRange *> ranges;
    FSyncRanges->GetRangesAtPos(ranges, FFixer.CurToOld(FMemo->GetCaretOffset()));
    if (ranges.isEmpty())
        return;
    QTreeWidgetItem *node = static_cast<TSyntNodeRange *>(ranges.last())->Node;
    setCurrentItem(node);
    if (!FAutoCollapse)
        return;
    QSet<QTreeWidgetItem *> path;
    for (QTreeWidgetItem *p = node; p; p = p->parent())
        path.insert(p);
    for (QTreeWidgetItem *item : AllNodes(*this))
        if (item->isExpanded() && !path.contains(item))
            item->setExpanded(false);
}

void TCustomSyntaxTreeView::showEvent(QShowEvent *Event)
{
    QTreeWidget::showEvent(Event);
    TCustomSyntaxMemo::Guarded("syntax tree, show", [this] {
        if (FAutoSynchronize)
            SyncSelection();
    });
}

void TCustomSyntaxTreeView::resizeEvent(QResizeEvent *Event)
{
    QTreeWidget::resizeEvent(Event);
    TCustomSyntaxMemo::Guarded("syntax tree, resize", [this] {
        if (FSyncPending)
            SyncSelection();
    });
}

// ---- Input during a swap ------------------------------------------------------------------------

bool TCustomSyntaxTreeView::viewportEvent(QEvent *Event)
{
    // The view still shows the old picture while nodes are swapped: a click must not reach the
    // nodes behind it, nor change the view state being carried over.
    if (FSwap) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            Event->accept();
            return true;
        default:
            break;
        }
    }
    return QTreeWidget::viewportEvent(Event);
}

void TCustomSyntaxTreeView::keyPressEvent(QKeyEvent *Event)
{
    if (FSwap) {
        Event->accept();
        return;
    }
    // Keys move the current node, and whoever follows it runs here.
    TCustomSyntaxMemo::Guarded("syntax tree, key", [this, Event] { QTreeWidget::keyPressEvent(Event); });
}

// ---- Double click -------------------------------------------------------------------------------

void TCustomSyntaxTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    TCustomSyntaxMemo::Guarded("syntax tree, double click", [this, Event] {
        QTreeWidgetItem *node = currentItem();
        const TSyntNodeRange *data = NodeRange(node);
        if (Event->button() != Qt::LeftButton || FClickAction == staDefault || !data || data->StartPos < 0) {
            QTreeWidget::mouseDoubleClickEvent(Event);
            return;
        }
        // Handled here alone, so the node neither expands nor collapses.
        Event->accept();
        const QPointer<TCustomSyntaxTreeView> alive(this);
        emit itemDoubleClicked(node, 0);
        if (alive)
            ClickNode();
    });
}

void TCustomSyntaxTreeView::ClickNode()
{
    if (FClickAction != staMoveCaret && FClickAction != staSelect)
        return;
    const TSyntNodeRange *data = NodeRange(currentItem());
    if (!FMemo || !data || data->StartPos < 0)
        return;
    const int start = FFixer.OldToCur(data->StartPos);
    const QPoint caret = FMemo->PosToCaret(start);
    FMemo->SetCaretPos(caret);
    FMemo->SetTopLine(caret.y());
    if (FClickAction == staSelect && data->EndPos != -1)
        FMemo->SetSelection(start, FFixer.OldToCur(data->EndPos) - start);
    FMemo->setFocus();
}

// ---- Dragging nodes -----------------------------------------------------------------------------

void TCustomSyntaxTreeView::mousePressEvent(QMouseEvent *Event)
{
    // A press makes a node current, and whoever follows it runs here.
    TCustomSyntaxMemo::Guarded("syntax tree, mouse down", [this, Event] { QTreeWidget::mousePressEvent(Event); });
    FDraggingNode = false;
    FDragNode = Event->button() == Qt::LeftButton ? itemAt(Event->position().toPoint()) : nullptr;
    FPressPos = Event->position().toPoint();
}

void TCustomSyntaxTreeView::mouseMoveEvent(QMouseEvent *Event)
{
    TCustomSyntaxMemo::Guarded("syntax tree, mouse move", [&] {
        if (FDragNode && Event->buttons().testFlag(Qt::LeftButton)) {
            if (!FDraggingNode && (Event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance())
                FDraggingNode = true;
            if (FDraggingNode) {
                QTreeWidgetItem *target = itemAt(Event->position().toPoint());
                viewport()->setCursor(target && CanDropOn(FDragNode, target) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
                Event->accept();
                return;
            }
        }
        QTreeWidget::mouseMoveEvent(Event);
    });
}

void TCustomSyntaxTreeView::mouseReleaseEvent(QMouseEvent *Event)
{
    if (FDraggingNode && Event->button() == Qt::LeftButton) {
        FDraggingNode = false;
        viewport()->unsetCursor();
        QTreeWidgetItem *source = FDragNode;
        FDragNode = nullptr;
        QTreeWidgetItem *target = itemAt(Event->position().toPoint());
        if (source && target && CanDropOn(source, target))
            TCustomSyntaxMemo::Guarded("syntax tree, drop", [&] { DropOn(source, target); });
        Event->accept();
        return;
    }
    FDragNode = nullptr;
    TCustomSyntaxMemo::Guarded("syntax tree, mouse up", [this, Event] { QTreeWidget::mouseReleaseEvent(Event); });
}

namespace {

// The analyzer's range of a node: found by its start, with an end token.
TTextRange *CodeRangeOf(TClientSyntAnalyzer *Analyzer, const TChangeFixer &Fixer, const QTreeWidgetItem *Node)
{
    const TSyntNodeRange *data = TCustomSyntaxTreeView::NodeRange(Node);
    if (!data || data->EndPos <= 0)
        return nullptr;
    TTextRange *range = Analyzer->RangeByStartToken(Fixer.OldToCur(data->StartPos));
    return range && range->EndIdx >= 0 ? range : nullptr;
}

} // namespace

bool TCustomSyntaxTreeView::CanDropOn(QTreeWidgetItem *Source, QTreeWidgetItem *Target) const
{
    if (!FMemo || FMemo->ReadOnly() || !Source || !Target)
        return false;
    TClientSyntAnalyzer *analyzer = FMemo->GetClientAnalyzer();
    if (!analyzer)
        return false;
    TTextRange *from = CodeRangeOf(analyzer, FFixer, Source);
    TTextRange *to = CodeRangeOf(analyzer, FFixer, Target);
    return from && to && from != to && from->Parent == to->Parent;
}

bool TCustomSyntaxTreeView::DropOn(QTreeWidgetItem *Source, QTreeWidgetItem *Target)
{
    if (!CanDropOn(Source, Target))
        return false;
    TClientSyntAnalyzer *analyzer = FMemo->GetClientAnalyzer();
    TTextRange *from = CodeRangeOf(analyzer, FFixer, Source);
    TTextRange *to = CodeRangeOf(analyzer, FFixer, Target);
    // The code runs from the range's first token to the token after its last one.
    const int a = analyzer->GetTokens(from->StartIdx)->StartPos;
    const int b = from->EndIdx + 1 < analyzer->GetTokenCount() ? analyzer->GetTokens(from->EndIdx + 1)->StartPos
                                                                : analyzer->GetTokens(from->EndIdx)->EndPos;
    const int q = analyzer->GetTokens(to->StartIdx)->StartPos;
    QPointer<TCustomSyntaxMemo> memo = FMemo;
    memo->BeginUpdate();
    memo->SetSelection(a, b - a);
    const QPoint at = memo->PosToCaret(q);
    memo->MoveSelection(at, false);
    if (memo)
        memo->EndUpdate();
    return true;
}
