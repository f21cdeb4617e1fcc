#pragma once
// The "Code Browser" page of the tool box: the code tree SyntaxTreeView1 with a small toolbar
// above it (find-first and find-next buttons, the search box edit3 with its history), the node
// texts of variable ranges, the "Sorted tree" command and the tree's optional images.
//
// Search key of a node: its text without the type tag. The tag is the text's first four
// characters, right-aligned in four, followed by " : "; every occurrence of that string is
// removed ("func : Foo" -> "Foo"; a text without such a tag is its own key). Keys match when they
// are equal in ASCII upper case, so only a whole name is found.

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TOrvishMain;
class TSyntAnalyzer;

// The search key of a node text.
QString TreeNodeSearchKey(const QString &NodeText);
// Whether a node text's key matches Text.
bool TreeNodeMatches(const QString &NodeText, const QString &Text);

// The first node (parents before their children, collapsed ones too) whose key matches Text;
// MakeVisible expands its parents and scrolls it into view. Null when none matches.
QTreeWidgetItem *FindTreeNode(QTreeWidget &Tree, const QString &Text, bool MakeVisible);
// The first matching node after Start in the same order, without wrapping to the top; Select
// selects it. Null without Start or without a match.
QTreeWidgetItem *FindNextTreeNode(QTreeWidget &Tree, QTreeWidgetItem *Start, const QString &Text, bool Select);

// The page's toolbar: AdvToolBarButton2 (find first), AdvToolBarButton3 (find next) and edit3,
// whose history is kept under the sub-key "edit1".
QWidget *CreateCodeBrowserBar(QWidget *Parent);

// Binds the tree's node texts, the two buttons, "Sorted tree", and loads the tree images.
void InstallCodeBrowser(TOrvishMain &Main);

// The find buttons' handlers; "Not found!" is shown when nothing is found.
void AdvToolBarButton2Click(TOrvishMain &Main);
void AdvToolBarButton3Click(TOrvishMain &Main);
// "Sorted tree": sorts the tree by node text, or rebuilds it when it is already sorted.
void actSortTreeExecute(TOrvishMain &Main);
bool TreeSorted(const TOrvishMain &Main);

// "vxTreeImg.bmp" of the profile, when present: a strip of 16-pixel images whose pixel (0, 0) is
// transparent, loaded into the main window's TreeImageList. A missing or unreadable file leaves it
// empty.
void LoadTreeImages(TOrvishMain &Main);
// The tree shows TreeImageList when it holds images and Lexer has a block rule with a tree item or
// group image; otherwise it shows no images.
void UpdateTreeImages(TOrvishMain &Main, TSyntAnalyzer *Lexer);
