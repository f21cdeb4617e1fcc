// The code tree on the real control: nodes for the ranges of the analysis, nested and grouped as
// their rules say, rebuilt after each analysis with the view state kept, following the caret,
// jumping to ranges on double click and moving code when a node is dropped onto a sibling.

#include "SyntMemoTestSupport.h"
#include "LayoutTestSupport.h"

#include "vxSyntTree.h"

#include "../../engine/tests/vxSyntAnalTokenize.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace synttest;

// "class NAME ... endclass" and "func NAME ... endfunc" blocks named by the word after the key.
struct TTreeLexer {
    // Owner has to stand before Lexer: members are initialised in the order they are declared, and
    // Lexer's initialiser hands Owner's address to the analyzer's constructor.
    TComponent Owner;
    TSyntAnalyzer *Lexer = new TSyntAnalyzer(&Owner);
    TTagBlockCondition *Class = nullptr;
    TTagBlockCondition *Func = nullptr;

    TTreeLexer()
    {
        // Word takes "endclass" as one token because \w+ runs over the whole word; Symbol takes a
        // single character that is neither a word character nor a blank.
        AddTokenRule(*Lexer, QStringLiteral("Word"), QStringLiteral("\\w+"), 2);
        AddTokenRule(*Lexer, QStringLiteral("Symbol"), QStringLiteral("[^\\w\\s]"), 3);
        Class = Pair(QStringLiteral("class"));
        Func = Pair(QStringLiteral("func"));
    }
    // Makes the opening rule and its "end" twin and links them in both directions, so Pair("func")
    // gives "func" closed by "endfunc". The opening rule is returned because the tests set group,
    // style and image on that one.
    TTagBlockCondition *Pair(const QString &Key)
    {
        TTagBlockCondition *start = AddBlock(*Lexer, Key, Key);
        TTagBlockCondition *end = AddBlock(*Lexer, QStringLiteral("end") + Key, QStringLiteral("end") + Key,
                                           TTagBlockCondition::btRangeEnd);
        start->SetBlockEndCond(end);
        end->SetBlockEndCond(start);
        start->SetNameFmt(QStringLiteral("%s-1"));
        return start;
    }
    // Adds a style under a name by which the rules refer to it (SetTreeItemStyle,
    // SetTreeGroupStyle), so that name must match exactly what a test passes there. The style is
    // returned for settings beyond type and font colour, such as bold or a background.
    TSyntaxFormat *AddStyle(const QString &Name, TSyntaxFormat::TFormatType Type, TColor Color)
    {
        auto *style = static_cast<TSyntaxFormat *>(Lexer->Formats()->Add());
        style->SetDisplayName(Name);
        style->SetFormatType(Type);
        style->Font()->SetColor(Color);
        return style;
    }
};

// The numbers at the right are the offsets at which the lines begin, with each break counted as
// one character. Tests count on them: "func buy" starts at 11 + 2 = 13, "func sell" at 32 + 2 = 34
// and "func main" at 63. Changing this text means recounting the offsets in the tests below.
const QString kText = QStringLiteral("class Shop\n"    // 0
                                     "  func buy\n"    // 11
                                     "  endfunc\n"     // 22
                                     "  func sell\n"   // 32
                                     "  endfunc\n"     // 44
                                     "endclass\n"      // 54
                                     "func main\n"     // 63
                                     "endfunc\n");     // 73

// The tree as text: "A(B,C),D".
QString Dump(const QTreeWidgetItem *Node)
{
    QString text = Node->text(0);
    // Brackets appear just for nodes with children, so a leaf is its bare name and a group left
    // empty would look like a leaf.
    if (Node->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < Node->childCount(); ++i)
            children << Dump(Node->child(i));
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return text;
}

// Joins the top nodes in the order shown, so a comparison checks nesting and order at once. An
// empty tree gives an empty string.
QString Dump(const QTreeWidget &Tree)
{
    QStringList roots;
    for (int i = 0; i < Tree.topLevelItemCount(); ++i)
        roots << Dump(Tree.topLevelItem(i));
    return roots.join(QLatin1Char(','));
}

