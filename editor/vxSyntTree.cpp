/*
 * Shows the ranges found by a control's syntax analysis as a tree and keeps it in step with text
 * and caret. A finished analysis starts a timer, whose tick builds a new tree aside in a TBuild, a
 * range per step, while the old one stays visible; EndBuild then swaps it in. Nodes keep the
 * positions of the text they were built from, and FFixer, fed by TextChanged, translates between
 * these and the current text. Each node points to range data owned by separate collections, so
 * nodes must be deleted before that data.
 */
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

namespace {

// A root has level 0 and its child level 1; AddRange compares this with FMaxLevels.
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
    // Pushed last to first, so that the stack hands them back in display order. NodeKey and
    // InstallBuild use the place in this list as a key.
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
            // A doubled backslash adds one and skips the second: a\b\\c gives the two parts "a"
            // and "b\c".
            part += c;
            ++i;
        } else {
            parts << part;
            part.clear();
        }
    }
    // The last part is added even when empty. A path that begins with a separator likewise gets an
    // empty first part, which GroupNode takes as the root level.
    parts << part;
    return parts;
}

} // namespace

// What a build makes before it replaces the shown tree.
struct TCustomSyntaxTreeView::TBuild {
    // The count is taken once, so ranges added later are left to the next build.
    explicit TBuild(TClientSyntAnalyzer *AAnalyzer) : Analyzer(AAnalyzer), Count(AAnalyzer->GetRangeCount()) {}
    // Frees the nodes of a build that was dropped. InstallBuild empties the list first, since the
    // widget owns the nodes from then on.
    ~TBuild() { qDeleteAll(Roots); }
    TBuild(const TBuild &) = delete;
    TBuild &operator=(const TBuild &) = delete;

    TClientSyntAnalyzer *Analyzer;
    int Count;
    // The range cursor: the next range to visit.
    int Index = 0;
    // Numbers the groups 1, 2, 3; the negated number is stored as the group's start position,
    // which tells groups from ranges.
    int GroupCounter = 0;
    QList<QTreeWidgetItem *> Roots; // owned until installed
    // Lower-case text to the first root node with that text; NewNode fills it and GroupNode looks
    // groups up in it.
    QMap<QString, QTreeWidgetItem *> RootNames;
    // The ranges searched by caret position. Those that must not be found that way go to Others;
    // both own the data their nodes point to.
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

TCustomSyntaxTreeView::TCustomSyntaxTreeView(QWidget *Parent)
    : QTreeWidget(Parent), FSyncRanges(std::make_unique<TRangeCollection>())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Node drags edit the document: they are ours, not the widget's internal move.
    setDragEnabled(false);
    // Starting the timer again restarts the delay, so several analyses in quick succession lead to
    // one rebuild.
    FTimer.setInterval(RebuildDelay);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TCustomSyntaxTreeView::TimerTick);
    // One call does one step, and the result tells the job whether there is more to do.
    FJob = new TTimeSlicedJob(this, [this] {
        if (!FBuild)
            return false;
        bool more = false;
        try {
            more = BuildStep(*FBuild);
        } catch (...) {
            // A failing range ends the build with what was built so far.
            more = false;
        }
        // EndBuild destroys FBuild, so nothing after it in this call may use the build.
        if (!more)
            EndBuild(true);
        return more;
    });
}

TCustomSyntaxTreeView::~TCustomSyntaxTreeView()
{
    // Set first, so that Finished and RefreshTree start no new work during destruction.
    FDestroying = true;
    // The job's callback works on FBuild and is stopped before the build is freed.
    FJob->Stop();
    FBuild.reset();
    FTimer.stop();
    if (FMemo) {
        disconnect(FMemoDestroyed);
        FMemo->RemovePlugin(this);
    }
    // The members holding the range data are destroyed before the base class would delete the
    // nodes, so the nodes are deleted here.
    clear();
}

TSyntNodeRange *TCustomSyntaxTreeView::NodeRange(const QTreeWidgetItem *Node)
{
    if (!Node)
        return nullptr;
    // The pointer is stored in the item as an integer and is not owned by it. A node without one
    // yields 0, hence null.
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
    // Two controls that share one analyzer have the same ranges, so the tree and a running build
    // can stay as they are.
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
        // Builds in one go if the analysis is complete; otherwise the call to Finished starts the
        // build later.
        if (analyzer && analyzer->IsFinished())
            BuildTree(analyzer, false);
    }
}

