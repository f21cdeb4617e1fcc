// The "Code Browser" page as a user meets it: the tree of a PHP document parsed with the shipped
// lexer library, the search box with its two buttons, "Sorted tree" and the tree's images.
#include "ShellTestSupport.h"

#include "CodeBrowser.h"
#include "HistoryCombo.h"

#include "vxSyntTree.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalLibrary.h"

#include "ImageList.h"

#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

using namespace shelltest;

namespace {

// Functions in text order (not sorted), two whose names differ only in case, and a "global"
// statement on line 12.
const char kFixture[] = "<?php\n"          // 1
                        "function zeta() {\n" // 2
                        "}\n"
                        "function Foo() {\n" // 4
                        "}\n"
                        "function alpha() {\n"
                        "}\n"
                        "function FOO() {\n" // 8
                        "}\n"
                        "function Fox() {\n"
                        "}\n"
                        "global $a, $b;\n"; // 12

// A shell with one PHP document open and its syntax tree at hand. Tests call Start, then Open, and
// only then read the tree, because Open and the readers all go through Main. Frame is null until
// Open has run.
struct Browser : Shell {
    TEditorFrame *Frame = nullptr;

    // A failed ASSERT leaves only this function, which must return void for that, and the calling
    // test carries on. Text goes through a real file whose name ends in .php.
    void Open(const QByteArray &Text)
    {
        const QString file = WorkFile(QStringLiteral("tree.php"));
        WriteBytes(file, Text);
        Frame = Main->OpenFile(file);
        ASSERT_NE(Frame, nullptr);
        Main->ShowToolPage(1);
        ASSERT_TRUE(WaitForTree());
    }
    TSyntaxTreeView &Tree() const { return *Main->SyntaxTreeView1; }
    // Waits until the tree is built and in place.
    bool WaitForTree()
    {
        // Nodes alone do not prove a finished tree, since a build, a swap or a pending timer may
        // still replace them. A text that yields no node can never meet the condition.
        return memotest::WaitFor([this] {
            return Tree().topLevelItemCount() > 0 && !Tree().Building() && !Tree().Swapping() && !Tree().TimerActive();
        });
    }
    QStringList Nodes() const
    {
        QStringList texts;
        // The iterator goes through children as well as top-level nodes, each parent before its
        // children, whereas Roots reads the top level only.
        for (QTreeWidgetItemIterator it(&Tree()); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }
    QStringList Roots() const
    {
        QStringList texts;
        for (int i = 0; i < Tree().topLevelItemCount(); ++i)
            texts << Tree().topLevelItem(i)->text(0);
        return texts;
    }
    QString Selected() const
    {
        // An empty string stands for no selection, so a test that expects a name also fails when
        // nothing is selected.
        const QList<QTreeWidgetItem *> items = Tree().selectedItems();
        return items.isEmpty() ? QString() : items.first()->text(0);
    }
    void Search(const QString &Text, const char *Button)
    {
        // The box is looked up inside its tool bar, so an edit3 elsewhere in the window cannot be
        // taken for it.
        auto *box = Main->findChild<QWidget *>(QStringLiteral("AdvToolBar3"))->findChild<THistoryCombo *>(QStringLiteral("edit3"));
        box->setCurrentText(Text);
        // A test that expects the "Not found!" message puts its answer into Prompts before calling
        // this, because the message can come up during the click.
        QTest::mouseClick(Main->findChild<QToolButton *>(QLatin1String(Button)), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The count runs over the whole test and is not reset between searches, hence the expected 1,
    // 2 and 3 in the search test.
    int NotFoundCount() const { return int(Prompts.Messages().count(QStringLiteral("Not found!"))); }
};

} // namespace

TEST(CodeBrowser, VariableRangesAreNamedByTheirLine)
{
    Browser b;
    b.Start();
    b.Open(kFixture);
    const QStringList nodes = b.Nodes();
    EXPECT_TRUE(nodes.contains(QStringLiteral("Line 12"))) << nodes.join(u'|').toStdString();
    EXPECT_TRUE(nodes.contains(QStringLiteral("func : Foo"))) << nodes.join(u'|').toStdString();
    // The "global" statement must appear under its line number alone, so no node at any depth may
    // carry the "vars : " tag.
    EXPECT_FALSE(std::any_of(nodes.begin(), nodes.end(), [](const QString &n) { return n.startsWith(QStringLiteral("vars : ")); }));
    b.Frame->SetModified(false);
    EXPECT_TRUE(b.Exit());
}

TEST(CodeBrowser, FindFirstAndNextWalkWholeNamesInAnyCaseWithoutWrapping)
{
    Browser b;
    b.Start();
    b.Open(kFixture);
    // Nothing selected yet: find next has no place to start.
    b.Tree().clearSelection();
    // Qt keeps the current item apart from the selection, so both are cleared to leave no starting
    // point.
    b.Tree().setCurrentItem(nullptr);
    b.Prompts << mrOk;
    b.Search(QStringLiteral("foo"), "AdvToolBarButton3");
    EXPECT_EQ(b.NotFoundCount(), 1);

    b.Search(QStringLiteral("foo"), "AdvToolBarButton2");
    EXPECT_EQ(b.Selected(), QStringLiteral("func : Foo"));
    EXPECT_TRUE(b.Tree().hasFocus());
    b.Search(QStringLiteral("foo"), "AdvToolBarButton3");
    EXPECT_EQ(b.Selected(), QStringLiteral("func : FOO"));
    // After FOO comes only Fox, which is no match, so the message appears and the selection stays
    // where it was.
    b.Prompts << mrOk;
    b.Search(QStringLiteral("foo"), "AdvToolBarButton3");
    EXPECT_EQ(b.NotFoundCount(), 2) << "no wrap to the top";
    EXPECT_EQ(b.Selected(), QStringLiteral("func : FOO"));

    // Only a whole name matches.
    b.Prompts << mrOk;
    // "Fo" begins Foo, FOO and Fox but equals none of them, so even a search from the top fails.
    b.Search(QStringLiteral("Fo"), "AdvToolBarButton2");
    EXPECT_EQ(b.NotFoundCount(), 3);
    // The box keeps what was searched, newest first.
    auto *box = b.Main->findChild<QWidget *>(QStringLiteral("AdvToolBar3"))->findChild<THistoryCombo *>(QStringLiteral("edit3"));
    // "foo" was searched four times but is listed once, and "Fo" is listed although it was not
    // found.
    EXPECT_EQ(box->History(), (QStringList{"Fo", "foo"}));
    EXPECT_TRUE(b.Prompts.Problems().isEmpty()) << b.Prompts.Problems().join(u'|').toStdString();
    b.Frame->SetModified(false);
    EXPECT_TRUE(b.Exit());
}

TEST(CodeBrowser, SearchKeysDropTheTagOnly)
{
    const struct {
        const char *Node;
        const char *Key;
    } cases[] = {
        {"func : Foo", "Foo"},
        {"clas : Shop", "Shop"},
        {"Line 12", "Line 12"},
        {"ab", "ab"},
        {"x : y", "x : y"}, // the tag is the first four characters, "x : ", which is not followed by " : "
        {"func : func : a", "a"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TreeNodeSearchKey(QLatin1String(c.Node)), QLatin1String(c.Key)) << c.Node;
    // Letters are compared one for one: ß equals ß while the others differ in case, but ß is not
    // expanded to SS.
    EXPECT_TRUE(TreeNodeMatches(QStringLiteral("func : straße"), QStringLiteral("STRAße")));
    EXPECT_FALSE(TreeNodeMatches(QStringLiteral("func : straße"), QStringLiteral("STRASSE")));
}

TEST(CodeBrowser, SortedTreeSortsAndStaysSortedWhenRunAgain)
{
    Browser b;
    b.Start();
    b.Open(kFixture);
    const QStringList before = b.Roots();
    QStringList sorted = before;
    // Names such as Foo and FOO compare equal here, so the stable sort keeps them in text order,
    // and the tree is held to that order too.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &x, const QString &y) {
        return x.compare(y, Qt::CaseInsensitive) < 0;
    });
    // Without this check the comparison after the sort could pass even if the action did nothing.
    ASSERT_NE(before, sorted) << "the fixture starts unsorted";
    QAction *action = b.Main->Action(QStringLiteral("actSortTree"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isChecked());

    b.Trigger("actSortTree");
    EXPECT_EQ(b.Roots(), sorted);
    EXPECT_TRUE(action->isChecked());

    // A second run must neither undo the order nor uncheck the action, as a plain toggle would.
    b.Trigger("actSortTree");
    ASSERT_TRUE(b.WaitForTree());
    EXPECT_EQ(b.Roots(), sorted);
    EXPECT_TRUE(action->isChecked());
    b.Frame->SetModified(false);
    EXPECT_TRUE(b.Exit());
}

TEST(CodeBrowser, TreeImagesComeFromTheProfilesStrip)
{
    Browser b;
    // The strip is 48 by 16 pixels, which gives the three images counted below. RGB32 has no
    // alpha, so transparency can come only from the magenta background. The file is saved before
    // Start so that it is there when the window sets up its images.
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    strip.setPixelColor(5, 5, Qt::black);
    QDir().mkpath(b.Profile);
    ASSERT_TRUE(strip.save(b.ProfileFile(QStringLiteral("vxTreeImg.bmp")), "BMP"));
    b.Start();
    auto *images = b.Main->findChild<TImageList *>(QStringLiteral("TreeImageList"));
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->Count(), 3);
    EXPECT_EQ(qAlpha(images->Image(0).pixel(0, 0)), 0) << "pixel (0, 0) is the transparent colour";
    EXPECT_EQ(images->Image(0).pixelColor(5, 5), QColor(Qt::black));

    b.Open(kFixture);
    TSyntAnalyzer *php = b.Frame->Lexer();
    ASSERT_NE(php, nullptr);
    TBlockRuleCollection *rules = php->BlockRules();
    // The shipped lexer may or may not ask for images, -1 meaning none, so the expected list is
    // worked out from its rules.
    bool anyImage = false;
    for (int i = 0; i < rules->Count(); ++i)
        anyImage = anyImage || rules->GetItems(i)->TreeItemImage() != -1 || rules->GetItems(i)->TreeGroupImage() != -1;
    EXPECT_EQ(b.Tree().Images(), anyImage ? images : nullptr);
    // A lexer whose rules ask for images gets the strip.
    rules->GetItems(0)->SetTreeItemImage(1);
    // The tree's image list is chosen again here, from the rule just changed.
    b.Main->UpdateActiveDocument();
    EXPECT_EQ(b.Tree().Images(), images);
    rules->GetItems(0)->SetTreeItemImage(-1);
    // If some rule asked for images from the start, the tree may still need the strip, so its
    // absence is checked only when none did.
    if (!anyImage) {
        b.Main->UpdateActiveDocument();
        EXPECT_EQ(b.Tree().Images(), nullptr);
    }
    b.Frame->SetModified(false);
    EXPECT_TRUE(b.Exit());
}