// Searches all levels and gives the first of several nodes with the same text, or null when there
// is none. Many callers use the result without a check, so they need a name that is known to be in
// the tree.
QTreeWidgetItem *Find(const QTreeWidget &Tree, const QString &Text)
{
    const QList<QTreeWidgetItem *> found = Tree.findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Count functions "<Prefix>0" .. in a row.
QString Functions(const QString &Prefix, int Count)
{
    // Functions("f", 2) gives "func f0\nendfunc\nfunc f1\nendfunc\n". With a one-letter prefix
    // each of the first ten functions takes 8 + 8 = 16 characters, which the offset at the end of
    // the stepped swap test relies on.
    QString text;
    for (int i = 0; i < Count; ++i)
        text += QStringLiteral("func %1%2\nendfunc\n").arg(Prefix).arg(i);
    return text;
}

// Runs the view's job step by step until Done; false when the work ran out first.
bool StepUntil(TSyntaxTreeView &Tree, const std::function<bool()> &Done)
{
    // Done is asked before each step, so a condition that already holds costs no step, and the
    // view stops right at the state wanted. A step answering false ends the loop without asking
    // Done again, so Done has to come true while work remains.
    while (!Done())
        if (!Tree.RunJobStep())
            return false;
    return true;
}

// Signature is given by the caller and Code is deduced. std::any gives its content back just for
// the exact type stored, so the lambda is first turned into std::function<Signature>; storing the
// lambda itself, or naming another event's signature, would not match what the event asks for.
template <class Signature, class Code>
TMethod Handler(Code &&code)
{
    return TMethod(QStringLiteral("Handler"), std::any(std::function<Signature>(std::forward<Code>(code))));
}

// Members are destroyed in reverse order, so Window goes first and takes Memo and Tree, its
// children, with it; the lexer in Fixture outlives the editor that uses it. Keep Fixture declared
// before Window.
class TreeView : public memotest::WithApp, public ::testing::Test {
protected:
    TTreeLexer Fixture;
    QWidget Window;
    TSyntaxMemo *Memo = nullptr;
    TSyntaxTreeView *Tree = nullptr;

    // The tree is not attached to the editor here. Load does that once a text has been analysed,
    // so tests can first set rules, styles and events.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&Window);
        Memo = new TSyntaxMemo(&Window);
        Tree = new TSyntaxTreeView(&Window);
        layout->addWidget(Memo);
        layout->addWidget(Tree);
        layouttest::UseFixedMetrics(*Memo);
        Window.resize(400, 600);
        // The tests aim the mouse at item rectangles and ask itemAt for the top node, which needs
        // a view that is laid out with a real size.
        Window.show();
        Memo->SetSyntaxAnalyzer(Fixture.Lexer);
    }
    // Brings the analysis of the current text to its end. A failed ASSERT leaves just this helper,
    // not the test that called it, so the checks after it still run and may fail as well.
    void Analyse()
    {
        TClientSyntAnalyzer *client = Memo->GetClientAnalyzer();
        client->CompleteAnalysis();
        ASSERT_TRUE(memotest::WaitFor([client] { return !client->FinishThreadRunning() && client->IsFinished(); }));
        // Delivers what the analysis has posted to this thread, so that its effects on the tree,
        // such as the started rebuild timer, can be checked right after the call.
        QCoreApplication::processEvents();
    }
    // Sets the text, analyses it and builds the tree at once.
    void Load(const QString &Text = kText)
    {
        // While detached, the tree sees neither the new text nor the running analysis. Attaching
        // it to a finished analysis builds it before SetSyntaxMemo returns, which is why the tests
        // can call Dump without waiting.
        Tree->SetSyntaxMemo(nullptr);
        Memo->SetText(Text);
        Analyse();
        Tree->SetSyntaxMemo(Memo);
        // A node under a collapsed parent has an empty rectangle, so the tests that click nested
        // nodes need them expanded.
        Tree->expandAll();
    }
    // Builds anew from the analysis as it stands, with the tree still attached, so the view state
    // is carried over, unlike in Load. RefreshTree just starts the work; the wait lets the event
    // loop run it to its end.
    void Rebuild()
    {
        Tree->RefreshTree();
        ASSERT_TRUE(memotest::WaitFor([this] { return !Tree->Building(); }));
    }
    // The point is in viewport coordinates, so mouse events made from it must go to
    // Tree->viewport(), not to Tree.
    QPoint Centre(QTreeWidgetItem *Node) { return Tree->visualItemRect(Node).center(); }
};

// Reads one tree under changing limits: nesting by ranges first, then a cut by depth, then a
// choice by the rules' group indexes.
TEST_F(TreeView, NodesNestAsTheRangesDoAndLevelsAndGroupIndexLimitThem)
{
    Load();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(buy,sell),main"));
    TSyntNodeRange *buy = TCustomSyntaxTreeView::NodeRange(Find(*Tree, QStringLiteral("buy")));
    ASSERT_TRUE(buy);
    // "func" stands two blanks into the line at 11, so 13. The end is the offset just after
    // "endfunc": 22 + 2 + 7 = 31.
    EXPECT_EQ(buy->StartPos, 13);
    EXPECT_EQ(buy->EndPos, 31);

    // One level leaves the top nodes alone; 0 further down means no limit.
    Tree->SetMaxLevels(1);
    Rebuild();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop,main"));
    Tree->SetMaxLevels(0);
    Rebuild();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(buy,sell),main"));

    // The indexes act as bits. With the tree at 2, Func (2) is shown and Class (1) is not; 3 holds
    // both bits, so both rules show again.
    Fixture.Func->SetGroupIndex(2);
    Fixture.Class->SetGroupIndex(1);
    Analyse();
    Tree->SetGroupIndex(2);
    Rebuild();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("buy,sell,main")) << "ranges of hidden rules leave their nested ranges up";
    Tree->SetGroupIndex(3);
    Rebuild();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(buy,sell),main"));
}

