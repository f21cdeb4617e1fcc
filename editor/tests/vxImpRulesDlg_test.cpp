// "Import Rules/Styles" as a user meets it, offscreen: which lexers are offered, the check list
// and the OK button, and what reaches the target collection.

#include "SyntMemoTestSupport.h"

#include "vxImpRulesDlg.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalSubLexers.h"

#include "ScriptedPrompts.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// QDialog reports a dismissed dialog as Rejected, which is 0, while the prompts service expects a
// modal result, so 0 becomes mrCancel and any other value passes unchanged. The cast relies on the
// object handed in being a QDialog.
TModalResult ResultOf(QObject *Dialog)
{
    const int result = static_cast<QDialog *>(Dialog)->result();
    return result == QDialog::Rejected ? mrCancel : result;
}

// Works for collections whose Add() returns an item with SetDisplayName; items are appended in the
// order of Names, and the tests rely on those positions.
template <class Collection>
void AddItems(Collection *Items, const QStringList &Names)
{
    for (const QString &name : Names)
        Items->Add()->SetDisplayName(name);
}

QStringList NamesOf(const TSyntCollection *Items)
{
    QStringList names;
    for (int i = 0; i < Items->Count(); ++i)
        names << Items->GetItems(i)->DisplayName();
    return names;
}

class ImportRules : public memotest::WithApp, public ::testing::Test {
protected:
    // Adds PHP, Text and CSS in that order, so PHP is Analyzers(0). The rows of the dialog's lexer
    // list can differ from these indexes, because a lexer without items of the wanted kind is left
    // out.
    ImportRules() : Library(new TSyntaxManager(&Form))
    {
        Form.SetName(QStringLiteral("Form1"));
        TLibSyntAnalyzer *php = Lexer("PHP");
        AddItems(php->Formats(), {"Keyword", "String"});
        AddItems(php->BlockRules(), {"Begin", "End", "Function"});
        AddItems(php->SubAnalyzers(), {"HTML part"});
        // Marks "Function" with a value besides its name, so that a copy that carried only the
        // name would be noticed.
        php->BlockRules()->GetItems(2)->SetIdentIndex(7);
        TLibSyntAnalyzer *text = Lexer("Text"); // nothing but styles
        AddItems(text->Formats(), {"Plain"});
        TLibSyntAnalyzer *css = Lexer("CSS");
        AddItems(css->Formats(), {"Selector"});
        AddItems(css->TokenRules(), {"Number"});
        AddItems(css->BlockRules(), {"Braces"});
        // The target already owns one block rule, which tells appending from replacing.
        AddItems(Target.BlockRules(), {"Own"});
        Dialog.SetLibrary(Library);
    }

    TLibSyntAnalyzer *Lexer(const char *Name)
    {
        TLibSyntAnalyzer *lexer = Library->AddAnalyzer();
        lexer->SetLexerName(QLatin1String(Name));
        return lexer;
    }

    QListWidget *Lexers() const { return Dialog.findChild<QListWidget *>(QStringLiteral("lbLexers")); }
    QListWidget *Items() const { return Dialog.findChild<QListWidget *>(QStringLiteral("lvItems")); }
    QPushButton *OK() const { return Dialog.findChild<QPushButton *>(QStringLiteral("btnOK")); }
    static QStringList Texts(const QListWidget *List)
    {
        QStringList texts;
        for (int i = 0; i < List->count(); ++i)
            texts << List->item(i)->text();
        return texts;
    }
    // One character for each row, x for checked and a dot for unchecked: "x.x" means that rows 0
    // and 2 of three are checked.
    QString Checks() const
    {
        QString out;
        for (int i = 0; i < Items()->count(); ++i)
            out += Items()->item(i)->checkState() == Qt::Checked ? u'x' : u'.';
        return out;
    }
    // A click on the box of an item, as the view's keyboard offers it: the item current, then space.
    void Toggle(int Row) const
    {
        Items()->setCurrentRow(Row);
        QTest::keyClick(Items(), Qt::Key_Space);
    }
    void ChooseLexer(int Row) const
    {
        // visualItemRect answers in viewport coordinates, so the click has to go to the viewport
        // and not to the list widget itself.
        QTest::mouseClick(Lexers()->viewport(), Qt::LeftButton, {}, Lexers()->visualItemRect(Lexers()->item(Row)).center());
    }
    // Shows the dialog through the prompts service; Act drives it and closes it.
    bool Execute(const std::function<void()> &Act)
    {
        // The answer is queued before Dialog.Execute() asks for it. Capturing by reference is
        // enough, since the answer runs inside that call, while Act and the fixture still exist.
        Prompts.Add(TScriptedAnswer::Act([&](QObject *Shown) {
            EXPECT_EQ(Shown, &Dialog);
            Dialog.show();
            Act();
            return ResultOf(Shown);
        }));
        const bool ok = Dialog.Execute();
        // Leaves the dialog hidden however Act ended, so a second Execute in the same test starts
        // from a hidden dialog again.
        Dialog.hide();
        EXPECT_TRUE(Prompts.Problems().isEmpty()) << Prompts.Problems().join(u'\n').toStdString();
        return ok;
    }

