// The Joins grid offscreen on statements of the MariaDB test server: rows of joins read from text,
// their painting on the recording canvas and on screen, editing the fields and the operator,
// Ctrl+Delete, and the outer joins set with the "Unmatched" boxes, run on the server.

#include "JoinsGrid.h"
#include "ModelGridFixture.h"
#include "RecordingCanvas.h"

#include <QImage>

namespace {

struct JoinsFixture : ModelGridFixture<TJoinsGrid> {
    int JoinsChanged = 0;
    QVector<TCriterion *> Removed;

    JoinsFixture()
    {
        Grid->OnJoinsChanged = [this] { ++JoinsChanged; };
        Grid->OnRemoveJoin = [this](TCriterion *join) { Removed << join; };
    }

    QStringList RowTexts(int row) const
    {
        return {Grid->CellText(0, row), Grid->CellText(2, row), Grid->CellText(3, row)};
    }

    // A double click as the window system gives it: the first press makes the cell current.
    void DoubleClick(int col, int row)
    {
        Click(col, row);
        QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, CellCenter(col, row));
    }

    QImage BoxImage(int col, int row)
    {
        return View->viewport()->grab(View->CellRect(col, row)).toImage();
    }
};

TEST_F(JoinsFixture, RowsOfJoinsReadFromText)
{
    Read(QStringLiteral("SELECT c.name, o.id FROM customers c LEFT OUTER JOIN orders o ON o.customer_id = c.id, "
                        "pairs p WHERE p.a = c.id"));
    ASSERT_EQ(View->RowCount(), 4);
    EXPECT_EQ(RowTexts(1), (QStringList{"o.customer_id", "=", "c.id"}));
    EXPECT_EQ(RowTexts(2), (QStringList{"p.a", "=", "c.id"}));
    EXPECT_EQ(RowTexts(3), (QStringList{"", "", ""}));
    // The ON join's later entry is orders, the box beside orders' field says LEFT.
    EXPECT_EQ(Grid->TickedBox(Grid->JoinAt(1)), TJoinsGrid::LeftBoxCol);
    EXPECT_EQ(Grid->TickedBox(Grid->JoinAt(2)), 0);

    TRecordingCanvas canvas;
    View->PaintCells(canvas);
    const QStringList log = canvas.Log();
    const QStringList headers{"Field", "Unmatched", "Operator", "Field", "Unmatched"};
    for (int col = 0; col < 5; ++col) {
        const QRect cell = View->CellRect(col, 0);
        EXPECT_TRUE(log.contains(QStringLiteral("TextOut(%1,%2,'%3')").arg(cell.left() + 5).arg(cell.top() + 1).arg(headers[col])));
    }
    const QRect field = View->CellRect(0, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("TextOut(%1,%2,'o.customer_id')").arg(field.left() + 1).arg(field.top() + 1)));
    // Each box of a join row is made flat by a frame in the grid's colour, 2 wide, not filled.
    const QRect cell = View->CellRect(TJoinsGrid::RightBoxCol, 2);
    const int side = cell.height() - 1;
    const int left = cell.left() + (cell.width() - side) / 2;
    const QString flat = QStringLiteral("Polygon(%1,%2;%3,%2;%3,%4;%1,%4)")
                             .arg(left + 1)
                             .arg(cell.top() + 1)
                             .arg(left + side)
                             .arg(cell.top() + side);
    const int at = log.indexOf(flat);
    ASSERT_GE(at, 3) << log.join('\n').toStdString();
    EXPECT_TRUE(log.mid(at - 3, 3).contains("Pen.Width=2"));
    EXPECT_TRUE(log.mid(at - 3, 3).contains("Brush.Style=bsClear"));
    EXPECT_TRUE(log.mid(at - 3, 3).contains("Pen.Color=clWindow"));
    EXPECT_EQ(canvas.Drawing().filter("Polygon(").size(), 4) << "two boxes on each join row, none on the last";

    // On screen the ticked box differs from the others, which look alike.
    EXPECT_NE(BoxImage(1, 1), BoxImage(4, 1));
    EXPECT_EQ(BoxImage(1, 2), BoxImage(4, 2));
    EXPECT_EQ(BoxImage(1, 2), BoxImage(4, 1));
}