TEST_F(TreeView, GroupPaths)
{
    // Paths are written here as C++ literals, so "\\" is one backslash, the separator. A group is
    // made once under each parent, hence one "Functions" in Shop and one at the top. ".." goes up
    // a level, a leading separator starts at the root, and a doubled separator stands for a
    // backslash in the name. A path may also lead to an existing range node: "..\Other" puts buy
    // into the class Other, and "Shop" puts main into the class. Null Text means kText.
    const struct {
        const char *Path;
        const char *Text;
        const char *Tree;
    } cases[] = {
        {"Functions", "func a\nendfunc\nfunc b\nendfunc\n", "Functions(a,b)"},
        {"Functions", nullptr, "Shop(Functions(buy,sell)),Functions(main)"},
        {"Functions\\..", nullptr, "Shop(Functions(buy,sell)),Functions(main)"},
        {"..\\Other", "class Other\nendclass\nclass Shop\nfunc buy\nendfunc\nendclass\n", "Other(buy),Shop"},
        {"A\\\\B", "func a\nendfunc\n", "A\\B(a)"},
        {"\\.", nullptr, "Shop,buy,sell,main"},
        {"Shop", nullptr, "Shop(buy,sell,main)"},
        {"G", "func dup\nendfunc\nfunc dup\nendfunc\n", "G(dup,dup)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path);
        Fixture.Func->SetGroupFmt(QString::fromUtf8(c.Path));
        Load(c.Text ? QString::fromUtf8(c.Text) : kText);
        EXPECT_EQ(Dump(*Tree), QString::fromUtf8(c.Tree));
    }
    // Group nodes carry pseudo starts; the first of two equal names is the one found.
    TSyntNodeRange *group = TCustomSyntaxTreeView::NodeRange(Tree->FindRootNode(QStringLiteral("g")));
    // The tree still shows the last case, G(dup,dup). Asking for "g" finds "G", so the lookup
    // ignores case.
    ASSERT_TRUE(group);
    EXPECT_EQ(group->StartPos, -1);
    EXPECT_EQ(group->ChildNames.value(QStringLiteral("dup")), group->Node->child(0));
}

TEST_F(TreeView, EventsAcceptRangesPickParentsAndSeeNewNodes)
{
    // Node and group events are gathered apart. The refused "sell" gets no node, and "F" is told
    // twice because Shop and the root each get a group of their own.
    QStringList created, groups;
    Tree->OnAcceptRange = Handler<TAcceptRangeEvent>([&](QObject *, TTextRange *Range, bool &Accept) {
        if (Memo->GetClientAnalyzer()->GetRangeName(Range) == QLatin1String("sell"))
            Accept = false;
    });
    Tree->OnCreateTreeNode = Handler<TCreateTreeNodeEvent>([&](QObject *, QTreeWidgetItem *Node, TTextRange *) {
        created << Node->text(0);
    });
    Tree->OnCreateGroupNode = Handler<TCreateTreeNodeEvent>([&](QObject *, QTreeWidgetItem *Node, TTextRange *) {
        groups << Node->text(0);
    });
    Fixture.Func->SetGroupFmt(QStringLiteral("F"));
    Load();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(F(buy)),F(main)"));
    EXPECT_EQ(created, (QStringList{QStringLiteral("Shop"), QStringLiteral("buy"), QStringLiteral("main")}));
    EXPECT_EQ(groups, (QStringList{QStringLiteral("F"), QStringLiteral("F")}));

    // Every function under the first node made.
    Fixture.Func->SetGroupFmt(QString());
    Tree->OnAcceptRange = TMethod();
    // Shop is the first node made and its rule is not Func, so its parent stays as proposed; by
    // the time buy, sell and main ask for a parent, first points to Shop. It is filled once and
    // would point to a freed node in a later build, so these handlers serve a single Load.
    QTreeWidgetItem *first = nullptr;
    Tree->OnCreateTreeNode = Handler<TCreateTreeNodeEvent>([&](QObject *, QTreeWidgetItem *Node, TTextRange *) {
        if (!first)
            first = Node;
    });
    Tree->OnSelectParentNode = Handler<TSelectParentNodeEvent>([&](QObject *, TTextRange *Range, QTreeWidgetItem *&Node) {
        if (Range->Rule == Fixture.Func)
            Node = first;
    });
    Load();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(buy,sell,main)"));
}

TEST_F(TreeView, NodeStylesFollowTheFormatTypeAndSortingByText)
{
    // Each format type passes on a different part of the style: ftColor the text colour,
    // ftFontAttr colour and font attributes, ftBackGround the background. Every style is given a
    // font colour, so the checks also show which one is left out.
    Fixture.AddStyle(QStringLiteral("Red"), TSyntaxFormat::ftColor, clRed);
    TSyntaxFormat *bold = Fixture.AddStyle(QStringLiteral("Bold"), TSyntaxFormat::ftFontAttr, clBlue);
    bold->Font()->SetStyle(TFont::TFontStyles(TFont::fsBold));
    TSyntaxFormat *back = Fixture.AddStyle(QStringLiteral("Back"), TSyntaxFormat::ftBackGround, clGreen);
    back->SetBgColor(clYellow);
    Fixture.Func->SetTreeItemStyle(QStringLiteral("Red"));
    Fixture.Class->SetTreeItemStyle(QStringLiteral("Bold"));
    Fixture.Func->SetGroupFmt(QStringLiteral("Fns"));
    Fixture.Func->SetTreeGroupStyle(QStringLiteral("Back"));
    Fixture.Func->SetTreeItemImage(3);
    Load();
    QTreeWidgetItem *buy = Find(*Tree, QStringLiteral("buy"));
    QTreeWidgetItem *shop = Find(*Tree, QStringLiteral("Shop"));
    QTreeWidgetItem *group = Find(*Tree, QStringLiteral("Fns"));
    ASSERT_TRUE(buy && shop && group);
    EXPECT_EQ(buy->foreground(0).color(), QColor(Qt::red));
    EXPECT_FALSE(buy->font(0).bold());
    EXPECT_EQ(buy->data(0, TCustomSyntaxTreeView::ImageIndexRole).toInt(), 3);
    EXPECT_EQ(shop->foreground(0).color(), QColor(Qt::blue));
    EXPECT_TRUE(shop->font(0).bold());
    EXPECT_EQ(group->background(0).color(), QColor(Qt::yellow));
    // NoBrush is an item's foreground when none was set: the green font colour of "Back" does not
    // reach the node.
    EXPECT_EQ(group->foreground(0).style(), Qt::NoBrush);
    EXPECT_EQ(Tree->NodeStyle(TCustomSyntaxTreeView::NodeRange(group)->StyleIndex)->BgColor(), clYellow);

    Fixture.Func->SetGroupFmt(QString());
    // Sorting ignores case and works on each level: a comparison by character codes would put
    // "Beta" before "alpha", since capitals come first. Inside Beta, y and b change places.
    Tree->SetSortType(stText);
    Load(QStringLiteral("func zeta\nendfunc\nclass Beta\nfunc y\nendfunc\nfunc b\nendfunc\nendclass\nfunc alpha\nendfunc\n"));
    EXPECT_EQ(Dump(*Tree), QStringLiteral("alpha,Beta(b,y),zeta"));
}

TEST_F(TreeView, TheShippedPhpLexer)
{
    // The library is a local and goes when the body ends, while the editor lives on in the
    // fixture. That is why the editor is given the fixture's lexer back at the end.
    ShippedLibrary library;
    Memo->SetSyntaxAnalyzer(library.Lexer(QStringLiteral("SyntAnal16")));
    Load(QStringLiteral("<?php\nclass Shop {\n  function buy($a) {\n    return $a;\n  }\n}\n"
                        "function main() {\n  echo 1;\n}\n"));
    // Node texts come from the lexer's name formats: kind, colon, name.
    EXPECT_EQ(Dump(*Tree), QStringLiteral("clas : Shop(func : buy),func : main"));
    Memo->SetSyntaxAnalyzer(Fixture.Lexer);
}

TEST_F(TreeView, RebuildsFollowTheAnalysisAndATextChangeDropsABuild)
{
    Load();
    // A finished analysis starts the rebuild timer; its tick rebuilds.
    Memo->ReplaceText(63, 0, QStringLiteral("func new\nendfunc\n"));
    EXPECT_TRUE(Tree->Stale());
    Analyse();
    EXPECT_TRUE(Tree->TimerActive());
    // The tick is called directly, so the test does not depend on the timer's delay.
    Tree->TimerTick();
    ASSERT_TRUE(memotest::WaitFor([this] { return !Tree->Building(); }));
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(buy,sell),new,main"));

    // A text change while a build runs drops it; the tree stays as it was.
    Tree->RefreshTree();
    // RefreshTree has just begun the build here; none of its steps can have finished it before
    // control returns, which leaves room for an edit in between.
    ASSERT_TRUE(Tree->Building());
    Memo->ReplaceText(0, 0, QStringLiteral("func x\nendfunc\n"));
    EXPECT_FALSE(Tree->Building());
    QCoreApplication::processEvents();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(buy,sell),new,main"));
    // One edit has been made since the shown tree was built. The record of it maps the positions
    // kept in the nodes to the present text until a new tree takes over.
    EXPECT_EQ(Tree->ChangeFixer().GetCount(), 1);
    Analyse();
    Tree->TimerTick();
    ASSERT_TRUE(memotest::WaitFor([this] { return !Tree->Building(); }));
    EXPECT_EQ(Dump(*Tree), QStringLiteral("x,Shop(buy,sell),new,main"));

    // A request during a build restarts the timer when the build ends; progress runs to the
    // range count.
    QList<QPair<int, int>> progress;
    Tree->OnLoadProgress = Handler<TTreeLoadProgressEvent>([&](QObject *, int Current, int Total) {
        progress << qMakePair(Current, Total);
    });
    // The second call falls into the build started by the first. It does not begin another one but
    // is remembered, and shows as an active timer afterwards.
    Tree->RefreshTree();
    Tree->RefreshTree();
    ASSERT_TRUE(memotest::WaitFor([this] { return !Tree->Building(); }));
    EXPECT_TRUE(Tree->TimerActive());
    const int ranges = Memo->GetClientAnalyzer()->GetRangeCount();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), qMakePair(0, ranges));
    EXPECT_EQ(progress.last(), qMakePair(ranges, ranges));

    // Freeing the view during a build stops it.
    Tree->RefreshTree();
    ASSERT_TRUE(Tree->Building());
    // Deleting a child also removes it from Window, so it is not deleted twice. The edit and
    // analysis that follow would run into the freed view if it were still hooked to the editor;
    // the plugin count of 0 shows that it took itself off.
    delete Tree;
    Tree = nullptr;
    QCoreApplication::processEvents();
    Memo->ReplaceText(0, 0, QStringLiteral(" "));
    Analyse();
    EXPECT_EQ(Memo->PluginCount(), 0);
}

