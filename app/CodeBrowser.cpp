/*
 * Runs the code tree's page: the search bar, the search for nodes by name, the sorting and the
 * node pictures. A click on a find button reads the search box, walks the tree from the top or
 * from the selected node, and selects the node found both in the tree and in the document.
 * Positions stored in a node pass through the tree's change fixer before they are used in the
 * memo. Installing puts the bar on the page first, because the buttons are then looked up by name
 * to be connected.
 */
#include "CodeBrowser.h"

#include "DialogParts.h"
#include "EditorFrame.h"
#include "Guard.h"
#include "HistoryCombo.h"
#include "MainImages.h"
#include "OrvishMain.h"

#include "vxSyntMemo.h"
#include "vxSyntTree.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"

#include "Graphics.h"
#include "ImageList.h"
#include "ProgramFolders.h"
#include "Prompts.h"

#include <QAction>
#include <QFileInfo>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

// Block rules whose nodes are captioned with a line number. They are compared with the rule's
// display name, case included.
const char *const kVariableRules[] = {"Variables", "singlvar2", "classvar"};

// Folds only a to z, so 'b' becomes 98 - 97 + 65 = 66, 'B'. Other letters keep their case, and an
// accented capital does not match its small form.
QString AsciiUpper(const QString &Text)
{
    QString upper = Text;
    for (QChar &c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

TSyntaxTreeView &Tree(TOrvishMain &Main)
{
    return *Main.SyntaxTreeView1;
}

QString SearchText(TOrvishMain &Main)
{
    // Looked for on the page's bar: dialogs have boxes of that name too.
    QWidget *bar = Main.findChild<QWidget *>(QStringLiteral("AdvToolBar3"));
    auto *box = bar ? bar->findChild<THistoryCombo *>(QStringLiteral("edit3")) : nullptr;
    if (!box)
        return {};
    // The text is read before the history is updated and put back afterwards, so the box goes on
    // showing what was searched for, whatever the update does to its edit line.
    const QString text = box->currentText();
    box->AddCurrentText();
    box->setCurrentText(text);
    return text;
}

void NotFound()
{
    platform::Prompts().MessageDlg(QStringLiteral("Not found!"), mtInformation, mbOK);
}

// Selects a found node: the tree takes the focus and the node's range is selected in the document.
void SelectFound(TOrvishMain &Main, QTreeWidgetItem *Node)
{
    TSyntaxTreeView &tree = Tree(Main);
    tree.setFocus();
    tree.setCurrentItem(Node);
    const TSyntNodeRange *data = TCustomSyntaxTreeView::NodeRange(Node);
    TCustomSyntaxMemo *memo = tree.SyntaxMemo();
    // A node without a range or a start position is still selected in the tree; only the document
    // is left alone.
    if (!memo || !data || data->StartPos < 0)
        return;
    const int start = tree.ChangeFixer().OldToCur(data->StartPos);
    memo->SetCaretPos(memo->PosToCaret(start));
    // Both ends are converted before the length is taken, so an edit inside the range counts. If
    // 100 becomes 105 and 140 becomes 150, 45 characters are selected. With a negative end only
    // the caret moves.
    if (data->EndPos >= 0)
        memo->SetSelection(start, tree.ChangeFixer().OldToCur(data->EndPos) - start);
}

// The view's own order of a sorted tree: top-level nodes by text, ignoring case, equal texts
// kept in their order.
void SortShownTree(TSyntaxTreeView &Tree)
{
    // Taking the items out of the view loses their expanded state and the current item, so both
    // are noted first. The iterator also reaches expanded nodes below collapsed parents.
    QList<QTreeWidgetItem *> expanded;
    for (QTreeWidgetItemIterator it(&Tree); *it; ++it)
        if ((*it)->isExpanded())
            expanded << *it;
    QTreeWidgetItem *current = Tree.currentItem();
    QList<QTreeWidgetItem *> roots = Tree.invisibleRootItem()->takeChildren();
    std::stable_sort(roots.begin(), roots.end(), [](const QTreeWidgetItem *A, const QTreeWidgetItem *B) {
        return A->text(0).compare(B->text(0), Qt::CaseInsensitive) < 0;
    });
    Tree.addTopLevelItems(roots);
    // Expanding works only on items that are in a view again, so this must follow
    // addTopLevelItems.
    for (QTreeWidgetItem *node : expanded)
        node->setExpanded(true);
    if (current)
        Tree.setCurrentItem(current);
}

} // namespace

QString TreeNodeSearchKey(const QString &NodeText)
{
    const QString tag = NodeText.left(4).rightJustified(4, QLatin1Char(' ')) + QStringLiteral(" : ");
    QString key = NodeText;
    return key.remove(tag);
}

bool TreeNodeMatches(const QString &NodeText, const QString &Text)
{
    return AsciiUpper(TreeNodeSearchKey(NodeText)) == AsciiUpper(Text);
}

// Only shows the node and does not select it; the caller does that. An empty Text matches a node
// whose key is empty.
QTreeWidgetItem *FindTreeNode(QTreeWidget &Tree, const QString &Text, bool MakeVisible)
{
    const QString wanted = AsciiUpper(Text);
    for (QTreeWidgetItemIterator it(&Tree); *it; ++it) {
        if (AsciiUpper(TreeNodeSearchKey((*it)->text(0))) != wanted)
            continue;
        if (MakeVisible) {
            // Each ancestor has to be open before the node has a place in the view to scroll to.
            for (QTreeWidgetItem *parent = (*it)->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            Tree.scrollToItem(*it);
        }
        return *it;
    }
    return nullptr;
}

QTreeWidgetItem *FindNextTreeNode(QTreeWidget &Tree, QTreeWidgetItem *Start, const QString &Text, bool Select)
{
    // Start has to belong to this tree, as the iterator walks the tree of the item it is given.
    if (!Start || Start->treeWidget() != &Tree)
        return nullptr;
    const QString wanted = AsciiUpper(Text);
    QTreeWidgetItemIterator it(Start);
    // Steps past Start before the first comparison. Start is usually the previous match, and
    // without this step a repeated search would stay on it.
    for (++it; *it; ++it) {
        if (AsciiUpper(TreeNodeSearchKey((*it)->text(0))) != wanted)
            continue;
        if (Select) {
            for (QTreeWidgetItem *parent = (*it)->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            Tree.setCurrentItem(*it);
            Tree.scrollToItem(*it);
        }
        return *it;
    }
    return nullptr;
}

QWidget *CreateCodeBrowserBar(QWidget *Parent)
{
    auto *bar = Named(new QWidget(Parent), "AdvToolBar3");
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto *first = Named(new QToolButton(bar), "AdvToolBarButton2");
    first->setToolTip(QStringLiteral("Find"));
    first->setStatusTip(QStringLiteral("Find the first node of this name"));
    auto *next = Named(new QToolButton(bar), "AdvToolBarButton3");
    next->setToolTip(QStringLiteral("Find next"));
    next->setStatusTip(QStringLiteral("Find the next node of this name"));
    auto *box = Named(new THistoryCombo(QStringLiteral("edit1"), bar), "edit3");
    box->setStatusTip(QStringLiteral("The name of a function, class or variable to find in the code tree"));
    box->LoadHistory();
    // Blanks the edit line after the history is loaded, so the page opens without an old search
    // text.
    box->setCurrentText(QString());
    layout->addWidget(first);
    layout->addWidget(next);
    // The stretch of 1 gives the box the width that the two buttons leave over.
    layout->addWidget(box, 1);
    return bar;
}

void AdvToolBarButton2Click(TOrvishMain &Main)
{
    const QString text = SearchText(Main);
    if (QTreeWidgetItem *node = FindTreeNode(Tree(Main), text, true))
        SelectFound(Main, node);
    else
        NotFound();
}

void AdvToolBarButton3Click(TOrvishMain &Main)
{
    const QString text = SearchText(Main);
    TSyntaxTreeView &tree = Tree(Main);
    const QList<QTreeWidgetItem *> selected = tree.selectedItems();
    // The search goes on from the selected node, which is the last match unless the user has
    // chosen another. With nothing selected the start is null and the search reports that nothing
    // was found.
    QTreeWidgetItem *start = selected.isEmpty() ? nullptr : selected.first();
    if (QTreeWidgetItem *node = FindNextTreeNode(tree, start, text, true))
        SelectFound(Main, node);
    else
        NotFound();
}

// Asks the tree's sort type and keeps no flag of its own; stBoth counts as sorted because it
// includes the text order.
bool TreeSorted(const TOrvishMain &Main)
{
    const TTreeSortType sort = Main.SyntaxTreeView1->SortType();
    return sort == stText || sort == stBoth;
}

void actSortTreeExecute(TOrvishMain &Main)
{
    TSyntaxTreeView &tree = Tree(Main);
    if (TreeSorted(Main)) {
        // The sort type stays as it is, so the command rebuilds a sorted tree but never turns the
        // sorting off.
        tree.RefreshTree();
    } else {
        tree.SetSortType(stText);
        // A build under way sorts when it is put in place; one being put in place already has
        // decided, so it is built again.
        if (tree.Swapping())
            tree.RefreshTree();
        else if (!tree.Building())
            SortShownTree(tree);
    }
    if (QAction *action = Main.Action(QStringLiteral("actSortTree")))
        action->setChecked(TreeSorted(Main));
}

void LoadTreeImages(TOrvishMain &Main)
{
    // The list is found again by name, so loading twice empties and refills one list and does not
    // add a second.
    auto *images = Main.findChild<TImageList *>(QStringLiteral("TreeImageList"));
    if (!images) {
        images = new TImageList(16, 16, &Main);
        images->setObjectName(QStringLiteral("TreeImageList"));
    }
    images->Clear();
    const QString file = platform::ProfileFile(QStringLiteral("vxTreeImg.bmp"));
    if (!QFileInfo(file).isFile())
        return;
    const QImage strip(file);
    // Refuses a strip narrower than one picture. It also guarantees that pixel (0, 0), read next
    // for the transparent colour, exists.
    if (strip.isNull() || strip.width() < 16 || strip.height() == 0)
        return;
    const TColor transparent = platform::QColorToColor(strip.pixelColor(0, 0));
    for (const QImage &image : TImageList::Split(strip, 16, transparent))
        images->Add(image, clNone);
    Main.SyntaxTreeView1->SetImages(images);
}

void UpdateTreeImages(TOrvishMain &Main, TSyntAnalyzer *Lexer)
{
    auto *images = Main.findChild<TImageList *>(QStringLiteral("TreeImageList"));
    bool wanted = false;
    if (images && images->Count() > 0 && Lexer && Lexer->BlockRules()) {
        TBlockRuleCollection *rules = Lexer->BlockRules();
        // -1 stands for no image. The loop ends at the first rule with an item or group image,
        // since one is enough.
        for (int i = 0; i < rules->Count() && !wanted; ++i)
            wanted = rules->GetItems(i)->TreeItemImage() != -1 || rules->GetItems(i)->TreeGroupImage() != -1;
    }
    Main.SyntaxTreeView1->SetImages(wanted ? images : nullptr);
}

void InstallCodeBrowser(TOrvishMain &Main)
{
    // The handlers copy this pointer. The window is also the context object of the button
    // connections, so those end when it is destroyed.
    TOrvishMain *main = &Main;
    TSyntaxTreeView &tree = Tree(Main);
    // The page's plain search line gives way to the bar with the buttons and the history box.
    if (QWidget *page = tree.parentWidget(); page && page->layout()) {
        QWidget *bar = CreateCodeBrowserBar(page);
        // The new bar already holds its own "edit3", one level deeper, so only the page's direct
        // children are searched for the old line.
        if (auto *plain = page->findChild<QLineEdit *>(QStringLiteral("edit3"), Qt::FindDirectChildrenOnly)) {
            // replaceWidget hands back the old widget's layout item, which the caller owns; the
            // item and the widget are deleted separately.
            delete page->layout()->replaceWidget(plain, bar);
            delete plain;
        } else if (auto *box = qobject_cast<QBoxLayout *>(page->layout())) {
            // Without a plain line to replace, the bar goes to the top of the page's box layout.
            box->insertWidget(0, bar);
        }
    }
    tree.SetAutoSynchronize(false);
    tree.setIndentation(19);
    tree.OnCreateTreeNode = Method<TCreateTreeNodeEvent>(
        "SyntaxTreeView1CreateTreeNode", [&tree](QObject *, QTreeWidgetItem *Node, TTextRange *Range) {
            // Nodes without a range or a rule keep the text the tree gave them.
            if (!Range || !Range->Rule)
                return;
            const QString rule = Range->Rule->DisplayName();
            if (std::none_of(std::begin(kVariableRules), std::end(kVariableRules),
                             [&rule](const char *name) { return rule == QLatin1String(name); }))
                return;
            TCustomSyntaxMemo *memo = tree.SyntaxMemo();
            TClientSyntAnalyzer *results = memo ? memo->GetClientAnalyzer() : nullptr;
            if (results && Range->StartIdx >= 0 && Range->StartIdx < results->GetTokenCount())
                Node->setText(0, QStringLiteral("Line %1").arg(results->GetTokenLinePos(Range->StartIdx).y() + 1));
        });

    // Finds the button that the bar above has just created, so the bar has to be in the page by
    // now. If the button is missing, this connection is skipped.
    if (auto *first = Main.findChild<QToolButton *>(QStringLiteral("AdvToolBarButton2"))) {
        first->setIcon(QIcon(QPixmap::fromImage(Main.files->Image(mainimages::FindFirst))));
        QObject::connect(first, &QToolButton::clicked, &Main, [main] {
            app::Guarded("AdvToolBarButton2Click", [main] { AdvToolBarButton2Click(*main); });
        });
    }
    if (auto *next = Main.findChild<QToolButton *>(QStringLiteral("AdvToolBarButton3"))) {
        next->setIcon(QIcon(QPixmap::fromImage(Main.files->Image(mainimages::FindNext))));
        QObject::connect(next, &QToolButton::clicked, &Main, [main] {
            app::Guarded("AdvToolBarButton3Click", [main] { AdvToolBarButton3Click(*main); });
        });
    }
    if (QAction *sort = Main.Action(QStringLiteral("actSortTree"))) {
        sort->setCheckable(true);
        sort->setChecked(TreeSorted(Main));
        Main.BindAction(QStringLiteral("actSortTree"), [main] { actSortTreeExecute(*main); });
    }
    LoadTreeImages(Main);
}
