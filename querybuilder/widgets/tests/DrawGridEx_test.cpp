// The extended draw grid as a user meets it: the real grid in a window offscreen, edited with keys
// and the mouse, with a small owner that supplies styles, texts and pick lists and counts what the
// grid reports back.

#include "DrawGridEx.h"
#include "RecordingCanvas.h"
#include "TestApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <tuple>

// gtest finds PrintTo by argument-dependent lookup, so this overload has to sit in the global
// namespace, where QString is declared, and not in the anonymous namespace below. With it a failed
// comparison shows the text in quotes.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The owner's style handler maps these columns to the three editor kinds. Column 0 has no
// constant: it is the narrow one in which the row drag test presses.
constexpr int PickCol = 1;
constexpr int EllipsisCol = 2;
constexpr int SimpleCol = 3;

// One call of OnSetEditText. It stays an aggregate so that tests can write expected values as
// {col, row, text}, and operator== lets whole vectors of commits be compared, which checks order
// and number at once.
struct Commit {
    int Col, Row;
    QString Value;
    bool operator==(const Commit &o) const { return Col == o.Col && Row == o.Row && Value == o.Value; }
};
// Declared next to Commit in the anonymous namespace, because argument-dependent lookup searches
// the namespace of the type.
void PrintTo(const Commit &c, std::ostream *os) { *os << "(" << c.Col << "," << c.Row << ",\"" << c.Value.toStdString() << "\")"; }

// The grid's owner: column 1 is a pick list, column 2 has an ellipsis button, column 3 is plain.
struct Owner {
    // Cell texts keyed by (column, row). They are read through value(), which gives an empty
    // string for a cell that was never set and does not insert it.
    QMap<QPair<int, int>, QString> Texts;
    // Read only when the grid asks for the items, so a test fills it before it opens the list.
    QStringList Items;
    // Grows by one for each report, even when the value equals the stored one, so a superfluous
    // commit shows up in the size.
    QVector<Commit> Commits;
    int ButtonClicks = 0;
    // Counts calls of the item handler, not items, and so reveals whether the editor keeps the
    // list it has fetched.
    int ItemFetches = 0;

    // The handlers keep a pointer to this object, so an Owner must stay at its address once it is
    // attached; a copy would not receive the reports.
    void Attach(TDrawGridEx &grid)
    {
        grid.OnGetEditStyle = [](int col, int, TEditStyle &style) {
            style = col == PickCol ? esPickList : col == EllipsisCol ? esEllipsis : esSimple;
        };
        grid.OnGetEditText = [this](int col, int row, QString &value) { value = Texts.value({col, row}); };
        // The value is written back to Texts after it is recorded, so the next edit of the cell
        // starts from it: after "gamma" is committed at (1,2), OnGetEditText returns "gamma" for
        // that cell.
        grid.OnSetEditText = [this](int col, int row, const QString &value) {
            Commits.append({col, row, value});
            Texts[{col, row}] = value;
        };
        // Each item carries its own index as its object, for example 1 for Items[1]. A test can
        // then tell that text and object still belong together when the list hands them back.
        grid.OnGetPickListitems = [this](int, int, TStrings *items) {
            ++ItemFetches;
            for (int i = 0; i < Items.size(); ++i)
                items->AddObject(Items[i], reinterpret_cast<void *>(quintptr(i)));
        };
        grid.OnEditButtonClick = [this] { ++ButtonClicks; };
        // Makes exactly one canvas call for each cell, at a fixed offset of 2 pixels. The painting
        // test depends on both: it computes the TextOut position and expects nothing else between
        // the clip and its reset.
        grid.OnDrawCell = [this](int col, int row, const QRect &rect, TGridDrawState, TCanvas &canvas) {
            canvas.TextOut(rect.left() + 2, rect.top() + 2, Texts.value({col, row}));
        };
    }
};

// Base classes are constructed before members, so TestApplication is set up before the first
// widget is created; Qt widgets need an application object.
struct GridFixture : ::testing::Test, TestApplication {
    QWidget window;
    // The window is the parent and deletes the grid and the line edit. It has to be declared
    // before them, because their initializers already use it.
    TDrawGridEx *grid = new TDrawGridEx(&window);
    // A second widget that can take the focus, for the tests in which the user leaves the grid.
    QLineEdit *other = new QLineEdit(&window);
    Owner owner;
    // Time in milliseconds as the pick list sees it. It moves only when a test assigns it, so the
    // tests of the search pause need no real waiting.
    qint64 now = 0;