TEST_F(TreeView, AnotherEditorOfTheSameDocumentKeepsTheTree)
{
    // The lexer now belongs to the shared source, so both editors work on one text and one
    // analysis. Switching the tree between them changes nothing it shows: no update is told and
    // the nodes stay.
    TSyntTextSource source;
    source.SetSyntaxAnalyzer(Fixture.Lexer);
    Memo->SetSyntaxAnalyzer(nullptr);
    Memo->SetTextSource(&source);
    TSyntaxMemo second;
    second.SetTextSource(&source);
    Load();
    int updates = 0;
    Tree->OnTreeUpdated = Handler<TTreeNotifyEvent>([&](QObject *) { ++updates; });
    Tree->SetSyntaxMemo(&second);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(Dump(*Tree), QStringLiteral("Shop(buy,sell),main"));

    // A different document does call for a new tree. Its analysis is finished before the tree is
    // attached, so exactly one update follows and the nodes are there at once.
    TSyntaxMemo other;
    other.SetSyntaxAnalyzer(Fixture.Lexer);
    other.SetText(QStringLiteral("func solo\nendfunc\n"));
    other.GetClientAnalyzer()->CompleteAnalysis();
    ASSERT_TRUE(memotest::WaitFor([&] { return !other.GetClientAnalyzer()->FinishThreadRunning(); }));
    Tree->SetSyntaxMemo(&other);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Dump(*Tree), QStringLiteral("solo"));
    // The editor other is a local and ends before the tree does, so the tree is detached here;
    // with no editor it is empty.
    Tree->SetSyntaxMemo(nullptr);
    EXPECT_EQ(Tree->topLevelItemCount(), 0);
}

