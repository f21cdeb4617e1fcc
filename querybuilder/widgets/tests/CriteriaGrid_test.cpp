// The criteria grid as a user meets it: the real grid offscreen, on statements read from the
// MariaDB test server, edited with clicks and keys; the written statement is run on the server.
// Painting is checked on the recording canvas, whose fixed metrics make the layout exact.

#include "CriteriaGrid.h"
#include "MyMetaData.h"
#include "RecordingCanvas.h"
#include "SQLParser.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>


namespace {

struct GridFixture : ServerWidgetFixture {
    std::unique_ptr<TSelect> Select;
    QWidget window;
    TCriteriaGrid *grid = new TCriteriaGrid(&window);
    QLineEdit *elsewhere = new QLineEdit(&window);

    GridFixture()
    {
        window.resize(600, 400);
        grid->setGeometry(0, 0, 580, 340);
        elsewhere->setGeometry(0, 350, 200, 24);
        grid->SetOnNewRoot([this] {
            auto root = std::make_unique<TCriterion>();
            root->Kind = TCriterion::KindAnd;
            root->Hidden = true;
            TCriterion *made = root.get();
            Select->SetWhere(std::move(root));
            return made;
        });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void Read(const QString &sql)
    {
        Select = std::make_unique<TSelect>(&MetaData);
        ReadSelect(sql, *Select);
        grid->SetSelect(Select.get());
        grid->SetRoot(Select->Where.get());
    }

    QStringList Run(const QString &sql)
    {
        QStringList rows;
        for (const platform::MySqlRow &row : Connection->Query(sql).Rows) {
            QStringList fields;
            for (const auto &field : row)
                fields << field.value_or(QStringLiteral("NULL"));
            rows << fields.join(QLatin1Char('|'));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QPoint CellCenter(int col, int row) const { return grid->CellRect(col, row).center(); }

    // Clicks a condition cell until its editor shows (the first click makes it current).
    TInplaceEditCriterion *EditByClick(int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, row));
        if (!grid->EditorMode())
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, row));
        TInplaceEditCriterion *editor = grid->CriterionEditor();
        EXPECT_TRUE(editor && editor->isVisible()) << "no editor on row " << row;
        return editor;
    }

    // Opens the part's list, picks the first item that begins with prefix, and takes it.
    void Pick(TInplaceEditCriterion *editor, const QString &prefix)
    {
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(editor->ListVisible());
        QTest::keyClicks(editor, prefix);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_FALSE(editor->ListVisible());
    }

    QStringList OpenList(TInplaceEditCriterion *editor)
    {
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(editor->ListVisible());
        const QStringList items = editor->ActiveList() ? Texts(editor->ActiveList()) : QStringList();
        QTest::keyClick(editor, Qt::Key_Escape);
        return items;
    }
};

// ---------------------------------------------------------------------------------------------

