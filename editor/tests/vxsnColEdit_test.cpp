// The collection frame as a user meets it, offscreen: refill and buttons, new, move, drag,
// delete, disable, rename, drawing of disabled and invalid items, the neighbours, import.

#include "SyntMemoTestSupport.h"

#include "vxsnColEdit.h"

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalTokenRules.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Drives a TSyntColFrame with synthetic mouse and key input and checks that its list, buttons and
// name edit stay in step with the collection behind it. The fixture shows the frame in a dialog
// beside a line edit and an OK button, fills a collection with three styles and logs the frame's
// callbacks as words in Events. The constructor does not hand over the collection: a test calls
// SetCollection, which itself logs a select, so tests interested in later callbacks clear Events
// first. Entries reads the list and Items reads the collection, and comparing the two shows
// whether a change reached both sides.
struct ColFrameTest : memotest::WithApp, ::testing::Test {
    TSyntAnalyzer Lexer;
    TStylesCollection Styles;
    // Declared after Lexer and Styles and therefore destroyed before them, so the frame, a child
    // of the dialog, goes while the collections it may show still exist.
    QWidget Dialog;
    QLineEdit *Neighbour;
    QPushButton *Ok;
    TSyntColFrame *Frame;
    QStringList Events;

    ColFrameTest()
    {
        auto *layout = new QVBoxLayout(&Dialog);
        Frame = new TSyntColFrame(&Dialog);
        Neighbour = new QLineEdit(&Dialog);
        Ok = new QPushButton(QStringLiteral("&OK"), &Dialog);
        // This property exempts OK when the frame disables the widgets around it; Neighbour is
        // left without it so that a test can compare the two.
        Ok->setProperty(KeepEnabledProperty, true);
        layout->addWidget(Frame);
        layout->addWidget(Neighbour);
        layout->addWidget(Ok);
        for (const char *name : {"Keywords", "Strings", "Comments"})
            Styles.Add()->SetDisplayName(QString::fromLatin1(name));
        Frame->OnSelectItem = [this](TSyntColFrame *) { Events << QStringLiteral("select"); };
        Frame->OnNameChanged = [this](TSyntColFrame *) { Events << QStringLiteral("name"); };
        Frame->OnListChanged = [this](TSyntColFrame *) { Events << QStringLiteral("list"); };
        Dialog.resize(600, 400);
        // The dialog has to be shown because isVisible is false for any child of a hidden window,
        // and the mouse tests need laid out rows.
        Dialog.show();
    }
    // The hook is static and outlives the test, while the import test stores a lambda there that
    // refers to its own local variables. Resetting it keeps the next test from calling into a dead
    // stack frame.
    ~ColFrameTest() override { TSyntColFrame::ImportHook() = nullptr; }

    QListWidget *List() { return Frame->findChild<QListWidget *>(QStringLiteral("lbItems")); }
    QLineEdit *Name() { return Frame->findChild<QLineEdit *>(QStringLiteral("edName")); }
    QPushButton *Button(const char *Name)
    {
        auto *button = Frame->findChild<QPushButton *>(QLatin1String(Name));
        EXPECT_NE(button, nullptr) << Name;
        return button;
    }
    // Sends a press and release to the centre of the button, so a disabled button ignores the
    // click just as it does for a user.
    void Click(const char *Name) { QTest::mouseClick(Button(Name), Qt::LeftButton); }
    QStringList Entries()
    {
        QStringList out;
        for (int i = 0; i < List()->count(); ++i)
            out << List()->item(i)->text();
        return out;
    }
    QStringList Items()
    {
        QStringList out;
        for (int i = 0; i < Styles.Count(); ++i)
            out << Styles.GetItems(i)->DisplayName();
        return out;
    }
    // Gives a row only when exactly one entry is selected; no selection and several selected
    // entries both give -1.
    int Selected() { return List()->selectedItems().size() == 1 ? List()->row(List()->selectedItems().first()) : -1; }
    void ClickRow(int Row)
    {
        // The viewport, not the list itself, receives mouse input in a Qt scroll area, and
        // visualItemRect is in viewport coordinates.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(Row)).center());
    }
    // Which of the buttons are enabled, as one string in panel order.
    QString Enabled()
    {
        QString out;
        for (const char *name : {"btnDown", "btnDisable", "btnDeleteAll", "btnDelete", "btnNew", "btnUp", "btnImport"})
            out += Button(name)->isEnabled() ? u'1' : u'0';
        // The eighth digit is the name edit. With the first of three entries selected the result
        // is 11111011: only btnUp, the sixth, is off.
        return out + (Name()->isEnabled() ? u'1' : u'0');
    }
};