TEST_F(TreeView, ExpandedSelectedAndTopNodesComeBackAfterARebuild)
{
    Load(kText + QStringLiteral("class Late\nfunc inner\nendfunc\nendclass\n"));
    Tree->collapseAll();
    Find(*Tree, QStringLiteral("Late"))->setExpanded(true);
    Tree->setCurrentItem(Find(*Tree, QStringLiteral("inner")));
    // Rows shown are Shop, main, Late and inner. At full height they would all fit and nothing
    // could scroll, so the view is made low enough for main to be brought to the top.
    Tree->setFixedHeight(24);
    QCoreApplication::processEvents();
    Tree->scrollToItem(Find(*Tree, QStringLiteral("main")), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    ASSERT_EQ(Tree->itemAt(0, 0), Find(*Tree, QStringLiteral("main")));
    // The 17 characters put in front shift all ranges, and the new node pushes main from the
    // second top row to the third. State kept as plain offsets or row numbers would come back on
    // the wrong nodes.
    Memo->ReplaceText(0, 0, QStringLiteral("func top\nendfunc\n"));
    Analyse();
    Rebuild();
    EXPECT_EQ(Dump(*Tree), QStringLiteral("top,Shop(buy,sell),main,Late(inner)"));
    EXPECT_TRUE(Find(*Tree, QStringLiteral("Late"))->isExpanded());
    EXPECT_FALSE(Find(*Tree, QStringLiteral("Shop"))->isExpanded());
    EXPECT_EQ(Tree->currentItem(), Find(*Tree, QStringLiteral("inner")));
    EXPECT_EQ(Tree->itemAt(0, 0), Find(*Tree, QStringLiteral("main")));
}

TEST_F(TreeView, FollowingTheCaret)
{
    Load();
    // Offset 15 lies in buy, which covers 13 to 31.
    Memo->SetCaretOffset(15);
    EXPECT_EQ(Tree->selectedItems().size(), 0) << "AutoSynchronize is off";
    Tree->SetAutoSynchronize(true);
    ASSERT_TRUE(memotest::WaitFor([this] { return !Tree->Building(); }));
    Memo->SetCaretOffset(15);
    EXPECT_EQ(Tree->currentItem(), Find(*Tree, QStringLiteral("buy")));
    // Offset 60 is in "endclass", behind the end of sell, so the innermost range there is Shop
    // itself.
    Memo->SetCaretOffset(60);
    EXPECT_EQ(Tree->currentItem(), Find(*Tree, QStringLiteral("Shop")));

    // Off the path everything collapses.
    Tree->expandAll();
    Tree->SetAutoCollapse(true);
    Memo->SetCaretOffset(66);
    EXPECT_EQ(Tree->currentItem(), Find(*Tree, QStringLiteral("main")));
    EXPECT_FALSE(Find(*Tree, QStringLiteral("Shop"))->isExpanded());

    // A view without size catches up once it has one.
    Tree->setFixedHeight(0);
    QCoreApplication::processEvents();
    // Offset 35 lies in sell, but the view has no height, so main stays current for now. Once
    // there is height again, sell becomes current without another caret move.
    Memo->SetCaretOffset(35);
    EXPECT_EQ(Tree->currentItem(), Find(*Tree, QStringLiteral("main")));
    // setFixedHeight(0) set both the minimum and the maximum, so both have to be changed before
    // the layout can give the view height again.
    Tree->setMinimumHeight(100);
    Tree->setMaximumHeight(QWIDGETSIZE_MAX);
    ASSERT_TRUE(memotest::WaitFor([this] { return Tree->height() > 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(Tree->currentItem(), Find(*Tree, QStringLiteral("sell")));
}

TEST_F(TreeView, DoubleClickActions)
{
    Load();
    // Text inserted above the ranges since the tree was built (and no rebuild meanwhile).
    Memo->GetClientAnalyzer()->SetSuspended(true);
    Memo->ReplaceText(0, 0, QStringLiteral("\n\n"));
    const struct {
        TSyntaxTreeAction Action;
        int Caret; // offset, -1: unchanged
        int SelLength;
        bool Expands;
    } cases[] = {
        {staSelect, 15, 18, false},
        {staMoveCaret, 15, 0, false},
        {staNone, -1, 0, false},
        {staDefault, -1, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Action));
        Tree->SetClickAction(c.Action);
        Tree->collapseAll();
        // Offset 0 is where the caret must still be in the cases that leave it alone.
        Memo->SetCaretOffset(0);
        QTreeWidgetItem *shop = Find(*Tree, QStringLiteral("Shop"));
        if (c.Action == staSelect || c.Action == staMoveCaret) {
            Tree->expandAll();
            QTreeWidgetItem *buy = Find(*Tree, QStringLiteral("buy"));
            QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(buy));
            QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(buy));
            // With a selection its start is compared, not the caret, which need not stand at that
            // end.
            if (c.SelLength)
                EXPECT_EQ(Memo->SelStart(), c.Caret);
            else
                EXPECT_EQ(Memo->GetCaretOffset(), c.Caret);
            EXPECT_EQ(Memo->SelLength(), c.SelLength);
            EXPECT_EQ(Memo->TopLine(), 3);
        } else {
            QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(shop));
            QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(shop));
            EXPECT_EQ(Memo->GetCaretOffset(), 0);
            EXPECT_EQ(shop->isExpanded(), c.Expands);
        }
        // Scrolls back, so that the top line checked in the next case comes from that case's own
        // double click.
        Memo->SetTopLine(0);
    }
}