void TCustomSyntaxTreeView::MemoDestroyed()
{
    // The control is already in its QObject destructor, so the pointer is cleared before anything
    // could call through it.
    FMemo = nullptr;
    AbortBuild();
    ClearTree();
}

void TCustomSyntaxTreeView::SetAutoSynchronize(bool Value)
{
    if (Value == FAutoSynchronize)
        return;
    FAutoSynchronize = Value;
    // Nodes enter the position search only if the option was on when they were built, so switching
    // it on needs a new tree. Switching it off needs none.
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
    // A negative position describes no single edit that the fixer could record, so the tree is
    // built anew.
    if (Pos < 0) {
        RefreshTree();
        return;
    }
    // The shown tree stays usable until the next build: its positions are translated through the
    // recorded edits.
    FFixer.Add(Pos, Count);
    FStale = true;
    // The build that would have answered the request has just been dropped. Left set, the flag
    // would make the next build run twice.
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
        // Without an analyzer there is nothing to show, so both the running build and the shown
        // tree go.
        AbortBuild();
        ClearTree();
        return;
    }
    // While the analysis still runs the old tree stays visible; Finished brings us back here.
    if (analyzer->IsFinished())
        BuildTree(analyzer, true);
}

void TCustomSyntaxTreeView::ClearTree()
{
    FStale = true;
    // The nodes go first, because they point into the collections replaced below.
    clear();
    FRootNames.clear();
    FSyncRanges = std::make_unique<TRangeCollection>();
    // The recorded edits belong to the positions just removed and would shift those of the next
    // tree.
    FFixer.Clear();
    FOtherRanges.clear();
    FStyles.clear();
}

void TCustomSyntaxTreeView::BuildTree(TClientSyntAnalyzer *Analyzer, bool AllowAbort)
{
    // One build runs at a time. A request made meanwhile is noted, and EndBuild starts the timer
    // for it.
    if (FBuilding) {
        FRebuildRequested = true;
        return;
    }
    FBuilding = true;
    FStale = false;
    FBuild = std::make_unique<TBuild>(Analyzer);
    ReportProgress(0, FBuild->Count);
    if (AllowAbort) {
        // Returns at once; the steps and EndBuild then run from the job's callback.
        FJob->Start();
        return;
    }
    try {
        while (BuildStep(*FBuild)) {
        }
    } catch (...) {
        // As in a sliced build: what was built so far is shown.
    }
    EndBuild(true);
}

// Adds one range or closes one open range, and returns true while work is left. With A on tokens 0
// to 10, B on 2 to 5 and C on 12 to 14, all shown, the steps are: add A, add B under A, close B,
// close A, add C, close C.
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
        // A range that starts on the end token itself no longer counts as nested.
        if (next && next->StartIdx < open.Range->EndIdx) {
            // The node is handed over by value: AddRange may push onto the stack, after which the
            // reference to its top entry must not be used.
            AddRange(Build, next->IsParent(open.Range) ? open.Node : open.Parent);
        } else {
            Build.Open.pop_back();
        }
    }
    // Progress is reported between top-level ranges, not for each nested one.
    if (Build.Open.empty())
        ReportProgress(Build.Index, Build.Count);
    return Build.Index < Build.Count || !Build.Open.empty();
}

