// The grouping and sorting frames on statements read from the MariaDB test server: the real frames
// offscreen, driven with clicks and keys, checked against the model, against a fresh refresh of
// the lists and against the rows the written statement returns.

#include "MyMetaData.h"
#include "OrderFrame.h"
#include "RecordingCanvas.h"
#include "SQLParser.h"
#include "WidgetTestSupport.h"

#include <QImage>
#include <QSet>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <ostream>
#include <random>


namespace {

// Drives the grouping and sorting frames through real mouse and key events and compares three
// things: the lists on screen, the TSelect model behind them and the rows the server returns. A
// test calls Read to build a statement from SQL, then Show to bring up a frame and fill its lists,
// then acts through ClickItem, the buttons and keys. Both frames share the one statement in
// Select, so a change made in one is found by the other at its next Show. Calling Read alone does
// not refill the lists.
struct FramesFixture : ServerWidgetFixture {
    // Declared ahead of window on purpose of lifetime: members are destroyed in reverse order, so
    // the window and the frames inside it go first and do not outlive the statement they point to.
    std::unique_ptr<TSelect> Select;
    QWidget window;
    QTabWidget *pages = new QTabWidget(&window);
    // Sits in the window but outside the tab pages, which gives a test somewhere to put the focus
    // that belongs to neither frame.
    QLineEdit *elsewhere = new QLineEdit;
    // Created without a parent; addTab in the constructor hands both frames to the tab widget,
    // which deletes them together with the window.
    TfrGroup *group = new TfrGroup;
    TfrOrder *order = new TfrOrder;

    // Keyboard focus needs an active window, so the constructor waits for activation. ASSERT
    // macros return from the function and cannot be used in a constructor, hence EXPECT: a failure
    // is recorded and the test body still runs.
    FramesFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(pages);
        layout->addWidget(elsewhere);
        pages->addTab(group, QStringLiteral("Group"));
        pages->addTab(order, QStringLiteral("Sorting"));
        window.resize(900, 700);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Replaces the statement and hands the new one to the frames. Pointers a test took from the
    // previous statement, such as select-list or sort entries, dangle after this call.
    void Read(const QString &sql)
    {
        // The assignment destroys the old statement while the frames still hold its address, so no
        // events may be processed until SetSelect has run below.
        Select = std::make_unique<TSelect>(&MetaData);
        ReadSelect(sql, *Select);
        // A test may delete the grouping frame and set group to null; the sorting frame has to
        // exist.
        if (group)
            group->SetSelect(Select.get());
        order->SetSelect(Select.get());
    }

    // Shows a frame's page and refreshes it, as the builder window does.
    void Show(TfrGroup *frame)
    {
        pages->setCurrentWidget(frame);
        frame->SetSelect(Select.get());
        // The lists are rebuilt from the model here, so item rows found before a Show may no
        // longer be right after it.
        frame->RefreshLists();
        // Lets pending layout and paint work finish, so that item rectangles are up to date before
        // the next click is aimed at one.
        QApplication::processEvents();
    }

    // Selects a row by a real click at its centre. A failed ASSERT leaves this helper but not the
    // calling test, which goes on with its next line.
    static void ClickItem(QListWidget *list, int row)
    {
        ASSERT_TRUE(row >= 0 && row < list->count())
            << "row " << row << " of " << Texts(list).join(QLatin1Char(',')).toStdString();
        // A row outside the visible part has a rectangle outside the viewport, and a click aimed
        // there would miss it.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        ASSERT_TRUE(list->item(row)->isSelected());
    }

    // Gives the row of the first item with exactly this text, or -1 when there is none; ClickItem
    // then fails its range check and prints the list's contents.
    static int Find(const QListWidget *list, const QString &text)
    {
        const QStringList texts = Texts(list);
        return static_cast<int>(texts.indexOf(text));
    }