TEST_F(ColFrameTest, RefillSelectsTheFirstEntryAndTheButtonsFollowTheSelection)
{
    // Without a collection even New and Import are off, unlike with an empty collection, where
    // both are on.
    EXPECT_EQ(Enabled(), QStringLiteral("00000000"));
    Frame->SetCollection(&Styles);
    EXPECT_EQ(Entries(), Items());
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Name()->text(), QStringLiteral("Keywords"));
    EXPECT_EQ(Events, QStringList{QStringLiteral("select")});
    EXPECT_EQ(Enabled(), QStringLiteral("11111011"));
    ClickRow(1);
    EXPECT_EQ(Enabled(), QStringLiteral("11111111"));
    ClickRow(2);
    EXPECT_EQ(Enabled(), QStringLiteral("01111111"));
    EXPECT_EQ(Frame->GetSelectedItem(), Styles.GetItems(2));

    // Move Up on the first and Move Down on the last do nothing.
    Click("btnDown");
    // The Move Down above hit a disabled button with row 2 selected; Move Up now does the same
    // with row 0.
    ClickRow(0);
    Click("btnUp");
    EXPECT_EQ(Items(), (QStringList{"Keywords", "Strings", "Comments"}));

    Click("btnDown");
    EXPECT_EQ(Items(), (QStringList{"Strings", "Keywords", "Comments"}));
    EXPECT_EQ(Entries(), Items());
    // The selection follows the moved item: Keywords went from row 0 to row 1 and is still the
    // selected one.
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Events.last(), QStringLiteral("list"));
}

TEST_F(ColFrameTest, NewDeleteAndDeleteAll)
{
    Frame->SetCollection(&Styles);
    // Drops the select that SetCollection logged, so the list below holds only what New reports.
    Events.clear();
    Click("btnNew");
    EXPECT_EQ(Items().last(), QStringLiteral("Style 1"));
    EXPECT_EQ(Entries(), Items());
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(Name()->text(), QStringLiteral("Style 1"));
    EXPECT_EQ(Events, (QStringList{"select", "list"}));

    ClickRow(1);
    Click("btnDelete");
    EXPECT_EQ(Items(), (QStringList{"Keywords", "Comments", "Style 1"}));
    // The selection keeps its row, not its item: with Strings gone from row 1, Comments has moved
    // up into it.
    EXPECT_EQ(Selected(), 1);
    ClickRow(2);
    Click("btnDelete");
    EXPECT_EQ(Selected(), 1); // the last one
    EXPECT_EQ(Entries(), Items());

    Events.clear();
    Click("btnDeleteAll");
    EXPECT_EQ(Styles.Count(), 0);
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_EQ(Frame->GetSelectedItem(), nullptr);
    // Digits two, five and seven remain: Disable, New and Import work without an entry, while
    // moving, deleting and renaming need one.
    EXPECT_EQ(Enabled(), QStringLiteral("01001010"));
    EXPECT_EQ(Events, (QStringList{"select", "list"}));
}

TEST_F(ColFrameTest, DraggingAnEntryMovesTheItem)
{
    Frame->SetCollection(&Styles);
    // Both points are taken before the press, since the rows change their content once the drag
    // has moved an entry.
    const QPoint from = List()->visualItemRect(List()->item(0)).center();
    const QPoint to = List()->visualItemRect(List()->item(2)).center();
    QTest::mousePress(List()->viewport(), Qt::LeftButton, {}, from);
    // A short move takes the pointer off the press point before the long one to row 2, as a hand
    // would.
    QTest::mouseMove(List()->viewport(), from + QPoint(0, 10));
    QTest::mouseMove(List()->viewport(), to);
    QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, to);
    // The item is moved, not swapped: the two others shift up. A swap of rows 0 and 2 would give
    // Comments, Strings, Keywords.
    EXPECT_EQ(Items(), (QStringList{"Strings", "Comments", "Keywords"}));
    EXPECT_EQ(Entries(), Items());
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(Events.last(), QStringLiteral("list"));
}