TEST_F(TreeView, DroppingAFunctionOntoASiblingMovesItsCode)
{
    Load();
    QTreeWidgetItem *buy = Find(*Tree, QStringLiteral("buy"));
    QTreeWidgetItem *sell = Find(*Tree, QStringLiteral("sell"));
    QTreeWidgetItem *main = Find(*Tree, QStringLiteral("main"));
    EXPECT_FALSE(Tree->CanDropOn(buy, main)) << "another parent";
    EXPECT_FALSE(Tree->CanDropOn(buy, buy));
    Memo->SetReadOnly(true);
    // This is the pair dragged below, with the same parent, so the refusal comes from the
    // read-only state.
    EXPECT_FALSE(Tree->CanDropOn(sell, buy));
    Memo->SetReadOnly(false);

    // Drag "sell" onto "buy" with the mouse.
    QTest::mousePress(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(sell));
    // A move event names no button of its own and carries the held ones separately. It is built by
    // hand so that the left button counts as held, which makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(Centre(buy)), Tree->viewport()->mapToGlobal(QPointF(Centre(buy))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &move);
    QTest::mouseRelease(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(buy));
    // The text moved is "func sell\n  endfunc\n", 34 to 54, put in at 13 where "func buy" begins.
    // The blanks before either function stay where they were: those at 11 now indent sell, buy
    // starts at the margin, and those at 32 end up before "endclass".
    EXPECT_EQ(Memo->GetText(), QStringLiteral("class Shop\n  func sell\n  endfunc\nfunc buy\n  endfunc\n  endclass\n"
                                              "func main\nendfunc\n"));
    // Taking out and putting in make a single undo step.
    Memo->Undo();
    EXPECT_EQ(Memo->GetText(), kText);
}

