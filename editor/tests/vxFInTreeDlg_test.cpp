// The tree search on a tree widget: directions, the start node, stepping over the node found
// last, the not-found message, and its form.

#include "SyntMemoTestSupport.h"

#include "vxFInTreeDlg.h"
#include "vxSyntDlg.h"

#include "ScriptedPrompts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Fixture with one small tree that the tests search for "alpha", numbered from 0 in tree order:
// Functions 0, alpha 1, beta 2, Classes 3, Alpha class 4, gamma 5. Select places the start node, a
// search moves the tree's current item, and Selected reads the result back.
class TreeSearch : public memotest::WithApp, public ::testing::Test {
protected:
    QTreeWidget Tree;
    TvxFindInTreeDialog Find;
    TScriptedPrompts Prompts;
    // Must stay below Prompts: members are built in order and destroyed in reverse, so the object
    // the guard refers to outlives it.
    platform::TPromptsGuard Guard{Prompts};

    // In tree order: Functions, alpha, beta (collapsed child of alpha), Classes, Alpha class, gamma.
    void SetUp() override
    {
        auto *functions = new QTreeWidgetItem(&Tree, {QStringLiteral("Functions")});
        auto *alpha = new QTreeWidgetItem(functions, {QStringLiteral("alpha")});
        new QTreeWidgetItem(alpha, {QStringLiteral("beta")});
        auto *classes = new QTreeWidgetItem(&Tree, {QStringLiteral("Classes")});
        new QTreeWidgetItem(classes, {QStringLiteral("Alpha class")});
        new QTreeWidgetItem(classes, {QStringLiteral("gamma")});
        Find.SetControl(&Tree);
        Find.SetFindText(QStringLiteral("alpha"));
    }
    QString Selected() const { return Tree.currentItem() ? Tree.currentItem()->text(0) : QString(); }
    void Select(const QString &Text)
    {
        // MatchRecursive is needed because only Functions and Classes are top-level items. The
        // ASSERT on the size leaves Select but not the calling test.
        const QList<QTreeWidgetItem *> found = Tree.findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        Tree.setCurrentItem(found.front());
    }
};

TEST_F(TreeSearch, ForwardBackwardAndFromTheFirstNode)
{
    struct TCase {
        const char *Start;
        TSearchOptions Flags;
        const char *Found; // empty: not found
    } cases[] = {
        {"Functions", {}, "alpha"},
        {"beta", {}, "Alpha class"},
        {"gamma", ftBackward, "Alpha class"},
        {"Alpha class", ftBackward, "Alpha class"},
        {"beta", ftBackward, "alpha"},
        {"Classes", ftBackward, "alpha"},
        {"gamma", ftEntireScope, "alpha"},
        {"gamma", {}, ""},
        {"Functions", ftBackward, ""},
        {"beta", ftCaseSensitive, ""},
        {"Classes", ftCaseSensitive, ""},
        {"Functions", ftWholeWordOnly, "alpha"},
    };
    for (const TCase &c : cases) {
        // A new dialog for each row, because a dialog steps over the node it found last. The third
        // row finds "Alpha class" and the fourth starts there and expects it, which a shared
        // dialog would pass by.
        TvxFindInTreeDialog find;
        find.SetControl(&Tree);
        find.SetFindText(QStringLiteral("alpha"));
        find.SetFlags(c.Flags);
        find.SetNoSearchMsg(QString());
        Select(QString::fromUtf8(c.Start));
        // Direction and origin come from the row's flags. The last argument is false just for
        // ftEntireScope, so from "gamma" the search begins at the first node and reaches "alpha";
        // without the flag nothing is found, as the search does not wrap.
        const bool found = find.Find(false, c.Flags.testFlag(ftBackward), !c.Flags.testFlag(ftEntireScope));
        EXPECT_EQ(found, *c.Found != 0) << c.Start;
        // A search that finds nothing must leave the start node selected.
        EXPECT_EQ(Selected(), QString::fromUtf8(*c.Found ? c.Found : c.Start)) << c.Start;
    }
    EXPECT_TRUE(Prompts.Records().empty());
}

TEST_F(TreeSearch, TheNodeFoundLastIsSteppedOverOnce)
{
    Select(QStringLiteral("Functions"));
    ASSERT_TRUE(Find.FindNext());
    EXPECT_EQ(Selected(), QStringLiteral("alpha"));
    ASSERT_TRUE(Find.FindNext()) << "a repeated search moves on from the node it found";
    EXPECT_EQ(Selected(), QStringLiteral("Alpha class"));
    // The answer is queued before the search, since the not-found message comes up while FindNext
    // is still running.
    Prompts << mrOk;
    EXPECT_FALSE(Find.FindNext());
    EXPECT_EQ(Selected(), QStringLiteral("Alpha class"));
    EXPECT_EQ(Prompts.Messages(), QStringList{QStringLiteral("Search string 'alpha' not found.")});
    EXPECT_EQ(Prompts.Records().back().Type, mtInformation);

    // Selected elsewhere, a match on the start node itself is found.
    Select(QStringLiteral("alpha"));
    ASSERT_TRUE(Find.FindBackward());
    EXPECT_EQ(Selected(), QStringLiteral("alpha"));

    // OnFind hears the node's index in tree order and where the text starts.
    QList<QPair<int, int>> heard;
    Find.SetOnFind(TMethod(QStringLiteral("Heard"), std::function<TOnFindEvent>([&](QObject *, int Index, int Start, bool &Accept) {
                                heard.append({Index, Start});
                                // Refusing node 4 lets the search go on to "gamma", which has no
                                // match, so it ends with the not-found message that the queued
                                // mrOk answers. The start 1 expected in heard shows that text
                                // positions count from 1.
                                Accept = Index != 4;
                            })));
    Select(QStringLiteral("Classes"));
    Prompts << mrOk;
    EXPECT_FALSE(Find.FindForward()) << "the refused match is no match";
    EXPECT_EQ(heard, (QList<QPair<int, int>>{{4, 1}}));
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

TEST_F(TreeSearch, ExecuteShowsTheFormWithoutScopeAndSearchAll)
{
    Select(QStringLiteral("gamma"));
    Prompts.Add(TScriptedAnswer::Act([](QObject *Object) {
        auto *form = static_cast<TFindTextDlg *>(Object);
        EXPECT_EQ(form->objectName(), QStringLiteral("FindTextInTreeDlg"));
        // The form has to be shown first: isVisible is false for the children of a hidden form,
        // and the two checks below would then pass for the wrong reason.
        form->show();
        EXPECT_FALSE(form->ScopeGroup()->isVisible());
        EXPECT_FALSE(form->AllButton()->isVisible());
        EXPECT_EQ(form->Text(), QStringLiteral("alpha"));
        // Index 1 is "Entire scope"; after OK it comes back as ftEntireScope in Find.Flags().
        form->OriginGroup()->SetItemIndex(1);
        QTest::mouseClick(form->OKButton(), Qt::LeftButton);
        return form->result() == QDialog::Rejected ? mrCancel : form->result();
    }));
    EXPECT_TRUE(Find.Execute());
    EXPECT_EQ(Selected(), QStringLiteral("alpha")) << "\"Entire scope\" starts at the first node";
    EXPECT_EQ(Find.Flags(), TSearchOptions(ftEntireScope));
    Prompts.Add(TScriptedAnswer::Cancel());
    Select(QStringLiteral("gamma"));
    EXPECT_FALSE(Find.Execute());
    EXPECT_EQ(Selected(), QStringLiteral("gamma")) << "Cancel searches nothing";
    EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
}

} // namespace