    // The columns take 30 + 3 * 140 = 450 of the grid's 500 pixels, so the cells under test are in
    // view without horizontal scrolling. Thirty rows of 20 pixels need 600 of 360, which leaves
    // Page Down somewhere to go.
    GridFixture()
    {
        window.resize(520, 420);
        grid->setGeometry(0, 0, 500, 360);
        other->setGeometry(0, 380, 200, 24);
        grid->SetColCount(4);
        grid->SetRowCount(30);
        grid->SetColWidth(0, 30);
        for (int c = 1; c < 4; ++c)
            grid->SetColWidth(c, 140);
        grid->SetDefaultRowHeight(20);
        grid->SetOptions(grid->Options() | goEditing);
        owner.Attach(*grid);
        window.show();
        window.activateWindow();
        // Keyboard focus exists only in an active window; without this wait the focus checks and
        // the focus changes made by setFocus() would depend on timing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Starts editing a cell the way a user does: make it current, press F2.
    TInplaceEditList *Edit(int col, int row)
    {
        EXPECT_TRUE(grid->FocusCell(col, row));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        TInplaceEditList *editor = grid->Editor();
        // The checks here are non-fatal because gtest's ASSERT macros return without a value and
        // so cannot be used in a function that returns a pointer.
        EXPECT_TRUE(editor && editor->isVisible());
        // The list's clock is replaced on every edit of a pick-list cell. The lambda reads the
        // member when it is called, so a later assignment to now takes effect at once.
        if (editor && editor->EditStyle() == esPickList)
            editor->PickList()->Clock = [this] { return now; };
        return editor;
    }

    static QPoint ButtonCenter(TInplaceEditList *editor) { return editor->ButtonRect().center(); }

    // Editor coordinates of the centre of a list item (the editor keeps the mouse during a gesture).
    static QPoint ItemPoint(TInplaceEditList *editor, int row)
    {
        // The list must be open, as its item rectangles and screen position are used. The point
        // goes from the list's viewport to the screen and from there into the editor, so it
        // normally lies outside the editor's own rectangle, which is what a drag from the button
        // into the list needs.
        TPopupListbox *list = editor->ActiveList();
        const QRect rect = list->visualItemRect(list->item(row));
        return editor->mapFromGlobal(list->viewport()->mapToGlobal(rect.center()));
    }
};

// ---------------------------------------------------------------------------------------------

struct RowsCase {
    // Number of items the owner supplies.
    int Items;
    // Number of rows the open list should show, which differs from Items only above the limit of
    // ten.
    int Rows;
    bool Scrolls;
};

TEST_F(GridFixture, ListShowsAtMostTenRowsAndIsAsWideAsItsWidestItem)
{
    // One count above the limit, one below and one exactly at it: ten items must still fit without
    // a scroll bar.
    for (const RowsCase &c : {RowsCase{25, 10, true}, RowsCase{3, 3, false}, RowsCase{10, 10, false}}) {
        SCOPED_TRACE(c.Items);
        owner.Items.clear();
        for (int i = 0; i < c.Items; ++i)
            owner.Items << QStringLiteral("item%1").arg(i, 2, 10, QLatin1Char('0'));
        // The widest item is the last one. With 25 items it lies beyond the ten visible rows, so
        // the width is right only if it is measured over the whole list and not just over the rows
        // on show.
        owner.Items.last() = QStringLiteral("a much longer item than the column is wide, by far and away");
        TInplaceEditList *editor = Edit(PickCol, 2);
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        TPopupListbox *list = editor->ActiveList();
        ASSERT_TRUE(list && list->isVisible());
        // Lets pending layout work finish before sizes and the scroll range are read.
        QApplication::processEvents();
        EXPECT_EQ(list->height(), list->ItemHeight() * c.Rows + 2 * list->frameWidth());
        EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, c.Scrolls);
        // The viewport is measured, not the list, because a vertical scroll bar takes its width
        // from the viewport and could otherwise cover the end of the widest item.
        EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(owner.Items.last()));
        EXPECT_GE(list->width(), editor->width());
        EXPECT_TRUE(editor->hasFocus()) << "the list must not take the focus";
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
        // Each round edits the same cell with other items. Leaving the editor here must make the
        // next one fetch them again, or the round with 3 items would still show ten rows and
        // scroll.
        grid->CancelEditor();
    }
}