TEST_F(JoinsFixture, EditingFieldsAndOperators)
{
    Read(QStringLiteral("SELECT c.name, p.b FROM customers c, pairs p"));
    ASSERT_EQ(View->RowCount(), 2);
    EXPECT_EQ(OpenList(0, 1), (QStringList{"c.id", "c.name", "c.city", "p.a", "p.b"}));
    EXPECT_EQ(OpenList(2, 1), (QStringList{"=", "<>", "<", ">", "<=", ">="}));
    EXPECT_EQ(Edit(1, 1), nullptr) << "the boxes are not edited as text";
    EXPECT_EQ(Edit(4, 1), nullptr);

    // Fields picked on the last row make a hidden join under the WHERE root.
    Pick(0, 1, "c.id");
    ASSERT_EQ(Select->JoinCriteria.size(), 1);
    TCriterion *join = Select->JoinCriteria[0];
    EXPECT_TRUE(join->Hidden);
    ASSERT_NE(Select->Where, nullptr);
    EXPECT_EQ(Select->Where->Children.IndexOf(join), 0);
    EXPECT_EQ(View->RowCount(), 3);
    Pick(3, 1, "p.a");
    EXPECT_EQ(RowTexts(1), (QStringList{"c.id", "=", "p.a"}));
    EXPECT_EQ(Rows(), (QStringList{"Alice|2", "Bob|2", "Carol|1", "Dan's|8", "Eve|5"}));
    const int changes = JoinsChanged;
    // Picking another field moves the join (the window redraws its line then).
    Pick(3, 1, "p.b");
    EXPECT_GT(JoinsChanged, changes);
    EXPECT_EQ(join->Right.Column->Name, "b");
    Pick(2, 1, "<>");
    EXPECT_EQ(join->Operator, "<>");
    EXPECT_TRUE(SQL().endsWith("WHERE\r\n  c.id <> p.b")) << SQL().toStdString();
    EXPECT_EQ(Rows().size(), 5 * 5 - 4);

    // Typed text replaces a field.
    Type(3, 1, "p.b + 1");
    EXPECT_EQ(join->Right.Column, nullptr);
    Type(2, 1, "=");
    EXPECT_EQ(RowTexts(1), (QStringList{"c.id", "=", "p.b + 1"}));
    EXPECT_EQ(Rows(), (QStringList{"Alice|1", "Carol|2", "Carol|2"}));
    // An empty text on the last row makes nothing.
    Type(0, 2, "");
    EXPECT_EQ(Select->JoinCriteria.size(), 1);
}