    // Runs the SQL on the test server and turns each row into one string, so that a result
    // compares as a plain list: the fields Alice and 305.25 become "Alice|305.25", and a null
    // field reads NULL.
    QStringList Run(const QString &sql)
    {
        QStringList rows;
        for (const platform::MySqlRow &row : Connection->Query(sql).Rows) {
            QStringList fields;
            for (const auto &field : row)
                fields << field.value_or(QStringLiteral("NULL"));
            rows << fields.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST_F(FramesFixture, CandidatesOfEachFrame)
{
    // The star does not count as selecting its columns: c.id and c.city are still offered among
    // the FROM columns. The two entries c.name and o.status plus the six remaining columns make
    // eight grouping candidates.
    Read(QStringLiteral("SELECT c.*, c.name, o.amount * 2 AS doubled, o.status FROM customers c, orders o "
                        "WHERE o.customer_id = c.id"));
    Show(group);
    // "*" never; the free expression not for grouping; selected columns once, as their entry,
    // first; then the FROM columns not yet selected.
    EXPECT_EQ(Texts(group->lbxColumns), (QStringList{"c.name", "o.status", "c.id", "c.city", "o.id",
                                                     "o.customer_id", "o.amount", "o.created"}));
    EXPECT_TRUE(Texts(group->lbxGrouping).isEmpty());
    Show(order);
    // Sorting also accepts the expression, shown by its alias, so there is one candidate more than
    // for grouping, in select-list order.
    EXPECT_EQ(Texts(order->lbxColumns), (QStringList{"c.name", "doubled", "o.status", "c.id", "c.city", "o.id",
                                                     "o.customer_id", "o.amount", "o.created"}));
    // The selected entries are candidates with their select-list entry, the rest bare columns.
    const TAvailableColumns &candidates = order->GetCandidates();
    // The checks below index into the candidates, so a wrong size has to end the test here.
    ASSERT_EQ(candidates.size(), 9);
    // The star is entry 0 of the select list, so candidate 0 is entry 1 and candidate 1 is entry
    // 2.
    EXPECT_EQ(candidates[0].SelectItem, Select->SelectList[1]);
    EXPECT_EQ(candidates[1].SelectItem, Select->SelectList[2]);
    // A computed entry stands for no single table column, so it is identified by its select-list
    // entry alone.
    EXPECT_EQ(candidates[1].Column, nullptr);
    // Index 3 is c.id, the first candidate after the three selected entries, known by its FROM
    // item instead.
    EXPECT_EQ(candidates[3].SelectItem, nullptr);
    EXPECT_EQ(candidates[3].FromItem, Select->FromList[0]);
}

TEST_F(FramesFixture, ListsReadFromTheStatement)
{
    Read(QStringLiteral("SELECT c.name, c.city AS town, SUM(o.amount) AS total FROM customers c "
                        "INNER JOIN orders o ON o.customer_id = c.id GROUP BY c.name, c.city, UPPER(c.name) "
                        "ORDER BY total DESC, o.status, 1, town"));
    Show(group);
    EXPECT_EQ(Texts(group->lbxGrouping), (QStringList{"c.name", "c.city", "UPPER(c.name)"}));
    // The numbers are positions in the candidate list: c.name is 0 and c.city is 1. UPPER(c.name)
    // matches no candidate and carries the marker -2.
    EXPECT_EQ(TfrGroup::ItemIndices(group->lbxGrouping), (QVector<int>{0, 1, -2}));
    EXPECT_FALSE(Texts(group->lbxColumns).contains("c.name"));
    Show(order);
    // Candidates start with the select-list entries c.name, c.city and total, so total has index
    // 2.
    EXPECT_EQ(TfrGroup::ItemIndices(order->lbxGrouping)[0], 2) << "ORDER BY total is the entry \"total\"";
    EXPECT_FALSE(Texts(order->lbxColumns).contains("total"));
    // o.status is not selected, yet sorting by it uses up its bare column candidate all the same.
    EXPECT_FALSE(Texts(order->lbxColumns).contains("o.status"));
    EXPECT_FALSE(Texts(order->lbxColumns).contains("c.name")) << "ORDER BY 1 is the first entry";
    EXPECT_FALSE(Texts(order->lbxColumns).contains("c.city")) << "ORDER BY town is the entry c.city AS town";
}

// Random sequences of every action on both frames; after each step the lists hold what a fresh
// refresh from the model gives.
TEST_F(FramesFixture, ButtonsKeepTheirPicturesWhenTheirActionsChange)
{
    // The buttons show only a picture: after their actions were enabled and disabled by picking
    // and adding a column, each must still paint one, not an empty face.
    Read(QStringLiteral("SELECT c.name, c.city FROM customers c"));
    // The cast gives both elements one type, without which the type of the braced list could not
    // be deduced.
    for (TfrGroup *frame : {group, static_cast<TfrGroup *>(order)}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        Show(frame);
        ClickItem(frame->lbxColumns, 0);
        QTest::mouseClick(frame->SpeedButton1, Qt::LeftButton);
        // With the added item selected on the right, the actions that work on that list change
        // state as well, after those for the left list already did.
        ClickItem(frame->lbxGrouping, 0);
        QApplication::processEvents();
        for (QToolButton *button : {frame->SpeedButton1, frame->SpeedButton2, frame->SpeedButton3, frame->SpeedButton4,
                                    frame->SpeedButton5}) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_FALSE(button->icon().isNull());
            const QImage face = button->grab().toImage();
            // Collects the distinct pixel values of the rendered button. A plain face with a
            // border of one colour yields at most two, so a third is taken as a sign that a
            // picture was painted.
            QSet<QRgb> colours;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    colours.insert(face.pixel(x, y));
            EXPECT_GT(colours.size(), 2) << "a blank button";
        }
    }
}

TEST_F(FramesFixture, ActionsKeepListsAndModelInStep)
{
    const QString sql = QStringLiteral("SELECT c.name, c.city AS town, SUM(o.amount) AS total, o.status FROM customers c "
                                       "INNER JOIN orders o ON o.customer_id = c.id");
    for (TfrGroup *frame : {group, static_cast<TfrGroup *>(order)}) {
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(testing::Message() << frame->objectName().toStdString() << " seed " << seed);
            // A new statement for each seed, so each run starts with empty grouping and sorting
            // and does not depend on the run before.
            Read(sql);
            Show(frame);
            const bool sorting = frame == order;
            // A second frame of the same kind that is never shown or clicked. It is refilled from
            // the model after each step and serves as the expected result for the frame under
            // test.
            TfrGroup *fresh = sorting ? static_cast<TfrGroup *>(new TfrOrder) : new TfrGroup;
            // The reference frame has no parent, so it is owned here; it is gone at the end of the
            // pass, before the next Read destroys the statement it points to.
            std::unique_ptr<TfrGroup> freshOwner(fresh);
            // The standard fixes the output of mt19937 for a given seed, so a failing seed and
            // step from the trace can be repeated.
            std::mt19937 random(seed);
            int expressions = 0;
            for (int step = 0; step < 40; ++step) {
                QListWidget *left = frame->lbxColumns;
                QListWidget *right = frame->lbxGrouping;
                // 0 adds a column, 1 deletes an entry, 2 moves up, 3 moves down, 4 adds an
                // expression. If the list needed is empty the step changes nothing, but the
                // comparisons below still run.
                const int action = static_cast<int>(random() % 5);
                if (action == 0 && left->count() > 0) {
                    ClickItem(left, static_cast<int>(random() % left->count()));
                    if (random() % 2) {
                        QTest::mouseClick(frame->SpeedButton1, Qt::LeftButton);
                    } else {
                        QTest::keyClick(left, Qt::Key_Insert);
                    }
                } else if (action == 1 && right->count() > 0) {
                    const int row = static_cast<int>(random() % right->count());
                    ClickItem(right, row);
                    // Read before the deletion, because the item is gone afterwards.
                    const bool free = right->item(row)->data(Qt::UserRole).toInt() == TfrGroup::FreeExpression;
                    const int leftBefore = left->count();
                    if (random() % 2) {
                        QTest::mouseClick(frame->SpeedButton2, Qt::LeftButton);
                    } else {
                        QTest::keyClick(right, Qt::Key_Delete);
                    }
                    // A column goes back to the left list, which grows by one; a free expression
                    // has no candidate to return to, so the left count stays.
                    EXPECT_EQ(left->count(), leftBefore + (free ? 0 : 1));
                } else if ((action == 2 || action == 3) && right->count() > 0) {
                    const int row = static_cast<int>(random() % right->count());
                    ClickItem(right, row);
                    // The first row cannot go up and the last cannot go down; with a single entry
                    // both actions are disabled.
                    EXPECT_EQ(frame->actMoveUp->isEnabled(), row > 0);
                    EXPECT_EQ(frame->actMoveDown->isEnabled(), row < right->count() - 1);
                    QToolButton *button = action == 2 ? frame->SpeedButton3 : frame->SpeedButton4;
                    QTest::mouseClick(button, Qt::LeftButton);
                    // Clamped at the ends, where the button is disabled and the entry stays put:
                    // moving row 0 up expects row 0, and moving row 2 of 3 down expects min(3, 2)
                    // = 2.
                    const int to = action == 2 ? std::max(row - 1, 0) : std::min(row + 1, right->count() - 1);
                    EXPECT_TRUE(right->item(to)->isSelected()) << "the moved entry stays selected";
                } else if (action == 4) {
                    // The counter makes each expression text different, so mixed-up entries show
                    // in the text comparison. Typing appends to the field, so it relies on the
                    // previous step having left the field empty.
                    QTest::keyClicks(frame->edExpr, QStringLiteral("LENGTH(c.name) + %1").arg(++expressions));
                    if (random() % 2)
                        QTest::keyClick(frame->edExpr, Qt::Key_Return);
                    else
                        QTest::mouseClick(frame->SpeedButton5, Qt::LeftButton);
                    // Adding an expression consumes the typed text, and with an empty field there
                    // is nothing to add, so the action is disabled again.
                    EXPECT_TRUE(frame->edExpr->text().isEmpty());
                    EXPECT_FALSE(frame->actAddExpr->isEnabled());
                }
                const int modelCount = sorting ? Select->OrderBy.Count() : Select->GroupBy.Count();
                // Stops at the first step where list and model differ, since later steps would
                // only report the consequences.
                ASSERT_EQ(right->count(), modelCount);
                fresh->SetSelect(Select.get());
                fresh->RefreshLists();
                // Indices are compared as well as texts, because equal texts could still refer to
                // different candidates.
                ASSERT_EQ(TfrGroup::ItemIndices(left), TfrGroup::ItemIndices(fresh->lbxColumns)) << "step " << step;
                ASSERT_EQ(TfrGroup::ItemIndices(right), TfrGroup::ItemIndices(fresh->lbxGrouping)) << "step " << step;
                // Every sort on a select-list entry is linked both ways.
                ASSERT_EQ(Texts(left), Texts(fresh->lbxColumns)) << "step " << step;
                ASSERT_EQ(Texts(right), Texts(fresh->lbxGrouping)) << "step " << step;
                // Every sort on a select-list entry is linked both ways.
                for (const auto &entry : Select->OrderBy) {
                    if (entry->SelectItem) {
                        ASSERT_EQ(entry->SelectItem->OrderByItem, entry.get());
                    }
                }
                // The opposite direction: an entry's link must lead to a sort that is still in the
                // list, so deleting a sort has to clear the link too.
                for (const auto &item : Select->SelectList) {
                    if (item->OrderByItem) {
                        ASSERT_GE(Select->OrderBy.IndexOf(item->OrderByItem), 0);
                    }
                }
            }
            // Whatever the frame did, the server takes the statement.
            EXPECT_NO_THROW(Connection->Query(Select->GetSQL() + QStringLiteral(" LIMIT 0")));
        }
    }
}

TEST_F(FramesFixture, DeletingPutsColumnsBackInCandidateOrderAndExpressionsNowhere)
{
    Read(QStringLiteral("SELECT c.name FROM customers c, orders o GROUP BY o.status, c.id, c.name, LEFT(c.city, 1)"));
    Show(group);
    const QStringList leftBefore = Texts(group->lbxColumns);
    EXPECT_EQ(leftBefore, (QStringList{"c.city", "o.id", "o.customer_id", "o.amount", "o.created"}));
    // Deleted in an order that matches neither the grouping nor the candidates, so simply
    // appending to the left list would give a different result from the one expected below.
    for (const QString &text : {QStringLiteral("c.id"), QStringLiteral("o.status"), QStringLiteral("c.name")}) {
        ClickItem(group->lbxGrouping, Find(group->lbxGrouping, text));
        QTest::keyClick(group->lbxGrouping, Qt::Key_Delete);
    }
    // c.name leads because it is a select-list entry; the others follow in FROM order, with
    // o.status between o.amount and o.created.
    EXPECT_EQ(Texts(group->lbxColumns), (QStringList{"c.name", "c.id", "c.city", "o.id", "o.customer_id", "o.amount",
                                                     "o.status", "o.created"}));
    // The three columns are gone, so row 0 is now the expression LEFT(c.city, 1).
    ClickItem(group->lbxGrouping, 0);
    QTest::mouseClick(group->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(group->lbxColumns->count(), 8) << "a free expression goes nowhere";
    EXPECT_EQ(Select->GroupBy.Count(), 0);
    // With the right list empty nothing is selected there, so the actions that need an entry are
    // disabled.
    EXPECT_FALSE(group->actDelColumn->isEnabled());
    EXPECT_FALSE(group->actMoveUp->isEnabled());
    EXPECT_FALSE(group->actMoveDown->isEnabled());
    // Double clicks move items across as well.
    group->lbxColumns->scrollToItem(group->lbxColumns->item(2));
    // The point is worked out once, before the double click: when c.city moves across, row 2 of
    // the left list becomes o.id.
    const QPoint at = group->lbxColumns->visualItemRect(group->lbxColumns->item(2)).center();
    QTest::mouseClick(group->lbxColumns->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(group->lbxColumns->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(group->lbxColumns->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Texts(group->lbxGrouping), (QStringList{"c.city"}));
    ASSERT_EQ(Select->GroupBy.Count(), 1);
    // The new entry refers to the table's own column object and to the FROM item, not just to
    // matching text.
    EXPECT_EQ(Select->GroupBy[0]->Column, Select->FromList[0]->Table->FindColumn("city"));
    EXPECT_EQ(Select->GroupBy[0]->FromItem, Select->FromList[0]);
}

TEST_F(FramesFixture, SortingLinksSelectEntriesAndSetsDirections)
{
    Read(QStringLiteral("SELECT c.name, c.city AS town FROM customers c"));
    Show(order);
    // The list shows the column c.city although the entry has the alias town; the sort written to
    // the model uses the alias.
    ClickItem(order->lbxColumns, Find(order->lbxColumns, "c.city"));
    QTest::mouseClick(order->SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(Select->OrderBy.Count(), 1);
    TOrderByItem *entry = Select->OrderBy[0];
    TSelectListItem *town = Select->SelectList[1];
    EXPECT_EQ(entry->SelectItem, town);
    // The link runs both ways, so a sort can be found from the select-list entry and the entry
    // from the sort.
    EXPECT_EQ(town->OrderByItem, entry);
    EXPECT_EQ(entry->Expression.Column, town->Expression.Column);
    EXPECT_EQ(entry->Expression.Text, "town");
    EXPECT_EQ(entry->Expression.FromItem, Select->FromList[0]);
    EXPECT_FALSE(entry->Descending);

    ClickItem(order->lbxGrouping, 0);
    EXPECT_TRUE(order->actSortDesc->isEnabled());
    QTest::mouseClick(order->SpeedButton7, Qt::LeftButton);
    EXPECT_TRUE(entry->Descending);
    // Sorting by town in descending order puts Rome first, which shows that the direction reaches
    // the written SQL.
    EXPECT_EQ(Run(Select->GetSQL()).first(), "Eve|Rome");
    // The entry is still selected after the first change of direction, so no new click is needed
    // here or for the deletion below.
    QTest::mouseClick(order->SpeedButton6, Qt::LeftButton);
    EXPECT_FALSE(entry->Descending);

    // Deleting the linked sort clears the entry's link (its sort in the Selection grid).
    QTest::keyClick(order->lbxGrouping, Qt::Key_Delete);
    EXPECT_EQ(Select->OrderBy.Count(), 0);
    // town belongs to the select list and is still there after the sort is deleted; the sort entry
    // itself is not read again.
    EXPECT_EQ(town->OrderByItem, nullptr);
    // c.city returns to its candidate position between c.name and c.id, not to the end.
    EXPECT_EQ(Texts(order->lbxColumns), (QStringList{"c.name", "c.city", "c.id"}));
    EXPECT_FALSE(order->actSortAsc->isEnabled());
}

TEST_F(FramesFixture, WrittenStatementReturnsWhatTheFramesShow)
{
    // Without grouping the SUM would cover the whole table; adding c.name on the grouping page
    // turns it into one row per customer.
    Read(QStringLiteral("SELECT c.name, SUM(o.amount) AS total FROM customers c INNER JOIN orders o ON o.customer_id = c.id"));
    Show(group);
    ClickItem(group->lbxColumns, Find(group->lbxColumns, "c.name"));
    QTest::keyClick(group->lbxColumns, Qt::Key_Insert);
    EXPECT_EQ(Texts(group->lbxGrouping), (QStringList{"c.name"}));

    Show(order);
    ClickItem(order->lbxColumns, Find(order->lbxColumns, "total"));
    QTest::keyClick(order->lbxColumns, Qt::Key_Insert);
    ClickItem(order->lbxGrouping, 0);
    QTest::mouseClick(order->SpeedButton7, Qt::LeftButton);
    // Added as the second sort key, after total was set to descending; the new entry leaves the
    // first one's direction alone.
    ClickItem(order->lbxColumns, Find(order->lbxColumns, "c.name"));
    QTest::mouseClick(order->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(Texts(order->lbxGrouping), (QStringList{"total", "c.name"}));

    // Sums per customer, largest first.
    EXPECT_EQ(Run(Select->GetSQL()), (QStringList{"Alice|305.25", "Carol|120.00", "Bob|95.50", "Dan's|70.50"}));

    // Name first: the order follows the list.
    ClickItem(order->lbxGrouping, 1);
    // Moves c.name from row 1 to row 0 and makes it the main key. The names in the result differ,
    // so total no longer affects the row order.
    QTest::mouseClick(order->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(Texts(order->lbxGrouping), (QStringList{"c.name", "total"}));
    EXPECT_EQ(Run(Select->GetSQL()), (QStringList{"Alice|305.25", "Bob|95.50", "Carol|120.00", "Dan's|70.50"}));

    // The statement read back gives the same lists.
    const QString sql = Select->GetSQL();
    // The text was taken out first, because Read destroys the statement it came from.
    Read(sql);
    Show(group);
    EXPECT_EQ(Texts(group->lbxGrouping), (QStringList{"c.name"}));
    Show(order);
    EXPECT_EQ(TfrGroup::ItemIndices(order->lbxGrouping), (QVector<int>{0, 1}));
    // The descending flag belongs to total and moved with it to position 1, and it survives being
    // written and read back.
    EXPECT_TRUE(Select->OrderBy[1]->Descending);
}

TEST_F(FramesFixture, SortingItemDrawsItsDirection)
{
    Read(QStringLiteral("SELECT c.name FROM customers c ORDER BY c.name, c.city DESC"));
    Show(order);
    ASSERT_EQ(Texts(order->lbxGrouping), (QStringList{"c.name", "c.city"}));
    struct DrawCase {
        int Row;
        int Width;
        bool Selected;
        QString Direction;
        // Expected x of the direction word. At width 200, ASC starts at 200 - 36 = 164 and DESC at
        // 200 - 44 = 156. Widths 104 and 96 are the limits where right alignment just meets the
        // end of the text at 60; 97 moves ASC one pixel on, to 61.
        int DirectionLeft;
    };
    // Text width 6 * 8 + 12 = 60; "ASC" 3 * 8 + 12 = 36, "DESC" 44: right-aligned when it fits in
    // the width left after the text, else right after the text.
    for (const DrawCase &c : {DrawCase{0, 200, false, "ASC", 164}, DrawCase{1, 200, true, "DESC", 156},
                              DrawCase{1, 104, false, "DESC", 60}, DrawCase{0, 96, false, "ASC", 60},
                              DrawCase{0, 97, false, "ASC", 61}}) {
        SCOPED_TRACE(c.Width);
        TRecordingCanvas canvas;
        // Rows are 16 high, so row 1 is drawn from y 16 to 32 and its fill is logged as
        // FillRect(0,16,200,32) at width 200.
        order->DrawItem(canvas, c.Row, QRect(0, 16 * c.Row, c.Width, 16), c.Selected);
        const QStringList log = canvas.Log();
        const QString text = order->lbxGrouping->item(c.Row)->text();
        const int fill = log.indexOf(QStringLiteral("FillRect(0,%1,%2,%3)").arg(16 * c.Row).arg(c.Width).arg(16 * c.Row + 16));
        ASSERT_GE(fill, 0);
        // Looks just at the log before the fill, since a brush colour set later would not affect
        // the background.
        EXPECT_TRUE(log.mid(0, fill).contains(c.Selected ? "Brush.Color=clHighlight" : "Brush.Color=clWindow"));
        EXPECT_EQ(log.contains("Font.Color=clHighlightText"), c.Selected);
        // Skips the first drawing call, the fill, and expects exactly two texts after it; for row
        // 1 at width 200 these are 'c.city' at 2,16 and 'DESC' at 156,16.
        EXPECT_EQ(canvas.Drawing().mid(1), (QStringList{QStringLiteral("TextOut(2,%1,'%2')").arg(16 * c.Row).arg(text),
                                                        QStringLiteral("TextOut(%1,%2,'%3')")
                                                            .arg(c.DirectionLeft)
                                                            .arg(16 * c.Row)
                                                            .arg(c.Direction)}));
        EXPECT_LT(log.indexOf("Brush.Style=bsClear"), log.indexOf(QRegularExpression("TextOut.*")))
            << "the text is drawn without filling again";
    }
}

TEST_F(FramesFixture, LayoutSharesTheWidthBetweenTheLists)
{
    Read(QStringLiteral("SELECT c.name FROM customers c"));
    Show(order);
    for (int width : {500, 900}) {
        SCOPED_TRACE(width);
        window.resize(width, 600);
        QApplication::processEvents();
        const QRect left = order->lbxColumns->geometry();
        const QRect right = order->lbxGrouping->geometry();
        // An odd remaining width cannot be halved evenly, so a difference of one pixel is allowed.
        EXPECT_LE(std::abs(left.width() - right.width()), 1);
        for (QToolButton *button : {order->SpeedButton1, order->SpeedButton2}) {
            // QRect's right() is the last pixel inside the rectangle, so a strict comparison means
            // the buttons and lists do not overlap.
            EXPECT_GT(button->geometry().left(), left.right());
            EXPECT_LT(button->geometry().right(), right.left());
        }
        for (QToolButton *button : {order->SpeedButton3, order->SpeedButton4, order->SpeedButton6, order->SpeedButton7})
            EXPECT_GT(button->geometry().left(), right.right());
        EXPECT_GT(order->edExpr->geometry().top(), right.bottom());
        EXPECT_EQ(order->edExpr->geometry().left(), right.left());
        EXPECT_GT(order->SpeedButton5->geometry().left(), order->edExpr->geometry().right());
        // Put another way, Label4's right edge lies at or beyond the right edge of the list.
        EXPECT_GT(order->Label4->geometry().left(), right.right() - order->Label4->width());
    }
    EXPECT_EQ(order->actAddColumn->toolTip(), "Add grouping column");
    EXPECT_EQ(order->actAddColumn->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(order->actDelColumn->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(order->Label3->text(), "&Sorted By");
}

TEST_F(FramesFixture, ShortcutsStayInTheirFrame)
{
    Read(QStringLiteral("SELECT c.name, c.city FROM customers c ORDER BY c.name"));
    Show(order);
    ClickItem(order->lbxGrouping, 0);
    // Both lists now have a selected item, so Delete and Insert would have something to act on if
    // they reached the frame.
    ClickItem(order->lbxColumns, 0);
    // Another page is shown and the model is replaced: the hidden sorting frame is handed the new
    // model but keeps the lists and candidates of the old one until its page is shown again.
    delete group;
    // Makes Read pass over the deleted frame.
    group = nullptr;
    auto *criteria = new QWidget;
    pages->insertTab(0, criteria, QStringLiteral("Criteria"));
    pages->setCurrentWidget(criteria);
    Read(QStringLiteral("SELECT o.id, o.status FROM orders o ORDER BY o.id"));
    elsewhere->setFocus();
    // Without the focus here the key presses below would prove nothing, so the test stops if it is
    // missing.
    ASSERT_TRUE(elsewhere->hasFocus());
    QTest::keyClick(elsewhere, Qt::Key_Delete);
    QTest::keyClick(elsewhere, Qt::Key_Insert);
    // The list still shows the old statement's c.name, while the model already holds the new sort
    // on o.id.
    EXPECT_EQ(Texts(order->lbxGrouping), (QStringList{"c.name"}));
    EXPECT_EQ(Select->OrderBy.Count(), 1);
    // Not even when triggered directly: the hidden frame's candidates are stale.
    order->actDelColumn->trigger();
    order->actAddColumn->trigger();
    EXPECT_EQ(Select->OrderBy.Count(), 1);

    // On its shown page, refreshed, the frame's keys work again.
    Show(order);
    EXPECT_EQ(Texts(order->lbxGrouping), (QStringList{"o.id"}));
    ClickItem(order->lbxGrouping, 0);
    QTest::keyClick(order->lbxGrouping, Qt::Key_Delete);
    EXPECT_EQ(Select->OrderBy.Count(), 0);
    // After the deletion o.id is back at row 0, so row 1 is o.status, the second select-list
    // entry.
    ClickItem(order->lbxColumns, 1);
    QTest::keyClick(order->lbxColumns, Qt::Key_Insert);
    ASSERT_EQ(Select->OrderBy.Count(), 1);
    EXPECT_EQ(Select->OrderBy[0]->SelectItem, Select->SelectList[1]);
}

} // namespace