void TCustomSyntaxTreeView::AddRange(TBuild &Build, QTreeWidgetItem *Parent)
{
    TClientSyntAnalyzer *analyzer = Build.Analyzer;
    // The cursor moves on before any early return, so a range that is turned down is not visited
    // again.
    TTextRange *range = analyzer->GetRanges(Build.Index++);
    // A range not shown leaves its nested ranges to the loop that reaches them.
    if (!AcceptRange(range))
        return;
    // A handler may replace Parent. The new value then serves the group path and the nested ranges
    // as well.
    DoSelectParentNode(range, Parent);
    TTagBlockCondition *rule = range->Rule;

    QTreeWidgetItem *group = Parent;
    const QString path = analyzer->GetRangeGroup(range);
    if (!path.isEmpty()) {
        group = GroupNode(Build, path, Parent);
        // This also runs for a group that already exists, so the event comes once for each range
        // placed in the group, while ApplyNodeStyle keeps the first style.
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
    // With FMaxLevels 2, a parent on level 1 is refused and roots and their children remain. 0
    // means no limit, and a range without a parent passes in any case.
    if (group && FMaxLevels > 0 && NodeLevel(group) >= FMaxLevels - 1) {
        // Too deep: neither this range nor anything inside it gets a node.
        if (range->EndIdx >= 0)
            while (Build.Index < Build.Count && analyzer->GetRanges(Build.Index)->StartIdx <= range->EndIdx)
                ++Build.Index;
        return;
    }

    const int start = analyzer->GetTokens(range->StartIdx)->StartPos;
    const int end = range->EndIdx >= 0 ? analyzer->GetTokens(range->EndIdx)->EndPos : -1;
    // A range without end has no extent to search, so it is kept out of the caret search, as are
    // all ranges while synchronising is off.
    QTreeWidgetItem *node = NewNode(Build, group, analyzer->GetRangeName(range), start, end, end >= 0 && FAutoSynchronize);
    // The index is stored even when the image list is missing or too short; just the icon depends
    // on the list.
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

// Walks the path with a cursor, starting at Parent. The result follows when a part names a node or
// is "."; a path of ".." alone moves the cursor and still returns Parent.
QTreeWidgetItem *TCustomSyntaxTreeView::GroupNode(TBuild &Build, const QString &Path, QTreeWidgetItem *Parent)
{
    const QStringList parts = GroupPathParts(Path);
    QTreeWidgetItem *cursor = Parent;
    QTreeWidgetItem *result = Parent;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // An empty part goes back to the root level, so a leading separator makes the path
        // absolute.
        if (part.isEmpty()) {
            cursor = nullptr;
        } else if (part == QLatin1String("..") && cursor) {
            // Above a root there is no parent, and the cursor becomes null, which stands for the
            // root level.
            cursor = cursor->parent();
        } else if (part == QLatin1String(".")) {
            result = cursor;
        } else if (cursor && i == parts.size() - 1 && part == cursor->text(0)) {
            // A last part that repeats the text of the node reached, in the same letter case,
            // means that node, so no group is nested in its namesake.
            result = cursor;
        } else {
            QTreeWidgetItem *child = nullptr;
            // Looked up in lower case, so "Vars" and "vars" share a node. Range nodes are listed
            // by name too, so a part can also lead to one of them.
            if (!cursor)
                child = Build.RootNames.value(part.toLower());
            else if (TSyntNodeRange *data = NodeRange(cursor))
                child = data->ChildNames.value(part.toLower());
            // The first group made gets start -1, the second -2. With no end and no place in the
            // caret search, it is not taken for code.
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
    // A child belongs to its parent item from here on; a root belongs to the build until it is
    // installed.
    QTreeWidgetItem *node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem();
    if (!Parent)
        Build.Roots << node;
    node->setText(0, Text);
    node->setData(0, ImageIndexRole, -1);
    // The item gets the raw address, which stays valid when the owning pointer is moved into a
    // collection below and when the collections are moved at installation.
    auto data = std::make_unique<TSyntNodeRange>(Start, End, node);
    node->setData(0, NodeRangeRole, QVariant::fromValue(quintptr(data.get())));
    QMap<QString, QTreeWidgetItem *> *names = nullptr;
    if (!Parent)
        names = &Build.RootNames;
    else if (TSyntNodeRange *parentData = NodeRange(Parent))
        names = &parentData->ChildNames;
    // The first node with a given text keeps the name; later ones are shown but not found by it.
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
    // A node takes a style once, so in a group shared by several ranges the first range with a
    // style decides.
    if (!Style || !data || data->StyleIndex >= 0)
        return;
    // A copy is kept, so the entry does not depend on what later happens to the rule's own style.
    auto copy = std::make_unique<TSyntaxFormat>();
    copy->Assign(Style);
    // This index is right because the copy is appended to the list at the end, with nothing added
    // in between.
    data->StyleIndex = int(Build.Styles.size());
    // Selected nodes are drawn in the selection's colours by the view itself.
    if (copy->BgColor() != clNone)
        Node->setBackground(0, QBrush(platform::ColorToQColor(copy->BgColor())));
    const TColor color = copy->Font()->Color();
    // The background was set above for all types. The type decides whether the whole font, the
    // font's attributes, or the colour alone is added.
    switch (copy->FormatType()) {
    case TSyntaxFormat::ftCustomFont:
        Node->setFont(0, copy->Font()->ToQFont());
        if (color != clNone)
            Node->setForeground(0, QBrush(platform::ColorToQColor(color)));
        break;
    case TSyntaxFormat::ftFontAttr: {
        if (color != clNone)
            Node->setForeground(0, QBrush(platform::ColorToQColor(color)));
        // Starts from the tree's own font, so family and size stay and just the four attributes
        // come from the style.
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

// Identifies a node across two builds: a group by its negative number, a range by its start in the
// current text. A range built at 100 has key 105 once five characters were inserted before it.
int TCustomSyntaxTreeView::NodeKey(QTreeWidgetItem *Node, const QList<QTreeWidgetItem *> &Order) const
{
    if (!Node)
        return 0;
    if (const TSyntNodeRange *data = NodeRange(Node))
        return data->StartPos < 0 ? data->StartPos : FFixer.OldToCur(data->StartPos);
    return -int(Order.indexOf(Node));
}

void TCustomSyntaxTreeView::InstallBuild()
{
    // The view state in positions of the current text.
    const QList<QTreeWidgetItem *> oldOrder = AllNodes(*this);
    // The keys are gathered before the old nodes are deleted and before the fixer is cleared, as
    // NodeKey needs both.
    QSet<int> expanded;
    for (QTreeWidgetItem *node : oldOrder)
        if (node->isExpanded() && NodeRange(node))
            expanded.insert(NodeKey(node, oldOrder));
    const QList<QTreeWidgetItem *> selected = selectedItems();
    // No selected (or top) node restores none, rather than the node whose key is 0.
    const bool hadSelected = !selected.isEmpty();
    const int selectedKey = NodeKey(hadSelected ? selected.first() : nullptr, oldOrder);
    const bool hadTop = itemAt(0, 0) != nullptr;
    const int topKey = NodeKey(itemAt(0, 0), oldOrder);

    // The old nodes must be gone before the assignments below free the data they point to.
    clear();
    FRootNames = std::move(FBuild->RootNames);
    FSyncRanges = std::move(FBuild->Sync);
    FOtherRanges = std::move(FBuild->Others);
    FStyles = std::move(FBuild->Styles);
    // A text change drops the running build, so the new positions are those of the current text
    // and start with no corrections.
    FFixer.Clear();
    addTopLevelItems(FBuild->Roots);
    // The widget owns the nodes now; emptying the list keeps the build's destructor from deleting
    // them.
    FBuild->Roots.clear();

    const QList<QTreeWidgetItem *> order = AllNodes(*this);
    QTreeWidgetItem *top = nullptr;
    // Selecting must not scroll: the top node decides where the view stands.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    for (int i = 0; i < order.size(); ++i) {
        QTreeWidgetItem *node = order.at(i);
        const TSyntNodeRange *data = NodeRange(node);
        if (!data)
            continue;
        // With the fixer empty, the new start positions can be compared with the saved keys
        // directly.
        if (expanded.contains(data->StartPos))
            node->setExpanded(true);
        // A key of 0 or less is also matched by place: key -3 fits the group numbered 3 or the
        // node at index 3 of the display order.
        if (hadSelected && (data->StartPos == selectedKey || (selectedKey <= 0 && i == -selectedKey)))
            setCurrentItem(node);
        if (hadTop && (data->StartPos == topKey || (topKey < 0 && i == -topKey)))
            top = node;
    }
    setAutoScroll(scrolls);
    if (top) {
        // The nodes just expanded must be laid out first, or the scroll would work with outdated
        // positions.
        executeDelayedItemsLayout();
        scrollToItem(top, QAbstractItemView::PositionAtTop);
        horizontalScrollBar()->setValue(0);
    }
}

void TCustomSyntaxTreeView::EndBuild(bool Complete)
{
    if (!FBuild)
        return;
    // Saved because the build is gone by the time the final progress is reported.
    const int total = FBuild->Count;
    if (Complete)
        InstallBuild();
    FBuild.reset();
    // Cleared before the events below, so that a handler asking for a refresh can start a new
    // build.
    FBuilding = false;
    ReportProgress(total, total);
    // Another build is due, so sorting a tree that is about to be replaced is skipped.
    if (FRebuildRequested) {
        FRebuildRequested = false;
        FTimer.start();
    } else if (FSortType == stText || FSortType == stBoth) {
        SortNodes();
    }
    // Comes after sorting, which takes the nodes out of the widget and puts them back.
    SyncSelection();
    DoTreeUpdated();
}

void TCustomSyntaxTreeView::SortNodes()
{
    // Alphabetically, ignoring case, on every level; equal texts keep their order.
    const auto byText = [](const QTreeWidgetItem *A, const QTreeWidgetItem *B) {
        return A->text(0).compare(B->text(0), Qt::CaseInsensitive) < 0;
    };
    QList<QTreeWidgetItem *> roots;
    // The roots are taken out and sorted while detached. The node objects stay the same, so
    // pointers to them in the name maps and range data remain valid.
    while (topLevelItemCount() > 0)
        roots << takeTopLevelItem(0);
    std::stable_sort(roots.begin(), roots.end(), byText);
    std::vector<QTreeWidgetItem *> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        QTreeWidgetItem *node = stack.back();
        stack.pop_back();
        QList<QTreeWidgetItem *> children = node->takeChildren();
        std::stable_sort(children.begin(), children.end(), byText);
        node->addChildren(children);
        // The children are queued in turn, so all levels are sorted without recursion.
        stack.insert(stack.end(), children.begin(), children.end());
    }
    addTopLevelItems(roots);
}

void TCustomSyntaxTreeView::AbortBuild()
{
    if (!FBuild)
        return;
    // The job goes first, then the build with its unfinished nodes. The shown tree is left alone
    // and no completion event is sent.
    FJob->Stop();
    FBuild.reset();
    FBuilding = false;
}

void TCustomSyntaxTreeView::ReportProgress(int Current, int Total)
{
    OnLoadProgress.Invoke<TTreeLoadProgressEvent>(static_cast<QObject *>(this), Current, Total);
}

QTreeWidgetItem *TCustomSyntaxTreeView::FindRootNode(const QString &Text) const
{
    // Searches the installed tree, not one being built, ignoring letter case; null if no root has
    // the text.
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
    // The group filter is a bit mask: FGroupIndex 4 lets a rule with group index 6 through and
    // rejects one with 3, while 0 filters nothing.
    bool accept = Range->Rule && Range->Rule->DisplayInTree() &&
                  (FGroupIndex == 0 || (FGroupIndex & std::uint32_t(Range->Rule->GroupIndex())) != 0);
    // The handler receives this answer and can turn it either way.
    OnAcceptRange.Invoke<TAcceptRangeEvent>(static_cast<QObject *>(this), Range, accept);
    return accept;
}

// ---- Following the caret ------------------------------------------------------------------------

void TCustomSyntaxTreeView::SyncSelection()
{
    if (!FMemo || !FAutoSynchronize || !isVisible())
        return;
    // Without a size the view cannot show the node, so the work is put off until resizeEvent.
    if (width() == 0 || height() == 0) {
        FSyncPending = true;
        return;
    }
    FSyncPending = false;
    QList<TRange *> ranges;
    // The caret is in the current text but the ranges are in the text of the build, so the caret
    // is translated back.
    FSyncRanges->GetRangesAtPos(ranges, FFixer.CurToOld(FMemo->GetCaretOffset()));
    if (ranges.isEmpty())
        return;
    // NewNode fills this collection with TSyntNodeRange objects, which is what makes the cast
    // valid.
    QTreeWidgetItem *node = static_cast<TSyntNodeRange *>(ranges.last())->Node;
    setCurrentItem(node);
    if (!FAutoCollapse)
        return;
    // The node and its ancestors stay as they are; other expanded nodes are closed.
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
    // Caret moves are not followed while the view is hidden, so it catches up when shown.
    if (FAutoSynchronize)
        SyncSelection();
}

void TCustomSyntaxTreeView::resizeEvent(QResizeEvent *Event)
{
    QTreeWidget::resizeEvent(Event);
    if (FSyncPending)
        SyncSelection();
}

// ---- Double click -------------------------------------------------------------------------------

void TCustomSyntaxTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    QTreeWidgetItem *node = currentItem();
    const TSyntNodeRange *data = NodeRange(node);
    // Groups have a negative start and lead to no code, so they keep the widget's own behaviour.
    if (Event->button() != Qt::LeftButton || FClickAction == staDefault || !data || data->StartPos < 0) {
        QTreeWidget::mouseDoubleClickEvent(Event);
        return;
    }
    // Handled here alone, so the node neither expands nor collapses.
    Event->accept();
    // The base handler is not called on this path, so the signal it would send is sent here.
    emit itemDoubleClicked(node, 0);
    ClickNode();
}

void TCustomSyntaxTreeView::ClickNode()
{
    if (FClickAction != staMoveCaret && FClickAction != staSelect)
        return;
    const TSyntNodeRange *data = NodeRange(currentItem());
    if (!FMemo || !data || data->StartPos < 0)
        return;
    // The user may have typed since the build, so the stored start is translated to the current
    // text.
    const int start = FFixer.OldToCur(data->StartPos);
    const QPoint caret = FMemo->PosToCaret(start);
    FMemo->SetCaretPos(caret);
    FMemo->SetTopLine(caret.y());
    // Both ends are translated separately, so text typed inside is included: 10 to 30 with five
    // characters inserted at 20 selects 25. A range without end just gets the caret.
    if (FClickAction == staSelect && data->EndPos != -1)
        FMemo->SetSelection(start, FFixer.OldToCur(data->EndPos) - start);
    FMemo->setFocus();
}

// ---- Dragging nodes -----------------------------------------------------------------------------

void TCustomSyntaxTreeView::mousePressEvent(QMouseEvent *Event)
{
    QTreeWidget::mousePressEvent(Event);
    FDraggingNode = false;
    FDragNode = Event->button() == Qt::LeftButton ? itemAt(Event->position().toPoint()) : nullptr;
    FPressPos = Event->position().toPoint();
}

void TCustomSyntaxTreeView::mouseMoveEvent(QMouseEvent *Event)
{
    if (FDragNode && Event->buttons().testFlag(Qt::LeftButton)) {
        // Below the system's drag distance the movement still counts as a click.
        if (!FDraggingNode && (Event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance())
            FDraggingNode = true;
        if (FDraggingNode) {
            QTreeWidgetItem *target = itemAt(Event->position().toPoint());
            viewport()->setCursor(target && CanDropOn(FDragNode, target) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            // The base class is left out during a drag, so the selection does not follow the
            // mouse.
            Event->accept();
            return;
        }
    }
    QTreeWidget::mouseMoveEvent(Event);
}

void TCustomSyntaxTreeView::mouseReleaseEvent(QMouseEvent *Event)
{
    if (FDraggingNode && Event->button() == Qt::LeftButton) {
        FDraggingNode = false;
        viewport()->unsetCursor();
        // The drag state is cleared before the drop, because the edit can lead to a new tree in
        // which the old nodes no longer exist.
        QTreeWidgetItem *source = FDragNode;
        FDragNode = nullptr;
        QTreeWidgetItem *target = itemAt(Event->position().toPoint());
        if (source && target && CanDropOn(source, target))
            DropOn(source, target);
        Event->accept();
        return;
    }
    FDragNode = nullptr;
    QTreeWidget::mouseReleaseEvent(Event);
}

namespace {

// The analyzer's range of a node: found by its start, with an end token.
TTextRange *CodeRangeOf(TClientSyntAnalyzer *Analyzer, const TChangeFixer &Fixer, const QTreeWidgetItem *Node)
{
    const TSyntNodeRange *data = TCustomSyntaxTreeView::NodeRange(Node);
    // Groups and ranges without end both have end -1 and are turned away here.
    if (!data || data->EndPos <= 0)
        return nullptr;
    // The range is looked up afresh by its translated start, as the nodes hold no pointer to the
    // analyzer's range.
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
    // Code moves just among siblings: both ranges must have the same parent, or both none.
    return from && to && from != to && from->Parent == to->Parent;
}

bool TCustomSyntaxTreeView::DropOn(QTreeWidgetItem *Source, QTreeWidgetItem *Target)
{
    // This check also guarantees that both ranges looked up below exist.
    if (!CanDropOn(Source, Target))
        return false;
    TClientSyntAnalyzer *analyzer = FMemo->GetClientAnalyzer();
    TTextRange *from = CodeRangeOf(analyzer, FFixer, Source);
    TTextRange *to = CodeRangeOf(analyzer, FFixer, Target);
    // The code runs from the range's first token to the token after its last one.
    const int a = analyzer->GetTokens(from->StartIdx)->StartPos;
    // Taking the next token's start moves the gap along with the code: if the last token ends at
    // 118 and the next starts at 120, b is 120. At the end of the text there is no next token, so
    // the range's own end is used.
    const int b = from->EndIdx + 1 < analyzer->GetTokenCount() ? analyzer->GetTokens(from->EndIdx + 1)->StartPos
                                                                : analyzer->GetTokens(from->EndIdx)->EndPos;
    // The code goes in front of the target's first token, whichever direction it was dragged.
    const int q = analyzer->GetTokens(to->StartIdx)->StartPos;
    // Guarded, because handlers run by the move may delete the control; EndUpdate is then skipped.
    QPointer<TCustomSyntaxMemo> memo = FMemo;
    memo->BeginUpdate();
    memo->SetSelection(a, b - a);
    // Worked out before the move, while the offsets still fit the text.
    const QPoint at = memo->PosToCaret(q);
    memo->MoveSelection(at, false);
    if (memo)
        memo->EndUpdate();
    return true;
}