TEST_F(JoinsFixture, CtrlDeleteRemovesTheJoin)
{
    Read(QStringLiteral("SELECT c.name FROM customers c, orders o, pairs p WHERE o.customer_id = c.id AND p.a = c.id"));
    ASSERT_EQ(View->RowCount(), 4);
    TCriterion *first = Grid->JoinAt(1);
    TCriterion *second = Grid->JoinAt(2);
    Click(2, 2);
    QTest::keyClick(View, Qt::Key_Delete);
    EXPECT_EQ(Select->JoinCriteria.size(), 2) << "Delete alone removes nothing";
    ASSERT_NE(Edit(2, 2), nullptr);
    QTest::keyClick(View->Editor(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Removed, QVector<TCriterion *>{second});
    EXPECT_EQ(Select->JoinCriteria, QVector<TCriterion *>{first});
    EXPECT_EQ(View->RowCount(), 3);
    EXPECT_EQ(View->Row(), 1) << "the row above becomes current when the last join goes";
    EXPECT_FALSE(View->EditorMode());
    QTest::keyClick(View, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(Select->JoinCriteria.isEmpty());
    EXPECT_EQ(View->Row(), 1);
    QTest::keyClick(View, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Removed.size(), 2) << "nothing to delete on the empty row";
}

// customers c and orders o joined on o.customer_id = c.id, in either FROM order; each box toggled
// on, checked on the server, and toggled off again.
TEST_F(JoinsFixture, OuterJoinsFromTheBoxes)
{
    const QString eve = QStringLiteral("Eve|NULL");
    const QString orphan = QStringLiteral("NULL|14");
    struct Case {
        const char *From;
        int Box;
        const char *Keywords;
        QString Unmatched;
    } cases[] = {
        // The box beside orders' field: orders may have no match, customers are all kept.
        {"customers c, orders o", TJoinsGrid::LeftBoxCol, "customers c LEFT OUTER JOIN\r\n  orders o ON", eve},
        {"orders o, customers c", TJoinsGrid::LeftBoxCol, "orders o RIGHT OUTER JOIN\r\n  customers c ON", eve},
        // The box beside customers' field: every order is kept.
        {"customers c, orders o", TJoinsGrid::RightBoxCol, "customers c RIGHT OUTER JOIN\r\n  orders o ON", orphan},
        {"orders o, customers c", TJoinsGrid::RightBoxCol, "orders o LEFT OUTER JOIN\r\n  customers c ON", orphan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.From + std::string(" box ") + std::to_string(c.Box));
        Read(QStringLiteral("SELECT c.name, o.id FROM %1 WHERE o.customer_id = c.id").arg(c.From));
        const QString original = SQL();
        const QStringList inner = Rows();
        ASSERT_EQ(inner.size(), 6);
        ASSERT_FALSE(inner.contains(eve) || inner.contains(orphan));

        DoubleClick(c.Box, 1);
        EXPECT_EQ(Grid->TickedBox(Grid->JoinAt(1)), c.Box);
        EXPECT_TRUE(SQL().contains(c.Keywords)) << SQL().toStdString();
        EXPECT_TRUE(SQL().contains(" ON o.customer_id = c.id")) << SQL().toStdString();
        EXPECT_FALSE(SQL().contains("WHERE")) << "the condition went into ON";
        const QStringList outer = Rows();
        EXPECT_EQ(outer, QStringList(inner) << c.Unmatched);

        // The other box takes over; then the same box twice gives the original back.
        const int other = c.Box == TJoinsGrid::LeftBoxCol ? TJoinsGrid::RightBoxCol : TJoinsGrid::LeftBoxCol;
        DoubleClick(other, 1);
        EXPECT_EQ(Grid->TickedBox(Grid->JoinAt(1)), other);
        EXPECT_NE(Rows(), outer);
        DoubleClick(other, 1);
        EXPECT_EQ(Grid->TickedBox(Grid->JoinAt(1)), 0);
        EXPECT_EQ(SQL(), original);
        EXPECT_EQ(Rows(), inner);
    }

    // A join read with an outer join shows its box; clearing it leaves an inner join on its ON.
    Read(QStringLiteral("SELECT c.name, o.id FROM customers c LEFT OUTER JOIN orders o ON o.customer_id = c.id"));
    EXPECT_EQ(Grid->TickedBox(Grid->JoinAt(1)), TJoinsGrid::LeftBoxCol);
    DoubleClick(TJoinsGrid::LeftBoxCol, 1);
    EXPECT_TRUE(SQL().contains("customers c INNER JOIN\r\n  orders o ON o.customer_id = c.id")) << SQL().toStdString();
    EXPECT_EQ(Rows().size(), 6);

    // A join that has an ON condition of its own gets the moved condition with AND.
    Read(QStringLiteral("SELECT c.name, o.id FROM customers c INNER JOIN orders o ON o.amount > 50 "
                        "WHERE o.customer_id = c.id"));
    ASSERT_EQ(Select->JoinCriteria.size(), 2);
    const int row = Grid->CellText(0, 1) == "o.customer_id" ? 1 : 2;
    DoubleClick(TJoinsGrid::LeftBoxCol, row);
    EXPECT_TRUE(SQL().contains("ON o.amount > 50 AND o.customer_id = c.id")) << SQL().toStdString();
    EXPECT_EQ(Rows(), (QStringList{"Alice|16", "Bob|11", "Carol|13", "Dan's|15", eve}));
    DoubleClick(TJoinsGrid::LeftBoxCol, row);
    EXPECT_TRUE(SQL().contains("INNER JOIN\r\n  orders o ON o.amount > 50\r\nWHERE")) << SQL().toStdString();
    EXPECT_EQ(Rows().size(), 4);

    // Nothing happens on the empty last row.
    DoubleClick(TJoinsGrid::LeftBoxCol, View->RowCount() - 1);
}

} // namespace