    // Members are built in this order and destroyed in reverse: Guard needs Prompts, Library is
    // created with the address of Form, and Dialog goes first, while the library and the target
    // collections it was given still exist.
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};
    TComponent Form;
    TSyntaxManager *Library;
    TSyntAnalyzer Target;
    TImportRules Dialog;
};

TEST_F(ImportRules, OnlyLexersWithItemsOfTheTargetsKindAreOffered)
{
    // Lexers lists who must be offered for the kind, FirstItems what the first of them shows. Text
    // has nothing but styles, so it appears in the first case only.
    const struct {
        const char *Kind;
        TSyntCollection *Collection;
        QStringList Lexers;
        QStringList FirstItems;
    } cases[] = {
        // Every lexer starts with a style of its own.
        {"styles", Target.Formats(), {"PHP", "Text", "CSS"}, {"Marked block", "Keyword", "String"}},
        {"token rules", Target.TokenRules(), {"CSS"}, {"Number"}},
        {"block rules", Target.BlockRules(), {"PHP", "CSS"}, {"Begin", "End", "Function"}},
        {"sub-lexer rules", Target.SubAnalyzers(), {"PHP"}, {"HTML part"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        // The same dialog takes all four collections in turn, so each case also shows that the
        // lists of the previous kind were replaced.
        Dialog.SetCollection(c.Collection);
        EXPECT_EQ(Texts(Lexers()), c.Lexers);
        EXPECT_EQ(Lexers()->currentRow(), 0) << "the first lexer is chosen";
        EXPECT_EQ(Texts(Items()), c.FirstItems);
        // Builds one dot for each expected item, "..." for three, meaning that nothing is checked
        // yet.
        EXPECT_EQ(Checks(), QString(c.FirstItems.size(), u'.'));
        EXPECT_FALSE(OK()->isEnabled());
    }
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Import Rules/Styles"));
}

TEST_F(ImportRules, CheckedItemsAreAppendedAsCopiesInListOrder)
{
    Dialog.SetCollection(Target.BlockRules());
    TSyntCollection *source = Library->Analyzers(0)->BlockRules();
    const bool ok = Execute([&] {
        // OK follows the boxes at every click.
        Toggle(2);
        EXPECT_TRUE(OK()->isEnabled());
        Toggle(2);
        EXPECT_FALSE(OK()->isEnabled());
        Toggle(2);
        // Row 0 is checked after row 2, yet "Begin" must arrive before "Function": the order of
        // the list counts, not that of the clicks.
        Toggle(0);
        EXPECT_EQ(Checks(), QStringLiteral("x.x"));
        EXPECT_TRUE(OK()->isEnabled());
        QTest::mouseClick(OK(), Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(NamesOf(Target.BlockRules()), (QStringList{"Own", "Begin", "Function"}));
    // Index 2 is "Function": "Own" holds 0 and the two imported rules follow it as 1 and 2.
    auto *copy = static_cast<TTagBlockCondition *>(Target.BlockRules()->GetItems(2));
    EXPECT_NE(copy, source->GetItems(2)) << "a copy, not the source item";
    EXPECT_EQ(copy->IdentIndex(), 7) << "the copy got the source's settings";
    EXPECT_EQ(NamesOf(source), (QStringList{"Begin", "End", "Function"})) << "the source stays";
}

TEST_F(ImportRules, ChoosingAnotherLexerListsItsItems)
{
    Dialog.SetCollection(Target.BlockRules());
    const bool ok = Execute([&] {
        Toggle(1);
        // Row 1 is CSS here, because Text has no block rules and is not listed. The check just set
        // on PHP's "End" has to be forgotten.
        ChooseLexer(1);
        EXPECT_EQ(Texts(Items()), QStringList{"Braces"});
        EXPECT_EQ(Checks(), QStringLiteral("."));
        EXPECT_FALSE(OK()->isEnabled()) << "the boxes of another lexer do not count";
        Toggle(0);
        QTest::mouseClick(OK(), Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(NamesOf(Target.BlockRules()), (QStringList{"Own", "Braces"}));
}

TEST_F(ImportRules, CancelChangesNothingAndEveryShowingStartsUnchecked)
{
    Dialog.SetCollection(Target.BlockRules());
    // Leaves rows 0 and 1 checked at Cancel, so that the next showing of the same dialog has old
    // checks to drop.
    const bool cancelled = Execute([&] {
        Toggle(0);
        Toggle(1);
        QTest::mouseClick(Dialog.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(NamesOf(Target.BlockRules()), QStringList{"Own"});

    Execute([&] {
        EXPECT_EQ(Checks(), QStringLiteral("..."));
        EXPECT_FALSE(OK()->isEnabled());
        Dialog.reject();
    });
}

TEST_F(ImportRules, WithoutALibraryThereIsNothingToImport)
{
    // A dialog of its own, because the fixture's has already been given a library.
    TImportRules dialog;
    dialog.SetCollection(Target.Formats());
    EXPECT_EQ(dialog.findChild<QListWidget *>(QStringLiteral("lbLexers"))->count(), 0);
    EXPECT_EQ(dialog.findChild<QListWidget *>(QStringLiteral("lvItems"))->count(), 0);
    dialog.show();
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->isEnabled());
}

} // namespace