TEST_F(GridFixture, ListOpensBelowTheCellOrAboveItNearTheScreenBottom)
{
    owner.Items = QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    const QRect screen = window.screen()->geometry();
    for (bool nearBottom : {false, true}) {
        SCOPED_TRACE(nearBottom);
        // Row 3 ends roughly 80 pixels below the top of the grid. With the window 140 pixels above
        // the screen's bottom about 60 remain under the cell, too little for eight items, so the
        // list has to open upwards.
        window.move(screen.left() + 10, nearBottom ? screen.bottom() - 140 : screen.top() + 10);
        QApplication::processEvents();
        TInplaceEditList *editor = Edit(PickCol, 3);
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        TPopupListbox *list = editor->ActiveList();
        ASSERT_TRUE(list->isVisible());
        // The list is a window of its own, so its geometry is in screen coordinates; the editor's
        // corner is mapped to the screen to be comparable.
        const QRect geometry = list->geometry();
        const QPoint editorTop = editor->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(geometry.left(), editorTop.x());
        // QRect::bottom() is the last row of pixels inside the rectangle, so one is added to get
        // the edge that must touch the top of the editor.
        if (nearBottom)
            EXPECT_EQ(geometry.bottom() + 1, editorTop.y());
        else
            EXPECT_EQ(geometry.top(), editorTop.y() + editor->height());
        QTest::keyClick(editor, Qt::Key_Escape);
        grid->CancelEditor();
    }
}

TEST_F(GridFixture, TypeAheadSearchesByPrefixAndRestartsAfterAPause)
{
    // Deliberately not in alphabetical order: "apple" stands before "abacus", so 'a' selects the
    // first match in list order and 'b' then has to move the selection on.
    owner.Items = QStringList{"apple", "abacus", "abc", "abd", "banana", "bob", "cherry"};
    TInplaceEditList *editor = Edit(PickCol, 1);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    TPopupListbox *list = editor->ActiveList();
    ASSERT_TRUE(list->isVisible());
    // At is a point on the fixture's clock and not a delay since the previous key. The pause is
    // the difference of two steps, for example 2300 - 300 = 2000, which still continues the
    // search, and 4301 - 2300 = 2001, which does not.
    struct Step {
        qint64 At;
        char Key;
        const char *Current;
    };
    // At 2300 exactly 2 s have passed: the search goes on ("abcd" matches nothing, the selection
    // stays); at 4301 the pause is longer and 'b' starts a new search.
    for (const Step &step : {Step{0, 'a', "apple"}, Step{100, 'b', "abacus"}, Step{300, 'c', "abc"},
                             Step{2300, 'd', "abc"}, Step{4301, 'b', "banana"}, Step{4400, 'O', "bob"}}) {
        SCOPED_TRACE(step.Key);
        // Must be set before the key is sent, since the list reads the clock while it handles the
        // key. The last step also checks that case is ignored: 'O' extends "b" to "bo" and finds
        // "bob".
        now = step.At;
        QTest::keyClick(editor, step.Key);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(), QString::fromLatin1(step.Current));
    }
    EXPECT_EQ(editor->text(), QString()) << "keys for the open list never reach the edit";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{PickCol, 1, "bob"}}));

    // The search text is capped.
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    // The clock stands still at 4400 here, so no pause restarts the search and its text can only
    // grow until it reaches the cap.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(editor, 'x');
    EXPECT_EQ(list->SearchText().size(), TPopupListbox::MaxSearchText);
    // Backspace drops the whole search text, not just its last character.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_TRUE(list->SearchText().isEmpty());
}

TEST_F(GridFixture, ListKeysOpenTakeAndCancel)
{
    owner.Items = QStringList{"alpha", "beta", "gamma"};
    owner.Texts[{PickCol, 4}] = QStringLiteral("beta");
    TInplaceEditList *editor = Edit(PickCol, 4);
    TPopupListbox *list = editor->PickList();

    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentRow(), 1) << "the cell's value is selected";
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(editor->isVisible()) << "Escape in the list closes only the list";
    EXPECT_EQ(editor->text(), "beta");
    EXPECT_TRUE(owner.Commits.isEmpty());

    // Enter on the value the cell already has commits nothing.
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    // The text is compared with the value the cell had, so opening and confirming a list without a
    // change does not reach the owner.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(owner.Commits.isEmpty());

    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(editor->text(), "gamma");
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{PickCol, 4, "gamma"}}));

    // Alt+Up takes the selected item too; Alt+Down on an open list closes it the same way.
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    // Up moves from "gamma" back to "beta", so that Alt+Up has a changed value to take and a
    // second commit becomes visible.
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(owner.Commits.size(), 2);
    EXPECT_EQ(owner.Commits.last().Value, "beta");

    // Closing the editor afterwards does not report the same value again.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(owner.Commits.size(), 2);
}