TEST_F(ColFrameTest, DisableRenameAndEscape)
{
    Frame->SetCollection(&Styles);
    ClickRow(1);
    Events.clear();
    Click("btnDisable");
    EXPECT_FALSE(Styles.GetItems(1)->Enabled());
    // Disabling reports a select and no list, because neither the order nor the number of items
    // changed.
    EXPECT_EQ(Events, QStringList{QStringLiteral("select")});
    ClickRow(0);
    // The button mirrors the item now selected, so it must pop up on an enabled item and go down
    // again on row 1.
    EXPECT_FALSE(Button("btnDisable")->isChecked());
    ClickRow(1);
    EXPECT_TRUE(Button("btnDisable")->isChecked());
    Click("btnDisable");
    EXPECT_TRUE(Styles.GetItems(1)->Enabled());

    Events.clear();
    Name()->selectAll();
    QTest::keyClicks(Name(), QStringLiteral("Quoted"));
    QTest::keyClick(Name(), Qt::Key_Return);
    EXPECT_EQ(Items()[1], QStringLiteral("Quoted"));
    EXPECT_EQ(Entries()[1], QStringLiteral("Quoted"));
    EXPECT_EQ(Events, QStringList{QStringLiteral("name")});

    // A name another item has is refused; the edit shows the name the item kept.
    Name()->selectAll();
    QTest::keyClicks(Name(), QStringLiteral("Keywords"));
    // The event is sent by hand, so the test does not depend on the window being active.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Name(), &leave);
    EXPECT_EQ(Items()[1], QStringLiteral("Quoted"));
    EXPECT_EQ(Name()->text(), QStringLiteral("Quoted"));

    Name()->selectAll();
    QTest::keyClicks(Name(), QStringLiteral("Other"));
    // Escape restores the text from the item, and the typed name does not reach the collection.
    QTest::keyClick(Name(), Qt::Key_Escape);
    EXPECT_EQ(Name()->text(), QStringLiteral("Quoted"));
    EXPECT_EQ(Items()[1], QStringLiteral("Quoted"));
}

TEST_F(ColFrameTest, DisabledEntriesAreSilverAndInvalidOnesRed)
{
    TTokenRuleCollection *rules = Lexer.TokenRules();
    // All three rules start out equal and valid, so any difference in drawing comes from the two
    // changes below.
    for (int i = 0; i < 3; ++i)
        rules->Add()->SetExpression(QStringLiteral("[a-z]+"));
    rules->GetItems(1)->SetEnabled(false);
    rules->GetItems(2)->SetExpression(QString()); // emptied: compiles to nothing
    Frame->SetCollection(rules);
    // With the selection on row 0, rows 1 and 2 are drawn without the selection highlight.
    ClickRow(0);
    const QImage image = List()->viewport()->grab().toImage();
    // One pixel of exactly this colour is enough. Smoothed glyph edges are blends and do not
    // match, so the test relies on some pixel of the drawing having the full colour.
    auto hasColor = [&](int Row, QColor Color) {
        const QRect rect = List()->visualItemRect(List()->item(Row));
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) == Color)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColor(1, QColor(0xC0, 0xC0, 0xC0)));
    EXPECT_FALSE(hasColor(1, QColor(0xFF, 0, 0)));
    EXPECT_TRUE(hasColor(2, QColor(0xFF, 0, 0)));
    EXPECT_FALSE(hasColor(0, QColor(0xFF, 0, 0)));
    EXPECT_FALSE(hasColor(0, QColor(0xC0, 0xC0, 0xC0)));
}

TEST_F(ColFrameTest, WithoutASelectionTheNeighboursAreDisabledButTheMarkedOnes)
{
    Frame->SetCollection(&Styles);
    EXPECT_TRUE(Neighbour->isEnabled());
    Click("btnDeleteAll");
    EXPECT_FALSE(Neighbour->isEnabled());
    EXPECT_TRUE(Ok->isEnabled());
    EXPECT_TRUE(List()->isEnabled());
    // New selects the item it adds, and this selection is what enables the neighbour again.
    Click("btnNew");
    EXPECT_TRUE(Neighbour->isEnabled());
}

TEST_F(ColFrameTest, ImportRefillsAndSelectsTheLastEntry)
{
    Frame->SetCollection(&Styles);
    Click("btnImport"); // no dialog: nothing
    EXPECT_EQ(Styles.Count(), 3);
    int calls = 0;
    TSyntColFrame::ImportHook() = [&](QWidget *, TSyntCollection *Collection) {
        ++calls;
        EXPECT_EQ(Collection, &Styles);
        // The second call plays the user cancelling: it returns false and leaves the collection
        // untouched.
        if (calls == 2)
            return false;
        Collection->Add()->SetDisplayName(QStringLiteral("Imported"));
        return true;
    };
    Events.clear();
    Click("btnImport");
    EXPECT_EQ(Entries(), Items());
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(Name()->text(), QStringLiteral("Imported"));
    EXPECT_EQ(Events.last(), QStringLiteral("list"));
    // Row 0 is chosen because a successful import jumps to the last entry, so a refill after the
    // cancelled one would show as a moved selection.
    ClickRow(0);
    Events.clear();
    Click("btnImport"); // cancelled
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(Events.isEmpty());
}

TEST_F(ColFrameTest, ListPanelsCanBeHidden)
{
    Frame->SetCollection(&Styles);
    Frame->ShowListPanels(false);
    // Dialog is shown, so a false isVisible here can only come from the panels having been hidden.
    EXPECT_FALSE(Button("btnNew")->isVisible());
    EXPECT_FALSE(Name()->isVisible());
    EXPECT_TRUE(List()->isVisible());
    Frame->ShowListPanels(true);
    EXPECT_TRUE(Button("btnNew")->isVisible());
}

} // namespace