// Trees this large are put in over several steps; the view must never be caught half done.
TEST_F(TreeView, ASwapInStepsTakesRequestsAndEditsInTurn)
{
    // Enough top nodes that putting them in cannot be done in one step, so the half-filled state
    // can be caught.
    const int count = 600;
    Load(Functions(QStringLiteral("f"), count));
    ASSERT_EQ(Tree->topLevelItemCount(), count);
    Tree->setCurrentItem(Tree->topLevelItem(5));

    // A request for a build while the nodes go in waits for the swap: one tree, the selection
    // back, then the rebuild timer. Clicks meanwhile reach no node.
    Tree->RefreshTree();
    // Swapping begins when the new nodes are ready and the shown ones are to be replaced; up to
    // then the old tree is complete.
    ASSERT_TRUE(StepUntil(*Tree, [this] { return Tree->Swapping(); }));
    ASSERT_TRUE(StepUntil(*Tree, [this] { return Tree->topLevelItemCount() > 0 && Tree->topLevelItemCount() < count; }))
        << "the new nodes go in over several steps";
    EXPECT_FALSE(Tree->updatesEnabled()) << "a half tree is never painted";
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(Tree->currentItem(), nullptr);
    Tree->RefreshTree();
    EXPECT_TRUE(Tree->Swapping());
    ASSERT_TRUE(StepUntil(*Tree, [this] { return !Tree->Building(); }));
    EXPECT_TRUE(Tree->updatesEnabled());
    EXPECT_EQ(Tree->topLevelItemCount(), count);
    EXPECT_EQ(Tree->currentItem(), Tree->topLevelItem(5));
    EXPECT_TRUE(Tree->TimerActive());
    Tree->TimerTick();
    ASSERT_TRUE(memotest::WaitFor([this] { return !Tree->Building(); }));
    EXPECT_EQ(Tree->topLevelItemCount(), count);
    EXPECT_EQ(Tree->currentItem()->text(0), QStringLiteral("f5"));

    // An edit before the shown nodes are taken off drops the swap like a build: the tree stays.
    QTreeWidgetItem *f5 = Tree->currentItem();
    Tree->RefreshTree();
    ASSERT_TRUE(StepUntil(*Tree, [this] { return Tree->Swapping(); }));
    // The shown nodes are all still in place here, so dropping the swap costs nothing: f5 is the
    // very same item afterwards, not a new one with the same text.
    Memo->ReplaceText(0, 0, QStringLiteral(" "));
    EXPECT_FALSE(Tree->Swapping());
    EXPECT_FALSE(Tree->Building());
    EXPECT_TRUE(Tree->updatesEnabled());
    EXPECT_EQ(Tree->currentItem(), f5);
    EXPECT_EQ(Tree->ChangeFixer().GetCount(), 1);

    // Later the swap goes on and the edit counts for the new tree. A node drag that began on an
    // old node ends with nothing moved.
    Analyse();
    Tree->RefreshTree();
    QTest::mousePress(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(f5));
    QMouseEvent move(QEvent::MouseMove, QPointF(Centre(f5) + QPoint(0, 40)),
                     Tree->viewport()->mapToGlobal(QPointF(Centre(f5) + QPoint(0, 40))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &move);
    // Updates turned off mark the point where the old nodes are being taken off. From here the
    // swap can no longer be dropped, so the next edit must not stop it.
    ASSERT_TRUE(StepUntil(*Tree, [this] { return Tree->Swapping() && !Tree->updatesEnabled(); }));
    Memo->ReplaceText(0, 0, QStringLiteral("func x\nendfunc\n"));
    EXPECT_TRUE(Tree->Swapping());
    ASSERT_TRUE(StepUntil(*Tree, [this] { return !Tree->Building(); }));
    // Building already answers false while old nodes are still being freed. Running the steps out
    // makes sure that the node the drag began on is gone before the button is released.
    while (Tree->RunJobStep()) {
        // the old nodes are freed
    }
    const QString before = Memo->GetText();
    QTest::mouseRelease(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(Tree->topLevelItem(9)));
    EXPECT_EQ(Memo->GetText(), before);
    EXPECT_EQ(Tree->topLevelItemCount(), count);
    // The new tree comes from the analysis before the last edit, so it is stale from the start and
    // holds that one edit in its record.
    EXPECT_TRUE(Tree->Stale());
    ASSERT_EQ(Tree->ChangeFixer().GetCount(), 1);
    const TSyntNodeRange *data = TCustomSyntaxTreeView::NodeRange(Tree->currentItem());
    ASSERT_TRUE(data);
    EXPECT_EQ(Tree->currentItem()->text(0), QStringLiteral("f5"));
    // The analysis already counted the single blank, so the node holds 1 + 5 * 16 = 81. "func
    // x\nendfunc\n" adds 15, which gives 96.
    EXPECT_EQ(Tree->ChangeFixer().OldToCur(data->StartPos), 15 + 1 + 5 * 16);
}

TEST_F(TreeView, TheViewStateComesBackAfterASwapInSteps)
{
    // A class too large for one step, whose members go in after it, among many functions.
    const QString text = Functions(QStringLiteral("a"), 300) + QStringLiteral("class Big\n") +
                         Functions(QStringLiteral("m"), 400) + QStringLiteral("endclass\n") +
                         Functions(QStringLiteral("z"), 300) + QStringLiteral("class Late\nfunc inner\nendfunc\nendclass\n");
    Load(text);
    Tree->collapseAll();
    QTreeWidgetItem *big = Find(*Tree, QStringLiteral("Big"));
    ASSERT_TRUE(big);
    big->setExpanded(true);
    Find(*Tree, QStringLiteral("Late"))->setExpanded(true);
    Tree->setCurrentItem(Find(*Tree, QStringLiteral("m350")));
    Tree->scrollToItem(Find(*Tree, QStringLiteral("m200")), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    ASSERT_EQ(Tree->itemAt(0, 0), Find(*Tree, QStringLiteral("m200")));

    Memo->ReplaceText(0, 0, QStringLiteral("func top\nendfunc\n"));
    Analyse();
    // Sorting is turned on together with the edit, so neither the offsets nor the order of the
    // nodes match the tree whose state was kept.
    Tree->SetSortType(stText);
    Rebuild();
    // The function top, 300 a, Big, 300 z and Late: 603 top nodes. The 400 m are inside Big.
    ASSERT_EQ(Tree->topLevelItemCount(), 1 + 300 + 1 + 300 + 1);
    // The rebuild replaced the nodes, so the earlier pointer must not be used any more.
    big = Find(*Tree, QStringLiteral("Big"));
    ASSERT_EQ(big->childCount(), 400);
    QStringList members;
    for (int i = 0; i < big->childCount(); ++i)
        members << big->child(i)->text(0);
    QStringList sorted = members;
    // The order is by text, not by number: m10 comes before m2.
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(members, sorted);
    EXPECT_EQ(Tree->topLevelItem(0)->text(0), QStringLiteral("a0"));
    EXPECT_TRUE(big->isExpanded());
    EXPECT_TRUE(Find(*Tree, QStringLiteral("Late"))->isExpanded());
    EXPECT_FALSE(Find(*Tree, QStringLiteral("a7"))->isExpanded());
    EXPECT_EQ(Tree->currentItem(), Find(*Tree, QStringLiteral("m350")));
    EXPECT_EQ(Tree->itemAt(0, 0), Find(*Tree, QStringLiteral("m200")));
    EXPECT_TRUE(Tree->updatesEnabled());
}

TEST_F(TreeView, FreeingTheViewAtAnyStepOfASwapIsClean)
{
    Load(Functions(QStringLiteral("f"), 600) + QStringLiteral("class Shop\n") + Functions(QStringLiteral("g"), 300) +
         QStringLiteral("endclass\n"));
    // The fixture's own view is detached, so that the plugin count at the end speaks for the views
    // made in the loop.
    Tree->SetSyntaxMemo(nullptr);
    // Round n frees a fresh view after n steps of its swap, so each point between two steps gets
    // its turn. The loop ends with the round in which the steps run out before or at the nth, when
    // the view is freed with its work done.
    for (int n = 0;; ++n) {
        SCOPED_TRACE(n);
        auto *view = new TSyntaxTreeView(&Window);
        view->SetAutoSynchronize(true);
        view->SetSyntaxMemo(Memo);
        view->expandAll();
        view->RefreshTree();
        ASSERT_TRUE(StepUntil(*view, [view] { return view->Swapping(); }));
        bool more = true;
        for (int i = 0; i < n && more; ++i)
            more = view->RunJobStep();
        delete view;
        if (!more)
            break;
    }
    EXPECT_EQ(Memo->PluginCount(), 0);
}

// A double click moves the editor's caret, and whoever listens to the editor runs inside the tree's
// mouse handler: a failure there is logged once and stays inside the tree, which goes on working.
TEST_F(TreeView, AFailingListenerIsLoggedOnceAndTheTreeGoesOn)
{
    Load();
    Tree->SetClickAction(staMoveCaret);
    // A message handler is a plain function pointer, so the lambda cannot capture the list; this
    // static pointer leads it there.
    static QStringList *warnings = nullptr;
    QStringList logged;
    warnings = &logged;
    bool failing = true;
    Memo->SetOnCaretPosChanged(Handler<TMemoNotifyEvent>([&failing](TCustomSyntaxMemo *) {
        if (failing)
            throw std::runtime_error("caret listener failed");
    }));
    QTreeWidgetItem *buy = Find(*Tree, QStringLiteral("buy"));
    QTreeWidgetItem *sell = Find(*Tree, QStringLiteral("sell"));
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(buy));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext &, const QString &Message) {
        if (Type == QtWarningMsg)
            *warnings << Message;
    });
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(buy));
    // The former handler is put back before the checks, so messages from then on take their usual
    // way again and the list stays as the double click left it.
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged.filter(QStringLiteral("caret listener failed")).size(), 1) << logged.join(u'\n').toStdString();

    // Once the listener works again, so does the tree.
    failing = false;
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(sell));
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(sell));
    EXPECT_EQ(Tree->currentItem(), sell);
    // The text has not been edited since Load, so the node's start can be compared directly, with
    // no mapping.
    EXPECT_EQ(Memo->GetCaretOffset(), TCustomSyntaxTreeView::NodeRange(sell)->StartPos);
    // The listener refers to the local variable failing, and the editor outlives the test body, so
    // it is taken off here.
    Memo->SetOnCaretPosChanged(TMethod());
}

} // namespace