TEST_F(GridFixture, BuildsConditionsWithMouseAndKeys)
{
    Read(QStringLiteral("SELECT c.name FROM customers c"));
    EXPECT_EQ(grid->RowCount(), 2);
    TInplaceEditCriterion *editor = EditByClick(1);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(Select->Where, nullptr) << "editing the empty row makes the root";
    EXPECT_EQ(editor->ActivePart, 0);
    EXPECT_EQ(OpenList(editor), (QStringList{"c.id", "c.name", "c.city"}));
    Pick(editor, QStringLiteral("c.c"));
    EXPECT_EQ(editor->text(), QStringLiteral("c.city"));
    TCriterion *condition = grid->LastEditedCriterion;
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->Operator, QStringLiteral("=")) << "taking a column gives a new condition its operator";
    EXPECT_NE(condition->Left.Column, nullptr);

    QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(editor->ActivePart, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("="));
    EXPECT_EQ(OpenList(editor), TCriteriaGrid::Operators());
    EXPECT_EQ(TCriteriaGrid::Operators().size(), 14);
    Pick(editor, QStringLiteral("LI"));
    EXPECT_EQ(condition->Operator, QStringLiteral("LIKE"));
    QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(editor->ActivePart, 2);
    QTest::keyClicks(editor, QStringLiteral("'O%'"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_TRUE(Select->GetSQL().endsWith(QStringLiteral("\r\nWHERE\r\n  c.city LIKE 'O%'"))) << Select->GetSQL().toStdString();
    EXPECT_EQ(grid->Logic().RowText(0), QStringLiteral("c.city LIKE 'O%'"));
    EXPECT_EQ(Run(Select->GetSQL()), (QStringList{"Bob", "Dan's"}));

    // AND, then the new condition typed in.
    grid->AddAndCriterion();
    EXPECT_EQ(grid->Row(), 2) << "the new row is current";
    EXPECT_EQ(grid->RowCount(), 3);
    editor = EditByClick(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ActivePart, 0) << "another condition starts at the left part";
    QTest::keyClicks(editor, QStringLiteral("c.id"));
    QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral(">"));
    QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("1"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(Select->GetSQL().endsWith(QStringLiteral("\r\nWHERE\r\n  c.city LIKE 'O%' AND\r\n  c.id > 1")))
        << Select->GetSQL().toStdString();
    EXPECT_EQ(grid->Logic().LeftText(1), QStringLiteral("AND"));
    EXPECT_EQ(grid->Logic().RowText(1), QStringLiteral("c.id > 1"));
    EXPECT_EQ(Run(Select->GetSQL()), QStringList{"Dan's"});

    // NOT on the first condition.
    ASSERT_TRUE(grid->FocusCell(1, 1));
    grid->InvertCriterion();
    EXPECT_EQ(grid->Logic().RightText(0), QStringLiteral("NOT"));
    EXPECT_TRUE(Select->GetSQL().endsWith(QStringLiteral("\r\nWHERE\r\n  NOT c.city LIKE 'O%' AND\r\n  c.id > 1")))
        << Select->GetSQL().toStdString();
    EXPECT_EQ(Run(Select->GetSQL()), (QStringList{"Alice", "Eve"}));

    // Delete the second condition: the first stays, with its NOT.
    ASSERT_TRUE(grid->FocusCell(1, 2));
    grid->DeleteCriterion();
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(Select->GetSQL().endsWith(QStringLiteral("\r\nWHERE\r\n  NOT c.city LIKE 'O%'"))) << Select->GetSQL().toStdString();
    EXPECT_EQ(Run(Select->GetSQL()), (QStringList{"Alice", "Eve"}));
}

TEST_F(GridFixture, PartsOfTheEditor)
{
    Read(QStringLiteral("SELECT c.name, o.id FROM customers c, orders o WHERE o.amount > 100"));
    TInplaceEditCriterion *editor = EditByClick(1);
    ASSERT_NE(editor, nullptr);
    const int w = editor->width();
    ASSERT_EQ(w, 400);
    EXPECT_EQ(editor->SideWidth, (w - w / 5) / 2);
    EXPECT_EQ(editor->OperatorWidth, w - 2 * editor->SideWidth);
    EXPECT_EQ(editor->text(), QStringLiteral("o.amount"));

    // The edit field and the button stay inside the active part.
    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(part);
        editor->SetActivePart(part);
        const QRect partRect = editor->PartRect(part);
        EXPECT_TRUE(partRect.contains(editor->EditRect())) << "edit rect outside its part";
        EXPECT_EQ(editor->EditRect().left(), partRect.left() + 2);
        if (part != 2 || editor->ButtonVisible()) {
            EXPECT_TRUE(editor->ButtonVisible());
            EXPECT_EQ(editor->ButtonRect().right(), partRect.right());
        }
    }
    // The list opens under the part's edit field, 2 pixels to its left, at least as wide as it.
    editor->SetActivePart(1);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    const QRect listRect = editor->ActiveList()->geometry();
    EXPECT_EQ(listRect.left(), editor->mapToGlobal(QPoint(editor->EditRect().left() - 2, 0)).x());
    EXPECT_GE(listRect.width(), editor->EditRect().width() + 2);
    EXPECT_LT(listRect.width(), w);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->ListVisible());
    // A click on the part's button opens it there too.
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(editor->ActiveList()->geometry().left(), listRect.left());
    QTest::keyClick(editor, Qt::Key_Escape);

    // Ctrl+Right never goes beyond the right part, Ctrl+Left never before the left one.
    editor->SetActivePart(0);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(editor->ActivePart, 2);
    EXPECT_EQ(editor->text(), QStringLiteral("100"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(editor->ActivePart, 0);

    // A press outside the edit field picks the part under the mouse.
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(editor->SideWidth + 5, editor->height() / 2));
    EXPECT_EQ(editor->ActivePart, 1);
    EXPECT_EQ(editor->text(), QStringLiteral(">"));
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(w - 50, editor->height() / 2));
    EXPECT_EQ(editor->ActivePart, 2);

    // The other parts are painted with their texts and the separator lines.
    TRecordingCanvas canvas;
    editor->PaintParts(canvas);
    const QStringList drawing = canvas.Drawing();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TextRect(0,0,%1,%2;2,2,'o.amount')").arg(editor->SideWidth).arg(editor->height())))
        << drawing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TextRect(%1,0,%2,%3;%4,2,'>')")
                                     .arg(editor->SideWidth)
                                     .arg(editor->SideWidth + editor->OperatorWidth)
                                     .arg(editor->height())
                                     .arg(editor->SideWidth + 2)));
    EXPECT_FALSE(drawing.join(QLatin1Char('\n')).contains(QLatin1String("'100'"))) << "the active part is the edit's";
    EXPECT_TRUE(drawing.contains(QStringLiteral("MoveTo(%1,0)").arg(editor->SideWidth - 1)));
    EXPECT_TRUE(drawing.contains(QStringLiteral("MoveTo(%1,0)").arg(editor->SideWidth + editor->OperatorWidth - 1)));

    // Typing over a picked column writes what was typed.
    editor->SetActivePart(0);
    TCriterion *condition = grid->LastEditedCriterion;
    ASSERT_NE(condition->Left.Column, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("o.amount * 2"));
    QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier); // leaving the part keeps the typed text
    EXPECT_EQ(condition->Left.Column, nullptr);
    EXPECT_EQ(condition->Left.Text, QStringLiteral("o.amount * 2"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(Select->GetSQL().endsWith(QStringLiteral("WHERE\r\n  o.amount * 2 > 100"))) << Select->GetSQL().toStdString();
    EXPECT_EQ(Run(Select->GetSQL()).size(), 4 * 5) << "orders 11, 13, 15 and 16 with each customer";

    // Taking the column again sets it again.
    editor = EditByClick(1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("o.amount * 2"));
    Pick(editor, QStringLiteral("o.am"));
    EXPECT_NE(condition->Left.Column, nullptr);
    grid->HideEditor();
    EXPECT_TRUE(Select->GetSQL().endsWith(QStringLiteral("WHERE\r\n  o.amount > 100")));
}

TEST_F(GridFixture, PaintsTheLogicalOperandColumn)
{
    Read(QStringLiteral("SELECT c.name FROM customers c WHERE c.id > 0 AND "
                        "(c.city = 'Oslo' OR (c.name = 'Bob' AND c.id < 3) OR c.id = 5) AND c.name <> 'x'"));
    grid->resize(580, 340);
    // Open the OR group (row 2): it shows its first condition, a box with its minus, and its children.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(30, grid->CellRect(0, 2).top() + 9));
    ASSERT_TRUE(grid->Rows()[1].Expanded);
    ASSERT_EQ(grid->RowCount(), 6);
    TRecordingCanvas canvas;
    grid->PaintCells(canvas);
    const QStringList drawing = canvas.Drawing();
    auto has = [&](const QString &line) {
        EXPECT_TRUE(drawing.contains(line)) << line.toStdString() << " in\n" << drawing.join(QLatin1Char('\n')).toStdString();
    };
    auto middle = [&](int row) { return grid->CellRect(0, row).top() + 9; };
    auto top = [&](int row) { return grid->CellRect(0, row).top(); };
    auto bottom = [&](int row) { return grid->CellRect(0, row).bottom() + 1; };
    has(QStringLiteral("TextOut(2,2,'Logical Operand')"));
    has(QStringLiteral("TextOut(153,2,'Criterion')"));
    // Row 1 (level 0): the short connector, no line from the top.
    has(QStringLiteral("MoveTo(10,%1)").arg(middle(1)));
    has(QStringLiteral("LineTo(30,%1)").arg(middle(1)));
    EXPECT_FALSE(drawing.contains(QStringLiteral("MoveTo(10,%1)").arg(top(1))));
    has(QStringLiteral("TextOut(153,%1,'c.id > 0')").arg(top(1) + 2));
    // Row 2 (level 1, expanded): connector at 30, box from 25 to 36, minus, the line down at 50.
    has(QStringLiteral("MoveTo(30,%1)").arg(top(2)));
    has(QStringLiteral("LineTo(30,%1)").arg(middle(2)));
    has(QStringLiteral("LineTo(50,%1)").arg(middle(2)));
    has(QStringLiteral("FillRect(25,%1,36,%2)").arg(middle(2) - 5).arg(middle(2) + 6));
    has(QStringLiteral("MoveTo(27,%1)").arg(middle(2)));
    has(QStringLiteral("LineTo(34,%1)").arg(middle(2)));
    has(QStringLiteral("MoveTo(50,%1)").arg(middle(2)));
    has(QStringLiteral("LineTo(50,%1)").arg(bottom(2)));
    EXPECT_FALSE(drawing.contains(QStringLiteral("MoveTo(30,%1)").arg(middle(2) - 3))) << "no plus bar when open";
    // Not the last child: the trunk goes through the whole cell.
    has(QStringLiteral("LineTo(30,%1)").arg(bottom(2)));
    // Left text at 20 * level + 33; right text right-aligned 3 pixels from the edge (8 pixels a character).
    has(QStringLiteral("TextOut(53,%1,'AND')").arg(top(2) + 2));
    has(QStringLiteral("TextOut(%1,%2,'(')").arg(150 - 3 - 8).arg(top(2) + 2));
    // Row 3 (level 2, collapsed group): plus bar at its connector 50, the parent's trunk at 30.
    has(QStringLiteral("FillRect(45,%1,56,%2)").arg(middle(3) - 5).arg(middle(3) + 6));
    has(QStringLiteral("MoveTo(50,%1)").arg(middle(3) - 3));
    has(QStringLiteral("LineTo(50,%1)").arg(middle(3) + 4));
    has(QStringLiteral("MoveTo(30,%1)").arg(top(3)));
    has(QStringLiteral("TextOut(73,%1,'OR')").arg(top(3) + 2));
    // Row 4 (level 2, last): closes the OR group.
    has(QStringLiteral("TextOut(153,%1,'c.id = 5 )')").arg(top(4) + 2));

    // With no rows: the short line at the middle of the first data row.
    Read(QStringLiteral("SELECT c.name FROM customers c"));
    canvas.ClearLog();
    grid->PaintCells(canvas);
    const QStringList empty = canvas.Drawing();
    EXPECT_TRUE(empty.contains(QStringLiteral("MoveTo(10,%1)").arg(middle(1))));
    EXPECT_TRUE(empty.contains(QStringLiteral("LineTo(30,%1)").arg(middle(1))));
    EXPECT_TRUE(empty.contains(QStringLiteral("TextOut(153,%1,'< New Criterion >')").arg(top(1) + 2)));
}

TEST_F(GridFixture, BoxesToggleOnlyInsideAndTheEditorOnlyWhereItMayShow)
{
    Read(QStringLiteral("SELECT c.name FROM customers c WHERE c.id > 0 AND (c.city = 'Oslo' OR c.id = 5)"));
    ASSERT_EQ(grid->RowCount(), 3);
    const int y = grid->CellRect(0, 2).top() + 9;
    struct Press {
        QPoint At;
        bool Toggles;
    };
    // The box centre is at 30: strictly between 25 and 36 across, y - 5 and y + 6 down.
    const Press presses[] = {{{25, y}, false}, {{26, y}, true}, {{35, y}, true}, {{36, y}, false},
                             {{30, y - 5}, false}, {{30, y - 4}, true}, {{30, y + 5}, true}, {{30, y + 6}, false}};
    for (const Press &press : presses) {
        SCOPED_TRACE(testing::Message() << press.At.x() << "," << press.At.y());
        const bool before = grid->Rows()[1].Expanded;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, press.At);
        EXPECT_EQ(grid->Rows()[1].Expanded, before != press.Toggles);
        EXPECT_FALSE(grid->EditorMode());
    }
    // Rows without children do not open.
    if (!grid->Rows()[1].Expanded)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(30, y));
    ASSERT_EQ(grid->RowCount(), 4);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(50, grid->CellRect(0, 3).top() + 9));
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_FALSE(grid->Rows()[2].Expanded);

    // Collapse the group: its row is not edited; open, it is.
    if (grid->Rows()[1].Expanded)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(30, y));
    ASSERT_FALSE(grid->Rows()[1].Expanded);
    EXPECT_FALSE(grid->CanEditShow(1, 2));
    EXPECT_FALSE(grid->CanEditShow(0, 1)) << "column 0 has no editor";
    EXPECT_TRUE(grid->CanEditShow(1, 1));
    ASSERT_TRUE(grid->FocusCell(1, 2));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->EditorMode());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, 2));
    EXPECT_FALSE(grid->EditorMode());
    ASSERT_TRUE(grid->FocusCell(0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->EditorMode());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(30, y));
    ASSERT_TRUE(grid->Rows()[1].Expanded);
    EXPECT_TRUE(grid->CanEditShow(1, 2));
    ASSERT_NE(EditByClick(2), nullptr);
    EXPECT_EQ(grid->CriterionEditor()->text(), QStringLiteral("c.city"));
    // Closing a row under an open editor hides it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(30, y));
    EXPECT_FALSE(grid->EditorMode());

    // A row that shows nothing (a group whose first member is a group) is not edited either.
    Read(QStringLiteral("SELECT c.name FROM customers c WHERE (c.id = 1 OR c.id = 2) AND c.city = 'Oslo'"));
    EXPECT_EQ(grid->Logic().RowText(0), QString());
    EXPECT_FALSE(grid->CanEditShow(1, 1));
}

TEST_F(GridFixture, PaintingMakesNothing)
{
    Read(QStringLiteral("SELECT c.name FROM customers c INNER JOIN orders o ON o.customer_id = c.id"));
    const QVector<TCriterion *> joins = Select->JoinCriteria;
    ASSERT_EQ(joins.size(), 1);
    const QPixmap shot = grid->grab();
    EXPECT_FALSE(shot.isNull());
    TRecordingCanvas canvas;
    grid->PaintCells(canvas);
    EXPECT_FALSE(grid->CanEditShow(0, 1));
    EXPECT_TRUE(grid->CanEditShow(1, 1));
    EXPECT_EQ(Select->Where, nullptr);
    EXPECT_EQ(Select->JoinCriteria, joins);
    EXPECT_EQ(grid->Root(), nullptr);
    // Without a way to make a root, editing the empty row shows no editor.
    grid->SetOnNewRoot(nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, 1));
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(Select->Where, nullptr);
}

} // namespace