TEST_F(GridFixture, ListValueHandlerShapesTheTakenValue)
{
    owner.Items = QStringList{"alpha", "beta"};
    // Index, text as it arrived and item object for each call of the handler, so that both the
    // number of calls and their arguments can be checked.
    QVector<std::tuple<int, QString, quintptr>> calls;
    // The value comes in as the text of the chosen item and is changed through the reference; what
    // the handler leaves there is what the cell receives.
    grid->OnGetListValue = [&](int, int, TStrings *items, int index, QString &value) {
        calls.append({index, value, quintptr(items->GetObject(index))});
        value = QStringLiteral("picked ") + value;
    };
    TInplaceEditList *editor = Edit(PickCol, 2);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(calls.isEmpty()) << "a list closed without taking a value must not ask the owner";
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    // Fatal, because the next line indexes into the vector.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], std::make_tuple(1, QStringLiteral("beta"), quintptr(1)));
    // The handler was given "beta" and the owner receives "picked beta": the commit happens after
    // the shaping, once and with the final text.
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{PickCol, 2, "picked beta"}}));
}

TEST_F(GridFixture, UpAndDownLeaveTheEditorAndMoveTheRow)
{
    owner.Texts[{SimpleCol, 5}] = QStringLiteral("old");
    TInplaceEditList *editor = Edit(SimpleCol, 5);
    // F2 opens the editor with its whole text selected, so typing replaces "old"; the expected
    // commit is "xy" and not "oldxy".
    QTest::keyClicks(editor, "xy");
    // A single key closes the editor, commits the text for row 5 and only then shows row 6 as
    // current; the commit must still carry the old row.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(grid->Row(), 6);
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{SimpleCol, 5, "xy"}}));

    editor = Edit(SimpleCol, 6);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_EQ(owner.Commits.size(), 1) << "an unchanged cell commits nothing";

    // On a pick-list cell without an open list the arrows move the row too.
    owner.Items = QStringList{"alpha", "beta"};
    editor = Edit(PickCol, 5);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 6);
    editor = Edit(PickCol, 6);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(grid->Row(), 5);
    editor = Edit(PickCol, 5);
    QTest::keyClick(editor, Qt::Key_PageDown);
    // At 20 pixels a row no more than 18 rows fit into the grid's 360 pixels, so the target is at
    // most row 23 of 30 and is not cut off at the last row.
    EXPECT_EQ(grid->Row(), 5 + grid->VisibleRowCount());
    EXPECT_EQ(owner.Commits.size(), 1);
}

TEST_F(GridFixture, DoubleClickCyclesThroughThePickListCommittingEach)
{
    owner.Items = QStringList{"alpha", "beta", "gamma"};
    owner.Texts[{PickCol, 3}] = QStringLiteral("beta");
    TInplaceEditList *editor = Edit(PickCol, 3);
    // A point in the text part, because a double click on the button is treated differently.
    const QPoint inText = editor->EditRect().center();
    QStringList seen;
    // Four steps over three items force the wrap: from "beta" to "gamma", round to "alpha", then
    // "beta" and "gamma" again.
    for (int i = 0; i < 4; ++i) {
        QTest::mouseDClick(editor, Qt::LeftButton, {}, inText);
        QTest::mouseRelease(editor, Qt::LeftButton, {}, inText);
        seen << editor->text();
    }
    EXPECT_EQ(seen, (QStringList{"gamma", "alpha", "beta", "gamma"}));
    ASSERT_EQ(owner.Commits.size(), 4);
    EXPECT_EQ(owner.Commits[1], (Commit{PickCol, 3, "alpha"}));
    // The new value is left selected, so that typing after a double click replaces it.
    EXPECT_EQ(editor->selectedText(), "gamma");
    EXPECT_EQ(owner.ItemFetches, 1) << "the items of one cell are fetched once";
}

