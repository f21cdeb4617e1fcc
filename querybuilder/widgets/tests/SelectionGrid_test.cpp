// The Selection grid offscreen on statements of the MariaDB test server: its cells, which cells
// may be edited, its pick lists, a sequence of edits with the written statement run after each,
// and rows reordered by dragging.

#include "ModelGridFixture.h"
#include "RecordingCanvas.h"
#include "SelectionGrid.h"

#include <QLineEdit>

namespace {

// Each test gets a new fixture, so the counter starts at 0. The edit sequence only asks that it
// ends above 0, so the number of calls one edit makes is left open.
struct SelectionFixture : ModelGridFixture<TSelectionGrid> {
    int ColumnsChanged = 0;

    SelectionFixture()
    {
        Grid->OnColumnsChanged = [this] { ++ColumnsChanged; };
    }

    // Asks the grid for the texts rather than the painted view, one for each column of the view,
    // so a row can be compared as a whole. The empty last row gives empty texts.
    QStringList RowTexts(int row) const
    {
        QStringList texts;
        for (int col = 0; col < View->ColCount(); ++col)
            texts << Grid->CellText(col, row);
        return texts;
    }

    // The names the result's columns should have, in the grid's order: the alias, else the column;
    // an aggregate without alias is named by the server ("" here matches any name).
    void ExpectResultInGridOrder()
    {
        const platform::MySqlResult result = Run();
        // One entry must give one result column, so this helper suits only lists without a star:
        // "c.*" is one entry but three columns. A failed ASSERT leaves this function, not the
        // calling test, and keeps the index below in range.
        ASSERT_EQ(result.FieldNames.size(), Select->SelectList.Count()) << SQL().toStdString();
        for (int row = 1; row <= Select->SelectList.Count(); ++row) {
            // Row 0 holds the headers, so entries start at row 1 and grid row r belongs to
            // FieldNames[r - 1].
            const TSelectListItem *item = Grid->SelectItemOfRow(row);
            QString expected = item->Alias;
            if (expected.isEmpty() && item->Expression.Aggregate.isEmpty())
                expected = item->Expression.Text;
            if (!expected.isEmpty()) {
                EXPECT_EQ(result.FieldNames[row - 1], expected) << "row " << row << "\n" << SQL().toStdString();
            }
        }
    }
};

TEST_F(SelectionFixture, CellsHeadersAndWhichCellsEdit)
{
    Read(QStringLiteral("SELECT c.*, c.name, c.city AS town, 'x' AS lit FROM customers c ORDER BY c.name DESC"));
    // One header row, four entries and the empty last row: 1 + 4 + 1 = 6.
    ASSERT_EQ(View->RowCount(), 6);
    EXPECT_EQ(RowTexts(1), (QStringList{"*", "", "c", "", "", ""}));
    // Sort Order shows the place in ORDER BY counted from 1. Entries without a sort leave both
    // sort cells empty.
    EXPECT_EQ(RowTexts(2), (QStringList{"name", "", "c", "", "DESC", "1"}));
    EXPECT_EQ(RowTexts(3), (QStringList{"city", "town", "c", "", "", ""}));
    EXPECT_EQ(RowTexts(4), (QStringList{"'x'", "lit", "", "", "", ""}));
    EXPECT_EQ(RowTexts(5), QStringList(6, QString()));

    // Headers at 5, 1 and cells at 1, 1 from their cell's corner.
    TRecordingCanvas canvas;
    // The canvas records the drawing calls as text. The expected positions below come from
    // CellRect, so other column widths or row heights do not break the test, but another text
    // offset does.
    View->PaintCells(canvas);
    const QStringList drawn = canvas.Drawing();
    const QStringList headers{"Column", "Alias", "Table", "Summary", "Sort Type", "Sort Order"};
    for (int col = 0; col < 6; ++col) {
        const QRect cell = View->CellRect(col, 0);
        EXPECT_TRUE(drawn.contains(QStringLiteral("TextOut(%1,%2,'%3')").arg(cell.left() + 5).arg(cell.top() + 1).arg(headers[col])))
            << headers[col].toStdString();
    }
    const QRect town = View->CellRect(1, 3);
    EXPECT_TRUE(drawn.contains(QStringLiteral("TextOut(%1,%2,'town')").arg(town.left() + 1).arg(town.top() + 1)));

    // Which cells open an editor: row 1 is a table's star, row 2 a sorted column, row 3 an
    // unsorted one, row 4 free text, row 5 the empty last row.
    struct Case {
        // Col counts in the order of the headers above, from 0 for Column to 5 for Sort Order.
        // Sort Order opens only where the row already has a sort, hence (5, 2) but not (5, 3).
        int Col, Row;
        bool Edits;
    } cases[] = {
        {0, 1, true},  {1, 1, true},  {2, 1, false}, {3, 1, false}, {4, 1, false}, {5, 1, false},
        {0, 2, true},  {2, 2, false}, {3, 2, true},  {4, 2, true},  {5, 2, true},
        {4, 3, true},  {5, 3, false}, {3, 4, true},  {5, 4, false},
        {0, 5, true},  {1, 5, false}, {3, 5, false}, {4, 5, false},
    };
    for (const Case &c : cases) {
        // Closes the editor of the previous case, so that an editor still open cannot be mistaken
        // for one opened by this cell.
        View->CancelEditor();
        EXPECT_EQ(Edit(c.Col, c.Row) != nullptr, c.Edits) << "col " << c.Col << " row " << c.Row;
    }

    // A star without a table may be summarised (COUNT(*)).
    Read(QStringLiteral("SELECT * FROM customers"));
    EXPECT_NE(Edit(3, 1), nullptr);
    // The missing table opens only the summary; a star still has no sort type to edit.
    EXPECT_EQ(Edit(4, 1), nullptr);
}

TEST_F(SelectionFixture, PickLists)
{
    Read(QStringLiteral("SELECT c.name FROM customers c, orders o"));
    // Tables come in FROM order, each with its star before its columns: 1 + 3 for c and 1 + 5 for
    // o, ten in all.
    const QStringList columns{"c.*", "c.id", "c.name", "c.city", "o.*", "o.id", "o.customer_id", "o.amount", "o.status",
                              "o.created"};
    EXPECT_EQ(OpenList(0, 1), QStringList{"*"} + columns) << "one entry: the star is offered on row 1";
    EXPECT_EQ(OpenList(0, 2), columns) << "never on another row";
    EXPECT_EQ(OpenList(3, 1), (QStringList{"None", "AVG", "COUNT", "MAX", "MIN", "SUM"}));
    EXPECT_EQ(OpenList(4, 1), (QStringList{"Not Sorted", "ASC", "DESC"}));

    // With one entry, row 2 is the empty last row, so this pick appends an entry instead of
    // replacing one. That second entry is what takes the plain star off row 1's list.
    Pick(0, 2, QStringLiteral("o.amount"));
    EXPECT_EQ(Select->SelectList.Count(), 2);
    EXPECT_EQ(OpenList(0, 1), columns) << "two entries: no star";

    // The star picked on row 1 replaces the column.
    Read(QStringLiteral("SELECT c.name FROM customers c"));
    // The statement was read afresh to get back to one entry, as the plain star is offered only
    // then.
    Pick(0, 1, QStringLiteral("*"));
    EXPECT_EQ(SQL(), QStringLiteral("SELECT\r\n  *\r\nFROM\r\n  customers c"));
    EXPECT_EQ(Run().FieldNames, (QStringList{"id", "name", "city"}));
}

TEST_F(SelectionFixture, EditsChangeTheStatement)
{
    Read(QStringLiteral("SELECT c.name, c.city FROM customers c"));
    // Do makes one edit, Messages are the prompts it must raise in their order, and Check looks at
    // the model and the cells afterwards.
    struct Step {
        const char *What;
        std::function<void()> Do;
        QStringList Messages;
        std::function<void()> Check;
    };
    const QString noSuchSort = QStringLiteral("Invalid sort order.");
    // The order of the steps matters: each starts from the statement the one before it left. The
    // refused "total", for instance, must leave the SUM typed in the first step.
    const Step steps[] = {
        {"sum is stored upper case", [&] { Type(3, 1, "sum"); }, {},
         [&] { EXPECT_EQ(Grid->SelectItemOfRow(1)->Expression.Aggregate, "SUM"); }},
        {"an unknown summary is refused", [&] { Type(3, 1, "total"); }, {"Invalid summary function."},
         [&] { EXPECT_EQ(Grid->CellText(3, 1), "SUM"); }},
        {"None clears the summary", [&] { Pick(3, 1, "None"); }, {},
         [&] { EXPECT_EQ(Grid->SelectItemOfRow(1)->Expression.Aggregate, ""); }},
        {"ASC sorts", [&] { Pick(4, 2, "ASC"); }, {},
         [&] {
             // Guards the index below; a failed ASSERT inside a lambda leaves only the lambda, and
             // the sequence goes on.
             ASSERT_EQ(Select->OrderBy.Count(), 1);
             // The link runs both ways: the ORDER BY entry knows its select entry, and the select
             // entry its ORDER BY entry. Both sides must change together.
             EXPECT_EQ(Select->OrderBy[0]->SelectItem, Grid->SelectItemOfRow(2));
             EXPECT_EQ(Grid->SelectItemOfRow(2)->OrderByItem, Select->OrderBy[0]);
             EXPECT_EQ(Grid->CellText(5, 2), "1");
             // ASC is the default order in SQL and is not written out, although the cell shows it.
             EXPECT_TRUE(SQL().endsWith("ORDER BY\r\n  c.city")) << SQL().toStdString();
         }},
        {"DESC typed sorts second", [&] { Type(4, 1, "desc"); }, {},
         [&] {
             // Typed in lower case and shown in upper case. A new sort goes behind those already
             // there, so it gets order 2.
             EXPECT_EQ(Grid->CellText(4, 1), "DESC");
             EXPECT_EQ(Grid->CellText(5, 1), "2");
             EXPECT_TRUE(SQL().endsWith("ORDER BY\r\n  c.city,\r\n  c.name DESC")) << SQL().toStdString();
         }},
        {"moved to the front", [&] { Type(5, 1, "1"); }, {},
         [&] {
             // Moving the second sort to place 1 pushes the other down: c.name goes from 2 to 1
             // and c.city from 1 to 2. With two sorts, 1 and 2 are the only orders accepted, which
             // the next steps test from both sides.
             EXPECT_EQ(Grid->CellText(5, 1), "1");
             EXPECT_EQ(Grid->CellText(5, 2), "2");
             EXPECT_TRUE(SQL().endsWith("ORDER BY\r\n  c.name DESC,\r\n  c.city")) << SQL().toStdString();
             // The server confirms the new order: c.name DESC now sorts first, so the first cell
             // of the first row is the last name in the alphabet.
             EXPECT_EQ(Run().Rows.first().first().value_or(QString()), "Eve");
         }},
        {"order 0", [&] { Type(5, 1, "0"); }, {noSuchSort}, [&] { EXPECT_EQ(Grid->CellText(5, 1), "1"); }},
        {"order beyond the last", [&] { Type(5, 1, "3"); }, {noSuchSort}, [&] { EXPECT_EQ(Grid->CellText(5, 1), "1"); }},
        {"order not a number", [&] { Type(5, 2, "x"); }, {noSuchSort}, [&] { EXPECT_EQ(Grid->CellText(5, 2), "2"); }},
        {"a bad sort type is refused silently", [&] { Type(4, 2, "up"); }, {},
         [&] { EXPECT_EQ(Grid->CellText(4, 2), "ASC"); }},
        {"an alias that names another entry", [&] { Type(1, 2, "NAME"); }, {"Alias NAME already exists."},
         [&] { EXPECT_EQ(Grid->SelectItemOfRow(2)->Alias, ""); }},
        {"a new alias", [&] { Type(1, 2, "town"); }, {},
         [&] {
             EXPECT_EQ(Grid->SelectItemOfRow(2)->Alias, "town");
             EXPECT_EQ(Select->OrderBy[1]->Expression.Text, "town") << "the sort follows the alias";
         }},
        {"the same alias in other letters", [&] { Type(1, 1, "Town"); }, {"Alias Town already exists."},
         [&] { EXPECT_EQ(Grid->SelectItemOfRow(1)->Alias, ""); }},
        {"clearing an alias", [&] { Type(1, 2, ""); }, {},
         [&] {
             EXPECT_EQ(Grid->SelectItemOfRow(2)->Alias, "");
             // Without an alias the sort's text falls back to the bare column name, without its
             // table.
             EXPECT_EQ(Select->OrderBy[1]->Expression.Text, "city");
         }},
        {"Not Sorted drops the sort", [&] { Pick(4, 2, "Not Sorted"); }, {},
         [&] {
             // Only the sort on c.name is left, and the select entry has let go of the sort that
             // was removed.
             EXPECT_EQ(Select->OrderBy.Count(), 1);
             EXPECT_EQ(Grid->SelectItemOfRow(2)->OrderByItem, nullptr);
             EXPECT_EQ(Grid->CellText(5, 2), "");
         }},
        {"a column picked on the last row", [&] { Pick(0, 3, "c.id"); }, {},
         [&] {
             // Row 3 was the empty last row. It became an entry and a new empty row follows: 1 + 3
             // + 1 = 5.
             EXPECT_EQ(View->RowCount(), 5);
             EXPECT_EQ(Grid->CellText(0, 3), "id");
             EXPECT_EQ(Grid->CellText(2, 3), "c");
         }},
        {"free text on the last row", [&] { Type(0, 4, "1 + 1"); }, {},
         [&] {
             EXPECT_EQ(View->RowCount(), 6);
             // Free text names no column, so the entry is given a made-up alias.
             EXPECT_EQ(Grid->CellText(1, 4), "Expr");
         }},
        {"text over a sorted column", [&] { Type(0, 1, "UPPER(c.name)"); }, {},
         [&] {
             const TSelectListItem *item = Grid->SelectItemOfRow(1);
             // Replacing a column by an expression drops everything tied to the column: its link,
             // its sort and its table cell. The alias becomes Expr_1 because row 4 already holds
             // Expr.
             EXPECT_EQ(item->Expression.Column, nullptr);
             EXPECT_EQ(item->OrderByItem, nullptr);
             EXPECT_EQ(Select->OrderBy.Count(), 0);
             EXPECT_EQ(item->Alias, "Expr_1");
             EXPECT_EQ(Grid->CellText(2, 1), "");
         }},
        {"Delete removes the row", [&] {
             // The editor is closed before the click and again after it, so that the Delete key
             // goes to the view and not into an editor's text.
             View->CancelEditor();
             Click(1, 2);
             View->CancelEditor();
             QTest::keyClick(View, Qt::Key_Delete);
         },
         {},
         [&] {
             // The entries below move up, so "id" from row 3 is now in row 2.
             EXPECT_EQ(View->RowCount(), 5);
             EXPECT_EQ(Grid->CellText(0, 2), "id");
         }},
        {"Ctrl+Delete also while editing", [&] {
             ASSERT_NE(Edit(1, 2), nullptr);
             // Sent to the editor itself, which has to let this key combination through to the
             // grid.
             QTest::keyClick(View->Editor(), Qt::Key_Delete, Qt::ControlModifier);
         },
         {},
         [&] {
             EXPECT_EQ(View->RowCount(), 4);
             EXPECT_EQ(Grid->CellText(0, 2), "1 + 1");
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.What);
        // Messages pile up over the whole sequence; remembering the count lets mid() pick out
        // those of this step.
        const qsizetype asked = Prompts.Messages().size();
        // The answers are queued before the edit, one for each expected message, since a prompt
        // wants its answer while the edit is still running.
        for (qsizetype i = 0; i < step.Messages.size(); ++i)
            Prompts << mrOk;
        step.Do();
        // A refused text may leave its editor open, so it is closed before the cells are checked.
        View->CancelEditor();
        EXPECT_EQ(Prompts.Messages().mid(asked), step.Messages);
        step.Check();
        // Runs after refused edits too: they must leave a statement the server still accepts.
        ExpectResultInGridOrder();
    }
    EXPECT_GT(ColumnsChanged, 0);
    // After both deletions the UPPER expression and "1 + 1" remain, under their made-up aliases.
    EXPECT_EQ(Run().FieldNames, (QStringList{"Expr_1", "Expr"}));
}

TEST_F(SelectionFixture, DraggingARowReordersTheColumns)
{
    Read(QStringLiteral("SELECT c.id, c.name, c.city FROM customers c"));
    QWidget *viewport = View->viewport();
    // The drag starts on row 3, the city column.
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCenter(2, 3));
    QTest::mouseMove(viewport, CellCenter(2, 2));
    // Built by hand so that it reports the left button as held. sendEvent delivers it before
    // returning, so Dragging() can be tested at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(CellCenter(2, 1)), viewport->mapToGlobal(QPointF(CellCenter(2, 1))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    ASSERT_TRUE(View->Dragging());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCenter(2, 1));
    EXPECT_EQ(View->Row(), 1) << "the target row becomes current";
    // The row is moved, not swapped: id, name, city becomes city, id, name, where a swap would
    // give city, name, id.
    EXPECT_EQ(Run().FieldNames, (QStringList{"city", "id", "name"}));

    // Onto the empty last row or the row itself: refused.
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCenter(2, 1));
    // Three entries fill rows 1 to 3, so row 4 is the empty last one.
    QMouseEvent away(QEvent::MouseMove, QPointF(CellCenter(2, 4)), viewport->mapToGlobal(QPointF(CellCenter(2, 4))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &away);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCenter(2, 4));
    EXPECT_EQ(Run().FieldNames, (QStringList{"city", "id", "name"}));
}

} // namespace