TEST_F(GridFixture, TypingCommitsOnceWhenTheEditorCloses)
{
    TInplaceEditList *editor = Edit(SimpleCol, 2);
    QTest::keyClicks(editor, "0123456789");
    EXPECT_TRUE(owner.Commits.isEmpty()) << "nothing is reported per keystroke";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{SimpleCol, 2, "0123456789"}}));

    // Escape gives the cell back unchanged.
    editor = Edit(SimpleCol, 2);
    QTest::keyClicks(editor, "zz");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(owner.Commits.size(), 1);

    // Typing on the grid starts editing with that character.
    grid->FocusCell(SimpleCol, 4);
    // The key goes to the grid, which opens the editor and passes the character on. "rs" goes to
    // the editor itself, and the result "qrs" shows that the first character is neither lost nor
    // left selected and overwritten.
    QTest::keyClicks(grid, "q");
    // Fatal, because the following lines use the editor.
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(grid->Editor(), "rs");
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    EXPECT_EQ(owner.Commits.last(), (Commit{SimpleCol, 4, "qrs"}));
}

TEST_F(GridFixture, FocusLeavingClosesTheListWithoutTakingAValue)
{
    owner.Items = QStringList{"alpha", "beta", "gamma"};
    owner.Texts[{PickCol, 2}] = QStringLiteral("alpha");
    TInplaceEditList *editor = Edit(PickCol, 2);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    // Moves the selection away from the cell's value, so that a list which wrongly took its
    // current item on losing the focus would produce a commit.
    QTest::keyClick(editor, Qt::Key_Down);
    ASSERT_TRUE(editor->ListVisible());
    other->setFocus();
    EXPECT_FALSE(editor->ActiveList()->isVisible());
    // Checked besides the list widget's own state, since the editor decides by ListVisible()
    // whether it considers the list open; the two must not drift apart.
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_TRUE(owner.Commits.isEmpty());
    EXPECT_EQ(owner.Texts.value({PickCol, 2}), "alpha");

    // Text typed before the focus left goes with it, once.
    editor = Edit(SimpleCol, 2);
    QTest::keyClicks(editor, "typed");
    other->setFocus();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{SimpleCol, 2, "typed"}}));

    // A press on another control closes an open list as well.
    editor = Edit(PickCol, 2);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    // The press is delivered to the other widget and not to the editor, so the list has to be
    // closed without the editor receiving a mouse event of its own.
    QTest::mousePress(other, Qt::LeftButton);
    EXPECT_FALSE(editor->ListVisible());
    QTest::mouseRelease(other, Qt::LeftButton);
    // Still the one commit of "typed" from above; the closed list has added nothing.
    EXPECT_EQ(owner.Commits.size(), 1);
}

TEST_F(GridFixture, ButtonPressOpensTheListAndOneDragSelects)
{
    owner.Items = QStringList{"alpha", "beta", "gamma", "delta"};
    TInplaceEditList *editor = Edit(PickCol, 2);
    TPopupListbox *list = editor->PickList();

    // A click on the button opens the list and leaves it open; a second press closes it.
    QTest::mouseClick(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    EXPECT_TRUE(list->isVisible());
    // The list opens on the press, and the release over the button ends the gesture without
    // closing it. Tracking covers only the time the mouse button is held.
    EXPECT_FALSE(editor->Tracking());
    // The press closes the list, and the release that belongs to it must not open it again.
    QTest::mousePress(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(owner.Commits.isEmpty());

    // Press, drag onto an item and release: that item, in one gesture.
    QTest::mousePress(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(editor->Tracking());
    EXPECT_TRUE(editor->Pressed());
    // The moves are sent to the editor although the points lie over the list: the widget that got
    // the press keeps the mouse until the release, so the editor has to pass the position on to
    // the list.
    QTest::mouseMove(editor, ItemPoint(editor, 1));
    QTest::mouseMove(editor, ItemPoint(editor, 2));
    EXPECT_EQ(list->currentRow(), 2);
    QTest::mouseRelease(editor, Qt::LeftButton, {}, ItemPoint(editor, 2));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{PickCol, 2, "gamma"}}));

    // The same gesture released outside the list changes nothing.
    QTest::mousePress(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    QTest::mouseMove(editor, ItemPoint(editor, 3));
    // The list is aligned with the left edge of the editor, so a point 40 pixels to the left is
    // outside both, whether the list opened below or above. Item 3 may have been selected on the
    // way, yet the release there must not take it.
    QTest::mouseMove(editor, QPoint(-40, -40));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(-40, -40));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(owner.Commits.size(), 1);
    EXPECT_EQ(editor->text(), "gamma");

    // A click inside the open list takes the item under it.
    QTest::mouseClick(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    ASSERT_TRUE(list->isVisible());
    const QPoint inList = list->visualItemRect(list->item(0)).center();
    // Item views get their mouse events on the viewport, and visualItemRect() is in viewport
    // coordinates too, so the point needs no mapping.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inList);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(owner.Commits.last(), (Commit{PickCol, 2, "alpha"}));
}

TEST_F(GridFixture, EllipsisButtonAndCtrlEnterRunTheOwnersAction)
{
    TInplaceEditList *editor = Edit(EllipsisCol, 2);
    QTest::mouseClick(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    EXPECT_EQ(owner.ButtonClicks, 1);
    // A press that leaves the button before the release does not click.
    QTest::mousePress(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    QTest::mouseMove(editor, QPoint(2, 2));
    // The button is drawn as pressed only while the mouse is over it, although the gesture itself
    // goes on until the release.
    EXPECT_FALSE(editor->Pressed());
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(owner.ButtonClicks, 1);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(owner.ButtonClicks, 2);
    EXPECT_TRUE(editor->isVisible());
    QTest::mouseDClick(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, ButtonCenter(editor));
    EXPECT_EQ(owner.ButtonClicks, 2) << "a double click on the button does nothing";
    // The arrow over the button, the text cursor over the text.
    for (const QPoint &at : {ButtonCenter(editor), editor->EditRect().center()}) {
        // Built by hand with no mouse button held, so the editor sees plain hovering and not a
        // drag. It is sent directly, so the cursor has been updated when sendEvent() returns.
        QMouseEvent hover(QEvent::MouseMove, at, editor->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor, &hover);
        EXPECT_EQ(editor->cursor().shape(), at == ButtonCenter(editor) ? Qt::ArrowCursor : Qt::IBeamCursor);
    }
    // A double click in the text of an ellipsis cell runs the action.
    QTest::mouseDClick(editor, Qt::LeftButton, {}, editor->EditRect().center());
    QTest::mouseRelease(editor, Qt::LeftButton, {}, editor->EditRect().center());
    EXPECT_EQ(owner.ButtonClicks, 3);
    // Running the owner's action is not an edit: the text is unchanged, so nothing is reported.
    EXPECT_TRUE(owner.Commits.isEmpty());
}

TEST_F(GridFixture, ButtonPaintingAndTextKeptOutOfTheButton)
{
    struct PaintCase {
        int Col;
        int ButtonWidth;
        bool Pressed;
    };
    // Covers a normal ellipsis button, the same one pressed, one too narrow for the usual dot
    // size, and the pick list's arrow.
    for (const PaintCase &c : {PaintCase{EllipsisCol, 24, false}, PaintCase{EllipsisCol, 24, true},
                               PaintCase{EllipsisCol, 7, false}, PaintCase{PickCol, 20, false}}) {
        SCOPED_TRACE(c.ButtonWidth);
        owner.Items = QStringList{"x"};
        TInplaceEditList *editor = Edit(c.Col, 2);
        editor->ButtonWidth = c.ButtonWidth;
        editor->resize(editor->size() + QSize(1, 0)); // bounds change: margins follow the width
        if (c.Pressed)
            QTest::mousePress(editor, Qt::LeftButton, {}, ButtonCenter(editor));
        const QRect button = editor->ButtonRect();
        EXPECT_EQ(button.width(), c.ButtonWidth);
        EXPECT_EQ(button.right(), editor->width() - 1);
        EXPECT_EQ(editor->textMargins().right(), c.ButtonWidth);
        EXPECT_LT(editor->EditRect().right(), button.left());

        // PaintButton() draws on whatever canvas it is given, so the calls can be recorded and
        // compared without a paint event or pixels.
        TRecordingCanvas canvas;
        editor->PaintButton(canvas);
        const QStringList drawing = canvas.Drawing();
        ASSERT_FALSE(drawing.isEmpty());
        // The background must come first or it would cover the symbol. The logged right and bottom
        // edges are exclusive, hence left + width and bottom + 1 for a QRect, whose own right()
        // and bottom() are inclusive.
        EXPECT_EQ(drawing.first(), QStringLiteral("FillRect(%1,%2,%3,%4)")
                                       .arg(button.left())
                                       .arg(button.top())
                                       .arg(button.left() + button.width())
                                       .arg(button.bottom() + 1));
        if (c.Col == EllipsisCol) {
            // The dots are an eighth of the button's width: 24 / 8 = 3. For a width of 7 the
            // division would give 0 and the dots would vanish, so 1 is the minimum.
            const int w = c.ButtonWidth <= 7 ? 1 : c.ButtonWidth / 8;
            const int shift = c.Pressed ? 1 : 0;
            // For a width of 24 the middle dot starts at left + 12 - 1 = left + 11, and one pixel
            // further right and down when pressed. The others start 2 * w = 6 pixels to either
            // side, which leaves gaps as wide as the dots.
            const int x = button.left() + button.width() / 2 - 1 + shift;
            const int y = button.top() + button.height() / 2 - 1 + shift;
            QStringList squares;
            for (int dx : {-2 * w, 0, 2 * w})
                squares << QStringLiteral("FillRect(%1,%2,%3,%4)").arg(x + dx).arg(y).arg(x + dx + w).arg(y + w);
            // Only the last three calls are compared, so the frame drawn between background and
            // dots may change without breaking this test, but nothing may be painted after the
            // dots.
            EXPECT_EQ(drawing.mid(drawing.size() - 3), squares);
            EXPECT_TRUE(canvas.Log().contains("Brush.Color=clBlack"));
        } else {
            EXPECT_TRUE(canvas.Log().contains("Pen.Color=clBtnText"));
            int arrowLines = 0;
            for (const QString &line : drawing)
                arrowLines += line.startsWith("LineTo") ? 1 : 0;
            // A lower bound only: the arrow is built from several strokes, and their exact number
            // is not fixed here.
            EXPECT_GT(arrowLines, 4);
        }
        // A long text scrolls inside the edit part, never under the button.
        editor->setText(QString(200, QLatin1Char('w')));
        // Puts the cursor behind the last character without selecting, which forces the edit to
        // scroll to keep it in view.
        editor->end(false);
        editor->grab(); // the edit scrolls its text while painting
        // The cursor stands at the end of 200 characters, far wider than the cell, so it is left
        // of the button only if the text margin was respected while scrolling.
        EXPECT_LE(editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), button.left());
        // Ends the gesture begun above, so that the next case does not start with the editor still
        // tracking the mouse.
        if (c.Pressed)
            QTest::mouseRelease(editor, Qt::LeftButton, {}, ButtonCenter(editor));
        grid->CancelEditor();
    }

    // Right to left: the button at the left end.
    TInplaceEditList *editor = Edit(EllipsisCol, 2);
    editor->setLayoutDirection(Qt::RightToLeft);
    // The side of the button and the margins are worked out when the bounds change, so the new
    // direction needs another resize before it is checked.
    editor->resize(editor->size() + QSize(1, 0));
    EXPECT_EQ(editor->ButtonRect().left(), 0);
    // The left margin is 2 pixels wider than the button, unlike the right margin in the
    // left-to-right case, which equals its width.
    EXPECT_EQ(editor->textMargins().left(), editor->ButtonWidth + 2);
    EXPECT_GT(editor->EditRect().left(), editor->ButtonRect().right());
}

TEST_F(GridFixture, CellsArePaintedClippedThroughTheCanvas)
{
    owner.Texts[{SimpleCol, 1}] = QStringLiteral("a text far too long for its cell to hold");
    TRecordingCanvas canvas;
    grid->PaintCells(canvas);
    const QRect cell = grid->CellRect(SimpleCol, 1);
    const QStringList log = canvas.Log();
    const QString clip = QStringLiteral("ClipRect(%1,%2,%3,%4)")
                             .arg(cell.left()).arg(cell.top()).arg(cell.left() + cell.width()).arg(cell.top() + cell.height());
    // Gives -1 when the clip was never logged; the check that follows is fatal because this
    // position is used as an index below.
    const int clipAt = log.indexOf(clip);
    ASSERT_GE(clipAt, 0);
    // The text must be the very next call after the clip. Any text drawn outside that pair could
    // run into the neighbouring cell.
    EXPECT_EQ(log.indexOf(QStringLiteral("TextOut(%1,%2,'%3')")
                              .arg(cell.left() + 2).arg(cell.top() + 2).arg(owner.Texts.value({SimpleCol, 1}))),
              clipAt + 1);
    // The clip is lifted after the cell, since otherwise it would still limit what is drawn next.
    EXPECT_EQ(log[clipAt + 2], "ResetClip");
}

TEST_F(GridFixture, RowDragIsTrackedAndCompletedByTheOwner)
{
    grid->SetOptions(grid->Options() | goRowMoving);
    QVector<QPair<int, int>> drops;
    // The owner decides where a row may go: not onto the fixed rows and not onto the row being
    // dragged. MouseCoord() returns the cell as a point, with the row in y.
    grid->OnDragOver = [&](TDrawGridEx *source, const QPoint &pos, bool &accept) {
        const int row = grid->MouseCoord(pos).y();
        accept = source == grid && row >= grid->FixedRows() && row != grid->DragRow();
    };
    // Records source and target only. The grid moves nothing itself, and DragRow() must still hold
    // the source row while this handler runs.
    grid->OnDragDrop = [&](TDrawGridEx *, const QPoint &pos) { drops.append({grid->DragRow(), grid->MouseCoord(pos).y()}); };
    QWidget *viewport = grid->viewport();
    auto at = [&](int row) { return grid->CellRect(0, row).center(); };

    QTest::mousePress(viewport, Qt::LeftButton, {}, at(3));
    // The press alone only remembers the row; it takes a move to turn it into a drag.
    EXPECT_EQ(grid->DragRow(), 3);
    QTest::mouseMove(viewport, at(4));
    EXPECT_TRUE(grid->Dragging());
    QTest::mouseMove(viewport, at(6));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(6));
    EXPECT_FALSE(grid->Dragging());
    EXPECT_EQ(drops, (QVector<QPair<int, int>>{{3, 6}}));

    // Released on the row it came from: refused, nothing moves.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at(5));
    QTest::mouseMove(viewport, at(7));
    // The last move was over row 7, which the owner accepts. Since the release over row 5 is
    // refused, the owner has to be asked about the release point and not about the last accepted
    // position.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(5));
    EXPECT_EQ(drops.size(), 1);

    // While a cell is being edited a press does not start a drag.
    owner.Texts[{SimpleCol, 2}] = QStringLiteral("x");
    Edit(SimpleCol, 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at(2));
    QTest::mouseMove(viewport, at(8));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(8));
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(GridFixture, AFailingOwnerDoesNotTakeTheGridDown)
{
    // Replaces the handler set by Attach(). Qt does not support exceptions that leave an event
    // handler, so this one has to be caught between the owner and the event loop.
    grid->OnGetPickListitems = [](int, int, TStrings *) { throw std::runtime_error("the server went away"); };
    TInplaceEditList *editor = Edit(PickCol, 2);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(editor->ListVisible());
    QTest::keyClicks(editor, "typed");
    QTest::keyClick(editor, Qt::Key_Return);
    // The failed fetch costs only the list: the same editor still takes typed text and commits it
    // as usual.
    EXPECT_EQ(owner.Commits, (QVector<Commit>{{PickCol, 2, "typed"}}));
}

TEST_F(GridFixture, ColumnsAreSizedByDraggingTheHeaderEdge)
{
    grid->SetOptions(grid->Options() | goColSizing);
    const QRect header = grid->CellRect(1, 0);
    // left + width is the first pixel after column 1, the line between the columns where a sizing
    // drag starts.
    const QPoint edge(header.left() + header.width(), header.center().y());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(grid->viewport(), edge + QPoint(35, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, edge + QPoint(35, 0));
    // The column grows by the distance of the drag: 140 + 35 = 175.
    EXPECT_EQ(grid->ColWidth(1), 175);
    // Without the option the edge is an ordinary cell.
    grid->SetOptions(grid->Options() & ~goColSizing);
    // The edge has moved with the column, so the second press is 35 pixels further right to hit it
    // again. The drag of another 25 pixels would give 200 if sizing were still on.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge + QPoint(35, 0));
    QTest::mouseMove(grid->viewport(), edge + QPoint(60, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, edge + QPoint(60, 0));
    EXPECT_EQ(grid->ColWidth(1), 175);
}

} // namespace
